// SPDX-License-Identifier: GPL-3.0-or-later
// The batch program against the window: the same texts, lists and settings
// must give the same tables and files.
#include "BatchInProcess.h"
#include "BatchSignals.h"
#include "BoxCloser.h"
#include "ListWidgetDragDrop.h"
#include "MainWindow.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "WidgetViewCopyContents.h"
#include "widget_StatsViewer.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>
#include <algorithm>
#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>
#include <utility>

#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// A file that is missing or cannot be opened reads as empty, just like an empty one. Two missing
// files would therefore compare equal, so callers also check for content or existence where that
// matters.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Every part of a zip package by name, to name the part that differs.
QMap<QString, QByteArray> zipParts(const QString &path)
{
    QMap<QString, QByteArray> parts;
    QuaZip zip(path);
    // A package that cannot be opened gives an empty map, and a part that cannot be opened is left
    // out. The caller therefore checks the number of parts and their names before it compares
    // contents.
    if (!zip.open(QuaZip::mdUnzip))
        return parts;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile file(&zip);
        if (file.open(QIODevice::ReadOnly))
            parts.insert(zip.getCurrentFileName(), file.readAll());
    }
    return parts;
}

using Run = ProgramRun;

// The cells of one TSV line, quoted cells (a tab or a quote in a name)
// read back.
QStringList tsvCells(const QString &line)
{
    // There is one cell from the start, so an empty line gives one empty cell. The line a, tab,
    // "x""y" gives the two cells a and x"y.
    QStringList cells {QString()};
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // Inside quotes a doubled quote stands for one. This must be tested before the closing
        // quote, or the first of the pair would end the cell; the extra step of i skips the
        // second.
        if (quoted && c == '"' && i + 1 < line.size() && line.at(i + 1) == '"') {
            cells.last() += c;
            ++i;
        } else if (c == '"' && (quoted || cells.last().isEmpty())) {
            // A quote opens a quoted cell just at the cell's start. In the middle of an unquoted
            // cell it is kept as an ordinary character by the last branch.
            quoted = !quoted;
        } else if (c == '\t' && !quoted) {
            cells << QString();
        } else {
            cells.last() += c;
        }
    }
    return cells;
}

// The batch's command in this process; the tests of what only a process
// shows (signals, faults that kill it, limits on its files) start the
// program itself.
Run runBatch(const QStringList &arguments)
{
    return runBatchInProcess(arguments);
}

// Reads a running lexoria-batch's standard error into `err` until it reports
// `step`; false when it has not within a minute.
bool waitForProgress(QProcess &process, const QString &step, QString &err)
{
    // Each round blocks for at most 100 ms and adds what has arrived to err, since the message may
    // come in pieces. What is read here is gone from the process, so callers find it in err alone.
    // The process must have standard error as its read channel, because waitForReadyRead watches
    // the current channel.
    return QTest::qWaitFor(
        [&] {
            process.waitForReadyRead(100);
            err += QString::fromLocal8Bit(process.readAllStandardError());
            return err.contains(step);
        },
        60000);
}

// In the order of the window's tabs, which sameAsWindow compares with this list. The names serve
// twice: as tab titles and, with ".tsv" added, as the names of the batch's files.
const QStringList tabFiles {
    "Input File Stats",      "Level List Stats",          "Coverage Stats",    "Range Stats",
    "Input File Type Stats", "Input File Headword Stats", "Text Level Profile"};

} // namespace

// Qt Test calls init() before and cleanup() after each data row, so every row starts with a fresh
// workspace and nothing carries over between rows. A slot ending in _data fills the table of the
// slot it is named after. Most tests call the batch in this process through runBatch; those about
// signals, kills, file limits or permissions start the program itself.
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
    void programAsCommand_data();
    void programAsCommand();
    void signalOfAnEarlierCommandIsForgotten();
    void unreadableFolders_data();
    void unreadableFolders();
    void interruptedRunLeavesNothing_data();
    void interruptedRunLeavesNothing();
    void workingDatabaseFailureNamesIt_data();
    void workingDatabaseFailureNamesIt();
    void killedRunsLeaveNothingForLong_data();
    void killedRunsLeaveNothingForLong();
    void moreTextsThanColumns();
    void outputFolderLocked_data();
    void outputFolderLocked();
    void fullDiskLeavesTheFolderAsItWas_data();
    void fullDiskLeavesTheFolderAsItWas();
    void databaseAmongTheOutputFiles_data();
    void databaseAmongTheOutputFiles();
    void killedWhilePublishing_data();
    void killedWhilePublishing();
    void setAsideWithoutARecord_data();
    void setAsideWithoutARecord();

private:
    // Two lists, a master list, an ignore list and a folder of texts.
    void writeCorpus();
    // The folders of shards 1/N ... N/N of texts.
    QStringList makeShards(const QString &texts, int shards);

    // Owns the temporary folder and the database in it; replaced for each data row.
    std::unique_ptr<TestWorkspace> ws;
    // Held in the reverse of the order the batch gives them: 2_early is list 1 and 10_late list 2,
    // as the levels checked in moreTextsThanColumns show.
    QStringList lists;
    QString master;
    QString ignore;
    // The folder of texts handed to the batch. The awkward rows of sameAsWindow point it at
    // another one.
    QString folder;
};

// The TestWorkspace constructor puts the settings store back at its defaults, so what an earlier
// test set in this process does not reach the next one.
void TestBatch::init()
{
    ws = std::make_unique<TestWorkspace>();
    QDir().mkpath(ws->path("lists"));
    // The names are chosen for their order: by plain text 10_late comes before 2_early, by number
    // after it. A run that sorted them as plain text would swap the levels.
    lists = QStringList {ws->writeText("lists/10_late.txt", "analysis\tanalyses\nacademic\n"),
                         ws->writeText("lists/2_early.txt", "go\tgoes\twent\tgone\ncat\tcats\n")};
    master = ws->writeText("master.txt", "go\tgoing\n");
    ignore = ws->writeText("ignore.txt", "um\nuh\n");
    writeCorpus();
}

void TestBatch::cleanup()
{
    // Also runs after a failed test. The workspace closes its database before it removes the
    // folder, because its members are destroyed in reverse order.
    ws.reset();
}

// Makes six texts that count: five .txt files, one of them in a subfolder, and one .docx. The file
// notes.md is there to be passed over when the folder is walked.
void TestBatch::writeCorpus()
{
    folder = ws->path("texts");
    QDir().mkpath(folder + "/sub");
    // The texts mix upper and lower case, punctuation, a digit, accented letters and ignored
    // words. The names 451, b2 and b10 tell natural order from plain text order, in which b10
    // would come before b2.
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
    // An empty token keeps the default token definition in the window and leaves
    // --token-definition out of the batch's arguments.
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("withLists");
    QTest::addColumn<bool>("awkward");
    QTest::newRow("lists, master and ignore list") << false << QString() << true << false;
    QTest::newRow("case-sensitive, own tokens")
        << true << QStringLiteral("[\\p{L}\\d]+") << true << false;
    QTest::newRow("no level list") << false << QString() << false << false;
    QTest::newRow("awkward names, shared forms, empty and one-token texts")
        << false << QString() << true << true;
    QTest::newRow("awkward, case-sensitive") << true << QString() << true << true;
}

