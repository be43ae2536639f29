// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoxCloser.h"
#include "ElideLabel.h"
#include "ListWidgetDragDrop.h"
#include "MainWindow.h"
#include "MessageBoxScroll.h"
#include "ScreenFit.h"
#include "TestSupport.h"
#include "WidgetListWidgetCopyAll.h"
#include "WidgetViewCopyContents.h"
#include "WorkingDatabase.h"
#include "widget_CoverageCharts.h"
#include "widget_CoverageViewers.h"
#include "widget_FileProfiler.h"
#include "widget_StatsViewer.h"
#include "widget_TextEditor.h"
#include "widget_Toolbar.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtCharts/QChart>
#include <algorithm>
#include <cstdlib>
#include <xcb/xproto.h>

namespace {

// Drives a whole main window through its actions, lists, buttons and dialogs, and checks the
// outcome in the widgets, the message texts, Settings and the database tables. Around a test, init
// builds a workspace, a collector of message boxes and the window, and cleanup takes them down in
// reverse. File dialogs are answered by hooks returning chosen paths, and message boxes by an
// answer set beforehand. Profiling goes on after a command returns, so tests wait for the profiler
// before reading figures. Closing the window ends its process, so that is tested in a child run of
// this program.
qint64 count(TestWorkspace &ws, const QString &sql, const QVariantList &params = {})
{
    return ws.db->scalar(sql, params).toLongLong();
}

} // namespace

// QtTest calls init and cleanup around each test function and each data row, so no window, table
// or message carries over. Process-wide state, such as an environment variable or a static hook,
// has to be put back by the test that changes it.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsWithDefaults();
    void startsInListWordsMode();
    void windowFitsASmallScreen_data();
    void windowFitsASmallScreen();
    void doubleClickProfilesTheFile();
    void highlightModeRecoloursLevels();
    void closingTheShownFileKeepsTheText();
    void closeAllInputFilesEmptiesTables();
    void referenceListsChangeTheCount();
    void ignoreListOpenAndClose();
    void commandsOfAnUnknownKindDoNothing_data();
    void commandsOfAnUnknownKindDoNothing();
    void progressBusyThenEmpty();
    void missingHelpDocumentWarns();
    void helpWithoutPdfViewerWarns_data();
    void helpWithoutPdfViewerWarns();
    void listChangesResetTheShownFigures_data();
    void listChangesResetTheShownFigures();
    void whatIsClearedIsClearedEverywhere_data();
    void whatIsClearedIsClearedEverywhere();
    void quitHasItsShortcut();
    void searchLineAndTextFitTheEditor();
    void documentsChosenAsListsAreReported();
    void highlightedTargetIsTheShownText();
    void settingsFileWaitsForTheWriting();
    void unusableDatabaseIsReported();
    void editCommandsFollowTheTab();
    void updateStatisticsFromTheWindow();
    void unsavedEditsAreAskedAbout_data();
    void unsavedEditsAreAskedAbout();
    void quittingAsksAboutUnsavedText_data();
    void quittingAsksAboutUnsavedText();
    void savingWaitsForTheWholeText();
    void oneOrderOfTexts_data();
    void oneOrderOfTexts();
    void updateKeepsTheShownFigures_data();
    void updateKeepsTheShownFigures();
    void cancelledUpdateKeepsThePreviousTables();
    void statisticsSayWhetherTheyAreCurrent();
    void chosenColourShowsAtOnce();
    void chartsOfANewDatabaseKnowTheLists();
    void aboutBoxNamesTheRelease();
    void longNamesStayInsideTheWindow();
    void progressTellsHowTheUpdateEnded_data();
    void progressTellsHowTheUpdateEnded();
    void closingEndsTheProcess_data();
    void closingEndsTheProcess();
    // A slot like the others, so that its name can be given on the command line of the child
    // process. In a plain run of the whole program it skips itself.
    void endProcessChild();

private:
    // Double-clicks the target at row and waits until its text is shown.
    bool profileRow(int row);
    // Clicks "Update Statistics" and returns once the update is over.
    void updateStatistics();
    // Any character in a colour other than the text's own.
    bool coloured() const;

    // Declared in the order init fills them. Members are destroyed in reverse, so the window would
    // go first even without cleanup.
    std::unique_ptr<TestWorkspace> ws;
    std::unique_ptr<BoxCloser> boxes;
    std::unique_ptr<App::MainWindow> win;
    // Paths of a.txt and b.txt. Added to the empty target list they take rows 0 and 1, which is
    // what the row numbers in the tests refer to.
    QStringList targets;
};

// The order matters: the workspace comes first because the lists are written into it, Settings is
// filled next because the window takes its level lists from there while it is built, and the
// window comes last.
void TestMainWindow::init()
{
    ws = std::make_unique<TestWorkspace>();
    // Given out of order, so that startsWithDefaults can tell whether the window sorts them. After
    // sorting, level 0 holds cat and the, level 1 holds dog, and level 2 holds bird; the figures
    // expected in the tests rest on this.
    Settings::LEVEL_LISTS = QStringList {ws->writeText("2_second.txt", "dog\tdogs\n"),
                                         ws->writeText("1_first.txt", "cat\tcats\nthe\n"),
                                         ws->writeText("3_third.txt", "bird\n")};
    // Seven different words in the first text and two in the second. "Cats" is counted under the
    // headword cat of level 0, which the statistics test relies on.
    targets = QStringList {ws->writeText("a.txt", "The cat saw dogs and a bird."),
                           ws->writeText("b.txt", "Cats everywhere.")};
    // Created before the window, so that a message raised during start-up is recorded too;
    // startsWithDefaults checks that there was none.
    boxes = std::make_unique<BoxCloser>();
    win = std::make_unique<App::MainWindow>();
}

// The window goes first, while the collector and the workspace it was built on are still there.
void TestMainWindow::cleanup()
{
    win.reset();
    boxes.reset();
    ws.reset();
}

// Emits the list's signal itself, so no row has to be visible or hit by the mouse, and makes the
// row current first, as a real double-click would. Starting from tab 1 lets a test see that
// profiling brings tab 0 to the front. Returns false after 20 seconds, so callers have to check
// the result.
bool TestMainWindow::profileRow(int row)
{
    win->tabWidget->setCurrentIndex(1);
    win->listWidgetTarCorpus->setCurrentRow(row);
    emit win->listWidgetTarCorpus->itemDoubleClicked(win->listWidgetTarCorpus->item(row));
    // Both conditions are needed: a profiler that is not busy may never have started, and a full
    // bar may be left from an earlier run.
    return QTest::qWaitFor(
        [this] { return !win->fileProfiler->isBusy() && win->progressBar->value() == 100; }, 20000);
}

// QVERIFY leaves only the function it stands in: after a timeout here the test counts as failed,
// but the caller's next lines still run. The status line may be set later than this returns, so
// callers poll it with QTRY_COMPARE.
void TestMainWindow::updateStatistics()
{
    win->tabWidget->setCurrentIndex(1);
    auto *button = win->statsViewer->findChild<QPushButton *>(QStringLiteral("pushbuttonUpdate"));
    QTest::mouseClick(button, Qt::LeftButton);
    // Waits for the profiler rather than for the statistics, because the editor's own text is
    // profiled again once an update has ended.
    QVERIFY(QTest::qWaitFor([this] { return !win->fileProfiler->isBusy(); }, 20000));
}

// Looks at the formats in the document itself, so it works while the editor is hidden behind
// another tab. Returns false for an empty text.
bool TestMainWindow::coloured() const
{
    QTextEdit *edit = child<QTextEdit>(*win->fileProfiler, "textEdit");
    QTextCursor cursor(edit->document());
    const QColor neutral(FileProfiler::neutralColor());
    // A cursor reports the format of the character before its position, hence the start at 1. The
    // count includes the final paragraph mark: a text of 28 characters counts 29, so positions 1
    // to 28 cover all of it.
    for (int i = 1; i < edit->document()->characterCount(); ++i) {
        cursor.setPosition(i);
        const QTextCharFormat format = cursor.charFormat();
        // A format without this property would still return a default brush, whose colour may
        // differ from the neutral one and would count as colouring.
        if (format.hasProperty(QTextFormat::ForegroundBrush)
            && format.foreground().color() != neutral)
            return true;
    }
    return false;
}

// Checks a window built on three level lists and no target texts: the widgets first, then
// Settings, then the tables, which have to agree with one another.
void TestMainWindow::startsWithDefaults()
{
    QCOMPARE(win->labelTarFileCount->text(), QStringLiteral("0"));
    QCOMPARE(win->labelRefFileCount->text(), QStringLiteral("3"));
    QVERIFY(win->radioButtonOutLists->isChecked());
    QVERIFY(!win->radioButtonInLists->isChecked());
    QVERIFY(!win->widgetCoverageViewers->is_in);
    QCOMPARE(win->tabWidget->currentIndex(), 0);
    QCOMPARE(win->tabWidget->tabText(0), QStringLiteral("File Profiler"));
    QCOMPARE(win->tabWidget->tabText(1), QStringLiteral("Statistics"));
    // As large as asked where the screen has room, and in view.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The fitted size can be smaller than the window's own minimum, which a window does not go
    // below, so the expectation is raised to that minimum.
    QCOMPARE(win->size(),
             ScreenFit::fittedSize(QSize(1344, 756), screen.size()).expandedTo(win->minimumSize()));
    QVERIFY(win->x() >= screen.x() && win->y() >= screen.y());
    QVERIFY(boxes->texts.isEmpty());

    // The store follows the panel's natural order, and the tables follow the store.
    QCOMPARE(Settings::LEVEL_LISTS, win->widgetCoverageViewers->get_file_paths());
    QVERIFY(Settings::LEVEL_LISTS.first().endsWith(QLatin1String("1_first.txt")));
    // The list with cat was handed over second in init but has id 0: ids follow the sorted order
    // and count from 0.
    QCOMPARE(count(*ws, "SELECT list_id FROM level_lists WHERE type = 'cat'"), 0);
    // Three lists go with six rows here. referenceListsChangeTheCount finds six again after a
    // fourth list has been added and one closed.
    QCOMPARE(count(*ws, "SELECT COUNT(*) FROM level_colors"), 6);
    QCOMPARE(count(*ws, "SELECT COUNT(*) FROM profile"), 0);
    QCOMPARE(count(*ws, "SELECT COUNT(*) FROM file_ids"), 0);
}

