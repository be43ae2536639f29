// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where a command of lexoria-batch prints: the program's standard output and
// error, or texts of the caller's own (a test's), which then get what the
// program would have printed.
class BatchStreams
{
public:
    // The standard output and error.
    BatchStreams() = default;
    // The caller's texts, each added to as the command prints.
    BatchStreams(QString *out, QString *err)
        : m_out(out)
        , m_err(err)
    { }

    void out(const QString &text) const;
    void err(const QString &text) const;
    // One line on the error stream, after the program's name.
    void error(const QString &text) const;
    // Whether the error stream is a terminal, where progress redraws a bar.
    bool errIsTerminal() const;

private:
    QString *m_out = nullptr;
    QString *m_err = nullptr;
};
