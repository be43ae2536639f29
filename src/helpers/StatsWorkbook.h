// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TableExport.h"

#include <QList>
#include <QString>
#include <QStringList>

class SqliteConnection;
class WidgetViewCopyContents;

// "Save All Stats Tables (.xlsx)": the statistics tabs, as they are shown
// (filtered and sorted), written as one workbook.
namespace StatsWorkbook {

// Writes one worksheet per tab, titled with its text, from its view
// (nullptr: an empty sheet), its names of files, lists, types and headwords
// kept as text; then the sheet "Texts", which names the text of each
// per-text column, as the last update stored it. Each view's rows are read
// as they are written. A table that cannot be read fails the save, named
// with the reason, before anything is written. `progress` is told the rows
// written so far, and stops the save by returning false: nothing is written
// then. Otherwise as TableExport::writeWorkbook.
Outcome write(SqliteConnection &con, const QString &path, const QStringList &titles,
              const QList<WidgetViewCopyContents *> &views, const TableExport::Progress &progress);

} // namespace StatsWorkbook
