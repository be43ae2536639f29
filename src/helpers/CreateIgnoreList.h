// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Outcome.h"

#include <QObject>

// Builds the ignore set (Settings::IGNORE_LIST) from the ignore-list file and
// the user's extra words. Knows no widgets: an unreadable file is a warning
// of the outcome, for the caller to show.
class CreateIgnoreList : public QObject
{
    Q_OBJECT
public:
    explicit CreateIgnoreList(QObject *parent = nullptr)
        : QObject(parent)
    { }

    // Warns, with the path, a line feed and the reader's error, when the
    // file cannot be read; the extra words are added all the same.
    Outcome create_ignore_list();
    Outcome add_ignore_words_from_path(const QString &file_path);
    void add_extra_ignore_words();

    // The sentence that goes before an unreadable file's warning.
    static QString unreadableMessage()
    {
        return QStringLiteral("The following ignore list file could not be read.\n"
                              "See the error report below.");
    }

signals:
    // Kept with the other engine objects' signals; nothing emits it, since
    // a call's outcome carries its warnings.
    void signalWarning(const QString &message, const QString &details);
};
