// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BatchStreams.h"

#include <QElapsedTimer>
#include <QString>

// Progress on the error stream: a bar that redraws itself on a terminal, one
// line per step otherwise, nothing when quiet.
class BatchProgress
{
public:
    enum class Mode { Bar, Lines, Quiet };

    BatchProgress(Mode mode, const BatchStreams &streams);
    // A bar on a terminal, lines elsewhere; quiet wins.
    static Mode modeFor(bool quiet, const BatchStreams &streams);

    // A step of its own: one line.
    void step(const QString &text);
    // The texts: started with their number, told after each text.
    void startTexts(int total);
    void textDone(int done, qint64 tokens);
    void finishTexts(qint64 tokens);

private:
    void drawBar(int done, qint64 tokens);
    void print(const QString &text) { m_streams.err(text); }

    Mode m_mode;
    const BatchStreams &m_streams;
    int m_total = 0;
    QElapsedTimer m_clock; // since the texts started
    QElapsedTimer m_sinceStart;
    qint64 m_lastDraw = -1;
};