// Each row gives the usable screen area, the window size expected for a wish of 1344 by 756, and
// the corner at which the window with its frame should stand.
void TestMainWindow::windowFitsASmallScreen_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("topLeft"); // of the frame, which adds 16 by 48 here

    // With its frame the window takes 1360 by 804, which leaves 560 by 276; half of that on each
    // side gives the corner 280, 138.
    QTest::newRow("large screen") << QRect(0, 0, 1920, 1080) << QSize(1344, 756)
                                  << QPoint(280, 138);
    // The boundary case: 1344 + 16 = 1360 and 756 + 48 = 804 fill the area exactly, so nothing is
    // shrunk and the corner is 0, 0.
    QTest::newRow("just large enough")
        << QRect(0, 0, 1360, 804) << QSize(1344, 756) << QPoint(0, 0);
    // The two directions are fitted separately. The width shrinks to 1280 - 16 = 1264, while the
    // height stays at 756 and leaves 1024 - 804 = 220, half of it above.
    QTest::newRow("1280 by 1024") << QRect(0, 0, 1280, 1024) << QSize(1264, 756) << QPoint(0, 110);
    // The area does not start at 0, so its own corner has to be added: the width becomes 1216 - 16
    // = 1200 at x = 64, and y is (1000 - 804) / 2 = 98.
    QTest::newRow("a panel on the left")
        << QRect(64, 0, 1216, 1000) << QSize(1200, 756) << QPoint(64, 98);
    // Both directions shrink: 1024 - 16 = 1008 and 576 - 48 = 528. Nothing is left to centre, so
    // the corner is that of the area, 24 down.
    QTest::newRow("1024 by 600") << QRect(0, 24, 1024, 576) << QSize(1008, 528) << QPoint(0, 24);
}

// Calls the size calculations directly with made-up screens, so the result does not depend on the
// screen the test runs on.
void TestMainWindow::windowFitsASmallScreen()
{
    QFETCH(QRect, screen);
    QFETCH(QSize, size);
    QFETCH(QPoint, topLeft);
    const QSize frame(16, 48);
    QCOMPARE(ScreenFit::fittedSize(QSize(1344, 756), screen.size(), frame), size);
    // Centring works on the outer size, so the frame is added back; without it the window would
    // sit half a frame too far right and down.
    QCOMPARE(ScreenFit::centredTopLeft(size + frame, screen), topLeft);
    // A window that cannot shrink so far still starts at the area's top left.
    QCOMPARE(ScreenFit::centredTopLeft(QSize(5000, 5000), screen), screen.topLeft());
}

// The mode and the tab are taken from Settings while a window is built, so the one made by init
// has to be replaced after they are changed.
void TestMainWindow::startsInListWordsMode()
{
    // Read from the first window, which is still in the other mode, to have a colour to compare
    // with.
    const QString outColor = win->widgetCoverageViewers->get_level_color_pairs().first().second;
    Settings::SHOW_LEVELS = true;
    Settings::DEFAULT_TAB = 1;
    // Without this reset the new window would be built while the old one still exists, since the
    // assignment frees the old one only afterwards.
    win.reset();
    win = std::make_unique<App::MainWindow>();

    QVERIFY(win->radioButtonInLists->isChecked());
    QVERIFY(!win->radioButtonOutLists->isChecked());
    QVERIFY(win->widgetCoverageViewers->is_in);
    QCOMPARE(win->tabWidget->currentIndex(), 1);
    const QString inColor = win->widgetCoverageViewers->get_level_color_pairs().first().second;
    QVERIFY(inColor != outColor);
    // The stored tag for level 0 has to carry the colour of the mode the window started in, not
    // the one left by the first window.
    QCOMPARE(ws->db->scalar("SELECT pre_tag FROM level_colors WHERE level = 0").toString(),
             QStringLiteral("<span style=\"color:%1\">").arg(inColor));
}

// Follows a text from the file dialog through the list, the profiler and the panel to the profile
// table.
void TestMainWindow::doubleClickProfilesTheFile()
{
    // The list keeps only documents it accepts.
    win->loadFileIOGUI.dialogHook = [&](const FileIOGUI::DialogRequest &request) {
        // Answers just the dialog for target files; another one would get an empty choice, which
        // counts as cancelled. Three paths are returned, and the .csv file must not reach the
        // list.
        return request.caption == QLatin1String("Open Target file(s)")
            ? targets + QStringList {ws->writeText("notes.csv", "x")}
            : QStringList();
    };
    win->actionOpen_TarFiles->trigger();
    QCOMPARE(win->listWidgetTarCorpus->get_file_names(), targets);
    QCOMPARE(win->labelTarFileCount->text(), QStringLiteral("2"));
    // Opening registers nothing; profiling does.
    QCOMPARE(count(*ws, "SELECT COUNT(*) FROM file_ids"), 0);

    QVERIFY(profileRow(0));
    // profileRow started from tab 1, so the double-click itself has switched the tab.
    QCOMPARE(win->tabWidget->currentIndex(), 0);
    QCOMPARE(child<QTextEdit>(*win->fileProfiler, "textEdit")->toPlainText(),
             QStringLiteral("The cat saw dogs and a bird."));
    QCOMPARE(win->fileProfiler->shownPath().value_or(QString()), targets.at(0));

    // 7 tokens: the, cat (level 0), dogs (1), bird (2), saw, and, a (off-list);
    // the viewers show two decimals.
    CoverageViewers *panel = win->widgetCoverageViewers;
    // Shares of the 7 tokens, rounded to two decimals: 2/7 is 28.57, 1/7 is 14.29 and 3/7 is
    // 42.86. The rounded values add up to 100.01, so a check on their sum would have to allow for
    // that.
    QCOMPARE(panel->reflist_viewers.at(0)->getValue(), 28.57);
    QCOMPARE(panel->reflist_viewers.at(1)->getValue(), 14.29);
    QCOMPARE(panel->reflist_viewers.at(2)->getValue(), 14.29);
    QCOMPARE(panel->outlist_viewer->getValue(), 42.86);

    // The words "the" and "cat" are stored as a row each. The join through file_ids also shows
    // that profiling has registered the path.
    QCOMPARE(count(*ws,
                   "SELECT COUNT(*) FROM profile p JOIN file_ids f ON p.file_id = f.file_id "
                   "WHERE f.file_path = ? AND p.level = 0",
                   {targets.at(0)}),
             2);
    QVERIFY(boxes->texts.isEmpty());
}

// Switches the mode by its radio button and checks that the panel, Settings and the colour table
// all hold the same colours afterwards.
void TestMainWindow::highlightModeRecoloursLevels()
{
    // Reads the tag from the database on each call, so calling it again after the switch gives the
    // new value.
    const auto tagOf = [this](int level) {
        return ws->db->scalar("SELECT pre_tag FROM level_colors WHERE level = ?", {level})
            .toString();
    };
    const QString before = tagOf(0);
    // Changing the state from code also emits the toggled signal, so no mouse click is needed for
    // the window to react.
    win->radioButtonInLists->setChecked(true);
    QVERIFY(win->widgetCoverageViewers->is_in);
    QVERIFY(!win->radioButtonOutLists->isChecked());
    const auto pairs = win->widgetCoverageViewers->get_level_color_pairs();
    QCOMPARE(Settings::level_color_pairs, pairs);
    for (const auto &pair : pairs)
        QCOMPARE(tagOf(pair.first), QStringLiteral("<span style=\"color:%1\">").arg(pair.second));
    QVERIFY(tagOf(0) != before);
}

// Closing the shown file removes it from the list and the tables and resets its figures, but the
// text stays in the editor. closeAllInputFilesEmptiesTables checks the other case, where the
// editor is emptied as well.
void TestMainWindow::closingTheShownFileKeepsTheText()
{
    win->listWidgetTarCorpus->add_files(targets);
    QVERIFY(profileRow(0));
    // Makes sure there is a figure to reset; otherwise the comparison with 0 further down would
    // hold without any work done.
    QVERIFY(win->widgetCoverageViewers->outlist_viewer->getValue() > 0);

    // The row is made both current and selected, so the button has the same file to close by
    // either measure.
    win->listWidgetTarCorpus->setCurrentRow(0);
    win->listWidgetTarCorpus->item(0)->setSelected(true);
    win->pushButtonTarCorpusClear->click();

    QCOMPARE(win->listWidgetTarCorpus->get_file_names(), QStringList {targets.at(1)});
    QCOMPARE(win->labelTarFileCount->text(), QStringLiteral("1"));
    // The remaining file must not take over the highlight, because its text is not the one on
    // screen.
    QCOMPARE(win->listWidgetTarCorpus->currentRow(), -1);
    QCOMPARE(win->progressBar->value(), 0);
    QCOMPARE(win->widgetCoverageViewers->outlist_viewer->getValue(), 0.0);
    QCOMPARE(child<QTextEdit>(*win->fileProfiler, "textEdit")->toPlainText(),
             QStringLiteral("The cat saw dogs and a bird."));
    QCOMPARE(count(*ws, "SELECT COUNT(*) FROM file_ids WHERE file_path = ?", {targets.at(0)}), 0);
    // Rows under viewer_inline_data are left out of the count, so this check covers the rows of
    // files and says nothing about that id.
    QCOMPARE(count(*ws, "SELECT COUNT(*) FROM profile WHERE file_id <> 'viewer_inline_data'"), 0);
}

// Profiles the second text and then closes everything, so both tables have to lose rows that were
// really there.
void TestMainWindow::closeAllInputFilesEmptiesTables()
{
    win->listWidgetTarCorpus->add_files(targets);
    QVERIFY(profileRow(1));
    // Without rows here the counts of 0 after the command would prove nothing.
    QVERIFY(count(*ws, "SELECT COUNT(*) FROM profile") > 0);

    win->actionClose_All_TarFiles->trigger();
    QCOMPARE(win->labelTarFileCount->text(), QStringLiteral("0"));
    QCOMPARE(count(*ws, "SELECT COUNT(*) FROM profile"), 0);
    QCOMPARE(count(*ws, "SELECT COUNT(*) FROM file_ids"), 0);
    QVERIFY(child<QTextEdit>(*win->fileProfiler, "textEdit")->toPlainText().isEmpty());
    QCOMPARE(win->progressBar->value(), 0);
}

