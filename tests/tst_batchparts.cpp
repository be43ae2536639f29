// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of lexoria-batch's large runs: the long files' rows come back
// from the disk in the files' order however many slices they take; the texts
// read ahead come in order; and a text's counts made in one reading of its
// rows are those of the SQL they replace; the output folder is locked, and
// gets the new set of files whole or keeps the earlier one; the texts and
// the shards' tables are read with the outcome said.

#include "BatchInputs.h"
#include "BatchOutput.h"
#include "DocumentQueue.h"
#include "LongRows.h"
#include "ShardTables.h"
#include "SqliteConnection.h"
#include "TestSupport.h"
#include "TsvReader.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QtTest>
#include <algorithm>
#include <numeric>
#include <tuple>

namespace {

// place, file_no, freq
using Line = std::tuple<int, quint32, quint32>;

struct Corpus
{
    QVector<int> placeOf;
    QVector<Line> expected;
};

// `keys` keys over `texts` texts, each text with some of the keys, the texts
// added out of file_no order as a run adds them in the order given.
Corpus fill(LongRows &rows, int keys, int texts, quint32 seed)
{
    QRandomGenerator random(seed);
    Corpus corpus;
    corpus.placeOf.resize(keys);
    std::iota(corpus.placeOf.begin(), corpus.placeOf.end(), 0);
    std::shuffle(corpus.placeOf.begin(), corpus.placeOf.end(), random);
    QVector<quint32> fileNos(texts);
    std::iota(fileNos.begin(), fileNos.end(), 1u);
    std::shuffle(fileNos.begin(), fileNos.end(), random);
    for (const quint32 fileNo : qAsConst(fileNos)) {
        for (int key = 0; key < keys; ++key) {
            // A few common keys in every text, the rest rarely.
            if (key >= 3 && random.bounded(keys) > 4)
                continue;
            const quint32 freq = 1 + random.bounded(50u);
            rows.add(quint32(key), fileNo, freq);
            corpus.expected.append({corpus.placeOf.at(key), fileNo, freq});
        }
    }
    std::sort(corpus.expected.begin(), corpus.expected.end());
    return corpus;
}

QVector<Line> readBack(LongRows &rows, const QVector<int> &placeOf, QString &error)
{
    QVector<Line> got;
    error = rows.forEach(placeOf,
                         [&](int place, const LongRows::Row &row) {
                             got.append({place, row.fileNo, row.freq});
                             return true;
                         })
                .error;
    return got;
}

// Every row of a table, its cells as text, "NULL" for none.
QStringList tableRows(SqliteConnection &db, const QString &sql)
{
    QStringList rows;
    Statement st(db, sql);
    while (st.step()) {
        QStringList cells;
        for (int c = 0; c < st.columnCount(); ++c)
            cells << (st.columnIsNull(c) ? QStringLiteral("NULL") : st.columnText(c));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QFile::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestBatchParts : public QObject
{
    Q_OBJECT

private slots:
    void rowsComeBackInOrder_data();
    void rowsComeBackInOrder();
    void visitCanStopEarly();
    void keyWithoutPlaceIsRefused();
    void unwritableTemporaryFolderIsReported();

    void textsComeInOrder();
    void queueLeftEarlyEnds();
    void queueReadsALargeTextWhenAskedFor();

    void textCountsMatchTheirSql_data();
    void textCountsMatchTheirSql();

    void publishIsAllOrNothing_data();
    void publishIsAllOrNothing();
    void revertPutsTheEarlierSetBack();
    void foldersMadeGoUnlessPublished_data();
    void foldersMadeGoUnlessPublished();
    void secondOutputIsLockedOut();

    void textsFoundOrRefused_data();
    void textsFoundOrRefused();
    void tsvReaderSaysHowItEnded_data();
    void tsvReaderSaysHowItEnded();
};

void TestBatchParts::rowsComeBackInOrder_data()
{
    QTest::addColumn<int>("keys");
    QTest::addColumn<int>("texts");
    QTest::addColumn<qint64>("sliceRows");

    QTest::newRow("no rows") << 5 << 0 << qint64(100);
    QTest::newRow("one slice") << 40 << 30 << (qint64(1) << 22);
    // A common key's rows alone fill more than a slice.
    QTest::newRow("slices smaller than a key") << 40 << 30 << qint64(7);
    QTest::newRow("one row a slice") << 12 << 9 << qint64(1);
    // More rows than go to the disk at once, dealt into many slices.
    QTest::newRow("many chunks") << 300 << 2000 << qint64(5000);
}

void TestBatchParts::rowsComeBackInOrder()
{
    QFETCH(int, keys);
    QFETCH(int, texts);
    QFETCH(qint64, sliceRows);
    LongRows rows(sliceRows);
    const Corpus corpus = fill(rows, keys, texts, 7);
    QString error;
    const QVector<Line> got = readBack(rows, corpus.placeOf, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(got.size(), corpus.expected.size());
    QVERIFY(got == corpus.expected);
}

void TestBatchParts::visitCanStopEarly()
{
    LongRows rows(3);
    const Corpus corpus = fill(rows, 10, 10, 3);
    int seen = 0;
    const Outcome written
        = rows.forEach(corpus.placeOf, [&](int, const LongRows::Row &) { return ++seen < 4; });
    QVERIFY(written.succeeded());
    QCOMPARE(seen, 4);
}

void TestBatchParts::keyWithoutPlaceIsRefused()
{
    LongRows rows;
    rows.add(0, 1, 1);
    rows.add(5, 1, 1);
    QString error;
    QVERIFY(readBack(rows, {0, 1}, error).isEmpty());
    QVERIFY(!error.isEmpty());
}

void TestBatchParts::unwritableTemporaryFolderIsReported()
{
    // A file where the folder should be stops even the superuser.
    QTemporaryFile notAFolder;
    QVERIFY(notAFolder.open());
    const QString tmp = QFileInfo(notAFolder.fileName()).canonicalFilePath();
    const bool wasSet = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray before = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp));
    LongRows rows;
    // Enough rows that some go to the disk while they are added.
    for (quint32 fileNo = 1; fileNo <= 70000; ++fileNo)
        rows.add(0, fileNo, 1);
    const QString kept = rows.error().error;
    QString error;
    const QVector<Line> got = readBack(rows, {0}, error);
    if (wasSet)
        qputenv("TMPDIR", before);
    else
        qunsetenv("TMPDIR");
    QVERIFY2(kept.startsWith(tmp + QLatin1Char(':')), qPrintable(kept));
    QVERIFY(got.isEmpty());
    QCOMPARE(error, kept);
}

void TestBatchParts::textsComeInOrder()
{
    QTemporaryDir dir;
    QStringList paths;
    QStringList contents;
    for (int i = 0; i < 40; ++i) {
        const QString path = dir.filePath(QStringLiteral("%1.txt").arg(i));
        // Every seventh text is missing, so an error comes in its place.
        if (i % 7 != 3) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("text ") + QByteArray::number(i) + QByteArray(i * 100, 'x'));
        }
        paths << path;
    }
    // Little room ahead, so that the reader waits for the profiler often.
    DocumentQueue queue(paths, 2, 300);
    for (const QString &path : qAsConst(paths)) {
        const DocumentText expected = get_content(path);
        const DocumentText got = queue.next();
        QCOMPARE(got.content, expected.content);
        QCOMPARE(got.error, expected.error);
    }
    QVERIFY(!queue.next().error.isEmpty());
}

