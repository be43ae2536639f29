// SPDX-License-Identifier: GPL-3.0-or-later
#include "CreateStatsTextLevels.h"

#include "CorpusTables.h"
#include "CreateLevelColorsTable.h"
#include "Levels.h"
#include "SqliteConnection.h"

QString CreateStatsTextLevels::levelColumn(int list)
{
    return QStringLiteral("level_%1_per").arg(LevelScheme::shown(list));
}

int CreateStatsTextLevels::listCount()
{
    const auto levels = LevelScheme::fromOffList(CreateLevelColorsTable(con).get_out_list_id());
    return levels ? levels->lists() : 0;
}

void CreateStatsTextLevels::create_text_levels_stats_table()
{
    const int lists = listCount();
    inTransaction([&] {
        QString columns;
        for (int i = 0; i < lists; ++i)
            columns += QStringLiteral(", %1 REAL").arg(levelColumn(i));
        con.exec(QStringLiteral("DROP TABLE IF EXISTS stats_text_levels"));
        con.exec(QStringLiteral("CREATE TABLE stats_text_levels (row_id INTEGER PRIMARY KEY, "
                                "file_name TEXT, tokens INT%1, ignore_per REAL, "
                                "off_list_per REAL, lists_for_95 INT, lists_for_98 INT)")
                     .arg(columns));
    });
}

void CreateStatsTextLevels::populate_text_levels_stats_table()
{
    // The figures are those of a batch run over the same texts: the corpus
    // counted text by text, the table made by the one SQL for it.
    inTransaction(
        [&] { CorpusTables::ProfileCorpus::of(con)->fill(QStringLiteral("stats_text_levels")); });
}
