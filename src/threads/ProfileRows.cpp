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
    if (!db.tableExists(QStringLiteral("level_lists")))
        return lookup;
    Statement st(db,
                 QStringLiteral("SELECT type, pos, headword, list_id FROM level_lists "
                                "ORDER BY rowid"));
    while (st.step()) {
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
            if (i + 1 == n || !c[i + 1].isLowSurrogate())
                return true;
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
    return db.cached<LevelLookup>("level lookup", db.levelListsVersion(),
                                  [&db] { return loadLevelLookup(db); });
}

void ProfileRowWriter::Utf8Window::cover(int start, int end)
{
    if (end <= m_last)
        return;
    int last = std::max(end, std::min(m_size, start + windowSize));
    if (last < m_size && QChar::isLowSurrogate(m_text[last]))
        ++last;
    m_bytes = QStringView(reinterpret_cast<const QChar *>(m_text) + start, last - start).toUtf8();
    m_position = start;
    m_last = last;
    m_offset = 0;
}

ProfileRowWriter::ProfileRowWriter(SqliteConnection &db, const Transaction &tx,
                                   const QVariant &fileId, const QString &text)
    : m_db(db)
    , m_tx(tx)
    , m_fileId(fileId)
    , m_text(text.constData())
    , m_insert(db,
               QStringLiteral("INSERT INTO profile (token, token_lc, pos, headword, file_id, "
                              "file_offset, level, token_ws) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"))
    , m_utf8Slices(!hasLoneSurrogate(text))
    , m_utf8(text)
{
    // Every other value is bound anew for each row.
    m_insert.bind(5, fileId);
}

bool ProfileRowWriter::write(const TextRow &row)
{
    bool stored = false;
    try {
        if (m_utf8Slices)
            bindUtf8Slices(row);
        else
            bindUtf16(row);
        m_insert.bindInt64(6, row.offset);
        if (row.level)
            m_insert.bindInt64(7, *row.level);
        else
            m_insert.bindNull(7);
        m_insert.step();
        const qint64 rowid = sqlite3_last_insert_rowid(m_db.handle());
        if (m_written++ == 0)
            m_range.first = rowid;
        m_range.last = rowid;
        stored = true;
    } catch (const SqliteError &e) {
        if (m_skipped++ == 0)
            m_firstError = e.text();
        InternalError::print(e.text());
        if (!m_tx.isActive())
            throw;
    }
    m_insert.rewind();
    return stored;
}

void ProfileRowWriter::bindUtf8Slices(const TextRow &row)
{
    const int tokenStart = row.token.start;
    const int tokenLength = row.token.length;
    const int separatorEnd = row.separator.start + row.separator.length;
    m_utf8.cover(tokenStart, separatorEnd);
    const char *token = m_utf8.at(tokenStart);
    const char *separator = m_utf8.at(row.separator.start);
    const int tokenBytes = int(separator - token);
    m_insert.bindUtf8(1, token, tokenBytes);
    // Most tokens are lower case already: their bytes serve twice.
    const QString &lower = row.lower;
    const bool asToken = lower.size() == tokenLength
        && std::equal(lower.constData(), lower.constData() + tokenLength, m_text + tokenStart);
    if (asToken)
        m_insert.bindUtf8(2, token, tokenBytes);
    else
        m_insert.bindText16(2, lower.constData(), lower.size());
    const ListMatch *match = row.match;
    if (match && !match->pos.isNull())
        m_insert.bindUtf8(3, match->posUtf8.constData(), match->posUtf8.size());
    else
        m_insert.bindNull(3);
    if (match)
        m_insert.bindUtf8(4, match->headword.constData(), match->headword.size());
    else if (asToken)
        m_insert.bindUtf8(4, token, tokenBytes);
    else
        m_insert.bindText16(4, lower.constData(), lower.size());
    m_insert.bindUtf8(8, separator, int(m_utf8.at(separatorEnd) - separator));
}

void ProfileRowWriter::bindUtf16(const TextRow &row)
{
    const QString &lower = row.lower;
    m_insert.bindText16(1, m_text + row.token.start, row.token.length);
    m_insert.bindText16(2, lower.constData(), lower.size());
    m_insert.bind(3, row.match ? row.match->pos : QVariant());
    if (row.match)
        m_insert.bindUtf8(4, row.match->headword.constData(), row.match->headword.size());
    else
        m_insert.bindText16(4, lower.constData(), lower.size());
    m_insert.bindText16(8, m_text + row.separator.start, row.separator.length);
}

void ProfileRowWriter::recordRange()
{
    // A skipped row leaves the range whole; rows inserted in one run take
    // rowids in ascending order.
    if (m_written > 0)
        m_db.profileRowsWritten(m_fileId, m_range, m_written);
}
