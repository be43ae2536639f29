// Shards of lexoria-batch merged by lexoria-batch --merge, with SQLite or
// DuckDB, give the files of one run over the whole corpus byte for byte, and
// unlike or incomplete shards are refused.

#include "BatchInProcess.h"
#include "ProgramRun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <unistd.h>

namespace {

using Run = ProgramRun;

// The batch's command in this process; the wrapper script, and a merge as
// another user, start the program itself.
Run runBatch(const QStringList &arguments, const QString &workingDirectory = QString())
{
    return runBatchInProcess(QStringList {"--quiet"} + arguments, workingDirectory);
}

enum class Engine { Sqlite, DuckDb };

QStringList mergeArguments(const QString &out, const QStringList &shards, Engine engine)
{
    QStringList arguments {"--merge", out};
    if (engine == Engine::DuckDb)
        arguments << "--engine"
                  << "duckdb"
                  << "--duckdb" << LEXORIA_DUCKDB_DIR;
    return arguments + QStringList {"--"} + shards;
}

Run merge(const QString &out, const QStringList &shards, Engine engine = Engine::Sqlite,
          const QString &workingDirectory = QString())
{
    return runBatch(mergeArguments(out, shards, engine), workingDirectory);
}

// merge-shards.sh, which calls the lexoria-batch under test.
Run mergeScript(const QString &out, const QStringList &shards,
                const QString &workingDirectory = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LEXORIA_BATCH", LEXORIA_BATCH);
    return runProgram("bash", QStringList {LEXORIA_MERGE_SCRIPT, out} + shards, environment,
                      workingDirectory);
}

QByteArray bytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("(no file ") + path.toUtf8() + ')';
    return file.readAll();
}

// Every file of `merged` holds the bytes of the file of that name in
// `single`, and `single` holds no other file but the two tables with a
// column per text, which a merge does not write.
void compareFolders(const QString &merged, const QString &single)
{
    QStringList expected = QDir(single).entryList(QDir::Files, QDir::Name);
    expected.removeAll("Input File Type Stats.tsv");
    expected.removeAll("Input File Headword Stats.tsv");
    QCOMPARE(
        QDir(merged).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
        expected);
    for (const QString &file : qAsConst(expected)) {
        const QByteArray one = bytes(QDir(single).filePath(file));
        QVERIFY2(one.count('\n') > 3, qPrintable(file));
        QVERIFY2(bytes(QDir(merged).filePath(file)) == one, qPrintable(file));
    }
}

void write(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A fresh copy of a shard's folder.
QString copyShard(const QString &shard, const QString &copy)
{
    QDir(copy).removeRecursively();
    QDir().mkpath(copy);
    for (const QString &name : QDir(shard).entryList(QDir::Files | QDir::Hidden))
        QFile::copy(QDir(shard).filePath(name), QDir(copy).filePath(name));
    return copy;
}

// Gives a shard's file other bytes and its manifest their checksum (and
// `rows`, unless negative), as one who edits a shard by hand would.
void forge(const QString &shard, const QString &name, const QByteArray &text, int rows = -1)
{
    const QString path = QDir(shard).filePath(name);
    QFile::remove(path);
    write(path, text);
    const QString manifestPath = QDir(shard).filePath("manifest.tsv");
    QString manifest = QString::fromUtf8(bytes(manifestPath));
    const QString sha = QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
    manifest.replace(
        QRegularExpression("\\nsha256:" + QRegularExpression::escape(name) + "\\t[0-9a-f]+\\n"),
        "\nsha256:" + name + "\t" + sha + "\n");
    if (rows >= 0)
        manifest.replace(
            QRegularExpression("\\nrows:" + QRegularExpression::escape(name) + "\\t\\d+\\n"),
            QStringLiteral("\nrows:%1\t%2\n").arg(name).arg(rows));
    QFile::remove(manifestPath);
    write(manifestPath, manifest.toUtf8());
}

// The rows of a table whose cells hold no tab nor line break, and back.
QList<QByteArrayList> rowsOf(const QByteArray &text)
{
    QList<QByteArrayList> rows;
    for (const QByteArray &line : text.split('\n')) {
        if (!line.isEmpty())
            rows << line.split('\t');
    }
    return rows;
}

QByteArray textOf(const QList<QByteArrayList> &rows)
{
    QByteArray text;
    for (const QByteArrayList &row : rows)
        text += row.join('\t') + '\n';
    return text;
}

} // namespace

Q_DECLARE_METATYPE(Engine)

// How a merge is asked for: the program with either engine, or the script.
enum class Merger { Sqlite, DuckDb, Script };
Q_DECLARE_METATYPE(Merger)

class TestShards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mergedEqualsOneRun_data();
    void mergedEqualsOneRun();
    void wrapperScript();
    void awkwardShardNames_data();
    void awkwardShardNames();
    void manyTextsInOneRun();
    void countedInMemoryAsMerged_data();
    void countedInMemoryAsMerged();
    void badShardOption_data();
    void badShardOption();
    void badMergeOptions_data();
    void badMergeOptions();
    void refused_data();
    void refused();
    void unreadableTextsLeftOut_data();
    void unreadableTextsLeftOut();
    void copiesAtTwoPlaces_data();
    void copiesAtTwoPlaces();
    void changedWhileMerging_data();
    void changedWhileMerging();
    void lockedShard();
    void unreadableShardFile();
    void contradictingShard_data();
    void contradictingShard();

private:
    // Lists and texts; every run of the test uses them.
    QStringList settings(bool caseSensitive, const QString &tokens = QString()) const;
    QString shardsOf(int n, bool caseSensitive, const QStringList &extra = {});
    QStringList shardFolders(int n, bool caseSensitive, const QStringList &extra = {});
    QString singleRun(bool caseSensitive, const QString &tokens);

    QTemporaryDir m_dir;
    QString m_base; // a folder whose path holds an apostrophe
    QStringList m_texts;
};

