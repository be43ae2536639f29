// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchLeftovers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace BatchLeftovers {

bool running(qint64 pid)
{
    // kill() with no signal only asks whether the process is there; EPERM
    // says it is, under another user.
    if (pid <= 0 || pid != qint64(pid_t(pid)))
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

QString hostTag()
{
    // A name part may hold anything but a separator; the pid and the random
    // part after it are found from the end.
    QString host = QSysInfo::machineHostName();
    host.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    return host.isEmpty() ? QStringLiteral("localhost") : host;
}

QString ownedTemplate(const QString &folder, const QString &prefix)
{
    return QDir(folder).filePath(QStringLiteral("%1-%2-%3-XXXXXX")
                                     .arg(prefix, hostTag())
                                     .arg(QCoreApplication::applicationPid()));
}

QVector<Stale> stale(const QString &folder, const QString &prefix)
{
    const QRegularExpression owned(
        QStringLiteral("^%1-%2-(\\d{1,19})-[A-Za-z0-9]{6}(-wal|-shm|-journal)?$")
            .arg(QRegularExpression::escape(prefix), QRegularExpression::escape(hostTag())));
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                     | QDir::NoDotAndDotDot);
    QVector<Stale> found;
    for (const QString &name : names) {
        const QRegularExpressionMatch m = owned.match(name);
        if (!m.hasMatch())
            continue;
        const qint64 pid = m.captured(1).toLongLong();
        if (pid != QCoreApplication::applicationPid() && !running(pid))
            found.append({name, pid});
    }
    return found;
}

void removeStale(const QString &folder, const QString &prefix)
{
    const QDir dir(folder);
    for (const Stale &left : stale(folder, prefix)) {
        const QFileInfo info(dir.filePath(left.name));
        if (info.isDir() && !info.isSymLink())
            QDir(info.filePath()).removeRecursively();
        else
            QFile::remove(info.filePath());
    }
}

Lock takeLock(const QString &lockPath)
{
    Lock taken;
    // QLockFile would take a folder there for another program's lock.
    if (QFileInfo(lockPath).isDir()) {
        taken.state = Lock::State::FolderInTheWay;
        return taken;
    }
    auto lock = std::make_unique<QLockFile>(lockPath);
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        taken.state = Lock::State::Taken;
        taken.lock = std::move(lock);
    } else if (lock->error() == QLockFile::LockFailedError) {
        taken.state = Lock::State::Held;
        taken.holderKnown = lock->getLockInfo(&taken.pid, &taken.host, &taken.application);
    } else {
        taken.permissionDenied = lock->error() == QLockFile::PermissionError;
        // QLockFile keeps the reason to itself: the folder tells the usual
        // ones (missing, a file in the way, read-only, not ours).
        const QFileInfo folder(QFileInfo(lockPath).absolutePath());
        if (folder.exists() && !folder.isDir())
            taken.error = ENOTDIR;
        else if (::access(QFile::encodeName(folder.filePath()).constData(), W_OK | X_OK) != 0)
            taken.error = errno;
    }
    return taken;
}

} // namespace BatchLeftovers
