// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoxCloser.h"
#include "CreateLevelListTable.h"
#include "DocxWriter.h"
#include "LevelListExport.h"
#include "ListWidgetDragDrop.h"
#include "MainWindow.h"
#include "SqliteConnection.h"
#include "TableExport.h"
#include "TestModels.h"
#include "TestSupport.h"
#include "WidgetViewCopyContents.h"
#include "helper_WriteFile.h"
#include "helper_get_content.h"
#include "widget_FileProfiler.h"
#include "widget_StatsViewer.h"
#include "widget_TextEditor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QXmlStreamReader>
#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>

#include <cerrno>
#include <cstring>

namespace {

// Answers the save dialog with the path and keeps what it was asked.
const FileIOGUI::DialogRequest &answerSaveDialog(FileIOGUI &io, const QString &path)
{
    // The request is static, so the returned reference stays valid after the call. All callers
    // share this one object, so a second call also changes what a reference from the first call
    // shows.
    static FileIOGUI::DialogRequest asked;
    // Emptied on each call, so that an empty caption later on means that no dialog was opened.
    // tablesTooWideAreNotSaved relies on this.
    asked = {};
    // The path is copied into the hook because the hook outlives this call. The static request
    // needs no capture.
    io.dialogHook = [path](const FileIOGUI::DialogRequest &request) {
        asked = request;
        return QStringList {path};
    };
    return asked;
}

// Gives one part of a zip package, unpacked. An archive that does not open, a part that is absent
// and a part that is empty all give empty bytes, so a caller that needs the part to exist has to
// check for content.
QByteArray zipPart(const QString &zipPath, const QString &part)
{
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(part))
        return {};
    // Reads the entry that setCurrentFile selected above, so the selection has to come first. The
    // file is declared after the archive and is therefore destroyed before it.
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Gives a marker text instead of an empty string on failure, so that a file that was not written
// cannot pass for an empty one in a comparison.
QString readAll(const QString &path)
{
    // Opened without the text flag, so line ends reach the comparison as they were written.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable>");
    return QString::fromUtf8(file.readAll());
}

// A cell of a worksheet as its XML holds it: the type attribute ("n" when
// absent), the value or inline text, and whether it has a style.
struct Cell
{
    QString type;
    QString value;
    bool styled = false;
};

// Maps each cell reference, such as "B4", to what the cell holds. The reader walks the XML once: a
// "c" element opens a cell and the "v" or "t" elements after it add to that cell's value.
QMap<QString, Cell> sheetCells(const QByteArray &xml)
{
    QMap<QString, Cell> cells;
    QXmlStreamReader reader(xml);
    QString ref;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("c")) {
            ref = reader.attributes().value(QStringLiteral("r")).toString();
            const QString type = reader.attributes().value(QStringLiteral("t")).toString();
            // The entry is made when the cell opens, before a value is seen, so a cell with a
            // style but no value is still in the map. The empty text row of workbookCells depends
            // on that.
            cells[ref] = {type.isEmpty() ? QStringLiteral("n") : type, QString(),
                          reader.attributes().hasAttribute(QStringLiteral("s"))};
        } else if (reader.isStartElement()
                   && (reader.name() == QLatin1String("v")
                       || reader.name() == QLatin1String("t"))) {
            // Appends rather than assigns, so that text split over several "t" elements is joined.
            // The reference is still that of the last "c" element opened.
            cells[ref].value += reader.readElementText();
        }
    }
    // Broken or empty XML gives a warning in the log and the cells read so far, not a failed test.
    // The checks on the cells have to notice what is absent.
    if (reader.hasError())
        qWarning("sheet XML: %s", qPrintable(reader.errorString()));
    return cells;
}

// The names come in the order in which the workbook part lists its sheets, so they can be compared
// with the list of tabs.
QStringList sheetNames(const QString &xlsx)
{
    QStringList names;
    QXmlStreamReader reader(zipPart(xlsx, QStringLiteral("xl/workbook.xml")));
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("sheet"))
            names << reader.attributes().value(QStringLiteral("name")).toString();
    }
    return names;
}

// A paragraph as a list of runs, each "COLOUR:text" (no colour: ":text").
using Paragraphs = QList<QStringList>;

// The runs of the package's body as Word will read them.
Paragraphs docxParagraphs(const QByteArray &documentXml)
{
    Paragraphs paragraphs;
    QXmlStreamReader reader(documentXml);
    // Colour and text gather one run. Both are emptied where a run starts, so a colour does not
    // leak into the next run, and the run is added to its paragraph where it ends.
    QString color;
    QString text;
    while (!reader.atEnd()) {
        reader.readNext();
        // This is the local name, so "w:p" matches "p", whereas attributes are looked up by their
        // full name, as in "w:val". It refers to the reader's own data and must not be used once
        // the reader has moved on, as it does in readElementText.
        const QStringRef name = reader.name();
        if (reader.isStartElement()) {
            if (name == QLatin1String("p"))
                paragraphs.append(QStringList());
            else if (name == QLatin1String("r"))
                color.clear(), text.clear();
            else if (name == QLatin1String("color"))
                color = reader.attributes().value(QStringLiteral("w:val")).toString();
            else if (name == QLatin1String("tab"))
                text += QLatin1Char('\t');
            else if (name == QLatin1String("br"))
                text += QLatin1Char('\n');
            else if (name == QLatin1String("t"))
                text += reader.readElementText();
        } else if (reader.isEndElement() && name == QLatin1String("r")) {
            // Needs a paragraph to have been opened, since last() may not be called on an empty
            // list.
            paragraphs.last() << color + QLatin1Char(':') + text;
        }
    }
    if (reader.hasError())
        qWarning("document XML: %s", qPrintable(reader.errorString()));
    return paragraphs;
}

// The runs of a rich-text document: stretches of equal colour.
Paragraphs documentParagraphs(const QTextDocument &document)
{
    // Gives the same form as docxParagraphs, so that a document and a written package can be
    // compared.
    Paragraphs paragraphs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QStringList runs;
        QString lastColor;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // A format with no foreground still reports black as its colour, so the brush style is
            // asked first; without that, plain text would read as "000000". A set colour goes from
            // "#ff0000" to "FF0000", the form the package uses.
            const QString color = format.foreground().style() == Qt::NoBrush
                ? QString()
                : format.foreground().color().name().mid(1).toUpper();
            QString text = it.fragment().text();
            // Makes a break inside a paragraph the same character that docxParagraphs writes for a
            // "br" element.
            text.replace(QChar::LineSeparator, QLatin1Char('\n'));
            // Fragments also end where something other than the colour changes. Neighbours of
            // equal colour are joined, so only a change of colour starts a new run.
            if (!runs.isEmpty() && color == lastColor)
                runs.last() += text;
            else
                runs << color + QLatin1Char(':') + text;
            lastColor = color;
        }
        // An empty block adds an empty list, which keeps the paragraph numbers in step with the
        // document.
        paragraphs << runs;
    }
    return paragraphs;
}