void TestShards::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_base = m_dir.filePath("O'Brien's \"corpus\"");
    // Forms that differ only in case stand in different lists, so that the
    // case setting changes levels and headwords within one type; "Rome" is
    // in a list only with a capital.
    write(m_base + "/lists/1_first.txt", "go\tgoes\twent\tgone\ncat\tcats\nthe\nand\n");
    write(m_base + "/lists/2_second.txt", "Rome\nanalysis\tanalyses\nhome\n");
    write(m_base + "/lists/3_empty.txt", "");
    write(m_base + "/ignore.txt", "um\nuh\n");

    // A few hundred texts in two folders, given in an order other than that
    // of their paths, one of them empty and one a single word; some names
    // hold a tab, a line break, a double quote or an apostrophe, which the
    // files must quote.
    const QStringList words {"the",      "The",  "cat",      "Cats",  "went",    "GONE",
                             "go",       "home", "Home",     "rome",  "Rome",    "analysis",
                             "analyses", "um",   "uh",       "zebra", "Zebra",   "quark",
                             "and",      "élan", "Ökonomie", "naïve", "\"cat\"", "don't"};
    const QStringList awkward {"tab\there", "say \"hi\"", "it's", "two\nlines"};
    QRandomGenerator random(24);
    for (int i = 0; i < 260; ++i) {
        QByteArray text;
        const int length = i == 17 ? 0 : i == 18 ? 1 : 5 + int(random.bounded(60));
        for (int w = 0; w < length; ++w)
            text += words.at(int(random.bounded(words.size()))).toUtf8()
                + (w % 9 == 8 ? ".\n" : " ");
        const QString folder = i % 3 == 0 ? QStringLiteral("b") : QStringLiteral("a");
        const QString name = i % 50 < awkward.size() ? awkward.at(i % 50) + QString::number(i)
                                                     : QStringLiteral("t%1").arg(i);
        const QString path = QStringLiteral("%1/texts/%2/%3.txt").arg(m_base, folder, name);
        write(path, text);
        m_texts.prepend(path);
    }
}

QStringList TestShards::settings(bool caseSensitive, const QString &tokens) const
{
    QStringList arguments {"--lists",
                           m_base + "/lists/1_first.txt",
                           m_base + "/lists/2_second.txt",
                           m_base + "/lists/3_empty.txt",
                           "--master",
                           "",
                           "--ignore",
                           m_base + "/ignore.txt"};
    if (caseSensitive)
        arguments << "--case-sensitive";
    if (!tokens.isEmpty())
        arguments << "--token-definition" << tokens;
    return arguments;
}

// Runs the N shards (last first, as a scheduler may) and returns their
// folder, holding 1 ... N.
QString TestShards::shardsOf(int n, bool caseSensitive, const QStringList &extra)
{
    const QString folder = m_dir.filePath(QStringLiteral("shards-%1-%2-%3")
                                              .arg(n)
                                              .arg(caseSensitive)
                                              .arg(qHash(extra.join(QString()))));
    for (int k = n; k >= 1; --k) {
        const QString out = QDir(folder).filePath(QString::number(k));
        if (QFile::exists(QDir(out).filePath("manifest.tsv")))
            continue;
        const Run run = runBatch(
            settings(caseSensitive) + extra
            + QStringList {"--shard", QStringLiteral("%1/%2").arg(k).arg(n), "--out", out, "--"}
            + m_texts);
        if (run.status != 0)
            qWarning() << run.err;
    }
    return folder;
}

// The N shards' folders, given in an order other than 1 ... N.
QStringList TestShards::shardFolders(int n, bool caseSensitive, const QStringList &extra)
{
    const QString folder = shardsOf(n, caseSensitive, extra);
    QStringList parts;
    for (int k = 1; k <= n; ++k)
        parts << QDir(folder).filePath(QString::number((k * 2) % n + 1));
    parts.removeDuplicates();
    for (int k = 1; k <= n; ++k) {
        if (!parts.contains(QDir(folder).filePath(QString::number(k))))
            parts << QDir(folder).filePath(QString::number(k));
    }
    return parts;
}

// The files of one run over every text, made once per setting.
QString TestShards::singleRun(bool caseSensitive, const QString &tokens)
{
    const QString single
        = m_dir.filePath(QStringLiteral("single-%1-%2").arg(caseSensitive).arg(qHash(tokens)));
    if (!QFile::exists(QDir(single).filePath("Texts.tsv"))) {
        const Run run = runBatch(settings(caseSensitive, tokens)
                                 + QStringList {"--long", "--out", single, "--"} + m_texts);
        if (run.status != 0)
            qWarning() << run.err;
    }
    return single;
}

void TestShards::mergedEqualsOneRun_data()
{
    QTest::addColumn<int>("shards");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QString>("tokens");
    QTest::addColumn<Engine>("engine");
    for (const Engine engine : {Engine::Sqlite, Engine::DuckDb}) {
        const char *name = engine == Engine::Sqlite ? "SQLite" : "DuckDB";
        for (const bool caseSensitive : {false, true}) {
            for (const int n : {1, 3, 7})
                QTest::addRow("%s, %d shards, %s", name, n,
                              caseSensitive ? "case-sensitive" : "ignoring case")
                    << n << caseSensitive << QString() << engine;
        }
        // Types with quotes and apostrophes, which the files must quote.
        QTest::addRow("%s, tokens with quotes", name) << 3 << false << "[^\\s.]+" << engine;
    }
}

