// SPDX-License-Identifier: GPL-3.0-or-later
#include "CreateStatsCoverage.h"

#include "CorpusTables.h"
#include "SqliteConnection.h"

void CreateStatsCoverage::create_coverage_stats_table()
{
    inTransaction([this] {
        con.exec(QStringLiteral("DROP TABLE IF EXISTS stats_coverage"));
        con.exec(QStringLiteral(
            "CREATE TABLE stats_coverage (row_id INTEGER PRIMARY KEY, list_name TEXT, level INT, "
            "tokens INT, tokens_per REAL, tokens_agg_per REAL, types INT, types_per REAL, "
            "types_agg_per REAL, headwords INT, headwords_per REAL, headwords_agg_per REAL)"));
    });
}

void CreateStatsCoverage::populate_coverage_stats_table()
{
    // The figures are those of a batch run over the same texts: the corpus
    // counted text by text, the table made by the one SQL for it.
    inTransaction(
        [&] { CorpusTables::ProfileCorpus::of(con)->fill(QStringLiteral("stats_coverage")); });
}