// Adds a list through the dialog and takes another one away through the panel, following both in
// the label, Settings and the tables.
void TestMainWindow::referenceListsChangeTheCount()
{
    const QString extra = ws->writeText("4_fourth.txt", "fish\n");
    win->loadFileIOGUI.dialogHook = [&](const FileIOGUI::DialogRequest &request) {
        return request.caption == QLatin1String("Open Reference file(s)") ? QStringList {extra}
                                                                          : QStringList();
    };
    win->actionOpen_RefFiles->trigger();
    QCOMPARE(win->labelRefFileCount->text(), QStringLiteral("4"));
    QCOMPARE(Settings::LEVEL_LISTS.last(), extra);
    // Ids count from 0, so the fourth list gets 3.
    QCOMPARE(count(*ws, "SELECT list_id FROM level_lists WHERE type = 'fish'"), 3);

    // The button closes the rows whose box is not ticked. Row 1 is the dog list, so its words have
    // to leave level_lists while the other three lists stay.
    win->widgetCoverageViewers->reflist_viewers.at(1)->setChecked(false);
    win->pushButtonRefCorpusClear->click();
    QCOMPARE(win->labelRefFileCount->text(), QStringLiteral("3"));
    QCOMPARE(count(*ws, "SELECT COUNT(*) FROM level_lists WHERE type = 'dog'"), 0);
    QCOMPARE(count(*ws, "SELECT COUNT(*) FROM level_colors"), 6);
}

// Ignored words come from two sources, a file and the extras in Settings. Opening and closing the
// file must touch its own words alone and leave the extras in place.
void TestMainWindow::ignoreListOpenAndClose()
{
    const QString ignore = ws->writeText("ignore.txt", "um\ner\n");
    Settings::IGNORE_LIST_EXTRAS = {QStringLiteral("zz")};

    // The hook captures this by reference. While it is empty the dialog counts as cancelled;
    // filling it later changes the answer without a new hook.
    QStringList chosen;
    win->loadFileIOGUI.dialogHook = [&](const FileIOGUI::DialogRequest &request) {
        return request.caption == QLatin1String("Open Ignore file(s)") ? chosen : QStringList();
    };
    // A cancelled dialog says nothing and changes nothing.
    win->actionOpen_IgnoreList->trigger();
    QVERIFY(boxes->texts.isEmpty());
    QVERIFY(Settings::IGNORE_LIST_PATH.isEmpty());

    chosen = QStringList {ignore};
    win->actionOpen_IgnoreList->trigger();
    QCOMPARE(boxes->texts, QStringList {"This Ignore list will now be used during processing."});
    QCOMPARE(Settings::IGNORE_LIST_PATH, ignore);
    // The set in use is the union of both sources: um and er from the file, zz from the extras.
    QCOMPARE(Settings::IGNORE_LIST, (QSet<QString> {"um", "er", "zz"}));
    // The three level lists have the ids 0 to 2, and the ignored words follow with 3.
    QCOMPARE(count(*ws, "SELECT list_id FROM level_lists WHERE type = 'um'"), 3);

    win->actionClose_IgnoreList->trigger();
    QVERIFY(Settings::IGNORE_LIST_PATH.isEmpty());
    QCOMPARE(Settings::IGNORE_LIST, QSet<QString> {"zz"});
    // The table has to follow the set: um came from the closed file and is gone, while zz came
    // from the extras and still has its row.
    QCOMPARE(count(*ws, "SELECT COUNT(*) FROM level_lists WHERE type = 'um'"), 0);
    QCOMPARE(count(*ws, "SELECT COUNT(*) FROM level_lists WHERE type = 'zz'"), 1);
}

// The kinds are compared exactly, and a kind belongs to certain commands. So the rows hold names
// in the wrong case as well as names that are valid for another command, such as Ignore given to
// the command for several files.
void TestMainWindow::commandsOfAnUnknownKindDoNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("kind");
    QTest::newRow("close all, a kind in lower case") << "close_all_files"
                                                     << "target";
    QTest::newRow("close files of a one-file list") << "close_files"
                                                    << "Ignore";
    QTest::newRow("close a list of several files") << "close_file"
                                                   << "Reference";
    QTest::newRow("open a list of several files as one") << "open_file"
                                                         << "Target";
    QTest::newRow("open files for a one-file list") << "open_files"
                                                    << "Master";
    QTest::newRow("save the text in another case") << "save_file"
                                                   << "TXT";
    QTest::newRow("save a table in an unknown format") << "save_stats"
                                                       << "csv";
}

// A refused command must leave only a warning in the log: no dialog, no message box, and lists and
// Settings as they were.
void TestMainWindow::commandsOfAnUnknownKindDoNothing()
{
    QFETCH(QString, command);
    QFETCH(QString, kind);
    win->listWidgetTarCorpus->add_files(targets);
    const QString master = ws->writeText("master.txt", "cat\tkitten\n");
    // Set so that the final comparison has a path that a wrongly accepted kind could have cleared
    // or replaced.
    Settings::MASTER_LIST = master;
    bool asked = false;
    // Returns no file but notes that it was called, so a dialog opened by mistake shows up even
    // though it would have changed nothing.
    const auto ask = [&asked](const FileIOGUI::DialogRequest &) {
        asked = true;
        return QStringList();
    };
    win->loadFileIOGUI.dialogHook = ask;
    win->saveFileIOGUI.dialogHook = ask;
    // The keys have to match the names in the data rows. An unknown name would yield an empty
    // function, and calling that throws.
    const QMap<QString, std::function<void()>> commands {
        {"close_all_files", [&] { win->close_all_files(kind); }},
        {"close_files", [&] { win->close_files(kind); }},
        {"close_file", [&] { win->close_file(kind); }},
        {"open_file", [&] { win->open_file(kind); }},
        {"open_files", [&] { win->open_files(kind); }},
        {"save_file", [&] { win->save_file(kind); }},
        {"save_stats", [&] { win->save_stats(kind); }},
    };
    // Has to stand before the call. QtTest drops the expected warning and fails the test if it
    // never comes. The kind goes into the pattern unescaped, so the kinds in the data rows must
    // not contain characters with a meaning in regular expressions.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(" is named \"" + kind + "\"$"));
    commands.value(command)();
    QVERIFY(!asked);
    QVERIFY(boxes->texts.isEmpty());
    QCOMPARE(win->listWidgetTarCorpus->count(), 2);
    QCOMPARE(win->widgetCoverageViewers->get_file_paths().size(), 3);
    QCOMPARE(Settings::MASTER_LIST, master);
}

// A value of -1 sets the range to 0..0, which QProgressBar shows as a busy indicator. A later
// value has to restore the maximum of 100, or the bar would stay busy.
void TestMainWindow::progressBusyThenEmpty()
{
    win->set_progress_value(-1);
    QCOMPARE(win->progressBar->minimum(), 0);
    QCOMPARE(win->progressBar->maximum(), 0);
    win->set_progress_value(0);
    QCOMPARE(win->progressBar->maximum(), 100);
    QCOMPARE(win->progressBar->value(), 0);
}

// The path lies in a folder that is not there. The warning has to name it, so that the user can
// see which file was looked for.
void TestMainWindow::missingHelpDocumentWarns()
{
    win->helpFile = ws->path("absent/help.pdf");
    win->actionView_Help->trigger();
    QCOMPARE(boxes->texts.size(), 1);
    QVERIFY(boxes->texts.first().contains(win->helpFile));
}

// Each row gives the bodies of two shell scripts that stand in for xdg-open and xdg-mime, so the
// result does not depend on the programs installed.
void TestMainWindow::helpWithoutPdfViewerWarns_data()
{
    QTest::addColumn<QByteArray>("opener");
    QTest::addColumn<QByteArray>("handler");
    // xdg-open finds no program for PDF files and says so by its status.
    QTest::newRow("opener fails") << QByteArray("exit 3") << QByteArray("echo viewer.desktop");
    // xdg-open reports success, but no program is set for PDF files.
    QTest::newRow("opener reports success") << QByteArray("exit 0") << QByteArray("exit 0");
}

// Puts the two scripts in front of the real programs for the length of one command and expects a
// single warning that names the file and the kind of program needed.
void TestMainWindow::helpWithoutPdfViewerWarns()
{
    QFETCH(QByteArray, opener);
    QFETCH(QByteArray, handler);
    QTemporaryDir bin;
    // Writes an executable script and returns whether that worked, so a failure shows up at the
    // QVERIFY calls instead of as a missing warning later.
    const auto script = [&bin](const QString &name, const QByteArray &body) {
        QFile file(bin.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("#!/bin/sh\n" + body + "\n");
        // Closed before it is run: the content has to be written out, and Linux refuses to execute
        // a file that is still open for writing.
        file.close();
        return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    };
    QVERIFY(script(QStringLiteral("xdg-open"), opener));
    QVERIFY(script(QStringLiteral("xdg-mime"), handler));
    const QByteArray path = qgetenv("PATH");
    // Placed in front, so the scripts are found first while the other programs stay reachable.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    win->helpFile = ws->writeText("help.pdf", "%PDF-1.4");
    win->actionView_Help->trigger();
    // Restored before the checks, because a failed check returns at once and would leave the
    // scripts' folder in PATH for the tests that follow.
    qputenv("PATH", path);
    QCOMPARE(boxes->texts.size(), 1);
    QVERIFY2(boxes->texts.first().contains(win->helpFile), qPrintable(boxes->texts.first()));
    QVERIFY(boxes->texts.first().contains(QLatin1String("PDF")));
}

// The value picks the action in the test; a value other than add or ignore runs the one for the
// master list.
void TestMainWindow::listChangesResetTheShownFigures_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("list added") << "add";
    QTest::newRow("ignore list opened") << "ignore";
    QTest::newRow("master list opened") << "master";
}

