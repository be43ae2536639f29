// SPDX-License-Identifier: GPL-3.0-or-later
#include "CreateIgnoreList.h"
#include "CreateLevelListTable.h"
#include "TestSupport.h"

namespace {

// QSet iterates in no fixed order, so the words are sorted before they are compared. The sort is
// by code unit and puts capitals before small letters: {"um", "Hmm"} becomes "Hmm", "um", which is
// the order the expected lists use.
QStringList sorted(const QSet<QString> &set)
{
    QStringList words = set.values();
    words.sort();
    return words;
}

} // namespace

// The tests share the static Settings fields. Each one fills them in first, then takes a
// ProfileSettings snapshot with fromStore(), hands it to the builder, and reads the result from
// both words() and settings().
class TestIgnoreList : public QObject
{
    Q_OBJECT
private slots:
    void readsWordsFromTheFile_data();
    void readsWordsFromTheFile();
    void unreadableFileWarnsOnceAndKeepsTheExtras_data();
    void unreadableFileWarnsOnceAndKeepsTheExtras();
    void closedIgnoreListLeavesTheExtrasAtTheIgnoreLevel();
    void largeListBuilds();
};

void TestIgnoreList::readsWordsFromTheFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<QStringList>("extras");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("folded") << QByteArray("The\nUm\n") << true << QStringList()
                            << QStringList {"the", "um"};
    QTest::newRow("case kept") << QByteArray("The\n") << false << QStringList()
                               << QStringList {"The"};
    // Traced: the byte-order mark and blanks around the first "um" go, the empty line and the
    // tab-only line give nothing, and the lone CR after "uh" ends a line as well. That leaves
    // "um", "uh", "um", and the repeat collapses in the set.
    QTest::newRow("blanks trimmed, blank lines dropped, CR LF")
        << QByteArray("\xEF\xBB\xBF  um \r\n\r\n\t\r\n uh\t\rum\n") << true << QStringList()
        << QStringList {"uh", "um"};
    QTest::newRow("inner blanks stay")
        << QByteArray("no way\n") << true << QStringList() << QStringList {"no way"};
    // The file and the extras both hold a letter followed by a combining accent. Both must come
    // out as single composed characters, or they would not match composed text.
    QTest::newRow("decomposed accents composed, in the file and the extras")
        << QByteArray("nai\xCC\x88ve\n") << true
        << QStringList {QString::fromUtf8("de\xCC\x81ja\xCC\x80")}
        << QStringList {QString::fromUtf8("déjà"), QString::fromUtf8("naïve")};
    // Folding is on, yet "Hmm" keeps its capital: only words from the file are lower-cased. "um"
    // comes from both sources and is counted once.
    QTest::newRow("extras are added unchanged, once")
        << QByteArray("um\n") << true << QStringList {"um", "Hmm"} << QStringList {"Hmm", "um"};
}

void TestIgnoreList::readsWordsFromTheFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ignoreCase);
    QFETCH(QStringList, extras);
    QFETCH(QStringList, words);
    TestWorkspace ws;
    Settings::IGNORE_CASE = ignoreCase;
    Settings::IGNORE_LIST_PATH = ws.writeFile(QStringLiteral("ignore.txt"), bytes);
    Settings::IGNORE_LIST_EXTRAS = QSet<QString>(extras.begin(), extras.end());
    // A leftover word that must be gone from settings().ignoreList() at the end: the build
    // replaces the list and does not add to it.
    Settings::IGNORE_LIST = {QStringLiteral("stale")};
    CreateIgnoreList builder(ProfileSettings::fromStore());
    const Outcome built = builder.create_ignore_list();
    QVERIFY(built);
    QCOMPARE(built.warnings, QStringList());
    QCOMPARE(sorted(builder.words()), words);
    QCOMPARE(sorted(builder.settings().ignoreList()), words);
}

