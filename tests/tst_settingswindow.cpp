// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoxCloser.h"
#include "ListWidgetDragDrop.h"
#include "MainWindow.h"
#include "SettingsStore.h"
#include "TestSupport.h"
#include "widget_CoverageViewers.h"
#include "widget_FileProfiler.h"
#include "widget_SettingsWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <functional>

namespace {

// Clicks a row of the panel list as a mouse does.
void clickRow(SettingsWindow &window, int row)
{
    // The rectangle that visualItemRect() returns is in the viewport's coordinates, so the click
    // goes to the viewport and not to the list. The row must exist, as item() gives null for any
    // other. Setting the current row would not do instead: the page follows the click, as
    // arrowKeysDoNotSwitchThePage() shows.
    QListWidget *list = window.listWidget;
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

} // namespace

// Tests the settings window in two ways: alone, against the static Settings store, and through the
// main window's actions, where a change also has to reach the tables, the shown text and the
// settings files. The store is shared by all tests, so cleanup() puts it back to its defaults
// after each data row. The main window is not made by init(): a test builds it itself once the
// settings it needs are in place. Dialogs are answered by a hook that has to be set before the
// action that opens them is triggered.
class TestSettingsWindow : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls these two around every data row and not just around every test, so each row
    // gets its own workspace and starts from default settings.
    void init();
    void cleanup();

    // QtTest pairs a slot with its table by name: the one ending in _data fills the rows for the
    // slot of the same name without that ending, so both have to be renamed together.
    void showsTheStore_data();
    void showsTheStore();
    void okStoresTheChoices_data();
    void okStoresTheChoices();
    void closingWithoutOkKeepsTheValues_data();
    void closingWithoutOkKeepsTheValues();
    void arrowKeysDoNotSwitchThePage();
    void badTokenDefinitionKeepsTheDialogOpen_data();
    void badTokenDefinitionKeepsTheDialogOpen();
    void globalSettingsClearsTheView();
    void onlyWhatTheKeysAffectIsRebuilt_data();
    void onlyWhatTheKeysAffectIsRebuilt();
    void settingsOpenWhileATextIsWritten_data();
    void settingsOpenWhileATextIsWritten();
    void wordSettingsMatchAFreshStart_data();
    void wordSettingsMatchAFreshStart();

    void exportRestartImport();
    void loadingRestoresFilesByFolder();
    void cancelledOrMissingFiles();
    void badFileFallsBackAndStillLoads();
    void brokenDefaultFileSaysSoOnce_data();
    void brokenDefaultFileSaysSoOnce();
    void unwritableFileIsReported();
    void loadDefaultSettings();

private:
    void restart();
    // Double-clicks the only target and waits for its figures.
    void showFirstTarget();
    // What the shown text's figures and the level tables say.
    QStringList figures() const;
    // A list and a target whose words differ by case: the fixture of a
    // change of the case setting or of the token definition.
    void openListAndTarget();
    // Whether the level tables hold the list's word as a start with the
    // settings that `how` ("case" or "tokens") changed builds them.
    bool tablesFollowTheSettings(const QString &how) const;

    // The order matters for destruction: members go in reverse, so the window would go before the
    // box closer and the workspace that it works with, the same order that cleanup() uses.
    std::unique_ptr<TestWorkspace> ws;
    // Message boxes leave their wording in `texts`, which the tests compare, and other dialogs are
    // handed to `onDialog`, where a test presses the buttons.
    std::unique_ptr<BoxCloser> modals;
    // Null until a test builds it, and null again after cleanup().
    std::unique_ptr<App::MainWindow> win;
};

void TestSettingsWindow::init()
{
    // No window is made here, since many tests need only the dialog and others must set the store
    // before the main window is constructed.
    ws = std::make_unique<TestWorkspace>();
    modals = std::make_unique<BoxCloser>();
}

void TestSettingsWindow::cleanup()
{
    // The window goes first, while its files, its database and the box closer still exist. The
    // store is static and outlives the test, so it is reset last, when no window is left that
    // could react or write to it.
    win.reset();
    modals.reset();
    ws.reset();
    Settings::restoreDefaults();
}

// The store back at its defaults and a new window, as after a restart.
void TestSettingsWindow::restart()
{
    // The old window has to be gone before the store changes under it and before a second one
    // opens the same database file.
    win.reset();
    Settings::restoreDefaults();
    // Set after restoreDefaults(), so that the reset cannot replace the workspace's path. It is
    // the same file as before, so a restart meets the tables that the previous window left.
    Settings::DB_PATH = ws->path("database.db");
    // With no level lists, master list or ignore list named, the new window holds just what the
    // test adds to it.
    Settings::LEVEL_LISTS.clear();
    Settings::MASTER_LIST.clear();
    Settings::IGNORE_LIST_PATH.clear();
    win = std::make_unique<App::MainWindow>();
}

void TestSettingsWindow::showsTheStore_data()
{
    // The first two columns go straight into the store, and the third is the stored tab number.
    // The last row uses 5 to show that any number but 0 selects the statistics viewer.
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<bool>("showLevels");
    QTest::addColumn<int>("tab");
    QTest::newRow("defaults") << true << false << 0;
    QTest::newRow("the other way") << false << true << 1;
    QTest::newRow("another tab number") << true << false << 5;
}