// A changed list makes the shown shares outdated, so they are cleared together with the colours
// and the bar, while the text stays.
void TestMainWindow::listChangesResetTheShownFigures()
{
    QFETCH(QString, change);
    win->listWidgetTarCorpus->add_files(targets);
    QVERIFY(profileRow(0));
    CoverageViewers *panel = win->widgetCoverageViewers;
    QVERIFY(panel->outlist_viewer->getValue() > 0);
    QTextEdit *edit = child<QTextEdit>(*win->fileProfiler, "textEdit");
    // Confirms that there are colours to lose before the change.
    QVERIFY(coloured());

    // The word saw is in the shown text but on none of the lists, so as a new level or ignore list
    // this file would alter the figures.
    const QString file = ws->writeText("4_fourth.txt", "saw\n");
    // Does not look at the caption, so the same file answers whichever of the three dialogs is
    // opened.
    win->loadFileIOGUI.dialogHook
        = [&](const FileIOGUI::DialogRequest &) { return QStringList {file}; };
    if (change == QLatin1String("add"))
        win->actionOpen_RefFiles->trigger();
    else if (change == QLatin1String("ignore"))
        win->actionOpen_IgnoreList->trigger();
    else
        win->actionOpen_Master_List->trigger();

    // Every row, the colours and the progress describe one state: none.
    for (const CoverageViewer *row : panel->reflist_viewers
             + QList<CoverageViewer *> {panel->total_viewer, panel->ignore_viewer,
                                        panel->outlist_viewer}) {
        // The rows for the total, the ignored and the off-list words are checked with the level
        // lists, so that no single row keeps an old figure or its words.
        QCOMPARE(row->getValue(), 0.0);
        QVERIFY(row->content.isEmpty());
    }
    QCOMPARE(win->progressBar->value(), 0);
    QVERIFY(!coloured());
    QCOMPARE(edit->toPlainText(), QStringLiteral("The cat saw dogs and a bird."));
}

void TestMainWindow::whatIsClearedIsClearedEverywhere_data()
{
    // Which of the shown text's figures the command leaves: the header's
    // counts, the selection panel's word, the search line.
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("counts");
    QTest::addColumn<bool>("word");
    QTest::addColumn<bool>("searchLine");
    // The settings window rebuilds only what the keys it changed affect.
    QTest::newRow("Global Settings, OK without a change") << "settings ok" << true << true << true;
    QTest::newRow("Global Settings, Cancel") << "settings cancel" << true << true << true;
    QTest::newRow("a search that finds nothing") << "not found" << true << false << true;
    QTest::newRow("the shown file closed") << "close shown" << false << false << true;
    QTest::newRow("a list closed") << "close list" << false << false << true;
    QTest::newRow("every input file closed") << "close all" << false << false << false;
}

// Sets up all three kinds of information first, then runs one command, and finally compares each
// label with what the data row says should be left.
void TestMainWindow::whatIsClearedIsClearedEverywhere()
{
    QFETCH(QString, command);
    QFETCH(bool, counts);
    QFETCH(bool, word);
    QFETCH(bool, searchLine);
    win->listWidgetTarCorpus->add_files(targets);
    QVERIFY(profileRow(0));
    auto *header = child<QLabel>(*win->fileProfiler, "labelTargetFileTokens");
    auto *selection = child<QLabel>(*win->fileProfiler, "labelTextSelection");
    auto *search = child<QLineEdit>(*win->fileProfiler, "lineEditSearch");
    auto *status = child<QLabel>(*win->fileProfiler, "labelSearchStatus");
    QTextEdit *edit = child<QTextEdit>(*win->fileProfiler, "textEdit");
    // The panel describes "cat", found again from the end of the text.
    QTextCursor end(edit->document());
    // With the cursor at the end nothing is left to find below it, so the search wraps to the top.
    // That gives the status line a text which a later command can either keep or clear.
    end.movePosition(QTextCursor::End);
    edit->setTextCursor(end);
    search->setText(QStringLiteral("cat"));
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(status->text(), TextEditor::wrappedToTopText());
    QCOMPARE(selection->text(), QStringLiteral("cat"));
    const QString shownCounts = header->text();
    // All seven words differ, so types and tokens are equal.
    QCOMPARE(shownCounts, QStringLiteral(" (7 types, 7 tokens)"));

    if (command.startsWith(QLatin1String("settings"))) {
        // Set before the action is triggered, since the button has to be pressed while the dialog
        // is open.
        boxes->onDialog = [&](QDialog *dialog) {
            auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            buttons
                ->button(command.endsWith(QLatin1String("ok")) ? QDialogButtonBox::Ok
                                                               : QDialogButtonBox::Cancel)
                ->click();
        };
        win->actionGlobal_settings->trigger();
    } else if (command == QLatin1String("not found")) {
        // A search without a result replaces the status text rather than clearing it, and it drops
        // the word from the selection panel.
        search->setText(QStringLiteral("zebra"));
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(status->text(), TextEditor::notFoundText());
    } else if (command == QLatin1String("close shown")) {
        win->listWidgetTarCorpus->setCurrentRow(0);
        // Row 0 is the file on screen, so its counts have to go although its text stays in the
        // editor.
        win->pushButtonTarCorpusClear->click();
    } else if (command == QLatin1String("close list")) {
        win->close_all_files(QStringLiteral("Reference"));
    } else {
        win->actionClose_All_TarFiles->trigger();
    }
    // The counts and the word are compared with what was shown before the command, so a flag set
    // to true means unchanged, not merely filled.
    QCOMPARE(header->text(), counts ? shownCounts : QString());
    QCOMPARE(selection->text(), word ? QStringLiteral("cat") : QString());
    QCOMPARE(child<QLabel>(*win->fileProfiler, "labelTextSelectionCount")->text().isEmpty(), !word);
    // For the status line it matters only whether some text is left, because the search without a
    // result has changed it.
    QCOMPARE(status->text().isEmpty(), !searchLine);
}

// Covers the width of the editor: long lines have to wrap both while the text is still being laid
// out and afterwards, and the status beside the search field has to be readable in full.
void TestMainWindow::searchLineAndTextFitTheEditor()
{
    // A text long enough to be laid out in parts, with a long word.
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("Line %1: the cat saw a bird and the dogs.\n").arg(i);
    // The 300 letters offer no place to break between words, so they fit only if the editor may
    // also break inside a word.
    text += QString(300, QLatin1Char('z'));
    win->listWidgetTarCorpus->add_files({ws->writeText("long.txt", text)});
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    // Narrower than the default, as on a small screen.
    win->resize(1100, 700);
    QTextEdit *edit = child<QTextEdit>(*win->fileProfiler, "textEdit");
    // Neither the start shown while the rest is laid out nor the whole.
    bool sideways = false;
    // The check runs from a zero timer, after the code that emitted the signal has returned to the
    // event loop, so that the scroll bars have had a chance to settle.
    connect(win->fileProfiler, &FileProfiler::signalFirstScreen, this, [&] {
        QTimer::singleShot(0, this, [&] { sideways = edit->horizontalScrollBar()->isVisible(); });
    });
    QVERIFY(profileRow(0));
    QVERIFY(!sideways);
    win->tabWidget->setCurrentIndex(0);
    // Polled, because the bar need not be there at once after the tab has been changed.
    QTRY_VERIFY(edit->verticalScrollBar()->isVisible());
    // The lines wrap at the editor's width: there is nothing to scroll sideways.
    QVERIFY(!edit->horizontalScrollBar()->isVisible());

    auto *search = child<QLineEdit>(*win->fileProfiler, "lineEditSearch");
    search->setText(QStringLiteral("cat"));
    // Shift and Return search upwards. No match lies above the cursor, so the search goes on from
    // the bottom and says so.
    QTest::keyClick(search, Qt::Key_Return, Qt::ShiftModifier);
    auto *status = child<ElideLabel>(*win->fileProfiler, "labelSearchStatus");
    QCOMPARE(status->text(), TextEditor::wrappedToBottomText());
    // Lets pending layout and paint events run, so that the label has its final width before its
    // shown text is read.
    QCoreApplication::processEvents();
    // The label can shorten its text; equality with the full text shows that it had enough room.
    QCOMPARE(status->shownText(), TextEditor::wrappedToBottomText());
}

