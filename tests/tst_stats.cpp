// SPDX-License-Identifier: GPL-3.0-or-later
#include "CorpusTables.h"
#include "CoverageThresholds.h"
#include "CreateStatsCoverage.h"
#include "CreateStatsHeadwords.h"
#include "CreateStatsInputFiles.h"
#include "CreateStatsLevelLists.h"
#include "CreateStatsRange.h"
#include "CreateStatsTextLevels.h"
#include "CreateStatsTypes.h"
#include "DBManager.h"
#include "ShardTables.h"
#include "StatsLiteral.h"
#include "StatsTables.h"
#include "TestSupport.h"
#include "TestTables.h"
#include "WideTables.h"

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <sqlite3.h>

namespace {

// Stores one text under a path inside the workspace. The tests make the list tables first, then
// store their texts, and build the statistics last.
void profile(TestWorkspace &ws, const QString &name, const QString &text)
{
    ws.profileText(name, text);
}

// The warnings of a build, which throws its failures.
QStringList build(TestWorkspace &ws)
{
    // Warnings come back as data, so a test can demand an empty list. A failure leaves as an
    // exception and skips the return; failedUpdateKeepsEveryTable catches it to read its code.
    return StatsTables::build_all(*ws.db).warnings;
}

// The visible cells of a table, row by row, without row_id.
QStringList cells(TestWorkspace &ws, const QString &table)
{
    // A NULL is spelled "null" while an empty string stays empty, so the two differ in an expected
    // row: "TOTAL  10" with two spaces has an empty level between the name and the count.
    QStringList out;
    for (const Row &r :
         ws.db->query(QStringLiteral("SELECT * FROM %1 ORDER BY row_id").arg(table))) {
        // Ordering by row_id makes a comparison check the order of the rows as well as their
        // content.
        QStringList row;
        // Index 0 is row_id, which SELECT * returns first; the expected rows leave it out.
        for (int i = 1; i < r.size(); ++i)
            row << (r.at(i).isNull() ? QStringLiteral("null") : r.at(i).toString());
        out << row.join(QLatin1Char(' '));
    }
    return out;
}

} // namespace

// Checks the statistics tables in two ways. Small corpora are compared with rows worked out by
// hand, and larger or awkward ones with the lit_ tables that StatsLiteral fills from the same
// database. A case usually makes a fresh workspace, stores word lists, profiles texts, builds and
// reads the tables back. Others make a build fail and demand the former state. A slot ending in
// _data supplies the rows on which Qt Test runs the slot of the same name without that ending.
class TestStats : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row. The hash function is set on
    // the class and not on a workspace, so a new workspace alone would not reset it.
    void init() { FileHashTableManager::setHashFunction(nullptr); }

    void coverageWorkedExample();
    void coverageEdgeCases_data();
    void coverageEdgeCases();
    void frequencyWorkedExample();
    void coverageTotalIsTheCorpus();
    void coverageOfPairsDiffersWhenFormsAreShared_data();
    void coverageOfPairsDiffersWhenFormsAreShared();
    void frequencyColumnsFollowInputFileRows_data();
    void frequencyColumnsFollowInputFileRows();
    void rangeWorkedExample();
    void inputFileRatiosAndOrder();
    void levelListSizes();
    void nothingProfiled();
    void equalsThePlainSql_data();
    void equalsThePlainSql();
    void rowsOfATextApartCountOnce();
    void workRowsAroundAnInsertsWorth_data();
    void workRowsAroundAnInsertsWorth();
    void tooManyTextsForColumns();
    void failedUpdateKeepsEveryTable_data();
    void failedUpdateKeepsEveryTable();
    void scratchTablesStandOrFallTogether_data();
    void scratchTablesStandOrFallTogether();
    void textLevelsThresholds_data();
    void textLevelsThresholds();
    void textLevelsRowsAndTotal();
    void textLevelsWithoutLists();
    void thresholdRule_data();
    void thresholdRule();
};

void TestStats::scratchTablesStandOrFallTogether_data()
{
    QTest::addColumn<QString>("made");
    // Each is made in one go: its last statement fails on an object in the
    // way, and what its first statements did must be taken back.
    QTest::newRow("a run's tables") << "shard";
    QTest::newRow("the corpus tables and views") << "corpus";
}

void TestStats::scratchTablesStandOrFallTogether()
{
    QFETCH(QString, made);
    TestWorkspace ws;
    SqliteConnection &db = *ws.db;
    // The names are sorted in the inner query, so the joined string depends only on which objects
    // exist. It says nothing of their content.
    const auto objects = [&db] {
        return db
            .scalar(QStringLiteral("SELECT group_concat(name, ' ') FROM "
                                   "(SELECT name FROM sqlite_master ORDER BY name)"))
            .toString();
    };
    if (made == QLatin1String("shard")) {
        // The row with 7 is there to show whether content survives: had texts been dropped and
        // made anew, objects() would still give the same names.
        db.exec(QStringLiteral("CREATE TABLE texts (file_no INT); INSERT INTO texts VALUES (7); "
                               "CREATE VIEW levels AS SELECT 1"));
        const QString before = objects();
        QVERIFY_EXCEPTION_THROWN(ShardTables::create(db), SqliteError);
        QCOMPARE(objects(), before);
        QCOMPARE(db.scalar(QStringLiteral("SELECT file_no FROM texts")).toInt(), 7);
    } else {
        // These tables have to be made without an error first. They are then part of the snapshot,
        // and only the corpus build is expected to throw, on the name range_stats that is already
        // taken.
        ShardTables::create(db);
        db.exec(QStringLiteral("CREATE TABLE range_stats (x)"));
        const QString before = objects();
        QVERIFY_EXCEPTION_THROWN(CorpusTables::build(db, CorpusTables::Counts()), SqliteError);
        QCOMPARE(objects(), before);
    }
}

