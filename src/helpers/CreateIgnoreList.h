// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Outcome.h"
#include "ProfileSettings.h"

#include <QObject>
#include <QSet>
#include <QString>

// Builds the ignore words from the ignore-list file and the user's extra
// words of the settings it is given, in their case setting. Knows no
// widgets and no settings store: an unreadable file is a warning of the
// outcome, for the caller to show, and the words are the caller's to keep.
class CreateIgnoreList : public QObject
{
    Q_OBJECT
public:
    explicit CreateIgnoreList(ProfileSettings settings, QObject *parent = nullptr);

    // Warns, with the path, a line feed and the reader's error, when the
    // file cannot be read; the extra words are added all the same.
    Outcome create_ignore_list();
    Outcome add_ignore_words_from_path(const QString &file_path);
    void add_extra_ignore_words();

    // The words built so far.
    const QSet<QString> &words() const { return m_words; }
    // The settings given, with these words as their ignore words: what the
    // level tables are built from.
    ProfileSettings settings() const;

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

private:
    const ProfileSettings m_settings;
    QSet<QString> m_words;
};
