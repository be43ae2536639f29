// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class ProfileScan;
class SqliteConnection;

// Which text each per-text column of the statistics stands for. The texts
// take the natural order of their full paths (NaturalOrder), as the target
// list and the rows of "Input File Stats" do,
// so that the same texts give the same tables whatever order they were
// opened, clicked or given in; `file_K_freq` is the K-th of them.
namespace StatsTexts {

struct Text
{
    QVariant fileId;
    QString name; // `file_name` of the registry
    QString path; // `file_path` of the registry
};

// The table that keeps, from one update to the next, which text each
// column was built for: `file_no` (the K of `file_K_freq`), `file_name`,
// `file_path`.
inline QString table()
{
    return QStringLiteral("stats_text_columns");
}

// The title of the worksheet, and the name of the file, that list them.
inline QString title()
{
    return QStringLiteral("Texts");
}

// Every registered text in column order: the natural order of full paths.
QVector<Text> inColumnOrder(SqliteConnection &con);

// For each text of the scan (by its number), the index in `texts` of the
// first entry with its id; -1 for a text that is not among them.
QVector<int> indexOfEachText(const ProfileScan &scan, const QVector<Text> &texts);

// Drops and writes table() for the texts given, in their order.
void store(SqliteConnection &con, const QVector<Text> &texts);

} // namespace StatsTexts