// Ten tokens: go, goes and cat make 6 in list A, dog and sun 3 in B, zebra is left over. Types are
// 3, 2 and 1 of 6, so B has 2/6 = 0.33 and 5/6 = 0.83 so far. Headwords are 2, 2 and 1 of 5, since
// goes belongs to go. Off-list words stand at level 4 because level 3, after the two lists, is
// kept for ignored words, which have no row here.
void TestStats::coverageWorkedExample()
{
    TestWorkspace ws;
    buildNamedTables(ws, {{"A", "go\tgoes\ncat\n"}, {"B", "dog\nsun\n"}});
    profile(ws, "t.txt", "go go goes goes cat cat dog dog sun zebra");
    QVERIFY(build(ws).isEmpty());
    QCOMPARE(
        cells(ws, "stats_coverage"),
        (QStringList {"A 1 6 0.6 0.6 3 0.5 0.5 2 0.4 0.4", "B 2 3 0.3 0.9 2 0.33 0.83 2 0.4 0.8",
                      "out_of_list 4 1 0.1 1 1 0.17 1 1 0.2 1", "TOTAL  10 1 1 6 1 1 5 1 1"}));
    // cells() turns each value into text, so a share stored as text would look the same there. The
    // storage type needs a check of its own.
    QCOMPARE(ws.db->scalar("SELECT typeof(tokens_per) FROM stats_coverage").toString(),
             QStringLiteral("real"));
}

void TestStats::coverageEdgeCases_data()
{
    QTest::addColumn<QList<QByteArray>>("lists");
    QTest::addColumn<QStringList>("ignore");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // The second list gets no row at all, yet the third keeps its level 3. The off-list row is
    // written even with nothing in it, at level 5 after three lists and the ignored words.
    QTest::newRow("a list without hits leaves a gap in the levels")
        << QList<QByteArray> {"cat\n", "dog\n", "sun\n"} << QStringList() << "cat sun sun"
        << QStringList {"1_list 1 1 0.33 0.33 1 0.5 0.5 1 0.5 0.5",
                        "3_list 3 2 0.67 1 1 0.5 1 1 0.5 1", "out_of_list 5 0 0 0 0 0 0 0 0 0",
                        "TOTAL  3 1 1 2 1 1 2 1 1"};
    QTest::newRow("only off-list tokens")
        << QList<QByteArray> {"cat\n"} << QStringList() << "dog dog"
        << QStringList {"out_of_list 3 2 1 1 1 1 1 1 1 1", "TOTAL  2 1 1 1 1 1 1 1 1"};
    // Two tokens must give 2. Counting once per list entry would give 4.
    QTest::newRow("a form in two lists counts once, at the later list")
        << QList<QByteArray> {"cat\n", "cat\n"} << QStringList() << "cat cat"
        << QStringList {"2_list 2 2 1 1 1 1 1 1 1 1", "out_of_list 4 0 0 0 0 0 0 0 0 0",
                        "TOTAL  2 1 1 1 1 1 1 1 1"};
    // The word goes to the ignored level 2, and list 1, left without hits, has no row.
    QTest::newRow("a listed form that is ignored counts once, as ignored")
        << QList<QByteArray> {"cat\n"} << QStringList {"cat"} << "cat dog"
        << QStringList {"ignore_list 2 1 0.5 0.5 1 0.5 0.5 1 0.5 0.5",
                        "out_of_list 3 1 0.5 1 1 0.5 1 1 0.5 1", "TOTAL  2 1 1 2 1 1 2 1 1"};
    // The running share comes from the counts and not from rounded shares: 2 of 3 is 0.67, where
    // 0.33 + 0.33 would give 0.66.
    QTest::newRow("ignored words between the lists and off-list")
        << QList<QByteArray> {"cat\n"} << QStringList {"um"} << "cat um dog"
        << QStringList {"1_list 1 1 0.33 0.33 1 0.33 0.33 1 0.33 0.33",
                        "ignore_list 2 1 0.33 0.67 1 0.33 0.67 1 0.33 0.67",
                        "out_of_list 3 1 0.33 1 1 0.33 1 1 0.33 1", "TOTAL  3 1 1 3 1 1 3 1 1"};
    QTest::newRow("one type in six is 0.17, five are 0.83")
        << QList<QByteArray> {"a\nb\nc\nd\ne\n"} << QStringList() << "a b c d e z"
        << QStringList {"1_list 1 5 0.83 0.83 5 0.83 0.83 5 0.83 0.83",
                        "out_of_list 3 1 0.17 1 1 0.17 1 1 0.17 1", "TOTAL  6 1 1 6 1 1 6 1 1"};
}

void TestStats::coverageEdgeCases()
{
    QFETCH(QList<QByteArray>, lists);
    QFETCH(QStringList, ignore);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    TestWorkspace ws;
    buildTables(ws, lists, QSet<QString>(ignore.begin(), ignore.end()));
    profile(ws, "t.txt", text);
    // Runs the coverage builder by itself, so it has to work without the tables that a whole build
    // would make beside it.
    CreateStatsCoverage(*ws.db).start();
    QCOMPARE(cells(ws, "stats_coverage"), expected);
}

// The row "the the 5 5 2 3 2" reads: type, headword, level 5 (off-list after three lists),
// frequency 5, found in 2 texts, then 3 in the first and 2 in the second. "The" is counted with
// "the".
void TestStats::frequencyWorkedExample()
{
    TestWorkspace ws;
    buildTables(ws, {"x\n", "y\n", "z\n"});
    profile(ws, "1.txt", "the The the cat");
    profile(ws, "2.txt", "the the dog");
    QVERIFY(build(ws).isEmpty());
    QStringList types = cells(ws, "stats_types");
    // Only the most frequent row has a fixed place. cat and dog both have frequency 1 and may come
    // in either order, so the rest is sorted before it is compared.
    QCOMPARE(types.takeFirst(), QStringLiteral("the the 5 5 2 3 2"));
    types.sort();
    QCOMPARE(types, (QStringList {"cat cat 5 1 1 1 0", "dog dog 5 1 1 0 1"}));
    QStringList headwords = cells(ws, "stats_headwords");
    // The level is one lower here than in stats_types: 4 against 5 for the same off-list word.
    QCOMPARE(headwords.takeFirst(), QStringLiteral("the 4 5 2 3 2"));
    headwords.sort();
    QCOMPARE(headwords, (QStringList {"cat 4 1 1 1 0", "dog 4 1 1 0 1"}));
    // One row for each pair of word and text that occurs: the and cat in the first, the and dog in
    // the second. The zeros of the wide tables are not stored.
    QCOMPARE(ws.db->scalar("SELECT COUNT(*) FROM temp_token_counts").toInt(), 4);
    QCOMPARE(ws.db->scalar("SELECT COUNT(*) FROM temp_headword_counts").toInt(), 4);
}

