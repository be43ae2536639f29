// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// Builds the ignore set (Settings::IGNORE_LIST) from the ignore-list file and
// the user's extra words. Knows no widgets: an unreadable file is reported
// through signalWarning for the caller to show.
class CreateIgnoreList : public QObject
{
    Q_OBJECT
public:
    explicit CreateIgnoreList(QObject *parent = nullptr)
        : QObject(parent)
    { }

    void create_ignore_list();
    void add_ignore_words_from_path(const QString &file_path);
    void add_extra_ignore_words();

    static QString unreadableMessage()
    {
        return QStringLiteral("The following ignore list file could not be read.\n"
                              "See the error report below.");
    }

signals:
    // message: the sentence for the box; details: the path, a line feed and the error.
    void signalWarning(const QString &message, const QString &details);
};
