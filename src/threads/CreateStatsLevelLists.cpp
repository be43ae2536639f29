// SPDX-License-Identifier: GPL-3.0-or-later
#include "CreateStatsLevelLists.h"

#include "CorpusTables.h"
#include "SqliteConnection.h"

void CreateStatsLevelLists::create_level_list_stats_table()
{
    inTransaction([this] {
        con.exec(QStringLiteral("DROP TABLE IF EXISTS stats_level_lists"));
        con.exec(
            QStringLiteral("CREATE TABLE stats_level_lists (row_id INTEGER PRIMARY KEY, "
                           "list_name TEXT, level INT, types INT, pos_tags INT, headwords INT)"));
    });
}

void CreateStatsLevelLists::populate_level_list_stats_table()
{
    // The figures are those of a batch run over the same texts: the corpus
    // counted text by text, the table made by the one SQL for it.
    inTransaction(
        [&] { CorpusTables::ProfileCorpus::of(con)->fill(QStringLiteral("stats_level_lists")); });
}
