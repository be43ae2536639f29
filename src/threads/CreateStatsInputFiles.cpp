// SPDX-License-Identifier: GPL-3.0-or-later
#include "CreateStatsInputFiles.h"

#include "CorpusTables.h"
#include "SqliteConnection.h"
#include "StatsTexts.h"

void CreateStatsInputFiles::create_input_file_stats_table()
{
    inTransaction([this] {
        con.exec(QStringLiteral("DROP TABLE IF EXISTS stats_input_files"));
        con.exec(QStringLiteral("CREATE TABLE stats_input_files (row_id INTEGER PRIMARY KEY, "
                                "file_name TEXT, types INT, tokens INT, pos_types INT, "
                                "headword_types INT, type_token_ratio REAL)"));
    });
}

void CreateStatsInputFiles::populate_input_file_stats_table()
{
    // The figures are those of a batch run over the same texts: the corpus
    // counted text by text, the table made by the one SQL for it. Every
    // registered text has a row, an empty one a row of zeros, so that each
    // per-text column of the other tables has its row here; "Texts" says
    // which text each is.
    inTransaction([&] {
        const auto corpus = CorpusTables::ProfileCorpus::of(con);
        corpus->fill(QStringLiteral("stats_input_files"));
        StatsTexts::store(con, {});
        corpus->fill(StatsTexts::table());
    });
}
