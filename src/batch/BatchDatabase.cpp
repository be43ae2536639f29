// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchDatabase.h"

#include "WorkingDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

BatchDatabase::BatchDatabase() = default;

BatchDatabase::~BatchDatabase() = default;

QString BatchDatabase::claim(const QString &path, bool replace)
{
    const QString problem = lock(path);
    return problem.isEmpty() ? makeRoom(path, replace) : problem;
}

QString BatchDatabase::lock(const QString &path)
{
    const QString lockPath = WorkingDatabase::lockPath(path);
    // QLockFile would take a folder there for another program's lock.
    if (QFileInfo(lockPath).isDir())
        return QStringLiteral("a folder stands where the lock file \"%1\" of the database "
                              "belongs; move it away.")
            .arg(native(lockPath));
    auto lock = std::make_unique<QLockFile>(lockPath);
    // A lock is stale only when its process has gone, as the window sees it.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_lock = std::move(lock);
        return QString();
    }
    if (lock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host, application;
        const QString holder = lock->getLockInfo(&pid, &host, &application)
            ? QStringLiteral("%1 (process %2)")
                  .arg(application.isEmpty() ? QStringLiteral("another program") : application)
                  .arg(pid)
            : QStringLiteral("another program");
        return QStringLiteral("the database \"%1\" is in use by %2; close it or choose another "
                              "--db.")
            .arg(native(path), holder);
    }
    return QStringLiteral("the lock file \"%1\" cannot be written%2.")
        .arg(native(lockPath),
             lock->error() == QLockFile::PermissionError ? QStringLiteral(": permission denied")
                                                         : QString());
}

QString BatchDatabase::makeRoom(const QString &path, bool replace)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QString();
    if (!info.isFile())
        return QStringLiteral("\"%1\" is not a regular file; it is left as it is.")
            .arg(native(path));
    QFile existing(path);
    if (!existing.open(QIODevice::ReadOnly))
        return QStringLiteral("the database \"%1\" cannot be replaced: %2")
            .arg(native(path), existing.errorString());
    const QByteArray head = existing.read(16);
    existing.close();
    if (!head.isEmpty() && head != QByteArray("SQLite format 3\0", 16))
        return QStringLiteral("\"%1\" is not an SQLite database; it is left as it is.")
            .arg(native(path));
    if (!replace)
        return QStringLiteral("the database \"%1\" exists; add --replace-db to replace it.")
            .arg(native(path));
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFile::exists(path + suffix) && !QFile::remove(path + suffix))
            return QStringLiteral("the database \"%1\" cannot be replaced.").arg(native(path));
    }
    return QString();
}
