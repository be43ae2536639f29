// SPDX-License-Identifier: GPL-3.0-or-later
#include "helper_FileIO.h"

#include "NaturalOrder.h"
#include "helper_get_content.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <dirent.h>
#endif

namespace {

// Walks folder trees, sorts path lists and hashes files, keeping nothing between calls. The
// visiting walkFilePaths does all the traversal; its list-returning overload and documentsInFolder
// only pass it a callback that collects paths. documentsInFolder then sorts what it kept, while
// the plain list stays in walk order.
QString joinPath(const QString &folder, const QString &name)
{
    // A root such as "/" already ends in a separator, and a second one would give "//name".
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator()))
        return folder + name;
    return folder + QDir::separator() + name;
}

} // namespace

QStringList FileIO::natural_sort(const QStringList &paths) const
{
    return NaturalOrder::sorted(paths);
}

QByteArray FileIO::sha256(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // An empty file is not a failure: it gives the 64 hex digits of the hash of zero bytes.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result().toHex();
}

QString FileIO::listingProblem(const QString &folder)
{
#ifdef Q_OS_UNIX
    // On failure errno must be read before any other call can change it; an opened handle has to
    // be closed again.
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return QString::fromLocal8Bit(strerror(errno));
    closedir(dir);
    return QString();
#else
    return QDir(folder).isReadable() ? QString() : QStringLiteral("cannot be read");
#endif
}

void FileIO::walkFilePaths(const QString &folder, const std::function<void(const QString &)> &visit,
                           const UnlistableVisit &unlistable, const LinkVisit &folderLink) const
{
    // An explicit stack keeps a very deep tree from exhausting the call stack.
    QStringList pending {folder};
    while (!pending.isEmpty()) {
        const QString current = pending.takeLast();
        const QFileInfoList entries = QDir(current).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        // An empty listing is either an empty folder or one that cannot be read.
        if (entries.isEmpty() && unlistable) {
            const QString problem = listingProblem(current);
            if (!problem.isEmpty())
                unlistable(current, problem);
        }
        QStringList subfolders;
        for (const QFileInfo &entry : entries) {
            const QString path = joinPath(current, entry.fileName());
            // isDir looks through links, so a link to a file is visited like a file and only a
            // link to a folder reaches the isSymLink test. Following such a link could lead back
            // to a parent and never end.
            if (!entry.isDir())
                visit(path);
            else if (!entry.isSymLink())
                subfolders << path;
            else if (folderLink)
                folderLink(path);
        }
        // Pushed in reverse because takeLast pops from the end: subfolders a, b go on as b, a, so
        // a and everything below it is walked before b.
        for (auto it = subfolders.crbegin(); it != subfolders.crend(); ++it)
            pending << *it;
    }
}

QStringList FileIO::walkFilePaths(const QString &folder) const
{
    QStringList paths;
    walkFilePaths(folder, [&paths](const QString &path) { paths << path; });
    return paths;
}

QStringList FileIO::documentsInFolder(const QString &folder, const QStringList &validExtensions,
                                      const UnlistableVisit &unlistable,
                                      const LinkVisit &folderLink) const
{
    QStringList paths;
    walkFilePaths(
        folder,
        [&](const QString &path) {
            // "A.TXT" is a text as much as "a.txt" is.
            if (validExtensions.contains(GetContent::extension(path), Qt::CaseInsensitive))
                paths << path;
        },
        unlistable, folderLink);
    return natural_sort(paths);
}