// Sets the window up through its settings and dialogs, saves its tables, runs the batch on the
// same input and compares the files byte by byte. Then it splits the texts into three shards,
// merges them with both engines and compares those files with the batch's.
void TestBatch::sameAsWindow()
{
    QFETCH(bool, caseSensitive);
    QFETCH(QString, token);
    QFETCH(bool, withLists);
    QFETCH(bool, awkward);
    // The number of texts the window must list: the six of writeCorpus, or the five written below.
    // It is checked before anything is compared, so a folder read wrongly shows up there.
    int texts = 6;
    if (awkward) {
        // Names with a tab, a quote and an apostrophe in a folder with one;
        // a form in both lists, and one in a list and the ignore list.
        folder = ws->path("it's texts");
        QDir().mkpath(folder);
        // The two spellings of Rome differ by case alone, so they are one form or two depending on
        // the case setting, which the two awkward rows vary.
        lists = QStringList {ws->writeText("lists/1_a.txt", "cat\tcats\nshared\nrome\n"),
                             ws->writeText("lists/2_b.txt", "shared\nacademic\nRome\n")};
        ignore = ws->writeText("ignore.txt", "um\ncats\n");
        ws->writeText("it's texts/tab\there.txt", "The cat and the cats, um, shared Rome.");
        ws->writeText("it's texts/quote\"d.txt", "\"hello\" said the academic cat");
        ws->writeText("it's texts/it's.txt", "Shared shared SHARED rome Rome");
        ws->writeText("it's texts/empty.txt", "");
        ws->writeText("it's texts/one.txt", "cat");
        texts = 5;
    }

    // The window, as a user sets it up: the lists loaded, the folder of texts opened.
    Settings::LEVEL_LISTS = withLists ? lists : QStringList();
    Settings::MASTER_LIST = master;
    Settings::IGNORE_LIST_PATH = ignore;
    Settings::IGNORE_CASE = !caseSensitive;
    if (!token.isEmpty())
        Settings::TOKEN_DEFINITION = token;
    Settings::TARGET_FILES_PATHS.clear();
    // Collects the texts of message boxes, which would otherwise wait for a user. The list must be
    // empty after the update, so a warning in the window fails the test.
    BoxCloser boxes;
    auto win = std::make_unique<App::MainWindow>();
    // Answers the request for a folder in place of a dialog, so that the action runs through
    // without a user.
    win->loadFileIOGUI.dialogHook
        = [&](const FileIOGUI::DialogRequest &) { return QStringList {folder}; };
    win->actionOpen_TarDir->trigger();
    QCOMPARE(win->listWidgetTarCorpus->count(), texts);
    win->update_stats();
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join('\n')));

    const QString windowDir = ws->path("window");
    QDir().mkpath(windowDir);
    QString target;
    // The hook holds target by reference: each save below sets target first and the same hook then
    // answers with the new path.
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
    // Read before the window is destroyed on the next line; it is compared later with the batch's
    // own list of texts.
    const QStringList listed = win->listWidgetTarCorpus->get_file_names();
    win.reset();
    // A zip's clock counts in steps of two seconds: once, the batch's
    // workbook is written on another step than the window's.
    static bool waited = false;
    // std::exchange returns the old value, so the wait happens for the first data row alone. With
    // 2100 ms the two workbooks get different clock steps, and a time stored in the file would
    // show in the byte comparison at the end.
    if (!std::exchange(waited, true))
        QTest::qWait(2100);

    // The batch, in the reverse order of lists: it orders them as the window does.
    const QString batchDir = ws->path("batch");
    QStringList arguments {"--master", master,     "--ignore", ignore,   "--out",
                           batchDir,   "--format", "both",     "--quiet"};
    if (caseSensitive)
        arguments << "--case-sensitive";
    if (!token.isEmpty())
        arguments << "--token-definition" << token;
    // The option stands here even without a list after it, which asks for no level list at all.
    // The "--" added below ends the list names, so that the folder is not taken for one more list.
    arguments << "--lists";
    if (withLists)
        arguments << lists.at(1) << lists.at(0);
    arguments << "--" << folder;
    const Run run = runBatch(arguments);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);

    // The K-th text of the window's list is file_K_freq's text.
    QStringList numbered;
    // The header is skipped and so is the blank end of the file. Cell 3 is the full path, read
    // with tsvCells because the awkward names make quoted cells.
    for (const QString &line :
         QString::fromUtf8(readBytes(QDir(batchDir).filePath("Texts.tsv"))).split('\n').mid(1))
        if (!line.isEmpty())
            numbered << tsvCells(line).value(3);
    QCOMPARE(numbered, listed);

    for (const QString &tab : tabFiles) {
        const QByteArray expected = readBytes(QDir(windowDir).filePath(tab + ".tsv"));
        // Makes sure that the window's file has rows. A missing file reads as empty, and two empty
        // files would pass the comparison below.
        QVERIFY2(expected.count('\n') > 2, qPrintable(tab));
        QCOMPARE(readBytes(QDir(batchDir).filePath(tab + ".tsv")), expected);
    }
    // Comparing part by part first lets a failure name the part that differs; the bytes of the
    // whole files are compared after that. A package that could not be opened would have no parts,
    // which the size check catches.
    const auto expected = zipParts(QDir(windowDir).filePath("results.xlsx"));
    QVERIFY(expected.size() > 8);
    const auto written = zipParts(QDir(batchDir).filePath("results.xlsx"));
    QCOMPARE(written.keys(), expected.keys());
    for (const QString &part : expected.keys())
        QVERIFY2(written.value(part) == expected.value(part), qPrintable(part));
    // The whole files too: saved at other times, they hold the same bytes.
    QVERIFY(readBytes(QDir(batchDir).filePath("results.xlsx"))
            == readBytes(QDir(windowDir).filePath("results.xlsx")));

    // Three shards of the same texts, merged by SQLite and by DuckDB, give
    // the same files but for the two tables with a column per text.
    arguments.erase(arguments.begin() + arguments.indexOf("--out"),
                    arguments.begin() + arguments.indexOf("--out") + 2);
    // Each option goes together with its value. The format has to go because a shard refuses
    // "both", and the output folder because each shard gets its own.
    arguments.erase(arguments.begin() + arguments.indexOf("--format"),
                    arguments.begin() + arguments.indexOf("--format") + 2);
    QStringList shards;
    for (int k = 1; k <= 3; ++k) {
        shards << ws->path(QStringLiteral("shard %1").arg(k));
        // The shard's options go in front, since the remaining arguments end with "--" and the
        // folder, after which nothing is read as an option.
        const Run shard = runBatch(
            QStringList {"--shard", QStringLiteral("%1/3").arg(k), "--out", shards.last()}
            + arguments);
        QVERIFY2(shard.status == 0, qPrintable(shard.err));
    }
    for (const bool duckdb : {false, true}) {
        const QString merged = ws->path(duckdb ? "merged by duckdb" : "merged by sqlite");
        QStringList mergeArguments {"--quiet", "--merge", merged};
        if (duckdb)
            mergeArguments << "--engine"
                           << "duckdb"
                           << "--duckdb" << LEXORIA_DUCKDB_DIR;
        const Run merge = runBatch(mergeArguments + QStringList {"--"} + shards);
        QVERIFY2(merge.status == 0, qPrintable(merge.err));
        QStringList files = tabFiles;
        // These two have a column per text, and a merge is not expected to give the same files for
        // them.
        files.removeAll("Input File Type Stats");
        files.removeAll("Input File Headword Stats");
        for (const QString &tab : files + QStringList {"Texts"}) {
            const QString name = tab + ".tsv";
            QVERIFY2(readBytes(QDir(merged).filePath(name))
                         == readBytes(QDir(batchDir).filePath(name)),
                     qPrintable(merged + ": " + name));
        }
    }
}

// Rebuilds the long files from the wide tables of the same run and expects the same text, so the
// two forms cannot drift apart in counts, order or numbering.
void TestBatch::longTablesMeltTheWideOnes()
{
    const QString out = ws->path("out");
    const Run run = runBatch({"--lists", lists.at(0), lists.at(1), "--master", master, "--ignore",
                              ignore, "--out", out, "--long", "--quiet", folder});
    QCOMPARE(run.status, 0);

    // Texts.tsv names the text of each file_no: in the natural order of full
    // paths, as in the window's list and Input File Stats.
    QStringList names;
    const QStringList texts
        = QString::fromUtf8(readBytes(QDir(out).filePath("Texts.tsv"))).split('\n');
    QCOMPARE(texts.first(), QStringLiteral("row_id\tfile_no\tfile_name\tfile_path"));
    for (const QString &line : texts.mid(1, texts.size() - 3)) {
        // The file ends with a blank line, so split gives two empty strings after the last row.
        // With the header that makes three entries which are not rows, hence size - 3.
        const QStringList cells = line.split('\t');
        QCOMPARE(cells.at(1), QString::number(names.size() + 1));
        // The name shown has no extension, while the path keeps it. Of these six texts just w is a
        // .docx.
        QVERIFY(cells.at(3).endsWith(cells.at(2) + (cells.at(2) == "w" ? ".docx" : ".txt")));
        names << cells.at(2);
    }
    QCOMPARE(names, (QStringList {"451", "a", "b2", "b10", "deep", "w"}));
    const struct
    {
        QString wide;
        QString longFile;
        int fixed; // columns before the text columns
    } shapes[] = {{"Input File Type Stats.tsv", "types_long.tsv", 6},
                  {"Input File Headword Stats.tsv", "headwords_long.tsv", 5}};
    // The fixed columns are row_id, type, headword, level, freq and range, six in all; the
    // headword table has no type and so five.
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
            // Takes the cells between row_id and freq: 6 - 3 = 3 cells for types (type, headword,
            // level) and 5 - 3 = 2 for headwords.
            const QStringList lead = cells.mid(1, shape.fixed - 3);
            for (int t = 0; t < names.size(); ++t) {
                // The cell at fixed + t belongs to text t + 1. A count of 0 has no line in the
                // long file, so it is passed over.
                const QString count = cells.at(shape.fixed + t);
                if (count != "0")
                    melted += (lead + QStringList {QString::number(t + 1), names.at(t), count})
                                  .join('\t')
                        + '\n';
            }
        }
        // The long files end with a blank line too.
        melted += '\n';
        QCOMPARE(QString::fromUtf8(readBytes(QDir(out).filePath(shape.longFile))), melted);
    }
}

// Gives the same six files one by one, first in a mixed order and then reversed. The file names
// and bytes must agree, so the order of the arguments must reach neither the numbering nor the
// ranks of equally frequent forms.
void TestBatch::sameTablesWhateverTheOrder()
{
    QStringList files;
    for (const QString name : {"w.docx", "sub/deep.txt", "b2.txt", "a.txt", "b10.txt", "451.txt"})
        files << QDir(folder).filePath(name);
    const QString first = ws->path("first");
    const QString second = ws->path("second");
    QCOMPARE(runBatch(QStringList {"--out", first, "--long", "--quiet"} + files).status, 0);
    std::reverse(files.begin(), files.end());
    QCOMPARE(runBatch(QStringList {"--out", second, "--long", "--quiet"} + files).status, 0);
    const QStringList written = QDir(first).entryList(QDir::Files, QDir::Name);
    QCOMPARE(written, QDir(second).entryList(QDir::Files, QDir::Name));
    // Two empty folders would agree as well, so one file is checked by name.
    QVERIFY(written.contains("Texts.tsv"));
    for (const QString &name : written)
        QVERIFY2(readBytes(QDir(first).filePath(name)) == readBytes(QDir(second).filePath(name)),
                 qPrintable(name));
}

