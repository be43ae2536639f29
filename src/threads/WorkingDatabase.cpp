// SPDX-License-Identifier: GPL-3.0-or-later
#include "WorkingDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <sqlite3.h>

WorkingDatabase::Opened WorkingDatabase::open(const QString &path)
{
    // QLockFile would take a folder there for another program's lock.
    if (QFileInfo(lockPath(path)).isDir())
        return Outcome(QStringLiteral("A folder stands where the lock file %1 belongs; move it "
                                      "away and start again.")
                           .arg(QDir::toNativeSeparators(lockPath(path))));
    std::unique_ptr<WorkingDatabase> database(new WorkingDatabase);
    database->m_lock = std::make_unique<QLockFile>(lockPath(path));
    // A lock is stale only when its process has gone: a long-running first
    // window must keep it however old the file is.
    database->m_lock->setStaleLockTime(0);
    if (!database->m_lock->tryLock(0)) {
        if (database->m_lock->error() == QLockFile::LockFailedError) {
            Opened held(Outcome(QStringLiteral("%1 is held by another running program.")
                                    .arg(QDir::toNativeSeparators(path))));
            held.inUse = true;
            return held;
        }
        // No lock can be written here, nor a database: opening says why.
        database->m_lock.reset();
    }
    try {
        database->openConnection(path);
    } catch (const SqliteError &e) {
        return Outcome(e.text());
    }
    return Opened(std::move(database));
}

void WorkingDatabase::openConnection(const QString &path)
{
    try {
        check(path);
        m_db = std::make_unique<SqliteConnection>(path);
    } catch (const SqliteError &e) {
        if (!isDamage(e))
            throw;
        m_movedAside = moveAside(path);
        if (!m_movedAside)
            throw;
        m_db = std::make_unique<SqliteConnection>(path);
    }
}

WorkingDatabase::~WorkingDatabase()
{
    // Close the file before another program may take the lock.
    m_db.reset();
}

bool WorkingDatabase::isDamage(const SqliteError &error)
{
    return error.primaryCode() == SQLITE_NOTADB || error.primaryCode() == SQLITE_CORRUPT;
}

void WorkingDatabase::check(const QString &path)
{
    // A file cut short or overwritten in part still opens; its damage shows
    // only when a page is read, perhaps in the middle of a later write.
    if (QFileInfo(path).size() == 0)
        return;
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    QString problem;
    if (rc == SQLITE_OK) {
        // Closing would otherwise copy a write-ahead log into the file.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt *st = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                const auto *line = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
                if (problem.isEmpty() && line && qstrcmp(line, "ok") != 0)
                    problem = QString::fromUtf8(line);
            }
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
        }
        if (rc != SQLITE_OK)
            rc = sqlite3_extended_errcode(db);
        if (rc != SQLITE_OK)
            problem = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
    } else {
        problem = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    }
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK)
        throw SqliteError(problem, rc);
    if (!problem.isEmpty())
        throw SqliteError(problem, SQLITE_CORRUPT);
}

std::optional<QString> WorkingDatabase::moveAside(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = QStringLiteral("%1.damaged-%2").arg(path, stamp);
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = QStringLiteral("%1.damaged-%2-%3").arg(path, stamp).arg(n);
    if (!QFile::rename(path, target))
        return std::nullopt;
    // The journal files belong to the damaged file: a new database must not
    // replay them, and whoever looks at the old one needs them.
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo::exists(path + suffix))
            QFile::rename(path + suffix, target + suffix);
    }
    return target;
}
