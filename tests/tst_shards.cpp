// SPDX-License-Identifier: GPL-3.0-or-later
// Shards of lexoria-batch merged by scripts/merge-shards.sh give the tables
// of one run over the whole corpus, and unlike or incomplete shards are
// refused.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run
{
    int status = -1;
    QString err;
};

Run runProgram(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.start();
    Run run;
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

Run runBatch(const QStringList &arguments)
{
    return runProgram(QStringLiteral(LEXORIA_BATCH), QStringList {"--quiet"} + arguments);
}

Run merge(const QString &out, const QStringList &shards)
{
    return runProgram(QStringLiteral("bash"),
                      QStringList {QStringLiteral(LEXORIA_MERGE_SCRIPT), out} + shards);
}

// The lines of a TSV file without the empty line that ends the program's
// own, each cut to its first `columns` cells when that is given.
QStringList lines(const QString &path, int columns = 0)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no file %1)").arg(path)};
    QStringList out;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.isEmpty())
            continue;
        out << (columns > 0 ? line.section(QLatin1Char('\t'), 0, columns - 1) : line);
    }
    return out;
}

void write(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class TestShards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mergedEqualsOneRun_data();
    void mergedEqualsOneRun();
    void duckdbGivesTheSameTables_data();
    void duckdbGivesTheSameTables();
    void manyTextsInOneRun();
    void countedInMemoryAsMerged_data();
    void countedInMemoryAsMerged();
    void badShardOption_data();
    void badShardOption();
    void refused_data();
    void refused();

private:
    // Lists and texts; every run of the test uses them.
    QStringList settings(bool caseSensitive) const;
    QString shardsOf(int n, bool caseSensitive, const QStringList &extra = {});
    QString singleRun(bool caseSensitive);
    void compareWithSingleRun(const QString &merged, bool caseSensitive);

    QTemporaryDir m_dir;
    QStringList m_texts;
};

void TestShards::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Forms that differ only in case stand in different lists, so that the
    // case setting changes levels and headwords within one type; "Rome" is
    // in a list only with a capital.
    write(m_dir.filePath("lists/1_first.txt"), "go\tgoes\twent\tgone\ncat\tcats\nthe\nand\n");
    write(m_dir.filePath("lists/2_second.txt"), "Rome\nanalysis\tanalyses\nhome\n");
    write(m_dir.filePath("lists/3_empty.txt"), "");
    write(m_dir.filePath("ignore.txt"), "um\nuh\n");

    // A few hundred texts in two folders, given in an order other than that
    // of their paths, one of them empty and one a single word.
    const QStringList words {"the",      "The",  "cat",      "Cats",  "went",  "GONE",
                             "go",       "home", "Home",     "rome",  "Rome",  "analysis",
                             "analyses", "um",   "uh",       "zebra", "Zebra", "quark",
                             "and",      "élan", "Ökonomie", "naïve"};
    QRandomGenerator random(24);
    for (int i = 0; i < 260; ++i) {
        QByteArray text;
        const int length = i == 17 ? 0 : i == 18 ? 1 : 5 + int(random.bounded(60));
        for (int w = 0; w < length; ++w)
            text += words.at(int(random.bounded(words.size()))).toUtf8()
                + (w % 9 == 8 ? ".\n" : " ");
        const QString folder = i % 3 == 0 ? QStringLiteral("b") : QStringLiteral("a");
        const QString path = m_dir.filePath(QStringLiteral("texts/%1/t%2.txt").arg(folder).arg(i));
        write(path, text);
        m_texts.prepend(path);
    }
}

QStringList TestShards::settings(bool caseSensitive) const
{
    QStringList arguments {"--lists",
                           m_dir.filePath("lists/1_first.txt"),
                           m_dir.filePath("lists/2_second.txt"),
                           m_dir.filePath("lists/3_empty.txt"),
                           "--master",
                           "",
                           "--ignore",
                           m_dir.filePath("ignore.txt")};
    if (caseSensitive)
        arguments << "--case-sensitive";
    return arguments;
}