void TestIgnoreList::unreadableFileWarnsOnceAndKeepsTheExtras_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("errorStart");
    QTest::newRow("missing") << "missing.txt" << QByteArray() << "Exception: ";
    // In Latin-1 the byte E9 is é, but in UTF-8 it opens a three-byte sequence, which the line
    // feed after it breaks.
    QTest::newRow("not UTF-8") << "latin1.txt" << QByteArray("caf\xE9\n") << "UnicodeDecodeError: ";
    QTest::newRow("broken Word document")
        << "broken.docx" << QByteArray("not a zip") << "Exception: ";
}

void TestIgnoreList::unreadableFileWarnsOnceAndKeepsTheExtras()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, errorStart);
    TestWorkspace ws;
    // Empty bytes stand for "do not create the file", so the missing row points at a path where
    // nothing was written.
    Settings::IGNORE_LIST_PATH = bytes.isEmpty() ? ws.path(name) : ws.writeFile(name, bytes);
    Settings::IGNORE_LIST_EXTRAS = {QStringLiteral("um")};
    CreateIgnoreList builder(ProfileSettings::fromStore());
    const Outcome built = builder.create_ignore_list();
    // The set is built all the same: a warning, not a failure.
    QVERIFY(built);
    QCOMPARE(built.warnings.size(), 1);
    const QString details = built.warnings.first();
    QVERIFY2(details.startsWith(Settings::IGNORE_LIST_PATH + QLatin1Char('\n') + errorStart),
             qPrintable(details));
    QCOMPARE(sorted(builder.words()), QStringList {"um"});
    QCOMPARE(CreateIgnoreList::unreadableMessage(),
             QStringLiteral(
                 "The following ignore list file could not be read.\nSee the error report below."));

    // Each build warns again.
    QCOMPARE(builder.create_ignore_list().warnings.size(), 1);
}

void TestIgnoreList::closedIgnoreListLeavesTheExtrasAtTheIgnoreLevel()
{
    TestWorkspace ws;
    Settings::LEVEL_LISTS = QStringList {ws.writeFile("list.txt", "cat\n")};
    // An empty path means no ignore file is in use, which is no error: the build below gives no
    // warning.
    Settings::IGNORE_LIST_PATH.clear();
    Settings::IGNORE_LIST_EXTRAS = {QStringLiteral("cat"), QStringLiteral("um")};
    CreateIgnoreList ignoreList(ProfileSettings::fromStore());
    QCOMPARE(ignoreList.create_ignore_list().warnings, QStringList());
    // The table builder gets the settings from ignoreList, after create_ignore_list() has run,
    // because these carry the built words.
    CreateLevelListTable(*ws.db, ignoreList.settings()).start();
    // The single level list has id 0, so the ignore words are level 1. "cat" is in both and still
    // has its row here.
    const Rows rows = ws.db->query(
        QStringLiteral("SELECT type FROM level_lists WHERE list_id = 1 ORDER BY rowid"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][QStringLiteral("type")].toString(), QStringLiteral("cat"));
    QCOMPARE(rows[1][QStringLiteral("type")].toString(), QStringLiteral("um"));
}

void TestIgnoreList::largeListBuilds()
{
    TestWorkspace ws;
    QByteArray bytes;
    for (int i = 0; i < 100000; ++i)
        bytes += "Word" + QByteArray::number(i) + "\n";
    Settings::IGNORE_LIST_PATH = ws.writeFile(QStringLiteral("big.txt"), bytes);
    CreateIgnoreList builder(ProfileSettings::fromStore());
    builder.create_ignore_list();
    QCOMPARE(builder.words().size(), 100000);
    // The file has "Word99999", so the lower-case lookup also shows that folding took place; this
    // test does not set IGNORE_CASE itself.
    QVERIFY(builder.words().contains(QStringLiteral("word99999")));
}

QTEST_GUILESS_MAIN(TestIgnoreList)
#include "tst_ignorelist.moc"
