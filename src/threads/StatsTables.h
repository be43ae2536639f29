// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Outcome.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

class SqliteConnection;
class StatsBuilder;

// The statistics tables in the order the viewer shows them, and the update
// that rebuilds them all. Everything that differs from one table to the next
// is said once, in the registry `tables()`.
namespace StatsTables {

// How a table's column headers read beyond its column names (see
// StatsTableText::headers).
enum class HeaderRule {
    Plain,
    InputFileCounts, // pos_types says why it is 0
    LevelListCounts, // pos_tags says why it is 0; headwords say what a master list adds
    PerTextColumns, // file_N_freq columns, one per text, with the text's path as tip
    RangeHeadwords, // the headwords column explains what it counts
    CoverageShares, // "_per" reads "_%"
    TextLevelShares, // level columns named after their lists, shares and thresholds explained
};

struct Table
{
    QString name; // the database table
    QString tabText; // the viewer's tab
    QString filterLabel; // the label of the tab's filter field
    int filterColumn; // the model column the filter acts on
    HeaderRule headers;
    // One column per text: SQLite's column limit bounds the texts it can hold.
    bool wide;
    std::unique_ptr<StatsBuilder> (*builder)(SqliteConnection &con);
    // The model column of a row's word that a double-click shows in
    // context, or -1; the word is a headword whose family is shown, or a form.
    int contextColumn = -1;
    bool contextFamily = false;
};

// In tab order, which is also the order the builders run in: a table is
// built after the tables it reads.
const QVector<Table> &tables();
// The registry's entry of a table; nullptr for a name that is none of them.
const Table *find(const QString &name);

// Runs every builder in the order of `tables()`. `step` is told each table's tab text before its
// builder runs, and returns false to stop there: the outcome then says the user stopped it. The
// tables named in `skip` are neither built nor dropped. When more texts are registered than the
// tables with a column per text can hold, those are dropped instead of built and the outcome's one
// warning says so. Every database error is thrown; run the call in one transaction so that a
// failure leaves every table as it was.
Outcome build_all(SqliteConnection &con, const std::function<bool(const QString &)> &step = {},
                  const QSet<QString> &skip = {});

} // namespace StatsTables
