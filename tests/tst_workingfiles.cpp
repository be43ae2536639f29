// SPDX-License-Identifier: GPL-3.0-or-later
// The working database in the hands of real users: damaged files, a second
// start, a full disk during rebuilds and a process killed while writing.
#include "BoxCloser.h"
#include "ListWidgetDragDrop.h"
#include "MainWindow.h"
#include "MessageBoxScroll.h"
#include "TestSupport.h"
#include "WalCheckpointer.h"
#include "WorkingDatabase.h"
#include "widget_CoverageViewers.h"
#include "widget_FileProfiler.h"
#include "widget_StatsViewer.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTimer>
#include <cstdlib>
#include <iostream>

namespace {

// The result is qint64, and QCOMPARE wants the same type on both sides, which is why literals
// compared with it are written as qint64(3) and the like.
qint64 count(SqliteConnection &db, const QString &sql)
{
    return db.scalar(sql).toLongLong();
}

// Gives n lines of two different words with a tab between them, so manyWords(2) is word0x, word0y,
// word1x and word1y. This has the shape of a level list; to serve as running text the tabs must be
// replaced by spaces.
QString manyWords(int n)
{
    QString text;
    for (int i = 0; i < n; ++i)
        text += QStringLiteral("word%1x\tword%1y\n").arg(i);
    return text;
}

} // namespace

// Qt Test runs init and cleanup around every test function and every data row, so each starts with
// an empty folder and no recorded messages. killedChild is a slot like the others so that a second
// process can run it by name.
class TestWorkingFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void damagedDatabaseIsMovedAside_data();
    void damagedDatabaseIsMovedAside();
    void unopenableDatabaseIsNotMoved();
    void folderWhereTheLockBelongsIsNamed();
    void secondStartLeavesTheFirstAlone();
    void fullDiskDuringLevelRebuildKeepsTheLists();
    void fullDiskDuringStatisticsUpdate();
    void killedWhileProfilingStartsAgainQuietly();
    void largeCommitIsWrittenBackWhileOpen();
    void logWrittenBackAsTheConnectionSays_data();
    void logWrittenBackAsTheConnectionSays();
    void checkpointerWithoutAConnectionSaysSo();
    void killedChild();

private:
    std::unique_ptr<TestWorkspace> ws;
    std::unique_ptr<BoxCloser> boxes;
    QString dbPath;
};

void TestWorkingFiles::init()
{
    // Settings are global, so they must point into this workspace before a test builds a
    // MainWindow, which reads them as it starts.
    ws = std::make_unique<TestWorkspace>();
    // A file of its own: the workspace's connection stays on another one.
    dbPath = ws->path(QStringLiteral("work/database.db"));
    QDir().mkpath(ws->path(QStringLiteral("work")));
    Settings::DB_PATH = dbPath;
    Settings::LEVEL_LISTS = QStringList {ws->writeText("1_first.txt", "cat\tcats\nthe\n"),
                                         ws->writeText("2_second.txt", "dog\tdogs\n")};
    // A new recorder for each test, so the sizes of texts compared below count only the boxes of
    // that test.
    boxes = std::make_unique<BoxCloser>();
}

void TestWorkingFiles::cleanup()
{
    boxes.reset();
    ws.reset();
}

void TestWorkingFiles::damagedDatabaseIsMovedAside_data()
{
    // The strings are matched in the test itself: whatever is neither "text" nor "truncated" ends
    // in the branch that overwrites pages.
    QTest::addColumn<QString>("damage");
    QTest::newRow("not a database") << "text";
    QTest::newRow("copy cut short") << "truncated";
    QTest::newRow("pages overwritten") << "overwritten";
}

