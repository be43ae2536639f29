// SPDX-License-Identifier: GPL-3.0-or-later
#include "CreateProfileTable.h"

#include "FileHashTableManager.h"
#include "InternalError.h"
#include "Levels.h"
#include "RenderingStream.h"
#include "Settings.h"
#include "Tokenizer.h"

#include <QDir>

#include <QHash>
#include <algorithm>
#include <limits>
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

struct ListMatch
{
    QVariant pos;
    QByteArray posUtf8;
    QByteArray headword; // UTF-8
    qint64 listId;
};

// The level_lists row that a token takes: among equal forms, the row inserted
// last, so that later lists and the ignore words win.
QHash<QString, ListMatch> loadLevelLookup(SqliteConnection &db)
{
    QHash<QString, ListMatch> lookup;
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

// The UTF-8 form of stretches of a text, for stretches that only move on.
// It is made a window at a time, so that a large text is not held twice.
// The text has no lone surrogates, so a pair is four bytes.
class Utf8Window
{
public:
    explicit Utf8Window(const QString &text)
        : m_text(reinterpret_cast<const ushort *>(text.constData()))
        , m_size(text.size())
    { }
    // The bytes of [start, end) stay where they are until a later call asks
    // for more than the window holds.
    void cover(int start, int end)
    {
        if (end <= m_last)
            return;
        int last = std::max(end, std::min(m_size, start + windowSize));
        if (last < m_size && QChar::isLowSurrogate(m_text[last]))
            ++last;
        m_bytes
            = QStringView(reinterpret_cast<const QChar *>(m_text) + start, last - start).toUtf8();
        m_position = start;
        m_last = last;
        m_offset = 0;
    }
    // The bytes from a covered position on; positions only grow.
    const char *at(int position)
    {
        for (; m_position < position; ++m_position) {
            const ushort c = m_text[m_position];
            m_offset += c < 0x80            ? 1
                : c < 0x800                 ? 2
                : QChar::isHighSurrogate(c) ? 4
                : QChar::isLowSurrogate(c)  ? 0
                                            : 3;
        }
        return m_bytes.constData() + m_offset;
    }

private:
    static constexpr int windowSize = 1 << 20;
    const ushort *m_text;
    const int m_size;
    QByteArray m_bytes;
    int m_last = 0;
    int m_position = 0;
    qsizetype m_offset = 0;
};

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

QString CreateProfileTable::tokenColumn() const
{
    return Settings::IGNORE_CASE ? QStringLiteral("token_lc") : QStringLiteral("token");
}

void CreateProfileTable::initialize_table()
{
    Report report(this);
    create_db_profile_table();
}

void CreateProfileTable::create_db_profile_table()
{
    QString defaultLevel = QStringLiteral("NULL");
    if (m_db.tableExists(QStringLiteral("level_colors"))) {
        const QVariant max = m_db.scalar(QStringLiteral("SELECT MAX(level) FROM level_colors"));
        if (max.isValid() && !max.isNull())
            defaultLevel = QString::number(max.toLongLong());
    }
    Transaction tx(m_db);
    m_db.exec(QStringLiteral("DROP TABLE IF EXISTS profile"));
    m_db.exec(QStringLiteral("CREATE TABLE profile (token TEXT NOT NULL, token_lc TEXT NOT NULL, "
                             "pos TEXT, headword TEXT, file_id INTEGER NOT NULL, "
                             "file_offset INTEGER NOT NULL, level INTEGER DEFAULT %1, "
                             "token_ws TEXT NOT NULL)")
                  .arg(defaultLevel));
    tx.commit();
    m_db.profileTableMade();
}

std::optional<qint64> CreateProfileTable::levelDefault()
{
    const Rows columns = m_db.query(QStringLiteral("PRAGMA table_info(profile)"));
    for (const Row &column : columns) {
        if (column.value(QStringLiteral("name")).toString() == QLatin1String("level")) {
            bool ok = false;
            const qint64 value
                = column.value(QStringLiteral("dflt_value")).toString().toLongLong(&ok);
            if (ok)
                return value;
        }
    }
    return std::nullopt;
}

namespace {

// Hands the rows' rendering to a stream in parts, and closes it however the
// writing ends.
class StreamFeed
{
public:
    StreamFeed(RenderingStream *stream, SqliteConnection &db, const QString &text)
        : m_stream(stream)
    {
        if (!m_stream)
            return;
        if (!db.tableExists(QStringLiteral("level_colors"))) {
            // Nothing to show: the stream ends without being complete.
            m_stream->parts.close();
            m_stream = nullptr;
            return;
        }
        try {
            m_tags = std::make_shared<const LevelTags>(LevelTags::read(db));
        } catch (...) {
            m_stream->parts.close();
            throw;
        }
        m_text = text;
        startPart();
    }
    ~StreamFeed()
    {
        if (!m_stream)
            return;
        if (!m_part->pieces.isEmpty())
            m_stream->parts.push(m_part);
        m_stream->parts.close();
    }
    StreamFeed(const StreamFeed &) = delete;
    StreamFeed &operator=(const StreamFeed &) = delete;

    // A row as written: the rendering shows rows whose level has tags; the
    // coverage counts every row after the leading one.
    // `listEntry` is the token's entry in the level lookup, if it has one.
    void row(qint64 offset, const std::optional<qint64> &level, int start, int tokenLength,
             int wsLength, const QString &lower, const void *listEntry)
    {
        if (!m_stream)
            return;
        if (LevelScheme::isTokenRow(offset)) {
            // Ignoring case, a list entry stands for exactly one type.
            if (Settings::IGNORE_CASE && listEntry)
                m_counter.add(listEntry, level, lower);
            else
                m_counter.add(level,
                              Settings::IGNORE_CASE ? lower : m_text.mid(start, tokenLength));
        }
        if (!level)
            return;
        const auto tag = m_tags->tagOfLevel.constFind(*level);
        if (tag == m_tags->tagOfLevel.constEnd())
            return;
        m_part->pieces.append({start, tokenLength, wsLength, tag.value()});
        if (m_part->pieces.size() >= partSize) {
            m_stream->parts.push(m_part);
            startPart();
        }
    }

    void complete()
    {
        if (!m_stream)
            return;
        m_stream->coverage = m_counter.result();
        m_stream->complete = true;
    }

private:
    // Small parts, so that the viewer starts at once.
    static constexpr int partSize = 4096;

    void startPart()
    {
        m_part = std::make_shared<RenderingPart>();
        m_part->tags = m_tags;
        m_part->text = m_text;
        m_part->pieces.reserve(partSize);
    }

    RenderingStream *m_stream;
    std::shared_ptr<const LevelTags> m_tags;
    QString m_text;
    std::shared_ptr<RenderingPart> m_part;
    CoverageCounter m_counter;
};

} // namespace

bool CreateProfileTable::add_file_to_db_profile_table(const QVariant &file_id,
                                                      const QString &file_contents,
                                                      RenderingStream *stream)
{
    StreamFeed feed(stream, m_db, file_contents);
    const Tokenizer tokenizer(Settings::TOKEN_DEFINITION);
    if (!tokenizer.isValid()) {
        emit signalWarning(tokenizer.errorText());
        return false;
    }

    if (!m_db.tableExists(QStringLiteral("profile")))
        create_db_profile_table();

    // Texts of a corpus are profiled one after the other against the same lists.
    const auto cachedLookup = m_db.cached<QHash<QString, ListMatch>>(
        "level lookup", m_db.levelListsVersion(), [this] { return loadLevelLookup(m_db); });
    const QHash<QString, ListMatch> &lookup = *cachedLookup;
    const std::optional<qint64> offList = levelDefault();

    // The levels are joined in while the rows are written: the same result as
    // an UPDATE ... FROM level_lists afterwards, without a second pass.
    Transaction tx(m_db);
    {
        Statement del(m_db,
                      QStringLiteral("DELETE FROM profile WHERE ")
                          + SqliteConnection::textRowsCondition());
        m_db.bindTextRows(del, 1, file_id);
        del.step();
        m_db.profileRowsGone(file_id);
    }
    qint64 written = 0;
    qint64 skipped = 0;
    QString firstError;
    SqliteConnection::RowRange range {0, -1};
    Statement insert(m_db,
                     QStringLiteral("INSERT INTO profile (token, token_lc, pos, headword, "
                                    "file_id, file_offset, level, token_ws) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    insert.bind(5, file_id);
    const QChar *text = file_contents.constData();
    // The rows' text is bound as slices of the whole text in UTF-8, which
    // spares SQLite a conversion per value; a text with broken surrogate
    // pairs is bound as it is, so that it is stored exactly as before.
    const bool direct = !hasLoneSurrogate(file_contents);
    Utf8Window utf8(file_contents);
    // Tokens are found as the rows are written, so that a stream gets its
    // first rows at once.
    Tokenizer::Matches matches = tokenizer.matches(file_contents);
    Tokenizer::Span token {0, 0};
    Tokenizer::Span following {};
    bool more = matches.next(following);
    for (qint64 k = 0;; ++k) {
        // Row k holds token k and the text up to token k+1; row 0 has no token.
        const int tokenStart = token.start;
        const int tokenLength = token.length;
        const int wsStart = tokenStart + tokenLength;
        const int wsEnd = more ? following.start : file_contents.size();
        const QString lower = QString(text + tokenStart, tokenLength).toLower();
        const auto match = lookup.constFind(lower);
        const bool matched = match != lookup.constEnd();
        const std::optional<qint64> level = k == 0 ? std::optional<qint64>(LevelScheme::leadingRow)
            : matched                              ? std::optional<qint64>(match->listId)
                                                   : offList;
        try {
            if (direct) {
                utf8.cover(tokenStart, wsEnd);
                const char *token = utf8.at(tokenStart);
                const char *ws = utf8.at(wsStart);
                const int tokenBytes = int(ws - token);
                insert.bindUtf8(1, token, tokenBytes);
                // Most tokens are lower case already: their bytes serve twice.
                const bool asToken = lower.size() == tokenLength
                    && std::equal(lower.constData(), lower.constData() + tokenLength,
                                  text + tokenStart);
                if (asToken)
                    insert.bindUtf8(2, token, tokenBytes);
                else
                    insert.bindText16(2, lower.constData(), lower.size());
                if (matched && !match->pos.isNull())
                    insert.bindUtf8(3, match->posUtf8.constData(), match->posUtf8.size());
                else
                    insert.bindNull(3);
                if (matched)
                    insert.bindUtf8(4, match->headword.constData(), match->headword.size());
                else if (asToken)
                    insert.bindUtf8(4, token, tokenBytes);
                else
                    insert.bindText16(4, lower.constData(), lower.size());
                insert.bindUtf8(8, ws, int(utf8.at(wsEnd) - ws));
            } else {
                insert.bindText16(1, text + tokenStart, tokenLength);
                insert.bindText16(2, lower.constData(), lower.size());
                insert.bind(3, matched ? match->pos : QVariant());
                if (matched)
                    insert.bindUtf8(4, match->headword.constData(), match->headword.size());
                else
                    insert.bindText16(4, lower.constData(), lower.size());
                insert.bindText16(8, text + wsStart, wsEnd - wsStart);
            }
            insert.bindInt64(6, k);
            if (level)
                insert.bindInt64(7, *level);
            else
                insert.bindNull(7);
            insert.step();
            const qint64 rowid = sqlite3_last_insert_rowid(m_db.handle());
            if (written++ == 0)
                range.first = rowid;
            range.last = rowid;
            feed.row(k, level, tokenStart, tokenLength, wsEnd - wsStart, lower,
                     matched && k != 0 ? &match.value() : nullptr);
        } catch (const SqliteError &e) {
            if (skipped++ == 0)
                firstError = e.text();
            InternalError::print(e.text());
            // The rows after it would each be stored on their own beside the
            // old ones, which the rollback brought back: stop, and report it.
            if (!tx.isActive())
                throw;
        }
        // Every value but the text's id is bound anew for the next row.
        insert.rewind();
        if (!more)
            break;
        token = following;
        more = matches.next(following);
    }
    // A skipped row leaves the range whole; rows inserted in one run take
    // rowids in ascending order.
    if (written > 0)
        m_db.profileRowsWritten(file_id, range, written);
    tx.commit();
    if (skipped == 0)
        feed.complete();
    const auto textName = [&] {
        const QVariant path = m_db.tableExists(QStringLiteral("file_ids"))
            ? m_db.scalar(QStringLiteral("SELECT file_path FROM file_ids WHERE file_id = ?"),
                          {file_id})
            : QVariant();
        return path.isNull() ? QStringLiteral("the text")
                             : QDir::toNativeSeparators(path.toString());
    };
    // The rows written are kept, as the rows of a text the tokenizer gave up
    // on: both times the user must know that the profile is not whole.
    if (skipped > 0) {
        emit signalWarning(QStringLiteral("%1 of the %2 rows of the profile of %3 could not be "
                                          "stored, so its colours and figures are incomplete:\n%4")
                               .arg(skipped)
                               .arg(skipped + written)
                               .arg(textName(), firstError));
    }
    if (matches.gaveUp()) {
        emit signalWarning(QStringLiteral("The token definition \"%1\" gave up on %2 after %3 "
                                          "characters (the regular expression engine's match "
                                          "limit), so the rest of the text has no tokens. Write a "
                                          "simpler token definition.")
                               .arg(Settings::TOKEN_DEFINITION, textName())
                               .arg(token.start + token.length));
    }
    return true;
}

void CreateProfileTable::delete_entry_from_profile_table(const QVariant &file_id)
{
    if (!m_db.tableExists(QStringLiteral("profile")))
        return;
    Transaction tx(m_db);
    Statement del(
        m_db, QStringLiteral("DELETE FROM profile WHERE ") + SqliteConnection::textRowsCondition());
    m_db.bindTextRows(del, 1, file_id);
    del.step();
    m_db.profileRowsGone(file_id);
    tx.commit();
}

void CreateProfileTable::delete_entries(const QStringList &paths)
{
    Report report(this);
    FileHashTableManager registry(m_db);
    for (const QString &path : paths) {
        if (const auto id = registry.get_existing_file_id(path))
            delete_entry_from_profile_table(*id);
    }
}

std::optional<int> CreateProfileTable::get_item_level(const QString &item)
{
    if (!m_db.tableExists(QStringLiteral("profile")))
        return std::nullopt;
    Statement st(m_db,
                 QStringLiteral("SELECT level FROM profile WHERE %1 = ? AND file_offset != 0 "
                                "LIMIT 1")
                     .arg(tokenColumn()));
    st.bindText(1, item);
    if (!st.step() || st.columnIsNull(0))
        return std::nullopt;
    return static_cast<int>(st.columnInt64(0));
}

ItemStats CreateProfileTable::get_item_stats(const QString &file_path, const QString &file_item)
{
    ItemStats stats;
    const auto id = FileHashTableManager(m_db).get_existing_file_id(file_path);
    if (!id || !m_db.tableExists(QStringLiteral("profile")))
        return stats;
    {
        Statement total(m_db,
                        QStringLiteral("SELECT COUNT(*) FROM profile WHERE ")
                            + SqliteConnection::textRowsCondition()
                            + QStringLiteral(" AND file_offset != 0"));
        m_db.bindTextRows(total, 1, *id);
        if (total.step())
            stats.total_tokens = total.columnInt64(0);
    }
    Statement st(m_db,
                 QStringLiteral("SELECT COUNT(*), level FROM profile WHERE %1 "
                                "AND file_offset != 0 AND %2 = ?")
                     .arg(SqliteConnection::textRowsCondition(), tokenColumn()));
    m_db.bindTextRows(st, 1, *id);
    st.bindText(4, file_item);
    if (st.step()) {
        stats.count = st.columnInt64(0);
        if (stats.count > 0 && !st.columnIsNull(1))
            stats.level = static_cast<int>(st.columnInt64(1));
    }
    return stats;
}

CoverageStats CreateProfileTable::get_coverage_stats(const QString &file_path)
{
    Report report(this);
    const auto id = FileHashTableManager(m_db).get_existing_file_id(file_path);
    if (!id || !m_db.tableExists(QStringLiteral("profile")))
        return CoverageStats();

    // One pass over the text's rows, counted in memory: the same figures as
    // COUNT(*) ... GROUP BY level, token, without sorting a whole book's rows.
    CoverageCounter counter;
    Statement st(m_db,
                 QStringLiteral("SELECT level, %1 FROM profile WHERE %2 AND file_offset != 0")
                     .arg(tokenColumn(), SqliteConnection::textRowsCondition()));
    m_db.bindTextRows(st, 1, *id);
    while (st.step()) {
        const bool levelIsNull = st.columnIsNull(0);
        counter.add(levelIsNull ? std::nullopt : std::optional<qint64>(st.columnInt64(0)),
                    st.columnText(1));
    }
    return counter.result();
}

int CoverageCounter::newType(const std::optional<qint64> &level, const QString &token)
{
    m_types.append({level ? QVariant(*level) : QVariant(), token, 0});
    return m_types.size() - 1;
}

void CoverageCounter::add(const std::optional<qint64> &level, const QString &token)
{
    ++m_total;
    const auto key = qMakePair(level ? *level : std::numeric_limits<qint64>::min(), token);
    auto it = m_typeIndex.find(key);
    if (it == m_typeIndex.end())
        it = m_typeIndex.insert(key, newType(level, token));
    ++m_types[it.value()].count;
}

void CoverageCounter::add(const void *typeKey, const std::optional<qint64> &level,
                          const QString &token)
{
    ++m_total;
    auto it = m_keyIndex.find(typeKey);
    if (it == m_keyIndex.end())
        it = m_keyIndex.insert(typeKey, newType(level, token));
    ++m_types[it.value()].count;
}

CoverageStats CoverageCounter::result() const
{
    CoverageStats stats;
    if (m_total == 0)
        return stats;
    // A row without a level counts in the total only: no level shows it.
    QMap<qint64, qint64> perLevel;
    for (const Type &t : m_types) {
        if (!t.level.isNull())
            perLevel[t.level.toLongLong()] += t.count;
    }
    for (auto it = perLevel.constBegin(); it != perLevel.constEnd(); ++it)
        stats.coverage.insert(static_cast<int>(it.key()),
                              double(it.value()) / double(m_total) * 100.0);

    // Ordered by level, then token in binary (UTF-8 byte) order, as SQLite sorts.
    QVector<QPair<QByteArray, int>> order;
    order.reserve(m_types.size());
    for (int i = 0; i < m_types.size(); ++i)
        order.append({m_types.at(i).token.toUtf8(), i});
    std::sort(order.begin(), order.end(), [this](const auto &a, const auto &b) {
        const Type &x = m_types.at(a.second);
        const Type &y = m_types.at(b.second);
        if (x.level.isNull() != y.level.isNull())
            return x.level.isNull();
        if (x.level.toLongLong() != y.level.toLongLong())
            return x.level.toLongLong() < y.level.toLongLong();
        return a.first < b.first;
    });
    const auto names = std::make_shared<const QStringList>(QStringList {
        QStringLiteral("level"), QStringLiteral("token"), QStringLiteral("token_count")});
    stats.rows.reserve(m_types.size());
    for (const auto &entry : order) {
        const Type &t = m_types.at(entry.second);
        stats.rows.append(Row(names, {t.level, t.token, QVariant(t.count)}));
    }
    return stats;
}