// The texts have 12 and 6 tokens. "the" gives A 4 of 18 = 0.22; cat 3, dog 2 and a 3 give B 8 of
// 18 = 0.44, and both together 12 of 18 = 0.67. Were the three cat tokens counted in both lists,
// the total would be 21.
void TestStats::coverageTotalIsTheCorpus()
{
    TestWorkspace ws;
    // "cat" stands in both lists; the profile gives it the later one.
    buildNamedTables(ws, {{"A", "the\ncat\n"}, {"B", "cat\ndog\na\n"}});
    profile(ws, "1.txt", "The cat sat on the mat. The dog ate the cat food!");
    profile(ws, "2.txt", "A dog, a cat; a bird.");
    QVERIFY(build(ws).isEmpty());
    QCOMPARE(
        cells(ws, "stats_coverage"),
        (QStringList {"A 1 4 0.22 0.22 1 0.1 0.1 1 0.1 0.1", "B 2 8 0.44 0.67 3 0.3 0.4 3 0.3 0.4",
                      "out_of_list 4 6 0.33 1 6 0.6 1 6 0.6 1", "TOTAL  18 1 1 10 1 1 10 1 1"}));
    // Two different tables count the corpus here, so an error in one of them shows even if its own
    // rows add up.
    QCOMPARE(ws.db->scalar("SELECT tokens FROM stats_coverage WHERE list_name = 'TOTAL'"),
             ws.db->scalar("SELECT tokens FROM stats_input_files WHERE file_name = 'TOTAL'"));
}

void TestStats::coverageOfPairsDiffersWhenFormsAreShared_data()
{
    QTest::addColumn<QList<QByteArray>>("lists");
    QTest::addColumn<QStringList>("ignore");
    QTest::addColumn<bool>("shared");

    QTest::newRow("no form shared")
        << QList<QByteArray> {"the\ncat\n", "dog\n"} << QStringList() << false;
    QTest::newRow("a form in two lists")
        << QList<QByteArray> {"the\ncat\n", "cat\ndog\n"} << QStringList() << true;
    QTest::newRow("a listed form also ignored")
        << QList<QByteArray> {"the\ncat\n", "dog\n"} << QStringList {"the"} << true;
    // "bird" is in both lists but not in the text, so there is no token to count twice and both
    // ways of counting agree.
    QTest::newRow("a shared form that no text holds")
        << QList<QByteArray> {"the\nbird\n", "bird\ndog\n"} << QStringList() << false;
}

void TestStats::coverageOfPairsDiffersWhenFormsAreShared()
{
    QFETCH(QList<QByteArray>, lists);
    QFETCH(QStringList, ignore);
    QFETCH(bool, shared);
    TestWorkspace ws;
    buildTables(ws, lists, QSet<QString>(ignore.begin(), ignore.end()));
    profile(ws, "1.txt", "The cat sat on the mat. The dog ate the cat food!");
    QVERIFY(build(ws).isEmpty());
    // Fills lit_coverage, which counts a form once; the next call fills lit_coverage_pairs, which
    // counts it per list entry.
    StatsLiteral::coverage(*ws.db);
    StatsLiteral::coverageOfPairs(*ws.db);
    using StatsLiteral::dump;
    QCOMPARE(dump(*ws.db, "stats_coverage"), dump(*ws.db, "lit_coverage"));
    // Checked in both directions: the two counts have to differ when a form of the text is shared,
    // and agree when none is. A comparison that could not tell them apart would fail on the shared
    // rows.
    QCOMPARE(dump(*ws.db, "lit_coverage") != dump(*ws.db, "lit_coverage_pairs"), shared);
}

void TestStats::frequencyColumnsFollowInputFileRows_data()
{
    QTest::addColumn<QStringList>("order");
    QTest::newRow("in the order of their paths") << QStringList {"a.txt", "b.txt", "empty.txt"};
    QTest::newRow("the last one clicked first") << QStringList {"empty.txt", "b.txt", "a.txt"};
}

// Both data rows expect the same tables. In the second, empty.txt is registered and profiled first
// but still has to come last, in the rows and in the text columns, because its path sorts last.
void TestStats::frequencyColumnsFollowInputFileRows()
{
    QFETCH(QStringList, order);
    TestWorkspace ws;
    buildTables(ws, {"cat\tcats\n"});
    const QHash<QString, QString> texts {
        {"a.txt", "cats cat"}, {"b.txt", "cat dog"}, {"empty.txt", "..."}};
    // Registered before any is profiled, as a double-click registers it.
    DBManager(*ws.db).get_user_file_id(ws.path(order.first()));
    for (const QString &name : order)
        profile(ws, name, texts.value(name));
    QVERIFY(build(ws).isEmpty());
    // An empty text has its row of zeros, and so its column a row.
    QCOMPARE(cells(ws, "stats_input_files"),
             (QStringList {"a 2 2 0 1 1", "b 2 2 0 2 1", "empty 0 0 0 0 0", "TOTAL 4 4 0 3 null"}));
    // The three last figures are the texts a, b and empty in that order. Headword cat, below, adds
    // up its forms: 2 in a and 1 in b make 3.
    QCOMPARE(cells(ws, "stats_types"),
             (QStringList {"cat cat 1 2 2 1 1 0", "cats cat 1 1 1 1 0 0", "dog dog 3 1 1 0 1 0"}));
    QCOMPARE(cells(ws, "stats_headwords"), (QStringList {"cat 0 3 2 2 1 0", "dog 2 1 1 0 1 0"}));
    // Maps the number of each text column to the name and full path of its text, so it has to keep
    // the same order as the columns above.
    QCOMPARE(cells(ws, "stats_text_columns"),
             (QStringList {"1 a " + ws.path("a.txt"), "2 b " + ws.path("b.txt"),
                           "3 empty " + ws.path("empty.txt")}));
}

