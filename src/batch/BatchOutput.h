// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Outcome.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class QLockFile;
class QTemporaryDir;

// The files a run (or a merge) writes into its output folder. The folder is
// locked for the whole run, so that two runs into it cannot leave a mixed
// set. The files are made in a hidden folder inside it and moved in together
// at the end, all of them or none: a run that fails or is interrupted leaves
// the folder as it was (and no folder at all when it made it), and one that
// finishes leaves no file of an earlier run's set beside its own.
class BatchOutput
{
public:
    // Every file name a run may write, whatever its options.
    static QStringList fileNames();
    // The lock in the output folder: hidden, and none of fileNames().
    static QString lockFileName();
    // The name in outDir that path stands for when it is one a run writes
    // there (fileNames()), its lock or a hidden folder's; empty otherwise.
    // Links, "." and ".." are followed as far as the path's parts exist.
    static QString reservedName(const QString &outDir, const QString &path);

    explicit BatchOutput(const QString &outDir);
    // Removes what was written, and the earlier set once the new one is in
    // place; unless publish() succeeded, also the folders prepare() made.
    // Releases the lock last.
    ~BatchOutput();
    BatchOutput(const BatchOutput &) = delete;
    BatchOutput &operator=(const BatchOutput &) = delete;

    // Makes the output folder when missing, locks it and makes the hidden
    // folder inside it. Returns an empty text, or why the folder cannot be
    // written (another run holds it, a file is in the way, the system's
    // reason).
    Outcome prepare();
    // Where the file of that name is written until publish().
    QString path(const QString &name) const;
    QString stagingFolder() const;
    // Puts the files written in place of the earlier run's set: those of
    // the same names are replaced, the others removed. All or nothing: the
    // earlier files are moved aside first (a shard's manifest before the
    // rest, and the new manifest comes in last), and when any move fails
    // everything moved goes back. Returns an empty text, or the path and the
    // system's reason, the folder then holding the earlier set.
    Outcome publish();
    // Puts the earlier set back after publish(), for a run that fails after
    // it. Returns an empty text, or the path and the system's reason.
    Outcome revert();

private:
    struct Move
    {
        QString from;
        QString to;
    };
    // Moves back what publish() moved, the last first. Returns an empty
    // text, or what could not be moved back.
    Outcome undoMoves();

    QString m_outDir;
    QStringList m_made; // the folders prepare() made, the innermost first
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QTemporaryDir> m_staging;
    QVector<Move> m_moved;
    bool m_published = false;
};
