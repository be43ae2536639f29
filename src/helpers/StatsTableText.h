// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Outcome.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

class SqliteConnection;

// A statistics table as text: the headers the viewer shows over its columns
// and the values as copies and exports write them. The viewer and the batch
// program both take their texts from here, so that their files agree.
namespace StatsTableText {

// A value as the statistics tables show it in copies and exports: integers
// as digits, reals in their shortest exact form with a decimal point, nulls
// as empty text.
QString valueText(const QVariant &value);

struct Header
{
    QString text;
    QString tip; // empty when the column has no tooltip
};

// The headers of a table's columns, given the table's own column names: on
// the coverage table "_per" reads "_%"; on the text level table each level
// column is named after its list (listNames: level -> list name), the other
// shares end in "_%", and the shares and list counts explain themselves; a
// per-text column's tip is its text's full path (textPaths: file_1_freq
// first); the range table's headwords say what they count, and so do the
// level list table's; the part-of-speech counts say why they are 0.
QVector<Header> headers(const QString &table, const QStringList &fields,
                        const QHash<int, QString> &listNames,
                        const QStringList &textPaths = QStringList());

// The list name of each level, as the level list table of the last update
// holds it; none when that table is missing.
QHash<int, QString> levelListNames(SqliteConnection &con);

// Per column of a table, whether it is declared TEXT: names of files, lists,
// types and headwords, which stay text in a workbook whatever they read as.
QVector<bool> textColumns(SqliteConnection &con, const QString &table);

// The whole table as the viewer's "getContents" gives it: the header row,
// then every row in the table's order with its values as valueText writes
// them. A missing table gives one empty header row, as an empty tab does.
QList<QStringList> rows(SqliteConnection &con, const QString &table);

// The same rows one at a time, for a table too long to hold in memory.
void forEachRow(SqliteConnection &con, const QString &table,
                const std::function<void(const QStringList &row)> &take);

// The table written to a TSV file at path a row at a time, as the window
// saves it (TableExport::TsvWriter); an empty text, or why it failed.
Outcome writeTsv(SqliteConnection &con, const QString &table, const QString &path);

} // namespace StatsTableText
