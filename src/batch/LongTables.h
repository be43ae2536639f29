// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class SqliteConnection;

// The type and headword tables in long form: one line per type (or
// headword) and text that has it, in place of one column per text, so that
// any number of texts fits.
namespace LongTables {

// The two file names, in the order written.
QStringList fileNames();

// Writes both files into folder from the profile's rows. The texts are the
// registered ones in the order of StatsTexts::inColumnOrder; `file_no`
// counts them from 1, as the wide tables' `file_N_freq` columns do. Lines
// come in the wide tables' row order, then by file_no. Returns an empty text
// on success, otherwise the path and the reason.
QString write(SqliteConnection &con, const QString &folder);

} // namespace LongTables
