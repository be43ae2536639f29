// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FrequencyStatsBuilder.h"

// `stats_types`: every type (lower-case form) over all texts, by frequency.
class CreateStatsTypes : public FrequencyStatsBuilder
{
    Q_OBJECT
public:
    explicit CreateStatsTypes(SqliteConnection &con, QObject *parent = nullptr)
        : FrequencyStatsBuilder(
            con, {QStringLiteral("stats_types"), QStringLiteral("temp_token_counts"), true, 1},
            parent)
    { }

    void create_input_types_table() { createTable(); }
    void populate_input_types_table() { populateTable(); }
};
