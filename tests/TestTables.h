// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CreateLevelColorsTable.h"
#include "CreateLevelListTable.h"
#include "CreateProfileTable.h"
#include "FileHashTableManager.h"
#include "TestSupport.h"

// Builds the level tables from lists given as text, each written to a file
// named as given (a list is named after its file), and an empty profile.
inline void buildNamedTables(TestWorkspace &ws, const QList<QPair<QString, QByteArray>> &lists,
                             const QSet<QString> &ignore = {})
{
    Settings::LEVEL_LISTS.clear();
    for (const auto &list : lists)
        Settings::LEVEL_LISTS << ws.writeFile(list.first + QStringLiteral(".txt"), list.second);
    Settings::IGNORE_LIST = ignore;
    TestWorkspace::setColorsForLists();
    CreateLevelColorsTable(*ws.db).start();
    FileHashTableManager(*ws.db).start();
    CreateLevelListTable(*ws.db, ProfileSettings::fromStore()).start();
    CreateProfileTable(*ws.db).initialize_table();
}

// The same with the lists named 1_list, 2_list ...
inline void buildTables(TestWorkspace &ws, const QList<QByteArray> &lists,
                        const QSet<QString> &ignore = {})
{
    QList<QPair<QString, QByteArray>> named;
    for (int i = 0; i < lists.size(); ++i)
        named.append({QStringLiteral("%1_list").arg(i + 1), lists[i]});
    buildNamedTables(ws, named, ignore);
}