// Status 0 is a clean run, 1 a run that wrote its tables but met a problem, and 2 a run that wrote
// nothing. In the arguments "@texts" is the folder of texts and another "@name" a path in the
// workspace; exitStatus() replaces them. An empty written column means that the output folder must
// stay as it was.
void TestBatch::exitStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("written"); // a line of Input File Stats when the tables are written

    // The text b10 as a cell of Input File Stats: found there, it shows that the folder of texts
    // was profiled although something else went wrong.
    const QString all = QStringLiteral("\tb10\t");
    QTest::newRow("help") << QStringList {"--help"} << 0 << QString() << QString();
    QTest::newRow("no text") << QStringList {"--out", "@out"} << 2 << "no text or folder"
                             << QString();
    QTest::newRow("no output folder")
        << QStringList {"@texts"} << 2 << "--out DIR is required" << QString();
    QTest::newRow("unknown option") << QStringList {"--fast", "--out", "@out", "@texts"} << 2
                                    << "Unknown option 'fast'" << QString();
    QTest::newRow("bad format") << QStringList {"--format", "csv", "--out", "@out", "@texts"} << 2
                                << "--format is tsv, xlsx or both" << QString();
    // A shard writes its per-text tables only; the merge writes the rest.
    QTest::newRow("a shard asked for a workbook")
        << QStringList {"--shard", "1/2", "--format", "xlsx", "--out", "@out", "@texts"} << 2
        << "--format xlsx does not go with --shard" << QString();
    QTest::newRow("a shard asked for both formats")
        << QStringList {"--shard", "1/2", "--format", "both", "--out", "@out", "@texts"} << 2
        << "--format both does not go with --shard" << QString();
    QTest::newRow("a shard asked for long files")
        << QStringList {"--shard", "1/2", "--long", "--out", "@out", "@texts"} << 2
        << "--long does not go with --shard" << QString();
    // The last of two values is not what the user asked for either.
    QTest::newRow("two output folders")
        << QStringList {"--out", "@out", "--out", "@other", "@texts"} << 2
        << "--out is given more than once; give it once." << QString();
    QTest::newRow("two shards") << QStringList {"--shard", "1/2",  "--shard", "2/2",
                                                "--out",   "@out", "@texts"}
                                << 2 << "--shard is given more than once" << QString();
    QTest::newRow("two token definitions")
        << QStringList {"--token-definition",
                        "\\w+",
                        "--token-definition=[a-z]+",
                        "--out",
                        "@out",
                        "@texts"}
        << 2 << "--token-definition is given more than once" << QString();
    QTest::newRow("everything read")
        << QStringList {"--out", "@out", "@texts"} << 0 << QString() << all;

    // Inputs that are not there or not texts: nothing is done.
    QTest::newRow("a missing folder") << QStringList {"--out", "@out", "@texts", "@no/such/folder"}
                                      << 2 << "\"@no/such/folder\" does not exist." << QString();
    QTest::newRow("a missing text") << QStringList {"--out", "@out", "@texts", "@none.txt"} << 2
                                    << "does not exist" << QString();
    QTest::newRow("a missing document of another kind")
        << QStringList {"--out", "@out", "@old.doc"} << 2 << "\"@old.doc\" does not exist."
        << QString();
    QTest::newRow("a file of another kind")
        << QStringList {"--out", "@out", "@texts", "@texts/notes.md"} << 2
        << "is not a .txt, .docx or .pdf file" << QString();
    QTest::newRow("a pipe as a text")
        << QStringList {"--out", "@out", "@pipe.txt"} << 2 << "is not a regular file" << QString();
    QTest::newRow("extensions in capitals")
        << QStringList {"--out", "@out", "@caps"} << 0 << QString() << "\tUPPER\t";

    // Links in a folder walked: to a file they are followed, to a folder
    // they are not (nor in the window), and one that leads nowhere is a text
    // that cannot be read.
    QTest::newRow("a link to a text")
        << QStringList {"--out", "@out", "@texts", "@alias"} << 0 << QString() << "\tupper\t";
    QTest::newRow("a link to a folder")
        << QStringList {"--out", "@out", "@texts", "@shelf"} << 1
        << "/shelf/caps: a link to a folder is not followed, as in the window" << all;
    QTest::newRow("a link to itself")
        << QStringList {"--out", "@out", "@texts", "@loop"} << 1
        << "loop.txt is a link that leads to itself (a loop of links)" << all;
    QTest::newRow("a link that leads nowhere")
        << QStringList {"--out", "@out", "@texts", "@dangling"} << 1
        << "nowhere.txt is a link that leads nowhere: \"@dangling/gone.txt\", where it leads"
        << all;
    QTest::newRow("a UTF-16 text without its mark")
        << QStringList {"--out", "@out", "@texts", "@utf16.txt"} << 1
        << "utf16.txt is not UTF-8 text (it looks like UTF-16 text without a byte-order mark"
        << all;

    // Settings and lists that would silently mean no list.
    QTest::newRow("missing settings file")
        << QStringList {"--settings", "@missing.ini", "--out", "@out", "@texts"} << 2
        << "the settings file" << QString();
    QTest::newRow("bad settings file")
        << QStringList {"--settings", "@bad.ini", "--out", "@out", "@texts"} << 2
        << "could not be read" << QString();
    QTest::newRow("settings file that is a pipe")
        << QStringList {"--settings", "@pipe.txt", "--out", "@out", "@texts"} << 2
        << "not a regular file" << QString();
    // For each key exitStatus() writes a settings file of that name in which this one path is
    // wrong and the others are right, so the message must name the right key.
    for (const char *key : {"level_lists_folder", "master_list", "ignore_list_path"}) {
        QTest::addRow("settings naming a missing %s", key)
            << QStringList {"--settings", QStringLiteral("@%1.ini").arg(key), "--out", "@out",
                            "@texts"}
            << 2 << QStringLiteral("names %1 \"@gone\", which does not exist.").arg(key)
            << QString();
    }
    // The same settings file as in the row above, but now the missing folder is not needed and the
    // run must be clean.
    QTest::newRow("a missing lists folder replaced by --lists")
        << QStringList {"--settings", "@level_lists_folder.ini",
                        "--lists",    "@lists/2_early.txt",
                        "--out",      "@out",
                        "--",         "@texts"}
        << 0 << QString() << all;
    QTest::newRow("unreadable list")
        << QStringList {"--lists", "@missing.txt", "--out", "@out", "@texts"} << 2 << "the list"
        << QString();
    QTest::newRow("a list that is a pipe")
        << QStringList {"--lists", "@pipe.txt", "--out", "@out", "--", "@texts"} << 2
        << "Not a regular file" << QString();
    QTest::newRow("ignore list without its extension")
        << QStringList {"--ignore", "@ignore", "--out", "@out", "@texts"} << 2
        << "the ignore list \"@ignore\" does not exist." << QString();
    QTest::newRow("ignore list that is a folder")
        << QStringList {"--ignore", "@lists", "--out", "@out", "@texts"} << 2
        << "the ignore list \"@lists\" is a folder." << QString();
    QTest::newRow("ignore list of another kind")
        << QStringList {"--ignore", "@words.csv", "--out", "@out", "@texts"} << 2
        << "is not a .txt, .docx or .pdf file." << QString();
    // The first name is joined to the option with "=" and the second follows as an argument of its
    // own; both must be taken as lists.
    QTest::newRow("lists joined to the option") << QStringList {"--lists=@lists/2_early.txt",
                                                                "@lists/10_late.txt",
                                                                "--out",
                                                                "@out",
                                                                "--",
                                                                "@texts"}
                                                << 0 << QString() << all;

    // Token definitions that find nothing, or give up.
    QTest::newRow("invalid token definition")
        << QStringList {"--token-definition", "[a-", "--out", "@out", "@texts"} << 2
        << "The token definition is not a valid regular expression" << QString();
    QTest::newRow("empty token definition")
        << QStringList {"--token-definition", "", "--out", "@out", "@texts"} << 2
        << "The token definition is empty" << QString();
    QTest::newRow("token definition matching the empty text")
        << QStringList {"--token-definition", "\\w*", "--out", "@out", "@texts"} << 2
        << "matches the empty text" << QString();
    // A lookahead matches with no length, but just in front of "cat". Trying the definition on an
    // empty string would not reveal it.
    QTest::newRow("token definition matching empty text before a word")
        << QStringList {"--token-definition", "(?=cat)", "--out", "@out", "@texts"} << 2
        << "matches the empty text" << QString();
    // On a long row of a's with no b behind it, the nested repeats can be split in so many ways
    // that the matcher reaches its limit. The text is reported and the others are still written.
    QTest::newRow("a match that gives up")
        << QStringList {"--token-definition", "(a+)+b|[a-z]+", "--out", "@out", "@slow", "@texts"}
        << 1 << "warning: The token definition \"(a+)+b|[a-z]+\" gave up on @slow/slow.txt" << all;

    // Outputs and the working database.
    QTest::newRow("output folder is a file")
        << QStringList {"--out", "@ignore.txt", "@texts"} << 2
        << "the output folder \"@ignore.txt\" cannot be made: a file of that name is in the way."
        << QString();
    QTest::newRow("a file in the output folder's path")
        << QStringList {"--out", "@ignore.txt/out", "@texts"} << 2
        << "the output folder \"@ignore.txt/out\" cannot be made: Not a directory." << QString();
    QTest::newRow("a link to a missing place as the output folder")
        << QStringList {"--out", "@nowhere", "@texts"} << 2
        << "the output folder \"@nowhere\" cannot be made: it is a link to \"@vanished\", which "
           "does not exist."
        << QString();
    QTest::newRow("a link to a missing place above the output folder")
        << QStringList {"--out", "@nowhere/out", "@texts"} << 2
        << "the output folder \"@nowhere/out\" cannot be made: \"@nowhere\" is a link to "
           "\"@vanished\", which does not exist."
        << QString();
    QTest::newRow("a database in a missing folder")
        << QStringList {"--db", "@nodir/kept.db", "--out", "@out", "@texts"} << 2
        << "the lock file \"@nodir/kept.db.lock\" cannot be written: No such file or directory."
        << QString();
    QTest::newRow("a database below a file")
        << QStringList {"--db", "@ignore.txt/kept.db", "--out", "@out", "@texts"} << 2
        << "the lock file \"@ignore.txt/kept.db.lock\" cannot be written: Not a directory."
        << QString();
    QTest::newRow("not a database kept")
        << QStringList {"--db", "@ignore.txt", "--out", "@out", "@texts"} << 2
        << "is not an SQLite database" << QString();
    QTest::newRow("a database kept from before")
        << QStringList {"--db", "@old.db", "--out", "@out", "@texts"} << 2
        << "add --replace-db to replace it" << QString();
    // This row and the two after it show when the earlier database goes: with status 0 or 1 it is
    // replaced, with status 2 it stays.
    QTest::newRow("a database replaced when asked")
        << QStringList {"--db", "@old.db", "--replace-db", "--out", "@out", "@texts"} << 0
        << QString() << all;
    QTest::newRow("a database replaced by a run with problems")
        << QStringList {"--db", "@old.db", "--replace-db", "--out", "@out", "@texts", "@bad.txt"}
        << 1 << "could not read" << all;
    QTest::newRow("a database kept when the run fails")
        << QStringList {"--db", "@old.db", "--replace-db", "--out", "@ignore.txt", "@texts"} << 2
        << "cannot be made" << QString();
    QTest::newRow("a database the window uses")
        << QStringList {"--db", "@locked.db", "--out", "@out", "@texts"} << 2 << "is in use by"
        << QString();
    QTest::newRow("a folder where the lock belongs")
        << QStringList {"--db", "@folder.db", "--out", "@out", "@texts"} << 2
        << "a folder stands where the lock file" << QString();

    // A text that cannot be read leaves the rest to be written.
    QTest::newRow("an unreadable text")
        << QStringList {"--out", "@out", "@texts", "@bad.txt"} << 1 << "could not read" << all;
}