void TestWorkingFiles::damagedDatabaseIsMovedAside()
{
    QFETCH(QString, damage);
    if (damage == QLatin1String("text")) {
        QFile file(dbPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 22 bytes repeated 300 times give 6600 bytes. The file must not be empty, since SQLite
        // takes an empty file for a new database.
        file.write(QByteArray("not a database at all\n").repeated(300));
    } else {
        {
            // The inner block closes the connection before the file is damaged, so nothing is
            // written to it afterwards.
            SqliteConnection db(dbPath);
            db.exec(QStringLiteral("CREATE TABLE stats_types (t TEXT)"));
            Transaction tx(db);
            // Each number is repeated 20 times, up to 80 characters a row, about 218,000
            // characters in all. That spreads over many pages, so that cutting half or overwriting
            // a third hits real content. One transaction saves 3000 separate commits.
            for (int i = 0; i < 3000; ++i)
                db.exec(QStringLiteral("INSERT INTO stats_types VALUES ('%1')")
                            .arg(QString::number(i).repeated(20)));
            tx.commit();
        }
        QFile file(dbPath);
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (damage == QLatin1String("truncated")) {
            // The header still gives the old number of pages, which the shortened file no longer
            // has.
            QVERIFY(file.resize(file.size() / 2));
        } else {
            // Garbage over the middle pages, the header left intact.
            file.seek(file.size() / 3);
            file.write(QByteArray(file.size() / 3, '\x5a'));
        }
    }
    QFile original(dbPath);
    QVERIFY(original.open(QIODevice::ReadOnly));
    // Taken after the damage and before the start, to show later that the file was moved without a
    // byte changed. It is closed again because an open handle can block a rename on Windows.
    const QByteArray bytes = original.readAll();
    original.close();

    auto win = std::make_unique<App::MainWindow>();
    // Told once, naming where the old file went.
    QTRY_COMPARE(boxes->texts.size(), 1);
    // The journal files, if any, go with it under the same name.
    QStringList moved = QDir(ws->path(QStringLiteral("work")))
                            .entryList({QStringLiteral("database.db.damaged-*")}, QDir::Files);
    // Only names ending in digits and hyphens stay: "damaged-1-2" is kept, while a companion such
    // as "damaged-1-2-wal" drops out. What remains must be the one database file.
    moved = moved.filter(QRegularExpression(QStringLiteral("damaged-[0-9-]+$")));
    QCOMPARE(moved.size(), 1);
    QVERIFY2(boxes->texts.first().contains(moved.first()), qPrintable(boxes->texts.first()));
    QFile kept(ws->path(QStringLiteral("work/") + moved.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), bytes);

    // The new file holds the rebuilt tables.
    QVERIFY(count(win->con, QStringLiteral("SELECT COUNT(*) FROM level_lists")) > 0);
    // The first window must be gone before the second is built. Assigning the new one directly
    // would construct it while the old one still held the database, and it would find the file in
    // use.
    win.reset();
    // The next start finds a sound file and says nothing.
    win = std::make_unique<App::MainWindow>();
    // Gives a late box time to appear. The count compared next is still the one message from the
    // first start.
    QTest::qWait(50);
    QCOMPARE(boxes->texts.size(), 1);
}

void TestWorkingFiles::unopenableDatabaseIsNotMoved()
{
    // A folder in place of the file: not damage, nothing to move aside.
    QDir().mkpath(dbPath);
    const WorkingDatabase::Opened opened = WorkingDatabase::open(dbPath);
    QVERIFY(!opened.value && !opened.inUse);
    QVERIFY2(opened.error.contains(QLatin1String("unable to open database file")),
             qPrintable(opened.error));
    QVERIFY(QFileInfo(dbPath).isDir());
    // AllEntries takes in folders too, because a folder is what would have been renamed here.
    QCOMPARE(QDir(ws->path(QStringLiteral("work")))
                 .entryList({QStringLiteral("*damaged*")}, QDir::AllEntries)
                 .size(),
             0);
}

void TestWorkingFiles::folderWhereTheLockBelongsIsNamed()
{
    QDir().mkpath(Settings::DB_PATH + QStringLiteral(".lock"));
    const WorkingDatabase::Opened opened = WorkingDatabase::open(Settings::DB_PATH);
    // inUse has to stay false: a folder at the lock's path does not mean that another program has
    // the database open.
    QVERIFY(!opened.value && !opened.inUse);
    QVERIFY2(opened.error.contains(QStringLiteral("A folder stands where the lock file")),
             qPrintable(opened.error));
}

void TestWorkingFiles::secondStartLeavesTheFirstAlone()
{
    const QString text = ws->writeText("a.txt", "The cat saw dogs.");
    App::MainWindow first;
    first.fileProfiler->add_files_to_profile({text});
    const qint64 rows = count(first.con, QStringLiteral("SELECT COUNT(*) FROM profile"));
    QVERIFY(rows > 0);

    // Opening again within the same process stands in for the second start. The refusal comes back
    // in the result, without a box, and the first window's rows must be untouched.
    const WorkingDatabase::Opened second = WorkingDatabase::open(Settings::DB_PATH);
    QVERIFY(!second.value && second.inUse);
    QCOMPARE(count(first.con, QStringLiteral("SELECT COUNT(*) FROM profile")), rows);
    QVERIFY(boxes->texts.isEmpty());
}

void TestWorkingFiles::fullDiskDuringLevelRebuildKeepsTheLists()
{
    auto win = std::make_unique<App::MainWindow>();
    const QStringList lists = win->widgetCoverageViewers->get_file_paths();
    const qint64 forms = count(win->con, QStringLiteral("SELECT COUNT(*) FROM level_lists"));
    const QString big = ws->writeText("3_big.txt", manyWords(20000));

    const int pages = win->con.scalar(QStringLiteral("PRAGMA page_count")).toInt();
    // The page limit plays the full disk: once the file would grow more than two pages, SQLite
    // reports that the database or disk is full. The limit belongs to this connection alone, so it
    // works only because the rebuild writes through win->con.
    win->con.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 2));
    win->widgetCoverageViewers->append_files({big});
    // Compared without waiting, so the message has to come up within append_files itself.
    QCOMPARE(boxes->texts.size(), 1);
    QVERIFY2(boxes->texts.first().contains(QLatin1String("level tables could not be rebuilt"))
                 && boxes->texts.first().contains(QLatin1String("full")),
             qPrintable(boxes->texts.first()));
    // The lists in force stay in force: panel, settings and tables agree.
    QCOMPARE(win->widgetCoverageViewers->get_file_paths(), lists);
    QCOMPARE(Settings::LEVEL_LISTS, lists);
    QStringList rows;
    for (const CoverageViewer *row : win->widgetCoverageViewers->reflist_viewers)
        rows << row->file_path;
    QCOMPARE(rows, lists);
    QCOMPARE(win->labelRefFileCount->text(), QString::number(lists.size()));
    QCOMPARE(count(win->con, QStringLiteral("SELECT COUNT(*) FROM level_lists")), forms);
    // The highest level is one above the number of lists: two lists give 3.
    QCOMPARE(count(win->con, QStringLiteral("SELECT MAX(level) FROM level_colors")),
             qint64(lists.size() + 1));

    // With room again, the same command works.
    win->con.exec(QStringLiteral("PRAGMA max_page_count = 1073741823"));
    win->widgetCoverageViewers->append_files({big});
    QCOMPARE(boxes->texts.size(), 1);
    QCOMPARE(win->widgetCoverageViewers->get_file_paths().size(), lists.size() + 1);
    // The list has 20000 lines of two forms. More than 20000 new rows shows that the second form
    // on a line was stored as well.
    QVERIFY(count(win->con, QStringLiteral("SELECT COUNT(*) FROM level_lists")) > forms + 20000);
}