void TestBatchParts::queueLeftEarlyEnds()
{
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 100; ++i) {
        paths << dir.filePath(QStringLiteral("%1.txt").arg(i));
        QFile file(paths.last());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a text");
    }
    DocumentQueue queue(paths, 4);
    QCOMPARE(queue.next().content, QStringLiteral("a text"));
    // The destructor stops the reader, which waits for room, at once.
}

// Two large texts are never held at once: the second is read only once the
// first has been taken and the second is asked for.
void TestBatchParts::queueReadsALargeTextWhenAskedFor()
{
    QTemporaryDir dir;
    const QStringList paths {dir.filePath(QStringLiteral("a.txt")),
                             dir.filePath(QStringLiteral("b.txt"))};
    for (const QString &path : paths) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1000, 'x'));
    }
    DocumentQueue queue(paths, 4, 1500);
    QCOMPARE(queue.next().content.size(), 1000);
    // Time enough for a reader that reads ahead to have read it.
    QThread::msleep(200);
    QFile file(paths.at(1));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("later");
    file.close();
    QCOMPARE(queue.next().content, QStringLiteral("later"));
}

// Rows of `profile` as "token_lc pos headword level" with "-" for NULL;
// a row "lead" is a text's leading row (file_offset 0).
void TestBatchParts::textCountsMatchTheirSql_data()
{
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("listed and off-list") << QStringList {
        "lead", "the - the 0", "cat - cat 1", "the - the 0", "cats - cat 1", "zorp - zorp 3"};
    QTest::newRow("no headword, no level")
        << QStringList {"lead", "a - - -", "b - - 2", "a - - -", "c - c -", "b - - 2"};
    // A damaged list: one form with two headwords and two levels.
    QTest::newRow("a form in two families")
        << QStringList {"lead", "run - run 0", "run - runner 1", "run - run 0", "run - run 1"};
    QTest::newRow("tags, some missing")
        << QStringList {"lead", "go VB go 0", "go NN go 0", "go - go 0", "do VB do 0", "to - to 0"};
    QTest::newRow("one token") << QStringList {"lead", "word - word 0"};
    QTest::newRow("no tokens") << QStringList {"lead"};
    QTest::newRow("not read") << QStringList {};
}