// Puts every file, link and pipe the rows may name into the workspace, whichever row runs, then
// runs the batch once. After that it checks the status, the message, the database and the output
// folder. An extra file in the top folder does no harm, as texts are taken just from what the
// arguments name.
void TestBatch::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QString, written);
    ws->writeText("bad.ini", "[DEFAULT]\nsystem_font_size = big\n");
    // In UTF-8 the byte e9 opens a sequence of three bytes, and a line end cannot be the second,
    // so the text is invalid.
    ws->writeFile("bad.txt", "caf\xe9\n");
    ws->writeText("words.csv", "um\n");
    // Opening a pipe that nobody writes to would block for good, so the program has to look at the
    // kind of file before it opens one.
    QVERIFY(mkfifo(QFile::encodeName(ws->path("pipe.txt")).constData(), 0600) == 0);
    QDir().mkpath(ws->path("caps"));
    ws->writeText("caps/UPPER.TXT", "The cat.");
    QDir().mkpath(ws->path("slow"));
    // Five thousand a's followed by a space: each start in the row sends the definition of the
    // "gives up" row through its many ways to split them.
    ws->writeText("slow/slow.txt", "cat " + QString(5000, 'a') + " cab");
    // A folder in the place of the lock file of folder.db, for the row that expects it to be
    // refused.
    QDir().mkpath(ws->path("folder.db.lock"));
    for (const char *linked : {"alias", "shelf", "loop", "dangling"})
        QDir().mkpath(ws->path(linked));
    QVERIFY(QFile::link(ws->path("caps/UPPER.TXT"), ws->path("alias/upper.txt")));
    QVERIFY(QFile::link(ws->path("caps"), ws->path("shelf/caps")));
    // The target is relative to the link's own folder, so the link leads to itself.
    QVERIFY(QFile::link("loop.txt", ws->path("loop/loop.txt")));
    QVERIFY(QFile::link("gone.txt", ws->path("dangling/nowhere.txt")));
    QVERIFY(QFile::link(ws->path("vanished"), ws->path("nowhere")));
    // The length is given because the bytes include zeros, at which a plain string would end: six
    // characters of two bytes make 12.
    ws->writeFile("utf16.txt", QByteArray("c\0a\0t\0 \0g\0o\0", 12));
    // An SQLite file begins with these 15 characters and a zero byte. The length of 16 takes the
    // literal's own terminator along, which is enough for a file to be recognised as a database.
    QByteArray sqlite("SQLite format 3", 16);
    ws->writeFile("old.db", sqlite);
    // SQLite would read a -wal file beside a database as its journal, so one left over must go
    // when the database is replaced.
    ws->writeFile("old.db-wal", "earlier");
    // Settings files that name a list that is not there.
    const QString gone = ws->path("gone");
    // Writes a complete settings file and then exchanges one path. The quotes are part of the
    // search, so a path that is the beginning of another value is not touched.
    const auto settingsNaming = [&](const QString &key) {
        QString text = QStringLiteral(
            "[DEFAULT]\nsystem_font_name = Calibri\nsystem_font_size = 12\n"
            "token_definition = [\\p{L}]+\nignore_case = True\ntarget_files_folder = \"\"\n"
            "level_lists_folder = \"%1\"\nignore_list_path = \"%2\"\nignore_list_extras = []\n"
            "master_list = \"%3\"\nshow_levels = false\ndefault_tab = 0\n");
        text = text.arg(ws->path("lists"), ignore, master);
        const QString was = key == "level_lists_folder" ? ws->path("lists")
            : key == "ignore_list_path"                 ? ignore
                                                        : master;
        ws->writeText(key + ".ini", text.replace('"' + was + '"', '"' + gone + '"'));
    };
    for (const char *key : {"level_lists_folder", "master_list", "ignore_list_path"})
        settingsNaming(key);
    // A window that holds its database.
    QLockFile windowLock(ws->path("locked.db.lock"));
    // Held until the function returns, so locked.db is in use during the whole run. With 0 the
    // call does not wait for the lock.
    QVERIFY(windowLock.tryLock(0));

    // An earlier run's files and one of the user's own.
    const QDir out(ws->path("out"));
    QVERIFY(out.mkpath("."));
    // Three names the batch writes itself and one it does not know. They stand in the order sort()
    // gives, capitals first, because the list is compared with a sorted one below.
    const QStringList before {"Range Stats.tsv", "mine.txt", "results.xlsx", "types_long.tsv"};
    for (const QString &name : before)
        ws->writeText("out/" + name, "earlier\n");

    // The exact "@texts" goes first, as the folder is kept in a member. The joined form does not
    // begin with "@" and needs a case of its own; 9 is the length of "--lists=@".
    for (QString &a : arguments) {
        if (a == "@texts")
            a = folder;
        else if (a.startsWith("--lists=@"))
            a = "--lists=" + ws->path(a.mid(9));
        else if (a.startsWith('@'))
            a = ws->path(a.mid(1));
    }
    // An "@" and what follows, up to the next quote or the end, becomes a path in the workspace. A
    // message may therefore hold a path without quotes just at its end.
    message.replace(QRegularExpression("@([^\"]*)"), ws->path("\\1"));
    const auto topLevel = [this] {
        return QDir(ws->path("."))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    // Taken after all the fixtures are made, so that what differs after the run is the run's own
    // doing: a lock, a scratch file or a folder.
    const QStringList made = topLevel();
    const Run run = runBatch(QStringList {"--quiet"} + arguments);
    QCOMPARE(run.status, status);
    // A run that does not start makes nothing.
    if (status == 2)
        QCOMPARE(topLevel(), made);
    if (message.isEmpty()) {
        QCOMPARE(run.err, QString());
    } else {
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // One line says what went wrong.
        if (status == 2)
            QVERIFY2(run.err.count('\n') <= 2, qPrintable(run.err));
    }

    // An earlier database is replaced by a run that finishes, and by no
    // other; the one built for it is gone either way.
    const bool replaced = arguments.contains("--replace-db") && status != 2;
    // One comparison serves both cases: the file still equals the old header exactly when no
    // replacement was due.
    QCOMPARE(readBytes(ws->path("old.db")) == sqlite, !replaced);
    QCOMPARE(QFileInfo::exists(ws->path("old.db-wal")), !replaced);
    QCOMPARE(QDir(ws->path(".")).entryList({".old.db*"}, QDir::AllEntries | QDir::Hidden),
             QStringList());

    // The user's file stays; the earlier run's files are all replaced or
    // removed by a run that writes, and all kept by one that does not start.
    QCOMPARE(readBytes(out.filePath("mine.txt")), QByteArray("earlier\n"));
    QStringList now = out.entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    now.sort();
    if (written.isEmpty()) {
        QCOMPARE(now, before);
        for (const QString &name : before)
            QCOMPARE(readBytes(out.filePath(name)), QByteArray("earlier\n"));
    } else {
        // The run asked neither for long files nor for a workbook. Left in place, the earlier ones
        // would stand beside tables they do not belong to.
        QVERIFY2(!now.contains("types_long.tsv") && !now.contains("results.xlsx"),
                 qPrintable(now.join(", ")));
        // The seven tables, Texts.tsv, the user's file, and Skipped.tsv
        // when texts were left out.
        const bool skipped = run.err.contains("which is left out of every table");
        QCOMPARE(now.contains("Skipped.tsv"), skipped);
        QCOMPARE(now.size(), skipped ? 10 : 9);
        QVERIFY(now.contains("Texts.tsv"));
        QVERIFY(readBytes(out.filePath("Range Stats.tsv")) != "earlier\n");
        const QString files = QString::fromUtf8(readBytes(out.filePath("Input File Stats.tsv")));
        QVERIFY2(files.contains(written), qPrintable(files));
        // A list is never profiled as a text.
        QVERIFY2(!files.contains("_late") && !files.contains("_early"), qPrintable(files));
        // A text left out is in no table.
        const QList<QByteArray> lines = readBytes(out.filePath("Skipped.tsv")).split('\n');
        // Row 0 is the header and the blank line at the end stops the loop. Without a Skipped.tsv
        // the file reads as empty, split gives one entry and the loop does not start.
        for (int i = 1; i < lines.size() && !lines.at(i).isEmpty(); ++i) {
            const QString name
                = QFileInfo(QString::fromUtf8(lines.at(i).split('\t').at(0))).fileName();
            QVERIFY2(!files.contains(name), qPrintable(name));
            QVERIFY2(!readBytes(out.filePath("Texts.tsv")).contains(name.toUtf8()),
                     qPrintable(name));
        }
    }
}

void TestBatch::programAsCommand_data()
{
    // One row for each way the program can end: information, a usage error, a failure, a run with
    // a problem and a merge.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::newRow("help") << QStringList {"--help"} << 0;
    QTest::newRow("version") << QStringList {"--version"} << 0;
    QTest::newRow("a usage error") << QStringList {"--fast", "--out", "@out", "@texts"} << 2;
    QTest::newRow("a failure") << QStringList {"--quiet", "--out", "@out", "@none.txt"} << 2;
    QTest::newRow("a text left out")
        << QStringList {"--quiet", "--format", "both", "--out", "@out", "@texts", "@bad.txt"} << 1;
    QTest::newRow("a merge") << QStringList {"--quiet", "--merge", "@out", "--", "@shards"} << 0;
}

// The program prints, writes and ends as its command does in process,
// where the other tests call it.
void TestBatch::programAsCommand()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    ws->writeFile("bad.txt", "caf\xe9\n");
    const QStringList shards
        = arguments.contains("@shards") ? makeShards(folder, 2) : QStringList();
    // The two runs get the same arguments but for the output folder, so their folders can be
    // compared afterwards. The shards are made once, before, and shared.
    const auto given = [&](const QString &out) {
        QStringList given;
        for (const QString &a : arguments) {
            if (a == "@texts")
                given << folder;
            else if (a == "@shards")
                given << shards;
            else if (a == "@out")
                given << out;
            else
                given << (a.startsWith('@') ? ws->path(a.mid(1)) : a);
        }
        return given;
    };
    const QString programOut = ws->path("program");
    const QString commandOut = ws->path("command");
    const Run program = runProgram(QStringLiteral(LEXORIA_BATCH), given(programOut));
    const Run command = runBatch(given(commandOut));
    QCOMPARE(program.status, status);
    QCOMPARE(command.status, program.status);
    // The usage names the program as it was started.
    QCOMPARE(
        command.out,
        QString(program.out)
            .replace(QStringLiteral(LEXORIA_BATCH), QCoreApplication::arguments().constFirst()));
    // Compared without any replacement, so these rows may not bring a message that names the
    // output folder, which differs between the two runs.
    QCOMPARE(command.err, program.err);
    // A missing folder has the same empty state as an empty one, which covers the rows that write
    // nothing.
    QCOMPARE(folderState(commandOut), folderState(programOut));
    // Silence is expected exactly from the clean runs with --quiet. The help and version rows also
    // end with 0 but have a single argument, and they must print something.
    QCOMPARE(program.out.isEmpty() && program.err.isEmpty(), status == 0 && arguments.size() > 1);
}

