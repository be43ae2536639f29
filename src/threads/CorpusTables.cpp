// SPDX-License-Identifier: GPL-3.0-or-later
#include "CorpusTables.h"

#include "CreateStatsCoverage.h"
#include "CreateStatsHeadwords.h"
#include "CreateStatsInputFiles.h"
#include "CreateStatsLevelLists.h"
#include "CreateStatsRange.h"
#include "CreateStatsTextLevels.h"
#include "CreateStatsTypes.h"
#include "Levels.h"
#include "LongTables.h"
#include "ProfileScan.h"
#include "ShardTables.h"
#include "SqliteConnection.h"
#include "StatsTexts.h"
#include "TableExport.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <sqlite3.h>
#include <tuple>

// The SQL is built into the engine, a static library: its resources are
// registered by hand.
static void initResources()
{
    // The macro declares a function at the scope it is used in, so it cannot be used inside a
    // namespace. That is why this helper stands before CorpusTables opens.
    Q_INIT_RESOURCE(corpus);
}

namespace CorpusTables {

// Turns the rows of level_shares, one per text and level, into one wide row per text. A CASE
// without ELSE gives NULL and MAX skips NULL, so each column picks out its one share and is NULL
// when the text has none. Both joins are inner joins: a text without shares or thresholds gets no
// row.
QString textLevelsSelect(const QVector<Level> &levels)
{
    QString shares;
    // Counts only the levels of kind 'list', so the ignore and off-list levels take no number. The
    // first list reads s.level = 0 and its column is named by the shown number, level_1_per.
    int list = 0;
    for (const Level &level : levels) {
        if (level.kind != QLatin1String("list"))
            continue;
        shares += QStringLiteral("MAX(CASE WHEN s.level = %1 THEN s.per END) AS level_%2_per, ")
                      .arg(list)
                      .arg(LevelScheme::shown(list));
        ++list;
    }
    return QStringLiteral(
               "SELECT r.row_id, r.file_name, r.tokens, %1"
               "MAX(CASE WHEN s.kind = 'ignore' THEN s.per END) AS ignore_per, "
               "MAX(CASE WHEN s.kind = 'off' THEN s.per END) AS off_list_per, "
               "t.lists_for_95, t.lists_for_98 "
               "FROM level_rows AS r JOIN level_shares AS s ON s.row_id = r.row_id "
               "JOIN level_thresholds AS t ON t.row_id = r.row_id "
               "GROUP BY r.row_id, r.file_name, r.tokens, t.lists_for_95, t.lists_for_98 "
               "ORDER BY r.row_id")
        .arg(shares);
}

QString sql()
{
    // Must come before the open: until the resource is registered, the ":/" path does not exist.
    initResources();
    QFile file(QStringLiteral(":/corpus_tables.sql"));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

QVector<Level> levels(SqliteConnection &db)
{
    // Every shard holds the same levels; DISTINCT as the SQL's `lists`.
    QVector<Level> out;
    Statement st(db,
                 QStringLiteral("SELECT DISTINCT level, kind, list_name FROM levels "
                                "ORDER BY level"));
    // Column 0, the level number, is selected for the sort alone. What callers get is the kind and
    // the list name, with the position in the vector giving the order.
    while (st.step())
        out.append({st.columnText(1), st.columnText(2)});
    return out;
}

// Pairs each stats table with the select that fills it. The selects go into an INSERT that names
// no columns, so each must yield its table's columns in the table's own order. Changing a view or
// a builder means changing the other too.
QVector<Query> tableQueries(const QVector<Level> &levels)
{
    const auto ordered = [](const QString &view) {
        return QStringLiteral("SELECT * FROM %1 ORDER BY row_id").arg(view);
    };
    return {{QStringLiteral("stats_input_files"), ordered(QStringLiteral("input_file_stats"))},
            {StatsTexts::table(), ordered(QStringLiteral("text_columns"))},
            {QStringLiteral("stats_level_lists"), ordered(QStringLiteral("level_list_stats"))},
            {QStringLiteral("stats_coverage"), ordered(QStringLiteral("coverage_stats"))},
            {QStringLiteral("stats_range"), ordered(QStringLiteral("range_stats"))},
            {QStringLiteral("stats_text_levels"), textLevelsSelect(levels)}};
}

// The two queries stand in the order of LongTables::fileNames(): types, then headwords. Sorting on
// row_no first keeps the lines of one key together, which writeLong needs because it starts a new
// key at each change of row_no.
QStringList longQueries()
{
    return {QStringLiteral("SELECT type, headword, level, file_no, file_name, freq, row_no "
                           "FROM types_long ORDER BY row_no, file_no"),
            QStringLiteral("SELECT headword, level, file_no, file_name, freq, row_no "
                           "FROM headwords_long ORDER BY row_no, file_no")};
}

void createTables(SqliteConnection &db)
{
    CreateStatsInputFiles(db).create_input_file_stats_table();
    // Storing an empty list takes the place of a create call here: the rows of this table come
    // later, from the text_columns view.
    StatsTexts::store(db, {});
    CreateStatsLevelLists(db).create_level_list_stats_table();
    CreateStatsCoverage(db).create_coverage_stats_table();
    CreateStatsRange(db).create_range_stats_table();
    CreateStatsTextLevels(db).create_text_levels_stats_table();
}

void build(SqliteConnection &db, const Counts &counts)
{
    // One transaction spans everything, so a throw on the way leaves nothing committed. The order
    // counts: fill inserts into tables that must exist by then, and the selects at the end need
    // both the counts and the target tables in place.
    Transaction tx(db);
    db.exec(sql());
    counts.fill(db);
    createTables(db);
    for (const Query &query : tableQueries(levels(db)))
        db.exec(QStringLiteral("INSERT INTO %1 %2").arg(query.table, query.select));
    tx.commit();
}

Outcome writeLong(SqliteConnection &db, const QString &folder)
{
    const QStringList files = LongTables::fileNames();
    const QStringList queries = longQueries();
    for (int t = 0; t < files.size(); ++t) {
        const bool byType = t == 0;
        // Columns are addressed from the headword on, since the types query has one more in front.
        // For types, first + 5 is column 6 and for headwords it is column 5: row_no in both.
        const int first = byType ? 1 : 0; // the headword's column
        LongTables::Writer file(QDir(folder).filePath(files.at(t)), byType);
        Statement st(db, queries.at(t));
        std::optional<qint64> row;
        // Keeps NULL apart from an empty text, so that a missing headword reaches the writer as
        // missing.
        const auto text = [&st](int c) {
            return st.columnIsNull(c)
                ? std::nullopt
                : std::optional(QByteArray(st.columnUtf8(c), st.columnBytes(c)));
        };
        while (st.step()) {
            const qint64 rowNo = st.columnInt64(first + 5);
            // An empty optional differs from every number, so the first row starts a key without a
            // test of its own.
            if (rowNo != row) {
                row = rowNo;
                file.startKey(byType ? *text(0) : QByteArray(), text(first),
                              st.columnIsNull(first + 1)
                                  ? std::nullopt
                                  : std::optional(st.columnInt64(first + 1)));
            }
            // A refused line ends the loop but not the work on the file: finish() is still called,
            // and its outcome is the one returned.
            if (!file.addLine(st.columnInt64(first + 2), TableExport::tsvField(*text(first + 3)),
                              st.columnInt64(first + 4)))
                break;
        }
        const Outcome written = file.finish();
        if (!written)
            return written;
    }
    return QString();
}

namespace {

// A missing level sorts first, as SQL sorts NULL.
constexpr qint64 noLevel = std::numeric_limits<qint64>::min();

// As SQLite compares text: byte by byte, a prefix first.
bool binaryLess(const QByteArray &a, const QByteArray &b)
{
    // memcmp compares unsigned bytes, so UTF-8 sorts by code point. "ab" and "abc" agree over
    // their two shared bytes and the shorter goes first; an empty text compares no bytes and leads
    // them all.
    const int c = std::memcmp(a.constData(), b.constData(), size_t(std::min(a.size(), b.size())));
    return c != 0 ? c < 0 : a.size() < b.size();
}

void bindLevel(Statement &st, int index, bool hasLevel, qint64 level)
{
    // The statements are stepped again and again, so a missing level is bound as NULL outright;
    // otherwise the level of the row before could stay in its place.
    if (hasLevel)
        st.bindInt64(index, level);
    else
        st.bindNull(index);
}

// The level a table of types or of headwords shows: Type Stats as the user
// numbers levels, Headword Stats as stored; the corpus SQL makes them so too.
qint64 tableLevel(bool byType, int level)
{
    return byType ? LevelScheme::shown(qint64(level)) : qint64(level);
}

} // namespace

Counts::Counts() = default;

Counts::~Counts() = default;

Outcome Counts::error() const
{
    // The types' store is asked first, so its failure hides one in the headwords' store.
    const Outcome types = m_typeRows.error();
    return types ? m_headwordRows.error() : types;
}

// Numbers the types 0, 1, 2 and so on as they are first met. The number is both the index into
// m_types and the id in the stored rows, so keys are never moved or sorted in place; byFrequency
// orders the numbers instead.
int Counts::typeId(const QByteArray &type)
{
    const auto found = m_typeIds.constFind(type);
    if (found != m_typeIds.constEnd())
        return found.value();
    const int id = m_types.size();
    m_types.append(Key {});
    m_types.last().text = type;
    m_typeIds.insert(type, id);
    return id;
}

int Counts::headwordId(const QByteArray &headword, bool isNull)
{
    // A missing headword has one id of its own outside the hash. The caller passes empty bytes for
    // it, so isNull and not the text tells it from a headword that is really empty.
    if (isNull && m_nullHeadword >= 0)
        return m_nullHeadword;
    if (!isNull) {
        const auto found = m_headwordIds.constFind(headword);
        if (found != m_headwordIds.constEnd())
            return found.value();
    }
    const int id = m_headwords.size();
    m_headwords.append(Key {});
    m_headwords.last().text = headword;
    m_headwords.last().isNull = isNull;
    if (isNull)
        m_nullHeadword = id;
    else
        m_headwordIds.insert(headword, id);
    return id;
}

// Takes all forms of one text in a single call. It updates the totals by type, headword and level,
// then hands the text's own sums to the two row stores that finishOne reads back. File numbers
// count from 1 in the wide tables, where they pick the column.
void Counts::addText(int fileNo, const QString &name, const QVector<ShardTables::Form> &forms)
{
    if (m_nameAt.size() <= fileNo)
        m_nameAt.resize(fileNo + 1);
    const QByteArray field = TableExport::tsvField(name.toUtf8());
    // The names lie end to end in one buffer, each found by start and length: fields of 5 and 7
    // bytes give (0, 5) and (5, 7). The start must be taken before the append. Positions stay
    // valid when the buffer grows and moves, which pointers would not.
    m_nameAt[fileNo] = {m_names.size(), field.size()};
    m_names += field;
    // The text's tokens by type and headword, and the keys it has, in the
    // order met: plain arrays by key, where -1 is a key the text has not,
    // set back after each text.
    const auto countIn = [](std::vector<qint64> &freq, QVector<int> &met, int id, qint64 tokens) {
        if (freq.size() <= size_t(id))
            freq.resize(size_t(id) + 1, -1);
        // Below zero means not met in this text yet. The id is noted once and its sum starts at 0,
        // so a type that comes under two headwords still gives one row for the text.
        if (freq[size_t(id)] < 0) {
            met.append(id);
            freq[size_t(id)] = 0;
        }
        freq[size_t(id)] += tokens;
    };
    for (const ShardTables::Form &form : forms) {
        const int t = typeId(form.type);
        const int h = headwordId(form.headword.value_or(QByteArray()), !form.headword);
        const bool hasLevel = form.level.has_value();
        const qint64 level = form.level.value_or(0);
        // The forms come in the order of their first tokens and the texts in
        // the order given, so the first form met leads.
        for (Key *key : {&m_types[t], &m_headwords[h]}) {
            // A frequency of 0 marks a key not counted before, so level and headword are set once
            // and kept. A type met first under one headword with 3 tokens and then under another
            // with 2 has frequency 5 and the first headword. For a headword key, h is its own
            // number.
            if (key->freq == 0) {
                key->hasLevel = hasLevel;
                key->level = int(level);
                key->headword = h;
            }
            key->freq += form.freq;
            // Counts a text once per key however many forms share the key: two types of one
            // headword in the same text add 1 to the headword's range. This holds because a text's
            // forms all arrive together.
            if (key->lastFile != fileNo) {
                key->lastFile = fileNo;
                ++key->range;
            }
        }
        // A type with forms at two levels counts once in each of them, so the types of the levels
        // can add up to more than the number of types.
        LevelCounts &counts = m_levels[hasLevel ? level : noLevel];
        counts.tokens += form.freq;
        counts.types.add(t);
        // A missing headword adds its tokens and type to the level but is not counted as a
        // headword, as COUNT(DISTINCT) passes over NULL.
        if (form.headword)
            counts.headwords.add(h);
        countIn(m_textTypeFreq, m_textTypes, t, form.freq);
        countIn(m_textHeadwordFreq, m_textHeadwords, h, form.freq);
    }
    // A text's tokens of one form fit in 32 bits: its rows could not be
    // stored otherwise.
    for (auto [rows, freq, met] :
         {std::tuple {&m_typeRows, &m_textTypeFreq, &m_textTypes},
          std::tuple {&m_headwordRows, &m_textHeadwordFreq, &m_textHeadwords}}) {
        // Visits only the ids this text has, so the cost follows the text and not the whole
        // vocabulary. Each slot must go back to -1: one left over would add this text's tokens to
        // the next text and keep the id out of its list.
        for (const int id : qAsConst(*met)) {
            rows->add(quint32(id), quint32(fileNo), quint32((*freq)[size_t(id)]));
            (*freq)[size_t(id)] = -1;
        }
        met->clear();
    }
}

// Keeps one flag per id and grows to the highest id seen. Adding 3, 3 and 5 returns true, false,
// true and leaves the count at 2.
bool Counts::Distinct::add(int id)
{
    if (m_seen.size() <= size_t(id))
        m_seen.resize(size_t(id) + 1, false);
    if (m_seen[size_t(id)])
        return false;
    m_seen[size_t(id)] = true;
    ++m_count;
    return true;
}

// Returns key numbers by place, the most frequent first, without touching the keys. Frequencies 7,
// 9, 7 for "b", "the", "an" give 1, 2, 0. Texts are unique apart from the missing headword, which
// ties with an empty one and goes first, so no two keys compare equal and the order is the same at
// each call.
QVector<int> Counts::byFrequency(const QVector<Key> &keys) const
{
    QVector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&keys](int a, int b) {
        const Key &x = keys.at(a);
        const Key &y = keys.at(b);
        if (x.freq != y.freq)
            return x.freq > y.freq;
        if (x.isNull != y.isNull)
            return x.isNull;
        return binaryLess(x.text, y.text);
    });
    return order;
}

