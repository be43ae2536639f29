// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FrequencyStatsBuilder.h"

// `stats_headwords`: every headword over all texts, by frequency, with the
// level as stored in the profile.
class CreateStatsHeadwords : public FrequencyStatsBuilder
{
    Q_OBJECT
public:
    explicit CreateStatsHeadwords(SqliteConnection &con, QObject *parent = nullptr)
        : FrequencyStatsBuilder(
            con,
            {QStringLiteral("stats_headwords"), QStringLiteral("temp_headword_counts"), false, 0},
            parent)
    { }

    void create_input_headwords_table() { createTable(); }
    void populate_input_headwords_table() { populateTable(); }
};