void TestShards::mergedEqualsOneRun()
{
    QFETCH(int, shards);
    QFETCH(bool, caseSensitive);
    QFETCH(QString, tokens);
    QFETCH(Engine, engine);
    QStringList extra;
    if (!tokens.isEmpty())
        extra << "--token-definition" << tokens;
    const QString merged = m_dir.filePath(QStringLiteral("merged-%1-%2-%3-%4")
                                              .arg(shards)
                                              .arg(caseSensitive)
                                              .arg(qHash(tokens))
                                              .arg(int(engine)));
    const Run run = merge(merged, shardFolders(shards, caseSensitive, extra), engine);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    compareFolders(merged, singleRun(caseSensitive, tokens));
}

// The installed script is a thin wrapper: the same files, its usage line,
// and the program's refusals.
void TestShards::wrapperScript()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LEXORIA_BATCH", LEXORIA_BATCH);
    const auto script = [&](const QStringList &arguments) {
        return runProgram("bash", QStringList {LEXORIA_MERGE_SCRIPT} + arguments, environment);
    };
    const QString merged = m_dir.filePath("wrapped");
    Run run = script(QStringList {merged} + shardFolders(3, false));
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains("3 shards merged"), qPrintable(run.out));
    compareFolders(merged, singleRun(false, QString()));

    run = script({merged});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains("usage: merge-shards.sh OUT SHARD_DIR..."), qPrintable(run.err));
    run = script(QStringList {m_dir.filePath("wrapped-missing")} + shardFolders(3, false).mid(1));
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains("is missing"), qPrintable(run.err));
}

void TestShards::awkwardShardNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("decoy");
    QTest::addColumn<Merger>("merger");
    QTest::addColumn<bool>("relative");
    // Each would run "touch PWNED" if it reached a shell or the sqlite3
    // shell's ".import", end a quoted SQL string, or be read as an option or
    // a glob; shard 1's folder has the name, shards 2 and 3 the name and
    // their number, so that "a*" as a glob would take all three. A decoy
    // beside them, a copy of shard 3, is what the name matches as a glob.
    const QList<std::tuple<const char *, QString, QString>> names {
        {"pipe", "|touch PWNED;echo ", ""},
        {"dash", "--help", ""},
        {"dot", ".hidden", ""},
        {"apostrophe", "it's'; touch PWNED; '", ""},
        {"double quote", "say \"hi\"; touch PWNED", ""},
        {"semicolon", "a;touch PWNED;", ""},
        {"command substitution", "$(touch PWNED)`touch PWNED`", ""},
        {"tab", "tab\there", ""},
        {"line break", "line\n.shell touch PWNED\n", ""},
        {"star", "a*", ""},
        {"question mark", "a?", "ab"},
        {"brackets", "s[1]", "s1"},
    };
    const QList<QPair<const char *, Merger>> mergers {
        {"SQLite", Merger::Sqlite}, {"DuckDB", Merger::DuckDb}, {"script", Merger::Script}};
    for (const auto &[label, name, decoy] : names) {
        for (const auto &[how, merger] : mergers) {
            for (const bool relative : {true, false})
                QTest::addRow("%s, %s, %s", label, how, relative ? "relative" : "absolute")
                    << name << decoy << merger << relative;
        }
    }
}