void TestBatchParts::textCountsMatchTheirSql()
{
    QFETCH(QStringList, rows);
    QTemporaryDir dir;
    SqliteConnection db(dir.filePath(QStringLiteral("t.db")));
    db.exec(QStringLiteral("CREATE TABLE profile (token_lc TEXT NOT NULL, pos TEXT, "
                           "headword TEXT, level INT, file_offset INT)"));
    ShardTables::create(db);
    // An earlier text's rows stay before this one's.
    db.exec(QStringLiteral("INSERT INTO profile VALUES ('old', NULL, 'old', 0, 1)"));
    ShardTables::TextCounter counter(db);
    const qint64 after = counter.lastRow();
    int offset = 0;
    for (const QString &row : qAsConst(rows)) {
        const QStringList cells = row.split(QLatin1Char(' '));
        QVariantList values;
        if (row == QLatin1String("lead")) {
            values = {QStringLiteral(""), QVariant(), QVariant(), -1};
        } else {
            for (const QString &cell : cells)
                values << (cell == QLatin1String("-") ? QVariant() : QVariant(cell));
            values[3] = values.at(3).isNull() ? QVariant() : QVariant(values.at(3).toInt());
        }
        values << offset++;
        Statement insert(db, QStringLiteral("INSERT INTO profile VALUES (?, ?, ?, ?, ?)"));
        insert.bindAll(values);
        insert.step();
    }
    counter.add(after, 4, 2, QStringLiteral("t.txt"), QStringLiteral("/c/t.txt"));

    // The per-text SQL the counts stand for.
    db.exec(QStringLiteral("CREATE TABLE want_texts AS SELECT 4 AS file_no, 2 AS order_no, "
                           "'t.txt' AS file_name, '/c/t.txt' AS file_path, "
                           "COUNT(DISTINCT token_lc) AS types, COUNT(*) AS tokens, "
                           "COUNT(DISTINCT pos) AS pos_types, COUNT(DISTINCT headword) AS "
                           "headword_types, PRINTF('%.2f', CASE WHEN COUNT(*) > 1 THEN "
                           "(COUNT(DISTINCT token_lc) - 1) * 1.0 / (COUNT(*) - 1) END) AS ratio "
                           "FROM profile WHERE rowid > %1 AND file_offset > 0")
                .arg(after));
    QCOMPARE(tableRows(db, QStringLiteral("SELECT * FROM texts")),
             tableRows(db,
                       QStringLiteral("SELECT file_no, order_no, file_name, file_path, "
                                      "types, tokens, pos_types, headword_types, "
                                      "CAST(ratio AS REAL), NULL FROM want_texts")));
    QCOMPARE(tableRows(db, QStringLiteral("SELECT * FROM text_levels ORDER BY rowid")),
             tableRows(db,
                       QStringLiteral("SELECT 4, level, COUNT(*) FROM profile WHERE rowid "
                                      "> %1 AND file_offset > 0 GROUP BY level ORDER BY level")
                           .arg(after)));
    QCOMPARE(tableRows(db, QStringLiteral("SELECT * FROM forms ORDER BY rowid")),
             tableRows(db,
                       QStringLiteral("SELECT 4, token_lc, headword, level, MIN(rowid) - %1, "
                                      "COUNT(*) FROM profile WHERE rowid > %1 AND "
                                      "file_offset > 0 GROUP BY token_lc, headword, level "
                                      "ORDER BY MIN(rowid)")
                           .arg(after)));
}

void TestBatchParts::publishIsAllOrNothing_data()
{
    QTest::addColumn<QString>("inTheWay"); // what stops a move, if anything
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing in the way") << QString() << QString();
    // Found before anything moves.
    QTest::newRow("a folder where a file written goes") << "Texts.tsv"
                                                        << "/Texts.tsv: Is a directory";
    // Found after the earlier manifest and two tables have moved aside.
    QTest::newRow("a move that fails midway") << ".lexoria-batch-*/earlier/types_long.tsv"
                                              << "/types_long.tsv: Is a directory";
}

