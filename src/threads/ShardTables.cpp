// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShardTables.h"

#include "CorpusTables.h"
#include "CreateLevelColorsTable.h"
#include "Levels.h"
#include "SqliteConnection.h"
#include "StatsTableText.h"
#include "TableExport.h"
#include "helper_WriteFile.h"

#include <QDir>
#include <QMap>
#include <QSaveFile>
#include <QSet>
#include <limits>
#include <sqlite3.h>

namespace ShardTables {

// Counts the texts of the profile table into four tables and exports these as TSV files. create()
// makes the tables afresh and has to run before a TextCounter writes to them. For each text the
// counter goes through begin(), row() for each token and end(), which writes the totals; add()
// drives these steps from stored rows. addLevels() fills the table of levels from the level lists,
// and writeTsv() writes one file for each table in the list below.
QStringList names()
{
    return {QStringLiteral("texts"), QStringLiteral("text_levels"), QStringLiteral("forms"),
            QStringLiteral("levels")};
}

void create(SqliteConnection &db)
{
    // A failure leaves the tables of an earlier run as they were.
    Transaction tx(db);
    // A table created below must also be in names(); otherwise it would not be dropped here, and a
    // second run would fail on its CREATE TABLE.
    for (const QString &table : names())
        db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
    db.exec(QStringLiteral("CREATE TABLE texts (file_no INTEGER PRIMARY KEY, order_no INT, "
                           "file_name TEXT, file_path TEXT, types INT, tokens INT, pos_types INT, "
                           "headword_types INT, type_token_ratio REAL, sha256 TEXT)"));
    db.exec(QStringLiteral("CREATE TABLE text_levels (file_no INT, level INT, tokens INT)"));
    db.exec(QStringLiteral("CREATE TABLE forms (file_no INT, type TEXT, headword TEXT, level INT, "
                           "first_pos INT, freq INT)"));
    db.exec(QStringLiteral("CREATE TABLE levels (level INT, kind TEXT, list_name TEXT, types INT, "
                           "pos_tags INT, headwords INT)"));
    tx.commit();
}

// The statements are kept for all texts and reset after each use. The ratio leaves one token out
// of both counts: 5 types in 9 tokens give 4 / 8, stored as 0.5. With fewer than two tokens the
// CASE yields NULL, which PRINTF formats as 0.00. `counts` may be null; if given, it must outlive
// the counter, and it receives the forms in place of the forms table.
TextCounter::TextCounter(SqliteConnection &db, CorpusTables::Counts *counts)
    : m_last(std::make_unique<Statement>(
        db, QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM profile")))
    , m_rows(std::make_unique<Statement>(
          db,
          QStringLiteral("SELECT rowid, token_lc, pos, headword, level FROM profile "
                         "WHERE rowid > ?1 AND file_offset > 0 ORDER BY rowid")))
    // The same rounding as the corpus builders make per text.
    , m_text(std::make_unique<Statement>(
          db,
          QStringLiteral("INSERT INTO texts (file_no, order_no, file_name, file_path, types, "
                         "tokens, pos_types, headword_types, type_token_ratio) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
                         "PRINTF('%.2f', CASE WHEN ?6 > 1 THEN (?5 - 1) * 1.0 / (?6 - 1) END))")))
    , m_levels(std::make_unique<Statement>(
          db, QStringLiteral("INSERT INTO text_levels VALUES (?1, ?2, ?3)")))
    , m_forms(std::make_unique<Statement>(
          db, QStringLiteral("INSERT INTO forms VALUES (?1, ?2, ?3, ?4, ?5, ?6)")))
    , m_counts(counts)
{ }

// Defined here because deleting the Statement objects held by unique_ptr needs their complete
// type.
TextCounter::~TextCounter() = default;

// The highest rowid, or 0 for an empty table. Taken before a text's rows are written, it can serve
// as the afterRowid of add(). The reset ends the read, so that the next call looks at the table
// again.
qint64 TextCounter::lastRow()
{
    m_last->step();
    const qint64 row = m_last->columnInt64(0);
    m_last->reset();
    return row;
}

namespace {

// SQLite keeps bindings across a reset, so a missing value is bound as NULL explicitly; otherwise
// the previous row's value would be inserted again.
void bindOptional(Statement &st, int index, const std::optional<QByteArray> &text)
{
    if (text)
        st.bindText(index, *text);
    else
        st.bindNull(index);
}

void bindOptional(Statement &st, int index, std::optional<qint64> value)
{
    if (value)
        st.bindInt64(index, *value);
    else
        st.bindNull(index);
}

// Points `text` at a value borrowed from the row, or empties it for NULL. A
// text kept from row to row borrows again without allocating.
void borrowText(std::optional<QByteArray> &text, const Statement &st, int c)
{
    const Statement::Utf8Text value = st.columnUtf8Text(c);
    if (!value.data) {
        text.reset();
        return;
    }
    if (!text)
        text.emplace();
    // Points into SQLite's buffer, which lasts only until the statement steps or resets. Whoever
    // keeps the text longer must copy its bytes.
    text->setRawData(value.data, uint(value.bytes));
}

} // namespace

namespace {

// Stands for a missing level among the keys of m_tokensByLevel, which are plain integers; end()
// turns it back into NULL. No real level may have this value.
constexpr qint64 noLevel = std::numeric_limits<qint64>::min();

} // namespace

// Takes every row above afterRowid as part of this one text, since the query does not filter by
// file. It must therefore run before the rows of a further text are added.
void TextCounter::add(qint64 afterRowid, int fileNo, int orderNo, const QString &name,
                      const QString &path)
{
    begin();
    m_rows->bindInt64(1, afterRowid);
    std::optional<QByteArray> type;
    std::optional<QByteArray> pos;
    std::optional<QByteArray> headword;
    while (m_rows->step()) {
        borrowText(type, *m_rows, 1);
        borrowText(pos, *m_rows, 2);
        borrowText(headword, *m_rows, 3);
        // The place counts from the text's start: rowid 107 after 100 is place 7. The three texts
        // are borrowed and change with the next step.
        row(m_rows->columnInt64(0) - afterRowid, *type, pos, headword,
            m_rows->columnOptionalInt64(4));
    }
    m_rows->reset();
    end(fileNo, orderNo, name, path);
}

// end() leaves the counts standing, so without this call the next text would be added on top of
// the last one.
void TextCounter::begin()
{
    m_textForms.clear();
    m_formsOfType.clear();
    m_formsOfType.reserve(512);
    m_tokensByLevel.clear();
    m_posTags.clear();
    m_tokens = 0;
}

void TextCounter::row(qint64 place, const QByteArray &type, const std::optional<QByteArray> &pos,
                      const std::optional<QByteArray> &headword, std::optional<qint64> level)
{
    // One reading of the text's rows gives every count, as GROUP BY and
    // COUNT(DISTINCT ...) would: texts compare as their bytes, and a missing
    // value is a group of its own and no distinct value.
    ++m_tokens;
    // A form's tokens share their headword and level but for a damaged
    // list, so the forms of a type are a short chain.
    int index = m_formsOfType.value(type, -1);
    int last = -1;
    // Stops at the form with the same headword and level, or runs off the chain with a negative
    // index. In the latter case `last` is the chain's tail, where the new form gets linked.
    while (
        index >= 0
        && (m_textForms.at(index).headword != headword || m_textForms.at(index).level != level)) {
        last = index;
        index = m_textForms.at(index).nextOfType;
    }
    if (index < 0) {
        Form form;
        // With m_shareTexts the array is kept as passed, so the caller's arrays must own their
        // bytes. Without it the bytes are copied, as they may be borrowed from a statement's
        // current row.
        form.type = m_shareTexts ? type : QByteArray(type.constData(), type.size());
        if (headword)
            form.headword
                = m_shareTexts ? *headword : QByteArray(headword->constData(), headword->size());
        form.level = level;
        form.firstPos = place;
        index = m_textForms.size();
        // Only the first form of a type enters the hash; later ones hang on the chain. If "run"
        // comes with level 1 and then with level 2, form 0 is in the hash and links to form 1: two
        // forms, but one type in m_formsOfType.size().
        if (last >= 0)
            m_textForms[last].nextOfType = index;
        else
            m_formsOfType.insert(form.type, index);
        m_textForms.append(form);
    }
    ++m_textForms[index].freq;
    ++m_tokensByLevel[level.value_or(noLevel)];
    // The test comes first so that a tag is copied once for each text, not for each token.
    if (pos && !m_posTags.contains(*pos))
        m_posTags.insert(m_shareTexts ? *pos : QByteArray(pos->constData(), pos->size()));
}

void TextCounter::end(int fileNo, int orderNo, const QString &name, const QString &path)
{
    // Several types may share a headword, so the forms are reduced to a set: "run" and "ran" under
    // "run" count once. Forms without a headword add nothing.
    QSet<QByteArray> headwords;
    headwords.reserve(m_textForms.size());
    for (const Form &form : qAsConst(m_textForms)) {
        if (form.headword)
            headwords.insert(*form.headword);
    }
    m_text->bindAll({fileNo, orderNo, name, path, m_formsOfType.size(), m_tokens, m_posTags.size(),
                     headwords.size()});
    m_text->step();
    m_text->reset();
    for (auto it = m_tokensByLevel.cbegin(); it != m_tokensByLevel.cend(); ++it) {
        m_levels->bindInt64(1, fileNo);
        bindOptional(*m_levels, 2,
                     it.key() == noLevel ? std::nullopt : std::optional<qint64>(it.key()));
        m_levels->bindInt64(3, it.value());
        m_levels->step();
        m_levels->reset();
    }
    // The rows of texts and text_levels are written in either case; only the forms take another
    // way, and the forms table then stays without rows for this text.
    if (m_counts) {
        m_counts->addText(fileNo, name, m_textForms);
        return;
    }
    for (const Form &form : qAsConst(m_textForms)) {
        m_forms->bindInt64(1, fileNo);
        m_forms->bindText(2, form.type);
        bindOptional(*m_forms, 3, form.headword);
        bindOptional(*m_forms, 4, form.level);
        m_forms->bindInt64(5, form.firstPos);
        m_forms->bindInt64(6, form.freq);
        m_forms->step();
        m_forms->reset();
    }
}

void addLevels(SqliteConnection &db)
{
    // Without level colours there is no list: the ignore and off-list
    // levels alone.
    const LevelScheme levels
        = LevelScheme::fromOffList(CreateLevelColorsTable(db).get_out_list_id())
              .value_or(LevelScheme(0));
    // An aggregate without GROUP BY returns a row even when nothing matches, so a level with no
    // entries in level_lists still gets its row, with a NULL list name and zero counts. COUNT(pos)
    // and COUNT(DISTINCT headword) pass over NULLs, while COUNT(*) takes in every entry.
    Statement insert(
        db,
        QStringLiteral("INSERT INTO levels SELECT ?1, ?2, (SELECT list_name FROM level_lists "
                       "WHERE list_id = ?1 LIMIT 1), COUNT(*), COUNT(pos), "
                       "COUNT(DISTINCT headword) FROM level_lists WHERE list_id = ?1"));
    for (int level = 0; level < levels.tokenLevels(); ++level) {
        const LevelScheme::Kind kind = levels.kindOf(level);
        insert.bindInt64(1, level);
        insert.bindText(2,
                        kind == LevelScheme::Kind::List         ? QStringLiteral("list")
                            : kind == LevelScheme::Kind::Ignore ? QStringLiteral("ignore")
                                                                : QStringLiteral("off"));
        insert.step();
        insert.reset();
    }
}

namespace {

QByteArray cell(const Statement &st, int c)
{
    switch (st.columnType(c)) {
    case SQLITE_NULL:
        // A NULL leaves its field empty, but the tabs around it are still written, so the columns
        // stay aligned.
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
    // Read before cancelling, so that the message tells of the original error and not of the
    // cancelled write.
    const QString reason = file.errorString();
    file.cancelWriting();
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

// Returns the message of the first failure, or a null string once all files are written. QSaveFile
// puts a file in place only on commit(), so a failing table leaves its earlier file as it was,
// while files committed before it in the loop stay replaced.
Outcome writeTsv(SqliteConnection &db, const QString &folder)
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
            // Writes out once the buffer exceeds 1 MiB (1 << 20 = 1048576 bytes), so a large table
            // is not held in memory whole. The check follows a complete row, so the buffer may
            // pass the limit by up to one row.
            if (buffer.size() > (1 << 20)) {
                if (!WriteFile::writeFully(file, buffer))
                    return failure(path, file);
                buffer.clear();
            }
        }
        // Writes what is left since the last flush, which for a small table is the whole file. The
        // header is in the buffer from the start, so an empty table still gives a file with its
        // column names.
        if (!WriteFile::writeFully(file, buffer) || !file.commit())
            return failure(path, file);
    }
    return QString();
}

} // namespace ShardTables