// A folder's name is outside input: shards kept under such names, and an
// output folder of such a name, merge into the files of one run, and no
// command runs, whether the names are given as they are from the folder
// that holds them or as absolute paths.
void TestShards::awkwardShardNames()
{
    QFETCH(QString, name);
    QFETCH(QString, decoy);
    QFETCH(Merger, merger);
    QFETCH(bool, relative);
    const QString marker = "PWNED";
    const auto markers = [&]() {
        QStringList found;
        QDirIterator it(m_dir.path(), {marker}, QDir::AllEntries | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        if (QFileInfo::exists(QDir::current().filePath(marker)))
            found << QDir::current().filePath(marker);
        return found;
    };
    QVERIFY2(markers().isEmpty(), qPrintable(markers().join(", ")));

    // The shards are made under their names by runs in the folder that
    // holds them.
    const QString home = m_dir.filePath(QStringLiteral("awkward-%1").arg(qHash(name)));
    QDir().mkpath(home);
    QStringList shards;
    for (int k = 1; k <= 3; ++k) {
        const QString shard = k == 1 ? name : name + QString::number(k);
        shards << shard;
        if (QFile::exists(QDir(home).filePath(shard + "/manifest.tsv")))
            continue;
        const Run run = runBatch(
            settings(false)
                + QStringList {"--shard", QStringLiteral("%1/3").arg(k), "--out", shard, "--"}
                + m_texts,
            home);
        QVERIFY2(run.status == 0, qPrintable(run.err));
    }
    if (!decoy.isEmpty() && !QFile::exists(QDir(home).filePath(decoy))) {
        QDir().mkpath(QDir(home).filePath(decoy));
        const QDir third(QDir(home).filePath(shards.last()));
        for (const QString &file : third.entryList(QDir::Files))
            QVERIFY(QFile::copy(third.filePath(file), QDir(home).filePath(decoy + "/" + file)));
    }
    QVERIFY2(markers().isEmpty(), qPrintable(markers().join(", ")));

    QString out = name + "-merged";
    if (!relative) {
        out = QDir(home).filePath(out);
        for (QString &shard : shards)
            shard = QDir(home).filePath(shard);
    }
    QDir(QDir(home).filePath(name + "-merged")).removeRecursively();
    const Run run = merger == Merger::Script
        ? mergeScript(out, shards, home)
        : merge(out, shards, merger == Merger::Sqlite ? Engine::Sqlite : Engine::DuckDb, home);
    QVERIFY2(markers().isEmpty(), qPrintable(markers().join(", ")));
    QVERIFY2(run.status == 0, qPrintable(run.err));
    compareFolders(QDir(home).filePath(name + "-merged"), singleRun(false, QString()));
}

// Past the column limit a single run counts each text as it goes and makes
// its tables with the merge SQL: they must be those the shards give.
void TestShards::manyTextsInOneRun()
{
    // More texts than a table has columns, one of them empty.
    const QString folder = m_dir.filePath("many");
    const QStringList words {"the", "Cat", "went", "home", "Rome", "um", "zebra", "analyses"};
    for (int i = 0; i < 3000; ++i) {
        QByteArray text;
        for (int w = 0; w <= i % 7 && i != 1234; ++w)
            text += words.at((i + w * 3) % words.size()).toUtf8() + ' ';
        write(QDir(folder).filePath(QStringLiteral("%1/%2.txt").arg(i % 10).arg(i)), text);
    }
    const QString single = m_dir.filePath("many-single");
    Run run = runBatch(settings(true) + QStringList {"--long", "--out", single, "--", folder});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY2(run.err.contains("are skipped"), qPrintable(run.err));
    QStringList shards;
    for (int k = 1; k <= 3; ++k) {
        shards << m_dir.filePath(QStringLiteral("many-shard-%1").arg(k));
        run = runBatch(settings(true)
                       + QStringList {"--shard", QStringLiteral("%1/3").arg(k), "--out",
                                      shards.last(), "--", folder});
        QVERIFY2(run.status == 0, qPrintable(run.err));
    }
    for (const Engine engine : {Engine::Sqlite, Engine::DuckDb}) {
        const QString merged = m_dir.filePath(engine == Engine::Sqlite ? "many-merged-sqlite"
                                                                       : "many-merged-duckdb");
        run = merge(merged, shards, engine);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        compareFolders(merged, single);
    }
}

void TestShards::countedInMemoryAsMerged_data()
{
    QTest::addColumn<bool>("caseSensitive");
    QTest::newRow("ignoring case") << false;
    QTest::newRow("case-sensitive") << true;
}

// A single run past the column limit keeps its type and headword counts in
// memory: each text has every form once (so that most types tie in
// frequency and fall in the order of their bytes, accented forms among
// them) and every seventh text some forms again; the texts are given in an
// order other than that of their paths. The files must be those the merge
// makes of the shards, on both case settings.
void TestShards::countedInMemoryAsMerged()
{
    QFETCH(bool, caseSensitive);
    const QString folder = m_dir.filePath("counted");
    const QStringList words {"the",   "The",   "Rome",  "rome", "went", "GONE",     "analyses",
                             "um",    "zebra", "Zebra", "élan", "Élan", "Ökonomie", "naïve",
                             "Naïve", "home",  "cats",  "eta",  "éta"};
    QStringList texts;
    for (int i = 0; i < 2001; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("%1/%2.txt").arg(i % 10).arg(i));
        texts.prepend(path);
        if (QFile::exists(path))
            continue;
        QByteArray text;
        for (int w = 0; w < words.size(); ++w)
            text += words.at((i + w) % words.size()).toUtf8() + ' ';
        if (i % 7 == 0)
            text += "rome um Zebra";
        write(path, text);
    }

    const QString single = m_dir.filePath(QStringLiteral("counted-single-%1").arg(caseSensitive));
    Run run
        = runBatch(settings(caseSensitive) + QStringList {"--long", "--out", single, "--"} + texts);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY2(run.err.contains("are skipped"), qPrintable(run.err));
    QStringList parts;
    for (int k = 1; k <= 3; ++k) {
        parts << m_dir.filePath(QStringLiteral("counted-shard-%1-%2").arg(caseSensitive).arg(k));
        run = runBatch(
            settings(caseSensitive)
            + QStringList {"--shard", QStringLiteral("%1/3").arg(k), "--out", parts.last(), "--"}
            + texts);
        QVERIFY2(run.status == 0, qPrintable(run.err));
    }
    const QString merged = m_dir.filePath(QStringLiteral("counted-merged-%1").arg(caseSensitive));
    run = merge(merged, parts);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    compareFolders(merged, single);
}

void TestShards::badShardOption_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("zero") << "0/3";
    QTest::newRow("past the last") << "4/3";
    QTest::newRow("no count") << "3";
    QTest::newRow("not numbers") << "a/b";
    QTest::newRow("negative") << "-1/3";
}

void TestShards::badShardOption()
{
    QFETCH(QString, value);
    const QString out = m_dir.filePath("bad-shard");
    const Run run = runBatch({"--shard", value, "--out", out, m_texts.first()});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains("--shard is K/N"), qPrintable(run.err));
    QVERIFY(!QFile::exists(out));
}

void TestShards::badMergeOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("a run's option")
        << QStringList {"--merge", "OUT", "--long", "S1"} << "--long does not go with --merge";
    QTest::newRow("no shard") << QStringList {"--merge", "OUT"} << "no shard folder";
    QTest::newRow("two output folders") << QStringList {"--merge", "OUT", "--merge", "OTHER", "S1"}
                                        << "--merge is given more than once";
    QTest::newRow("two engines") << QStringList {"--merge",  "OUT",    "--engine", "duckdb",
                                                 "--engine", "sqlite", "S1"}
                                 << "--engine is given more than once";
    QTest::newRow("unknown engine")
        << QStringList {"--merge", "OUT", "--engine", "spark", "S1"} << "--engine is sqlite or";
    QTest::newRow("engine without merge")
        << QStringList {"--engine", "duckdb", "--out", "OUT", "S1"} << "go with --merge only";
    QTest::newRow("no DuckDB in the folder")
        << QStringList {"--merge", "OUT", "--engine", "duckdb", "--duckdb", "EMPTY", "S1"}
        << "DuckDB for Node is not installed";
}

