// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Outcome.h"

#include "LongRows.h"
#include "ShardTables.h"
#include "SqliteConnection.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <memory>
#include <vector>

// The one computation of the corpus tables, for the window's update, a batch
// run of any size and the merge of shards alike: from the per-text tables
// (ShardTables) and the counts by type and headword (Counts), by the merge
// SQL and one pivot, so that a run holds one text's profile at a time.
// DuckDB, which the merge can use, runs the SQL's own definition of the
// type and headword tables instead of the counts.
namespace CorpusTables {

struct Level
{
    QString kind; // "list", "ignore" or "off"
    QString listName;
};

// The SELECT of "Text Level Profile" over the views of the merge SQL: one
// share column per level list, which is why it is made for the lists at hand.
QString textLevelsSelect(const QVector<Level> &levels);

// The text of the merge SQL, which makes the views the queries below read.
QString sql();

// Every level of the `levels` table, in order.
QVector<Level> levels(SqliteConnection &db);

// A statistics table and the SELECT over the merge SQL's views that gives
// its rows, in order. The same text runs in SQLite and in DuckDB.
struct Query
{
    QString table;
    QString select;
};

// The statistics tables other than the two with a column per text, and
// "Texts".
QVector<Query> tableQueries(const QVector<Level> &levels);

// The rows of the long files: `types_long` (type, headword, level, file_no,
// file_name, freq, row_no) and `headwords_long` (the same without type),
// each ordered by row_no and file_no.
QStringList longQueries();

// Drops and creates the tables that tableQueries() fill, empty; the levels
// come from `level_colors`.
void createTables(SqliteConnection &db);

// types_long.tsv and headwords_long.tsv into `folder` from the rows of
// longQueries() over `db`, as LongTables writes them. Returns an empty text
// or the path and the system's reason.
Outcome writeLong(SqliteConnection &db, const QString &folder);

// The corpus-wide counts of one run, kept by type and by headword while the
// texts are counted, so that the type, headword, coverage and range figures
// need no sorting of every text's rows. Only the rows of the long files (one
// per type, or headword, and text) go to the disk, one compact row each, to
// be put in order once at the end (LongRows).
class Counts
{
public:
    Counts();
    ~Counts();
    Counts(const Counts &) = delete;
    Counts &operator=(const Counts &) = delete;

    // One text's counts by form, headword and level, in the order of their
    // first tokens, the texts in the order given.
    void addText(int fileNo, const QString &name, const QVector<ShardTables::Form> &forms);
    // The first failure to keep the long files' rows, or an empty text.
    Outcome error() const;
    // The corpus tables the views of the merge SQL read for coverage, range
    // and the long files, from the counts.
    void fill(SqliteConnection &db) const;
    // The rows by type and text, then by headword and text, each read once
    // (they are gone after) in the order of the type and headword lists:
    // into the tables with a column per text (`stats_types`,
    // `stats_headwords`, made anew for `texts` texts) when `wide` is given,
    // and into types_long.tsv and headwords_long.tsv, as LongTables writes
    // them, when `longFolder` is not empty. Returns an empty text or the
    // path and the system's reason.
    Outcome finish(SqliteConnection *wide, int texts, const QString &longFolder);
    // One of the two tables with a column per text, made by its builder and
    // empty, filled as finish() fills it, and its work table (`workTable`:
    // one row per type, or headword, and text, with the text's file_id of
    // `fileIds`, by file_no). Reads those rows, which are gone after.
    Outcome fillWide(SqliteConnection &db, bool byType, const QVariantList &fileIds,
                     const QString &workTable);

private:
    struct Key
    {
        QByteArray text;
        bool isNull = false;
        bool hasLevel = false; // the level of its first token
        int level = 0;
        int headword = -1; // a type's first token's headword, -1 for none
        qint64 freq = 0;
        int range = 0;
        int lastFile = 0;
    };
    // Distinct keys by their numbers: a mark each, not a hash set.
    class Distinct
    {
    public:
        // Whether `id` is new.
        bool add(int id);
        int count() const { return m_count; }

    private:
        std::vector<bool> m_seen;
        int m_count = 0;
    };
    struct LevelCounts
    {
        qint64 tokens = 0;
        Distinct types;
        Distinct headwords;
    };

    int typeId(const QByteArray &type);
    int headwordId(const QByteArray &headword, bool isNull);
    QVector<int> byFrequency(const QVector<Key> &keys) const;
    struct Wide
    {
        SqliteConnection *db = nullptr;
        int texts = 0;
        bool create = true; // the table is made anew first
        const QVariantList *fileIds = nullptr; // with workTable
        QString workTable;
    };
    Outcome finishOne(bool byType, const Wide &wide, const QString &longPath);

    QVector<Key> m_types;
    QHash<QByteArray, int> m_typeIds;
    QVector<Key> m_headwords;
    QHash<QByteArray, int> m_headwordIds;
    int m_nullHeadword = -1;
    // By level; a missing level is the smallest key.
    QMap<qint64, LevelCounts> m_levels;
    // The texts' names as TSV fields, end to end, and where each is by
    // file_no: one block, not one allocation a text among the run's others.
    QByteArray m_names;
    QVector<QPair<int, int>> m_nameAt; // start, length
    LongRows m_typeRows;
    LongRows m_headwordRows;
    // One text's tokens by type and headword number while it is added, and
    // the numbers it has; kept to spare allocations.
    std::vector<qint64> m_textTypeFreq;
    std::vector<qint64> m_textHeadwordFreq;
    QVector<int> m_textTypes;
    QVector<int> m_textHeadwords;
};

// The statistics of the texts profiled into the working database, made the
// way a batch run makes them: every registered text counted from `profile`
// into the per-text tables and a Counts (in the order the texts were
// profiled), then the corpus tables from those by the merge SQL. The
// builders of one update share one (ProfileCorpus::Shared), each filling its
// own table from it. The working tables and views it makes in the database
// go again when it is finished.
class ProfileCorpus
{
public:
    // The one lent by a Shared meanwhile, or one of its own.
    static std::shared_ptr<ProfileCorpus> of(SqliteConnection &db);
    ~ProfileCorpus();
    ProfileCorpus(const ProfileCorpus &) = delete;
    ProfileCorpus &operator=(const ProfileCorpus &) = delete;

    // Fills a statistics table other than the two with a column per text
    // (made by its builder, empty) with its rows, in order; "Texts" too.
    void fill(const QString &table);
    // Fills `stats_types` or `stats_headwords` and its work table; once each.
    void fillWide(bool byType, const QString &workTable);
    // Removes the working tables and views; done when the last owner lets
    // go, but only here do its errors reach the caller.
    void finish();

    class Shared
    {
    public:
        explicit Shared(SqliteConnection &db);
        // The lent corpus's finish(), when this Shared made it.
        void finish();

    private:
        SqliteConnection::Lending<ProfileCorpus> m_lending;
    };

private:
    explicit ProfileCorpus(SqliteConnection &db);

    SqliteConnection &m_db;
    Counts m_counts;
    QVariantList m_fileIds; // by file_no
    QStringList m_made; // the working objects, tables and views
    bool m_finished = false;
};

// The statistics tables other than the two with a column per text, and
// "Texts", from the per-text tables and `counts`.
void build(SqliteConnection &db, const Counts &counts);

} // namespace CorpusTables