// A command in process starts as a process would: a signal an earlier
// command caught stops no later one.
void TestBatch::signalOfAnEarlierCommandIsForgotten()
{
    // Installs the handler first, so that the signal raised next is noted instead of ending the
    // test program.
    BatchSignals::install();
    std::raise(SIGINT);
    QCOMPARE(BatchSignals::caught(), SIGINT);
    const Run run = runBatch({"--quiet", "--out", ws->path("out"), folder});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);
    QVERIFY(QFileInfo::exists(ws->path("out/Texts.tsv")));
}

void TestBatch::unreadableFolders_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // With a subfolder the rest is still profiled and the status is 1. With the unreadable folder
    // itself nothing is left to do, hence 2.
    QTest::newRow("a subfolder") << "shelf" << 1
                                 << "could not read the folder @shelf/locked: Permission denied; "
                                    "its texts are left out";
    QTest::newRow("the folder given") << "shelf/locked" << 2
                                      << "the folder \"@shelf/locked\" cannot be read: "
                                         "Permission denied.";
}

void TestBatch::unreadableFolders()
{
    QFETCH(QString, given);
    QFETCH(int, status);
    QFETCH(QString, message);
    // Root reads every folder: the run goes as "nobody", who cannot.
    QStringList command {QStringLiteral(LEXORIA_BATCH)};
    // Everything else stays the same: setpriv and its options go in front of the program, which
    // then runs as their last argument.
    if (geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        if (setpriv.isEmpty())
            QSKIP("setpriv is needed to run as a user that file permissions apply to");
        command = QStringList {setpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups"}
            + command;
    }
    QVERIFY(QDir().mkpath(ws->path("shelf/locked")));
    ws->writeText("shelf/open.txt", "The cat went home.");
    ws->writeText("shelf/locked/hidden.txt", "Go now.");
    // The temporary folder is open to its owner alone. The other user has to enter it and make the
    // output folder there, so it is opened to all.
    QFile::setPermissions(ws->path("."), QFileDevice::Permissions(0x7777));
    QFile::setPermissions(ws->path("shelf"), QFileDevice::Permissions(0x7777));
    // Empty permissions: the folder can be seen from outside but not listed.
    QFile::setPermissions(ws->path("shelf/locked"), QFileDevice::Permissions());
    const QString out = ws->path("out");

    QProcess process;
    // takeFirst() removes the program from the list, so the next statement can pass the remainder
    // as its first arguments. The two cannot change places.
    process.setProgram(command.takeFirst());
    process.setArguments(command
                         + QStringList {"--quiet", "--lists", ws->path("lists/2_early.txt"),
                                        "--out", out, "--", ws->path(given)});
    process.start();
    QVERIFY(process.waitForFinished(60000));
    // Given back before the output is checked, since a failed check ends the function and the
    // folder has to be readable to be removed with the workspace.
    QFile::setPermissions(ws->path("shelf/locked"), QFileDevice::Permissions(0x7700));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitCode(), status);
    // Chopping the "x" off its path leaves the workspace folder with a slash at the end, so
    // "@shelf/locked" becomes the full path of that folder.
    QVERIFY2(err.contains(message.replace("@", ws->path("x").chopped(1))), qPrintable(err));
    const QString files = QString::fromUtf8(readBytes(QDir(out).filePath("Input File Stats.tsv")));
    // With status 2 there is no table, it reads as empty and the name is not found, so one
    // comparison covers both rows.
    QCOMPARE(files.contains("\topen\t"), status == 1);
    QVERIFY(!files.contains("hidden"));
}

void TestBatch::interruptedRunLeavesNothing_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("replaceDb"); // a complete database kept from before
    QTest::newRow("SIGINT") << int(SIGINT) << false;
    QTest::newRow("SIGTERM") << int(SIGTERM) << false;
    QTest::newRow("SIGINT, replacing a database") << int(SIGINT) << true;
}

// Sends the signal in the middle of the work and then expects three things: the program dies by
// that signal, its scratch files are gone, and the output folder and the kept database are as
// before.
void TestBatch::interruptedRunLeavesNothing()
{
    QFETCH(int, signal);
    QFETCH(bool, replaceDb);
    const QString kept = ws->path("kept.db");
    QByteArray complete;
    if (replaceDb) {
        QCOMPARE(runBatch({"--quiet", "--db", kept, "--out", ws->path("first"), folder}).status, 0);
        complete = readBytes(kept);
        // An unreadable file would come back empty, and the comparison at the end would then prove
        // nothing.
        QVERIFY(complete.size() > 4096);
    }
    const QString many = ws->path("many");
    QDir().mkpath(many);
    // Each text has 3 x 700 = 2100 words, 840,000 in all, so that the run is still at work when
    // the signal arrives.
    for (int i = 1; i <= 400; ++i)
        ws->writeText(QStringLiteral("many/%1.txt").arg(i),
                      QString("cat go academic ").repeated(700));
    const QString out = ws->path("out");
    QDir().mkpath(out);
    ws->writeText("out/Range Stats.tsv", "earlier\n");
    const QString tmp = ws->path("tmp");
    QDir().mkpath(tmp);

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Sends the program's temporary files to a folder of the test's own, which can be checked for
    // leftovers without regard to other programs.
    env.insert("TMPDIR", tmp);
    process.setProcessEnvironment(env);
    process.setProgram(QStringLiteral(LEXORIA_BATCH));
    process.setArguments(
        QStringList {"--out", out, many}
        + (replaceDb ? QStringList {"--db", kept, "--replace-db"} : QStringList()));
    // waitForProgress waits on the current read channel, and the progress messages go to standard
    // error.
    process.setReadChannel(QProcess::StandardError);
    process.start();
    // Stopped while it profiles the texts.
    QString err;
    QVERIFY(waitForProgress(process, "Profiling 400 texts", err));
    if (!replaceDb)
        QVERIFY2(!QDir(tmp).isEmpty(), "the working database is in the temporary folder");
    ::kill(pid_t(process.processId()), signal);
    QVERIFY(process.waitForFinished(60000));
    // For a process ended by a signal QProcess reports CrashExit and gives the signal's number as
    // the exit code. The program has to clean up and still die by the signal, so that a calling
    // shell can tell an interruption from a failure.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(process.exitCode(), signal);

    QVERIFY2(QDir(tmp).isEmpty(),
             qPrintable(QDir(tmp)
                            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                            .join(", ")));
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList {"Range Stats.tsv"});
    QCOMPARE(readBytes(QDir(out).filePath("Range Stats.tsv")), QByteArray("earlier\n"));
    // The database of the run before stays whole, and none is built beside it.
    if (replaceDb) {
        QVERIFY(readBytes(kept) == complete);
        QCOMPARE(QDir(ws->path(".")).entryList({".kept.db*"}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
    }
}

void TestBatch::workingDatabaseFailureNamesIt_data()
{
    QTest::addColumn<bool>("kept");
    QTest::newRow("kept with --db") << true;
    QTest::newRow("scratch") << false;
}

// Lets the working database hit a limit on file size and checks that the one line of error names
// that database, wherever it lies, and that nothing of the run is left.
void TestBatch::workingDatabaseFailureNamesIt()
{
    QFETCH(bool, kept);
    // Writes past 256 KiB fail as on a full disk: the default lists alone
    // take more than that.
    const QString out = ws->path("out");
    const QString tmp = ws->path("tmp");
    QDir().mkpath(tmp);
    const QString db = ws->path("kept.db");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tmp);
    process.setProcessEnvironment(env);
    process.setProgram("/bin/sh");
    // The shell counts in blocks of 512 bytes: 512 x 512 = 256 KiB. An ignored signal stays
    // ignored after exec, so a write past the limit returns an error instead of killing the
    // program. The first argument after the script is $0, hence the program's name in that place.
    QStringList arguments {"-c",
                           "trap '' XFSZ; ulimit -f 512; exec \"$0\" \"$@\"",
                           QStringLiteral(LEXORIA_BATCH),
                           "--quiet",
                           "--out",
                           out,
                           folder};
    if (kept)
        arguments << "--db" << db;
    process.setArguments(arguments);
    process.start();
    QVERIFY(process.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitCode(), 2);
    // The scratch folder's name ends in parts that are not known beforehand, so for that row just
    // the beginning is compared.
    const QString named = kept
        ? QStringLiteral("the working database \"%1\" failed: ").arg(db)
        : QStringLiteral("the working database \"%1/lexoria-batch-").arg(tmp);
    QVERIFY2(err.startsWith("lexoria-batch: " + named), qPrintable(err));
    QVERIFY2(err.count('\n') == 1, qPrintable(err));
    // Nothing of the run stays: no database, no scratch folder, no files.
    QCOMPARE(QDir(ws->path(".")).entryList({"*kept.db*"}, QDir::AllEntries | QDir::Hidden),
             QStringList());
    QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TestBatch::killedRunsLeaveNothingForLong_data()
{
    QTest::addColumn<QString>("where"); // out, tmp or db
    QTest::addColumn<QString>("owner"); // gone, live or elsewhere
    QTest::addColumn<bool>("removed");
    // Of the three owners just the one that is gone may be cleaned up. A live process may still
    // need its files, and whether a process of another host runs cannot be told from here.
    for (const char *where : {"out", "tmp", "db"}) {
        QTest::addRow("%s, its process gone", where) << where << "gone" << true;
        QTest::addRow("%s, its process live", where) << where << "live" << false;
        QTest::addRow("%s, of another host", where) << where << "elsewhere" << false;
    }
}

// Builds by hand what a killed run would leave, under a name with a host and a process id, then
// starts a normal run over it. What is left must go or stay by its owner, and the run's own files
// must be gone.
void TestBatch::killedRunsLeaveNothingForLong()
{
    QFETCH(QString, where);
    QFETCH(QString, owner);
    QFETCH(bool, removed);
    // The process id of one that has ended.
    QProcess ended;
    // A program that ends at once supplies a process id that was real and is no longer in use.
    ended.start("true", QStringList());
    QVERIFY(ended.waitForStarted());
    // Read between start and end, because QProcess gives 0 once the process has finished.
    const qint64 gone = ended.processId();
    QVERIFY(ended.waitForFinished());

    // What a run killed outright leaves: its staging folder in the output
    // folder, its scratch database's folder in the temporary one, or the
    // database it was building beside --db.
    const QString out = ws->path("out");
    const QString tmp = ws->path("tmp");
    QDir().mkpath(out);
    QDir().mkpath(tmp);
    QString host = QSysInfo::machineHostName();
    // The host name is part of a file name, so characters outside this set become underscores;
    // without the same replacement here the leftover would look like one of another host.
    host.replace(QRegularExpression("[^A-Za-z0-9._-]"), "_");
    // The test program itself is the live process, as it runs for as long as the batch does.
    const qint64 pid = owner == "live" ? QCoreApplication::applicationPid() : gone;
    const QString tag = QStringLiteral("%1-%2-Ab12Cd")
                            .arg(owner == "elsewhere" ? QStringLiteral("other-host.example") : host)
                            .arg(pid);
    QStringList left;
    if (where == "out") {
        left << "out/.lexoria-batch-" + tag;
        QDir().mkpath(ws->path(left.first()));
        ws->writeText(left.first() + "/Range Stats.tsv", "half\n");
    } else if (where == "tmp") {
        left << "tmp/lexoria-batch-" + tag;
        QDir().mkpath(ws->path(left.first()));
        ws->writeText(left.first() + "/batch.db", "half");
    } else {
        // A database under construction can have its journal beside it, and both files have to be
        // treated alike.
        left << ".kept.db.lexoria-batch-" + tag << ".kept.db.lexoria-batch-" + tag + "-wal";
        for (const QString &name : left)
            ws->writeText(name, "half");
    }

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tmp);
    process.setProcessEnvironment(env);
    process.setProgram(QStringLiteral(LEXORIA_BATCH));
    process.setArguments({"--quiet", "--out", out, "--db", ws->path("kept.db"), folder});
    // Without --db the run makes its working database in the temporary folder, which is where this
    // leftover lies.
    if (where == "tmp")
        process.setArguments({"--quiet", "--out", out, folder});
    process.start();
    // Asked while it runs: a finished process has no id.
    QVERIFY(process.waitForStarted());
    const qint64 runPid = process.processId();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.readAllStandardError(), QByteArray());
    QCOMPARE(process.exitCode(), 0);
    for (const QString &name : left)
        QVERIFY2(QFileInfo::exists(ws->path(name)) != removed, qPrintable(name));
    // The run's own are gone, and the kept database is in place.
    const QStringList mine
        = QDir(where == "tmp"       ? tmp
                   : where == "out" ? out
                                    : ws->path("."))
              .entryList({"*-" + QString::number(runPid) + "-*"}, QDir::AllEntries | QDir::Hidden);
    // The pattern looks for the run's own process id, so the leftovers that are meant to stay do
    // not match.
    QCOMPARE(mine, QStringList());
    QCOMPARE(QFileInfo::exists(ws->path("kept.db")), where != "tmp");
}

