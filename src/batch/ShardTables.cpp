// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShardTables.h"

#include "CorpusTables.h"
#include "CreateLevelColorsTable.h"
#include "SqliteConnection.h"
#include "StatsTableText.h"
#include "TableExport.h"
#include "helper_WriteFile.h"

#include <QDir>
#include <QSaveFile>
#include <sqlite3.h>

namespace ShardTables {

// Builds four tables that hold per-text counts from a database's profile table, plus a summary of
// its level lists, and writes each as a TSV file. The tables must be made before a TextCounter
// adds to them. For each text, a caller takes the last profile row, lets the text's rows be
// appended, then hands that row number to the counter, which counts what lies after it. The table
// names come from one list, so creation and export cover the same set. Export turns rows into
// bytes and reports failure as text.
QStringList names()
{
    return {QStringLiteral("texts"), QStringLiteral("text_levels"), QStringLiteral("forms"),
            QStringLiteral("levels")};
}

// Drops the tables first, so calling this again discards the rows already counted. The inserts
// below name no columns and fill them by position, so a changed column order here must be matched
// in their SELECT lists.
void create(SqliteConnection &db)
{
    for (const QString &table : names())
        db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
    db.exec(QStringLiteral("CREATE TABLE texts (file_no INTEGER PRIMARY KEY, order_no INT, "
                           "file_name TEXT, file_path TEXT, types INT, tokens INT, pos_types INT, "
                           "headword_types INT, type_token_ratio REAL)"));
    db.exec(QStringLiteral("CREATE TABLE text_levels (file_no INT, level INT, tokens INT)"));
    db.exec(QStringLiteral("CREATE TABLE forms (file_no INT, type TEXT, headword TEXT, level INT, "
                           "first_pos INT, freq INT)"));
    db.exec(QStringLiteral("CREATE TABLE levels (level INT, kind TEXT, list_name TEXT, types INT, "
                           "pos_tags INT, headwords INT)"));
}

// Prepares the statements once and reuses them for each text. The ratio is (types - 1) / (tokens -
// 1), so 5 types in 9 tokens give 4 / 8 = 0.50; the CASE avoids dividing by zero when a text has
// one token or none. With `counts`, the forms statement is a bare SELECT whose rows go to that
// object, and the forms table gets nothing from add().
TextCounter::TextCounter(SqliteConnection &db, CorpusTables::Counts *counts)
    : m_last(std::make_unique<Statement>(
        db, QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM profile")))
    // The same counts and rounding as the corpus builders make per text.
    , m_text(std::make_unique<Statement>(
          db,
          QStringLiteral("INSERT INTO texts SELECT ?1, ?2, ?3, ?4, COUNT(DISTINCT token_lc), "
                         "COUNT(*), COUNT(DISTINCT pos), COUNT(DISTINCT headword), "
                         "PRINTF('%.2f', CASE WHEN COUNT(*) > 1 THEN (COUNT(DISTINCT "
                         "token_lc) - 1) * 1.0 / (COUNT(*) - 1) END) FROM profile "
                         "WHERE rowid > ?5 AND file_offset > 0")))
    , m_levels(std::make_unique<Statement>(
          db,
          QStringLiteral("INSERT INTO text_levels SELECT ?1, level, COUNT(*) FROM profile "
                         "WHERE rowid > ?2 AND file_offset > 0 GROUP BY level "
                         "ORDER BY level")))
    , m_forms(std::make_unique<Statement>(
          db,
          QStringLiteral("%1SELECT ?1, token_lc, headword, level, MIN(rowid) - ?2, COUNT(*) "
                         "FROM profile WHERE rowid > ?2 AND file_offset > 0 "
                         "GROUP BY token_lc, headword, level ORDER BY MIN(rowid)")
              .arg(counts ? QString() : QStringLiteral("INSERT INTO forms "))))
    , m_counts(counts)
{ }

TextCounter::~TextCounter() = default;

// Returns 0 for an empty profile, through COALESCE, so the first text's rows all lie after it. The
// reset ends the read, so the statement can run again and doesn't stay open on the table.
qint64 TextCounter::lastRow()
{
    m_last->step();
    const qint64 row = m_last->columnInt64(0);
    m_last->reset();
    return row;
}

// Counts every profile row after `afterRowid` as this text's, so it has to run before the next
// text's rows are appended. With `afterRowid` 100, a form first seen in row 103 gets first_pos 3.
// A text without countable rows still gets its row in texts, with zero counts, but none in
// text_levels. `fileNo` must be new, as it is the primary key of texts.
void TextCounter::add(qint64 afterRowid, int fileNo, int orderNo, const QString &name,
                      const QString &path)
{
    m_text->bindAll({fileNo, orderNo, name, path, afterRowid});
    m_text->step();
    m_text->reset();
    m_levels->bindAll({fileNo, afterRowid});
    m_levels->step();
    m_levels->reset();
    m_forms->bindAll({fileNo, afterRowid});
    // The caller-supplied counter steps through the bound SELECT itself; otherwise a single step
    // runs the whole INSERT.
    if (m_counts)
        m_counts->addText(fileNo, name, *m_forms);
    else
        m_forms->step();
    m_forms->reset();
}

void addLevels(SqliteConnection &db)
{
    // Levels 0 to N-1 are the lists, N the ignore list, N+1 off-list.
    const int off = CreateLevelColorsTable(db).get_out_list_id().value_or(1);
    Statement insert(
        db,
        QStringLiteral("INSERT INTO levels SELECT ?1, ?2, (SELECT list_name FROM level_lists "
                       "WHERE list_id = ?1 LIMIT 1), COUNT(*), COUNT(pos), "
                       "COUNT(DISTINCT headword) FROM level_lists WHERE list_id = ?1"));
    // With `off` 4, levels 0 to 2 are "list", 3 is "ignore" and 4 is "off". A level without
    // entries still gets a row, with zero counts and a NULL name, since an aggregate without GROUP
    // BY yields one row.
    for (int level = 0; level <= off; ++level) {
        insert.bindInt64(1, level);
        insert.bindText(2,
                        level < off - 1        ? QStringLiteral("list")
                            : level == off - 1 ? QStringLiteral("ignore")
                                               : QStringLiteral("off"));
        insert.step();
        insert.reset();
    }
}

namespace {

QByteArray cell(const Statement &st, int c)
{
    switch (st.columnType(c)) {
    // NULL becomes an empty cell, just as an empty text would, so the file doesn't tell the two
    // apart.
    case SQLITE_NULL:
        return QByteArray();
    case SQLITE_INTEGER:
        return QByteArray::number(st.columnInt64(c));
    case SQLITE_FLOAT:
        // As the statistics tables write a real.
        return StatsTableText::valueText(sqlite3_column_double(st.handle(), c)).toUtf8();
    default:
        return TableExport::tsvField(QByteArray(st.columnUtf8(c), st.columnBytes(c)));
    }
}

QString failure(const QString &path, QSaveFile &file)
{
    // The reason is taken before cancelling, so that it describes the original error.
    const QString reason = file.errorString();
    file.cancelWriting();
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

// Returns an empty text on success, else the path and reason of the first failure. Each table is
// committed on its own, so files finished before a failure stay in place.
QString writeTsv(SqliteConnection &db, const QString &folder)
{
    for (const QString &table : names()) {
        const QString path = QDir(folder).filePath(table + QStringLiteral(".tsv"));
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return failure(path, file);
        // The tables' names are the program's own.
        Statement st(db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
        QByteArray buffer;
        for (int c = 0; c < st.columnCount(); ++c)
            buffer += (c > 0 ? "\t" : "") + QByteArray(sqlite3_column_name(st.handle(), c));
        buffer += '\n';
        while (st.step()) {
            for (int c = 0; c < st.columnCount(); ++c) {
                if (c > 0)
                    buffer += '\t';
                buffer += cell(st, c);
            }
            buffer += '\n';
            // Checked after whole rows, so memory stays near 1 MiB however large the table is.
            if (buffer.size() > (1 << 20)) {
                if (!WriteFile::writeFully(file, buffer))
                    return failure(path, file);
                buffer.clear();
            }
        }
        // Writes the remainder, which includes the header of an empty table; only the commit puts
        // the file under its final name.
        if (!WriteFile::writeFully(file, buffer) || !file.commit())
            return failure(path, file);
    }
    return QString();
}

} // namespace ShardTables