void TestWorkingFiles::fullDiskDuringStatisticsUpdate()
{
    auto win = std::make_unique<App::MainWindow>();
    const QStringList targets {ws->writeText("a.txt", "The cat saw dogs and a bird."),
                               ws->writeText("b.txt", "Cats everywhere.")};
    win->listWidgetTarCorpus->add_files(targets);
    // Found by its object name, which must stay the same in the viewer for this test to work.
    auto *button = win->statsViewer->findChild<QPushButton *>(QStringLiteral("pushbuttonUpdate"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(boxes->texts, QStringList());
    const qint64 files = count(win->con, QStringLiteral("SELECT COUNT(*) FROM stats_input_files"));
    // The table holds one row more than there are texts: 3 for two texts here, 4 for three at the
    // end.
    QCOMPARE(files, qint64(3));

    // A third text makes every table bigger than the disk allows.
    win->listWidgetTarCorpus->add_files(
        {ws->writeText("c.txt", manyWords(3000).replace(QLatin1Char('\t'), QLatin1Char(' ')))});
    // Read after the first update, when the tables already exist, so the limit leaves almost no
    // room for the larger ones.
    const int pages = win->con.scalar(QStringLiteral("PRAGMA page_count")).toInt();
    win->con.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 2));
    QTest::mouseClick(button, Qt::LeftButton);
    win->con.exec(QStringLiteral("PRAGMA max_page_count = 1073741823"));
    QCOMPARE(boxes->texts.size(), 1);
    // Space may run out while the text is profiled or while the statistics are written, so either
    // message will do. Both must give the full disk as the reason.
    QVERIFY2(boxes->texts.first().contains(QLatin1String("could not be updated"))
                 || boxes->texts.first().contains(QLatin1String("could not be profiled")),
             qPrintable(boxes->texts.first()));
    QVERIFY2(boxes->texts.first().contains(QLatin1String("full")),
             qPrintable(boxes->texts.first()));
    // A failed update must also bring the bar to its end, or it would look as if work were still
    // going on.
    QCOMPARE(win->progressBar->value(), 100);

    // The window goes on working: the next update counts all three texts.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(boxes->texts.size(), 1);
    QCOMPARE(count(win->con, QStringLiteral("SELECT COUNT(*) FROM stats_input_files")), qint64(4));
}

