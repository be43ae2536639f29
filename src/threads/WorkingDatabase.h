// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Outcome.h"
#include "SqliteConnection.h"

#include <QString>
#include <memory>
#include <optional>

class QLockFile;

// The working database for the lifetime of one program: a lock file beside
// it keeps a second program from rebuilding its tables under the first, and
// a file that SQLite cannot read as a database is moved aside (never
// deleted) and replaced by a new one, since every table in it is rebuilt at
// start or at the next statistics update anyway.
class WorkingDatabase
{
public:
    // The database, or why there is none: `inUse` when a live process holds
    // the lock, otherwise the error says why the file could not be opened or
    // created (SQLite's reason, or a folder where the lock file belongs).
    struct Opened : Result<std::unique_ptr<WorkingDatabase>>
    {
        using Result::Result;
        bool inUse = false;
    };
    static Opened open(const QString &path);
    ~WorkingDatabase();
    WorkingDatabase(const WorkingDatabase &) = delete;
    WorkingDatabase &operator=(const WorkingDatabase &) = delete;

    SqliteConnection &connection() { return *m_db; }
    // Where a damaged file found at opening was moved to.
    std::optional<QString> movedAside() const { return m_movedAside; }

    static QString lockPath(const QString &path) { return path + QStringLiteral(".lock"); }
    // SQLite's verdict that the file's contents are not a usable database.
    static bool isDamage(const SqliteError &error);

private:
    WorkingDatabase() = default;
    // Throws SqliteError when SQLite cannot open or create the file.
    void openConnection(const QString &path);
    // Reads every page of an existing file once, writing nothing, so that a
    // damaged file is moved aside as it was found; throws on damage.
    static void check(const QString &path);
    // Renames the file and its journal files; returns the new name.
    static std::optional<QString> moveAside(const QString &path);

    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<SqliteConnection> m_db;
    std::optional<QString> m_movedAside;
};
