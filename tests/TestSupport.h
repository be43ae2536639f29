// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DBManager.h"
#include "ProfileSettings.h"
#include "Settings.h"
#include "SqliteConnection.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Every entry under folder, hidden ones too, by relative path: a file's
// bytes, or "folder"; empty when there is no such folder.
inline QMap<QString, QByteArray> folderState(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        entries.insert(QDir(folder).relativeFilePath(path),
                       it.fileInfo().isDir()            ? QByteArray("folder")
                           : file.open(QFile::ReadOnly) ? file.readAll()
                                                        : QByteArray("unreadable"));
    }
    return entries;
}

// A widget's part found by its object name: tests reach a widget's parts
// this way, as a user finds them, not through its members. A part that is
// missing ends the test program.
template <typename T> T *child(const QObject &parent, const char *name)
{
    T *found = parent.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no part named %s", name);
    return found;
}

// A working database and list files in a temporary folder, with the settings
// store back at its defaults; the developer's resource folder is never touched.
class TestWorkspace
{
public:
    TestWorkspace()
    {
        Settings::restoreDefaults();
        Settings::DB_PATH = dir.filePath(QStringLiteral("database.db"));
        Settings::LEVEL_LISTS.clear();
        Settings::MASTER_LIST.clear();
        Settings::IGNORE_LIST_PATH.clear();
        db = std::make_unique<SqliteConnection>(Settings::DB_PATH);
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write fixture %s", qPrintable(name));
        file.write(bytes);
        return file.fileName();
    }

    QString writeText(const QString &name, const QString &text) const
    {
        return writeFile(name, text.toUtf8());
    }

    // Writes the text and profiles it with the store's settings, as a
    // target file; returns its path.
    QString profileText(const QString &name, const QString &text) const
    {
        DBManager manager(*db);
        const QString file = writeText(name, text);
        if (!manager.add_file_to_db_profile_table(ProfileSettings::fromStore(),
                                                  manager.get_user_file_id(file), text))
            qFatal("profiling %s refused", qPrintable(name));
        return file;
    }

    // Colours for the current lists, the ignore level and the off-list level.
    static void setColorsForLists()
    {
        Settings::level_color_pairs.clear();
        const int n = Settings::LEVEL_LISTS.size();
        for (int i = 0; i < n; ++i)
            Settings::level_color_pairs.append(
                {i, QStringLiteral("#%1").arg(i + 1, 6, 10, QLatin1Char('0'))});
        Settings::level_color_pairs.append({n, QStringLiteral("gray")});
        Settings::level_color_pairs.append({n + 1, QStringLiteral("black")});
    }

    QTemporaryDir dir;
    std::unique_ptr<SqliteConnection> db;
};