void TestWorkingFiles::killedWhileProfilingStartsAgainQuietly()
{
    // A book's worth of text, profiled over and over by a child until killed.
    QString book;
    // Each sentence has ten words and a number, so 4000 of them give 40000 words besides the
    // numbers. The last check of this test relies on that.
    for (int i = 0; i < 4000; ++i)
        book += QStringLiteral("The cat saw dogs and a bird near the river %1. ").arg(i);
    const QString text = ws->writeText("book.txt", book);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child's own init points the settings at a workspace of its own, so the paths of this one
    // are handed over in the environment.
    env.insert(QStringLiteral("LEXORIA_TEST_DB"), dbPath);
    env.insert(QStringLiteral("LEXORIA_TEST_TEXT"), text);
    env.insert(QStringLiteral("LEXORIA_TEST_LISTS"), Settings::LEVEL_LISTS.join(QLatin1Char('\n')));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    // Starts this same test program with a function name as argument, which makes Qt Test run that
    // function alone.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("killedChild")});
    QVERIFY(child.waitForStarted());
    // Wait until it has profiled once, then kill it in the middle of the next.
    QVERIFY(QTest::qWaitFor(
        [&child] {
            child.waitForReadyRead(100);
            return child.readAllStandardOutput().contains("profiled");
        },
        60000));
    QTest::qWait(30);
    // kill ends the process without running destructors, so the lock file stays behind, as the
    // check after it confirms.
    child.kill();
    QVERIFY(child.waitForFinished());
    QVERIFY(QFileInfo::exists(WorkingDatabase::lockPath(dbPath)));

    // The dead child's lock is taken over; the tables are rebuilt quietly.
    auto win = std::make_unique<App::MainWindow>();
    QTest::qWait(50);
    QCOMPARE(boxes->texts, QStringList());
    // Nothing the child had profiled is carried over, not even its completed passes.
    QCOMPARE(count(win->con, QStringLiteral("SELECT COUNT(*) FROM profile")), qint64(0));
    QVERIFY(count(win->con, QStringLiteral("SELECT COUNT(*) FROM level_lists")) > 0);
    QCOMPARE(win->con.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
             QStringLiteral("ok"));
    win->fileProfiler->add_files_to_profile({text});
    QVERIFY(count(win->con, QStringLiteral("SELECT COUNT(*) FROM profile")) > 40000);
}