// Writes the totals that need no figures per text. Row ids are places in byFrequency counted from
// 1, the same ones finishOne gives the wide rows, so the two kinds of table agree row by row.
void Counts::fill(SqliteConnection &db) const
{
    Statement coverage(db,
                       QStringLiteral("INSERT INTO coverage_levels (level, tokens, types, "
                                      "headwords) VALUES (?, ?, ?, ?)"));
    for (auto it = m_levels.cbegin(); it != m_levels.cend(); ++it) {
        // The key noLevel is turned back into NULL here and must not reach the table as a number.
        bindLevel(coverage, 1, it.key() != noLevel, it.key());
        coverage.bindInt64(2, it.value().tokens);
        coverage.bindInt64(3, it.value().types.count());
        coverage.bindInt64(4, it.value().headwords.count());
        coverage.step();
        coverage.reset();
    }

    // Types' levels count from one, as the wide table's do; headwords' as
    // stored.
    Statement types(db,
                    QStringLiteral("INSERT INTO type_stats (row_id, type, headword, level, "
                                   "freq, range) VALUES (?, ?, ?, ?, ?, ?)"));
    const QVector<int> typeOrder = byFrequency(m_types);
    for (int row = 0; row < typeOrder.size(); ++row) {
        const Key &type = m_types.at(typeOrder.at(row));
        // type.headword is the number of the headword the type was first met with, so the row
        // shows that one even if later forms had others.
        const Key &headword = m_headwords.at(type.headword);
        types.bindInt64(1, row + 1);
        types.bindText(2, type.text);
        if (headword.isNull)
            types.bindNull(3);
        else
            types.bindText(3, headword.text);
        bindLevel(types, 4, type.hasLevel, tableLevel(true, type.level));
        types.bindInt64(5, type.freq);
        types.bindInt64(6, type.range);
        types.step();
        types.reset();
    }

    Statement headwords(db,
                        QStringLiteral("INSERT INTO headword_stats (row_id, headword, level, "
                                       "freq, range) VALUES (?, ?, ?, ?, ?)"));
    const QVector<int> headwordOrder = byFrequency(m_headwords);
    for (int row = 0; row < headwordOrder.size(); ++row) {
        const Key &headword = m_headwords.at(headwordOrder.at(row));
        headwords.bindInt64(1, row + 1);
        if (headword.isNull)
            headwords.bindNull(2);
        else
            headwords.bindText(2, headword.text);
        bindLevel(headwords, 3, headword.hasLevel, tableLevel(false, headword.level));
        headwords.bindInt64(4, headword.freq);
        headwords.bindInt64(5, headword.range);
        headwords.step();
        headwords.reset();
    }
}