// Each paragraph's text, and the colour of each character that shows one
// (spaces and tabs show none).
QList<QPair<QString, QStringList>> visibleColours(const Paragraphs &paragraphs)
{
    // Breaking the runs into characters makes the comparison independent of where runs are split.
    // "0000FF:ran" gives the text "ran" and three times "0000FF".
    QList<QPair<QString, QStringList>> result;
    for (const QStringList &runs : paragraphs) {
        QString text;
        QStringList colours;
        for (const QString &run : runs) {
            // The first colon ends the colour, which holds no colon itself, so colons in the text
            // survive: "0000FF:a:b" has the text "a:b". An uncoloured run has its colon at 0 and
            // gives an empty colour.
            const int colon = run.indexOf(QLatin1Char(':'));
            for (const QChar c : run.mid(colon + 1)) {
                text += c;
                // A blank gets an empty colour even inside a coloured run, because a writer may
                // let it join the run beside it. A line break keeps the colour of its run.
                colours << (c == ' ' || c == '\t' ? QString() : run.left(colon));
            }
        }
        result.append({text, colours});
    }
    return result;
}

// A coloured text as the editor shows it: tabs, markup characters, an empty
// line and a line break inside a paragraph.
void fillColoured(QTextDocument &document)
{
    document.clear();
    QTextCursor cursor(&document);
    // Each piece gets a format of its own. Without a colour the format has no foreground at all,
    // so the piece does not take on the colour of the text before it.
    const auto put = [&cursor](const QString &text, const char *color = nullptr) {
        QTextCharFormat format;
        if (color)
            format.setForeground(QColor(QLatin1String(color)));
        cursor.insertText(text, format);
    };
    put("The", "#ff0000");
    put(" cat\t");
    put("<sat>", "#0000ff");
    put(" & ");
    put("ran", "#0000ff");
    // An uncoloured blank between two pieces of the same blue. docxMatchesHtmlRoute expects all
    // three to come out as the one run "0000FF:ran \t away".
    put(" \t ");
    put("away", "#0000ff");
    // The first block ends the coloured line and the second leaves an empty paragraph behind it,
    // so the text below is paragraph 2, counted from 0.
    cursor.insertBlock();
    cursor.insertBlock();
    // The separator breaks the line without starting a new block, so both lines belong to one
    // paragraph.
    put(QStringLiteral("  two  spaces") + QChar(QChar::LineSeparator));
    put("\tgo", "#008000");
}

} // namespace

// Runs the exports to workbook, TSV, text, Word and level list files, then reads the results back
// from disk. The private helpers set up either the real window over three small texts or plain
// views over small models. Dialogs are answered through the window's dialogHook, and message boxes
// are read from boxes. Slots ending in _data supply the rows for the slot of the same name.
class TestExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void workbookCells_data();
    void workbookCells();
    void workbookSheets();
    void workbookUnwritablePath();
    void cancelledWorkbookLeavesNoFile_data();
    void cancelledWorkbookLeavesNoFile();
    void tsvOfFilteredSortedView();
    void statsNeedTargets();
    void statsFromTheWindow();
    void tablesTooWideAreNotSaved();
    void unreadableCellsAreNotSaved_data();
    void unreadableCellsAreNotSaved();
    void numbersReadTheSameEverywhere();
    void docxMatchesHtmlRoute();
    void docxDropsCharactersXmlForbids();
    void saveFileTxtAndDocx();
    void saveFileProposals_data();
    void saveFileProposals();
    void saveFileUnwritable();
    void savedTextKeepsItsBytes();
    void tsvQuotesAwkwardCells_data();
    void tsvQuotesAwkwardCells();
    void tsvRowByRowIsTheSame_data();
    void tsvRowByRowIsTheSame();
    void tsvRowByRowGivesTheReason();
    void fullDiskGivesTheReason();
    void safeFileNames_data();
    void safeFileNames();
    void levelListLayouts_data();
    void levelListLayouts();
    void clashingListNamesKeepBoth();
    void saveLevelListsFromWindow();

private:
    void makeWindow();
    // Six tabs like the statistics viewer's, over small models.
    void makeStatsViews();

    // Gives each test its files and its database, and has to outlive the window that works on
    // them.
    std::unique_ptr<TestWorkspace> ws;
    // Keeps the titles and texts of the message boxes shown, in order, and holds the answer given
    // to a question.
    std::unique_ptr<BoxCloser> boxes;
    // Stays null in tests that do not build a window.
    std::unique_ptr<App::MainWindow> win;
    QStringList targets;
    // Runs parallel to views: the text at an index names the view at the same index.
    QStringList tabTexts;
    QList<WidgetViewCopyContents *> views;
    // The models and views made without a parent, which cleanup has to delete. Proxies are left
    // out because each is a child of its model; listing them too would delete them twice.
    QList<QObject *> owned;
};

// Qt Test calls this before each test function and again for each data row, so no row sees the
// files or messages of another.
void TestExport::init()
{
    ws = std::make_unique<TestWorkspace>();
    boxes = std::make_unique<BoxCloser>();
}

// Runs after a failed test as well. A failed check returns from the test at once, so freeing
// things has to be done here and not at the end of the tests.
void TestExport::cleanup()
{
    // In each pair the model goes before its view and takes its proxy along. The list of views
    // points at the same objects, so it is cleared too.
    qDeleteAll(owned);
    owned.clear();
    views.clear();
    tabTexts.clear();
    // The window goes first, while the workspace with its files and database still exists.
    win.reset();
    boxes.reset();
    ws.reset();
}

// Builds the window over one level list, an ignore list and three texts of three, one and one
// words. The settings are filled in first, because the tests load nothing into the window
// afterwards.
void TestExport::makeWindow()
{
    Settings::LEVEL_LISTS = QStringList {ws->writeText("1_first.txt", "go\tgoes\twent\n")};
    Settings::IGNORE_LIST_PATH = ws->writeText("ignore.txt", "um\nuh\n");
    QDir().mkpath(ws->path("texts"));
    // One text has a number for a name, to show that a name reading as a number is still exported
    // as text.
    targets = QStringList {ws->writeText("texts/a.txt", "The cat went."),
                           ws->writeText("texts/b.txt", "Go."),
                           ws->writeText("texts/451.txt", "Goes.")};
    Settings::TARGET_FILES_PATHS = targets;
    win = std::make_unique<App::MainWindow>();
}

void TestExport::makeStatsViews()
{
    tabTexts
        = QStringList {"Input File Stats", "Level List Stats",      "Coverage Stats",
                       "Range Stats",      "Input File Type Stats", "Input File Headword Stats"};
    for (int t = 0; t < tabTexts.size(); ++t) {
        // The second column mixes names that read as text with "451", which reads as a number. The
        // values differ from row to row, so a sort on the last column has only one possible
        // result.
        auto *model = modelOfRows(
            {"row_id", "file_name", "tokens_%"},
            {{1, "a.txt", 0.5}, {2, "b.txt", 0.25}, {3, "451.txt", 0.85}, {4, "451", 1.0}});
        // As a child of the model, the proxy is freed with it. Tests filter and sort through this
        // proxy and leave the model itself unchanged.
        auto *proxy = new QSortFilterProxyModel(model);
        proxy->setSourceModel(model);
        auto *view = new WidgetViewCopyContents;
        view->setModel(proxy);
        owned << model << view;
        views << view;
    }
}

