// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoxCloser.h"
#include "ConcordanceModel.h"
#include "ListWidgetDragDrop.h"
#include "MainWindow.h"
#include "StatsTables.h"
#include "TestSupport.h"
#include "WidgetViewCopyContents.h"
#include "widget_ConcordanceView.h"
#include "widget_FileProfiler.h"
#include "widget_StatsViewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>

// Runs the concordance panel inside a real main window and checks what it shows, opens and saves.
// Before each test, and each data row, init writes one level list and three small texts into a
// fresh workspace and opens the texts as targets through a hooked file dialog; cleanup takes it
// all down again. A test then asks the window for a word, or picks one in the profiler or a
// statistics table, and compares the count line, the cursor or the saved file with figures counted
// by hand from those texts.
class TestConcordanceView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void targetsAreProfiledFirst();
    void doubleClickOpensTheOccurrence();
    void selectionPanelAndTablesShowAWord_data();
    void selectionPanelAndTablesShowAWord();
    void filterAndSortMakeTheFile();
    void savedFromThePanel_data();
    void savedFromThePanel();

private:
    ConcordanceView &view() const { return *child<ConcordanceView>(*win, "concordanceView"); }
    QString countLine() const { return child<QLabel>(view(), "labelConcordanceCount")->text(); }
    bool profileRow(int row);

    std::unique_ptr<TestWorkspace> ws;
    std::unique_ptr<BoxCloser> boxes;
    std::unique_ptr<App::MainWindow> win;
    // Paths in the order a.txt, b.txt, c.txt. Row 0 of the target list and targets.at(0) both
    // stand for a.txt.
    QStringList targets;
};

void TestConcordanceView::init()
{
    ws = std::make_unique<TestWorkspace>();
    // Set before the window is built, so the window starts with this list in Settings. The tab
    // makes cats a form of the headword cat, which the family counts rely on.
    Settings::LEVEL_LISTS = QStringList {ws->writeText("1_first.txt", "cat\tcats\nthe\n")};
    targets = QStringList {ws->writeText("a.txt", "The cat saw a cat.\nThe end"),
                           ws->writeText("b.txt", "Cats everywhere."), ws->writeText("c.txt", "")};
    boxes = std::make_unique<BoxCloser>();
    win = std::make_unique<App::MainWindow>();
    // The hook stands in for the file dialog and hands back the three paths, so the action below
    // finishes without a user.
    win->loadFileIOGUI.dialogHook = [this](const FileIOGUI::DialogRequest &) { return targets; };
    win->actionOpen_TarFiles->trigger();
}

void TestConcordanceView::cleanup()
{
    // Reverse of the order in init: the window goes while the box closer and the files it works
    // with still exist.
    win.reset();
    boxes.reset();
    ws.reset();
}

// Opens a target the way a double click would and waits up to 20 seconds for the profiler to
// finish. It returns false on a time-out, so callers have to check the result.
bool TestConcordanceView::profileRow(int row)
{
    win->listWidgetTarCorpus->setCurrentRow(row);
    emit win->listWidgetTarCorpus->itemDoubleClicked(win->listWidgetTarCorpus->item(row));
    return QTest::qWaitFor([this] { return !win->fileProfiler->isBusy(); }, 20000);
}

void TestConcordanceView::targetsAreProfiledFirst()
{
    // Nothing is profiled yet: every target text is, before its lines are found.
    win->show_in_context(QStringLiteral("Cat"));
    // isVisibleTo asks whether the dock would show along with the window, since init never shows
    // the window itself.
    QVERIFY(child<QDockWidget>(*win, "dockWidgetConcordance")->isVisibleTo(win.get()));
    QCOMPARE(view().model().rowCount(), 2);
    // The word was asked for as Cat and is reported in lower case; both occurrences are in a.txt.
    QCOMPARE(countLine(), QStringLiteral("\"cat\": 2 occurrences in 1 text"));
    QVERIFY(child<QLabel>(view(), "labelConcordanceLeftOut")->text().isEmpty());

    // The family switch takes in cats.
    child<QCheckBox>(view(), "checkBoxConcordanceFamily")->setChecked(true);
    // The two cat of a.txt and the one Cats of b.txt make 3 in 2 texts; c.txt is empty and adds
    // nothing.
    QCOMPARE(countLine(), QStringLiteral("\"cat\" (every form of cat): 3 occurrences in 2 texts"));

    win->show_in_context(QStringLiteral("zebra"));
    QCOMPARE(countLine(), QStringLiteral("\"zebra\": no occurrences"));
    // A word without occurrences is told in the count line alone, with no message box.
    QVERIFY(boxes->texts.isEmpty());
}

void TestConcordanceView::doubleClickOpensTheOccurrence()
{
    win->show_in_context(QStringLiteral("cat"));
    auto *table = child<QTableView>(view(), "tableViewConcordance");
    const QModelIndex second = table->model()->index(1, ConcordanceModel::KeywordColumn);
    QCOMPARE(second.data().toString(), QStringLiteral("cat"));
    emit table->doubleClicked(second);
    QVERIFY(QTest::qWaitFor([this] { return !win->fileProfiler->isBusy(); }, 20000));
    QCOMPARE(win->tabWidget->currentIndex(), 0);
    // value_or turns "no text shown" into an empty path, so the comparison fails plainly instead
    // of throwing.
    QCOMPARE(win->fileProfiler->shownPath().value_or(QString()), targets.at(0));
    const QTextCursor cursor = child<QTextEdit>(*win->fileProfiler, "textEdit")->textCursor();
    // The second cat, not the first.
    QCOMPARE(cursor.selectionStart(), 14);
    QCOMPARE(cursor.selectedText(), QStringLiteral("cat"));
}

