// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "StatsBuilder.h"

#include <QString>
#include <QVector>

class ProfileScan;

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

    // The tokens of one type (or headword) in one text.
    struct FileCount
    {
        int file; // a file number of the scan
        qint64 count;
        int headword; // of one of the rows, for the type table's work rows
        bool hasLevel;
        qint64 level;
    };

    struct KeyCounts
    {
        int key; // a form (by type) or headword number of the scan
        QVector<FileCount> files; // in the order the texts were met
        qint64 freq = 0;
    };

    // Per type (or headword) of the scan, its count in each text, in the
    // order met.
    static QVector<KeyCounts> count(const ProfileScan &scan, bool byType);
    // The table's row order: most frequent first; equal frequencies in the
    // order of their texts (UTF-8 bytes; a NULL headword first).
    static void orderByFrequency(QVector<KeyCounts> &keys, const ProfileScan &scan, bool byType);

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