// Each row gives the text put into a cell, the cell type expected in the XML and the value
// expected back. A text that reads fully as a finite decimal number becomes a number cell; other
// text stays as it is.
void TestExport::workbookCells_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");

    QTest::newRow("integer") << "451"
                             << "n"
                             << "451";
    QTest::newRow("real") << "0.85"
                          << "n"
                          << "0.85";
    QTest::newRow("exponent") << "1e3"
                              << "n"
                              << "1000";
    QTest::newRow("signed exponent") << "-2.5E-4"
                                     << "n"
                                     << "-0.00025";
    QTest::newRow("leading point") << ".5"
                                   << "n"
                                   << "0.5";
    // Leading zeros do not keep a value from becoming a number when its column is not known to
    // hold names.
    QTest::newRow("name reading as a number") << "007"
                                              << "n"
                                              << "7";
    QTest::newRow("file name") << "451.txt"
                               << "inlineStr"
                               << "451.txt";
    // The type and value here are not compared, as workbookCells has a branch of its own for empty
    // text.
    QTest::newRow("empty text") << ""
                                << "n"
                                << "";
    // The space makes it text, and it has to come back with the cell unchanged.
    QTest::newRow("spaces around") << " 12"
                                   << "inlineStr"
                                   << " 12";
    QTest::newRow("decimal comma") << "1,5"
                                   << "inlineStr"
                                   << "1,5";
    // Qt's number parsing accepts "inf" and "nan", but a number cell cannot hold either, so both
    // have to stay text.
    QTest::newRow("infinity") << "inf"
                              << "inlineStr"
                              << "inf";
    QTest::newRow("not a number") << "nan"
                                  << "inlineStr"
                                  << "nan";
    // Beyond the range of a double, which ends near 1.8e308. Kept as text, the digits are not lost
    // to an overflow.
    QTest::newRow("too large") << "1e400"
                               << "inlineStr"
                               << "1e400";
    QTest::newRow("bare exponent") << "1e"
                                   << "inlineStr"
                                   << "1e";
    QTest::newRow("point alone") << "."
                                 << "inlineStr"
                                 << ".";
    QTest::newRow("hexadecimal") << "0x10"
                                 << "inlineStr"
                                 << "0x10";
    QTest::newRow("markup") << "<a & b>"
                            << "inlineStr"
                            << "<a & b>";
    // 40000 characters go in and only the first maxCellChars are expected back. The row shows the
    // cut only while that limit is below 40000.
    QTest::newRow("long text") << QString(40000, QLatin1Char('x')) << "inlineStr"
                               << QString(TableExport::maxCellChars, QLatin1Char('x'));
}

void TestExport::workbookCells()
{
    QFETCH(QString, text);
    QFETCH(QString, type);
    QFETCH(QString, value);

    const QString path = ws->path("cells.xlsx");
    // The first column is a row_id, which worksheets leave out. The second column therefore lands
    // in column A, with its header in A1 and the tested text in A2.
    const QList<TableExport::Sheet> sheets {{"Cells", {{"row_id", "header"}, {"1", text}}}};
    QVERIFY(TableExport::writeWorkbook(path, sheets).succeeded());

    const auto cells = sheetCells(zipPart(path, "xl/worksheets/sheet1.xml"));
    QCOMPARE(cells.value("A1").value, QStringLiteral("header"));
    // A value in B2 would mean that the row_id had been written after all.
    QVERIFY(!cells.contains("B2"));
    if (text.isEmpty()) {
        // An empty cell, formatted as text rather than holding a number.
        QVERIFY(cells.contains("A2"));
        QVERIFY(cells.value("A2").styled);
        QCOMPARE(cells.value("A2").value, QString());
        return;
    }
    QCOMPARE(cells.value("A2").type, type);
    // Numbers are compared as doubles, since 1e3 and 1000 are the same value in two spellings.
    // Text has to match to the character.
    if (type == QLatin1String("n"))
        QCOMPARE(cells.value("A2").value.toDouble(), value.toDouble());
    else
        QCOMPARE(cells.value("A2").value, value);
}

void TestExport::workbookSheets()
{
    makeWindow();
    makeStatsViews();
    const QString path = ws->path("results.xlsx");
    const FileIOGUI::DialogRequest &asked = answerSaveDialog(win->saveFileIOGUI, path);
    // Filtered and sorted views are written as they are shown.
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(views[2]->model());
    // The filter keeps "451.txt" and "451", and the descending sort puts 1.0 before 0.85. Sheet 3
    // should thus hold 451 in A2, 451.txt in A3 and nothing in A4.
    proxy->setFilterKeyColumn(1);
    proxy->setFilterFixedString("451");
    proxy->sort(2, Qt::DescendingOrder);
    // The index names the current tab. It picks the table for a TSV file, while a workbook takes
    // all the tabs whatever the index is.
    win->save_stats_tables("xlsx", tabTexts, 0, views);

    QCOMPARE(boxes->texts, QStringList {"The tables have been saved."});
    QCOMPARE(asked.caption, QStringLiteral("Save statistics tables"));
    QVERIFY(asked.directory.endsWith("/results.xlsx"));
    QCOMPARE(asked.filter, QStringLiteral("Excel Files (*.xlsx *.XLSX);;All Files (*.*)"));
    // After the tabs comes one more sheet, "Texts".
    QCOMPARE(sheetNames(path), tabTexts + QStringList({"Texts"}));

    const auto first = sheetCells(zipPart(path, "xl/worksheets/sheet1.xml"));
    QCOMPARE(first.value("A1").value, QStringLiteral("file_name")); // row_id left out
    QCOMPARE(first.value("B1").value, QStringLiteral("tokens_%"));
    QCOMPARE(first.value("A2").value, QStringLiteral("a.txt"));
    // Row 1 is the header, so row 4 is the third model row, 451.txt with 0.85. This view was
    // neither filtered nor sorted.
    QCOMPARE(first.value("B4").type, QStringLiteral("n"));
    QCOMPARE(first.value("B4").value.toDouble(), 0.85);
    // No statistics table stands behind these views, so no column is known
    // to hold names: a value reading as a number is one.
    QCOMPARE(first.value("A5").type, QStringLiteral("n"));
    QCOMPARE(first.value("A5").value.toDouble(), 451.0);
    QVERIFY(!first.contains("C1"));

    const auto coverage = sheetCells(zipPart(path, "xl/worksheets/sheet3.xml"));
    QCOMPARE(coverage.value("A2").value.toDouble(), 451.0); // 1.0 sorts first
    QCOMPARE(coverage.value("A3").value, QStringLiteral("451.txt"));
    QVERIFY(!coverage.contains("A4"));

    // Six tabs and "Texts" make seven sheets, so there is no eighth part. zipPart gives nothing
    // for it, and that yields no cells.
    QCOMPARE(sheetCells(zipPart(path, "xl/worksheets/sheet8.xml")).size(), 0);
}

void TestExport::cancelledWorkbookLeavesNoFile_data()
{
    // The second row checks that cancelling leaves an older file of the chosen name as it was.
    QTest::addColumn<bool>("existing");
    QTest::newRow("new file") << false;
    QTest::newRow("file of that name") << true;
}