// Reads the stored rows of one kind back once and feeds up to three outputs in the same pass: the
// wide table, the work table and the long file. Each is left out when its target is not given.
Outcome Counts::finishOne(bool byType, const Wide &wide, const QString &longPath)
{
    const QVector<Key> &keys = byType ? m_types : m_headwords;
    const QVector<int> order = byFrequency(keys);
    // The inverse of order: for 1, 2, 0 it holds 2, 0, 1. The rows were stored under key numbers,
    // as places are known only once all texts are counted, and this maps them.
    QVector<int> placeOf(order.size());
    for (int place = 0; place < order.size(); ++place)
        placeOf[order.at(place)] = place;
    std::optional<LongTables::Writer> file;
    if (!longPath.isEmpty())
        file.emplace(longPath, byType);

    // The wide row of one key: its figures as in the type (headword) list,
    // then its tokens in each text, 0 where it does not occur.
    std::unique_ptr<Statement> insert;
    bool work = false;
    QVector<qint64> perText;
    QVector<int> set; // the texts of the current key, whose columns are not 0
    QVector<int> bound; // the texts whose columns the last row left not 0
    const int texts = wide.texts;
    // The columns before the first text's. Statement parameters count from 1, so the column of
    // text n is fixed + n: text 1 is parameter 7 for types and 6 for headwords.
    const int fixed = byType ? 6 : 5;
    if (wide.db) {
        if (wide.create && byType)
            CreateStatsTypes(*wide.db).create_input_types_table();
        else if (wide.create)
            CreateStatsHeadwords(*wide.db).create_input_headwords_table();
        const QString table
            = byType ? QStringLiteral("stats_types") : QStringLiteral("stats_headwords");
        QString placeholders = QStringLiteral("?");
        for (int c = 1; c < fixed + texts; ++c)
            placeholders += QStringLiteral(", ?");
        // SQLite finds each named column by comparing it with every column
        // of the table, which with a column per text grows with the square
        // of the texts. The builder's table has these columns in this order,
        // so they are named only when it has others.
        const bool ownColumns = [&] {
            // Prepared only to learn its column count and never stepped. The lambda ends the
            // statement before the INSERT is prepared.
            const Statement all(*wide.db, QStringLiteral("SELECT * FROM %1").arg(table));
            return all.columnCount() == fixed + texts;
        }();
        QString columns;
        if (!ownColumns) {
            columns = byType ? QStringLiteral(" (row_id, type, headword, level, freq, range")
                             : QStringLiteral(" (row_id, headword, level, freq, range");
            for (int fileNo = 1; fileNo <= texts; ++fileNo)
                columns += QStringLiteral(", file_%1_freq").arg(fileNo);
            columns += QLatin1Char(')');
        }
        insert = std::make_unique<Statement>(
            *wide.db,
            QStringLiteral("INSERT INTO %1%2 VALUES (%3)").arg(table, columns, placeholders));
        // Indexed by file number, so slot 0 is unused. Between keys every slot is 0; addWideRow
        // restores that for the slots it used.
        perText.fill(0, texts + 1);
        // The text columns are bound to 0 once; after that only those a row
        // sets are bound again.
        for (int fileNo = 1; fileNo <= texts; ++fileNo)
            insert->bindInt64(fixed + fileNo, 0);
        work = !wide.workTable.isEmpty();
    }
    // A type's headword and level; a headword's level as stored.
    const auto headwordOf = [&](const Key &key) -> const Key & {
        return byType ? m_headwords.at(key.headword) : key;
    };
    const auto addWideRow = [&](int place) {
        const Key &key = keys.at(order.at(place));
        const Key &headword = headwordOf(key);
        int c = 1;
        insert->bindInt64(c++, place + 1);
        if (byType)
            insert->bindUtf8(c++, key.text.constData(), key.text.size());
        if (headword.isNull)
            insert->bindNull(c++);
        else
            insert->bindUtf8(c++, headword.text.constData(), headword.text.size());
        bindLevel(*insert, c++, key.hasLevel, tableLevel(byType, key.level));
        insert->bindInt64(c++, key.freq);
        insert->bindInt64(c++, key.range);
        // If the last row set texts 1 and 3 and this one has 3 and 4, then 3 and 4 are bound here
        // and only 1 is put back to 0 below. The second loop reads perText, so it has to run
        // before the sums are cleared.
        for (const int fileNo : qAsConst(set))
            insert->bindInt64(fixed + fileNo, perText.at(fileNo));
        // The columns the last row set and this one does not go back to 0;
        // those both set (many, for the frequent keys) are bound once.
        for (const int fileNo : qAsConst(bound)) {
            if (perText.at(fileNo) == 0)
                insert->bindInt64(fixed + fileNo, 0);
        }
        insert->step();
        insert->rewind();
        for (const int fileNo : qAsConst(set))
            perText[fileNo] = 0;
        // This row's texts become the ones the next row must check. The older list is emptied and
        // reused, which saves an allocation per key.
        bound.swap(set);
        set.clear();
    };
    // The work table's rows, one per key and text, go many to an INSERT:
    // SQLite's work to start and end a statement costs as much as a short
    // row. The texts are bound without a copy; the keys outlive the step.
    struct WorkRow
    {
        int place;
        LongRows::Row row;
    };
    // A full batch binds 64 times 5, or 320, values for types and 256 for headwords. SQLite limits
    // the parameters of one statement, so a larger batch has to be checked against that.
    constexpr int workRowsPerInsert = 64;
    // The texts' ids as integers where they are, bound without a QVariant.
    QVector<std::optional<qint64>> integerIds;
    if (wide.fileIds) {
        integerIds.reserve(wide.fileIds->size());
        for (const QVariant &id : *wide.fileIds) {
            const bool integer
                = !id.isNull() && (id.type() == QVariant::LongLong || id.type() == QVariant::Int);
            integerIds.append(integer ? std::optional(id.toLongLong()) : std::nullopt);
        }
    }
    QVector<WorkRow> pendingWork;
    pendingWork.reserve(workRowsPerInsert);
    std::unique_ptr<Statement> workInsert; // for a whole batch of rows
    // The INSERT names no columns, so the work table must have them in the order flushWork binds:
    // type (for types only), headword, frequency, file id, level.
    const auto workStatement = [&](int rows) {
        const QString one
            = byType ? QStringLiteral("(?, ?, ?, ?, ?)") : QStringLiteral("(?, ?, ?, ?)");
        QString values = one;
        for (int r = 1; r < rows; ++r)
            values += QStringLiteral(", ") + one;
        return std::make_unique<Statement>(
            *wide.db, QStringLiteral("INSERT INTO %1 VALUES %2").arg(wide.workTable, values));
    };
    // The level as stored.
    const auto flushWork = [&] {
        if (pendingWork.isEmpty())
            return;
        std::unique_ptr<Statement> tail;
        Statement *st = nullptr;
        // The statement for a full batch is prepared once and kept; a shorter rest gets one of its
        // own. 150 rows go as two batches of 64 and one of 22.
        if (pendingWork.size() == workRowsPerInsert) {
            if (!workInsert)
                workInsert = workStatement(workRowsPerInsert);
            st = workInsert.get();
        } else {
            tail = workStatement(pendingWork.size());
            st = tail.get();
        }
        int c = 1;
        for (const WorkRow &pending : qAsConst(pendingWork)) {
            const Key &key = keys.at(order.at(pending.place));
            const Key &headword = headwordOf(key);
            if (byType)
                st->bindUtf8(c++, key.text.constData(), key.text.size());
            if (headword.isNull)
                st->bindNull(c++);
            else
                st->bindUtf8(c++, headword.text.constData(), headword.text.size());
            st->bindInt64(c++, pending.row.freq);
            // File numbers count from 1 and the list of ids from 0. An id that is no integer is
            // bound as the variant it came as.
            const int file = int(pending.row.fileNo) - 1;
            if (file < integerIds.size() && integerIds.at(file))
                st->bindInt64(c++, *integerIds.at(file));
            else
                st->bind(c++, wide.fileIds->value(file));
            bindLevel(*st, c++, key.hasLevel, key.level);
        }
        st->step();
        st->rewind();
        pendingWork.clear();
    };
    const auto addWorkRow = [&](int place, const LongRows::Row &row) {
        pendingWork.append({place, row});
        if (pendingWork.size() == workRowsPerInsert)
            flushWork();
    };

    int leadPlace = -1;
    LongRows &rows = byType ? m_typeRows : m_headwordRows;
    // Relies on the rows of one key coming one after another. A change of place closes the key
    // before it, writing its wide row from the sums in perText, and opens the next in the long
    // file. The last key has no change after it, so its wide row is written after the loop.
    const Outcome written = rows.forEach(placeOf, [&](int place, const LongRows::Row &row) {
        if (place != leadPlace) {
            if (insert && leadPlace >= 0)
                addWideRow(leadPlace);
            leadPlace = place;
            if (file) {
                const Key &key = keys.at(order.at(place));
                const Key &headword = headwordOf(key);
                file->startKey(
                    key.text, headword.isNull ? std::nullopt : std::optional(headword.text),
                    key.hasLevel ? std::optional(tableLevel(byType, key.level)) : std::nullopt);
            }
        }
        // A row of a text beyond the table's columns is left out of the wide row, which keeps
        // perText and the parameters within bounds. The zero test lists each text once in set.
        if (insert && int(row.fileNo) <= texts) {
            if (perText.at(int(row.fileNo)) == 0)
                set.append(int(row.fileNo));
            perText[int(row.fileNo)] += row.freq;
        }
        if (work)
            addWorkRow(place, row);
        if (!file)
            return true;
        const QPair<int, int> name = m_nameAt.value(int(row.fileNo));
        return file->addLine(row.fileNo, m_names.constData() + name.first, name.second, row.freq);
    });
    // An unfinished file never takes its place.
    if (!written)
        return written;
    if (insert && leadPlace >= 0)
        addWideRow(leadPlace);
    if (work)
        flushWork();
    return file ? file->finish() : QString();
}

