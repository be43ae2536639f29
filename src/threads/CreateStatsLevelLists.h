// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "StatsBuilder.h"

// `stats_level_lists`: the size of each loaded list, the ignore list included, then a total row.
class CreateStatsLevelLists : public StatsBuilder
{
    Q_OBJECT
public:
    using StatsBuilder::StatsBuilder;

    void create_level_list_stats_table();
    void populate_level_list_stats_table();

protected:
    void createTable() override { create_level_list_stats_table(); }
    void populateTable() override { populate_level_list_stats_table(); }
};
