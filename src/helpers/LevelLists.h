// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ProfileSettings.h"

#include <QObject>
#include <QString>
#include <QStringList>

// The level lists in use: the one place that holds which lists are chosen,
// in level order, and which settings the level tables were last built with.
// In the window the chosen lists are the settings store's LEVEL_LISTS, which
// the window hands to the engine, and nothing else changes them there but a
// settings file being loaded; the coverage panel shows them, and the window
// rebuilds the level tables when they change.
class LevelLists : public QObject
{
    Q_OBJECT
public:
    // Keeps the lists in *store, which outlives it: the window's are the
    // settings store's.
    explicit LevelLists(QStringList *store, QObject *parent = nullptr);
    // Keeps lists of its own, these at first in the order given: a coverage
    // panel shown without the window.
    explicit LevelLists(const QStringList &paths, QObject *parent = nullptr);

    const QStringList &paths() const { return *m_paths; }
    int count() const { return int(m_paths->size()); }

    // Adds the lists, drops duplicates and puts them all in natural order.
    void append(const QStringList &paths);
    void remove(const QStringList &paths);
    void clear();
    // The lists a settings file has put into the store, before they are
    // used, so that they go through the rules of what a level list may be
    // (the coverage panel's append_files): taken out, leaving none, and
    // telling no one, as they were never shown.
    QStringList take();

    // The level tables were just built with these settings, whose lists are
    // these: they are the ones in force.
    void setInForce(const ProfileSettings &built);
    const ProfileSettings &inForce() const { return m_inForce; }
    // A rebuild failed: the lists go back to the ones in force; the rest of
    // the settings in force is the owner's to put back.
    void restoreInForce();

signals:
    // After append, remove, clear and restoreInForce, also when nothing changed.
    void changed();

private:
    QStringList m_own;
    QStringList *m_paths;

    ProfileSettings m_inForce;
};