// A row gives a number of texts, the types found in just so many, and the distinct headwords of
// those types. cat, dog and dogs are each in one text and have two headwords. The headword dog
// occurs in two texts, but there is no row for 2, since the range is that of the form.
void TestStats::rangeWorkedExample()
{
    TestWorkspace ws;
    buildTables(ws, {"dog\tdogs\n"});
    profile(ws, "a.txt", "the cat");
    profile(ws, "b.txt", "the dog");
    profile(ws, "c.txt", "the dogs");
    QVERIFY(build(ws).isEmpty());
    QCOMPARE(cells(ws, "stats_range"), (QStringList {"1 3 2", "3 1 1", "TOTAL 4 3"}));
}

// Rows are sorted by path, so b/third comes before z/first, unlike the order of profiling or of
// bare names. The last figure fits (types - 1) / (tokens - 1): first has 5/9 = 0.56, third 2/2 =
// 1, and a single token gives 0 instead of a division by zero.
void TestStats::inputFileRatiosAndOrder()
{
    TestWorkspace ws;
    buildTables(ws, {"a\tb\n"});
    QDir(ws.path({})).mkpath("z");
    QDir(ws.path({})).mkpath("b");
    profile(ws, "z/first.txt", "a b c d e f a b c d");
    profile(ws, "b/second.txt", "one");
    profile(ws, "b/third.txt", "every token differs");
    QVERIFY(build(ws).isEmpty());
    QCOMPARE(cells(ws, "stats_input_files"),
             (QStringList {"second 1 1 0 1 0", "third 3 3 0 3 1", "first 6 10 0 5 0.56",
                           "TOTAL 10 14 0 9 null"}));
}

// List 1 has 4 + 2 + 4 = 10 forms in 3 families. Each ignored word is its own headword, hence 5
// and 5, and the ignored words take level 4 after the three lists. No text is needed, as only the
// lists are counted.
void TestStats::levelListSizes()
{
    TestWorkspace ws;
    buildTables(ws,
                {"go\tgoes\twent\tgone\ncat\tcats\ndog\tdogs\tdoggy\tdogged\n", "sun\n", "moon\n"},
                {"a", "b", "c", "d", "e"});
    QVERIFY(build(ws).isEmpty());
    QCOMPARE(cells(ws, "stats_level_lists"),
             (QStringList {"1_list 1 10 0 3", "2_list 2 1 0 1", "3_list 3 1 0 1",
                           "ignore_list 4 5 0 5", "TOTAL  17 0 10"}));
}

void TestStats::nothingProfiled()
{
    TestWorkspace ws;
    buildTables(ws, {"cat\n"});
    QVERIFY(build(ws).isEmpty());
    // Without tokens the shares are 0 in the coverage table, but the sums over no texts are null
    // in the input file and range tables below.
    QCOMPARE(cells(ws, "stats_coverage"),
             (QStringList {"out_of_list 3 0 0 0 0 0 0 0 0 0", "TOTAL  0 0 0 0 0 0 0 0 0"}));
    QCOMPARE(cells(ws, "stats_input_files"), QStringList {"TOTAL null null null null null"});
    QCOMPARE(cells(ws, "stats_range"), QStringList {"TOTAL null null"});
    QCOMPARE(cells(ws, "stats_level_lists"), (QStringList {"1_list 1 1 0 1", "TOTAL  1 0 1"}));
    QCOMPARE(cells(ws, "stats_types"), QStringList());
    // With no text there are no text columns: row_id, type, headword, level, frequency and range
    // are what remains.
    QCOMPARE(ws.db->query("PRAGMA table_info(stats_types)").size(), 6);
    QCOMPARE(cells(ws, "stats_text_levels"), QStringList {"TOTAL 0 null null null null null"});
}

void TestStats::equalsThePlainSql_data()
{
    QTest::addColumn<bool>("ignoreCase");
    QTest::newRow("case ignored") << true;
    QTest::newRow("case kept") << false;
}

