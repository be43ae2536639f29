// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "StatsBuilder.h"

// `stats_range`: how many types and headwords occur in exactly 1, 2, 3 ... texts, then a total row.
class CreateStatsRange : public StatsBuilder
{
    Q_OBJECT
public:
    using StatsBuilder::StatsBuilder;

    void create_range_stats_table();
    void populate_range_stats_table();

protected:
    void createTable() override { create_range_stats_table(); }
    void populateTable() override { populate_range_stats_table(); }
};