void TestSettingsWindow::showsTheStore()
{
    QFETCH(bool, ignoreCase);
    QFETCH(bool, showLevels);
    QFETCH(int, tab);
    // The blanks around the expression must come back unchanged, so the dialog may not trim what
    // it shows.
    Settings::TOKEN_DEFINITION = QStringLiteral(" [a-z]+ ");
    Settings::IGNORE_CASE = ignoreCase;
    Settings::SHOW_LEVELS = showLevels;
    Settings::DEFAULT_TAB = tab;
    // Built after the store is filled and never shown: the values have to be in the controls when
    // the constructor returns.
    SettingsWindow window;
    QCOMPARE(window.objectName(), QStringLiteral("Form"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Global Settings"));
    QCOMPARE(window.lineEditTokenDefinition->text(), QStringLiteral(" [a-z]+ "));
    QCOMPARE(window.radioButtonCaseInsensitive->isChecked(), ignoreCase);
    QCOMPARE(window.radioButtonCaseSensitive->isChecked(), !ignoreCase);
    QCOMPARE(window.radioButtonHighlightListWords->isChecked(), showLevels);
    QCOMPARE(window.radioButtonHighlightNonListWords->isChecked(), !showLevels);
    // Only 0 means the file profiler. With 5 this button is off and the statistics viewer's is on,
    // so one of the two is checked whatever number is stored.
    QCOMPARE(window.radioButtonFileProfiler->isChecked(), tab == 0);
    QCOMPARE(window.radioButtonStatisticsViewer->isChecked(), tab != 0);
    // No panel has been clicked yet, so there is no remembered row and the first page is open.
    QCOMPARE(window.stackedWidget->currentIndex(), 0);
    QCOMPARE(window.listWidget->currentRow(), 0);
}

void TestSettingsWindow::okStoresTheChoices_data()
{
    // The first column is the object name of the button to click; the others are what the store
    // must hold after OK.
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<bool>("showLevels");
    QTest::addColumn<int>("tab");
    QTest::newRow("case sensitive") << "radioButtonCaseSensitive" << false << false << 0;
    QTest::newRow("case insensitive") << "radioButtonCaseInsensitive" << true << false << 0;
    QTest::newRow("list words") << "radioButtonHighlightListWords" << true << true << 0;
    QTest::newRow("statistics viewer") << "radioButtonStatisticsViewer" << true << false << 1;
    QTest::newRow("file profiler") << "radioButtonFileProfiler" << true << false << 0;
}

void TestSettingsWindow::okStoresTheChoices()
{
    QFETCH(QString, button);
    QFETCH(bool, ignoreCase);
    QFETCH(bool, showLevels);
    QFETCH(int, tab);
    // Starting from 1 makes the file profiler's rows prove something: the store has to go from 1
    // to 0.
    Settings::DEFAULT_TAB = 1;
    // Case is ignored by default, so for this row the store is turned round first. Otherwise the
    // click would select what is already selected.
    if (button == QLatin1String("radioButtonCaseInsensitive"))
        Settings::IGNORE_CASE = false;
    {
        // The block destroys this window before the store is checked, so the values compared are
        // those that outlast the dialog.
        SettingsWindow window;
        window.show();
        // Found by object name, so the names in the data table must match those that the window
        // gives its buttons.
        window.findChild<QRadioButton *>(button)->click();
        // Typed text is kept exactly, blanks included.
        window.lineEditTokenDefinition->clear();
        // The keys are added to what the field holds, so it has to be cleared first.
        QTest::keyClicks(window.lineEditTokenDefinition, QStringLiteral(" \\w+ "));
        // In every row but the statistics viewer's, the expected tab is 0 while the dialog opens
        // with 1, so the other button has to be clicked.
        if (button != QLatin1String("radioButtonStatisticsViewer"))
            window.radioButtonFileProfiler->click();
        window.buttonBox->button(QDialogButtonBox::Ok)->click();
        QVERIFY(!window.isVisible());
    }
    QCOMPARE(Settings::TOKEN_DEFINITION, QStringLiteral(" \\w+ "));
    QCOMPARE(Settings::IGNORE_CASE, ignoreCase);
    QCOMPARE(Settings::SHOW_LEVELS, showLevels);
    QCOMPARE(Settings::DEFAULT_TAB, tab);

    // The next opening shows what OK stored.
    SettingsWindow again;
    // A second window reads the store afresh, so the button is checked here only if OK stored the
    // choice and the constructor reads it back.
    QVERIFY(again.findChild<QRadioButton *>(button)->isChecked());
}

void TestSettingsWindow::closingWithoutOkKeepsTheValues_data()
{
    // The three ways out are told apart by these words in the test; anything other than the first
    // two closes the window directly.
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close button") << "close";
}

void TestSettingsWindow::closingWithoutOkKeepsTheValues()
{
    QFETCH(QString, how);
    // If a row were remembered already, the check for row 1 at the end would not show that this
    // click stored it.
    QVERIFY(!Settings::DEFAULT_SETTING_ROW);
    {
        SettingsWindow window;
        window.show();
        // The click below is aimed at a position in the list, so the window must be on screen and
        // laid out first.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // This click is the one thing that outlives a close without OK: the page switches at once
        // and the row is kept for the next opening.
        clickRow(window, 1);
        QCOMPARE(window.stackedWidget->currentIndex(), 1);
        // Each of these choices differs from its default, so a single value stored by mistake
        // would show in the comparisons below.
        window.radioButtonCaseSensitive->click();
        window.radioButtonHighlightListWords->click();
        window.radioButtonStatisticsViewer->click();
        window.lineEditTokenDefinition->setText(QStringLiteral("x"));
        if (how == QLatin1String("cancel"))
            window.buttonBox->button(QDialogButtonBox::Cancel)->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(&window, Qt::Key_Escape);
        else
            window.close();
        QVERIFY(!window.isVisible());
    }
    // These are the defaults that the test started with, cleanup() of the previous row having
    // restored them.
    QCOMPARE(Settings::TOKEN_DEFINITION, QStringLiteral("[\\p{L}]+"));
    QCOMPARE(Settings::IGNORE_CASE, true);
    QCOMPARE(Settings::SHOW_LEVELS, false);
    QCOMPARE(Settings::DEFAULT_TAB, 0);

    // The panel clicked last is remembered.
    QCOMPARE(Settings::DEFAULT_SETTING_ROW, std::optional<int>(1));
    // Both the page and the marked row have to follow the remembered number; setting only one
    // would leave the list pointing at another page.
    SettingsWindow again;
    QCOMPARE(again.stackedWidget->currentIndex(), 1);
    QCOMPARE(again.listWidget->currentRow(), 1);
}

void TestSettingsWindow::arrowKeysDoNotSwitchThePage()
{
    SettingsWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.listWidget->setFocus();
    // The key moves the current row from 0 to 1, but the page stays at 0 and nothing is
    // remembered. A page switch tied to the current row instead of the click would fail here.
    QTest::keyClick(window.listWidget, Qt::Key_Down);
    QCOMPARE(window.listWidget->currentRow(), 1);
    QCOMPARE(window.stackedWidget->currentIndex(), 0);
    QVERIFY(!Settings::DEFAULT_SETTING_ROW);
    // The key has left row 1 current, so row 0 is clicked first and the click on row 1 is again a
    // move to another row.
    clickRow(window, 0);
    clickRow(window, 1);
    QCOMPARE(window.stackedWidget->currentIndex(), 1);
    // The same in the other direction: the row goes from 1 back to 0 while page 1, opened by the
    // click, stays.
    QTest::keyClick(window.listWidget, Qt::Key_Up);
    QCOMPARE(window.listWidget->currentRow(), 0);
    QCOMPARE(window.stackedWidget->currentIndex(), 1);
}

void TestSettingsWindow::badTokenDefinitionKeepsTheDialogOpen_data()
{
    // The message column holds a part of the expected text, because the test looks for it with
    // contains().
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << ""
                           << "The token definition is empty.";
    // The position counts characters: "[a-z+" has five, and the missing bracket is noticed at its
    // end, hence 5.
    QTest::newRow("unclosed class") << "[a-z+"
                                    << "The token definition is not a valid regular expression: "
                                       "missing terminating ] for character class at position 5.";
    // "\p{Nope}" is eight characters long and the error is noticed after its closing brace, hence
    // 8.
    QTest::newRow("unknown property") << "\\p{Nope}+"
                                      << "at position 8.";
    // The star allows zero characters, so the expression is valid but can match without taking any
    // text.
    QTest::newRow("matches the empty text") << "\\w*"
                                            << "matches the empty text";
    // A word boundary is a position and not a character, so each of its matches has length zero.
    QTest::newRow("matches between words") << "\\b"
                                           << "matches the empty text";
    // Finds no word in a text, and said nothing before it was refused.
    QTest::newRow("lookahead alone") << "(?=t)"
                                     << "matches the empty text";
}

void TestSettingsWindow::badTokenDefinitionKeepsTheDialogOpen()
{
    QFETCH(QString, definition);
    QFETCH(QString, message);
    SettingsWindow window;
    window.show();
    // A valid change is made beside the bad one. The store must not take it either: when the
    // definition is refused, OK stores nothing at all.
    window.radioButtonCaseSensitive->click();
    window.lineEditTokenDefinition->setText(definition);
    window.buttonBox->button(QDialogButtonBox::Ok)->click();
    // Retries while events are processed, as the box may be recorded only later. The count must be
    // exactly 1, so a second message would fail the test too.
    QTRY_COMPARE(modals->texts.size(), 1);
    QVERIFY2(modals->texts.first().contains(message), qPrintable(modals->texts.first()));
    QVERIFY(window.isVisible());
    QCOMPARE(Settings::TOKEN_DEFINITION, QStringLiteral("[\\p{L}]+"));
    QCOMPARE(Settings::IGNORE_CASE, true);
}

void TestSettingsWindow::showFirstTarget()
{
    // The signal is emitted by hand, so the current row is set separately, as a real double click
    // would do. The target list must not be empty, or item(0) is null.
    win->listWidgetTarCorpus->setCurrentRow(0);
    emit win->listWidgetTarCorpus->itemDoubleClicked(win->listWidgetTarCorpus->item(0));
    // Both conditions are needed. A bar left at 100 by an earlier text would satisfy the second at
    // once, and an idle profiler alone does not say that figures have arrived.
    QVERIFY(QTest::qWaitFor(
        [this] { return !win->fileProfiler->isBusy() && win->progressBar->value() == 100; },
        20000));
}

void TestSettingsWindow::openListAndTarget()
{
    // Each line of a list is one word family, with tabs between its forms. The text holds both
    // "Haus" and "haus": if case is ignored they are the same word, found twice, and if it counts
    // only the first equals the list's entry.
    win->widgetCoverageViewers->append_files(
        {ws->writeText("1_words.txt", "Haus\tHäuser\nMonday\n")});
    win->listWidgetTarCorpus->add_files({ws->writeText("t.txt", "The Haus on Monday, haus.")});
}

bool TestSettingsWindow::tablesFollowTheSettings(const QString &how) const
{
    // Only "case" makes the window case sensitive, which keeps the list's capital. A change of the
    // token definition leaves case ignored, so the table then holds "haus".
    const QString word
        = how == QLatin1String("case") ? QStringLiteral("Haus") : QStringLiteral("haus");
    // COLLATE BINARY compares byte by byte, so "Haus" and "haus" are told apart whatever collation
    // the column has. Exactly one row is expected: none means that the tables are still the old
    // ones, and two that rows were added without removing the earlier ones.
    return ws->db
               ->scalar(
                   QStringLiteral("SELECT COUNT(*) FROM level_lists WHERE type = ? COLLATE BINARY"),
                   {word})
               .toInt()
        == 1;
}

QStringList TestSettingsWindow::figures() const
{
    // Everything is turned into plain strings in a fixed order: the coverage rows, the token
    // label, then the level tables. Two states can thus be compared with one ==, and a failing
    // comparison names the first line that differs.
    QStringList shown;
    CoverageViewers &panel = *win->widgetCoverageViewers;
    // This is a copy, so appending the three other rows does not change the panel's own list. The
    // level lists come first, which is why first() of the result is the first list's row.
    QList<CoverageViewer *> rows = panel.reflist_viewers;
    rows << panel.ignore_viewer << panel.outlist_viewer << panel.total_viewer;
    for (const CoverageViewer *row : rows) {
        QStringList words;
        for (const CoverageViewer::Entry &entry : row->content)
            words << QStringLiteral("%1 %2").arg(entry.first).arg(entry.second);
        // Sorted so that only the words and their counts matter, not the order in which the row
        // happens to hold them.
        words.sort();
        shown << QString::number(row->exactValue(), 'f', 6) + QStringLiteral(": ")
                + words.join(QStringLiteral(", "));
    }
    shown
        << win->fileProfiler->findChild<QLabel *>(QStringLiteral("labelTargetFileTokens"))->text();
    // The path is taken from the store, so this reads the database that the current window was
    // started with.
    SqliteConnection db(Settings::DB_PATH);
    // Without ORDER BY, SQLite may return rows in any order, and equal tables could then compare
    // as different.
    for (const Row &row : db.query(QStringLiteral(
             "SELECT type, headword, list_id FROM level_lists ORDER BY type, list_id")))
        shown << QStringLiteral("%1 %2 %3")
                     .arg(row.value(QStringLiteral("type")).toString(),
                          row.value(QStringLiteral("headword")).toString(),
                          row.value(QStringLiteral("list_id")).toString());
    return shown;
}

void TestSettingsWindow::wordSettingsMatchAFreshStart_data()
{
    // Both directions are tested, as a change to case sensitive must bring the capitals back into
    // the tables and the opposite change must fold them.
    QTest::addColumn<bool>("ignoreCaseBefore");
    QTest::newRow("case insensitive, then sensitive") << true;
    QTest::newRow("case sensitive, then insensitive") << false;
}

void TestSettingsWindow::wordSettingsMatchAFreshStart()
{
    // Capitals that a case setting decides about: German nouns, a name, "I"
    // (and one beyond ASCII, which the tables' matching does not fold).
    QFETCH(bool, ignoreCaseBefore);
    // The files are written once and used by both starts, so the setting is the only thing that
    // differs. In the text "Haus" stands twice and "haus" once: three hits if case is ignored, two
    // if it counts.
    const QString list = ws->writeText("1_words.txt", "Haus\tHäuser\nMonday\nI\nÖl\n");
    // The text has "um" and "Um" once each, so the ignore list's share depends on the setting too.
    const QString ignore = ws->writeText("ignore.txt", "Um\n");
    const QString text = ws->writeText(
        "t.txt", "I saw the Haus on Monday, um, Um. Haus haus MONDAY i Häuser. Öl öl.");
    // Unlike restart(), this names the lists in the store before the window is built, so the
    // window loads them itself as in a normal start. The text is not shown yet; showFirstTarget()
    // has to follow.
    const auto start = [&](bool ignoreCase) {
        win.reset();
        Settings::restoreDefaults();
        Settings::DB_PATH = ws->path("database.db");
        Settings::LEVEL_LISTS = QStringList {list};
        Settings::MASTER_LIST.clear();
        Settings::IGNORE_LIST_PATH = ignore;
        Settings::IGNORE_CASE = ignoreCase;
        win = std::make_unique<App::MainWindow>();
        win->listWidgetTarCorpus->add_files({text});
    };

    // Three states are compared: the old setting, the setting switched in the running window, and
    // a new window started with the switched setting. The last two must agree in every figure and
    // table row.
    start(ignoreCaseBefore);
    showFirstTarget();
    const QStringList before = figures();
    modals->onDialog = [&](QDialog *dialog) {
        // The hook gets whatever dialog opens, so the cast makes sure that it is the settings
        // window before any control is touched.
        auto *settings = qobject_cast<SettingsWindow *>(dialog);
        QVERIFY(settings);
        (ignoreCaseBefore ? settings->radioButtonCaseSensitive
                          : settings->radioButtonCaseInsensitive)
            ->click();
        settings->buttonBox->button(QDialogButtonBox::Ok)->click();
    };
    // The dialog is answered while the action runs, so the store can be checked in the next line.
    win->actionGlobal_settings->trigger();
    QCOMPARE(Settings::IGNORE_CASE, !ignoreCaseBefore);
    // The change has emptied the view, so the text has to be shown again to get figures made with
    // the new setting.
    showFirstTarget();
    const QStringList changed = figures();

    // The same files and the same database path as the first start, but with the new setting from
    // the beginning.
    start(!ignoreCaseBefore);
    showFirstTarget();
    QCOMPARE(changed, figures());
    // The setting matters for this text's figures, or the comparison proves nothing.
    QVERIFY(changed.first() != before.first());
    QVERIFY(modals->texts.isEmpty());
}

void TestSettingsWindow::globalSettingsClearsTheView()
{
    win = std::make_unique<App::MainWindow>();
    // Set by hand, so that the reset to 0 can be seen without profiling a text.
    win->set_progress_value(100);
    // Starts as the window and not as null, so the later comparison with null also proves that the
    // hook ran.
    QWidget *parent = win.get();
    modals->onDialog = [&](QDialog *dialog) {
        parent = dialog->parentWidget();
        auto *settings = qobject_cast<SettingsWindow *>(dialog);
        QVERIFY(settings);
        settings->radioButtonCaseSensitive->click();
        settings->buttonBox->button(QDialogButtonBox::Ok)->click();
    };
    win->actionGlobal_settings->trigger();
    // The settings window is opened without a parent.
    QCOMPARE(parent, nullptr);
    QCOMPARE(Settings::IGNORE_CASE, false);
    QCOMPARE(win->progressBar->value(), 0);
    QVERIFY(modals->texts.isEmpty());
}

void TestSettingsWindow::onlyWhatTheKeysAffectIsRebuilt_data()
{
    // The second column says whether the level tables and the profiles have to be built anew.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("rebuilt");
    QTest::newRow("Cancel after changing everything") << "cancel" << false;
    QTest::newRow("OK with the display settings") << "display" << false;
    QTest::newRow("a font size set in the store") << "font" << false;
    QTest::newRow("OK with the case setting") << "case" << true;
    QTest::newRow("OK with the token definition") << "tokens" << true;
}

// The shown text, its figures and the profiles stay unless a key that
// changes a figure changed; then the tables are built again and nothing
// shown describes the old ones.
void TestSettingsWindow::onlyWhatTheKeysAffectIsRebuilt()
{
    QFETCH(QString, how);
    QFETCH(bool, rebuilt);
    restart();
    openListAndTarget();
    showFirstTarget();
    const QStringList before = figures();
    const QString profile = QStringLiteral("SELECT COUNT(*) FROM profile");
    // Remembered for the case where nothing may be rebuilt. It must be above 0, or "unchanged"
    // could not be told from "emptied".
    const int profileRows = ws->db->scalar(profile).toInt();
    QVERIFY(profileRows > 0);
    QCOMPARE(win->listWidgetTarCorpus->currentRow(), 0);

    modals->onDialog = [&](QDialog *dialog) {
        auto *settings = qobject_cast<SettingsWindow *>(dialog);
        QVERIFY(settings);
        QDialogButtonBox::StandardButton button = QDialogButtonBox::Ok;
        // All of these would lead to a rebuild or a new display if stored, so Cancel has to drop
        // every one.
        if (how == QLatin1String("cancel")) {
            settings->radioButtonCaseSensitive->click();
            settings->radioButtonHighlightListWords->click();
            settings->lineEditTokenDefinition->setText(QStringLiteral("[a-z]+"));
            button = QDialogButtonBox::Cancel;
        } else if (how == QLatin1String("display")) {
            settings->radioButtonHighlightListWords->click();
            settings->radioButtonStatisticsViewer->click();
        } else if (how == QLatin1String("case")) {
            settings->radioButtonCaseSensitive->click();
        } else {
            // The new definition also takes apostrophes. The text has none and its words stay the
            // same, yet a rebuild is expected: the changed key decides, not its effect on this
            // text.
            settings->lineEditTokenDefinition->setText(QStringLiteral("[\\p{L}']+"));
        }
        settings->buttonBox->button(button)->click();
    };
    // The font size is changed directly in the store, without the dialog. The assignment is made
    // while `change` exists, and the block ends its life before anything is checked.
    if (how == QLatin1String("font")) {
        const SettingsStore::Change change;
        Settings::SYSTEM_FONT_SIZE = 20;
    } else {
        win->actionGlobal_settings->trigger();
    }
    QVERIFY(modals->texts.isEmpty());

    // After a rebuild no profile row is left, the bar is back at 0 and the figures no longer match
    // the old ones.
    if (rebuilt) {
        QCOMPARE(ws->db->scalar(profile).toInt(), 0);
        QCOMPARE(win->progressBar->value(), 0);
        QVERIFY(figures() != before);
        // The tables are those a start with the new settings builds.
        QVERIFY(tablesFollowTheSettings(how));
    } else {
        // Nothing may have moved: the same number of profile rows, the finished bar, the selected
        // target and every figure.
        QCOMPARE(ws->db->scalar(profile).toInt(), profileRows);
        QCOMPARE(win->progressBar->value(), 100);
        QCOMPARE(win->listWidgetTarCorpus->currentRow(), 0);
        QCOMPARE(figures(), before);
    }
}

void TestSettingsWindow::settingsOpenWhileATextIsWritten_data()
{
    // The same changes as in the test above, this time made while a text is still being written.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("rebuilt");
    QTest::newRow("OK with the display settings") << "display" << false;
    QTest::newRow("OK with the case setting") << "case" << true;
    QTest::newRow("OK with the token definition") << "tokens" << true;
}

// Global Settings opens while a text is written on the fetch's thread, which
// keeps the settings it started with. Tables that the change makes stale are
// rebuilt once the text is written, so that none of its rows is left beside
// tables built with the new settings.
void TestSettingsWindow::settingsOpenWhileATextIsWritten()
{
    QFETCH(QString, how);
    QFETCH(bool, rebuilt);
    restart();
    openListAndTarget();
    // Counted to show that the dialog opened once, and did so while the writing was held up.
    int dialogs = 0;
    modals->onDialog = [&](QDialog *dialog) {
        ++dialogs;
        auto *settings = qobject_cast<SettingsWindow *>(dialog);
        QVERIFY(settings);
        if (how == QLatin1String("display"))
            settings->radioButtonStatisticsViewer->click();
        else if (how == QLatin1String("case"))
            settings->radioButtonCaseSensitive->click();
        else
            settings->lineEditTokenDefinition->setText(QStringLiteral("[\\p{L}']+"));
        settings->buttonBox->button(QDialogButtonBox::Ok)->click();
    };
    // The spy has to exist before the double click, or the first of the two expected signals would
    // be missed.
    QSignalSpy progress(win->fileProfiler, &FileProfiler::signalProgress);
    {
        // The writing waits for the window's connection meanwhile.
        std::lock_guard<std::recursive_mutex> hold(win->con.mutex());
        // The mutex is recursive, so this thread can go on using the window's connection while it
        // holds the lock; only the writing thread has to wait.
        win->listWidgetTarCorpus->setCurrentRow(0);
        emit win->listWidgetTarCorpus->itemDoubleClicked(win->listWidgetTarCorpus->item(0));
        // Proves that the two really overlap. If the writing had ended already, the settings would
        // change after it and the test would check nothing new.
        QVERIFY(win->fileProfiler->isWriting());
        win->actionGlobal_settings->trigger();
        QCOMPARE(dialogs, 1);
    }
    // The end of the fetch, which the progress reports.
    QVERIFY(QTest::qWaitFor([&] { return progress.size() == 2; }, 20000));
    // The texts are passed along so that a failure shows which message came up.
    QVERIFY2(modals->texts.isEmpty(), qPrintable(modals->texts.join(QLatin1Char('\n'))));
    // The text itself stays in the view in every case; only its figures and profile depend on the
    // change.
    QCOMPARE(win->fileProfiler->plainText(), QStringLiteral("The Haus on Monday, haus."));

    const int profileRows = ws->db->scalar(QStringLiteral("SELECT COUNT(*) FROM profile")).toInt();
    // Display settings leave the tables valid, so the profile that was being written is kept and
    // counts as finished.
    if (!rebuilt) {
        QVERIFY(profileRows > 0);
        QCOMPARE(win->progressBar->value(), 100);
        return;
    }
    // The rows were written with the settings from before the change, so they have to be gone
    // again although the writing finished normally.
    QCOMPARE(profileRows, 0);
    QCOMPARE(win->progressBar->value(), 0);
    QVERIFY(tablesFollowTheSettings(how));
    // The next profile is written with the new settings.
    showFirstTarget();
    QVERIFY(ws->db->scalar(QStringLiteral("SELECT COUNT(*) FROM profile")).toInt() > 0);
}

void TestSettingsWindow::exportRestartImport()
{
    // An empty name gives the workspace folder itself.
    QDir root(ws->path(QString()));
    // Texts and lists get folders of their own because a settings file names folders, and loading
    // opens what lies in them. In a shared folder the lists would come back as texts too.
    QVERIFY(root.mkpath("texts") && root.mkpath("lists"));
    const QStringList texts {ws->writeText("texts/a.txt", "The cat sat."),
                             ws->writeText("texts/b.txt", "Dogs ran.")};
    // The numbers at the front of the names fix the order in which the lists are loaded, and with
    // it their ids: 0 for the first and 1 for the second.
    const QStringList lists {ws->writeText("lists/1_first.txt", "cat\tcats\nthe\n"),
                             ws->writeText("lists/2_second.txt", "dog\tdogs\n")};
    const QString ignore = ws->writeText("ignore.txt", "uh\n");
    // Adds "catty" to the family of "cat", a form that neither level list has, so finding it later
    // in the tables proves that the master list was applied.
    const QString master = ws->writeText("master.txt", "cat\tcats\tcatty\n");
    win = std::make_unique<App::MainWindow>();

    // One hook serves four choosers and tells them apart by caption; a caption that matches none
    // of the three gets the master list.
    win->loadFileIOGUI.dialogHook = [&](const FileIOGUI::DialogRequest &request) {
        if (request.caption == QLatin1String("Open Target file(s)"))
            return texts;
        if (request.caption == QLatin1String("Open Reference file(s)"))
            return lists;
        if (request.caption == QLatin1String("Open Ignore file(s)"))
            return QStringList {ignore};
        return QStringList {master};
    };
    win->actionOpen_TarFiles->trigger();
    win->actionOpen_RefFiles->trigger();
    win->actionOpen_IgnoreList->trigger();
    win->actionOpen_Master_List->trigger();
    // Put into the store directly, to be written to the file with the rest.
    Settings::IGNORE_LIST_EXTRAS = {QStringLiteral("um"), QStringLiteral("er")};
    modals->onDialog = [](QDialog *dialog) {
        auto *settings = qobject_cast<SettingsWindow *>(dialog);
        settings->lineEditTokenDefinition->setText(QStringLiteral("[\\p{L}']+"));
        settings->radioButtonCaseSensitive->click();
        settings->buttonBox->button(QDialogButtonBox::Ok)->click();
    };
    win->actionGlobal_settings->trigger();
    // The list view and the tab are moved away from what a restart gives, so that later they can
    // only come from the file.
    win->radioButtonInLists->setChecked(true);
    win->tabWidget->setCurrentIndex(1);

    const QString file = ws->path("custom.ini");
    QString proposed;
    win->saveSettingsFileIOGUI.dialogHook = [&](const FileIOGUI::DialogRequest &request) {
        // Keeps what the chooser was asked for, so that its caption and the proposed file name can
        // be checked after the save.
        proposed = request.caption + " " + request.directory;
        return QStringList {file};
    };
    // Drops messages from the steps before, as the next comparison expects the save's message and
    // no other.
    modals->texts.clear();
    win->actionSave_settings->trigger();
    QCOMPARE(modals->texts, QStringList {"The settings have been saved."});
    QVERIFY2(proposed.startsWith("Save Settings file ") && proposed.endsWith("/custom.ini"),
             qPrintable(proposed));

    // From here on nothing is left of the choices but the file. The next line confirms that the
    // list view is back at its default.
    restart();
    QVERIFY(win->radioButtonOutLists->isChecked());
    win->loadSettingsFileIOGUI.dialogHook = [&](const FileIOGUI::DialogRequest &request) {
        // A chooser with another caption gets an empty list, which counts as cancelled.
        return request.caption == QLatin1String("Open Settings file") ? QStringList {file}
                                                                      : QStringList();
    };
    modals->texts.clear();
    win->actionLoad_Settings->trigger();
    QCOMPARE(modals->texts, QStringList {"The user settings file has been loaded."});

    QCOMPARE(win->listWidgetTarCorpus->get_file_names(), texts);
    QCOMPARE(win->labelTarFileCount->text(), QStringLiteral("2"));
    QCOMPARE(win->widgetCoverageViewers->get_file_paths(), lists);
    QCOMPARE(win->labelRefFileCount->text(), QStringLiteral("2"));
    QCOMPARE(Settings::LEVEL_LISTS, lists);
    QCOMPARE(Settings::TOKEN_DEFINITION, QStringLiteral("[\\p{L}']+"));
    QCOMPARE(Settings::IGNORE_CASE, false);
    QCOMPARE(Settings::IGNORE_LIST_PATH, ignore);
    QCOMPARE(Settings::MASTER_LIST, master);
    QCOMPARE(Settings::IGNORE_LIST_EXTRAS, QSet<QString>({"um", "er"}));
    // The path alone would not show that the file was read; its word has to be in the list.
    QVERIFY(Settings::IGNORE_LIST.contains(QStringLiteral("uh")));
    QVERIFY(win->radioButtonInLists->isChecked());
    QVERIFY(win->widgetCoverageViewers->is_in);
    QCOMPARE(win->tabWidget->currentIndex(), 1);
    // The level tables were rebuilt from the loaded lists, widened by the master list.
    QCOMPARE(ws->db->scalar("SELECT list_id FROM level_lists WHERE type = 'catty'").toInt(), 0);
    // Ids count from 0 in the order of the lists, so "catty", joined to a family of the first
    // list, has 0 and "dogs" from the second has 1.
    QCOMPARE(ws->db->scalar("SELECT list_id FROM level_lists WHERE type = 'dogs'").toInt(), 1);
}

void TestSettingsWindow::loadingRestoresFilesByFolder()
{
    QDir root(ws->path(QString()));
    // The folder of the first file in natural order is the one saved.
    QVERIFY(root.mkpath("texts") && root.mkpath("zother"));
    const QString a = ws->writeText("texts/a.txt", "one");
    const QString elsewhere = ws->writeText("zother/z.txt", "two");
    win = std::make_unique<App::MainWindow>();
    // The two texts lie in different folders, but the file keeps one folder only, so z.txt cannot
    // come back when it is loaded.
    win->listWidgetTarCorpus->add_files({a, elsewhere});
    // Makes the save write show_levels = true, which is turned round in the file below.
    win->radioButtonInLists->setChecked(true);
    const QString file = ws->path("custom.ini");
    win->saveSettingsFileIOGUI.dialogHook
        = [&](const FileIOGUI::DialogRequest &) { return QStringList {file}; };
    win->actionSave_settings->trigger();
    // The store holds true before loading, so a false afterwards must have come from the file.
    Settings::SHOW_LEVELS = true;

    // Texts added to the folder since are offered too; those of other folders are not.
    const QString b = ws->writeText("texts/b.txt", "three");
    // Lies in the saved folder but is no text file, so it must not appear among the targets.
    ws->writeText("texts/notes.csv", "x");
    QFile edit(file);
    QVERIFY(edit.open(QIODevice::ReadOnly));
    QByteArray bytes = edit.readAll();
    edit.close();
    // Guards the replacement: if the save wrote the line in another form, replace() would change
    // nothing and the test would go on with the wrong file.
    QVERIFY(bytes.contains("show_levels = true"));
    bytes.replace("show_levels = true", "show_levels = false");
    ws->writeFile("custom.ini", bytes);

    // The text shown is written meanwhile; the settings wait for it.
    QVERIFY(QTest::qWaitFor([this] { return !win->fileProfiler->isBusy(); }, 20000));
    // Called directly, without the chooser. The second argument is the name that the messages use,
    // as in "The user settings file does not exist."
    win->open_config_file(file, QStringLiteral("user settings"));
    // a.txt comes back, b.txt is new from the same folder, and z.txt and notes.csv are left out.
    QCOMPARE(win->listWidgetTarCorpus->get_file_names(), QStringList({a, b}));
    // A file with SHOW_LEVELS false switches "List Words" off.
    QVERIFY(win->radioButtonOutLists->isChecked());
    QVERIFY(!win->widgetCoverageViewers->is_in);
}

void TestSettingsWindow::cancelledOrMissingFiles()
{
    const QString text = ws->writeText("a.txt", "x");
    win = std::make_unique<App::MainWindow>();
    win->listWidgetTarCorpus->add_files({text});
    // An empty list is what a chooser gives when it is cancelled.
    const auto none = [](const FileIOGUI::DialogRequest &) { return QStringList(); };
    win->loadSettingsFileIOGUI.dialogHook = none;
    win->saveSettingsFileIOGUI.dialogHook = none;
    win->actionLoad_Settings->trigger();
    win->actionSave_settings->trigger();
    win->open_config_file(ws->path("gone.ini"), QStringLiteral("user settings"));
    // Pointed at a missing file, so that the action for the default settings meets the same case
    // as the call above.
    win->default_config_file = ws->path("gone_default.ini");
    win->actionLoad_Default_Settings->trigger();
    // Cancelling a chooser is no error: only the missing files are reported.
    QCOMPARE(modals->texts,
             QStringList({"The user settings file does not exist.",
                          "The default settings file does not exist."}));
    // Nothing was closed.
    QCOMPARE(win->listWidgetTarCorpus->get_file_names(), QStringList {text});
}

void TestSettingsWindow::badFileFallsBackAndStillLoads()
{
    QDir root(ws->path(QString()));
    QVERIFY(root.mkpath("fallback_lists"));
    const QString list = ws->writeText("fallback_lists/1.txt", "cat\n");
    win = std::make_unique<App::MainWindow>();
    // A complete default file, so the fallback itself succeeds. Its list folder holds one file, by
    // which the test can tell that this file was used.
    win->default_config_file
        = ws->writeText("default.ini",
                        QStringLiteral("[DEFAULT]\nsystem_font_name = Calibri\n"
                                       "system_font_size = 12\ntoken_definition = [\\p{L}]+\n"
                                       "ignore_case = True\ntarget_files_folder = \"%1\"\n"
                                       "level_lists_folder = \"%2\"\nignore_list_path = \"\"\n"
                                       "ignore_list_extras = []\nmaster_list = \"\"\n"
                                       "show_levels = false\ndefault_tab = 0\n")
                            .arg(ws->path("no_texts"), ws->path("fallback_lists")));
    // Starts correctly but lacks the keys after the font name, so loading fails after one value
    // has been read.
    const QString bad = ws->writeText("bad.ini", "[DEFAULT]\nsystem_font_name = X\n");
    win->open_config_file(bad, QStringLiteral("user settings"));
    // One message, and a true one: the user's file was not loaded.
    QCOMPARE(modals->texts.size(), 1);
    // Only the beginning is compared, because the error itself follows the line break.
    QVERIFY(modals->texts.at(0).startsWith(
        QLatin1String("The settings file could not be loaded. The default settings will be used "
                      "instead. See the error below.\n")));
    QCOMPARE(win->widgetCoverageViewers->get_file_paths(), QStringList {list});
    // The bad file's font name "X" must not stay behind; the fallback's value replaces it.
    QCOMPARE(Settings::SYSTEM_FONT_NAME, QStringLiteral("Calibri"));
}

void TestSettingsWindow::brokenDefaultFileSaysSoOnce_data()
{
    // The last column is the number of level lists that the window must show afterwards.
    QTest::addColumn<QString>("contents");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("lists");
    // Here the fallback is the built-in settings, so their own lists are expected.
    QTest::newRow("unreadable default file")
        << "[DEFAULT]\nsystem_font_name = X\n"
        << "The default settings file could not be loaded, so the built-in settings are used "
           "instead."
        << Settings::defaultLevelLists().size();
    // "@gone" stands for a path that is not known yet: QtTest fills the table before init() makes
    // the workspace, so the test puts the path in.
    QTest::newRow("lists that are not there")
        << "[DEFAULT]\nsystem_font_name = Calibri\nsystem_font_size = 12\n"
           "token_definition = [\\p{L}]+\nignore_case = True\ntarget_files_folder = \"\"\n"
           "level_lists_folder = \"@gone\"\nignore_list_path = \"\"\nignore_list_extras = []\n"
           "master_list = \"\"\nshow_levels = false\ndefault_tab = 0\n"
        << "level_lists_folder: @gone does not exist" << 0;
}

void TestSettingsWindow::brokenDefaultFileSaysSoOnce()
{
    QFETCH(QString, contents);
    QFETCH(QString, message);
    QFETCH(int, lists);
    // Used in both the file and the expected message, so it needs the separators that the platform
    // displays.
    const QString gone = QDir::toNativeSeparators(ws->path("gone"));
    win = std::make_unique<App::MainWindow>();
    win->default_config_file = ws->writeText("default.ini", contents.replace("@gone", gone));
    // Only messages from the load itself are to be counted.
    modals->texts.clear();
    win->actionLoad_Default_Settings->trigger();
    QCOMPARE(modals->texts.size(), 1);
    QVERIFY2(modals->texts.first().contains(message.replace("@gone", gone)),
             qPrintable(modals->texts.first()));
    // Either all the built-in lists or none, depending on whether the whole file was refused or
    // just its folder was missing.
    QCOMPARE(win->labelRefFileCount->text(), QString::number(lists));
}

void TestSettingsWindow::unwritableFileIsReported()
{
    win = std::make_unique<App::MainWindow>();
    // None of these folders is created, so the file cannot be opened for writing.
    const QString file = ws->path("no/such/folder/custom.ini");
    win->saveSettingsFileIOGUI.dialogHook
        = [&](const FileIOGUI::DialogRequest &) { return QStringList {file}; };
    win->actionSave_settings->trigger();
    QCOMPARE(modals->texts.size(), 1);
    QVERIFY2(modals->texts.first().startsWith("The settings could not be saved to " + file + ":\n"),
             qPrintable(modals->texts.first()));
    // The text must be longer than its fixed beginning, so a reason follows the colon. Its wording
    // is left open, as it can differ between systems.
    QVERIFY(modals->texts.first().size()
            > QString("The settings could not be saved to " + file + ":\n").size());
}

void TestSettingsWindow::loadDefaultSettings()
{
    // Reads the shipped default file; the lists it names are only read.
    win = std::make_unique<App::MainWindow>();
    // Both are moved away from their defaults, so that the checks at the end show that loading
    // sets them back.
    win->radioButtonInLists->setChecked(true);
    win->tabWidget->setCurrentIndex(1);
    // The switch re-profiles the editor's text; loading switches back.
    QVERIFY(QTest::qWaitFor([this] { return !win->fileProfiler->isBusy(); }));
    win->actionLoad_Default_Settings->trigger();
    // Joined into one string, so an additional message would fail the comparison and be printed
    // with it.
    QCOMPARE(modals->texts.join("\n"),
             QStringLiteral("The default settings file has been loaded."));
    QCOMPARE(win->labelRefFileCount->text(), QStringLiteral("3"));
    // The shipped file has to name the same lists, in the same order, as the built-in defaults.
    QCOMPARE(win->widgetCoverageViewers->get_file_paths(), Settings::defaultLevelLists());
    QVERIFY(win->radioButtonOutLists->isChecked());
    QCOMPARE(win->tabWidget->currentIndex(), 0);
}

// Supplies main() with an application object, which widgets need. The include after it brings in
// moc's output, required because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