void TestStats::equalsThePlainSql()
{
    QFETCH(bool, ignoreCase);
    TestWorkspace ws;
    // A static setting, so it is made before lists and texts are stored and holds for both.
    Settings::IGNORE_CASE = ignoreCase;
    // The fixed seed gives the same texts on each run, so a difference found once can be found
    // again.
    QRandomGenerator random(20261215);
    // A vocabulary with capitals, non-ASCII letters and forms in several lists.
    QStringList words;
    // The number gives two letters and a w: 30 is "bew". 77 is divisible by 7 and 11 and becomes
    // "Czwé". The Ü is put in front after the capital is set, so 91 becomes "ÜDnw" with two
    // capitals.
    for (int i = 0; i < 240; ++i) {
        QString w = QString(QChar('a' + i / 26)) + QChar('a' + i % 26) + QStringLiteral("w");
        if (i % 7 == 0)
            w[0] = w[0].toUpper();
        if (i % 11 == 0)
            w += QStringLiteral("é");
        if (i % 13 == 0)
            w.prepend(QStringLiteral("Ü"));
        words << w;
    }
    QList<QByteArray> lists {{}, {}, {}};
    for (int i = 0; i < 150; ++i) {
        // Families of up to three forms; a fifth of the forms stand in two lists.
        const int list = i % 3;
        QStringList family {words[i]};
        if (i % 4 == 0)
            family << words[(i * 7 + 3) % 240];
        if (i % 5 == 0)
            family << words[(i + 160) % 240];
        // Tabs join the forms of a family, with the headword first, and a newline ends it.
        lists[list] += family.join('\t').toUtf8() + '\n';
        // For i = 6, "agw" stands alone in the first list, and the second gets the family "AGW",
        // "agw". The same form then has two lists and two spellings of its headword.
        if (i % 5 == 1)
            lists[(list + 1) % 3] += words[i].toUpper().toUtf8() + '\t' + words[i].toUtf8() + '\n';
    }
    // words[5] is also in a list, so a form that is both listed and ignored occurs. "Zq" is not in
    // the vocabulary, so no text has it.
    buildTables(ws, lists, {words[200], words[201], QStringLiteral("Zq"), words[5]});
    for (int t = 0; t < 300; ++t) {
        QStringList tokens;
        // From 0 to 59 tokens, so a text may be empty.
        const int n = random.bounded(0, 60);
        for (int k = 0; k < n; ++k) {
            // The sum of two draws runs from 0 to 239 and favours the middle, which gives the
            // words unequal frequencies. One draw over the whole range would make them much alike.
            QString w = words[random.bounded(0, 120) + random.bounded(0, 121)];
            if (random.bounded(0, 6) == 0)
                w = w.toUpper();
            tokens << w;
        }
        // The number is padded to three digits, so the order of the paths is the order of
        // profiling. Commas in every other text add marks between the words.
        profile(ws, QStringLiteral("text_%1.txt").arg(t, 3, 10, QLatin1Char('0')),
                tokens.join(t % 2 ? QStringLiteral(", ") : QStringLiteral(" ")));
    }
    // The editor's own text stands beside the files.
    DBManager manager(*ws.db);
    // Has each of the 240 words once, so none is missing from the corpus whatever the random draws
    // left out.
    manager.add_file_to_db_profile_table(
        ProfileSettings::fromStore(),
        manager.get_user_file_id(FileHashTableManager::viewerInlineData()), words.join(' '));

    QCOMPARE(build(ws), QStringList());
    StatsLiteral::all(*ws.db);

    using StatsLiteral::dump;
    QCOMPARE(dump(*ws.db, "stats_input_files"), dump(*ws.db, "lit_input_files"));
    QCOMPARE(dump(*ws.db, "stats_level_lists"), dump(*ws.db, "lit_level_lists"));
    QCOMPARE(dump(*ws.db, "stats_range"), dump(*ws.db, "lit_range"));
    // The columns are taken by name from the built table, so the order of columns in
    // lit_text_levels, or further ones in it, do not matter.
    QStringList textLevelColumns;
    for (const Row &c : ws.db->query("PRAGMA table_info(stats_text_levels)"))
        textLevelColumns << c.value("name").toString();
    // row_id, name and tokens, then one share per list, then the ignored and off-list shares and
    // the two thresholds.
    QCOMPARE(textLevelColumns.size(), 3 + 3 + 4);
    QCOMPARE(dump(*ws.db, "stats_text_levels"),
             dump(*ws.db, "(SELECT " + textLevelColumns.join(", ") + " FROM lit_text_levels)"));
    // Short texts reach the thresholds, long ones mostly do not.
    QVERIFY(ws.db->scalar("SELECT COUNT(*) FROM stats_text_levels WHERE lists_for_95 > 0").toInt()
            > 0);
    QVERIFY(
        ws.db->scalar("SELECT COUNT(*) FROM stats_text_levels WHERE lists_for_95 IS NULL").toInt()
        > 0);

    QCOMPARE(dump(*ws.db, "stats_coverage"), dump(*ws.db, "lit_coverage"));
    // The corpus shares forms between lists: counted per list entry, the
    // tokens would come out more than the corpus has.
    QVERIFY(dump(*ws.db, "lit_coverage") != dump(*ws.db, "lit_coverage_pairs"));
    QCOMPARE(ws.db->scalar("SELECT tokens FROM stats_coverage WHERE list_name = 'TOTAL'"),
             ws.db->scalar("SELECT tokens FROM stats_input_files WHERE file_name = 'TOTAL'"));
    QVERIFY(ws.db->scalar("SELECT COUNT(*) FROM stats_coverage").toInt() >= 5);

    // Equal frequencies come in any order: the rows are compared sorted, and
    // the frequencies must not grow in row order.
    const auto withoutRowId = [](QStringList rows) {
        for (QString &row : rows)
            row = row.section(QLatin1Char('|'), 1);
        return rows;
    };
    // The type breaks ties, so both tables are dumped in one definite order.
    const QString order = "freq DESC, type";
    QCOMPARE(withoutRowId(dump(*ws.db, "stats_types", order)),
             withoutRowId(dump(*ws.db, "lit_types", order)));
    QCOMPARE(dump(*ws.db, "temp_token_counts", "token_lc, file_id"),
             dump(*ws.db, "lit_token_counts", "token_lc, file_id"));
    // A headword whose forms stand at different levels takes the level of
    // any of its rows.
    const auto allButLevel = [&](const QString &table) {
        QStringList columns;
        for (const Row &c : ws.db->query("PRAGMA table_info(" + table + ")")) {
            if (c.value("name") != "level" && c.value("name") != "row_id")
                columns << c.value("name").toString();
        }
        return "(SELECT " + columns.join(", ") + " FROM " + table + ")";
    };
    QCOMPARE(dump(*ws.db, allButLevel("stats_headwords"), "freq DESC, headword"),
             dump(*ws.db, allButLevel("lit_headwords"), "freq DESC, headword"));
    QCOMPARE(dump(*ws.db, allButLevel("temp_headword_counts"), "headword, file_id"),
             dump(*ws.db, allButLevel("lit_headword_counts"), "headword, file_id"));
    // The level left out above is checked here: a profile row with the same headword and level has
    // to exist. Rows at file_offset 0 do not count as proof.
    for (const QString table : {"stats_headwords", "temp_headword_counts"}) {
        QCOMPARE(ws.db
                     ->scalar("SELECT COUNT(*) FROM " + table
                              + " AS s WHERE NOT EXISTS "
                                "(SELECT 1 FROM profile AS p WHERE p.headword = s.headword "
                                "AND p.level = s.level AND p.file_offset != 0)")
                     .toInt(),
                 0);
    }
    // The frequencies read in row order have to equal the same frequencies sorted downwards, which
    // leaves the order among equals open.
    for (const QString table : {"stats_types", "stats_headwords"}) {
        QCOMPARE(ws.db->query("SELECT freq FROM " + table + " ORDER BY row_id"),
                 ws.db->query("SELECT freq FROM " + table + " ORDER BY freq DESC"));
    }
    QVERIFY(ws.db->scalar("SELECT COUNT(*) FROM stats_types").toInt() > 100);
}