// Refused before anything is written, the output folder not even made.
void TestShards::badMergeOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const QString out = m_dir.filePath("bad-merge");
    // The script as installed, without the DuckDB package beside it.
    const QString empty = m_dir.filePath("no-duckdb");
    QDir().mkpath(empty);
    QFile::copy(LEXORIA_DUCKDB_DIR "/merge-shards.mjs", empty + "/merge-shards.mjs");
    arguments.replaceInStrings(QRegularExpression("^OUT$"), out);
    arguments.replaceInStrings(QRegularExpression("^EMPTY$"), empty);
    arguments.replaceInStrings(QRegularExpression("^S1$"), shardFolders(1, false).first());
    const Run run = runBatch(arguments);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(!QFile::exists(out));
}

void TestShards::refused_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "missing"
                             << "shard 2/3 is missing";
    QTest::newRow("twice") << "twice"
                           << "is given twice";
    QTest::newRow("other count") << "other count"
                                 << "differ in \"shards\"";
    QTest::newRow("unfinished") << "unfinished"
                                << "no manifest.tsv";
    QTest::newRow("other case setting") << "other case"
                                        << "differ in \"case_sensitive\"";
    QTest::newRow("other token definition") << "other token"
                                            << "differ in \"token_definition\"";
    QTest::newRow("not a folder") << "not a folder"
                                  << "is not a folder";
    QTest::newRow("into a shard") << "into a shard"
                                  << "is one of the shards";
    // Format 1 numbered the texts in byte order, not in the natural order.
    QTest::newRow("an earlier format") << "earlier format"
                                       << "was made by another version of lexoria-batch";
    // As many texts, one of them another size: another corpus.
    QTest::newRow("another corpus") << "other corpus"
                                    << "are slices of different corpora";
    // As many texts, of the same names and sizes, one of them edited.
    QTest::newRow("a text edited") << "edited text"
                                   << "the content of the texts differs between them";
    // The same texts, by names, sizes and content, given as their two
    // folders rather than one by one: shard 1's inputs name no text of it.
    QTest::newRow("other inputs") << "other inputs"
                                  << "were not given the same inputs";
    QTest::newRow("other extra ignore words") << "other extras"
                                              << "differ in \"ignore_list_extras\"";
    // What an interrupted copy from a cluster node leaves.
    QTest::newRow("a table cut short") << "truncated"
                                       << "forms.tsv is not the file its shard wrote";
    QTest::newRow("a table edited") << "edited"
                                    << "texts.tsv is not the file its shard wrote";
    QTest::newRow("a table missing") << "no table"
                                     << "lacks text_levels.tsv";
    QTest::newRow("the skipped texts missing") << "no skipped"
                                               << "lacks Skipped.tsv";
}

void TestShards::refused()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    const QString three = shardsOf(3, false);
    QStringList parts {QDir(three).filePath("1"), QDir(three).filePath("2"),
                       QDir(three).filePath("3")};
    if (fault == "missing") {
        parts.removeAt(1);
    } else if (fault == "twice") {
        parts << parts.at(0);
    } else if (fault == "other count") {
        parts[2] = QDir(shardsOf(7, false)).filePath("3");
    } else if (fault == "unfinished") {
        const QString copy = m_dir.filePath("unfinished");
        QDir().mkpath(copy);
        for (const QString &name : QDir(parts.at(1)).entryList(QDir::Files)) {
            if (name != "manifest.tsv")
                QFile::copy(QDir(parts.at(1)).filePath(name), QDir(copy).filePath(name));
        }
        parts[1] = copy;
    } else if (fault == "other case") {
        parts[1] = QDir(shardsOf(3, true)).filePath("2");
    } else if (fault == "other token") {
        parts[1] = QDir(shardsOf(3, false, {"--token-definition", "[a-z]+"})).filePath("2");
    } else if (fault == "not a folder") {
        parts[1] = QDir(parts.at(1)).filePath("texts.tsv");
    } else if (fault == "other corpus") {
        QStringList texts;
        for (const QString &path : qAsConst(m_texts)) {
            texts << m_dir.filePath("other/" + QFileInfo(path).fileName());
            write(texts.last(), bytes(path) + (texts.size() == 100 ? "extra" : ""));
        }
        const QString other = m_dir.filePath("other-shard");
        const Run run = runBatch(settings(false)
                                 + QStringList {"--shard", "2/3", "--out", other, "--"} + texts);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        parts[1] = other;
    } else if (fault == "edited text") {
        // A copy at another place, the same texts under the same names, one
        // of them the same size but another letter.
        QStringList texts;
        for (const QString &path : qAsConst(m_texts)) {
            texts << m_dir.filePath("edited/" + QDir(m_base).relativeFilePath(path));
            QByteArray text = bytes(path);
            if (texts.size() == 100 && !text.isEmpty())
                text[0] = text.at(0) == 'z' ? 'y' : 'z';
            write(texts.last(), text);
        }
        const QString other = m_dir.filePath("edited-shard");
        const Run run = runBatch(settings(false)
                                 + QStringList {"--shard", "2/3", "--out", other, "--"} + texts);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        parts[1] = other;
    } else if (fault == "other inputs") {
        // A copy, so that texts other tests add to the folders stay out.
        const QString copy = m_dir.filePath("inputs-copy");
        for (const QString &path : qAsConst(m_texts))
            write(copy + "/" + QDir(m_base).relativeFilePath(path), bytes(path));
        const QString other = m_dir.filePath("inputs-shard");
        const Run run = runBatch(settings(false)
                                 + QStringList {"--shard", "2/3", "--out", other, "--",
                                                copy + "/texts/a", copy + "/texts/b"});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        parts[1] = other;
    } else if (fault == "other extras") {
        write(m_dir.filePath("extras.ini"),
              QStringLiteral("[DEFAULT]\nsystem_font_name = Calibri\nsystem_font_size = 12\n"
                             "token_definition = [\\p{L}]+\nignore_case = True\n"
                             "target_files_folder = \"\"\nlevel_lists_folder = \"\"\n"
                             "ignore_list_path = \"\"\nignore_list_extras = [\"zebra\"]\n"
                             "master_list = \"\"\nshow_levels = false\ndefault_tab = 0\n")
                  .toUtf8());
        parts[1]
            = QDir(shardsOf(3, false, {"--settings", m_dir.filePath("extras.ini")})).filePath("2");
    } else if (!fault.isEmpty() && fault != "into a shard") {
        // A copy of shard 2, changed.
        const QString copy = m_dir.filePath("changed-" + fault);
        QDir().mkpath(copy);
        for (const QString &name : QDir(parts.at(1)).entryList(QDir::Files))
            QFile::copy(QDir(parts.at(1)).filePath(name), QDir(copy).filePath(name));
        const auto edit = [&](const QString &name, const std::function<void(QByteArray &)> &how) {
            const QString path = QDir(copy).filePath(name);
            QByteArray text = bytes(path);
            how(text);
            QFile::remove(path);
            write(path, text);
        };
        if (fault == "earlier format")
            edit("manifest.tsv",
                 [](QByteArray &t) { t.replace("lexoria-shard 4", "lexoria-shard 3"); });
        else if (fault == "truncated")
            edit("forms.tsv", [](QByteArray &t) { t.truncate(t.size() / 2); });
        else if (fault == "edited")
            edit("texts.tsv", [](QByteArray &t) {
                const int digit = t.indexOf('\n') + 1;
                t[digit] = t.at(digit) == '9' ? '8' : '9';
            });
        else if (fault == "no table")
            QVERIFY(QFile::remove(QDir(copy).filePath("text_levels.tsv")));
        else if (fault == "no skipped")
            QVERIFY(QFile::remove(QDir(copy).filePath("Skipped.tsv")));
        parts[1] = copy;
    }
    for (const Engine engine : {Engine::Sqlite, Engine::DuckDb}) {
        const QString out
            = fault == "into a shard" ? parts.at(1) : m_dir.filePath("refused-" + fault);
        const QStringList before = QDir(out).entryList(QDir::Files);
        const Run run = merge(out, parts, engine);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(QDir(out).entryList(QDir::Files), before);
        QCOMPARE(QFile::exists(out), !before.isEmpty());
    }
}