// The log of a large commit is written back into the database by a thread of
// its own while the connection stays open; another connection reads every row.
void TestWorkingFiles::largeCommitIsWrittenBackWhileOpen()
{
    SqliteConnection db(dbPath);
    db.exec(QStringLiteral("CREATE TABLE t (x TEXT)"));
    const qint64 before = QFileInfo(dbPath).size();
    {
        Transaction transaction(db);
        Statement insert(db, QStringLiteral("INSERT INTO t VALUES (?)"));
        for (int i = 0; i < 50000; ++i) {
            // Each row has 90 letters, a space and a number, close to 4.8 million bytes in all,
            // which is above the 4 MiB (4194304 bytes) of growth awaited below.
            insert.bindText(1, QStringLiteral("%1 %2").arg(i).arg(QString(90, QLatin1Char('x'))));
            insert.step();
            // A statement that has been stepped must be reset before it takes new values.
            insert.reset();
        }
        transaction.commit();
    }
    // The main file grows only when pages are copied out of the log. db is still open, so this
    // growth cannot come from the write-back that SQLite does when the last connection closes.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(dbPath).size() > before + (4 << 20), 20000);
    SqliteConnection reader(dbPath);
    QCOMPARE(count(reader, QStringLiteral("SELECT COUNT(*) FROM t")), qint64(50000));
}

void TestWorkingFiles::logWrittenBackAsTheConnectionSays_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("sqlitePages");
    // SQLite reports its own write-back's threshold, and 0 when a hook of
    // ours replaced it.
    QTest::newRow("on its own thread") << int(SqliteConnection::LogWriteBack::OnItsOwnThread) << 0;
    // 1000 pages is SQLite's default threshold.
    QTest::newRow("in the commit") << int(SqliteConnection::LogWriteBack::InTheCommit) << 1000;
}

void TestWorkingFiles::logWrittenBackAsTheConnectionSays()
{
    QFETCH(int, mode);
    QFETCH(int, sqlitePages);
    SqliteConnection db(dbPath, SqliteConnection::LogWriteBack(mode));
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA wal_autocheckpoint")).toInt(), sqlitePages);
}

void TestWorkingFiles::checkpointerWithoutAConnectionSaysSo()
{
    // SQLite creates a missing file but not a missing folder, so opening must fail.
    WalCheckpointer checkpointer(ws->path(QStringLiteral("no such folder/database.db")).toUtf8());
    // Has to be set before the request. It also makes the test fail if the warning never comes.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("written back in the commits from now "
                                                           "on: .*unable to open database file")));
    checkpointer.request();
    // The request is only handed over, so failed() has its final answer once the work is done.
    checkpointer.waitUntilIdle();
    QVERIFY(checkpointer.failed());
}

void TestWorkingFiles::killedChild()
{
    const QString db = qEnvironmentVariable("LEXORIA_TEST_DB");
    // In an ordinary run of all tests the variable is not set, and without this skip the endless
    // loop below would never return.
    if (db.isEmpty())
        QSKIP("runs inside killedWhileProfilingStartsAgainQuietly only");
    Settings::DB_PATH = db;
    Settings::LEVEL_LISTS = qEnvironmentVariable("LEXORIA_TEST_LISTS").split(QLatin1Char('\n'));
    App::MainWindow win;
    const QString text = qEnvironmentVariable("LEXORIA_TEST_TEXT");
    // Ends only when the parent kills the process, so cleanup does not run in the child.
    for (;;) {
        win.fileProfiler->add_files_to_profile({text});
        // endl flushes. Output to a pipe is buffered, and without the flush the parent could wait
        // for the word in vain.
        std::cout << "profiled" << std::endl;
    }
}

QTEST_MAIN(TestWorkingFiles)
#include "tst_workingfiles.moc"
