// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Settings.h"

#include <QMetaType>
#include <QObject>
#include <QVector>

// Says which keys of the settings store changed. The keys are assigned
// directly; a change made for the user (the settings window's OK, a
// settings file loaded, restoreDefaults) is made inside a Change, and when
// the outermost Change ends, changed() names the keys whose values differ
// from before it, if there are any.
class SettingsStore : public QObject
{
    Q_OBJECT
public:
    static SettingsStore &instance();

    class Change
    {
    public:
        Change();
        ~Change();
        Change(const Change &) = delete;
        Change &operator=(const Change &) = delete;
    };

signals:
    void changed(const Settings::Keys &keys);

private:
    SettingsStore() = default;

    int m_depth = 0;
    QVector<Settings::Value> m_before; // in the order of Settings::keys()
};

Q_DECLARE_METATYPE(Settings::Keys)
