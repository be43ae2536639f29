// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVector>

class SqliteConnection;

// The corpus tables made from the per-text tables (ShardTables) by the same
// SQL that merges the tables of several runs, so that a run of any size
// holds one text's profile at a time and SQLite's sorter does the rest on
// disk. Fills the statistics tables other than the two with a column per
// text, and "Texts".
namespace CorpusTables {

struct Level
{
    QString kind; // "list", "ignore" or "off"
    QString listName;
};

// The SELECT of "Text Level Profile" over the views of the merge SQL: one
// share column per level list, which is why it is made for the lists at hand.
QString textLevelsSelect(const QVector<Level> &levels);

void build(SqliteConnection &db);

// types_long.tsv and headwords_long.tsv into `folder`, as LongTables writes
// them. Returns an empty text or the path and the system's reason.
QString writeLong(SqliteConnection &db, const QString &folder);

} // namespace CorpusTables
