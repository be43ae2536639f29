// SPDX-License-Identifier: GPL-3.0-or-later
#include "CreateStatsRange.h"

#include "CorpusTables.h"
#include "SqliteConnection.h"

void CreateStatsRange::create_range_stats_table()
{
    inTransaction([this] {
        con.exec(QStringLiteral("DROP TABLE IF EXISTS stats_range"));
        con.exec(QStringLiteral("CREATE TABLE stats_range (row_id INTEGER PRIMARY KEY, "
                                "user_files INT, types INT, headwords INT)"));
    });
}

void CreateStatsRange::populate_range_stats_table()
{
    // The figures are those of a batch run over the same texts: the corpus
    // counted text by text, the table made by the one SQL for it.
    inTransaction(
        [&] { CorpusTables::ProfileCorpus::of(con)->fill(QStringLiteral("stats_range")); });
}
