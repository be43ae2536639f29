// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsStore.h"

SettingsStore &SettingsStore::instance()
{
    static SettingsStore *store = [] {
        // Qt needs the type registered by name before the signal's argument can travel through a
        // queued connection.
        qRegisterMetaType<Settings::Keys>();
        // Never destroyed: changes may still end while statics are torn down.
        return new SettingsStore;
    }();
    return *store;
}

SettingsStore::Change::Change()
{
    SettingsStore &store = instance();
    // Only the outermost Change takes the snapshot; a nested one just raises the depth.
    if (store.m_depth++ > 0)
        return;
    store.m_before.clear();
    for (const Settings::KeyInfo &key : Settings::keys())
        store.m_before << Settings::value(key.key);
}

// Values are compared, not assignments counted, so a key set and then set back is not reported.
SettingsStore::Change::~Change()
{
    SettingsStore &store = instance();
    if (--store.m_depth > 0)
        return;
    Settings::Keys keys;
    const QVector<Settings::KeyInfo> &all = Settings::keys();
    for (int i = 0; i < all.size(); ++i) {
        if (Settings::value(all.at(i).key) != store.m_before.at(i))
            keys.insert(all.at(i).key);
    }
    // Cleared before the signal, with the depth at 0, so a slot may open a Change of its own.
    store.m_before.clear();
    if (!keys.isEmpty())
        emit store.changed(keys);
}
