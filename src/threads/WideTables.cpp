// SPDX-License-Identifier: GPL-3.0-or-later
#include "WideTables.h"

#include "FileHashTableManager.h"
#include "SqliteConnection.h"
#include "StatsTables.h"

#include <sqlite3.h>

namespace WideTables {

namespace {

// The type table's own columns: row_id, type, headword, level, freq, range.
constexpr int ownColumns = 6;

} // namespace

// Walks the same list with the same test as tabTexts(), so the two lists line up: the name at
// index i belongs to the tab text at index i. A change to the test in one has to be made in the
// other.
QStringList tableNames()
{
    QStringList names;
    for (const StatsTables::Table &table : StatsTables::tables()) {
        if (table.wide)
            names << table.name;
    }
    return names;
}

QStringList tabTexts()
{
    QStringList texts;
    for (const StatsTables::Table &table : StatsTables::tables()) {
        if (table.wide)
            texts << table.tabText;
    }
    return texts;
}

int maxTexts(SqliteConnection &con)
{
    // A new limit of -1 changes nothing and returns the one in force on this connection. With a
    // limit of 2000 columns the answer is 2000 - 6 = 1994 texts.
    return sqlite3_limit(con.handle(), SQLITE_LIMIT_COLUMN, -1) - ownColumns;
}

int registeredTexts(SqliteConnection &con)
{
    // Without a file_ids table the count is 0, and the manager is never asked.
    if (!con.tableExists(QStringLiteral("file_ids")))
        return 0;
    return FileHashTableManager(con).get_file_file_id_pairs().size();
}

QString tooManyTextsText(int texts, int maxTexts)
{
    // Each arg() fills the lowest marker left, so maxTexts goes in first although it is the second
    // parameter.
    return QStringLiteral("\"Input File Type Stats\" and \"Input File Headword Stats\" show one "
                          "column per text and can hold at most %1 texts; %2 are loaded, so they "
                          "are left empty. To get their figures for all texts, run lexoria-batch "
                          "--long on the texts: it writes them as types_long.tsv and "
                          "headwords_long.tsv, one line per word and text.")
        .arg(maxTexts)
        .arg(texts);
}

QString skippedSheetText(int texts, int maxTexts)
{
    return QStringLiteral("This sheet is empty: it shows one column per text and can hold at "
                          "most %1 texts; %2 were profiled. types_long.tsv and "
                          "headwords_long.tsv, written beside this workbook, hold its figures, "
                          "one line per word and text.")
        .arg(maxTexts)
        .arg(texts);
}

} // namespace WideTables