// The rows of text a now lie on both sides of those of b. A count that took each change of file_id
// for a new text would find a twice and give cat a range of 3.
void TestStats::rowsOfATextApartCountOnce()
{
    TestWorkspace ws;
    buildTables(ws, {"cat\tcats\n"});
    profile(ws, "a.txt", "cat dog cats");
    profile(ws, "b.txt", "cat bird");
    // Rows of the first text stored again after the second one's.
    ws.db->exec("INSERT INTO profile SELECT token, token_lc, pos, headword, file_id, "
                "file_offset + 100, level, token_ws FROM profile WHERE file_offset > 0 AND "
                "file_id = (SELECT file_id FROM file_ids WHERE file_name = 'a')");
    QCOMPARE(build(ws), QStringList());
    StatsLiteral::all(*ws.db);
    using StatsLiteral::dump;
    QCOMPARE(dump(*ws.db, "stats_input_files"), dump(*ws.db, "lit_input_files"));
    QCOMPARE(dump(*ws.db, "stats_range"), dump(*ws.db, "lit_range"));
    QCOMPARE(dump(*ws.db, "temp_token_counts", "token_lc, file_id"),
             dump(*ws.db, "lit_token_counts", "token_lc, file_id"));
    // cat is in both texts; cats, dog and bird in one each. The headword cat belongs to cat and
    // cats, so it counts in both rows, and TOTAL adds the rows up to 4 though there are three
    // headwords.
    QCOMPARE(cells(ws, "stats_range"), (QStringList {"1 3 3", "2 1 1", "TOTAL 4 4"}));
    // Six tokens of three types: 2/5 = 0.4.
    QCOMPARE(cells(ws, "stats_input_files").first(), QStringLiteral("a 3 6 0 2 0.4"));
}

void TestStats::workRowsAroundAnInsertsWorth_data()
{
    // The work tables' rows go many to an INSERT: a last INSERT short of a
    // whole one, none, or of one row.
    QTest::addColumn<int>("types");
    // With 64 rows to an INSERT, 63 falls short, 64 leaves nothing over and 65 leaves one row; 128
    // and 129 repeat the last two cases after a second whole INSERT.
    for (const int types : {1, 63, 64, 65, 128, 129})
        QTest::addRow("%d types", types) << types;
}

void TestStats::workRowsAroundAnInsertsWorth()
{
    QFETCH(int, types);
    TestWorkspace ws;
    // The first two words made below share this headword, so from two types on there is one
    // headword row fewer than token rows.
    buildTables(ws, {"waa\twab\n"});
    // Every type once, so one row each, in the order of the type list;
    // letters only, whatever the tokens' definition.
    QStringList words;
    // Two letters count in base 26: 0 gives "waa", 1 "wab" and 128 "wey".
    for (int i = 0; i < types; ++i)
        words << QStringLiteral("w") + QChar('a' + i / 26) + QChar('a' + i % 26);
    profile(ws, "a.txt", words.join(' '));
    // An empty text adds a column to the wide tables but no row to the work tables.
    profile(ws, "b.txt", QString());
    QCOMPARE(build(ws), QStringList());
    StatsLiteral::all(*ws.db);
    using StatsLiteral::dump;
    QCOMPARE(ws.db->scalar("SELECT COUNT(*) FROM temp_token_counts").toInt(), types);
    QCOMPARE(dump(*ws.db, "temp_token_counts", "token_lc, file_id"),
             dump(*ws.db, "lit_token_counts", "token_lc, file_id"));
    QCOMPARE(dump(*ws.db, "temp_headword_counts", "headword, file_id"),
             dump(*ws.db, "lit_headword_counts", "headword, file_id"));
    // Work rows have to be stored in the order of the type list. Both columns are read under the
    // name t, so the two results can be compared as they stand.
    QCOMPARE(ws.db->query("SELECT token_lc AS t FROM temp_token_counts ORDER BY rowid"),
             ws.db->query("SELECT type AS t FROM stats_types ORDER BY row_id"));
}

void TestStats::tooManyTextsForColumns()
{
    TestWorkspace ws;
    buildTables(ws, {"cat\n"});
    profile(ws, "t.txt", "cat dog");
    // A new value of -1 only asks for the limit and leaves it unchanged.
    const int limit = sqlite3_limit(ws.db->handle(), SQLITE_LIMIT_COLUMN, -1);
    FileHashTableManager files(*ws.db);
    // Registering is enough, as a text without a profile still wants a column. With t.txt there
    // are limit + 1 texts, more than a table can have columns.
    for (int i = 0; i < limit; ++i)
        files.add_value_to_db(ws.path(QStringLiteral("more/%1.txt").arg(i)));
    // A table of an earlier update would show figures of other texts.
    ws.db->exec("CREATE TABLE stats_types (row_id INTEGER PRIMARY KEY, type TEXT)");
    const QStringList warnings = build(ws);
    QCOMPARE(warnings,
             QStringList {WideTables::tooManyTextsText(limit + 1, WideTables::maxTexts(*ws.db))});
    // Too many texts is a warning and not a failure: the two wide tables are gone, the old
    // stats_types included, and the other tables are still built.
    QVERIFY(!ws.db->tableExists("stats_types"));
    QVERIFY(!ws.db->tableExists("stats_headwords"));
    QCOMPARE(ws.db->scalar("SELECT tokens FROM stats_coverage WHERE list_name = 'TOTAL'").toInt(),
             2);
    // One column per list, not per text: still built, with a row for every
    // registered text (those never profiled are empty).
    const QStringList levels = cells(ws, "stats_text_levels");
    // One row for each of the limit + 1 texts, and TOTAL. The paths in more/ sort before t.txt, so
    // index limit is t and the last row follows it.
    QCOMPARE(levels.size(), limit + 2);
    QCOMPARE(levels.first(), QStringLiteral("0 0 null null null null null"));
    QCOMPARE(levels.mid(limit),
             (QStringList {"t 2 50 0 50 null null", "TOTAL 2 50 0 50 null null"}));
}