void TestMainWindow::quitHasItsShortcut()
{
    QCOMPARE(win->actionQuit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
}

// Two of the three chosen files are documents and are refused, yet the list between them is still
// added: 3 + 1 = 4. One bad file does not stop the rest of the choice.
void TestMainWindow::documentsChosenAsListsAreReported()
{
    const QString pdf = ws->writeFile("08_Ruth.pdf", "%PDF-1.4");
    const QString docx = ws->writeFile("notes.docx", "PK");
    const QString txt = ws->writeText("4_fourth.txt", "fish\n");
    win->loadFileIOGUI.dialogHook = [&](const FileIOGUI::DialogRequest &) {
        return QStringList {pdf, txt, docx};
    };
    win->actionOpen_RefFiles->trigger();
    QCOMPARE(win->labelRefFileCount->text(), QStringLiteral("4"));
    // One warning for the choice, naming both files.
    QCOMPARE(boxes->texts.size(), 1);
    const QString text = boxes->texts.first();
    QVERIFY2(text.contains(pdf) && text.contains(docx) && !text.contains(txt), qPrintable(text));
    QVERIFY(text.contains(QLatin1String("plain text")));

    // Lists alone: nothing to say.
    win->loadFileIOGUI.dialogHook
        = [&](const FileIOGUI::DialogRequest &) { return QStringList {txt}; };
    win->actionOpen_RefFiles->trigger();
    // Still the one warning from the first choice: choosing a plain text again, even one that is
    // listed already, raises no further box.
    QCOMPARE(boxes->texts.size(), 1);
}

// The highlighted row has to name the text on screen or the one being loaded. Three refused
// double-clicks test this: after a finished load, during a load, and while the editor shows a text
// of its own.
void TestMainWindow::highlightedTargetIsTheShownText()
{
    const QString gone = ws->writeText("c.txt", "Soon gone.");
    win->listWidgetTarCorpus->add_files(targets + QStringList {gone});
    QVERIFY(profileRow(0));
    QCOMPARE(win->listWidgetTarCorpus->currentRow(), 0);

    // A file that cannot be read: the highlight goes back to the shown one.
    QFile::remove(gone);
    // Row 2 is the file just deleted. The refusal comes at once, so the checks follow without
    // waiting.
    win->listWidgetTarCorpus->setCurrentRow(2);
    emit win->listWidgetTarCorpus->itemDoubleClicked(win->listWidgetTarCorpus->item(2));
    QCOMPARE(boxes->texts.size(), 1);
    QCOMPARE(win->fileProfiler->shownPath().value_or(QString()), targets.at(0));
    QCOMPARE(win->listWidgetTarCorpus->currentRow(), 0);
    QCOMPARE(win->listWidgetTarCorpus->getSelectedItems(), QStringList {targets.at(0)});

    // A double-click refused while a text still loads: the loading one stays
    // highlighted.
    {
        // While this thread holds the mutex the profiling cannot finish, so the profiler is still
        // busy at the second double-click. The mutex is recursive, so calls made on this thread
        // can still lock it. The block has to end before the wait below, or the profiling could
        // never complete.
        std::lock_guard<std::recursive_mutex> hold(ws->db->mutex());
        win->listWidgetTarCorpus->setCurrentRow(1);
        emit win->listWidgetTarCorpus->itemDoubleClicked(win->listWidgetTarCorpus->item(1));
        QVERIFY(win->fileProfiler->isBusy());
        win->listWidgetTarCorpus->setCurrentRow(0);
        emit win->listWidgetTarCorpus->itemDoubleClicked(win->listWidgetTarCorpus->item(0));
        QCOMPARE(boxes->texts.last(), QStringLiteral("Wait for the previous action to finish."));
        // Row 1 is the text being loaded. Going back to row 0 would name a text that is about to
        // be replaced.
        QCOMPARE(win->listWidgetTarCorpus->currentRow(), 1);
        QCOMPARE(win->listWidgetTarCorpus->getSelectedItems(), QStringList {targets.at(1)});
    }
    QVERIFY(QTest::qWaitFor([this] { return !win->fileProfiler->isBusy(); }, 20000));
    QCOMPARE(child<QTextEdit>(*win->fileProfiler, "textEdit")->toPlainText(),
             QStringLiteral("Cats everywhere."));

    // The editor's own text is no listed file: no row is highlighted.
    child<QPushButton>(*win->fileProfiler, "pushButtonStart")->click();
    QVERIFY(QTest::qWaitFor([this] { return !win->fileProfiler->isBusy(); }, 20000));
    win->listWidgetTarCorpus->setCurrentRow(0);
    // Makes the next double-click fail. The text on screen belongs to no file now, so there is no
    // row to return to, not even row 0, whose text was shown earlier.
    QFile::remove(targets.at(0));
    emit win->listWidgetTarCorpus->itemDoubleClicked(win->listWidgetTarCorpus->item(0));
    QCOMPARE(win->listWidgetTarCorpus->currentRow(), -1);
    QVERIFY(win->listWidgetTarCorpus->selectedItems().isEmpty());
}

// Loading a settings file closes every text, the one being written on the
// fetch's thread too: it waits for that text, as opening another does.
void TestMainWindow::settingsFileWaitsForTheWriting()
{
    win->listWidgetTarCorpus->add_files(targets);
    {
        // The writing waits for the window's connection meanwhile.
        std::lock_guard<std::recursive_mutex> hold(win->con.mutex());
        win->listWidgetTarCorpus->setCurrentRow(0);
        emit win->listWidgetTarCorpus->itemDoubleClicked(win->listWidgetTarCorpus->item(0));
        QVERIFY(win->fileProfiler->isWriting());
        win->actionLoad_Default_Settings->trigger();
        // value(0) gives an empty text if no box came, so the comparison fails cleanly instead of
        // reading outside the list.
        QCOMPARE(boxes->texts.value(0), QStringLiteral("Wait for the previous action to finish."));
        QCOMPARE(win->listWidgetTarCorpus->count(), 2);
    }
    QVERIFY(QTest::qWaitFor([this] { return !win->fileProfiler->isBusy(); }, 20000));
    // Once written, the file loads.
    win->actionLoad_Default_Settings->trigger();
    // The count is still 1, so the second attempt was not refused.
    QCOMPARE(boxes->texts.count(QStringLiteral("Wait for the previous action to finish.")), 1);
    QCOMPARE(win->listWidgetTarCorpus->count(), 0);
}

void TestMainWindow::unusableDatabaseIsReported()
{
    // Start-up turns this into a message naming the path and a failed exit.
    Settings::DB_PATH = ws->path("no/such/folder/database.db");
    // Opened directly, without a window, so the result can be read instead of the process being
    // ended.
    const WorkingDatabase::Opened opened = WorkingDatabase::open(Settings::DB_PATH);
    // A database in use is reported apart from one that cannot be opened, and this case must not
    // be mistaken for the former.
    QVERIFY(!opened.value && !opened.inUse);
    QVERIFY2(opened.error.contains(QLatin1String("No such file or directory")),
             qPrintable(opened.error));
}

// Select All and Copy apply to the tab in front. On the statistics tab they must not reach the
// editor, although it holds a text.
void TestMainWindow::editCommandsFollowTheTab()
{
    QClipboard *clipboard = QApplication::clipboard();
    // A known content, so it shows when Copy has written nothing.
    clipboard->setText(QStringLiteral("before"));
    child<QTextEdit>(*win->fileProfiler, "textEdit")->setPlainText(QStringLiteral("some text"));
    win->listWidgetTarCorpus->setFocus();

    win->tabWidget->setCurrentIndex(1);
    win->actionSelect_All->trigger();
    win->actionCopy->trigger();
    QCOMPARE(clipboard->text(), QStringLiteral("before"));

    win->tabWidget->setCurrentIndex(0);
    win->actionSelect_All->trigger();
    win->actionCopy->trigger();
    QCOMPARE(clipboard->text(), QStringLiteral("some text"));
}

// Runs an update with one text missing, then follows the result from the table on screen through a
// filter and a sort to the clipboard.
void TestMainWindow::updateStatisticsFromTheWindow()
{
    const QString gone = ws->writeText("gone.txt", "soon removed");
    // The file is listed while it exists and deleted afterwards, so it is the update that finds it
    // unreadable.
    win->listWidgetTarCorpus->add_files(targets + QStringList {gone});
    QFile::remove(gone);
    win->tabWidget->setCurrentIndex(1);
    auto *button = win->statsViewer->findChild<QPushButton *>(QStringLiteral("pushbuttonUpdate"));
    QTest::mouseClick(button, Qt::LeftButton);
    // The unreadable text is reported once, and the rest is counted.
    QCOMPARE(boxes->texts.size(), 1);
    QVERIFY(boxes->texts.first().contains(gone));
    QTRY_COMPARE(win->labelStatus->text(), QStringLiteral("Updated stats"));
    QCOMPARE(win->progressBar->value(), 100);

    StatsViewer *viewer = win->statsViewer;
    const QList<QStringList> files = viewer->tableView(0)->getContentsRows();
    // A header, one row for each of the two readable texts, and the total. The missing text has no
    // row.
    QCOMPARE(files.size(), 4);
    // mid(1, 3) skips the first column and compares the name with the two counts that follow.
    QCOMPARE(files.at(1).mid(1, 3), (QStringList {"a", "7", "7"}));
    QCOMPARE(files.at(2).mid(1, 3), (QStringList {"b", "2", "2"}));
    QCOMPARE(files.at(3).at(1), QStringLiteral("TOTAL"));

    // Filter the types by headword, sort them, and copy what is shown.
    win->statsViewer->findChild<QTabWidget *>()->setCurrentIndex(4);
    WidgetViewCopyContents *types = viewer->currentView();
    // The filter goes by headword, so cat finds the rows of both cat and cats.
    QTest::keyClicks(types->parentWidget()->findChild<QLineEdit *>(), QStringLiteral("cat"));
    // Column 1 is the type. In descending order cats comes before cat, which fixes the order of
    // the copied lines.
    types->sortByColumn(1, Qt::DescendingOrder);
    win->actionSelect_All->trigger();
    win->actionCopy->trigger();
    const QStringList copied = QApplication::clipboard()->text().split('\n');
    // The two data lines are compared with themselves here, so this checks the header. Their
    // contents are checked by their endings just below, which leaves the row_id open.
    QCOMPARE(copied.mid(0, 3),
             (QStringList {"row_id\ttype\theadword\tlevel\tfreq\trange\tfile_1_freq\tfile_2_freq",
                           copied.at(1), copied.at(2)}));
    // Level 1 in this table is the list with id 0 in the database: the table counts levels from 1.
    // The last two numbers are the frequencies in a.txt and b.txt, and cats is in the second one
    // alone.
    QVERIFY2(copied.at(1).endsWith("\tcats\tcat\t1\t1\t1\t0\t1"), qPrintable(copied.at(1)));
    QVERIFY2(copied.at(2).endsWith("\tcat\tcat\t1\t1\t1\t1\t0"), qPrintable(copied.at(2)));
    // The copied text ends with two line breaks, which split turns into two empty entries.
    QCOMPARE(copied.mid(3), (QStringList {QString(), QString()}));
}

// Two commands times four answers give eight rows. The text is replaced after Save and Discard,
// and kept after Cancel and Escape.
void TestMainWindow::unsavedEditsAreAskedAbout_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer"); // 0: the Escape key
    QTest::addColumn<bool>("replaced");
    const QList<std::pair<const char *, int>> answers {{"Save", QMessageBox::Save},
                                                       {"Discard", QMessageBox::Discard},
                                                       {"Cancel", QMessageBox::Cancel},
                                                       {"Escape", 0}};
    for (const char *command : {"Close All Input Files", "double-click on another file"}) {
        for (const auto &[name, answer] : answers)
            QTest::addRow("%s, %s", command, name)
                << command << answer
                << (answer == QMessageBox::Save || answer == QMessageBox::Discard);
    }
}

