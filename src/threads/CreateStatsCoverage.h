// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "StatsBuilder.h"

// `stats_coverage`: tokens, types and headwords per level over all texts,
// with their shares and running shares, then the off-list and total rows.
class CreateStatsCoverage : public StatsBuilder
{
    Q_OBJECT
public:
    using StatsBuilder::StatsBuilder;

    void create_coverage_stats_table();
    void populate_coverage_stats_table();

protected:
    void createTable() override { create_coverage_stats_table(); }
    void populateTable() override { populate_coverage_stats_table(); }
};
