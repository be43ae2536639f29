// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class SqliteConnection;

// The type and headword tables hold one column per text beside six of their
// own, so SQLite's column limit caps the number of texts they can show.
namespace WideTables {

// Their tables' names and their tabs' texts.
QStringList tableNames();
QStringList tabTexts();

// The most texts they hold on this connection.
int maxTexts(SqliteConnection &con);
// The texts registered now, which the next update gives a column each.
int registeredTexts(SqliteConnection &con);

// Why the tables are empty, for the user: no table names, and the way to get
// their figures.
QString tooManyTextsText(int texts, int maxTexts);
// The line a workbook's sheet of one of them holds in their place when the
// batch program left them out, with the long files written beside it.
QString skippedSheetText(int texts, int maxTexts);

} // namespace WideTables
