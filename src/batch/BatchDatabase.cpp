// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchDatabase.h"

#include "BatchFaults.h"
#include "BatchLeftovers.h"
#include "WorkingDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// Builds a database in a hidden file beside its final path and puts it there with one rename.
// claim() takes the lock, looks at what stands at the path and makes the empty build file, in that
// order; the caller then fills the file at buildPath(), closes its connection and calls keep().
// m_building carries the state between them: while it names a file, that file is still this
// object's to delete.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

const QStringList journalSuffixes {QStringLiteral("-wal"), QStringLiteral("-shm"),
                                   QStringLiteral("-journal")};

// The database being built is hidden beside the path and named after it.
QString buildPrefix(const QString &path)
{
    return QLatin1Char('.') + QFileInfo(path).fileName() + QStringLiteral(".lexoria-batch");
}

} // namespace

BatchDatabase::BatchDatabase() = default;

BatchDatabase::~BatchDatabase()
{
    // Does nothing once keep() has renamed the file. The members go after this body, so the build
    // files are removed while m_lock still holds the path.
    removeBuildFiles();
}

Outcome BatchDatabase::claim(const QString &path, bool replace)
{
    // The lock comes first: what checkRoom() then finds at the path cannot be changed by another
    // program that takes the same lock.
    Outcome problem = lock(path);
    if (problem.succeeded())
        problem = checkRoom(path, replace);
    if (problem.succeeded())
        problem = makeBuildFile(path);
    return problem;
}

Outcome BatchDatabase::makeBuildFile(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // For /data/corpus.db the prefix is .corpus.db.lexoria-batch, so only build files of this same
    // database are looked at.
    BatchLeftovers::removeStale(folder, buildPrefix(path));
    QTemporaryFile file(BatchLeftovers::ownedTemplate(folder, buildPrefix(path)));
    // The file must outlast this local object, which would delete it on return; from here its
    // removal is up to removeBuildFiles().
    file.setAutoRemove(false);
    if (!file.open())
        return QStringLiteral("the database \"%1\" cannot be made in its folder: %2")
            .arg(native(path), file.errorString());
    // The database gets the modes a new file gets, as when SQLite made it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(file.handle(), 0666 & ~mask);
    // Set only once the file exists: after a failed open m_building stays empty and the destructor
    // has nothing to remove.
    m_path = path;
    m_building = file.fileName();
    return QString();
}

Outcome BatchDatabase::keep()
{
    // rename() replaces the earlier file in one step, which QFile::rename does
    // not; until it has, the earlier database is whole, journals and all.
    if (std::rename(QFile::encodeName(m_building).constData(),
                    QFile::encodeName(m_path).constData())
        != 0)
        return QStringLiteral("the database \"%1\" cannot be moved into place: %2")
            .arg(native(m_path), QString::fromLocal8Bit(strerror(errno)));
    BatchFaults::moved();
    // A closed connection leaves no journal, so one beside the built file is
    // stale, and the earlier database's would be read as the new one's: the
    // lock keeps everyone out until they are gone.
    for (const QString &suffix : journalSuffixes)
        QFile::remove(m_building + suffix);
    // The built file now bears the name m_path. Cleared before the loop below can return an error,
    // so that the destructor does not treat it as unfinished.
    m_building.clear();
    for (const QString &suffix : journalSuffixes) {
        // A failure here comes after the rename: the new database stays at the path, and the text
        // names the journal still beside it.
        if (QFileInfo::exists(m_path + suffix) && !QFile::remove(m_path + suffix))
            return QStringLiteral("the earlier journal %1 of the database cannot be removed; "
                                  "remove it before the database is opened.")
                .arg(native(m_path + suffix));
    }
    return QString();
}

void BatchDatabase::removeBuildFiles()
{
    // With an empty name the loop below would remove files called -wal, -shm and -journal from the
    // current folder.
    if (m_building.isEmpty())
        return;
    QFile::remove(m_building);
    for (const QString &suffix : journalSuffixes)
        QFile::remove(m_building + suffix);
    m_building.clear();
}

Outcome BatchDatabase::lock(const QString &path)
{
    const QString lockPath = WorkingDatabase::lockPath(path);
    // The window's lock: stale only when its process has gone, as the window
    // sees it.
    BatchLeftovers::Lock taken = BatchLeftovers::takeLock(lockPath);
    switch (taken.state) {
    case BatchLeftovers::Lock::State::Taken:
        // A QLockFile unlocks when it is destroyed, so it is kept as a member for as long as this
        // object lives.
        m_lock = std::move(taken.lock);
        return QString();
    case BatchLeftovers::Lock::State::FolderInTheWay:
        return QStringLiteral("a folder stands where the lock file \"%1\" of the database "
                              "belongs; move it away.")
            .arg(native(lockPath));
    case BatchLeftovers::Lock::State::Held: {
        const QString program
            = taken.application.isEmpty() ? QStringLiteral("another program") : taken.application;
        return QStringLiteral("the database \"%1\" is in use by %2; close it or choose another "
                              "--db.")
            .arg(native(path),
                 taken.holderKnown ? QStringLiteral("%1 (process %2)").arg(program).arg(taken.pid)
                                   : QStringLiteral("another program"));
    }
    case BatchLeftovers::Lock::State::NotWritable:
        break;
    }
    // The reason found from the folder goes first, then the refusal QLockFile reported; with
    // neither, the message ends after the file's name.
    const QString reason = taken.error != 0 ? QString::fromLocal8Bit(strerror(taken.error))
        : taken.permissionDenied            ? QStringLiteral("permission denied")
                                            : QString();
    return QStringLiteral("the lock file \"%1\" cannot be written%2.")
        .arg(native(lockPath), reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
}

Outcome BatchDatabase::checkRoom(const QString &path, bool replace)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one; isSymLink() keeps such a link from
    // passing as a free path, and isFile() below refuses it.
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
    // The header is 16 bytes with its closing zero, hence the explicit length. An empty file
    // passes, as SQLite opens one as an empty database; a file of 1 to 15 bytes does not.
    if (!head.isEmpty() && head != QByteArray("SQLite format 3\0", 16))
        return QStringLiteral("\"%1\" is not an SQLite database; it is left as it is.")
            .arg(native(path));
    // Asked last, so that --replace-db is suggested only for a file it would replace.
    if (!replace)
        return QStringLiteral("the database \"%1\" exists; add --replace-db to replace it.")
            .arg(native(path));
    return QString();
}