void TestConcordanceView::selectionPanelAndTablesShowAWord_data()
{
    // Either "panel" or the exact tab text of a statistics table, which the test searches for.
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("expected");
    QTest::newRow("selection panel") << "panel"
                                     << "\"the\": 2 occurrences in 1 text";
    QTest::newRow("type table") << "Input File Type Stats"
                                << "\"cats\": 1 occurrence in 1 text";
    QTest::newRow("headword table") << "Input File Headword Stats"
                                    << "\"cat\" (every form of cat): 3 occurrences in 2 texts";
}

void TestConcordanceView::selectionPanelAndTablesShowAWord()
{
    QFETCH(QString, from);
    QFETCH(QString, expected);
    QVERIFY(profileRow(0));
    if (from == QLatin1String("panel")) {
        auto *edit = child<QTextEdit>(*win->fileProfiler, "textEdit");
        QTextCursor cursor(edit->document());
        // Characters 0 to 3 of a.txt are "The", which the panel is expected to look up as "the".
        cursor.setPosition(0);
        cursor.setPosition(3, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
        QTest::mouseClick(child<QPushButton>(*win->fileProfiler, "pushButtonShowInContext"),
                          Qt::LeftButton);
    } else {
        QTest::mouseClick(win->statsViewer->findChild<QPushButton *>("pushbuttonUpdate"),
                          Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return !win->fileProfiler->isBusy(); }, 20000));
        // Stays null when no tab text equals the data row's name; the check after the loop then
        // stops the test.
        WidgetViewCopyContents *table = nullptr;
        const QVector<StatsTables::Table> &tables = StatsTables::tables();
        // The same index is used for the table descriptions and for the viewer's tabs, so both
        // have to keep one order.
        for (int i = 0; i < tables.size(); ++i)
            if (tables.at(i).tabText == from)
                table = win->statsViewer->tableView(i);
        QVERIFY(table);
        // The row of the word looked for, whatever the table's order.
        const QString word = from.contains(QLatin1String("Type")) ? "cats" : "cat";
        // The word is matched in column 1 but the double click goes to column 3, so a click on a
        // figure must lead to the word of its row.
        QModelIndex found;
        for (int r = 0; r < table->model()->rowCount(); ++r)
            if (table->model()->index(r, 1).data().toString() == word)
                found = table->model()->index(r, 3);
        QVERIFY(found.isValid());
        emit table->doubleClicked(found);
    }
    QCOMPARE(countLine(), expected);
}

void TestConcordanceView::filterAndSortMakeTheFile()
{
    win->show_in_context(QStringLiteral("the"));
    auto *texts = child<QComboBox>(view(), "comboBoxConcordanceText");
    // All texts, then the one text with lines; the empty text has none.
    QCOMPARE(texts->count(), 2);
    // Sorts by the first word to the right of the keyword, here "cat" against "end".
    child<QComboBox>(view(), "comboBoxConcordanceSort")
        ->setCurrentIndex(int(Concordance::SortKey::Right1));
    texts->setCurrentIndex(1);
    QCOMPARE(countLine(), QStringLiteral("\"the\": 2 occurrences in 1 text"));
    const QString path = ws->path("out.tsv");
    QVERIFY(view().saveTsv(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The expected rows carry the full path of a.txt. Its line break comes out as a space, so an
    // occurrence stays on one row, and counting The, cat, saw, a, cat, The gives the token numbers
    // 1 and 6.
    const QByteArray a = targets.at(0).toUtf8();
    // cat before end: the line of "The cat" first.
    QCOMPARE(file.readAll(),
             "File\tToken\tLeft\tKeyword\tRight\tLevel\n" + a
                 + "\t1\t\tThe\t cat saw a cat. The end\t1\n" + a
                 + "\t6\tThe cat saw a cat. \tThe\t end\t1\n\n");
}

void TestConcordanceView::savedFromThePanel_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("tsv") << "pushButtonConcordanceTsv"
                         << "Concordance.tsv" << QByteArray("File\t");
    // An xlsx workbook is a zip archive, and those begin with the letters PK.
    QTest::newRow("workbook") << "pushButtonConcordanceWorkbook"
                              << "Concordance.xlsx" << QByteArray("PK");
}

void TestConcordanceView::savedFromThePanel()
{
    QFETCH(QString, button);
    QFETCH(QString, name);
    QFETCH(QByteArray, start);
    win->show_in_context(QStringLiteral("cat"));
    // The hook holds name by reference, so it is good only for the click made within this test.
    win->saveFileIOGUI.dialogHook
        = [&](const FileIOGUI::DialogRequest &) { return QStringList {ws->path(name)}; };
    child<QPushButton>(view(), qPrintable(button))->click();
    QFile file(ws->path(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith(start));
    // Comparing the whole list also proves that saving raised just this one box.
    QCOMPARE(boxes->texts, QStringList {QStringLiteral("The concordance has been saved.")});
}

QTEST_MAIN(TestConcordanceView)
#include "tst_concordanceview.moc"