void TestShards::unreadableTextsLeftOut_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("SQLite") << Engine::Sqlite;
    QTest::newRow("DuckDB") << Engine::DuckDb;
}

// A text that cannot be read is in no table, neither in a run nor in a
// merge, which number the texts they have alike; both list it in
// Skipped.tsv and end with status 1.
void TestShards::unreadableTextsLeftOut()
{
    QFETCH(Engine, engine);
    // Spread over the slices: the texts are sliced in the order of their
    // paths.
    const QStringList bad {m_base + "/texts/a/it's-latin1.txt", m_base + "/texts/a/t5-utf16.txt",
                           m_base + "/texts/b/zz-broken.docx"};
    if (!QFile::exists(bad.at(0))) {
        write(bad.at(0), "caf\xe9 au lait");
        write(bad.at(1),
              QByteArray("\xff\xfe"
                         "c\0a\0t\0",
                         8));
        write(bad.at(2), "not a zip");
    }
    const QStringList texts = m_texts + bad;
    const QString single = m_dir.filePath("single-unreadable");
    if (!QFile::exists(single)) {
        const Run run
            = runBatch(settings(false) + QStringList {"--long", "--out", single, "--"} + texts);
        QVERIFY2(run.status == 1, qPrintable(run.err));
        for (const QString &path : bad)
            QVERIFY2(run.err.contains("could not read " + path), qPrintable(run.err));
    }
    // As if the three were not given at all, but for the list of them.
    const QString without = singleRun(false, QString());
    for (const QString &file : QDir(without).entryList(QDir::Files))
        QVERIFY2(bytes(QDir(single).filePath(file)) == bytes(QDir(without).filePath(file)),
                 qPrintable(file));
    const QByteArray skipped = bytes(QDir(single).filePath("Skipped.tsv"));
    // Quoted, as the path holds quotes.
    QVERIFY2(skipped.startsWith("file_path\treason\n\"" + bad.at(0).toUtf8().replace("\"", "\"\"")
                                + "\"\t"),
             skipped.constData());
    // One row each, every path quoted.
    QCOMPARE(skipped.count("\n\""), 3);

    // Each shard lists the texts of its slice it could not read, in its
    // manifest too.
    const QString shards = m_dir.filePath("shards-unreadable");
    QByteArray manifests;
    for (int k = 1; k <= 3; ++k) {
        const QString out = QDir(shards).filePath(QString::number(k));
        if (!QFile::exists(out)) {
            const Run run = runBatch(
                settings(false)
                + QStringList {"--shard", QStringLiteral("%1/3").arg(k), "--out", out, "--"}
                + texts);
            QCOMPARE(run.status, run.err.isEmpty() ? 0 : 1);
        }
        manifests += bytes(QDir(out).filePath("manifest.tsv"));
    }
    for (const QString &path : bad)
        QVERIFY2(manifests.contains("skipped\t\"" + path.toUtf8().replace("\"", "\"\"") + "\"\n"),
                 manifests.constData());
    const QString merged = m_dir.filePath(QStringLiteral("merged-unreadable-%1").arg(int(engine)));
    const Run run = merge(
        merged,
        {QDir(shards).filePath("3"), QDir(shards).filePath("1"), QDir(shards).filePath("2")},
        engine);
    QVERIFY2(run.status == 1, qPrintable(run.err));
    for (const QString &path : bad)
        QVERIFY2(run.err.contains("could not read " + path), qPrintable(run.err));
    compareFolders(merged, single);
}

void TestShards::copiesAtTwoPlaces_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("SQLite") << Engine::Sqlite;
    QTest::newRow("DuckDB") << Engine::DuckDb;
}

