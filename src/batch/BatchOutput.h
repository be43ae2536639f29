// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QTemporaryDir;

// The files a run writes into its output folder. They are made in a hidden
// folder inside it and moved in together at the end, so that an interrupted
// or failed run leaves the folder as it was, and a finished one leaves no
// file of an earlier run's set beside its own.
class BatchOutput
{
public:
    // Every file name a run may write, whatever its options.
    static QStringList fileNames();

    explicit BatchOutput(const QString &outDir);
    ~BatchOutput();
    BatchOutput(const BatchOutput &) = delete;
    BatchOutput &operator=(const BatchOutput &) = delete;

    // Makes the output folder when missing and the hidden one inside it.
    // Returns an empty text, or why the folder cannot be written.
    QString prepare();
    // Where the file of that name is written until publish().
    QString path(const QString &name) const;
    QString stagingFolder() const;
    // Moves the files written into the output folder, replacing those of the
    // same names, and removes the other files of the set found there. Returns
    // an empty text, or the path and the system's reason.
    QString publish();

private:
    QString m_outDir;
    std::unique_ptr<QTemporaryDir> m_staging;
};