// Runs types and then headwords, with the wide tables of both in one transaction: an early return
// leaves it uncommitted, so neither table is kept without the other. A null wide writes long files
// only, an empty folder wide tables only.
Outcome Counts::finish(SqliteConnection *wide, int texts, const QString &longFolder)
{
    const QStringList files = LongTables::fileNames();
    std::optional<Transaction> tx;
    if (wide)
        tx.emplace(*wide);
    for (int t = 0; t < files.size(); ++t) {
        const Outcome written
            = finishOne(t == 0, Wide {wide, texts, true, nullptr, QString()},
                        longFolder.isEmpty() ? QString() : QDir(longFolder).filePath(files.at(t)));
        if (!written)
            return written;
    }
    if (tx)
        tx->commit();
    return QString();
}

// Fills a wide table that is already there, and the work table if one is named. The ids must be in
// column order, since their count is the number of text columns and their position gives the file
// number. It opens no transaction, so that is left to the caller.
Outcome Counts::fillWide(SqliteConnection &db, bool byType, const QVariantList &fileIds,
                         const QString &workTable)
{
    return finishOne(byType, Wide {&db, int(fileIds.size()), false, &fileIds, workTable},
                     QString());
}

namespace {

// of() looks the shared corpus up under the key that Shared lends it with, so both must use this
// one constant.
const QByteArray corpusKey = QByteArrayLiteral("CorpusTables::ProfileCorpus");

// Called before and after the corpus is built; the difference is what finish() drops. Temporary
// tables are listed elsewhere by SQLite and do not show up here.
QStringList schemaObjects(SqliteConnection &db)
{
    QStringList names;
    Statement st(db,
                 QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', "
                                "'view')"));
    while (st.step())
        names << st.columnText(0);
    return names;
}

} // namespace

