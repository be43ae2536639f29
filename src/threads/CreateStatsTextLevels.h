// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "StatsBuilder.h"

// `stats_text_levels`: per text its tokens, the share of them at each level
// (the lexical frequency profile) and the number of lists that reach the 95 %
// and 98 % coverage thresholds, then a total row for the whole corpus. One
// column per level list, so it is built whatever the number of texts.
class CreateStatsTextLevels : public StatsBuilder
{
    Q_OBJECT
public:
    using StatsBuilder::StatsBuilder;

    void create_text_levels_stats_table();
    void populate_text_levels_stats_table();

    // The column of the share of level list `list` (0 for the first list).
    static QString levelColumn(int list);

protected:
    void createTable() override { create_text_levels_stats_table(); }
    void populateTable() override { populate_text_levels_stats_table(); }

private:
    // The number of level lists, from the levels the colours table holds.
    int listCount();
};
