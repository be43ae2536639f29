// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Outcome.h"

#include <QString>
#include <memory>

class QLockFile;

// The working database a run keeps with --db. It takes the lock the window
// takes on its own database, so that neither rebuilds tables under the
// other, and it deletes no file it did not make unless asked to. The new
// database is built beside the path under a name of its own and moved onto
// the path only once the run has finished, so that a failed or interrupted
// run leaves an earlier database as it was.
class BatchDatabase
{
public:
    BatchDatabase();
    ~BatchDatabase();
    BatchDatabase(const BatchDatabase &) = delete;
    BatchDatabase &operator=(const BatchDatabase &) = delete;

    // Locks path, checks that a new database may go there (an earlier SQLite
    // file only when replace is set, no other kind of file ever) and makes
    // the empty file it is built in. Returns an empty text, or the path and
    // why it cannot be used. The lock is held until this object goes.
    Outcome claim(const QString &path, bool replace);
    // Where the database is built until keep(); its connection must be
    // closed before keep().
    QString buildPath() const { return m_building; }
    // Moves the database built onto the path, in place of an earlier one
    // and its journal files. Returns an empty text, or the path and the
    // system's reason. Without it the database built is removed.
    Outcome keep();

private:
    Outcome lock(const QString &path);
    static Outcome checkRoom(const QString &path, bool replace);
    Outcome makeBuildFile(const QString &path);
    void removeBuildFiles();

    std::unique_ptr<QLockFile> m_lock;
    QString m_path;
    QString m_building;
};
