// SPDX-License-Identifier: GPL-3.0-or-later
#include "CorpusTables.h"

#include "CreateStatsCoverage.h"
#include "CreateStatsInputFiles.h"
#include "CreateStatsLevelLists.h"
#include "CreateStatsRange.h"
#include "CreateStatsTextLevels.h"
#include "LongTables.h"
#include "SqliteConnection.h"
#include "StatsTexts.h"
#include "TableExport.h"
#include "helper_WriteFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <sqlite3.h>

namespace CorpusTables {

// Turns level_shares, with a row per text and share, into one row per text. Each CASE lets through
// the share of one level or kind and gives NULL for the others, and MAX, which passes over NULL,
// picks that share; a text without it gets NULL.
QString textLevelsSelect(const QVector<Level> &levels)
{
    QString shares;
    int list = 0;
    for (const Level &level : levels) {
        // An ignore or off list takes no number, so list 0 is the first level list: it is read as
        // s.level = 0 and named level_1_per.
        if (level.kind != QLatin1String("list"))
            continue;
        shares += QStringLiteral("MAX(CASE WHEN s.level = %1 THEN s.per END) AS level_%2_per, ")
                      .arg(list)
                      .arg(list + 1);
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

// The totals go in first, then the statistics tables are made and filled, in one transaction. The
// INSERT statements with SELECT * match columns by position, so the source's columns must stand in
// the table's order.
void build(SqliteConnection &db, const Counts &counts)
{
    QFile sql(QStringLiteral(":/corpus_tables.sql"));
    sql.open(QIODevice::ReadOnly);
    db.exec(QString::fromUtf8(sql.readAll()));

    QVector<Level> levels;
    {
        // textLevelsSelect numbers its columns by position in this list, so the lists must come by
        // level.
        Statement st(db, QStringLiteral("SELECT kind, list_name FROM lists ORDER BY level"));
        while (st.step())
            levels.append({st.columnText(0), st.columnText(1)});
    }

    Transaction tx(db);
    counts.fill(db);
    CreateStatsInputFiles(db).create_input_file_stats_table();
    db.exec(QStringLiteral("INSERT INTO stats_input_files SELECT * FROM input_file_stats "
                           "ORDER BY row_id"));
    StatsTexts::store(db, StatsTexts::inColumnOrder(db));
    CreateStatsLevelLists(db).create_level_list_stats_table();
    db.exec(QStringLiteral("INSERT INTO stats_level_lists SELECT * FROM level_list_stats "
                           "ORDER BY row_id"));
    CreateStatsCoverage(db).create_coverage_stats_table();
    db.exec(QStringLiteral("INSERT INTO stats_coverage SELECT * FROM coverage_stats "
                           "ORDER BY row_id"));
    CreateStatsRange(db).create_range_stats_table();
    db.exec(QStringLiteral("INSERT INTO stats_range SELECT * FROM range_stats ORDER BY row_id"));
    CreateStatsTextLevels(db).create_text_levels_stats_table();
    db.exec(QStringLiteral("INSERT INTO stats_text_levels ") + textLevelsSelect(levels));
    tx.commit();
}

namespace {

// The tables of the long files' rows: one per type (headword) and text.
const QString typeRows = QStringLiteral("type_text_counts");
const QString headwordRows = QStringLiteral("headword_text_counts");
// A missing level sorts first, as SQL sorts NULL.
constexpr qint64 noLevel = std::numeric_limits<qint64>::min();

// As SQLite compares text: byte by byte, a prefix first.
bool binaryLess(const QByteArray &a, const QByteArray &b)
{
    // memcmp takes bytes as unsigned, as SQLite's BINARY order does. When the shared length is
    // equal the shorter text is less, so "run" comes before "runs".
    const int c = std::memcmp(a.constData(), b.constData(), size_t(std::min(a.size(), b.size())));
    return c != 0 ? c < 0 : a.size() < b.size();
}

void bindLevel(Statement &st, int index, bool hasLevel, qint64 level)
{
    if (hasLevel)
        st.bindInt64(index, level);
    else
        st.bindNull(index);
}

QString failure(const QString &path, QSaveFile &file)
{
    // Taken before cancelWriting, which sets an error text of its own. Once cancelled, the new
    // file can no longer replace one already at path.
    const QString reason = file.errorString();
    file.cancelWriting();
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
}

// lexoria_row_of(id): the place of a type (headword) in its list, while the
// object lives; a lookup in memory costs the sort far less than a join.
class RowFunction
{
public:
    // SQLite keeps the bare pointer to rowOf, not a copy, so the vector must stay alive and
    // unchanged while the function is registered.
    RowFunction(SqliteConnection &db, const QVector<int> &rowOf)
        : m_db(db)
    {
        sqlite3_create_function(
            m_db.handle(), "lexoria_row_of", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
            const_cast<QVector<int> *>(&rowOf), &RowFunction::call, nullptr, nullptr);
    }
    ~RowFunction()
    {
        sqlite3_create_function(m_db.handle(), "lexoria_row_of", 1, SQLITE_UTF8, nullptr, nullptr,
                                nullptr, nullptr);
    }
    RowFunction(const RowFunction &) = delete;
    RowFunction &operator=(const RowFunction &) = delete;

private:
    static void call(sqlite3_context *context, int, sqlite3_value **arguments)
    {
        const auto *rowOf = static_cast<const QVector<int> *>(sqlite3_user_data(context));
        sqlite3_result_int64(context, rowOf->at(int(sqlite3_value_int64(arguments[0]))));
    }

    SqliteConnection &m_db;
};

} // namespace

Counts::Counts(SqliteConnection &db)
{
    for (const QString &table : {typeRows, headwordRows}) {
        db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
        db.exec(QStringLiteral("CREATE TABLE %1 (id INT, file_no INT, freq INT)").arg(table));
    }
    m_typeRow = std::make_unique<Statement>(
        db, QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?)").arg(typeRows));
    m_headwordRow = std::make_unique<Statement>(
        db, QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?)").arg(headwordRows));
}

Counts::~Counts() = default;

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

// A null headword is a key of its own, apart from an empty one: its id is kept in m_nullHeadword,
// negative until the first is met, and it never enters the hash.
int Counts::headwordId(const QByteArray &headword, bool isNull)
{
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

// Adds one text's rows to the totals and writes its sums per type and per headword. Of the columns
// of forms it uses 1 (type), 2 (headword), 3 (level) and 5 (frequency). Each text needs a number
// of its own and a single call, since range counts a text by its number.
void Counts::addText(int fileNo, const QString &name, Statement &forms)
{
    if (m_names.size() <= fileNo)
        m_names.resize(fileNo + 1);
    m_names[fileNo] = TableExport::tsvField(name.toUtf8());
    QHash<int, qint64> typeFreq;
    QHash<int, qint64> headwordFreq;
    while (forms.step()) {
        const int t = typeId(QByteArray(forms.columnUtf8(1), forms.columnBytes(1)));
        const bool headwordNull = forms.columnIsNull(2);
        const int h = headwordId(
            headwordNull ? QByteArray() : QByteArray(forms.columnUtf8(2), forms.columnBytes(2)),
            headwordNull);
        const bool hasLevel = !forms.columnIsNull(3);
        const qint64 level = forms.columnInt64(3);
        const qint64 freq = forms.columnInt64(5);
        // The rows come in the order of their first tokens and the texts in
        // the order given, so the first row met leads.
        for (Key *key : {&m_types[t], &m_headwords[h]}) {
            // A frequency of 0 marks a key not met before, which is why the leading values are set
            // before freq is added. A type first met at level 0 and later at level 2 keeps level
            // 0.
            if (key->freq == 0) {
                key->hasLevel = hasLevel;
                key->level = int(level);
                key->headword = h;
            }
            key->freq += freq;
            // A type with two headwords can have two rows in one text, but raises range once: rows
            // from texts 1, 1 and 2 make a range of 2.
            if (key->lastFile != fileNo) {
                key->lastFile = fileNo;
                ++key->range;
            }
        }
        // Counted at the row's own level, not the key's leading one, so a type met at two levels
        // is in the types of both. A null headword adds tokens and a type here but no headword.
        LevelCounts &counts = m_levels[hasLevel ? level : noLevel];
        counts.tokens += freq;
        counts.types.insert(t);
        if (!headwordNull)
            counts.headwords.insert(h);
        // Rows of one type are joined for the text: saw with 3 under see and 1 under saw becomes a
        // single row of 4.
        typeFreq[t] += freq;
        headwordFreq[h] += freq;
    }
    for (auto [st, perText] :
         {std::pair {m_typeRow.get(), &typeFreq}, std::pair {m_headwordRow.get(), &headwordFreq}}) {
        for (auto it = perText->cbegin(); it != perText->cend(); ++it) {
            st->bindInt64(1, it.key());
            st->bindInt64(2, fileNo);
            st->bindInt64(3, it.value());
            st->step();
            st->reset();
        }
    }
}

// Gives indexes into keys, the place in the result being the row of the list. Keys to (5), the (9)
// and a (5) give 1, 2, 0. As no two keys share a text, apart from the null one, ties are fully
// settled and the same keys come out in the same order.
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

// Takes the totals as they stand, so the last addText must come first. The types and headwords are
// numbered from 1 in the order of byFrequency.
void Counts::fill(SqliteConnection &db) const
{
    Statement coverage(db,
                       QStringLiteral("INSERT INTO coverage_levels (level, tokens, types, "
                                      "headwords) VALUES (?, ?, ?, ?)"));
    for (auto it = m_levels.cbegin(); it != m_levels.cend(); ++it) {
        bindLevel(coverage, 1, it.key() != noLevel, it.key());
        coverage.bindInt64(2, it.value().tokens);
        coverage.bindInt64(3, it.value().types.size());
        coverage.bindInt64(4, it.value().headwords.size());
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
        // The headword of the type's first row, even when later rows gave another.
        const Key &headword = m_headwords.at(type.headword);
        types.bindInt64(1, row + 1);
        types.bindText(2, type.text);
        if (headword.isNull)
            types.bindNull(3);
        else
            types.bindText(3, headword.text);
        bindLevel(types, 4, type.hasLevel, qint64(type.level) + 1);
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
        bindLevel(headwords, 3, headword.hasLevel, headword.level);
        headwords.bindInt64(4, headword.freq);
        headwords.bindInt64(5, headword.range);
        headwords.step();
        headwords.reset();
    }
}

// The rows stream from SQLite through a buffer, so memory holds the keys but not the rows per
// text. QSaveFile puts the finished file in place only at commit.
QString Counts::writeOne(SqliteConnection &db, const QString &path, bool byType) const
{
    const QVector<Key> &keys = byType ? m_types : m_headwords;
    const QVector<int> order = byFrequency(keys);
    // The rows are numbered by type (headword) as they came; the one sort
    // puts them into the order of the lists, then of the texts, with each
    // number turned into its place in the list as the rows are read.
    QVector<int> rowOf(order.size());
    // The inverse of order, from id to place: order 1, 2, 0 gives rowOf 2, 0, 1.
    for (int row = 0; row < order.size(); ++row)
        rowOf[order.at(row)] = row;
    // Declared after rowOf and before the statement, so that it is destroyed between them: SQLite
    // refuses to remove a function while a statement is running, and the pointer to rowOf must
    // hold until the function is gone.
    const RowFunction function(db, rowOf);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failure(path, file);
    QByteArray buffer = byType ? "type\theadword\tlevel\tfile_no\tfile_name\tfreq\n"
                               : "headword\tlevel\tfile_no\tfile_name\tfreq\n";
    Statement st(db,
                 QStringLiteral("SELECT lexoria_row_of(id) AS row_no, file_no, freq FROM %1 "
                                "ORDER BY row_no, file_no")
                     .arg(byType ? typeRows : headwordRows));
    qint64 leadRow = -1;
    QByteArray lead;
    while (st.step()) {
        const qint64 row = st.columnInt64(0);
        // Rows of one key stand together, so the fields before the file number are built once per
        // key. Places start at 0, so the -1 above makes the first row build them too.
        if (row != leadRow) {
            leadRow = row;
            const Key &key = keys.at(order.at(int(row)));
            // A type's headword and level; a headword's level as stored.
            const Key &headword = byType ? m_headwords.at(key.headword) : key;
            lead.clear();
            if (byType)
                lead += TableExport::tsvField(key.text) + '\t';
            if (!headword.isNull)
                lead += TableExport::tsvField(headword.text);
            lead += '\t';
            // A missing level leaves the field empty, but its tab stays. For type ran with
            // headword run at stored level 0 the leading fields are ran, run, 1; for headword run
            // they are run, 0.
            if (key.hasLevel)
                lead += QByteArray::number(qint64(key.level) + (byType ? 1 : 0));
            lead += '\t';
        }
        const qint64 fileNo = st.columnInt64(1);
        buffer += lead;
        buffer += QByteArray::number(fileNo);
        buffer += '\t';
        buffer += m_names.value(int(fileNo));
        buffer += '\t';
        buffer += QByteArray::number(st.columnInt64(2));
        buffer += '\n';
        // Written out past 1 MiB, so the buffer stays small however many rows there are.
        if (buffer.size() > (1 << 20)) {
            if (!WriteFile::writeFully(file, buffer))
                return failure(path, file);
            buffer.clear();
        }
    }
    // As the other tables' files, the text ends with an empty line.
    buffer += '\n';
    if (!WriteFile::writeFully(file, buffer) || !file.commit())
        return failure(path, file);
    return QString();
}

QString Counts::writeLong(SqliteConnection &db, const QString &folder) const
{
    // Each file sorts its rows once: with 64 MB instead of 2 MB to sort in,
    // SQLite merges its sorted runs in one pass, not several.
    db.exec(QStringLiteral("PRAGMA cache_size = -65536"));
    const QStringList files = LongTables::fileNames();
    for (int t = 0; t < files.size(); ++t) {
        // The first name must be that of the type table. If the second file fails, the first is
        // already in place and stays.
        const QString error = writeOne(db, QDir(folder).filePath(files.at(t)), t == 0);
        if (!error.isEmpty())
            return error;
    }
    return QString();
}

} // namespace CorpusTables
