// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProfileSettings.h"

namespace {

// Every key the value holds: those that change a figure and the ignore words.
QVector<Settings::Key> heldKeys()
{
    QVector<Settings::Key> keys = Settings::figureKeys();
    keys << Settings::Key::IGNORE_LIST;
    return keys;
}

} // namespace

// Gives every key of heldKeys() an entry, which the getters rely on when they look a key up.
// fromStore() and with() start from such an object and replace values in it, so the set of keys
// stays the same.
ProfileSettings::ProfileSettings()
{
    // Made once: the defaults name resource files, found on the disk.
    static const QHash<Settings::Key, Settings::Value> defaults = [] {
        QHash<Settings::Key, Settings::Value> values;
        for (const Settings::Key key : heldKeys())
            values.insert(key, Settings::defaultValue(key));
        return values;
    }();
    m_values = defaults;
}

ProfileSettings ProfileSettings::fromStore()
{
    ProfileSettings settings;
    for (const Settings::Key key : heldKeys())
        settings.m_values.insert(key, Settings::value(key));
    return settings;
}

// Returns a reference into the hash, so it must not outlive this object. T has to be the type
// stored under the key, or std::get throws.
template <typename T> const T &ProfileSettings::get(Settings::Key key) const
{
    const auto found = m_values.constFind(key);
    Q_ASSERT(found != m_values.constEnd());
    return std::get<T>(found.value());
}

const QStringList &ProfileSettings::levelLists() const
{
    return get<QStringList>(Settings::Key::LEVEL_LISTS);
}

const QString &ProfileSettings::masterList() const
{
    return get<QString>(Settings::Key::MASTER_LIST);
}

const QString &ProfileSettings::ignoreListPath() const
{
    return get<QString>(Settings::Key::IGNORE_LIST_PATH);
}

const QSet<QString> &ProfileSettings::ignoreListExtras() const
{
    return get<QSet<QString>>(Settings::Key::IGNORE_LIST_EXTRAS);
}

bool ProfileSettings::ignoreCase() const
{
    return get<bool>(Settings::Key::IGNORE_CASE);
}

const QString &ProfileSettings::tokenDefinition() const
{
    return get<QString>(Settings::Key::TOKEN_DEFINITION);
}

const QSet<QString> &ProfileSettings::ignoreList() const
{
    return get<QSet<QString>>(Settings::Key::IGNORE_LIST);
}

ProfileSettings ProfileSettings::with(Settings::Key key, const Settings::Value &value) const
{
    // index() tells which alternative a variant holds: a bool offered for MASTER_LIST, which holds
    // a QString, stops a debug build here instead of failing later in get().
    Q_ASSERT(m_values.contains(key) && m_values.value(key).index() == value.index());
    // The copy shares its hash with this object until the insert detaches it, so this object keeps
    // its old value.
    ProfileSettings changed = *this;
    changed.m_values.insert(key, value);
    return changed;
}

// The ignore words that heldKeys() adds are not listed here, though value() and with() accept
// their key.
QVector<Settings::Key> ProfileSettings::keys()
{
    return Settings::figureKeys();
}

Settings::Value ProfileSettings::value(Settings::Key key) const
{
    Q_ASSERT(m_values.contains(key));
    return m_values.value(key);
}