// One corpus at two places (a node's own copy, a bind mount): shards 1-2
// made from one, 3-4 from the other. The merge names every text, read or
// skipped, under the folder and the text given to shard 1, as one run over
// that copy does, byte for byte.
void TestShards::copiesAtTwoPlaces()
{
    QFETCH(Engine, engine);
    const QStringList places {m_dir.filePath("place one's \"A\""), m_dir.filePath("place two B")};
    // Some of the texts, awkward names among them, three that cannot be
    // read, late in the order so that shard 4 has them, and a text given by
    // itself.
    QStringList sources = m_texts.mid(m_texts.size() - 40);
    for (const QString &place : places) {
        if (QFile::exists(place))
            continue;
        for (const QString &source : qAsConst(sources))
            write(place + "/corpus/" + QDir(m_base + "/texts").relativeFilePath(source),
                  bytes(source));
        for (const char *name : {"zz latin1.txt", "zz it's latin1.txt", "zz \"latin1\".txt"})
            write(place + "/corpus/b/" + QString::fromUtf8(name), "caf\xe9");
        write(place + "/extra text.txt", "the cat went home");
    }
    const auto inputs = [&](int place) {
        return QStringList {places.at(place) + "/corpus", places.at(place) + "/extra text.txt"};
    };
    const QString single = m_dir.filePath("places-single");
    if (!QFile::exists(single)) {
        const Run run
            = runBatch(settings(false) + QStringList {"--long", "--out", single, "--"} + inputs(0));
        QVERIFY2(run.status == 1, qPrintable(run.err));
    }
    QStringList shards;
    for (int k = 1; k <= 4; ++k) {
        shards << m_dir.filePath(QStringLiteral("places-shard-%1").arg(k));
        if (QFile::exists(shards.last()))
            continue;
        const Run run = runBatch(
            settings(false)
            + QStringList {"--shard", QStringLiteral("%1/4").arg(k), "--out", shards.last(), "--"}
            + inputs(k <= 2 ? 0 : 1));
        QVERIFY2(run.status == (k == 4 ? 1 : 0), qPrintable(run.err));
    }
    const QString merged = m_dir.filePath(QStringLiteral("places-merged-%1").arg(int(engine)));
    const Run run = merge(merged, shards, engine);
    QVERIFY2(run.status == 1, qPrintable(run.err));
    QVERIFY2(run.err.contains("could not read " + places.at(0) + "/corpus/b/zz latin1.txt"),
             qPrintable(run.err));
    const QByteArray texts = bytes(QDir(merged).filePath("Texts.tsv"));
    QVERIFY(texts.contains("extra text.txt"));
    QVERIFY2(!texts.contains("place two B"), texts.constData());
    QVERIFY(!bytes(QDir(merged).filePath("Skipped.tsv")).contains("place two B"));
    compareFolders(merged, single);
}

void TestShards::changedWhileMerging_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("status");
    // Written into the file the merge has open: the bytes read are not
    // those the shard wrote.
    QTest::newRow("SQLite, written over") << Engine::Sqlite << "overwrite" << 2;
    QTest::newRow("DuckDB, written over") << Engine::DuckDb << "overwrite" << 2;
    // Another file renamed over its name: what the merge has open, and
    // hands DuckDB, is still the file checked.
    QTest::newRow("SQLite, renamed over") << Engine::Sqlite << "rename" << 0;
    QTest::newRow("DuckDB, renamed over") << Engine::DuckDb << "rename" << 0;
}

// A shard's table replaced while the merge reads it, at the moment chosen
// by the merge's fault point for tests (once it has opened the file and,
// for DuckDB, checked it), by a table of as many rows that names one type
// otherwise.
void TestShards::changedWhileMerging()
{
    QFETCH(Engine, engine);
    QFETCH(QString, how);
    QFETCH(int, status);
    const QString three = shardsOf(3, false);
    const QString copy = copyShard(QDir(three).filePath("2"), m_dir.filePath("changed-" + how));
    const QString forms = QDir(copy).filePath("forms.tsv");
    QByteArray other = bytes(forms);
    QVERIFY(other.contains("\tzebra\t"));
    other.replace("\tzebra\t", "\tzebrb\t");
    const QString replacement = m_dir.filePath("forms-replacement.tsv");
    QFile::remove(replacement);
    write(replacement, other);
    QProcessEnvironment faults;
    faults.insert("LEXORIA_BATCH_FAULT_FILE", forms);
    faults.insert("LEXORIA_BATCH_FAULT_BYTES", replacement);
    faults.insert("LEXORIA_BATCH_FAULT_HOW", how);
    const QString out = m_dir.filePath(QStringLiteral("changed-%1-%2").arg(how).arg(int(engine)));
    const Run run = runBatchInProcess(
        QStringList {"--quiet"}
            + mergeArguments(out, {QDir(three).filePath("1"), copy, QDir(three).filePath("3")},
                             engine),
        QString(), faults);
    QCOMPARE(bytes(forms), other);
    QVERIFY2(run.status == status, qPrintable(run.err));
    if (status == 0) {
        compareFolders(out, singleRun(false, QString()));
    } else {
        QVERIFY2(run.err.contains(forms + " is not the file its shard wrote"), qPrintable(run.err));
        QVERIFY(!QFile::exists(out));
    }
}