void TestBatch::moreTextsThanColumns()
{
    // More texts than SQLite allows columns in a table.
    const QString many = ws->path("many");
    QDir().mkpath(many);
    // Odd texts have two forms, "cat" and "go", and even ones just "academic". That gives 1001
    // texts of the first kind and 1000 of the second, which the line count below relies on.
    for (int i = 1; i <= 2001; ++i)
        ws->writeText(QStringLiteral("many/%1.txt").arg(i), i % 2 ? "cat cat go" : "academic");
    const QString out = ws->path("out");
    const Run run
        = runBatch({"--lists", lists.at(0), lists.at(1), "--out", out, "--format", "both", many});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err.count("note:"), 1);
    // SQLite allows 2000 columns by default. The type table has six besides its texts, row_id,
    // type, headword, level, freq and range, which leaves 1994.
    QVERIFY2(run.err.contains("note: 2001 texts are more than the 1994 that"), qPrintable(run.err));
    const QDir dir(out);
    QVERIFY(!dir.exists("Input File Type Stats.tsv"));
    QVERIFY(dir.exists("Text Level Profile.tsv"));
    const QStringList types
        = QString::fromUtf8(readBytes(dir.filePath("types_long.tsv"))).split('\n');
    // "cat" has the highest count, 2 x 1001 = 2002, so it comes first. The cells are type,
    // headword, level, file number, file name and count.
    QCOMPARE(types.value(1), QStringLiteral("cat\tcat\t1\t1\t1\t2"));
    // In the natural order of the paths, the 2000th text is 2000.txt.
    QCOMPARE(types.value(types.size() - 3), QStringLiteral("academic\tacademic\t2\t2000\t2000\t1"));
    const QStringList texts = QString::fromUtf8(readBytes(dir.filePath("Texts.tsv"))).split('\n');
    QCOMPARE(texts.value(2000), "2000\t2000\t2000\t" + QDir(many).filePath("2000.txt"));
    // The header, two lines for each of 1001 texts, one for each of 1000, and the two empty
    // strings split gives after the blank last line: 3005 entries.
    QCOMPARE(types.size(), 1 + 1001 * 2 + 1000 + 2);
    // The seven tables and "Texts", no stray sheet after them; the two
    // tables left out say why in their sheets.
    const auto parts = zipParts(dir.filePath("results.xlsx"));
    QVERIFY(parts.contains("xl/worksheets/sheet8.xml"));
    QVERIFY(!parts.contains("xl/worksheets/sheet9.xml"));
    for (const char *sheet : {"xl/worksheets/sheet5.xml", "xl/worksheets/sheet6.xml"})
        QVERIFY2(
            parts.value(sheet).contains("This sheet is empty: it shows one column per text "
                                        "and can hold at most 1994 texts; 2001 were profiled."),
            sheet);
}

// Leaves each shard in a folder of its own and returns the folders in shard order.
QStringList TestBatch::makeShards(const QString &texts, int shards)
{
    QStringList folders;
    for (int k = 1; k <= shards; ++k) {
        folders << ws->path(QStringLiteral("shard %1").arg(k));
        const Run shard
            = runBatch({"--quiet", "--shard", QStringLiteral("%1/%2").arg(k).arg(shards), "--out",
                        folders.last(), texts});
        // The QVERIFY and QCOMPARE macros return without a value, so they cannot stand in a
        // function that returns a list. A failed shard is reported here and shows up as a failure
        // in the merge that uses it.
        if (shard.status != 0)
            qWarning("shard %d: %s", k, qPrintable(shard.err));
    }
    return folders;
}

void TestBatch::outputFolderLocked_data()
{
    QTest::addColumn<QString>("holder"); // what holds the output folder's lock
    QTest::addColumn<bool>("merge"); // the second command merges shards into it
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // For a live run the message ends with "(process ", and the test adds the number once it has
    // started that run.
    const QString writing = "another lexoria-batch run is writing into the output folder \"@out\" ";
    for (const bool merge : {false, true}) {
        const char *command = merge ? "a merge" : "a run";
        QTest::addRow("%s while a run writes", command)
            << "writing" << merge << 2 << writing + "(process ";
        // Its process has gone from this host: the lock is stale.
        QTest::addRow("%s after a run killed outright", command)
            << "killed" << merge << 0 << QString();
        // Nobody here can tell whether it still runs.
        QTest::addRow("%s while a run of another host writes", command)
            << "elsewhere" << merge << 2 << writing + "(process 4242 on other-host.example)";
    }
    QTest::newRow("a folder where the lock belongs")
        << "folder" << false << 2
        << "a folder stands where the lock file \"@out/.lexoria-batch.lock\" of the output folder "
           "belongs";
}

// Puts a lock into the output folder in one of four ways, then runs a second command on that
// folder. A refused command must leave the folder unchanged; one that finds a stale lock must
// clear it and write its set.
void TestBatch::outputFolderLocked()
{
    QFETCH(QString, holder);
    QFETCH(bool, merge);
    QFETCH(int, status);
    QFETCH(QString, message);
    const QStringList shards = merge ? makeShards(folder, 2) : QStringList();
    const QString out = ws->path("out");
    QDir().mkpath(out);
    ws->writeText("out/mine.txt", "mine\n");
    QProcess first;
    if (holder == "writing" || holder == "killed") {
        const QString many = ws->path("many");
        QDir().mkpath(many);
        // Enough words to keep the first run profiling until it is stopped or killed.
        for (int i = 1; i <= 400; ++i)
            ws->writeText(QStringLiteral("many/%1.txt").arg(i),
                          QString("cat go academic ").repeated(700));
        first.setProgram(QStringLiteral(LEXORIA_BATCH));
        first.setArguments({"--long", "--out", out, many});
        first.setReadChannel(QProcess::StandardError);
        first.start();
        QString err;
        QVERIFY(waitForProgress(first, "Profiling 400 texts", err));
        // Stopped, it holds the lock for as long as the second command takes.
        ::kill(pid_t(first.processId()), holder == "writing" ? SIGSTOP : SIGKILL);
        // Waiting also collects the ended child. Until then its process id would still exist and
        // the lock would look alive.
        if (holder == "killed")
            QVERIFY(first.waitForFinished(60000));
        // For the killed run this has no effect, since the message is checked just where status 2
        // is expected.
        message += QString::number(first.processId());
    } else if (holder == "elsewhere") {
        // The layout of a QLockFile: process id, program name and host name, one to a line.
        ws->writeText("out/.lexoria-batch.lock", "4242\nlexoria-batch\nother-host.example\n");
    } else {
        QDir().mkpath(ws->path("out/.lexoria-batch.lock"));
    }
    // For the stopped run this includes its lock and hidden folder. It cannot change them while it
    // is stopped, so the folder can be compared exactly.
    const QMap<QString, QByteArray> before = folderState(out);

    const Run run = runBatch(merge ? QStringList {"--quiet", "--merge", out, "--"} + shards
                                   : QStringList {"--quiet", "--out", out, folder});
    // Sent before the checks, because a failed one would end the function with the first run still
    // stopped.
    if (holder == "writing")
        ::kill(pid_t(first.processId()), SIGCONT);
    message.replace(QRegularExpression("@([^\"]*)"), ws->path("\\1"));
    QCOMPARE(run.status, status);
    if (status == 2) {
        QVERIFY2(run.err.startsWith("lexoria-batch: " + message), qPrintable(run.err));
        QCOMPARE(run.err.count('\n'), 1);
        // Refused before it wrote anything.
        QCOMPARE(folderState(out), before);
    } else {
        QCOMPARE(run.err, QString());
        // The killed run's hidden folder and lock are gone with the new set's.
        const QStringList hidden
            = QDir(out)
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                  .filter(QRegularExpression("^\\."));
        // An empty list covers the lock as well as the hidden folders, those of the killed run and
        // of the second command.
        QCOMPARE(hidden, QStringList());
        QVERIFY(QFileInfo::exists(QDir(out).filePath("Texts.tsv")));
    }
    QCOMPARE(readBytes(QDir(out).filePath("mine.txt")), QByteArray("mine\n"));
    if (holder == "writing") {
        // The first run finishes with its own set, and nothing of the second's.
        QVERIFY(first.waitForFinished(60000));
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(QFileInfo::exists(QDir(out).filePath("types_long.tsv")));
        const QByteArray texts = readBytes(QDir(out).filePath("Texts.tsv"));
        // The header, 400 rows and the blank line at the end. The second command had six texts, so
        // its set would show here.
        QCOMPARE(texts.count('\n'), 400 + 2);
        QVERIFY(!QFileInfo::exists(QDir(out).filePath(".lexoria-batch.lock")));
    }
}