void TestExport::cancelledWorkbookLeavesNoFile()
{
    QFETCH(bool, existing);
    makeWindow();
    makeStatsViews();
    // A table long enough for the dialog to be seen.
    auto *model = new QStandardItemModel(60000, 12);
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < model->columnCount(); ++c)
            model->setItem(r, c, new QStandardItem(QString::number(r * c)));
    }
    auto *proxy = new QSortFilterProxyModel(model);
    proxy->setSourceModel(model);
    // Replaces the small table of one tab. Only the model goes into the owned list, since the new
    // proxy is its child.
    views[4]->setModel(proxy);
    owned << model;
    const QString path = ws->path("results.xlsx");
    if (existing)
        ws->writeText("results.xlsx", "kept");
    answerSaveDialog(win->saveFileIOGUI, path);
    QTimer canceller;
    bool seen = false;
    // Runs from within save_stats_tables, whenever the save lets events be handled. It finds the
    // progress dialog by its object name and clicks its button, as a user would.
    connect(&canceller, &QTimer::timeout, this, [&] {
        if (auto *dialog = win->findChild<QProgressDialog *>("progressDialogWorkbook")) {
            seen = true;
            dialog->findChild<QPushButton *>()->click();
        }
    });
    // An interval of 0 fires whenever events are processed. It has to start before the save, which
    // does not return until it is done or cancelled.
    canceller.start(0);
    win->save_stats_tables("xlsx", tabTexts, 0, views);
    canceller.stop();

    // Without this check the test could pass although the dialog had not appeared.
    QVERIFY(seen);
    // Cancelled by the user: no file, and nothing to tell.
    QVERIFY(boxes->texts.isEmpty());
    // A new file must not be left behind and an older one must not vanish, so the file exists
    // afterwards exactly if it did before.
    QCOMPARE(QFileInfo::exists(path), existing);
    if (existing) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The old content has to be untouched, so a cancelled save may not have begun to overwrite
        // it.
        QCOMPARE(file.readAll(), QByteArray("kept"));
    }
}

void TestExport::workbookUnwritablePath()
{
    makeWindow();
    makeStatsViews();
    // Neither folder is created, so the file cannot be opened for writing.
    const QString path = ws->path("missing/folder/results.xlsx");
    win->saveFileIOGUI.dialogHook
        = [&](const FileIOGUI::DialogRequest &) { return QStringList {path}; };
    win->save_stats_tables("xlsx", tabTexts, 0, views);
    QCOMPARE(boxes->texts.size(), 1);
    QCOMPARE(boxes->titles, QStringList {"Warning"});
    QVERIFY2(boxes->texts[0].startsWith("The tables could not be saved.\n See the error below:\n"),
             qPrintable(boxes->texts[0]));
    // The message has to name the file with the separators of the platform.
    QVERIFY2(boxes->texts[0].contains(QDir::toNativeSeparators(path)), qPrintable(boxes->texts[0]));
    QVERIFY(!QFile::exists(path));
}

void TestExport::tsvOfFilteredSortedView()
{
    makeWindow();
    makeStatsViews();
    const QString path = ws->path("results.tsv");
    const FileIOGUI::DialogRequest &asked = answerSaveDialog(win->saveFileIOGUI, path);
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(views[4]->model());
    // The filter looks at the file name. ".txt" leaves out "451", and "a", set just before the
    // save, leaves only "a.txt".
    proxy->setFilterKeyColumn(1);
    proxy->setFilterFixedString(".txt");
    proxy->sort(2, Qt::AscendingOrder);
    proxy->setFilterFixedString("a");
    win->save_stats_tables("tsv", tabTexts, 4, views);

    QCOMPARE(boxes->texts, QStringList {"The table has been saved."});
    QCOMPARE(asked.caption, QStringLiteral("Save statistics table"));
    QVERIFY(asked.directory.endsWith("/results.tsv"));
    QCOMPARE(asked.filter, QStringLiteral("Table Files (*.tsv *.TSV);;All Files (*.*)"));
    // Unlike a worksheet, the TSV file keeps the row_id column. An empty line ends the table.
    QCOMPARE(readAll(path),
             QStringLiteral("row_id\tfile_name\ttokens_%\n"
                            "1\ta.txt\t0.5\n"
                            "\n"));
    // Only the filter changes; the ascending sort still holds. The tokens_% values 0.25, 0.5 and
    // 0.85 put the rows in the order 2, 1, 3, and each keeps its own row_id.
    proxy->setFilterFixedString(".txt");
    win->save_stats_tables("tsv", tabTexts, 4, views);
    QCOMPARE(readAll(path),
             QStringLiteral("row_id\tfile_name\ttokens_%\n"
                            "2\tb.txt\t0.25\n"
                            "1\ta.txt\t0.5\n"
                            "3\t451.txt\t0.85\n"
                            "\n"));
}

void TestExport::statsNeedTargets()
{
    makeWindow();
    makeStatsViews();
    // Only the list of targets is emptied. The tables still have rows, so the refusal has to come
    // from the absence of texts.
    win->listWidgetTarCorpus->remove_all_files();
    bool asked = false;
    win->saveFileIOGUI.dialogHook = [&](const FileIOGUI::DialogRequest &) {
        asked = true;
        return QStringList {ws->path("x.tsv")};
    };
    // Both ways of saving are tried, and each has to warn before it opens a dialog. That gives the
    // same text twice and leaves the flag false.
    win->save_stats_tables("tsv", tabTexts, 0, views);
    win->save_stats("xlsx");
    QCOMPARE(boxes->texts, QStringList({"No user files are loaded.", "No user files are loaded."}));
    QCOMPARE(boxes->titles.value(0), QStringLiteral("Warning"));
    QVERIFY(!asked);
}

void TestExport::statsFromTheWindow()
{
    makeWindow();
    win->update_stats();
    // The hook reads this variable by reference, so one hook serves both saves. The path has to be
    // set before each action is triggered.
    QString path;
    win->saveFileIOGUI.dialogHook
        = [&](const FileIOGUI::DialogRequest &) { return QStringList {path}; };
    path = ws->path("all.xlsx");
    win->actionSave_Stats_Tables_xlsx->trigger();
    path = ws->path("one.tsv");
    win->actionSave_Stats_Table_tsv->trigger();
    // Only the last two messages count here, whatever was shown before them.
    QCOMPARE(boxes->texts.mid(boxes->texts.size() - 2),
             QStringList({"The tables have been saved.", "The table has been saved."}));

    const QStringList names = sheetNames(ws->path("all.xlsx"));
    // Seven tabs of the viewer and the sheet "Texts".
    QCOMPARE(names.size(), 8);
    QCOMPARE(names.first(), QStringLiteral("Input File Stats"));
    QCOMPARE(names.at(6), QStringLiteral("Text Level Profile"));
    QCOMPARE(names.last(), QStringLiteral("Texts"));
    const auto files = sheetCells(zipPart(ws->path("all.xlsx"), "xl/worksheets/sheet1.xml"));
    QCOMPARE(files.value("A1").value, QStringLiteral("file_name"));
    // The text 451.txt is named 451: a name, written as text all the same.
    QCOMPARE(files.value("A2").type, QStringLiteral("inlineStr"));
    QCOMPARE(files.value("A2").value, QStringLiteral("451"));
    QCOMPARE(files.value("A3").value, QStringLiteral("a"));
    QCOMPARE(files.value("B2").type, QStringLiteral("n"));
    // The types table: the type and its headword are text, the counts numbers.
    const auto types = sheetCells(zipPart(ws->path("all.xlsx"), "xl/worksheets/sheet5.xml"));
    QCOMPARE(types.value("A1").value, QStringLiteral("type"));
    QCOMPARE(types.value("A2").type, QStringLiteral("inlineStr"));
    QCOMPARE(types.value("C2").type, QStringLiteral("n"));
    QCOMPARE(types.value("F2").type, QStringLiteral("n"));
    // Which text each per-text column is, named in full.
    const auto texts = sheetCells(zipPart(ws->path("all.xlsx"), "xl/worksheets/sheet8.xml"));
    QCOMPARE(texts.value("A1").value, QStringLiteral("file_no"));
    QCOMPARE(texts.value("A2").type, QStringLiteral("n"));
    // The texts are numbered in the order in which the tables show them, so 451 is number 1
    // although the settings listed it last.
    QCOMPARE(texts.value("A2").value, QStringLiteral("1"));
    QCOMPARE(texts.value("B2").type, QStringLiteral("inlineStr"));
    QCOMPARE(texts.value("B2").value, QStringLiteral("451"));
    QCOMPARE(texts.value("C2").value, ws->path("texts/451.txt"));
    const QStringList tsv = readAll(ws->path("one.tsv")).split('\n');
    QVERIFY(tsv.first().startsWith("row_id\tfile_name\t"));
    QCOMPARE(tsv.size(), 1 + 4 + 2); // header, three texts and the total, empty line, end
}