// A shard whose folder a run still writes into (a shard made again) is not
// merged, whatever manifest it holds yet; the lock of a run gone from this
// host is no hindrance. The lock is only looked at.
void TestShards::lockedShard()
{
    const QString three = shardsOf(3, false);
    const QString copy = copyShard(QDir(three).filePath("2"), m_dir.filePath("locked"));
    const QStringList parts {QDir(three).filePath("1"), copy, QDir(three).filePath("3")};
    const QString lockPath = QDir(copy).filePath(".lexoria-batch.lock");
    {
        QLockFile lock(lockPath);
        QVERIFY(lock.tryLock(0));
        for (const Engine engine : {Engine::Sqlite, Engine::DuckDb}) {
            const QString out = m_dir.filePath(QStringLiteral("locked-%1").arg(int(engine)));
            const Run run = merge(out, parts, engine);
            QCOMPARE(run.status, 2);
            QVERIFY2(run.err.contains(QStringLiteral("%1 is being written by a lexoria-batch run "
                                                     "(process %2 on %3)")
                                          .arg(copy)
                                          .arg(QCoreApplication::applicationPid())
                                          .arg(QSysInfo::machineHostName())),
                     qPrintable(run.err));
            QVERIFY(!QFile::exists(out));
        }
        // The lock as a run killed outright leaves it: its process gone.
        QProcess gone;
        gone.start("true", QStringList());
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished());
        QByteArray info = bytes(lockPath);
        info = QByteArray::number(pid) + info.mid(info.indexOf('\n'));
        lock.unlock();
        write(lockPath, info);
    }
    QVERIFY(QFile::exists(lockPath));
    const QByteArray stale = bytes(lockPath);
    const QString out = m_dir.filePath("locked-stale");
    const Run run = merge(out, parts);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(bytes(lockPath), stale);
    compareFolders(out, singleRun(false, QString()));
}

// A shard's table the merge may not read is refused for the system's
// reason, not as a file changed since. Run as root, the merge runs as
// nobody, whom the mode keeps out.
void TestShards::unreadableShardFile()
{
    QStringList command {LEXORIA_BATCH};
    QTemporaryDir open(QDir::tempPath() + "/lexoria-open-XXXXXX");
    QVERIFY(open.isValid());
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        if (setpriv.isEmpty())
            QSKIP("running as root without setpriv, a file's mode keeps nobody out");
        command = QStringList {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups",
                               LEXORIA_BATCH};
        QVERIFY(QFile::setPermissions(open.path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                          | QFileDevice::WriteOther | QFileDevice::ExeOther));
    }
    const QString three = shardsOf(3, false);
    QStringList parts;
    for (int k = 1; k <= 3; ++k)
        parts << copyShard(QDir(three).filePath(QString::number(k)),
                           QDir(open.path()).filePath(QString::number(k)));
    const QString forms = QDir(parts.at(1)).filePath("forms.tsv");
    QVERIFY(QFile::setPermissions(forms, QFileDevice::Permissions()));
    const QString out = QDir(open.path()).filePath("out");
    const Run run = runProgram(command.first(),
                               command.mid(1) + QStringList {"--quiet"}
                                   + mergeArguments(out, parts, Engine::Sqlite));
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(forms + ": Permission denied"), qPrintable(run.err));
    QVERIFY2(!run.err.contains("SHA-256"), qPrintable(run.err));
    QVERIFY(!QFile::exists(out));
}

void TestShards::contradictingShard_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("a text's tokens") << "texts.tsv"
                                     << "tokens in texts.tsv, but its rows of forms.tsv count";
    QTest::newRow("a form's count") << "forms.tsv"
                                    << "tokens in texts.tsv, but its rows of forms.tsv count";
    QTest::newRow("a text's tokens by level")
        << "text_levels.tsv"
        << "tokens in texts.tsv, but its rows of text_levels.tsv count";
    QTest::newRow("a form at another level") << "forms.tsv level"
                                             << "in forms.tsv, but";
    QTest::newRow("a level missing") << "levels.tsv"
                                     << "which levels.tsv does not hold";
}

// A shard's table edited together with its checksum, so that the tables
// disagree: refused, naming the shard, the text and the figures.
void TestShards::contradictingShard()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    const QString three = shardsOf(3, false);
    const QString copy = copyShard(QDir(three).filePath("2"), m_dir.filePath("contradicting"));
    const QString name = file.section(' ', 0, 0);
    QList<QByteArrayList> rows = rowsOf(bytes(QDir(copy).filePath(name)));
    int rowCount = -1;
    if (file == "texts.tsv") {
        // A text whose cells hold no tab: its tokens one more.
        int r = 1;
        while (rows.at(r).size() != 10)
            ++r;
        rows[r][5] = QByteArray::number(rows.at(r).at(5).toLongLong() + 1);
    } else if (file == "forms.tsv") {
        rows[1][5] = QByteArray::number(rows.at(1).at(5).toLongLong() + 1);
    } else if (file == "text_levels.tsv") {
        rows[1][2] = QByteArray::number(rows.at(1).at(2).toLongLong() - 1);
    } else if (file == "forms.tsv level") {
        rows[1][3] = rows.at(1).at(3) == "0" ? "1" : "0";
    } else if (file == "levels.tsv") {
        // The off-list level, which the texts' rare words have.
        QCOMPARE(rows.constLast().at(1), QByteArray("off"));
        rows.removeLast();
        rowCount = rows.size() - 1;
    }
    forge(copy, name, textOf(rows), rowCount);
    const QStringList parts {QDir(three).filePath("1"), copy, QDir(three).filePath("3")};
    for (const Engine engine : {Engine::Sqlite, Engine::DuckDb}) {
        const QString out = m_dir.filePath(QStringLiteral("contradicting-%1").arg(int(engine)));
        const Run run = merge(out, parts, engine);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(copy + " contradicts itself"), qPrintable(run.err));
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        if (file != "levels.tsv")
            QVERIFY2(
                run.err.contains(QRegularExpression("the text .* \\(file_no \\d+\\) has \\d+")),
                qPrintable(run.err));
        QVERIFY(!QFile::exists(out));
    }
}

QTEST_GUILESS_MAIN(TestShards)
#include "tst_shards.moc"