// Rebuilds the counts from a stored profile: it groups the scan's rows by text, passes each text
// through the counter, then runs the corpus SQL over the result. The list of schema objects must
// be taken before ShardTables::create, or the shard tables would not count as made here and would
// be left behind.
ProfileCorpus::ProfileCorpus(SqliteConnection &db)
    : m_db(db)
{
    const QStringList before = schemaObjects(db);
    ShardTables::create(db);
    {
        const auto scan = ProfileScan::of(db);
        const QVector<StatsTexts::Text> texts = StatsTexts::inColumnOrder(db);
        // Kept in column order, so the id at index 0 belongs to file number 1. fillWide depends on
        // this.
        for (const StatsTexts::Text &text : texts)
            m_fileIds << text.fileId;
        // Each text's rows in the table's order, the texts in the order
        // their rows were first met: the order they were profiled in.
        const QVector<int> columnOf = StatsTexts::indexOfEachText(*scan, texts);
        QVector<QVector<int>> rowsOf(scan->fileCount());
        const QVector<ProfileScan::Entry> &entries = scan->entries();
        for (int i = 0; i < entries.size(); ++i) {
            const ProfileScan::Entry &e = entries.at(i);
            // Drops rows that are not tokens and rows whose file belongs to none of the registered
            // texts, which have a negative column.
            if (LevelScheme::isTokenRow(e.fileOffset) && columnOf.at(e.file) >= 0)
                rowsOf[e.file] << i;
        }
        ShardTables::TextCounter counter(db, &m_counts);
        // The scan's texts, which it keeps, are shared rather than copied.
        counter.shareTexts();
        QVector<bool> counted(texts.size(), false);
        int order = 0;
        // The scan's texts as the counter takes them, made once, not a row.
        const auto optionals = [](int count, const auto &textOf) {
            // Slot 0 stays empty and entry i moves to i + 1, so a row with no value needs no
            // branch: -1 reads slot 0, and 4 reads slot 5.
            QVector<std::optional<QByteArray>> out(count + 1);
            for (int i = 0; i < count; ++i)
                out[i + 1] = textOf(i);
            return out;
        };
        const QVector<std::optional<QByteArray>> posOf
            = optionals(scan->posCount(), [&](int i) { return scan->pos(i); });
        const QVector<std::optional<QByteArray>> headwordOf
            = optionals(scan->headwordCount(), [&](int i) { return scan->headword(i); });
        for (int file = 0; file < scan->fileCount(); ++file) {
            const int column = columnOf.at(file);
            // Two files of the scan can lead to the same column; the first one met is counted and
            // later ones are passed over, so that a file number is not counted twice.
            if (column < 0 || counted.at(column))
                continue;
            counter.begin();
            qint64 place = 0;
            for (const int i : qAsConst(rowsOf.at(file))) {
                const ProfileScan::Entry &e = entries.at(i);
                // ProfileScan::none is -1: shifted by one, it is the empty slot.
                counter.row(++place, scan->form(e.form), posOf.at(e.pos + 1),
                            headwordOf.at(e.headword + 1),
                            e.hasLevel ? std::optional(e.level) : std::nullopt);
            }
            // The file number comes from the column and the order from the time of counting. A
            // text in the third column that was profiled first is number 3 with order 1.
            counter.end(column + 1, ++order, texts.at(column).name, texts.at(column).path);
            counted[column] = true;
        }
        // Registered texts with no rows are texts of no tokens.
        for (int column = 0; column < texts.size(); ++column) {
            if (counted.at(column))
                continue;
            // Without an empty count such a text would be missing from the shard tables. These
            // come after all texts that have rows, so their order numbers are the highest.
            counter.begin();
            counter.end(column + 1, ++order, texts.at(column).name, texts.at(column).path);
        }
    }
    ShardTables::addLevels(db);
    db.exec(sql());
    m_counts.fill(db);
    // Only what was not there before is noted, so a table or view that already existed survives
    // finish().
    for (const QString &name : schemaObjects(db)) {
        if (!before.contains(name))
            m_made << name;
    }
}