// Edits a profiled text, runs a command that would replace it, and checks the editor, the list,
// the saved file and whether a later command asks again.
void TestMainWindow::unsavedEditsAreAskedAbout()
{
    QFETCH(QString, command);
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    win->listWidgetTarCorpus->add_files(targets);
    QVERIFY(profileRow(0));
    QTextEdit *edit = child<QTextEdit>(*win->fileProfiler, "textEdit");
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    // Inserted through a cursor, which changes the document as typing does and marks the text as
    // unsaved.
    cursor.insertText(QStringLiteral(" The end."));
    const QString edited = QStringLiteral("The cat saw dogs and a bird. The end.");
    const QString saved = ws->path("saved.txt");
    win->saveFileIOGUI.dialogHook
        = [&](const FileIOGUI::DialogRequest &) { return QStringList {saved}; };
    boxes->answer = QMessageBox::StandardButton(answer);
    // Escape presses no button, so it needs a switch of its own; the answer is then 0, which is no
    // button.
    boxes->pressEscape = answer == 0;

    if (command == QLatin1String("Close All Input Files")) {
        win->actionClose_All_TarFiles->trigger();
        QCOMPARE(win->listWidgetTarCorpus->count(), replaced ? 0 : 2);
        QCOMPARE(edit->toPlainText(), replaced ? QString() : edited);
    } else {
        win->listWidgetTarCorpus->setCurrentRow(1);
        emit win->listWidgetTarCorpus->itemDoubleClicked(win->listWidgetTarCorpus->item(1));
        QVERIFY(QTest::qWaitFor([this] { return !win->fileProfiler->isBusy(); }, 20000));
        QCOMPARE(edit->toPlainText(), replaced ? QStringLiteral("Cats everywhere.") : edited);
        // The list's current row names the text on screen.
        QCOMPARE(win->listWidgetTarCorpus->currentRow(), replaced ? 1 : 0);
    }
    QVERIFY(!boxes->texts.isEmpty());
    QVERIFY2(boxes->texts.first().contains(QLatin1String("not been saved")),
             qPrintable(boxes->texts.first()));
    QCOMPARE(QFileInfo::exists(saved), answer == QMessageBox::Save);
    if (answer == QMessageBox::Save) {
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The edited text has no line break at its end, and the file gets one.
        // savingWaitsForTheWholeText saves a text that ends with one already, and there none is
        // added.
        QCOMPARE(QString::fromUtf8(file.readAll()), edited + QLatin1Char('\n'));
    }

    // What was saved or discarded is not asked about again; text kept by
    // Cancel is, even after Start profiled it, since Start saves nothing.
    const int asked = boxes->texts.size();
    if (!replaced) {
        QTest::mouseClick(child<QPushButton>(*win->fileProfiler, "pushButtonStart"),
                          Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return !win->fileProfiler->isBusy(); }, 20000));
        QCOMPARE(edit->toPlainText(), edited);
        // From here on the question is answered with Discard, so that the last command can go
        // through.
        boxes->pressEscape = false;
        boxes->answer = QMessageBox::Discard;
    }
    win->actionClose_All_TarFiles->trigger();
    QCOMPARE(boxes->texts.size(), replaced ? asked : asked + 1);
    QCOMPARE(win->listWidgetTarCorpus->count(), 0);
}

// In the first row the answer would be Cancel, so the window may close there only if no question
// is asked at all.
void TestMainWindow::quittingAsksAboutUnsavedText_data()
{
    QTest::addColumn<bool>("typed");
    QTest::addColumn<int>("answer"); // 0: the Escape key
    QTest::addColumn<bool>("closes");
    QTest::newRow("nothing typed") << false << int(QMessageBox::Cancel) << true;
    QTest::newRow("Save") << true << int(QMessageBox::Save) << true;
    QTest::newRow("Discard") << true << int(QMessageBox::Discard) << true;
    QTest::newRow("Cancel") << true << int(QMessageBox::Cancel) << false;
    QTest::newRow("Escape") << true << 0 << false;
}

// Asks may_close instead of closing the window, because a window that really closes ends the
// process. Only where the answer keeps the window open are Quit and close() tried for real.
void TestMainWindow::quittingAsksAboutUnsavedText()
{
    QFETCH(bool, typed);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    win->listWidgetTarCorpus->add_files(targets);
    QVERIFY(profileRow(0));
    QTextEdit *edit = child<QTextEdit>(*win->fileProfiler, "textEdit");
    if (typed) {
        QTextCursor cursor(edit->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral(" The end."));
    }
    const QString text = edit->toPlainText();
    const QString saved = ws->path("kept.txt");
    win->saveFileIOGUI.dialogHook
        = [&](const FileIOGUI::DialogRequest &) { return QStringList {saved}; };
    boxes->answer = QMessageBox::StandardButton(answer);
    boxes->pressEscape = answer == 0;

    QCOMPARE(win->may_close(), closes);
    QCOMPARE(boxes->texts.isEmpty(), !typed);
    if (typed)
        QVERIFY(boxes->texts.first().contains(QLatin1String("not been saved")));
    QCOMPARE(QFileInfo::exists(saved), answer == QMessageBox::Save);
    // Neither answer changes the text: may_close asks and saves, but does not empty the editor.
    QCOMPARE(edit->toPlainText(), text);
    if (closes)
        return;
    // Quit and the window's close button ask the same, and Cancel keeps
    // the window open with the text in it.
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    win->actionQuit->trigger();
    QVERIFY(win->isVisible());
    QVERIFY(!win->close());
    QVERIFY(win->isVisible());
    // One question each from may_close, from Quit and from close().
    QCOMPARE(boxes->texts.size(), 3);
    QCOMPARE(edit->toPlainText(), text);
}

// While only the first screen of a long text is there, saving would cut the
// file short: it waits for the whole text, which then holds what was typed.
void TestMainWindow::savingWaitsForTheWholeText()
{
    // Long enough that the first screen appears before the whole text is there; the work below is
    // done in that gap.
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("The cat saw dogs and a bird, %1 times.\n").arg(i);
    win->listWidgetTarCorpus->add_files({ws->writeText("long.txt", text)});
    const QString saved = ws->path("kept.txt");
    win->saveFileIOGUI.dialogHook
        = [&](const FileIOGUI::DialogRequest &) { return QStringList {saved}; };
    boxes->answer = QMessageBox::Save;
    QTextEdit *edit = child<QTextEdit>(*win->fileProfiler, "textEdit");
    bool firstScreen = false;
    // Starts as true, so the test also fails if the signal never comes and nothing sets it.
    bool savedMeanwhile = true;
    // The handler runs inside profileRow, while that waits, so the local variables it refers to
    // are still alive. Using the window as context drops the connection when the window goes.
    QObject::connect(win->fileProfiler, &FileProfiler::signalFirstScreen, win.get(), [&] {
        firstScreen = true;
        QTextCursor cursor = edit->textCursor();
        // Typed at the very start, so the three letters have to come before the whole text in the
        // saved file, whatever is added after the first screen.
        cursor.setPosition(0);
        edit->setTextCursor(cursor);
        QTest::keyClicks(edit, QStringLiteral("QQQ"));
        win->actionSave_File_TXT->trigger();
        savedMeanwhile = QFileInfo::exists(saved);
        // Quitting asks to save; the whole text may have come while it asked.
        win->may_close();
    });
    QVERIFY(profileRow(0));
    QVERIFY(firstScreen);
    QVERIFY(!savedMeanwhile);
    // The first box refuses the save, and the second is the question of may_close, in that order.
    QCOMPARE(boxes->texts.value(0), QStringLiteral("Wait for the previous action to finish."));
    QVERIFY(boxes->texts.value(1).contains(QLatin1String("not been saved")));

    // With the whole text loaded the same question now leads to a complete file.
    QVERIFY(win->may_close());
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("QQQ") + text);
}

void TestMainWindow::oneOrderOfTexts_data()
{
    QTest::addColumn<bool>("reversed");
    QTest::newRow("opened in one order") << false;
    QTest::newRow("opened in the other") << true;
}

// The list, the statistics rows and the numbered text columns have to share one order, and it must
// not depend on the order in which the texts were opened.
void TestMainWindow::oneOrderOfTexts()
{
    QFETCH(bool, reversed);
    const QString e = QString::fromUtf8("\xC3\x89");
    // Chosen to bring up the hard cases: numbers of different length, upper and lower case, a
    // leading zero, and a letter with an accent.
    QStringList names {"2", "10", "A", "b", "a-1", "a-01", e, "e"};
    if (reversed)
        std::reverse(names.begin(), names.end());
    QStringList paths;
    QDir().mkpath(ws->path("order"));
    for (const QString &name : qAsConst(names)) {
        paths << ws->writeText(QStringLiteral("order/%1.txt").arg(name), "the cat " + name);
        // One text at a time, as a user opens them.
        win->listWidgetTarCorpus->add_files({paths.constLast()});
    }
    // Whole paths compare, so "a-" (a hyphen) comes before "a." (a dot).
    const QStringList expected {"2", "10", "a-01", "a-1", "A", "b", "e", e};
    QStringList listed;
    for (const QString &shown : win->listWidgetTarCorpus->getDisplayNames())
        listed << QFileInfo(shown).completeBaseName();
    QCOMPARE(listed, expected);

    updateStatistics();
    QTRY_COMPARE(win->labelStatus->text(), QStringLiteral("Updated stats"));
    QStringList rows;
    // The inner query sorts by row_id before the names are joined, so the joined text shows the
    // order of the rows. The bar serves as separator because no path here contains it.
    for (const QString &row : ws->db
                                  ->scalar("SELECT GROUP_CONCAT(file_name, '|') FROM "
                                           "(SELECT file_name FROM stats_input_files "
                                           "ORDER BY row_id)")
                                  .toString()
                                  .split('|'))
        rows << QFileInfo(row).completeBaseName();
    QCOMPARE(rows, expected + QStringList {"TOTAL"});
    // Here full paths are compared, so file_no has to follow the list entry by entry.
    QCOMPARE(ws->db
                 ->scalar("SELECT GROUP_CONCAT(file_path, '|') FROM "
                          "(SELECT file_path FROM stats_text_columns ORDER BY file_no)")
                 .toString()
                 .split('|'),
             win->listWidgetTarCorpus->get_file_names());
    QVERIFY(boxes->texts.isEmpty());
}

// The two rows differ in where the shown text comes from: a listed file, or text put into the
// editor and profiled with Start.
void TestMainWindow::updateKeepsTheShownFigures_data()
{
    QTest::addColumn<bool>("ownText");
    QTest::newRow("a target file") << false;
    QTest::newRow("the editor's own text") << true;
}

// An update of the statistics must leave the header, the panel and the colours of the shown text
// as they were, also when that text is not among the counted files.
void TestMainWindow::updateKeepsTheShownFigures()
{
    QFETCH(bool, ownText);
    win->listWidgetTarCorpus->add_files(targets);
    QVERIFY(profileRow(0));
    if (ownText) {
        child<QTextEdit>(*win->fileProfiler, "textEdit")
            ->setPlainText(QStringLiteral("cat saw cat"));
        QTest::mouseClick(child<QPushButton>(*win->fileProfiler, "pushButtonStart"),
                          Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return !win->fileProfiler->isBusy(); }, 20000));
    }
    QLabel *counts = child<QLabel>(*win->fileProfiler, "labelTargetFileTokens");
    const QString header = counts->text();
    // The text "cat saw cat" has two different words and three in all. This also proves that the
    // own text was profiled before the update starts.
    QCOMPARE(header,
             ownText ? QStringLiteral(" (2 types, 3 tokens)")
                     : QStringLiteral(" (7 types, 7 tokens)"));
    const double first = win->widgetCoverageViewers->reflist_viewers.at(0)->getValue();
    QVERIFY(first > 0);

    updateStatistics();
    QTRY_COMPARE(win->labelStatus->text(), QStringLiteral("Updated stats"));
    QCOMPARE(counts->text(), header);
    QCOMPARE(win->widgetCoverageViewers->reflist_viewers.at(0)->getValue(), first);
    QVERIFY(coloured());
    QVERIFY(boxes->texts.isEmpty());
}