void TestExport::tablesTooWideAreNotSaved()
{
    // More texts than the type and headword tables have columns for.
    QDir().mkpath(ws->path("many"));
    QStringList many;
    // The limit given in the message below is 1994 texts, so 2001 are seven too many.
    for (int i = 1; i <= 2001; ++i)
        many << ws->writeText(QStringLiteral("many/%1.txt").arg(i), "cat go");
    Settings::LEVEL_LISTS = QStringList {ws->writeText("1_first.txt", "go\tgoes\twent\n")};
    Settings::TARGET_FILES_PATHS = many;
    // makeWindow is not used, because it would replace these targets with its own three texts.
    win = std::make_unique<App::MainWindow>();
    win->update_stats();
    // One warning, in the user's words, that names the way to the figures.
    QCOMPARE(boxes->texts.size(), 1);
    const QString warning = boxes->texts.first();
    // The user is told what to do and how many texts are loaded. Names from the database must not
    // show through.
    QVERIFY2(warning.contains("lexoria-batch --long") && warning.contains("2001 are loaded")
                 && !warning.contains("db error") && !warning.contains("stats_"),
             qPrintable(warning));

    const QString path = ws->path("types.tsv");
    const auto &asked = answerSaveDialog(win->saveFileIOGUI, path);
    const QStringList tabs = win->statsViewer->tabTexts();
    QList<WidgetViewCopyContents *> tableViews;
    for (int i = 0; i < tabs.size(); ++i)
        tableViews << win->statsViewer->tableView(i);
    // The refusal comes before the dialog, so there is a second message, no file and an empty
    // caption.
    win->save_stats_tables("tsv", tabs, tabs.indexOf("Input File Type Stats"), tableViews);
    QCOMPARE(boxes->texts.size(), 2);
    QVERIFY2(boxes->texts.last().startsWith("\"Input File Type Stats\" was not saved")
                 && boxes->texts.last().contains("lexoria-batch --long"),
             qPrintable(boxes->texts.last()));
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(asked.caption, QString()); // no file was asked for
    // The other tables are saved as ever.
    win->save_stats_tables("tsv", tabs, tabs.indexOf("Coverage Stats"), tableViews);
    QCOMPARE(boxes->texts.last(), QStringLiteral("The table has been saved."));

    // Saved with all the others, each of the two sheets says why it is empty.
    const QString workbook = ws->path("all.xlsx");
    // This empties the request that asked refers to, so the check that no dialog was opened had to
    // be made above.
    answerSaveDialog(win->saveFileIOGUI, workbook);
    win->save_stats_tables("xlsx", tabs, 0, tableViews);
    QCOMPARE(boxes->texts.last(), QStringLiteral("The tables have been saved."));
    QCOMPARE(sheetNames(workbook), tabs + QStringList({"Texts"}));
    for (const char *tab : {"Input File Type Stats", "Input File Headword Stats"}) {
        // Sheet parts are numbered from 1 and tabs from 0, hence the added 1: the tab at index 4
        // is in sheet5.xml.
        const auto cells = sheetCells(zipPart(
            workbook, QStringLiteral("xl/worksheets/sheet%1.xml").arg(tabs.indexOf(tab) + 1)));
        QVERIFY2(cells.value("A1").value.contains("can hold at most 1994 texts; 2001 are loaded"),
                 tab);
        // The explanation is the only cell. A header row without data could be taken for an empty
        // result.
        QCOMPARE(cells.size(), 1);
    }
}

void TestExport::unreadableCellsAreNotSaved_data()
{
    // The three ways by which cells leave the program: one table, the whole workbook and the
    // clipboard.
    QTest::addColumn<QString>("how");
    QTest::newRow("tsv") << "tsv";
    QTest::newRow("xlsx") << "xlsx";
    QTest::newRow("copy") << "copy";
}

void TestExport::unreadableCellsAreNotSaved()
{
    QFETCH(QString, how);
    makeWindow();
    win->update_stats();
    QVERIFY(boxes->texts.isEmpty());
    // The per-text columns are read from the database only when asked for;
    // by then one of them is gone.
    {
        // A second connection changes the database behind the window's back. The enclosing block
        // closes it before the window reads the column.
        SqliteConnection other(Settings::DB_PATH);
        other.exec(QStringLiteral("ALTER TABLE stats_types DROP COLUMN file_2_freq"));
    }
    const QStringList tabs = win->statsViewer->tabTexts();
    const int types = tabs.indexOf("Input File Type Stats");
    const QList<WidgetViewCopyContents *> tableViews = win->statsViewer->tableViews();
    const QString path = ws->path("results." + how);
    answerSaveDialog(win->saveFileIOGUI, path);
    if (how == QLatin1String("copy")) {
        // A known text shows whether a failed copy leaves the clipboard alone.
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        WidgetViewCopyContents *view = tableViews.at(types);
        view->selectAllCells();
        QCOMPARE(view->copyTableItems(), nullptr);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
    } else {
        // For a workbook this one unreadable table is enough to stop the whole file.
        win->save_stats_tables(how, tabs, types, tableViews);
        QVERIFY(!QFileInfo::exists(path));
    }
    // Said, with the reason, rather than blank cells passed off as values.
    QCOMPARE(boxes->titles, QStringList {"Warning"});
    // The warning has to name both the table and the column that could not be read.
    QVERIFY2(boxes->texts.first().contains("stats_types")
                 && boxes->texts.first().contains("file_2_freq"),
             qPrintable(boxes->texts.first()));
}

