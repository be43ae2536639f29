// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CreateLevelColorsTable.h"
#include "CreateLevelListTable.h"
#include "CreateProfileTable.h"
#include "FileHashTableManager.h"
#include "TestSupport.h"

// Builds the level tables from lists given as text, and an empty profile.
inline void buildTables(TestWorkspace &ws, const QList<QByteArray> &lists,
                        const QSet<QString> &ignore = {})
{
    Settings::LEVEL_LISTS.clear();
    for (int i = 0; i < lists.size(); ++i)
        Settings::LEVEL_LISTS << ws.writeFile(QStringLiteral("%1_list.txt").arg(i + 1), lists[i]);
    Settings::IGNORE_LIST = ignore;
    TestWorkspace::setColorsForLists();
    CreateLevelColorsTable(*ws.db).start();
    FileHashTableManager(*ws.db).start();
    CreateLevelListTable(*ws.db).start();
    CreateProfileTable(*ws.db).initialize_table();
}
