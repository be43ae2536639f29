// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Settings.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

// The settings a figure depends on, as one value that does not change: the
// level lists, the master list, the ignore list and its extra words, the
// case setting and the token definition, with the ignore words built from
// them. The engine objects are given it and read no settings of their own,
// and work that runs with settings takes its copy when it starts, so that a
// change in the settings store never reaches work under way. A copy is
// cheap: Qt's containers share their data.
class ProfileSettings
{
public:
    // The built-in defaults, with no ignore words.
    ProfileSettings();
    // The settings store's values now: the one place they are read for the
    // engine. Call it on the thread that changes the store.
    static ProfileSettings fromStore();

    const QStringList &levelLists() const;
    const QString &masterList() const;
    const QString &ignoreListPath() const;
    const QSet<QString> &ignoreListExtras() const;
    bool ignoreCase() const;
    const QString &tokenDefinition() const;
    // The words of the ignore list file and the extra words, as
    // CreateIgnoreList built them from the values above.
    const QSet<QString> &ignoreList() const;

    // A copy with one value replaced: a key of keys() or the ignore words.
    ProfileSettings with(Settings::Key key, const Settings::Value &value) const;

    // The keys the value holds that change a figure, in the order the
    // statistics stamp and a shard's manifest write them, and their values:
    // what those write out, named by the table of keys.
    static QVector<Settings::Key> keys();
    Settings::Value value(Settings::Key key) const;

    bool operator==(const ProfileSettings &other) const { return m_values == other.m_values; }
    bool operator!=(const ProfileSettings &other) const { return !(*this == other); }

private:
    template <typename T> const T &get(Settings::Key key) const;

    QHash<Settings::Key, Settings::Value> m_values;
};