void TestExport::numbersReadTheSameEverywhere()
{
    // a.txt has three tokens of three types: a type-token ratio of exactly 1.
    makeWindow();
    win->update_stats();
    const QStringList tabs = win->statsViewer->tabTexts();
    const QList<WidgetViewCopyContents *> tableViews = win->statsViewer->tableViews();
    const QString xlsx = ws->path("all.xlsx");
    answerSaveDialog(win->saveFileIOGUI, xlsx);
    win->save_stats_tables("xlsx", tabs, 0, tableViews);
    // This number format shows at least one decimal, so that a real number that is whole reads
    // "1.0" in the worksheet as it does on screen.
    QVERIFY(zipPart(xlsx, "xl/styles.xml").contains("formatCode=\"0.0##############\""));
    int reals = 0;
    for (int t = 0; t < tabs.size(); ++t) {
        WidgetViewCopyContents *view = tableViews.at(t);
        const QString tsv = ws->path(QStringLiteral("%1.tsv").arg(t));
        answerSaveDialog(win->saveFileIOGUI, tsv);
        win->save_stats_tables("tsv", tabs, t, tableViews);
        const QStringList lines = readAll(tsv).split('\n');
        view->selectAllCells();
        view->copyTableItems();
        // A copy of all cells has to equal the saved file to the character, with the header and
        // the closing empty line.
        QCOMPARE(QApplication::clipboard()->text(), readAll(tsv));
        const auto sheet
            = sheetCells(zipPart(xlsx, QStringLiteral("xl/worksheets/sheet%1.xml").arg(t + 1)));
        // What the delegate shows on screen is the measure for the other outputs.
        const auto *delegate = qobject_cast<QStyledItemDelegate *>(view->itemDelegate());
        QVERIFY(delegate);
        const QAbstractItemModel *model = view->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QStringList tsvRow = lines.value(r + 1).split('\t');
            // Starts at 1 because column 0 is the row_id, which the worksheets do not have.
            for (int c = 1; c < model->columnCount(); ++c) {
                const QVariant value = model->index(r, c).data();
                const QString shown = delegate->displayText(value, QLocale());
                QCOMPARE(tsvRow.value(c), shown);
                // Leaving out row_id moves the columns one to the left, and the header moves the
                // rows one down: r = 0 and c = 1 give A2. With a single letter this covers 26
                // columns.
                const QString ref = QStringLiteral("%1%2").arg(QChar('A' + c - 1)).arg(r + 2);
                if (value.type() != QVariant::Double)
                    continue;
                ++reals;
                QVERIFY2(shown.contains('.'), qPrintable(tabs.at(t) + ": " + shown));
                QCOMPARE(sheet.value(ref).type, QStringLiteral("n"));
                // Compared as text and not as a double, so the stored digits have to be the ones
                // shown.
                QCOMPARE(sheet.value(ref).value, shown);
                QVERIFY(sheet.value(ref).styled);
            }
        }
    }
    // The checks on real numbers are skipped for other values, so without this count they might
    // not have run at all.
    QVERIFY(reals > 0);
    // The ratio of a.txt is whole, as are the coverage total's shares.
    QCOMPARE(tableViews.at(0)->contentsRow(2).mid(1),
             (QStringList {"a", "3", "3", "0", "3", "1.0"}));
}

void TestExport::docxMatchesHtmlRoute()
{
    QTextDocument document;
    fillColoured(document);
    const Result<QByteArray> package = DocxWriter::package(document);
    QCOMPARE(package.error, QString());

    const QString path = ws->writeFile("shown.docx", package.value);
    // The parts a package needs beside its body. zipPart gives nothing for an absent part, so the
    // check for content also covers existence.
    for (const char *part :
         {"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels", "word/styles.xml"})
        QVERIFY2(!zipPart(path, part).isEmpty(), part);
    const Paragraphs written = docxParagraphs(zipPart(path, "word/document.xml"));

    // The same text and the same colour on every character that shows one.
    QTextDocument viaHtml;
    // Qt's own HTML export and import gives a second view of the document that does not pass
    // through DocxWriter.
    viaHtml.setHtml(document.toHtml());
    QCOMPARE(visibleColours(written), visibleColours(documentParagraphs(viaHtml)));
    // Spelled out, so that a change on both sides does not go unnoticed: the
    // blank between two blue words joins their run.
    QCOMPARE(written.value(0),
             QStringList({"FF0000:The", ": cat\t", "0000FF:<sat>", ": & ", "0000FF:ran \t away"}));
    // The empty paragraph must be there, but without runs.
    QCOMPARE(written.value(1), QStringList());
    QCOMPARE(written.value(2), QStringList({":  two  spaces\n", "008000:\tgo"}));

    // The program's own reader gets the editor's plain text back.
    const DocumentText read = get_content(path);
    QCOMPARE(read.error, QString());
    QCOMPARE(read.content, document.toPlainText().replace(QChar::LineSeparator, '\n'));
}

void TestExport::docxDropsCharactersXmlForbids()
{
    QTextDocument document;
    // The literal is in pieces because a hex escape takes in all hex digits that follow. Written
    // in one piece, "\x01b" would be a single character, and so would "\x0bc".
    QString text = QStringLiteral("a\x01"
                                  "b\x0b"
                                  "c");
    text += QChar(0xD800); // a lone surrogate
    // The character above U+FFFF is stored as two surrogates that belong together. It has to
    // survive, while the lone surrogate before the "d" is dropped.
    text += QStringLiteral("d\U0001F600e");
    document.setPlainText(text);
    const Result<QByteArray> package = DocxWriter::package(document);
    QCOMPARE(package.error, QString());
    const QString path = ws->writeFile("odd.docx", package.value);
    const DocumentText read = get_content(path);
    QCOMPARE(read.error, QString());
    QCOMPARE(read.content, QStringLiteral("abcd\U0001F600e"));
}

void TestExport::saveFileTxtAndDocx()
{
    makeWindow();
    QTextEdit *edit = child<QTextEdit>(*win->fileProfiler, "textEdit");
    fillColoured(*edit->document());
    // With a current row, the proposed name has to come from that text. The test below looks up
    // entry 1 in the window's list, whose order may differ from the settings.
    win->listWidgetTarCorpus->setCurrentRow(1);
    QStringList proposed;
    QStringList filters;
    QStringList captions;
    QString path;
    win->saveFileIOGUI.dialogHook = [&](const FileIOGUI::DialogRequest &request) {
        proposed << request.directory;
        filters << request.filter;
        captions << request.caption;
        return QStringList {path};
    };

    path = ws->path("out.txt");
    win->save_file("txt");
    path = ws->path("out.docx");
    win->actionSave_File_DOCX->trigger();
    QCOMPARE(boxes->texts, QStringList({"The file has been saved.", "The file has been saved."}));
    QCOMPARE(captions, QStringList({"Save Target file", "Save Target file"}));
    const QString second = win->listWidgetTarCorpus->get_file_names().value(1);
    // The proposal is the folder and name of the text with the extension replaced by that of the
    // chosen format.
    const QString stem = QFileInfo(second).absolutePath() + '/' + QFileInfo(second).baseName();
    QCOMPARE(proposed, QStringList({stem + ".txt", stem + ".docx"}));
    QCOMPARE(filters,
             QStringList({"Text Documents (*.txt *.TXT);;All Files (*.*)",
                          "Word Documents (*.docx *.DOCX);;All Files (*.*)"}));

    // The text does not end in a line break, so the file gets one added.
    QCOMPARE(readAll(ws->path("out.txt")), edit->toPlainText() + '\n');
    QString plain = edit->toPlainText();
    QCOMPARE(get_content(ws->path("out.docx")).content, plain.replace(QChar::LineSeparator, '\n'));
    QCOMPARE(docxParagraphs(zipPart(ws->path("out.docx"), "word/document.xml")).value(0).value(0),
             QStringLiteral("FF0000:The"));

    // The profiler's save request saves as text.
    path = ws->path("again.txt");
    // The hook is still in place and reads the new path, so the signal alone has to lead to a
    // saved text file.
    emit win->fileProfiler->signalSaveFile();
    QCOMPARE(readAll(path), edit->toPlainText() + '\n');
}

