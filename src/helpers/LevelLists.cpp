// SPDX-License-Identifier: GPL-3.0-or-later
#include "LevelLists.h"

#include "NaturalOrder.h"

#include <utility>

// Keeps the chosen level lists behind m_paths, which points at the caller's store or at m_own, so
// the methods work alike for both. append(), remove(), clear() and restoreInForce() write through
// it and then emit changed().
LevelLists::LevelLists(QStringList *store, QObject *parent)
    : QObject(parent)
    , m_paths(store)
{ }

LevelLists::LevelLists(const QStringList &paths, QObject *parent)
    : QObject(parent)
    , m_own(paths)
    , m_paths(&m_own)
{ }

void LevelLists::append(const QStringList &paths)
{
    *m_paths += paths;
    m_paths->removeDuplicates();
    *m_paths = NaturalOrder::sorted(*m_paths);
    emit changed();
}

void LevelLists::remove(const QStringList &paths)
{
    for (const QString &path : paths)
        m_paths->removeAll(path);
    emit changed();
}

void LevelLists::clear()
{
    m_paths->clear();
    emit changed();
}

QStringList LevelLists::take()
{
    return std::exchange(*m_paths, QStringList());
}

void LevelLists::setInForce(const ProfileSettings &built)
{
    m_inForce = built;
}

// Puts back what setInForce() last stored, so that call has to follow each successful build.
void LevelLists::restoreInForce()
{
    *m_paths = m_inForce.levelLists();
    emit changed();
}
