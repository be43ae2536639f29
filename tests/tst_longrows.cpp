// SPDX-License-Identifier: GPL-3.0-or-later
// The long files' rows come back from the disk in the files' order, however
// many slices they take, and rows that cannot be kept are reported.

#include "LongRows.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>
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
    error = rows.forEach(placeOf, [&](int place, const LongRows::Row &row) {
        got.append({place, row.fileNo, row.freq});
        return true;
    });
    return got;
}

} // namespace

class TestLongRows : public QObject
{
    Q_OBJECT

private slots:
    void rowsComeBackInOrder_data();
    void rowsComeBackInOrder();
    void visitCanStopEarly();
    void keyWithoutPlaceIsRefused();
    void unwritableTemporaryFolderIsReported();
};

void TestLongRows::rowsComeBackInOrder_data()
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

void TestLongRows::rowsComeBackInOrder()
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

void TestLongRows::visitCanStopEarly()
{
    LongRows rows(3);
    const Corpus corpus = fill(rows, 10, 10, 3);
    int seen = 0;
    const QString error
        = rows.forEach(corpus.placeOf, [&](int, const LongRows::Row &) { return ++seen < 4; });
    QVERIFY(error.isEmpty());
    QCOMPARE(seen, 4);
}

void TestLongRows::keyWithoutPlaceIsRefused()
{
    LongRows rows;
    rows.add(0, 1, 1);
    rows.add(5, 1, 1);
    QString error;
    QVERIFY(readBack(rows, {0, 1}, error).isEmpty());
    QVERIFY(!error.isEmpty());
}

void TestLongRows::unwritableTemporaryFolderIsReported()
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
    const QString kept = rows.error();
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

QTEST_GUILESS_MAIN(TestLongRows)
#include "tst_longrows.moc"
