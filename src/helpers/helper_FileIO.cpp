// SPDX-License-Identifier: GPL-3.0-or-later
#include "helper_FileIO.h"

#include "helper_get_content.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <vector>

#ifdef Q_OS_UNIX
#include <dirent.h>
#endif

namespace {

// Orders by code point, as the natural order's text pieces must: UTF-16 units
// alone would put characters above U+E000 after those outside the BMP.
int compareCodePoints(const QString &a, const QString &b)
{
    const int n = qMin(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        ushort x = a.at(i).unicode();
        ushort y = b.at(i).unicode();
        if (x == y)
            continue;
        if (x >= 0xD800 && y >= 0xD800) {
            x = x >= 0xE000 ? x - 0x800 : x + 0x2000;
            y = y >= 0xE000 ? y - 0x800 : y + 0x2000;
        }
        return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Alternating pieces, always starting and ending with a (possibly empty)
// non-digit piece; digit runs are kept without leading zeros so that their
// length and then their text give their order by value.
QStringList naturalKey(const QString &text)
{
    QStringList pieces;
    int i = 0;
    const int n = text.size();
    while (true) {
        const int start = i;
        while (i < n && !isAsciiDigit(text.at(i)))
            ++i;
        pieces << text.mid(start, i - start).toLower();
        if (i == n)
            return pieces;
        int digits = i;
        while (i < n && isAsciiDigit(text.at(i)))
            ++i;
        while (digits < i && text.at(digits) == QLatin1Char('0'))
            ++digits;
        pieces << text.mid(digits, i - digits);
    }
}

int compareKeys(const QStringList &a, const QStringList &b)
{
    const int n = qMin(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        int order;
        if (i % 2 == 1 && a.at(i).size() != b.at(i).size())
            order = a.at(i).size() < b.at(i).size() ? -1 : 1;
        else
            order = compareCodePoints(a.at(i), b.at(i));
        if (order != 0)
            return order;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator()))
        return folder + name;
    return folder + QDir::separator() + name;
}

} // namespace

QStringList FileIO::natural_sort(const QStringList &paths) const
{
    std::vector<QStringList> keys;
    keys.reserve(paths.size());
    for (const QString &path : paths)
        keys.push_back(naturalKey(path));
    std::vector<int> order(paths.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&keys](int a, int b) { return compareKeys(keys[a], keys[b]) < 0; });
    QStringList sorted;
    sorted.reserve(paths.size());
    for (int i : order)
        sorted << paths.at(i);
    return sorted;
}

QString FileIO::listingProblem(const QString &folder)
{
#ifdef Q_OS_UNIX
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
                           const UnlistableVisit &unlistable) const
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
            if (!entry.isDir())
                visit(path);
            else if (!entry.isSymLink())
                subfolders << path;
        }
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
                                      const UnlistableVisit &unlistable) const
{
    QStringList paths;
    walkFilePaths(
        folder,
        [&](const QString &path) {
            // "A.TXT" is a text as much as "a.txt" is.
            if (validExtensions.contains(GetContent::extension(path), Qt::CaseInsensitive))
                paths << path;
        },
        unlistable);
    return natural_sort(paths);
}
