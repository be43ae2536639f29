// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProfileRows.h"

#include "InternalError.h"

#include <algorithm>
#include <sqlite3.h>

namespace {

// SQLite's NOCASE folds ASCII letters only; this key makes equal exactly the
// texts that NOCASE holds equal.
QString nocaseKey(const QString &text)
{
    // Letters outside A to Z stay as they are: "ÉTÉ" becomes "ÉtÉ".
    QString key = text;
    QChar *data = key.data();
    for (int i = 0, n = key.size(); i < n; ++i) {
        const ushort c = data[i].unicode();
        if (c >= 'A' && c <= 'Z')
            data[i] = QChar(c + ('a' - 'A'));
    }
    return key;
}

LevelLookup loadLevelLookup(SqliteConnection &db)
{
    LevelLookup lookup;
    // Without the table the lookup is empty, and each token then counts as being in no list.
    if (!db.tableExists(QStringLiteral("level_lists")))
        return lookup;
    // The order matters: insert() replaces an earlier entry with the same key, so the row with the
    // highest rowid wins.
    Statement st(db,
                 QStringLiteral("SELECT type, pos, headword, list_id FROM level_lists "
                                "ORDER BY rowid"));
    while (st.step()) {
        // The variant is kept beside its UTF-8 form because only it tells NULL from an empty text.
        const QVariant pos = st.column(1);
        lookup.insert(nocaseKey(st.columnText(0)),
                      {pos, pos.toString().toUtf8(), st.columnText(2).toUtf8(), st.columnInt64(3)});
    }
    return lookup;
}

bool hasLoneSurrogate(const QString &text)
{
    const QChar *c = text.constData();
    for (int i = 0, n = text.size(); i < n; ++i) {
        if (c[i].isHighSurrogate()) {
            // The test for the end comes first, so that the character after the last is not read.
            if (i + 1 == n || !c[i + 1].isLowSurrogate())
                return true;
            // Steps over the low half of a whole pair, which would otherwise be taken for a lone
            // one.
            ++i;
        } else if (c[i].isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

} // namespace

std::shared_ptr<const LevelLookup> levelLookup(SqliteConnection &db)
{
    // The version of the lists goes with the cached lookup, so that a change to them leads to a
    // new reading.
    return db.cached<LevelLookup>("level lookup", db.levelListsVersion(),
                                  [&db] { return loadLevelLookup(db); });
}

// Moves the window to `start` if it does not yet reach `end`. The new bytes replace the old ones,
// so pointers from at() into the old window end here; write() therefore stores the held rows
// first.
void ProfileRowWriter::Utf8Window::cover(int start, int end)
{
    if (end <= m_last)
        return;
    // The window takes windowSize characters, or fewer at the end of the text, but at least up to
    // `end`: a row longer than the window makes it larger.
    int last = std::max(end, std::min(m_size, start + windowSize));
    // If the first character left out is the low half of a pair, it is taken in as well, since
    // half a pair has no UTF-8 form.
    if (last < m_size && QChar::isLowSurrogate(m_text[last]))
        ++last;
    m_bytes = QStringView(reinterpret_cast<const QChar *>(m_text) + start, last - start).toUtf8();
    m_position = start;
    m_last = last;
    m_offset = 0;
}

namespace {

// The number of parameters a row of a statement of many rows binds, and
// those all its rows share: the file id and the first row's offset.
constexpr int rowParameters = 6;

// The shared parameters come after those of the rows: 8 rows use ?1 to ?48, so the file id is ?49
// and the first offset ?50.
int fileIdParameter(int rows)
{
    return rowParameters * rows + 1;
}

int offsetParameter(int rows)
{
    return rowParameters * rows + 2;
}

// The INSERT of one row binds every value: ?1 token, ?2 token_lc, ?3 pos,
// ?4 headword, ?5 file_id, ?6 file_offset, ?7 level, ?8 token_ws. That of
// many rows is INSERT OR FAIL (see ProfileRowWriter); row k binds, from
// 6k + 1 on, its token, its lower-case form and headword where they differ
// (a parameter not bound is NULL), pos, level and separator, and takes its
// offset from the first row's.
QString insertSql(int rows)
{
    QString sql = QStringLiteral("INSERT %1INTO profile (token, token_lc, pos, headword, file_id, "
                                 "file_offset, level, token_ws) VALUES ")
                      .arg(rows > 1 ? QStringLiteral("OR FAIL ") : QString());
    if (rows == 1)
        return sql + QStringLiteral("(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    for (int k = 0; k < rows; ++k) {
        const int b = rowParameters * k;
        // Row 1 of 8 starts from b = 6: token ?7, lower-case form ?8, pos ?9, headword ?10, level
        // ?11 and separator ?12, with the offset ?50 + 1. COALESCE fills a missing lower-case form
        // from the token, and a missing headword from the lower-case form or else the token.
        sql += QStringLiteral("%1(?%2, COALESCE(?%3, ?%2), ?%4, COALESCE(?%5, ?%3, ?%2), ?%6, "
                              "?%7 + %8, ?%9, ?%10)")
                   .arg(k == 0 ? QString() : QStringLiteral(", "))
                   .arg(b + 1)
                   .arg(b + 2)
                   .arg(b + 3)
                   .arg(b + 4)
                   .arg(fileIdParameter(rows))
                   .arg(offsetParameter(rows))
                   .arg(k)
                   .arg(b + 5)
                   .arg(b + 6);
    }
    return sql;
}

} // namespace

ProfileRowWriter::ProfileRowWriter(SqliteConnection &db, const Transaction &tx,
                                   const QVariant &fileId, const QString &text)
    : m_db(db)
    , m_tx(tx)
    , m_fileId(fileId)
    , m_text(text.constData())
    , m_utf8Slices(!hasLoneSurrogate(text))
    , m_utf8(text)
{
    // The SQL texts are built once and shared by all writers, in the order of groupSizes, so that
    // `kind` indexes sizes, texts and statements alike.
    static const QStringList sql = [] {
        QStringList all;
        for (const int rows : groupSizes)
            all << insertSql(rows);
        return all;
    }();
    for (int kind = 0; kind < groupKinds; ++kind) {
        m_inserts.push_back(
            std::make_unique<Statement>(db, sql.at(kind), Statement::Preparation::Kept));
    }
    // Every other value of a single row is bound anew for each row.
    m_inserts.back()->bind(5, fileId);
    m_held.reserve(groupSizes[0]);
}

void ProfileRowWriter::hold(const TextRow &row)
{
    m_held.append(HeldRow {row, {}, {}, {}, {}, {}});
    // The pointers are taken from the held copy, whose `lower` keeps its characters alive after
    // the caller has reused its own row.
    HeldRow &held = m_held.last();
    if (m_utf8Slices)
        holdUtf8Slices(held);
    else
        holdUtf16(held);
}

namespace {

template <typename Text> Text utf8(const char *data, int bytes)
{
    return {data, bytes, Text::Form::Utf8};
}

template <typename Text> Text utf16(const QChar *data, int length)
{
    return {data, length, Text::Form::Utf16};
}

} // namespace

// Describes the row's values as slices of the window. The calls to at() must go forward, from
// token to separator to the end, because the window counts its bytes onward from the last position
// asked for.
void ProfileRowWriter::holdUtf8Slices(HeldRow &held)
{
    const TextRow &row = held.row;
    const int tokenStart = row.token.start;
    const int tokenLength = row.token.length;
    const int separatorEnd = row.separator.start + row.separator.length;
    m_utf8.cover(tokenStart, separatorEnd);
    const char *token = m_utf8.at(tokenStart);
    const char *separator = m_utf8.at(row.separator.start);
    // The separator starts where the token ends, so the distance between the two is the token's
    // length in bytes.
    const int tokenBytes = int(separator - token);
    held.token = utf8<Text>(token, tokenBytes);
    const QString &lower = row.lower;
    // The lengths are compared first, as lower-casing can change the number of characters and
    // std::equal reads as many from both.
    const bool asToken = lower.size() == tokenLength
        && std::equal(lower.constData(), lower.constData() + tokenLength, m_text + tokenStart);
    if (!asToken)
        held.lower = utf16<Text>(lower.constData(), lower.size());
    const ListMatch *match = row.match;
    if (match && !match->pos.isNull())
        held.pos = utf8<Text>(match->posUtf8.constData(), match->posUtf8.size());
    // The headword is left out only if it equals a token that is already in lower case: "the"
    // under the headword "the" binds none, while "The" binds both its lower-case form and the
    // headword.
    if (match
        && !(asToken && match->headword.size() == tokenBytes
             && std::equal(token, token + tokenBytes, match->headword.constData())))
        held.headword = utf8<Text>(match->headword.constData(), match->headword.size());
    held.separator = utf8<Text>(separator, int(m_utf8.at(separatorEnd) - separator));
}

// For a text with a lone surrogate: token, lower-case form and separator are bound in UTF-16,
// without looking for equal values. The pos and headword come from the lists and stay in UTF-8.
void ProfileRowWriter::holdUtf16(HeldRow &held)
{
    const TextRow &row = held.row;
    held.token = utf16<Text>(m_text + row.token.start, row.token.length);
    held.lower = utf16<Text>(row.lower.constData(), row.lower.size());
    const ListMatch *match = row.match;
    if (match && !match->pos.isNull())
        held.pos = utf8<Text>(match->posUtf8.constData(), match->posUtf8.size());
    if (match)
        held.headword = utf8<Text>(match->headword.constData(), match->headword.size());
    held.separator = utf16<Text>(m_text + row.separator.start, row.separator.length);
}

// Takes the largest group that still fits, then smaller ones: 27 held rows go as three groups of 8
// and three single rows. The order of the rows is kept, on which their rowids depend.
void ProfileRowWriter::storeHeld()
{
    const int held = m_held.size();
    m_heldStored.fill(false, held);
    int first = 0;
    for (int kind = 0; kind < groupKinds; ++kind) {
        const int size = groupSizes[kind];
        for (; held - first >= size; first += size) {
            const int stored = size == 1 ? 0 : storeGroup(*m_inserts[kind], first, size);
            // Rows that the group did not store, from the refused one on, go one at a time, so
            // that only those refused by themselves are skipped. For single rows `stored` is 0,
            // and this loop does all the work.
            for (int i = first + stored; i < first + size; ++i)
                storeOne(i);
        }
    }
}

int ProfileRowWriter::storeGroup(Statement &insert, int first, int count)
{
    // Needed before the insert: after a refusal, the count of rows that stayed is measured from
    // this rowid.
    if (!m_tableLast)
        m_tableLast = tableLastRowid();
    // Each row's offset is the first row's and its place after it.
    const qint64 firstOffset = m_held.at(first).row.offset;
    // The statement works out offsets as first + k, so a gap would store wrong ones; returning 0
    // sends the whole group to storeOne().
    for (int k = 1; k < count; ++k) {
        if (m_held.at(first + k).row.offset != firstOffset + k)
            return 0;
    }
    const qint64 insertsBefore = m_db.profileInserts();
    try {
        // The old values must go first, as bindGroupRow() leaves out what is missing and relies on
        // it being NULL.
        insert.reset();
        insert.bind(fileIdParameter(count), m_fileId);
        insert.bindInt64(offsetParameter(count), firstOffset);
        for (int k = 0; k < count; ++k)
            bindGroupRow(insert, k, m_held.at(first + k));
        insert.step();
    } catch (const SqliteError &e) {
        insert.rewind();
        if (!m_tx.isActive()) {
            // As a row stored alone would have been.
            if (m_skipped++ == 0)
                m_firstError = e.text();
            InternalError::print(e.text());
            throw;
        }
        // The rows before the refused one stay, unless a trigger's ABORT took
        // the statement back; the table's last rowid tells which.
        const qint64 last = tableLastRowid();
        // If the table ended at rowid 100 and the third row was refused, it ends at 102 now and 2
        // rows stayed; after an ABORT it is still 100, which gives 0.
        const int stored = int(last - *m_tableLast);
        // Takes back the inserts counted during this statement beyond the rows that stayed in the
        // table.
        m_db.profileInsertsTakenBack(m_db.profileInserts() - insertsBefore - stored);
        if (stored > 0)
            noteStored(first, stored, last);
        return stored;
    }
    insert.rewind();
    noteStored(first, count, sqlite3_last_insert_rowid(m_db.handle()));
    return count;
}

// Stores one row with every value bound, filling in by hand what COALESCE does in a group. A
// refusal is counted and printed, and is thrown on only if the transaction is gone.
void ProfileRowWriter::storeOne(int index)
{
    Statement &insert = *m_inserts.back();
    const HeldRow &held = m_held.at(index);
    const Text &lower = held.lower.form == Text::Form::None ? held.token : held.lower;
    try {
        bindText(insert, 1, held.token);
        bindText(insert, 2, lower);
        bindText(insert, 3, held.pos);
        bindText(insert, 4, held.headword.form == Text::Form::None ? lower : held.headword);
        insert.bindInt64(6, held.row.offset);
        if (held.row.level)
            insert.bindInt64(7, *held.row.level);
        else
            insert.bindNull(7);
        bindText(insert, 8, held.separator);
        insert.step();
        noteStored(index, 1, sqlite3_last_insert_rowid(m_db.handle()));
    } catch (const SqliteError &e) {
        // Only the first refusal sets the error text; later ones just add to the count.
        if (m_skipped++ == 0)
            m_firstError = e.text();
        InternalError::print(e.text());
        if (!m_tx.isActive())
            throw;
    }
    // Rewound and not reset: the file id was bound once in the constructor and must stay for the
    // next row.
    insert.rewind();
}

qint64 ProfileRowWriter::tableLastRowid()
{
    Statement last(m_db, QStringLiteral("SELECT MAX(rowid) FROM profile"),
                   Statement::Preparation::Kept);
    last.step();
    return last.columnInt64(0);
}

// Binds row k from parameter 6k + 1 on: row 2 takes ?13 to ?18. A value of none is passed over, so
// that the SQL sees NULL and falls back on the token or the lower-case form.
void ProfileRowWriter::bindGroupRow(Statement &insert, int k, const HeldRow &held)
{
    const int base = rowParameters * k;
    bindText(insert, base + 1, held.token);
    if (held.lower.form != Text::Form::None)
        bindText(insert, base + 2, held.lower);
    if (held.pos.form != Text::Form::None)
        bindText(insert, base + 3, held.pos);
    if (held.headword.form != Text::Form::None)
        bindText(insert, base + 4, held.headword);
    if (held.row.level)
        insert.bindInt64(base + 5, *held.row.level);
    bindText(insert, base + 6, held.separator);
}

// Hands over pointer and size in the form the value is held in. None is bound as NULL explicitly,
// because the single-row statement would otherwise keep the previous row's value.
void ProfileRowWriter::bindText(Statement &insert, int index, const Text &text)
{
    switch (text.form) {
    case Text::Form::None:
        insert.bindNull(index);
        break;
    case Text::Form::Utf8:
        insert.bindUtf8(index, static_cast<const char *>(text.data), text.size);
        break;
    case Text::Form::Utf16:
        insert.bindText16(index, static_cast<const QChar *>(text.data), text.size);
        break;
    }
}

// Brings the account up to date after a statement; `count` must be at least 1. If the first 8 rows
// end at rowid 108, the range starts at 108 - 8 + 1 = 101.
void ProfileRowWriter::noteStored(int first, int count, qint64 lastRowid)
{
    // The rows of one statement take the rowids after the table's last, in order.
    if (m_written == 0)
        m_range.first = lastRowid - count + 1;
    m_range.last = lastRowid;
    // Kept in step here, so that the next group need not ask the table for its last rowid.
    m_tableLast = lastRowid;
    m_written += count;
    for (int i = first; i < first + count; ++i)
        m_heldStored.setBit(i);
}

// If no row was stored, the range is still the empty {0, -1} and the connection is told nothing.
void ProfileRowWriter::recordRange()
{
    // A skipped row leaves the range whole; rows inserted in one run take
    // rowids in ascending order.
    if (m_written > 0)
        m_db.profileRowsWritten(m_fileId, m_range, m_written);
}