// Completes one update, stops a second one halfway, and checks that the tables and the view still
// hold the first. A third run shows that the stop left nothing behind that blocks an update.
void TestMainWindow::cancelledUpdateKeepsThePreviousTables()
{
    win->listWidgetTarCorpus->add_files(targets);
    updateStatistics();
    // A header, two texts and the total.
    QCOMPARE(win->statsViewer->tableView(0)->getContentsRows().size(), 4);
    const QString before
        = ws->db->scalar("SELECT GROUP_CONCAT(file_name) FROM stats_input_files").toString();

    // Stopped once the first table of the next update has been written.
    win->listWidgetTarCorpus->add_files({ws->writeText("c.txt", "A third text.")});
    // With an interval of 0 it fires whenever the event loop is free, also while the update runs.
    // It looks the dialog up each time, as there is none before the update starts.
    QTimer canceller;
    connect(&canceller, &QTimer::timeout, this, [this] {
        auto *dialog = win->findChild<QProgressDialog *>();
        // The label tells how far the update is. Pressing the button earlier would stop it before
        // there is anything to take back.
        if (dialog && dialog->labelText().contains("Level List Stats"))
            dialog->findChild<QPushButton *>()->click();
    });
    canceller.start(0);
    updateStatistics();
    canceller.stop();

    QTRY_COMPARE(win->labelStatus->text(), QStringLiteral("Update of the statistics stopped"));
    QCOMPARE(ws->db->scalar("SELECT GROUP_CONCAT(file_name) FROM stats_input_files").toString(),
             before);
    QCOMPARE(win->statsViewer->tableView(0)->getContentsRows().size(), 4);
    QCOMPARE(win->progressBar->value(), 0);
    // The window has to be usable again after a stop, or no further command could be given.
    QVERIFY(win->menuBar()->isEnabled());
    QVERIFY(win->centralWidget()->isEnabled());
    QVERIFY(boxes->texts.isEmpty());

    // The next update runs to its end.
    updateStatistics();
    QTRY_COMPARE(win->labelStatus->text(), QStringLiteral("Updated stats"));
    // One more than before: the third text is counted now.
    QCOMPARE(win->statsViewer->tableView(0)->getContentsRows().size(), 5);
}

// The line under test compares the inputs of the last update with the present ones. The test
// changes the inputs one after another, puts them back, and then starts a new window.
void TestMainWindow::statisticsSayWhetherTheyAreCurrent()
{
    auto *line = win->statsViewer->findChild<QLabel *>(QStringLiteral("labelStatsState"));
    QVERIFY(line);
    QVERIFY2(line->text().startsWith(QLatin1String("No statistics yet")), qPrintable(line->text()));

    win->listWidgetTarCorpus->add_files(targets);
    updateStatistics();
    QVERIFY2(line->text().startsWith(QLatin1String("Built on ")), qPrintable(line->text()));
    QVERIFY2(line->text().endsWith(QLatin1String(" from 2 texts.")), qPrintable(line->text()));
    QVERIFY(!line->font().bold());

    // Each change is named, in the order of the inputs.
    win->listWidgetTarCorpus->add_files({ws->writeText("c.txt", "More.")});
    QVERIFY2(
        line->text().contains(QLatin1String("Out of date: the target texts have changed since.")),
        qPrintable(line->text()));
    // Bold type marks the out-of-date state; it was off while the figures were current.
    QVERIFY(line->font().bold());
    win->tabWidget->setCurrentIndex(0);
    // Written straight into Settings, without a command of the window. The tab is left before and
    // entered again after, and the line is read once it is in front.
    Settings::IGNORE_CASE = false;
    win->fileProfiler->add_to_ignore_list_extras(QStringLiteral("um"));
    win->tabWidget->setCurrentIndex(1);
    QVERIFY2(line->text().contains(QLatin1String(
                 "the target texts, the ignore words and the case setting have changed")),
             qPrintable(line->text()));

    // Back as they were: current again.
    Settings::IGNORE_CASE = true;
    child<WidgetListWidgetCopyAll>(*win->fileProfiler, "listWidgetIgnoreWords")->selectAll();
    child<QPushButton>(*win->fileProfiler, "pushButtonIgnoreClear")->click();
    win->listWidgetTarCorpus->remove_all_files();
    win->listWidgetTarCorpus->add_files(targets);
    QVERIFY2(!line->text().contains(QLatin1String("Out of date")), qPrintable(line->text()));

    // The next start still knows.
    win.reset();
    win = std::make_unique<App::MainWindow>();
    // The old label went with its window, so the pointer has to be looked up anew. The new window
    // has no target texts yet, which is why the line names them as changed.
    line = win->statsViewer->findChild<QLabel *>(QStringLiteral("labelStatsState"));
    QVERIFY2(line->text().contains(QLatin1String("from 2 texts. Out of date: the target texts")),
             qPrintable(line->text()));
}

