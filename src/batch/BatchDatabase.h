// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <memory>

class QLockFile;

// The working database a run keeps with --db. It takes the lock the window
// takes on its own database, so that neither rebuilds tables under the
// other, and it deletes no file it did not make unless asked to.
class BatchDatabase
{
public:
    BatchDatabase();
    ~BatchDatabase();
    BatchDatabase(const BatchDatabase &) = delete;
    BatchDatabase &operator=(const BatchDatabase &) = delete;

    // Locks path and makes room for a new database there: an earlier SQLite
    // file and its journal files are removed only when replace is set, and
    // no other kind of file ever. Returns an empty text, or the path and why
    // it cannot be used. The lock is held until this object goes.
    QString claim(const QString &path, bool replace);

private:
    QString lock(const QString &path);
    static QString makeRoom(const QString &path, bool replace);

    std::unique_ptr<QLockFile> m_lock;
};
