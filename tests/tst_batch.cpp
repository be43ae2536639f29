// SPDX-License-Identifier: GPL-3.0-or-later
// The batch program against the window: the same texts, lists and settings
// must give the same tables and files.
#include "BoxCloser.h"
#include "ListWidgetDragDrop.h"
#include "MainWindow.h"
#include "TestSupport.h"
#include "WidgetViewCopyContents.h"
#include "widget_StatsViewer.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>

namespace {

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Every part of a zip package by name; the entries' dates differ between
// two writings, the parts must not.
QMap<QString, QByteArray> zipParts(const QString &path)
{
    QMap<QString, QByteArray> parts;
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return parts;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile file(&zip);
        if (file.open(QIODevice::ReadOnly))
            parts.insert(zip.getCurrentFileName(), file.readAll());
    }
    return parts;
}

struct Run
{
    int status = -1;
    QString err;
};

Run runBatch(const QStringList &arguments)
{
    QProcess process;
    process.setProgram(QStringLiteral(LEXORIA_BATCH));
    process.setArguments(arguments);
    process.start();
    Run run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

const QStringList tabFiles {
    "Input File Stats",      "Level List Stats",          "Coverage Stats",    "Range Stats",
    "Input File Type Stats", "Input File Headword Stats", "Text Level Profile"};

} // namespace

class TestBatch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sameAsWindow_data();
    void sameAsWindow();
    void longTablesMeltTheWideOnes();
    void sameTablesWhateverTheOrder();
    void exitStatus_data();
    void exitStatus();
    void moreTextsThanColumns();

private:
    // Two lists, a master list, an ignore list and a folder of texts.
    void writeCorpus();

    std::unique_ptr<TestWorkspace> ws;
    QStringList lists;
    QString master;
    QString ignore;
    QString folder;
};

void TestBatch::init()
{
    ws = std::make_unique<TestWorkspace>();
    QDir().mkpath(ws->path("lists"));
    lists = QStringList {ws->writeText("lists/10_late.txt", "analysis\tanalyses\nacademic\n"),
                         ws->writeText("lists/2_early.txt", "go\tgoes\twent\tgone\ncat\tcats\n")};
    master = ws->writeText("master.txt", "go\tgoing\n");
    ignore = ws->writeText("ignore.txt", "um\nuh\n");
    writeCorpus();
}

void TestBatch::cleanup()
{
    ws.reset();
}

void TestBatch::writeCorpus()
{
    folder = ws->path("texts");
    QDir().mkpath(folder + "/sub");
    ws->writeText("texts/a.txt", "The cat went home. Um, the Cats are going.\nGO now!");
    ws->writeText("texts/b10.txt", "Academic analyses: an analysis of cats, 3 times.");
    ws->writeText("texts/b2.txt", "Été déjà vu — naïve café, uh, GONE.");
    ws->writeText("texts/451.txt", "Goes. Goes. Goes.");
    ws->writeText("texts/sub/deep.txt", "A deeper text about the cat and the analysis.");
    ws->writeText("texts/notes.md", "not a text");
    QFile::copy(QStringLiteral(LEXORIA_FIXTURES "/documents/structure.docx"),
                ws->path("texts/w.docx"));
}

void TestBatch::sameAsWindow_data()
{
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("withLists");
    QTest::newRow("lists, master and ignore list") << false << QString() << true;
    QTest::newRow("case-sensitive, own tokens") << true << QStringLiteral("[\\p{L}\\d]+") << true;
    QTest::newRow("no level list") << false << QString() << false;
}