void TestExport::saveFileProposals_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("format");
    // The paths are known only once the window exists, so the rows use "<last>" and "<resources>"
    // as marks that the test replaces.
    QTest::addColumn<QString>("proposed"); // empty: no dialog

    QTest::newRow("no current row: the last text") << true << 0 << "txt"
                                                   << "<last>.txt";
    QTest::newRow("nothing loaded, saved anyway") << false << int(QMessageBox::Yes) << "docx"
                                                  << "<resources>temp.docx";
    QTest::newRow("nothing loaded, not saved") << false << int(QMessageBox::No) << "txt"
                                               << "";
}

void TestExport::saveFileProposals()
{
    QFETCH(bool, loaded);
    QFETCH(int, answer);
    QFETCH(QString, format);
    QFETCH(QString, proposed);

    makeWindow();
    // Read before the list may be emptied, as there would be no last entry afterwards.
    const QString last = win->listWidgetTarCorpus->get_file_names().last();
    if (!loaded)
        win->listWidgetTarCorpus->remove_all_files();
    win->listWidgetTarCorpus->setCurrentRow(-1);
    boxes->answer = QMessageBox::StandardButton(answer);
    QString start;
    win->saveFileIOGUI.dialogHook = [&](const FileIOGUI::DialogRequest &request) {
        start = request.directory;
        // An empty list stands for a cancelled dialog.
        return QStringList(); // cancelled: no message
    };
    win->save_file(format);

    // Asks for the path of a file "x" and cuts that letter off again, which leaves the folder with
    // its separator.
    proposed.replace("<resources>", win->getBaseNames.get_resource_path("x").chopped(1));
    // Cuts off the four characters of ".txt", as the expected name brings its own extension.
    proposed.replace("<last>", last.chopped(4));
    // If the dialog did not open, the start path is still empty, which is what the row "not saved"
    // expects.
    QCOMPARE(start, proposed);
    QCOMPARE(boxes->texts,
             loaded ? QStringList()
                    : QStringList {"No files are loaded. Do you want to save the current view?"});
}

void TestExport::saveFileUnwritable()
{
    makeWindow();
    const QString path = ws->path("no/such/folder/out.txt");
    win->saveFileIOGUI.dialogHook
        = [&](const FileIOGUI::DialogRequest &) { return QStringList {path}; };
    win->save_file("txt");
    QCOMPARE(boxes->texts.size(), 1);
    QCOMPARE(boxes->titles, QStringList {"Warning"});
    QVERIFY2(boxes->texts[0].contains(QDir::toNativeSeparators(path)), qPrintable(boxes->texts[0]));
}

void TestExport::savedTextKeepsItsBytes()
{
    makeWindow();
    QTextEdit *edit = child<QTextEdit>(*win->fileProfiler, "textEdit");
    const QString path = ws->path("kept.txt");
    answerSaveDialog(win->saveFileIOGUI, path);
    // The first text ends in a line break and must not get another. The second does not, and
    // becomes "no break\n".
    for (const QString &text : {QStringLiteral("one\ntwo\n"), QStringLiteral("no break")}) {
        edit->setPlainText(text);
        win->save_file("txt");
        const QString first = readAll(path);
        QCOMPARE(first, text.endsWith('\n') ? text : text + '\n');
        // Opened again and saved again: the same bytes.
        edit->setPlainText(first);
        // The loaded text now ends in a line break, so saving it must not make the file grow.
        win->save_file("txt");
        QCOMPARE(readAll(path), first);
    }
}

void TestExport::tsvQuotesAwkwardCells_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "a b.txt"
                           << "a b.txt";
    QTest::newRow("tab") << "a\tb"
                         << "\"a\tb\"";
    QTest::newRow("line breaks") << "a\nb\rc"
                                 << "\"a\nb\rc\"";
    // A quote inside a cell is doubled and the cell is put in quotes: say "hi" becomes "say
    // ""hi""".
    QTest::newRow("quotes") << "say \"hi\""
                            << "\"say \"\"hi\"\"\"";
    QTest::newRow("empty") << ""
                           << "";
}

void TestExport::tsvQuotesAwkwardCells()
{
    QFETCH(QString, cell);
    QFETCH(QString, written);
    QCOMPARE(TableExport::tsvText({{"1", cell, "x"}}), "1\t" + written + "\tx\n\n");
    // tsvField does the same for a single cell, but takes and gives UTF-8 bytes.
    QCOMPARE(TableExport::tsvField(cell.toUtf8()), written.toUtf8());
}

void TestExport::tsvRowByRowIsTheSame_data()
{
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::newRow("awkward cells") << QList<QStringList> {
        {"type", "note"}, {"caf\u00e9", "a\tb"}, {"\U0001F600", "say \"hi\""}, {"", "x\ny"}};
    QList<QStringList> many {{"row_id", "file_name", "tokens"}};
    for (int i = 0; i < 30000; ++i)
        many.append({QString::number(i), QStringLiteral("text \u00e9 %1.txt").arg(i), "420"});
    // Rows past the writer's buffer, several times over.
    QTest::newRow("many rows") << many;
    QTest::newRow("header only") << QList<QStringList> {{"a", "b"}};
    // A table without even a header has to give the same bytes both ways too.
    QTest::newRow("nothing") << QList<QStringList> {};
}

void TestExport::tsvRowByRowIsTheSame()
{
    QFETCH(QList<QStringList>, rows);
    QTemporaryDir dir;
    const QString whole = dir.filePath("whole.tsv");
    const QString byRow = dir.filePath("rows.tsv");
    QCOMPARE(TableExport::writeTsv(whole, rows).error, QString());
    // Gets the same rows one at a time, where writeTsv above got the table as a whole.
    TableExport::TsvWriter writer(byRow);
    for (const QStringList &row : qAsConst(rows))
        writer.addRow(row);
    // Errors of the writer are reported here, so its file is not read before this has been
    // checked.
    QCOMPARE(writer.finish().error, QString());
    const auto bytes = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    };
    QCOMPARE(bytes(byRow), bytes(whole));
}

void TestExport::tsvRowByRowGivesTheReason()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/rows.tsv");
    TableExport::TsvWriter writer(path);
    // Adding a row to a file that could not be opened has to be harmless. The reason is kept until
    // finish gives it.
    writer.addRow({"a"});
    const QString error = writer.finish().error;
    QVERIFY2(error.startsWith(QDir::toNativeSeparators(path) + ": "), qPrintable(error));
    QVERIFY(!QFile::exists(path));
}

