// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "StatsBuilder.h"

// `stats_input_files`: per text its types, tokens, headwords and type-token ratio, then a total
// row.
class CreateStatsInputFiles : public StatsBuilder
{
    Q_OBJECT
public:
    using StatsBuilder::StatsBuilder;

    void create_input_file_stats_table();
    void populate_input_file_stats_table();

protected:
    void createTable() override { create_input_file_stats_table(); }
    void populateTable() override { populate_input_file_stats_table(); }
};
