// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "StatsBuilder.h"

#include <QString>

// The type and headword frequency tables are twins: one row per type (or
// headword) with its level, frequency, range and one frequency column per
// registered text (`file_1_freq` ... `file_K_freq`, in the order of
// StatsTexts::inColumnOrder).
class FrequencyStatsBuilder : public StatsBuilder
{
    Q_OBJECT
public:
    struct Shape
    {
        QString table; // stats_types or stats_headwords
        QString workTable; // temp_token_counts or temp_headword_counts
        bool byType; // grouped by `token_lc`, or else by `headword`
        int levelOffset; // added to the profile level: 1 for types, 0 for headwords
    };

    FrequencyStatsBuilder(SqliteConnection &con, Shape shape, QObject *parent = nullptr)
        : StatsBuilder(con, parent)
        , m_shape(std::move(shape))
    { }

protected:
    void createTable() override;
    void populateTable() override;

private:
    Shape m_shape;
};