void TestExport::fullDiskGivesTheReason()
{
    // On Linux this device can be opened, but writes to it fail for lack of space, so a full disk
    // can be tested without filling one. Elsewhere the test is skipped.
    QFile full(QStringLiteral("/dev/full"));
    if (!full.open(QIODevice::WriteOnly))
        QSKIP("/dev/full is not available");
    QVERIFY(!WriteFile::writeFully(full, QByteArray(100000, 'x')));
    // The file has to keep the system's own reason, for callers that report it.
    QCOMPARE(full.errorString(), QString::fromLocal8Bit(strerror(ENOSPC)));
}

void TestExport::safeFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");

    QTest::newRow("dots inside") << "core.extra"
                                 << "core.extra.txt";
    QTest::newRow("separators") << "a/b\\c"
                                << "a_b_c.txt";
    QTest::newRow("reserved characters") << "x:*?\"<>|y"
                                         << "x_______y.txt";
    QTest::newRow("control characters") << "tab\there\n"
                                        << "tab_here_.txt";
    // Only the leading dot is replaced: ".." becomes "_." and, with the extension added, "_..txt".
    QTest::newRow("parent folder") << ".."
                                   << "_..txt";
    QTest::newRow("hidden") << ".list"
                            << "_list.txt";
    QTest::newRow("empty") << ""
                           << "_.txt";
    // Windows reserves such device names in any case of letters, and also with an extension, as
    // the next row shows.
    QTest::newRow("device") << "Con"
                            << "_Con.txt";
    QTest::newRow("device with extension") << "nul.x"
                                           << "_nul.x.txt";
    // The name is reserved only as a whole, so one that merely begins like it stays unchanged.
    QTest::newRow("device prefix only") << "console"
                                        << "console.txt";
    QTest::newRow("non-ASCII") << "Wörter"
                               << "Wörter.txt";
}

void TestExport::safeFileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QCOMPARE(LevelListExport::safeFileName(name), file);
    const QString joined = QDir(ws->path("out")).filePath(file);
    // The file has to lie directly in the chosen folder, whatever the list is called.
    QCOMPARE(QFileInfo(joined).absolutePath(), ws->path("out"));
}

void TestExport::levelListLayouts_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("ignore");

    // Each family is one line that starts with the headword, followed by its members. The headword
    // is a member of its own family and so appears twice.
    QTest::newRow("rows") << "rows"
                          << "go\tgo\tgoes\twent\nrun\trun\n"
                          << "uh\tuh\num\tum\n";
    // The members are indented below their headword. A family whose only member is the headword,
    // like "run", has no indented line.
    QTest::newRow("trees") << "trees"
                           << "go\n\tgo\n\tgoes\n\twent\nrun\n"
                           << "uh\num\n";
}

void TestExport::levelListLayouts()
{
    QFETCH(QString, layout);
    QFETCH(QString, list);
    QFETCH(QString, ignore);

    Settings::LEVEL_LISTS = QStringList {ws->writeText("core.extra.txt", "run\ngo\tgoes\twent\n")};
    // A set has no order, so the order expected in the ignore file has to come from the export and
    // not from here.
    Settings::IGNORE_LIST = QSet<QString> {"um", "uh"};
    CreateLevelListTable tables(*ws->db, ProfileSettings::fromStore());
    // Fills the database that the groups are read from below.
    tables.start();
    const auto families = CreateLevelListTable::get_level_list_groups(*ws->db);
    // Checked before the result is dereferenced.
    QVERIFY(families);
    const auto files = LevelListExport::listFiles(*families,
                                                  layout == QLatin1String("rows")
                                                      ? LevelListExport::Layout::Rows
                                                      : LevelListExport::Layout::Trees);
    QCOMPARE(files.size(), 2);
    QCOMPARE(files[0].fileName, QStringLiteral("core.extra.txt"));
    QCOMPARE(files[0].text, list);
    QCOMPARE(files[1].fileName, QStringLiteral("ignore_list.txt"));
    QCOMPARE(files[1].text, ignore);
}

void TestExport::clashingListNamesKeepBoth()
{
    const auto names = std::make_shared<const QStringList>(
        QStringList {"list_id", "list_name", "headword", "members"});
    // The names differ only in case or not at all, and would overwrite each other on a file system
    // that ignores case. The list_id keeps the first and the third apart.
    const Rows families {Row(names, {0, "words", "a", "a"}), Row(names, {1, "Words", "b", "b"}),
                         Row(names, {2, "words", "c", "c"})};
    const auto files = LevelListExport::listFiles(families, LevelListExport::Layout::Rows);
    QStringList fileNames;
    for (const auto &f : files)
        fileNames << f.fileName;
    // The first list keeps the plain name and later ones get a number. Each keeps its own
    // spelling, so the second is "Words (2)".
    QCOMPARE(fileNames, QStringList({"words.txt", "Words (2).txt", "words (3).txt"}));
}

void TestExport::saveLevelListsFromWindow()
{
    makeWindow();
    const QString folder = ws->path("lists");
    QDir().mkpath(folder);
    QString chosen;
    QString caption;
    win->saveFileIOGUI.dialogHook = [&](const FileIOGUI::DialogRequest &request) {
        caption = request.caption;
        // While no folder is chosen, the hook acts as a cancelled dialog.
        return chosen.isEmpty() ? QStringList() : QStringList {chosen};
    };

    win->save_level_lists("trees");
    QCOMPARE(boxes->texts, QStringList {"No folder selected."});
    QCOMPARE(caption, QStringLiteral("Choose a folder in which to store the family lists."));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());

    chosen = folder;
    win->actionExport_Level_List_Trees->trigger();
    QCOMPARE(boxes->texts.last(), QStringLiteral("The lists have been exported."));
    QCOMPARE(readAll(folder + "/1_first.txt"), QStringLiteral("go\n\tgo\n\tgoes\n\twent\n"));
    QCOMPARE(readAll(folder + "/ignore_list.txt"), QStringLiteral("uh\num\n"));
    // Exports to the same folder again, so the files of the first export have to be replaced.
    win->actionExport_Level_Lists->trigger();
    QCOMPARE(readAll(folder + "/1_first.txt"), QStringLiteral("go\tgo\tgoes\twent\n"));

    // A file in the way (a folder of the same name) is reported, with no success message.
    QVERIFY(QFile::remove(folder + "/ignore_list.txt"));
    // A folder cannot be opened for writing as a file, so this makes just one of the two files
    // fail.
    QVERIFY(QDir().mkpath(folder + "/ignore_list.txt"));
    boxes->texts.clear();
    win->save_level_lists("rows");
    QCOMPARE(boxes->texts.size(), 1);
    QVERIFY2(boxes->texts[0].contains("ignore_list.txt"), qPrintable(boxes->texts[0]));
    QVERIFY(!boxes->texts[0].contains("The lists have been exported."));

    // No list and no ignore word: nothing to ask for.
    win->close_all_files("Reference");
    win->close_file("Ignore");
    boxes->texts.clear();
    // Both are emptied so that a caption found below could only come from a dialog opened by this
    // last call.
    chosen.clear();
    caption.clear();
    win->save_level_lists("rows");
    QCOMPARE(boxes->texts, QStringList {"There are no level lists to export."});
    QCOMPARE(caption, QString());
}

// Creates the application object that the widgets and the clipboard need, then runs the tests. The
// moc file is included because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestExport)
#include "tst_export.moc"
