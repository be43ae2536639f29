// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrequencyStatsBuilder.h"

#include "CorpusTables.h"
#include "SqliteConnection.h"
#include "StatsTexts.h"

#include <sqlite3.h>

namespace {

// Lays out a frequency table as wide as the corpus and has the profile's counts spread over a work
// table. The number of registered texts sets the number of frequency columns, numbered from 1, and
// m_shape chooses the table names and whether rows are kept by type or by headword. Each step
// drops its own table first, so either can be repeated.
QString fileColumn(int position)
{
    return QStringLiteral("file_%1_freq").arg(position);
}

} // namespace

void FrequencyStatsBuilder::createTable()
{
    const int texts = StatsTexts::inColumnOrder(con).size();
    inTransaction([&] {
        con.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(m_shape.table));
        QString columns = m_shape.byType
            ? QStringLiteral("row_id INTEGER PRIMARY KEY, type TEXT, headword TEXT, level INT, "
                             "freq INT, range INT")
            : QStringLiteral("row_id INTEGER PRIMARY KEY, headword TEXT, level INT, freq INT, "
                             "range INT");
        for (int i = 1; i <= texts; ++i)
            columns += QStringLiteral(", %1 DEFAULT 0").arg(fileColumn(i));
        try {
            con.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(m_shape.table, columns));
        } catch (const SqliteError &e) {
            // Passing -1 reads the limit without changing it.
            const int limit = sqlite3_limit(con.handle(), SQLITE_LIMIT_COLUMN, -1);
            // Six is the number of fixed columns in the by-type layout. With a limit of 2000, 1994
            // texts just fit and the error passes on unchanged; 1995 texts get the explanation.
            // The original code is kept either way, so callers can still test it.
            if (e.primaryCode() != SQLITE_ERROR || texts + 6 <= limit)
                throw;
            throw SqliteError(QStringLiteral("%1 (one column per text: %2 texts, while SQLite "
                                             "allows %3 columns in a table)")
                                  .arg(e.text())
                                  .arg(texts)
                                  .arg(limit),
                              e.code());
        }
    });
}

void FrequencyStatsBuilder::populateTable()
{
    // The work table is made outside any transaction; its errors go to the caller.
    con.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(m_shape.workTable));
    // The columns have no declared type, so SQLite stores the values as they are given.
    con.exec(
        m_shape.byType
            ? QStringLiteral("CREATE TABLE %1 (token_lc, headword, file_count, file_id, level)")
                  .arg(m_shape.workTable)
            : QStringLiteral("CREATE TABLE %1 (headword, file_count, file_id, level)")
                  .arg(m_shape.workTable));
    // The counts of a batch run over the same texts, by type (headword)
    // and text, turned into a column per text.
    inTransaction(
        [&] { CorpusTables::ProfileCorpus::of(con)->fillWide(m_shape.byType, m_shape.workTable); });
}