void TestBatch::sameAsWindow()
{
    QFETCH(bool, caseSensitive);
    QFETCH(QString, token);
    QFETCH(bool, withLists);

    // The window, as a user sets it up: the lists loaded, the folder of texts opened.
    Settings::LEVEL_LISTS = withLists ? lists : QStringList();
    Settings::MASTER_LIST = master;
    Settings::IGNORE_LIST_PATH = ignore;
    Settings::IGNORE_CASE = !caseSensitive;
    if (!token.isEmpty())
        Settings::TOKEN_DEFINITION = token;
    Settings::TARGET_FILES_PATHS.clear();
    BoxCloser boxes;
    auto win = std::make_unique<App::MainWindow>();
    win->loadFileIOGUI.dialogHook
        = [&](const FileIOGUI::DialogRequest &) { return QStringList {folder}; };
    win->actionOpen_TarDir->trigger();
    QCOMPARE(win->listWidgetTarCorpus->count(), 6);
    win->update_stats();
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join('\n')));

    const QString windowDir = ws->path("window");
    QDir().mkpath(windowDir);
    QString target;
    win->saveFileIOGUI.dialogHook
        = [&](const FileIOGUI::DialogRequest &) { return QStringList {target}; };
    const QStringList tabTexts = win->statsViewer->tabTexts();
    QCOMPARE(tabTexts, tabFiles);
    QList<WidgetViewCopyContents *> views;
    for (int i = 0; i < tabTexts.size(); ++i)
        views << win->statsViewer->tableView(i);
    for (int i = 0; i < tabTexts.size(); ++i) {
        target = QDir(windowDir).filePath(tabTexts.at(i) + ".tsv");
        win->save_stats_tables("tsv", tabTexts, i, views);
    }
    target = QDir(windowDir).filePath("results.xlsx");
    win->save_stats_tables("xlsx", tabTexts, 0, views);
    win.reset();

    // The batch, in the reverse order of lists: it orders them as the window does.
    const QString batchDir = ws->path("batch");
    QStringList arguments {"--master", master,     "--ignore", ignore,   "--out",
                           batchDir,   "--format", "both",     "--quiet"};
    if (caseSensitive)
        arguments << "--case-sensitive";
    if (!token.isEmpty())
        arguments << "--token-definition" << token;
    arguments << "--lists";
    if (withLists)
        arguments << lists.at(1) << lists.at(0);
    arguments << "--" << folder;
    const Run run = runBatch(arguments);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);

    for (const QString &tab : tabFiles) {
        const QByteArray expected = readBytes(QDir(windowDir).filePath(tab + ".tsv"));
        QVERIFY2(expected.count('\n') > 2, qPrintable(tab));
        QCOMPARE(readBytes(QDir(batchDir).filePath(tab + ".tsv")), expected);
    }
    const auto expected = zipParts(QDir(windowDir).filePath("results.xlsx"));
    QVERIFY(expected.size() > 8);
    const auto written = zipParts(QDir(batchDir).filePath("results.xlsx"));
    QCOMPARE(written.keys(), expected.keys());
    for (const QString &part : expected.keys())
        QVERIFY2(written.value(part) == expected.value(part), qPrintable(part));
}

void TestBatch::longTablesMeltTheWideOnes()
{
    const QString out = ws->path("out");
    const Run run = runBatch({"--lists", lists.at(0), lists.at(1), "--master", master, "--ignore",
                              ignore, "--out", out, "--long", "--quiet", folder});
    QCOMPARE(run.status, 0);

    // Texts.tsv names the text of each file_no: by full path, as in Input File Stats.
    QStringList names;
    const QStringList texts
        = QString::fromUtf8(readBytes(QDir(out).filePath("Texts.tsv"))).split('\n');
    QCOMPARE(texts.first(), QStringLiteral("row_id\tfile_no\tfile_name\tfile_path"));
    for (const QString &line : texts.mid(1, texts.size() - 3)) {
        const QStringList cells = line.split('\t');
        QCOMPARE(cells.at(1), QString::number(names.size() + 1));
        QVERIFY(cells.at(3).endsWith(cells.at(2) + (cells.at(2) == "w" ? ".docx" : ".txt")));
        names << cells.at(2);
    }
    QCOMPARE(names, (QStringList {"451", "a", "b10", "b2", "deep", "w"}));
    const struct
    {
        QString wide;
        QString longFile;
        int fixed; // columns before the text columns
    } shapes[] = {{"Input File Type Stats.tsv", "types_long.tsv", 6},
                  {"Input File Headword Stats.tsv", "headwords_long.tsv", 5}};
    for (const auto &shape : shapes) {
        const QStringList wide
            = QString::fromUtf8(readBytes(QDir(out).filePath(shape.wide))).split('\n');
        QCOMPARE(wide.first().split('\t').size(), shape.fixed + names.size());
        // Each wide row, without row_id, freq and range, once per text that has it.
        QString melted = shape.fixed == 6 ? "type\theadword\tlevel\tfile_no\tfile_name\tfreq\n"
                                          : "headword\tlevel\tfile_no\tfile_name\tfreq\n";
        for (const QString &line : wide.mid(1)) {
            if (line.isEmpty())
                continue;
            const QStringList cells = line.split('\t');
            const QStringList lead = cells.mid(1, shape.fixed - 3);
            for (int t = 0; t < names.size(); ++t) {
                const QString count = cells.at(shape.fixed + t);
                if (count != "0")
                    melted += (lead + QStringList {QString::number(t + 1), names.at(t), count})
                                  .join('\t')
                        + '\n';
            }
        }
        melted += '\n';
        QCOMPARE(QString::fromUtf8(readBytes(QDir(out).filePath(shape.longFile))), melted);
    }
}

void TestBatch::sameTablesWhateverTheOrder()
{
    QStringList files;
    for (const QString &name : {"w.docx", "sub/deep.txt", "b2.txt", "a.txt", "b10.txt", "451.txt"})
        files << QDir(folder).filePath(name);
    const QString first = ws->path("first");
    const QString second = ws->path("second");
    QCOMPARE(runBatch(QStringList {"--out", first, "--long", "--quiet"} + files).status, 0);
    std::reverse(files.begin(), files.end());
    QCOMPARE(runBatch(QStringList {"--out", second, "--long", "--quiet"} + files).status, 0);
    const QStringList written = QDir(first).entryList(QDir::Files, QDir::Name);
    QCOMPARE(written, QDir(second).entryList(QDir::Files, QDir::Name));
    QVERIFY(written.contains("Texts.tsv"));
    for (const QString &name : written)
        QVERIFY2(readBytes(QDir(first).filePath(name)) == readBytes(QDir(second).filePath(name)),
                 qPrintable(name));
}

