// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Path utilities that the dialogs use; holds no state.
class FileIO
{
public:
    // A new list in the one natural order of NaturalOrder.
    QStringList natural_sort(const QStringList &paths) const;

    // A folder that cannot be listed: its path and the system's reason.
    using UnlistableVisit = std::function<void(const QString &, const QString &)>;
    // A link to a folder, which the walk does not follow.
    using LinkVisit = std::function<void(const QString &)>;

    // Hands every file below folder to visit, top-down: a folder's own files
    // before those of its subfolders, in the order the file system lists them.
    // Links to folders are not followed, and handed to folderLink when
    // given; unlistable folders are skipped and handed to unlistable when
    // given.
    void walkFilePaths(const QString &folder, const std::function<void(const QString &)> &visit,
                       const UnlistableVisit &unlistable = {},
                       const LinkVisit &folderLink = {}) const;
    QStringList walkFilePaths(const QString &folder) const;

    // The files below folder whose extension (as GetContent::extension gives
    // it) is one of validExtensions in any case, in natural order: what
    // opening a folder of texts lists.
    QStringList documentsInFolder(const QString &folder, const QStringList &validExtensions,
                                  const UnlistableVisit &unlistable = {},
                                  const LinkVisit &folderLink = {}) const;

    // Why folder cannot be listed, in the system's words, or an empty text.
    static QString listingProblem(const QString &folder);
    // The SHA-256 of a file's bytes in hexadecimal; empty when it cannot be
    // read.
    static QByteArray sha256(const QString &path);
};