void TestBatchParts::publishIsAllOrNothing()
{
    QFETCH(QString, inTheWay);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QDir out(dir.filePath(QStringLiteral("out")));
    QVERIFY(out.mkpath(QStringLiteral(".")));
    // An earlier shard's manifest, tables of an earlier run and the user's file.
    for (const char *name :
         {"manifest.tsv", "Range Stats.tsv", "results.xlsx", "types_long.tsv", "mine.txt"})
        QVERIFY(writeFile(out.filePath(name), QByteArray("earlier ") + name));
    if (inTheWay == QLatin1String("Texts.tsv")) {
        QVERIFY(out.mkpath(inTheWay));
        QVERIFY(writeFile(out.filePath(inTheWay + QStringLiteral("/keep.txt")), "the user's"));
    }
    const QMap<QString, QByteArray> before = folderState(out.path());

    QString problem;
    {
        BatchOutput output(out.path());
        QCOMPARE(output.prepare().error, QString());
        const QStringList written {"Range Stats.tsv", "Texts.tsv", "types_long.tsv",
                                   "manifest.tsv"};
        for (const QString &name : written)
            QVERIFY(writeFile(output.path(name), "new " + name.toUtf8()));
        if (inTheWay.startsWith(QLatin1String(".lexoria-batch-"))) {
            const QString folder = output.stagingFolder() + inTheWay.mid(inTheWay.indexOf('/'));
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(writeFile(folder + QStringLiteral("/keep.txt"), "in the way"));
        }
        problem = output.publish().error;
        if (message.isEmpty()) {
            QCOMPARE(problem, QString());
            QStringList now = out.entryList(QDir::Files);
            now.sort();
            QCOMPARE(now,
                     (QStringList {"Range Stats.tsv", "Texts.tsv", "manifest.tsv", "mine.txt",
                                   "types_long.tsv"}));
            for (const QString &name : written)
                QCOMPARE(QFile(out.filePath(name)).size(), qint64(4 + name.toUtf8().size()));
        }
    }
    if (message.isEmpty()) {
        // Nothing hidden stays: neither the lock nor the earlier set.
        QCOMPARE(out.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 5);
        QCOMPARE(folderState(out.path()).value("mine.txt"), QByteArray("earlier mine.txt"));
    } else {
        QVERIFY2(problem.startsWith(out.path()) && problem.contains(message), qPrintable(problem));
        QCOMPARE(folderState(out.path()), before);
    }
}

void TestBatchParts::revertPutsTheEarlierSetBack()
{
    // A run that fails once its files are in (its --db database could not
    // be moved into place) fails as a whole.
    QTemporaryDir dir;
    const QDir out(dir.path());
    QVERIFY(writeFile(out.filePath("manifest.tsv"), "earlier manifest"));
    QVERIFY(writeFile(out.filePath("Range Stats.tsv"), "earlier range"));
    const QMap<QString, QByteArray> before = folderState(out.path());
    {
        BatchOutput output(out.path());
        QCOMPARE(output.prepare().error, QString());
        QVERIFY(writeFile(output.path("Texts.tsv"), "new texts"));
        QCOMPARE(output.publish().error, QString());
        QVERIFY(out.exists("Texts.tsv"));
        QVERIFY(!out.exists("manifest.tsv"));
        QCOMPARE(output.revert().error, QString());
    }
    QCOMPARE(folderState(out.path()), before);
}

void TestBatchParts::foldersMadeGoUnlessPublished_data()
{
    QTest::addColumn<bool>("publish");
    QTest::newRow("failed") << false;
    QTest::newRow("published") << true;
}

void TestBatchParts::foldersMadeGoUnlessPublished()
{
    QFETCH(bool, publish);
    QTemporaryDir dir;
    const QString out = dir.filePath("made/for/the run");
    {
        BatchOutput output(out);
        QCOMPARE(output.prepare().error, QString());
        QVERIFY(writeFile(output.path("Texts.tsv"), "new texts"));
        if (publish)
            QCOMPARE(output.publish().error, QString());
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             publish ? QStringList {"made"} : QStringList());
    if (publish)
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList {"Texts.tsv"});
}

