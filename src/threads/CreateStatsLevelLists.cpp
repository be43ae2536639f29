// SPDX-License-Identifier: GPL-3.0-or-later
#include "CreateStatsLevelLists.h"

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
    // `level_lists` holds a few tens of thousands of rows: SQL does it at once.
    inTransaction([&] {
        con.exec(QStringLiteral(
            "INSERT INTO stats_level_lists (list_name, level, types, pos_tags, headwords) "
            "SELECT list_name, list_id + 1, COUNT(*), COUNT(pos), COUNT(DISTINCT headword) "
            "FROM level_lists GROUP BY list_id ORDER BY list_id"));
        con.exec(QStringLiteral(
            "INSERT INTO stats_level_lists (list_name, level, types, pos_tags, headwords) "
            "SELECT 'TOTAL', '', SUM(types), SUM(pos_tags), SUM(headwords) FROM "
            "stats_level_lists"));
    });
}