// Picks a new colour for the off-list words and expects the shown text to take it without being
// opened again.
void TestMainWindow::chosenColourShowsAtOnce()
{
    win->listWidgetTarCorpus->add_files(targets);
    QVERIFY(profileRow(0));
    // The format belongs to the character before the position: position 10 gives the letter with
    // index 9, the a in "saw".
    const auto colourAt = [this](int position) {
        QTextCursor cursor(child<QTextEdit>(*win->fileProfiler, "textEdit")->document());
        cursor.setPosition(position);
        return cursor.charFormat().foreground().color().name();
    };
    // "saw" is off the lists.
    const QString before = colourAt(10);
    // Replaces the colour dialog for all labels, since the hook is static. It is cleared right
    // after the click, so that later tests do not get this colour.
    MyColorLabel::colorDialogHook = [](const QColor &) { return QColor(0x12, 0x34, 0x56); };
    QWidget *swatch = win->widgetCoverageViewers->outlist_viewer->colorLabel();
    QTest::mouseClick(swatch, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    MyColorLabel::colorDialogHook = nullptr;
    QVERIFY(QTest::qWaitFor([this] { return !win->fileProfiler->isBusy(); }, 20000));
    QCOMPARE(colourAt(10), QStringLiteral("#123456"));
    QVERIFY(before != colourAt(10));
    // The text has to be still known as the listed file; recolouring must not turn it into the
    // editor's own text.
    QCOMPARE(child<QLabel>(*win->fileProfiler, "labelTargetFile")->text(), QStringLiteral("a.txt"));
}

// The title tells why the chart is empty. With lists but no profiled texts it names the texts, and
// once the lists are closed it names the lists.
void TestMainWindow::chartsOfANewDatabaseKnowTheLists()
{
    auto *charts = win->statsViewer->findChild<CoverageCharts *>();
    QVERIFY2(charts->coverageChart()->title().startsWith(QLatin1String("No texts profiled")),
             qPrintable(charts->coverageChart()->title()));
    // Without lists the chart says so.
    win->actionClose_All_RefFiles->trigger();
    win->tabWidget->setCurrentIndex(1);
    QVERIFY2(charts->coverageChart()->title().startsWith(QLatin1String("No level lists")),
             qPrintable(charts->coverageChart()->title()));
}

// The name and version come from the application object and the rest from the window's setters.
// All are set after the window was built and have to show up when the box opens.
void TestMainWindow::aboutBoxNamesTheRelease()
{
    QApplication::setApplicationName(QStringLiteral("Lexoria"));
    QApplication::setApplicationVersion(QStringLiteral("2.2.1"));
    win->setReleaseDate(QStringLiteral("June 2, 2024"));
    win->setCopyright(QStringLiteral("2024"));
    win->setInitialDescription(QStringLiteral("Profiles <texts>."));
    win->actionAbout->trigger();
    QCOMPARE(boxes->texts.size(), 1);
    const QString text = boxes->texts.first();
    QVERIFY(text.startsWith(QLatin1String("<b>Lexoria</b> version 2.2.1")));
    QVERIFY(text.contains(QLatin1String("Released on June 2, 2024")));
    QVERIFY(text.contains(QLatin1String("2024")));
    // The description is shown as text, not read as markup.
    QVERIFY(text.contains(QLatin1String("Profiles &lt;texts&gt;.")));
}

// Names and words without a place to break must not force the window wider or push their
// neighbours out of it. Checked for the profiler, the panel and all tabs of the statistics.
void TestMainWindow::longNamesStayInsideTheWindow()
{
    // A 214-byte file name, a level list named as long, and a 300-letter word.
    QString name = QStringLiteral("Évaluation_des_élèves_");
    for (int i = 0; i < 7; ++i)
        name += QStringLiteral("très_long_nom_de_fichier_");
    name += QStringLiteral("fin.txt");
    // The first part takes 25 bytes in UTF-8, the seven repeats 26 each and the end 7: 25 + 182 +
    // 7 = 214. The list's name is 5 longer and still below the 255 bytes that common Linux file
    // systems allow.
    QCOMPARE(name.toUtf8().size(), 214);
    const QString word(300, QLatin1Char('z'));
    const QString path = ws->writeText(name, QStringLiteral("The cat saw %1.").arg(word));
    win->widgetCoverageViewers->append_files({ws->writeText(
        QString(name).replace(QLatin1String(".txt"), QLatin1String("_list.txt")), "bird\n")});
    win->listWidgetTarCorpus->add_files({path});
    win->show();
    win->resize(1600, 900);
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    QVERIFY(profileRow(0));
    win->tabWidget->setCurrentIndex(0);

    FileProfiler *profiler = win->fileProfiler;
    QTextEdit *edit = child<QTextEdit>(*profiler, "textEdit");
    const int start = edit->toPlainText().indexOf(word);
    QTextCursor cursor(edit->document());
    cursor.setPosition(start);
    // Moving the cursor with KeepAnchor selects the long word, which puts it into the selection
    // panel; the button then adds it to the ignored words too.
    cursor.setPosition(start + word.size(), QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    QCOMPARE(child<QLabel>(*profiler, "labelTextSelection")->text(), word);
    child<QPushButton>(*profiler, "pushButtonIgnore")->click();
    QCOMPARE(child<WidgetListWidgetCopyAll>(*profiler, "listWidgetIgnoreWords")->count(), 1);
    // The new texts change the size hints, and the layouts act on that in the event loop, so the
    // widths are read afterwards.
    QCoreApplication::processEvents();

    // A minimum above 1600 would make the layout widen the window past the size it was given.
    QVERIFY(win->minimumSizeHint().width() <= 1600);
    QCOMPARE(win->width(), 1600);
    // No panel is squeezed below what its texts need, which would clip them.
    for (QWidget *panel : {static_cast<QWidget *>(child<TextEditor>(*profiler, "textEditor")),
                           child<QLabel>(*profiler, "labelTextSelection")->parentWidget(),
                           static_cast<QWidget *>(win->widgetCoverageViewers)})
        QVERIFY2(panel->minimumSizeHint().width() <= panel->width(),
                 qPrintable(QStringLiteral("%1: %2 > %3")
                                .arg(panel->metaObject()->className())
                                .arg(panel->minimumSizeHint().width())
                                .arg(panel->width())));
    // What the long texts sit beside is still inside the window.
    const QList<QWidget *> visible {
        child<QLabel>(*profiler, "labelTargetFileTokens"),
        child<QToolButton>(*profiler, "toolButtonFindDown"),
        child<QLabel>(*profiler, "labelTextSelectionCount"),
        child<WidgetListWidgetCopyAll>(*profiler, "listWidgetIgnoreWords"),
        win->widgetCoverageViewers->outlist_viewer->valueLabel()};
    for (QWidget *widget : visible) {
        // Each widget's rectangle is moved into the window's coordinates, because the widgets sit
        // in different parents.
        const QRect inWindow(widget->mapTo(win.get(), QPoint(0, 0)), widget->size());
        QVERIFY2(win->rect().contains(inWindow), qPrintable(widget->objectName()));
    }
    // The header shortens the name; its tooltip holds the whole path.
    QCOMPARE(child<QLabel>(*profiler, "labelTargetFile")->toolTip(),
             QDir::toNativeSeparators(path));

    // The statistics name the file in their tables and charts.
    updateStatistics();
    QTRY_COMPARE(win->labelStatus->text(), QStringLiteral("Updated stats"));
    auto *tabs = win->statsViewer->findChild<QTabWidget *>();
    for (int tab = 0; tab < tabs->count(); ++tab) {
        // Each tab is brought to the front and given time for its layout before the width is
        // checked, so that a page with long names has its effect.
        tabs->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        QVERIFY2(win->minimumSizeHint().width() <= 1600, qPrintable(tabs->tabText(tab)));
        QCOMPARE(win->width(), 1600);
    }
}

// Three kinds of shown text, each with a completed and a cancelled update, give six rows. The kind
// matters because the editor's own text is profiled once more after the update.
void TestMainWindow::progressTellsHowTheUpdateEnded_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("cancel");
    for (const char *shown : {"nothing", "a target file", "the editor's own text"}) {
        QTest::addRow("%s, completed", shown) << shown << false;
        QTest::addRow("%s, cancelled", shown) << shown << true;
    }
}

// The progress bar is shared by the update and the profiler. Whichever ends last, it has to show
// how the update ended: 100 when completed, 0 when stopped.
void TestMainWindow::progressTellsHowTheUpdateEnded()
{
    QFETCH(QString, shown);
    QFETCH(bool, cancel);
    win->listWidgetTarCorpus->add_files(targets);
    if (shown != QLatin1String("nothing"))
        QVERIFY(profileRow(0));
    if (shown == QLatin1String("the editor's own text")) {
        child<QTextEdit>(*win->fileProfiler, "textEdit")
            ->setPlainText(QStringLiteral("cat saw cat"));
        QTest::mouseClick(child<QPushButton>(*win->fileProfiler, "pushButtonStart"),
                          Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return !win->fileProfiler->isBusy(); }, 20000));
    }
    QTimer canceller;
    connect(&canceller, &QTimer::timeout, this, [this] {
        auto *dialog = win->findChild<QProgressDialog *>();
        if (dialog && dialog->labelText().contains("Level List Stats"))
            dialog->findChild<QPushButton *>()->click();
    });
    if (cancel)
        canceller.start(0);
    win->tabWidget->setCurrentIndex(1);
    // Clicked here rather than through updateStatistics, which waits for the profiler: the state
    // between the end of the update and the end of that second profiling is checked as well.
    QTest::mouseClick(
        win->statsViewer->findChild<QPushButton *>(QStringLiteral("pushbuttonUpdate")),
        Qt::LeftButton);
    canceller.stop();
    // The editor's own text is profiled again after the update: the bar
    // stays busy until that has ended too.
    if (win->fileProfiler->isBusy())
        QCOMPARE(win->progressBar->maximum(), 0);
    QVERIFY(QTest::qWaitFor([this] { return !win->fileProfiler->isBusy(); }, 20000));
    QTRY_COMPARE(win->labelStatus->text(),
                 cancel ? QStringLiteral("Update of the statistics stopped")
                        : QStringLiteral("Updated stats"));
    // A maximum of 100 means the busy state is over; until then the value says nothing.
    QTRY_COMPARE(win->progressBar->maximum(), 100);
    QCOMPARE(win->progressBar->value(), cancel ? 0 : 100);
}

// The status tells how the child ended: 1 comes from the window ending its process, 4 means the
// update ran to its end with the window kept, 3 that the window did not end the process, and 5
// that the preparation failed.
void TestMainWindow::closingEndsTheProcess_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("status");
    QTest::newRow("window closed") << "close" << 1;
    QTest::newRow("Quit") << "quit" << 1;
    // The question is answered Yes: the update stops, and the window closes.
    QTest::newRow("closed during an update, stopped") << "update-stop" << 1;
    // Answered No: the update runs to its end, and the window stays.
    QTest::newRow("closed during an update, kept") << "update-keep" << 4;
    // Another program destroyed the window: nothing can be asked, and the
    // process must not live on without it.
    QTest::newRow("window destroyed, unsaved text") << "destroyed" << 1;
    QTest::newRow("window destroyed during an update") << "update-destroyed" << 1;
}

void TestMainWindow::closingEndsTheProcess()
{
    // The window ends its process, so it is closed in a process of its own:
    // this test program again, running only endProcessChild.
    QFETCH(QString, how);
    QFETCH(int, status);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Tells endProcessChild which way of closing to take. The rest of the environment is passed on
    // unchanged.
    env.insert(QStringLiteral("LEXORIA_TEST_CHILD"), how);
    // The child then needs no display and opens no visible window.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("endProcessChild")});
    // Longer than the waits of 20 seconds inside the child, so that these can run out first and
    // the child can still report a status.
    QVERIFY(child.waitForFinished(60000));
    // Checked first, because the exit code has a meaning only if the child did not crash.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), status);
}

// Runs in the child process and leaves through exit in every branch, so the parent reads one
// status for what happened. init has already built the workspace and the window as for other
// tests.
void TestMainWindow::endProcessChild()
{
    const QByteArray how = qgetenv("LEXORIA_TEST_CHILD");
    if (how.isEmpty())
        QSKIP("runs inside closingEndsTheProcess only");
    // What the X server tells every client that watches a window destroyed.
    const auto destroyWindow = [this] {
        xcb_destroy_notify_event_t event {};
        event.response_type = XCB_DESTROY_NOTIFY;
        // Both fields name this window, as in a notice about the window itself. Asking for winId
        // also creates the native window if there is none yet.
        event.event = event.window = xcb_window_t(win->winId());
        long result = 0;
        QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &event,
                                                                &result);
    };
    // A question would keep the window: nobody could answer it.
    if (how.endsWith("destroyed"))
        boxes->answer = QMessageBox::Cancel;
    if (how == "destroyed") {
        win->listWidgetTarCorpus->add_files(targets);
        // A failed check ends with a status of its own: a failed test ends with 1.
        if (!profileRow(0))
            std::exit(5);
        QTextCursor cursor(child<QTextEdit>(*win->fileProfiler, "textEdit")->document());
        cursor.insertText(QStringLiteral("Unsaved. "));
        // Without unsaved text the case would not show that a destroyed window ends the process
        // even though there is something to ask about.
        if (!win->fileProfiler->hasUnsavedText())
            std::exit(5);
        destroyWindow();
    } else if (how.startsWith("update-")) {
        // Set before the update starts, since the question comes up in the middle of it. For the
        // destroyed window Cancel would keep it open, so the expected end shows that no answer was
        // needed.
        boxes->answer = how == "update-stop" ? QMessageBox::Yes
            : how == "update-destroyed"      ? QMessageBox::Cancel
                                             : QMessageBox::No;
        win->listWidgetTarCorpus->add_files(targets);
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [this, &closer, &how, &destroyWindow] {
            auto *dialog = win->findChild<QProgressDialog *>();
            if (dialog && dialog->labelText().contains("Level List Stats")) {
                // Stopped first, because close() asks a question and runs an event loop meanwhile,
                // in which the timer would fire again and close a second time.
                closer.stop();
                if (how == "update-destroyed")
                    destroyWindow();
                else
                    win->close();
            }
        });
        closer.start(0);
        // Returns here only if the window did not end the process during the update; the timer
        // above acts while this call is running.
        updateStatistics();
        // Status 4 needs both: exactly one question about stopping, and a full table with a
        // header, two texts and the total. Otherwise the run falls through to status 3.
        if (boxes->texts.size() == 1 && boxes->texts.first().contains("Stop the update")
            && win->statsViewer->tableView(0)->getContentsRows().size() == 4)
            std::exit(4);
    } else if (how == "quit") {
        win->actionQuit->trigger();
    } else {
        win->close();
    }
    // Still here: the window did not end the process. A status of its own,
    // since a failed test would also end this program with 1.
    std::exit(3);
}

// Creates a full QApplication, which the widgets need, and passes on the command line, so that the
// child can be told to run a single test function.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