// Runs the N shards (last first, as a scheduler may) and returns their
// folder, holding 1 ... N.
QString TestShards::shardsOf(int n, bool caseSensitive, const QStringList &extra)
{
    const QString folder = m_dir.filePath(
        QStringLiteral("shards-%1-%2%3").arg(n).arg(caseSensitive).arg(extra.join(QString())));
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

void TestShards::mergedEqualsOneRun_data()
{
    QTest::addColumn<int>("shards");
    QTest::addColumn<bool>("caseSensitive");
    for (const bool caseSensitive : {false, true}) {
        for (const int n : {1, 3, 7})
            QTest::addRow("%d shards, %s", n, caseSensitive ? "case-sensitive" : "ignoring case")
                << n << caseSensitive;
    }
}

// The tables of one run over every text, made once per case setting.
QString TestShards::singleRun(bool caseSensitive)
{
    const QString single = m_dir.filePath(QStringLiteral("single-%1").arg(caseSensitive));
    if (!QFile::exists(QDir(single).filePath("Texts.tsv"))) {
        const Run run = runBatch(settings(caseSensitive)
                                 + QStringList {"--long", "--out", single, "--"} + m_texts);
        if (run.status != 0)
            qWarning() << run.err;
    }
    return single;
}

// The files a merge writes that a single run writes too.
static const QStringList &mergedFiles()
{
    static const QStringList files {"Input File Stats.tsv",   "Level List Stats.tsv",
                                    "Coverage Stats.tsv",     "Range Stats.tsv",
                                    "Text Level Profile.tsv", "Texts.tsv",
                                    "types_long.tsv",         "headwords_long.tsv"};
    return files;
}

void TestShards::compareWithSingleRun(const QString &merged, bool caseSensitive)
{
    const QDir one(singleRun(caseSensitive));
    const QDir all(merged);
    for (const QString &file : mergedFiles()) {
        const QStringList expected = lines(one.filePath(file));
        QVERIFY2(expected.size() > 2, qPrintable(file));
        QCOMPARE(lines(all.filePath(file)), expected);
    }
    // The type and headword lists are the wide tables without a column per text.
    QCOMPARE(lines(all.filePath("types.tsv")), lines(one.filePath("Input File Type Stats.tsv"), 6));
    QCOMPARE(lines(all.filePath("headwords.tsv")),
             lines(one.filePath("Input File Headword Stats.tsv"), 5));
}

void TestShards::mergedEqualsOneRun()
{
    QFETCH(int, shards);
    QFETCH(bool, caseSensitive);
    const QString folder = shardsOf(shards, caseSensitive);
    QStringList parts;
    for (int k = 1; k <= shards; ++k)
        parts << QDir(folder).filePath(QString::number(k));
    const QString merged
        = m_dir.filePath(QStringLiteral("merged-%1-%2").arg(shards).arg(caseSensitive));
    const Run run = merge(merged, parts);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    compareWithSingleRun(merged, caseSensitive);
}

void TestShards::duckdbGivesTheSameTables_data()
{
    QTest::addColumn<bool>("caseSensitive");
    QTest::newRow("ignoring case") << false;
    QTest::newRow("case-sensitive") << true;
}

// The same SQL in another engine, which reads the shards' files itself.
void TestShards::duckdbGivesTheSameTables()
{
    QFETCH(bool, caseSensitive);
    if (!QFile::exists(QStringLiteral(LEXORIA_DUCKDB_DIR "/node_modules/@duckdb/node-api")))
        QFAIL("DuckDB for Node is not installed: run scripts/install-deps.sh");
    const QString folder = shardsOf(3, caseSensitive);
    const QString merged = m_dir.filePath(QStringLiteral("duckdb-%1").arg(caseSensitive));
    const Run run = runProgram(QStringLiteral("node"),
                               {QStringLiteral(LEXORIA_DUCKDB_DIR "/merge-shards.mjs"), merged,
                                QDir(folder).filePath("3"), QDir(folder).filePath("1"),
                                QDir(folder).filePath("2")});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    compareWithSingleRun(merged, caseSensitive);
}

// Past the column limit a single run counts each text as it goes and makes
// its tables with the merge SQL: they must be those the shards give.
void TestShards::manyTextsInOneRun()
{
    const QString folder = m_dir.filePath("many");
    const QStringList words {"the", "Cat", "went", "home", "Rome", "um", "zebra", "analyses"};
    for (int i = 0; i < 2001; ++i) {
        QByteArray text;
        for (int w = 0; w <= i % 7; ++w)
            text += words.at((i + w * 3) % words.size()).toUtf8() + ' ';
        write(QDir(folder).filePath(QStringLiteral("%1/%2.txt").arg(i % 10).arg(i)), text);
    }
    const QString single = m_dir.filePath("many-single");
    Run run = runBatch(settings(true) + QStringList {"--long", "--out", single, "--", folder});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY2(run.err.contains("are skipped"), qPrintable(run.err));
    const QString shard = m_dir.filePath("many-shard");
    run = runBatch(settings(true) + QStringList {"--shard", "1/1", "--out", shard, "--", folder});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QString merged = m_dir.filePath("many-merged");
    run = merge(merged, {shard});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    for (const QString &file : mergedFiles()) {
        const QStringList expected = lines(QDir(merged).filePath(file));
        QVERIFY2(expected.size() > 2, qPrintable(file));
        QCOMPARE(lines(QDir(single).filePath(file)), expected);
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
// order other than that of their paths. The tables must be those the merge
// SQL makes of the shards, on both case settings.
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
    for (const QString &file : mergedFiles()) {
        const QStringList expected = lines(QDir(merged).filePath(file));
        QVERIFY2(expected.size() > 2, qPrintable(file));
        QCOMPARE(lines(QDir(single).filePath(file)), expected);
    }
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
    }
    const QString out = m_dir.filePath("refused-" + fault);
    const Run run = merge(out, parts);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(!QFile::exists(out));
}

QTEST_GUILESS_MAIN(TestShards)
#include "tst_shards.moc"