ProfileCorpus::~ProfileCorpus()
{
    // A destructor must not let an exception out, as that would end the program.
    try {
        finish();
    } catch (const SqliteError &) {
        // Undone anyway when the update's transaction rolls back.
    }
}

// Gives the corpus lent on this connection if there is one, so several tables are filled from one
// count. Otherwise it builds a fresh one, whose tables and views go when the last holder lets go
// of it. The lent pointer is to const, and fillWide and finish need to change the object.
std::shared_ptr<ProfileCorpus> ProfileCorpus::of(SqliteConnection &db)
{
    if (auto lent = db.lent<ProfileCorpus>(corpusKey))
        return std::const_pointer_cast<ProfileCorpus>(lent);
    return std::shared_ptr<ProfileCorpus>(new ProfileCorpus(db));
}

// A name that is not among the queries inserts nothing and raises no error. The target table must
// already exist.
void ProfileCorpus::fill(const QString &table)
{
    for (const Query &query : tableQueries(levels(m_db))) {
        if (query.table == table)
            m_db.exec(QStringLiteral("INSERT INTO %1 %2").arg(query.table, query.select));
    }
}

void ProfileCorpus::fillWide(bool byType, const QString &workTable)
{
    const Outcome written = m_counts.fillWide(m_db, byType, m_fileIds, workTable);
    // The counts are read back outside SQLite and failure comes as an Outcome. Throwing it as a
    // SqliteError lets callers handle it as they do a failed statement.
    if (!written)
        throw SqliteError(QStringLiteral("the counts by type and text could not be read back: %1")
                              .arg(written.error),
                          SQLITE_IOERR);
}