void TestBatch::fullDiskLeavesTheFolderAsItWas_data()
{
    QTest::addColumn<QString>("engine"); // empty for a run, or the merge's
    QTest::addColumn<bool>("earlier"); // the folder holds an earlier set, or is missing
    QTest::addColumn<QString>("cut"); // the end of the file the limit cuts
    // An empty engine stands for a plain run, which is why the row names add the word "by" just
    // for the merges.
    for (const char *engine : {"", "sqlite", "duckdb"}) {
        const QString cut = QLatin1String(engine) == QLatin1String("duckdb")
            ? QStringLiteral(".jsonl") // DuckDB's rows, which come first
            : QStringLiteral("/types_long.tsv");
        const char *command = *engine ? "a merge" : "a run";
        QTest::addRow("%s%s%s, an earlier set", command, *engine ? " by " : "", engine)
            << engine << true << cut;
        QTest::addRow("%s%s%s, no folder", command, *engine ? " by " : "", engine)
            << engine << false << cut;
    }
}

// Fills the folder, limits the size of the files the program may write and checks that it fails
// with one line and puts nothing in place, whether there was an earlier set or no folder.
void TestBatch::fullDiskLeavesTheFolderAsItWas()
{
    QFETCH(QString, engine);
    QFETCH(bool, earlier);
    QFETCH(QString, cut);
    // Long names make the long files, one name a line, the largest files by
    // far: a limit of 3 MB a file cuts them and leaves the working database
    // whole, as a disk that fills up while they are written.
    const QString texts = ws->path("long names");
    QDir().mkpath(texts);
    // The fixed seed gives the same words and texts each time, so the sizes stay on the same side
    // of the limit.
    QRandomGenerator random(7);
    const QStringList syllables {"ka", "lo", "mi", "ne", "ru", "ta", "po", "si",
                                 "de", "fa", "gu", "he", "ji", "vo", "ze"};
    QStringList words;
    for (int i = 0; i < 2000; ++i) {
        QString word;
        // One to four syllables, as bounded(4) gives 0 to 3. Repeated words may occur, so there
        // can be fewer than 2000 different ones.
        for (int n = 1 + random.bounded(4); n > 0; --n)
            word += syllables.at(random.bounded(syllables.size()));
        words << word;
    }
    for (int t = 0; t < 30; ++t) {
        QStringList tokens;
        for (int i = 0; i < 1500; ++i)
            tokens << words.at(random.bounded(words.size()));
        // The name repeats 11 characters 18 times; with the number, a space and the extension it
        // has 205, below the 255 that common file systems allow.
        ws->writeText(QStringLiteral("long names/%1 %2.txt")
                          .arg(t, 2, 10, QLatin1Char('0'))
                          .arg(QStringLiteral("a long name").repeated(18)),
                      tokens.join(' '));
    }
    // Made before the limit applies, in this process, so that it is the merge that fails and not
    // one of its shards.
    const QStringList shards = engine.isEmpty() ? QStringList() : makeShards(texts, 3);

    // In the second case neither "new" nor "out" exists. The failed run must make neither, which
    // is why "new" is looked for at the end.
    const QString out = earlier ? ws->path("out") : ws->path("new/out");
    if (earlier) {
        QDir().mkpath(out);
        for (const char *name : {"Range Stats.tsv", "Texts.tsv", "types_long.tsv", "mine.txt"})
            ws->writeText(QStringLiteral("out/%1").arg(name), "earlier\n");
    }
    const QMap<QString, QByteArray> before = folderState(out);
    const QString tmp = ws->path("tmp");
    QDir().mkpath(tmp);

    QStringList arguments {"--quiet"};
    if (engine.isEmpty())
        arguments << "--long"
                  << "--out" << out << texts;
    else
        arguments << "--merge" << out << "--engine" << engine << "--duckdb" << LEXORIA_DUCKDB_DIR
                  << "--" << shards;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tmp);
    process.setProcessEnvironment(env);
    // The shell sets the limit for the program it then becomes: 6000 blocks of 512 bytes,
    // 3,072,000 in all.
    process.setProgram("/bin/sh");
    // Past the limit a write fails with "File too large" rather than killing
    // the process, as on a full disk with "No space left on device".
    process.setArguments(QStringList {"-c", "trap '' XFSZ; ulimit -f 6000; exec \"$0\" \"$@\"",
                                      QStringLiteral(LEXORIA_BATCH)}
                         + arguments);
    process.start();
    QVERIFY(process.waitForFinished(120000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    // A normal end with status 2 shows that the program met the error itself; a kill would have
    // been reported as a crash.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    QVERIFY2(err.startsWith("lexoria-batch: ") && err.contains(cut + ": File too large"),
             qPrintable(err));
    QCOMPARE(err.count('\n'), 1);
    // The earlier set byte for byte, or no folder at all; nothing of the
    // run in the temporary folder.
    QCOMPARE(folderState(out), before);
    if (!earlier)
        QVERIFY(!QFileInfo::exists(ws->path("new")));
    QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TestBatch::databaseAmongTheOutputFiles_data()
{
    // Paths are written as a user would type them, relative to the workspace, because the message
    // has to repeat them in the same form.
    QTest::addColumn<QStringList>("arguments"); // relative to the workspace
    QTest::addColumn<QString>("taken"); // the name in the output folder, or empty: allowed
    const QStringList run {"--out", "out"};
    QTest::newRow("a table by its name")
        << run + QStringList {"--db", "out/Texts.tsv"} << "Texts.tsv";
    QTest::newRow("a table through . and ..")
        << run + QStringList {"--db", "./out/../out/Texts.tsv"} << "Texts.tsv";
    QTest::newRow("a link in the folder to a table")
        << run + QStringList {"--db", "out/link.db"} << "Texts.tsv";
    QTest::newRow("the folder through a link")
        << run + QStringList {"--db", "alias/Coverage Stats.tsv"} << "Coverage Stats.tsv";
    // An earlier database kept under a table's name would be replaced by
    // the table, and then the table by the new database.
    QTest::newRow("an earlier database under a table's name")
        << run + QStringList {"--db", "out/Range Stats.tsv", "--replace-db"} << "Range Stats.tsv";
    QTest::newRow("the folder's lock")
        << run + QStringList {"--db", "out/.lexoria-batch.lock"} << ".lexoria-batch.lock";
    QTest::newRow("a hidden folder's name")
        << run + QStringList {"--db", "out/.lexoria-batch-mine"} << ".lexoria-batch-mine";
    QTest::newRow("a shard's manifest")
        << QStringList {"--shard", "1/2", "--out", "out", "--db", "out/manifest.tsv"}
        << "manifest.tsv";
    QTest::newRow("a folder not made yet")
        << QStringList {"--out", "new/out", "--db", "new/out/Texts.tsv"} << "Texts.tsv";
    QTest::newRow("another name in the folder")
        << run + QStringList {"--db", "out/work.db"} << QString();
}

// Tries to place the database where the batch writes a file of its own. The check must see through
// dots and links, and must come before the first file, folder or lock is made.
void TestBatch::databaseAmongTheOutputFiles()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, taken);
    QDir().mkpath(ws->path("out"));
    ws->writeText("out/mine.txt", "mine\n");
    // The 15 characters of the header, a zero byte and "earlier" make 23. Without the length the
    // text would end at the zero.
    const QByteArray database("SQLite format 3\0earlier", 23);
    ws->writeFile("out/Range Stats.tsv", database);
    // Texts.tsv does not exist yet, so the link leads nowhere for now. Its target has to be worked
    // out from the link and not from an existing file.
    QVERIFY(QFile::link("Texts.tsv", ws->path("out/link.db")));
    QVERIFY(QFile::link("out", ws->path("alias")));
    const QMap<QString, QByteArray> before = folderState(ws->path("out"));

    const QString db = arguments.at(arguments.indexOf("--db") + 1);
    const QString out = arguments.at(arguments.indexOf("--out") + 1);
    // The working directory makes the relative paths of the rows lead into the workspace.
    const Run run = runBatchInProcess(QStringList {"--quiet"} + arguments + QStringList {folder},
                                      ws->path("."));
    if (taken.isEmpty()) {
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        QVERIFY(readBytes(ws->path(db)).startsWith("SQLite format 3"));
        QVERIFY(readBytes(ws->path("out/Texts.tsv")).startsWith("row_id\t"));
        return;
    }
    QCOMPARE(run.status, 2);
    // Compared whole: the database and the folder as given, but the name taken as it really is in
    // the folder, also when it was reached through a link.
    QCOMPARE(run.err,
             QStringLiteral("lexoria-batch: the database \"%1\" would take the place of "
                            "\"%2\" in the output folder \"%3\", which lexoria-batch "
                            "writes itself; give --db another name or folder.\n")
                 .arg(db, taken, out));
    // Refused before anything was touched: no lock, no database begun, no
    // folder made, the earlier database as it was.
    QCOMPARE(folderState(ws->path("out")), before);
    QVERIFY(!QFileInfo::exists(ws->path("new")));
    QCOMPARE(QDir(ws->path("."))
                 .entryList({"*.lock", ".*lexoria-batch*"}, QDir::AllEntries | QDir::Hidden),
             QStringList());
}