void TestBatch::exitStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::newRow("help") << QStringList {"--help"} << 0 << QString();
    QTest::newRow("no text") << QStringList {"--out", "@out"} << 2 << "no text or folder";
    QTest::newRow("no output folder") << QStringList {"@texts"} << 2 << "--out DIR is required";
    QTest::newRow("unknown option")
        << QStringList {"--fast", "--out", "@out", "@texts"} << 2 << "Unknown option 'fast'";
    QTest::newRow("bad format") << QStringList {"--format", "csv", "--out", "@out", "@texts"} << 2
                                << "--format is tsv, xlsx or both";
    QTest::newRow("missing settings file")
        << QStringList {"--settings", "@missing.ini", "--out", "@out", "@texts"} << 2
        << "the settings file";
    QTest::newRow("bad settings file")
        << QStringList {"--settings", "@bad.ini", "--out", "@out", "@texts"} << 2
        << "could not be read";
    QTest::newRow("unreadable list")
        << QStringList {"--lists", "@missing.txt", "--out", "@out", "@texts"} << 2 << "the list";
    QTest::newRow("invalid token definition")
        << QStringList {"--token-definition", "[a-", "--out", "@out", "@texts"} << 2
        << "the token definition \"[a-\" is not valid";
    QTest::newRow("output folder is a file")
        << QStringList {"--out", "@ignore.txt", "@texts"} << 2 << "cannot be";
    QTest::newRow("not a database kept")
        << QStringList {"--db", "@ignore.txt", "--out", "@out", "@texts"} << 2
        << "is not an SQLite database";
    QTest::newRow("an unreadable text")
        << QStringList {"--out", "@out", "@texts", "@bad.txt"} << 1 << "could not read";
    QTest::newRow("a missing text")
        << QStringList {"--out", "@out", "@texts", "@none.txt"} << 1 << "could not read";
}

void TestBatch::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    ws->writeText("bad.ini", "[DEFAULT]\nsystem_font_size = big\n");
    ws->writeFile("bad.txt", "caf\xe9\n");
    for (QString &a : arguments) {
        if (a == "@texts")
            a = folder;
        else if (a.startsWith('@'))
            a = ws->path(a.mid(1));
    }
    const Run run = runBatch(arguments + QStringList {"--quiet"});
    QCOMPARE(run.status, status);
    if (message.isEmpty()) {
        QCOMPARE(run.err, QString());
    } else {
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // One line says what went wrong.
        if (status == 2)
            QVERIFY2(run.err.count('\n') <= 2, qPrintable(run.err));
    }
    const QDir out(ws->path("out"));
    // A text that cannot be read leaves the rest to be written.
    QCOMPARE(out.exists("Input File Stats.tsv"), status == 1);
    if (status == 1) {
        const QString files = QString::fromUtf8(readBytes(out.filePath("Input File Stats.tsv")));
        QVERIFY2(files.contains("\tb10\t"), qPrintable(files));
    }
}

void TestBatch::moreTextsThanColumns()
{
    // More texts than SQLite allows columns in a table.
    const QString many = ws->path("many");
    QDir().mkpath(many);
    for (int i = 1; i <= 2001; ++i)
        ws->writeText(QStringLiteral("many/%1.txt").arg(i), i % 2 ? "cat cat go" : "academic");
    const QString out = ws->path("out");
    const Run run
        = runBatch({"--lists", lists.at(0), lists.at(1), "--out", out, "--format", "both", many});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err.count("note:"), 1);
    QVERIFY2(run.err.contains("are skipped"), qPrintable(run.err));
    const QDir dir(out);
    QVERIFY(!dir.exists("Input File Type Stats.tsv"));
    QVERIFY(dir.exists("Text Level Profile.tsv"));
    const QStringList types
        = QString::fromUtf8(readBytes(dir.filePath("types_long.tsv"))).split('\n');
    QCOMPARE(types.value(1), QStringLiteral("cat\tcat\t1\t1\t1\t2"));
    // In the order of the paths, the 2000th text is 998.txt.
    QCOMPARE(types.value(types.size() - 3), QStringLiteral("academic\tacademic\t2\t2000\t998\t1"));
    const QStringList texts = QString::fromUtf8(readBytes(dir.filePath("Texts.tsv"))).split('\n');
    QCOMPARE(texts.value(2000), "2000\t2000\t998\t" + QDir(many).filePath("998.txt"));
    QCOMPARE(types.size(), 1 + 1001 * 2 + 1000 + 2);
    const auto parts = zipParts(dir.filePath("results.xlsx"));
    QVERIFY(parts.contains("xl/worksheets/sheet7.xml"));
}

QTEST_MAIN(TestBatch)
#include "tst_batch.moc"