void TestStats::failedUpdateKeepsEveryTable_data()
{
    QTest::addColumn<bool>("full");
    // The primary result code expected. Running out of pages and a missing table stop the build at
    // different places, and both have to leave the tables as they were.
    QTest::addColumn<int>("code");
    QTest::newRow("a generic SQL error (a table gone)") << false << SQLITE_ERROR;
    QTest::newRow("a full database") << true << SQLITE_FULL;
}

void TestStats::failedUpdateKeepsEveryTable()
{
    QFETCH(bool, full);
    QFETCH(int, code);
    TestWorkspace ws;
    buildTables(ws, {"cat\n"});
    profile(ws, "t.txt", QStringLiteral("cat dog bird fish ").repeated(2000) + "yak");
    QVERIFY(build(ws).isEmpty());
    // More types than before: the tables need pages that are not free.
    QStringList many;
    // Digits become letters, so 36 gives "wxxya". Some numbers fall together, such as 0 and 1,
    // which both give "wxy", so there are fewer than 3000 types, but still far more than the five
    // of the first text.
    for (int i = 0; i < 3000; ++i)
        many << QStringLiteral("w%1").arg(i, 0, 36).replace(QRegularExpression("\\d"), "x")
                + QString::number(i, 26).replace(QRegularExpression("\\d"), "y");
    profile(ws, "u.txt", many.join(' '));
    const auto allCells = [&] {
        QMap<QString, QStringList> out;
        for (const StatsTables::Table &t : StatsTables::tables())
            out.insert(t.name, cells(ws, t.name));
        return out;
    };
    // Taken after u.txt is stored but before it is counted, so a table rebuilt and not taken back
    // would differ from it.
    const QMap<QString, QStringList> before = allCells();
    // Read after the new text is stored. With this as the maximum the file cannot grow by a single
    // page.
    const int pages = ws.db->scalar("PRAGMA page_count").toInt();
    // The coverage table reads the lists after the first two tables are
    // built: those must be taken back too.
    if (full)
        ws.db->exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
    else
        ws.db->exec("ALTER TABLE level_lists RENAME TO lists_away");
    // Stays 0 if nothing is thrown, so a build that wrongly succeeds fails the comparison of
    // codes.
    int thrown = 0;
    try {
        // In one transaction, as the window updates: the builders' own
        // transactions nest in it.
        Transaction tx(*ws.db);
        // If this throws, commit() is skipped and tx is destroyed before the handler runs. The
        // limit and the table name are then put back outside the transaction.
        build(ws);
        tx.commit();
    } catch (const SqliteError &e) {
        thrown = e.primaryCode();
    }
    if (full)
        ws.db->exec("PRAGMA max_page_count = 1073741823");
    else
        ws.db->exec("ALTER TABLE lists_away RENAME TO level_lists");
    QCOMPARE(thrown, code);
    QCOMPARE(allCells(), before);
    // The same connection has to be usable after the failure. The new build counts both texts,
    // which with TOTAL makes three rows.
    QVERIFY(build(ws).isEmpty());
    QCOMPARE(ws.db->scalar("SELECT COUNT(*) FROM stats_input_files").toInt(), 3);
}

namespace {

// A text of the given number of tokens at each level, with lists "a", "b"
// and "c", the ignored word "n" and the off-list word "z".
QString textOf(const QVector<int> &perLevel)
{
    // The position of a word is the index of its level in perLevel, so perLevel may have at most
    // five entries. Fewer are fine: the levels left out get no tokens.
    const QStringList words {"a", "b", "c", "n", "z"};
    QStringList tokens;
    for (int level = 0; level < perLevel.size(); ++level) {
        for (int i = 0; i < perLevel[level]; ++i)
            tokens << words[level];
    }
    return tokens.join(' ');
}

} // namespace

void TestStats::textLevelsThresholds_data()
{
    QTest::addColumn<QVector<int>>("perLevel"); // lists 1 to 3, ignored, off-list
    QTest::addColumn<QString>("expected");
    // Ignored words count as known: 18 + 1 of 20 is 95 %. The one off-list token keeps 98 % out of
    // reach of any list.
    QTest::newRow("exactly 95 % with list 1, 98 % not reached")
        << QVector<int> {18, 0, 0, 1, 1} << "t 20 90 0 0 5 5 1 null";
    QTest::newRow("exactly 95 % and 98 % with lists 2 and 3")
        << QVector<int> {90, 5, 3, 0, 2} << "t 100 90 5 3 0 2 2 3";
    // 19000 of 20001 is 94.995 %, shown rounded as 95.00.
    QTest::newRow("just below 95 % though the share shows 95.00")
        << QVector<int> {19000, 1001, 0, 0, 0} << "t 20001 95 5 0 0 0 2 2";
    QTest::newRow("no list reaches either")
        << QVector<int> {5, 3, 0, 0, 2} << "t 10 50 30 0 0 20 null null";
    // 49 of 50 is 98 %. List 1 has no token here, but the answer is still 1, the smallest number
    // of lists there can be.
    QTest::newRow("ignored words alone count as known, from list 1")
        << QVector<int> {0, 0, 0, 49, 1} << "t 50 0 0 0 98 2 1 1";
    // Two lists reach 66.67 %, three the whole text, although the rounded shares add up to only
    // 99.99.
    QTest::newRow("a third of the tokens at each list")
        << QVector<int> {1, 1, 1, 0, 0} << "t 3 33.33 33.33 33.33 0 0 3 3";
}