void TestBatchParts::secondOutputIsLockedOut()
{
    QTemporaryDir dir;
    // The lock is none of the run's files, nor taken for a leftover of one.
    QVERIFY(!BatchOutput::fileNames().contains(BatchOutput::lockFileName()));
    QVERIFY(BatchOutput::lockFileName().startsWith('.'));
    auto first = std::make_unique<BatchOutput>(dir.path());
    QCOMPARE(first->prepare().error, QString());
    QVERIFY(QFileInfo::exists(dir.filePath(BatchOutput::lockFileName())));
    {
        BatchOutput second(dir.path());
        const QString problem = second.prepare().error;
        QVERIFY2(problem.startsWith(QStringLiteral("another lexoria-batch run is writing into the "
                                                   "output folder \"%1\" (process %2 on ")
                                        .arg(dir.path())
                                        .arg(QCoreApplication::applicationPid())),
                 qPrintable(problem));
    }
    // The refused one took nothing of the first's.
    QVERIFY(QFileInfo::exists(dir.filePath(BatchOutput::lockFileName())));
    QVERIFY(QDir(first->stagingFolder()).exists());
    first.reset();
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    BatchOutput third(dir.path());
    QCOMPARE(third.prepare().error, QString());
}

void TestBatchParts::textsFoundOrRefused_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("error"); // @ stands for the workspace
    QTest::addColumn<QStringList>("relative"); // the texts found, when none
    QTest::newRow("a folder and a text") << QStringList {"texts", "one.txt"} << QString()
                                         << QStringList {"a.txt", "sub/b.docx", "one.txt"};
    QTest::newRow("a text given twice")
        << QStringList {"one.txt", "one.txt"} << QString() << QStringList {"one.txt"};
    QTest::newRow("a missing text")
        << QStringList {"texts", "none.txt"} << "\"@/none.txt\" does not exist." << QStringList();
    QTest::newRow("a file of another kind")
        << QStringList {"notes.md"} << "\"@/notes.md\" is not a .txt, .docx or .pdf file."
        << QStringList();
    QTest::newRow("a folder without texts")
        << QStringList {"empty"} << "the folders given hold no .txt, .docx or .pdf file."
        << QStringList();
}

// The texts of a run, or why it must not start, which no list of texts
// hides.
void TestBatchParts::textsFoundOrRefused()
{
    QFETCH(QStringList, inputs);
    QFETCH(QString, error);
    QFETCH(QStringList, relative);
    const TestWorkspace ws;
    QDir().mkpath(ws.path("texts/sub"));
    QDir().mkpath(ws.path("empty"));
    ws.writeText("texts/a.txt", "a cat");
    ws.writeFile("texts/sub/b.docx", "not read here");
    ws.writeText("texts/skip.md", "no text");
    ws.writeText("one.txt", "one");
    ws.writeText("notes.md", "no text");
    for (QString &input : inputs)
        input = ws.path(input);
    const Result<BatchTexts> found = collectBatchTexts(inputs);
    QCOMPARE(found.error, QString(error).replace('@', ws.path(".").chopped(2)));
    QCOMPARE(found.succeeded(), error.isEmpty());
    QCOMPARE(found.value.relativePaths, relative);
    QCOMPARE(found.value.paths.size(), relative.size());
}

void TestBatchParts::tsvReaderSaysHowItEnded_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: no file
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("error"); // after the path and ": "
    QTest::newRow("whole, quoted cells read back")
        << QByteArray("a\tb\n\"x\ty\"\t\"say \"\"hi\"\"\"\n\n") << 2 << QString();
    QTest::newRow("no file") << QByteArray() << 0 << "No such file or directory";
    QTest::newRow("cut inside a quoted cell")
        << QByteArray("a\tb\n\"x\ty\n") << 1 << "line 2 ends inside a quoted cell";
    QTest::newRow("text after a quoted cell")
        << QByteArray("a\tb\n\"x\"y\tz\n") << 1 << "line 2 has text after a quoted cell";
}

// A reader pulled row by row says once, at its end, whether it ended on a
// failure.
void TestBatchParts::tsvReaderSaysHowItEnded()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, rows);
    QFETCH(QString, error);
    const TestWorkspace ws;
    const QString path = bytes.isEmpty() ? ws.path("none.tsv") : ws.writeFile("t.tsv", bytes);
    TsvReader reader(path);
    QVector<QByteArray> cells;
    int read = 0;
    while (reader.next(cells))
        ++read;
    QCOMPARE(read, rows);
    QCOMPARE(reader.outcome().succeeded(), error.isEmpty());
    QCOMPARE(reader.outcome().error, error.isEmpty() ? QString() : path + ": " + error);
}

QTEST_GUILESS_MAIN(TestBatchParts)
#include "tst_batchparts.moc"
