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
// finishes leaves no file of an earlier run's set beside its own. One killed
// outright meanwhile has the folder put back to one whole set by the next.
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

    // Puts the output folder back to one complete set when a run (or merge)
    // of this host was killed outright while it moved its files in, and
    // removes the hidden folders such runs left. Called first, so that this
    // happens however the run goes on; the lock is taken for it only when
    // there is something of the kind. Returns what it did, one line each,
    // for the standard error.
    QStringList recoverInterrupted();
    // Makes the output folder when missing, locks it, does what
    // recoverInterrupted() does (its lines are the warnings) and makes the
    // hidden folder inside it. Returns an empty text, or why the folder
    // cannot be written (another run holds it, a file is in the way, the
    // system's reason).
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
    // What is moved is recorded in the hidden folder first, so that the next
    // run can finish or undo the moves of one killed outright meanwhile.
    // `database` is the file a --db database is built in, which the caller
    // moves onto its path next and then calls complete(): a run killed
    // before its database has moved gets the earlier set back.
    Outcome publish(const QString &database = QString());
    // Records that the new set, and the database that goes with it, are in
    // place for good.
    void complete();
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
    // recoverInterrupted() once the lock is held.
    QStringList recover();
    // Replaces the record of the moves in one step; returns an empty text,
    // or the path and the system's reason.
    QString writeJournal(const QString &state);

    QString m_outDir;
    QStringList m_made; // the folders prepare() made, the innermost first
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QTemporaryDir> m_staging;
    QVector<Move> m_moved;
    bool m_published = false;
    // What publish() moves, as its record names it.
    QStringList m_earlier;
    QStringList m_written;
    QString m_database;
    // The hidden folders left in place, each named once.
    QStringList m_reported;
};