void TestBatch::killedWhilePublishing_data()
{
    QTest::addColumn<QString>("command"); // run, db, revert, shard or merge
    // The earlier set is a run's with the workbook and the long files; the
    // new one replaces some of its files, removes others and adds Skipped.tsv.
    QTest::newRow("a run") << "run";
    QTest::newRow("a run with --db") << "db";
    // Its database cannot be kept once the files are in: it moves them back.
    QTest::newRow("a run with --db that reverts") << "revert";
    QTest::newRow("a shard replacing a shard") << "shard";
    QTest::newRow("a merge replacing a run") << "merge";
}

// Kills the program after its first move, its second and so on until it finishes by itself. After
// each kill a second command must find the output folder and make it wholly the earlier set or
// wholly the new one. Both sets are first made by undisturbed runs for comparison.
void TestBatch::killedWhilePublishing()
{
    QFETCH(QString, command);
    ws->writeFile("bad.txt", "caf\xe9\n");
    const QString kept = ws->path("kept.db");
    const QStringList shards = command == "merge" ? makeShards(folder, 2) : QStringList();
    // The new set always differs from the earlier one: a shard has another number, a merge or run
    // no workbook and no long files. The unreadable text adds Skipped.tsv to the sets that are
    // given it.
    const auto arguments = [&](const QString &out, bool earlier) {
        if (command == "merge" && !earlier)
            return QStringList {"--quiet", "--merge", out, "--"} + shards;
        QStringList a {"--quiet", "--out", out};
        if (command == "shard")
            return a
                + QStringList {"--shard", earlier ? "1/2" : "2/2", folder, ws->path("bad.txt")};
        if (earlier)
            return a + QStringList {"--format", "both", "--long", folder};
        return a + QStringList {folder, ws->path("bad.txt")};
    };
    // Each set as a run that is not killed leaves it, beside the user's file.
    const QString was = ws->path("was");
    const QString next = ws->path("next");
    // Status 1 is allowed since the unreadable text is part of some of these sets. This run also
    // makes the earlier database.
    QVERIFY(runBatch(arguments(was, true) + QStringList {"--db", kept}).status <= 1);
    QVERIFY(runBatch(arguments(next, false)).status <= 1);
    for (const QString &dir : {was, next})
        QVERIFY(QFile::copy(ws->path("ignore.txt"), QDir(dir).filePath("mine.txt")));
    const QMap<QString, QByteArray> earlierSet = folderState(was);
    const QMap<QString, QByteArray> newSet = folderState(next);
    QVERIFY(earlierSet.contains("results.xlsx") || command == "shard");
    // Kept in memory, because the file is overwritten in the rounds below and has to be put back
    // for each.
    const QByteArray earlierDatabase = readBytes(kept);
    // The earlier journal of the database cannot be removed once the new
    // database has moved onto its path.
    if (command == "revert")
        QVERIFY(QDir().mkpath(kept + "-wal/held"));

    const QString out = ws->path("out");
    bool sawNew = false;
    QList<int> silent; // the kills after which nothing was out of place
    int k = 1;
    for (;; ++k) {
        // A stop for the case that the program never gets past its last move; otherwise the loop
        // would not end.
        QVERIFY(k < 100);
        // Each round starts from the same earlier set, as the one before may have left the new
        // one.
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        for (const QString &name : earlierSet.keys())
            QVERIFY(QFile::copy(QDir(was).filePath(name), QDir(out).filePath(name)));
        QFile::remove(kept);
        ws->writeFile("kept.db", earlierDatabase);

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The program reads the number and kills itself after that many moves, so the place of the
        // kill does not depend on timing.
        env.insert("LEXORIA_BATCH_FAULT_KILL_AFTER_MOVE", QString::number(k));
        process.setProcessEnvironment(env);
        process.setProgram(QStringLiteral(LEXORIA_BATCH));
        process.setArguments(arguments(out, false)
                             + (command == "db" || command == "revert"
                                    ? QStringList {"--db", kept, "--replace-db"}
                                    : QStringList()));
        process.start();
        QVERIFY(process.waitForStarted());
        const qint64 pid = process.processId();
        QVERIFY(process.waitForFinished(60000));
        // With k past the number of moves the kill does not happen, and the loop ends here with a
        // last look at the result of a whole run.
        if (process.exitStatus() == QProcess::NormalExit) {
            // Past the last move: the run finished, or failed and moved the
            // earlier set back.
            if (command == "revert") {
                QCOMPARE(process.exitCode(), 2);
                QCOMPARE(folderState(out), earlierSet);
            } else {
                QVERIFY(process.exitCode() <= 1);
                QCOMPARE(folderState(out), newSet);
            }
            break;
        }
        // For a process that was killed the exit code is the signal's number, so a crash of
        // another kind would show here.
        QCOMPARE(process.exitCode(), int(SIGKILL));

        // A run that fails before any work of its own first makes the set
        // whole, and says which it is.
        const Run failed
            = runBatch({"--quiet", "--lists", ws->path("missing.txt"), "--out", out, folder});
        QCOMPARE(failed.status, 2);
        const QMap<QString, QByteArray> now = folderState(out);
        const bool isNew = now == newSet;
        // A mixture of the two sets equals neither and fails, and the message then names the move
        // and the files present.
        QVERIFY2(isNew || now == earlierSet,
                 qPrintable(QStringLiteral("killed after move %1: %2; %3")
                                .arg(k)
                                .arg(QStringList(now.keys()).join(", "), failed.err)));
        const QString run = QStringLiteral("\"%1\", which an interrupted lexoria-batch run "
                                           "(process %2 on ")
                                .arg(out)
                                .arg(pid);
        if (isNew)
            QVERIFY2(failed.err.startsWith("lexoria-batch: kept the new files in " + run),
                     qPrintable(failed.err));
        else if (!failed.err.startsWith("lexoria-batch: restored the earlier files in " + run))
            silent << k;
        QVERIFY2(failed.err.contains("the list \"" + ws->path("missing.txt")),
                 qPrintable(failed.err));
        // The database goes with the set.
        if (command == "db")
            QCOMPARE(readBytes(kept) != earlierDatabase, isNew);
        // Remembers that at least one kill came after the point where the new set counts. Without
        // it the test would also pass if each kill led back to the earlier set.
        sawNew = sawNew || isNew;
        // Nothing is left to put back.
        QCOMPARE(runBatch({"--quiet", "--lists", ws->path("missing.txt"), "--out", out, folder})
                     .err.count('\n'),
                 1);
        // The second command found nothing to repair and must not have changed the folder.
        QCOMPARE(folderState(out), now);
    }
    // Every file of both sets moved one at a time, and a kill once all were
    // in leaves the new set.
    QVERIFY2(k > 10, qPrintable(QString::number(k)));
    QVERIFY(sawNew);
    // Only the record of the moves was written before the first kill; a run
    // that reverted had everything back in place before the last.
    const QList<int> nothingOutOfPlace
        = command == "revert" ? QList<int> {1, k - 1} : QList<int> {1};
    QCOMPARE(silent, nothingOutOfPlace);
}

void TestBatch::setAsideWithoutARecord_data()
{
    QTest::addColumn<QByteArray>("record"); // the hidden folder's journal, if any
    QTest::newRow("no record") << QByteArray();
    QTest::newRow("a record that cannot be read") << QByteArray("half a reco");
}

// A hidden folder of a dead process would normally be removed. This one holds a file of the user's
// earlier set and no usable record, so it must stay, with a warning, while the run itself goes on.
void TestBatch::setAsideWithoutARecord()
{
    QFETCH(QByteArray, record);
    // The process id of one that has ended.
    QProcess ended;
    ended.start("true", QStringList());
    QVERIFY(ended.waitForStarted());
    // Read before the process is waited for, as QProcess gives 0 afterwards.
    const qint64 gone = ended.processId();
    QVERIFY(ended.waitForFinished());
    QString host = QSysInfo::machineHostName();
    host.replace(QRegularExpression("[^A-Za-z0-9._-]"), "_");
    // A killed run's hidden folder with an earlier file set aside, and no
    // way to tell where it belongs.
    const QString left = QStringLiteral("out/.lexoria-batch-%1-%2-Ab12Cd").arg(host).arg(gone);
    // The folder "earlier" inside the hidden one is where files set aside lie; mkpath also makes
    // the output folder above it.
    QDir().mkpath(ws->path(left + "/earlier"));
    ws->writeText(left + "/earlier/Range Stats.tsv", "earlier\n");
    if (!record.isEmpty())
        ws->writeFile(left + "/journal", record);

    const Run run = runBatch({"--quiet", "--out", ws->path("out"), folder});
    // The warning does not change the status: the run's own texts and tables are complete.
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.startsWith(QStringLiteral("lexoria-batch: warning: \"%1\" is left as it is: "
                                               "an interrupted lexoria-batch run (process %2 on "
                                               "%3) set files of the output folder aside in it")
                                    .arg(ws->path(left))
                                    .arg(gone)
                                    .arg(host)),
             qPrintable(run.err));
    QCOMPARE(run.err.count('\n'), 1);
    // The new Range Stats.tsv goes to the output folder itself and must not touch the file of the
    // same name set aside here.
    QCOMPARE(readBytes(ws->path(left + "/earlier/Range Stats.tsv")), QByteArray("earlier\n"));
    QVERIFY(QFileInfo::exists(ws->path("out/Texts.tsv")));
}

// Makes a main function with a QApplication, which the window in sameAsWindow needs. The class is
// declared in a .cpp file, so the generated .moc file has to be included after it.
QTEST_MAIN(TestBatch)
#include "tst_batch.moc"