void ProfileCorpus::finish()
{
    if (m_finished)
        return;
    // Set before the drops, so the destructor does not try again after an explicit call, even one
    // that threw halfway.
    m_finished = true;
    // Views first: a table a view reads may not go before it in every
    // engine; SQLite does not mind, but the order costs nothing.
    QStringList views;
    Statement st(m_db, QStringLiteral("SELECT name, type FROM sqlite_master"));
    while (st.step()) {
        if (m_made.contains(st.columnText(0)) && st.columnText(1) == QLatin1String("view"))
            views << st.columnText(0);
    }
    // The names are collected first and the read is ended before any drop, because SQLite refuses
    // to drop a table while a query is still open on the connection.
    st.reset();
    for (const QString &name : qAsConst(views))
        m_db.exec(QStringLiteral("DROP VIEW IF EXISTS \"%1\"").arg(name));
    for (const QString &name : qAsConst(m_made)) {
        if (!views.contains(name))
            m_db.exec(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(name));
    }
}

// The corpus is built by the function handed to the lending, under the key of() asks for. While
// the lending holds, calls of of() on this connection share its corpus.
ProfileCorpus::Shared::Shared(SqliteConnection &db)
    : m_lending(db, corpusKey,
                [&db] { return std::shared_ptr<ProfileCorpus>(new ProfileCorpus(db)); })
{ }

void ProfileCorpus::Shared::finish()
{
    // own() is null when this object holds no corpus of its own; then there is nothing to drop
    // here.
    if (m_lending.own())
        m_lending.own()->finish();
}

} // namespace CorpusTables
