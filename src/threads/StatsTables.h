// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class SqliteConnection;

// The statistics tables in the order the viewer shows them, and the update
// that rebuilds them all.
namespace StatsTables {

struct Table
{
    QString name; // the database table
    QString tabText; // the viewer's tab
    QString filterLabel; // the label of the tab's filter field
    int filterColumn; // the model column the filter acts on
};

// In tab order.
const QVector<Table> &tables();

// Runs every builder in the order their tables depend on each other
// (input files, level lists, coverage, range, types, headwords, text
// levels) and returns their warnings. `step` is told each table's tab text before its builder
// runs. The tables named in `skip` are neither built nor dropped. Database
// errors other than a generic SQL error are thrown.
QStringList build_all(SqliteConnection &con, const std::function<void(const QString &)> &step = {},
                      const QSet<QString> &skip = {});

} // namespace StatsTables