void TestStats::textLevelsThresholds()
{
    QFETCH(QVector<int>, perLevel);
    QFETCH(QString, expected);
    TestWorkspace ws;
    buildNamedTables(ws, {{"A", "a\n"}, {"B", "b\n"}, {"C", "c\n"}}, {"n"});
    profile(ws, "t.txt", textOf(perLevel));
    QVERIFY(build(ws).isEmpty());
    // The text's row comes before TOTAL. value() gives an empty string if there is no row, so the
    // comparison fails without reading past the end.
    QCOMPARE(cells(ws, "stats_text_levels").value(0), expected);
    QCOMPARE(ws.db->scalar("SELECT typeof(level_1_per) FROM stats_text_levels").toString(),
             QStringLiteral("real"));
}

void TestStats::textLevelsRowsAndTotal()
{
    TestWorkspace ws;
    buildNamedTables(ws, {{"A", "a\n"}, {"B", "b\n"}, {"C", "c\n"}}, {"n"});
    QDir(ws.path({})).mkpath("z");
    QDir(ws.path({})).mkpath("b");
    profile(ws, "z/first.txt", textOf({19, 0, 0, 0, 1}));
    profile(ws, "b/second.txt", textOf({0, 1, 0, 0, 0}));
    profile(ws, "b/empty.txt", "... !");
    // The editor's own text is a row, as in the input file table.
    DBManager manager(*ws.db);
    manager.add_file_to_db_profile_table(
        ProfileSettings::fromStore(),
        manager.get_user_file_id(FileHashTableManager::viewerInlineData()), "a a a a");
    QVERIFY(build(ws).isEmpty());
    // TOTAL is worked out from the tokens and is no mean of the shares: a has 19 + 4 of 25 = 92 %,
    // b and z one each = 4 %. Lists 1 and 2 reach 96 %, enough for 95 but not for 98. The empty
    // text has null shares, as there is nothing to divide by.
    QCOMPARE(cells(ws, "stats_text_levels"),
             (QStringList {"empty 0 null null null null null null null", "second 1 0 100 0 0 0 2 2",
                           "first 20 95 0 0 0 5 1 null", "viewer_inline_data 4 100 0 0 0 0 1 1",
                           "TOTAL 25 92 4 0 0 4 2 null"}));
    QCOMPARE(ws.db->query("SELECT file_name FROM stats_text_levels WHERE file_name != 'TOTAL'"),
             ws.db->query("SELECT file_name FROM stats_input_files WHERE file_name != 'TOTAL'"));
    QStringList columns;
    for (const Row &c : ws.db->query("PRAGMA table_info(stats_text_levels)"))
        columns << c.value("name").toString() + ' ' + c.value("type").toString();
    QCOMPARE(columns,
             (QStringList {"row_id INTEGER", "file_name TEXT", "tokens INT", "level_1_per REAL",
                           "level_2_per REAL", "level_3_per REAL", "ignore_per REAL",
                           "off_list_per REAL", "lists_for_95 INT", "lists_for_98 INT"}));
}

// With no list there are no level columns. The whole text is ignored words, yet both thresholds
// stay null, because there is no list number to name.
void TestStats::textLevelsWithoutLists()
{
    TestWorkspace ws;
    buildTables(ws, {}, {"n"});
    profile(ws, "t.txt", "n n n");
    QVERIFY(build(ws).isEmpty());
    QCOMPARE(cells(ws, "stats_text_levels"),
             (QStringList {"t 3 100 0 null null", "TOTAL 3 100 0 null null"}));
}

void TestStats::thresholdRule_data()
{
    QTest::addColumn<QVector<qint64>>("lists");
    QTest::addColumn<qint64>("ignored");
    QTest::addColumn<qint64>("tokens");
    QTest::addColumn<int>("for95");
    QTest::addColumn<int>("for98"); // 0 for none
    QTest::addColumn<QString>("line");
    QTest::newRow("exactly at both") << QVector<qint64> {95, 3} << qint64(0) << qint64(100) << 1
                                     << 2 << "95% coverage with list 1; 98% with lists 1–2";
    QTest::newRow("one token short of 98") << QVector<qint64> {95, 2} << qint64(0) << qint64(100)
                                           << 1 << 0 << "95% coverage with list 1; 98% not reached";
    QTest::newRow("none reached") << QVector<qint64> {50, 10} << qint64(4) << qint64(100) << 0 << 0
                                  << "95% coverage not reached; 98% not reached";
    // List 1 with the ignored words makes 68, list 2 brings it to 98 and so reaches both at once.
    // The empty third list must not raise the answer.
    QTest::newRow("ignored words make up the rest")
        << QVector<qint64> {60, 30, 0} << qint64(8) << qint64(100) << 2 << 2
        << "95% coverage with lists 1–2; 98% with lists 1–2";
    QTest::newRow("no lists") << QVector<qint64> {} << qint64(100) << qint64(100) << 0 << 0
                              << "95% coverage not reached; 98% not reached";
    // Nothing is reached in an empty text, and its summary is an empty line instead of "not
    // reached".
    QTest::newRow("no tokens") << QVector<qint64> {0} << qint64(0) << qint64(0) << 0 << 0 << "";
}

void TestStats::thresholdRule()
{
    QFETCH(QVector<qint64>, lists);
    QFETCH(qint64, ignored);
    QFETCH(qint64, tokens);
    QFETCH(int, for95);
    QFETCH(int, for98);
    QFETCH(QString, line);
    // An empty optional means that no number of lists is enough. It can be read as 0 below, since
    // a real answer starts at 1.
    const auto k95 = CoverageThresholds::lists_for(lists, ignored, tokens, 95);
    const auto k98 = CoverageThresholds::lists_for(lists, ignored, tokens, 98);
    QCOMPARE(k95.value_or(0), for95);
    QCOMPARE(k98.value_or(0), for98);
    // tokens is passed along because two empty optionals alone do not tell a text without tokens
    // from one that misses both thresholds.
    QCOMPARE(CoverageThresholds::summary(k95, k98, tokens), line);
}

// Makes a main() with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestStats)
#include "tst_stats.moc"
