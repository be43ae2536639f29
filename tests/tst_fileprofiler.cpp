// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoxCloser.h"
#include "ElideLabel.h"
#include "GetFileProfile.h"
#include "StatsTables.h"
#include "TestTables.h"
#include "WidgetListWidgetCopyAll.h"
#include "widget_CoverageViewers.h"
#include "widget_FileProfiler.h"
#include "widget_TextEditor.h"
#include "widget_Toolbar.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

namespace {

// Keys are the levels the tables hold for a token: 0 and 1 for the two word lists, 2 for ignored
// words, 3 for words in no list. The four colours differ, so a character's colour alone tells the
// tests which level it was drawn with. QMap iterates in key order, so prepare() appends the pairs
// as 0, 1, 2, 3.
const QMap<int, QString> levelColors {
    {0, "#ff0000"}, {1, "#0000ff"}, {2, "#008000"}, {3, "#ffa500"}};

// Two lists (cat family; dog), the ignore word "um", coloured distinctly.
void prepare(TestWorkspace &ws)
{
    // The tab puts "cats" in the same list as "cat", so both come out at level 0 and "dog" at
    // level 1. Tests rely on this: in "cat cats um zebra dog zebra" two of the six tokens count
    // for the first list.
    buildTables(ws, {"cat\tcats\n", "dog\n"}, {QStringLiteral("um")});
    // Settings is shared by the whole program, and pairs already in it would otherwise stay in
    // front of the four appended here.
    Settings::level_color_pairs.clear();
    for (auto it = levelColors.begin(); it != levelColors.end(); ++it)
        Settings::level_color_pairs.append({it.key(), it.value()});
    // The call is given nothing but the connection, so the pairs have to be in Settings before it
    // runs. With the order turned round, the table would hold other colours than levelColors.
    CreateLevelColorsTable(*ws.db).start();
    CreateProfileTable(*ws.db).initialize_table();
}

// Waits until the rendering of the latest fetch is on screen.
bool waitForRendering(FileProfiler &profiler)
{
    // The spy sees only signals sent from here on, so this must be called right after the action,
    // before the event loop runs again. Called when the rendering is already done, it would wait
    // in vain for the 100.
    QSignalSpy progress(&profiler, &FileProfiler::signalProgress);
    return QTest::qWaitFor(
        [&] {
            // last() must not be called on an empty list, hence the isEmpty() check before it.
            // Both conditions are needed: a failed fetch also stops being busy, but its last
            // progress is 0, so the wait then runs out after 20 seconds and returns false.
            return !profiler.isBusy() && !progress.isEmpty()
                && progress.last().first().toInt() == 100;
        },
        20000);
}

// Opens a file in the profiler as a double-click does and waits until it is shown.
bool showFile(FileProfiler &profiler, const QString &path)
{
    // The first argument is the current row of the file list. Any row from 0 on will do here; -1
    // means that no row is current, and the call then does nothing.
    profiler.add_file_to_profile(0, path);
    return waitForRendering(profiler);
}

// The colour of every character of a document, as names ("" where unset).
QStringList colorsOf(QTextDocument *document, int from, int length)
{
    // The result has one entry per QChar, so a letter beyond the basic plane gives two. The caller
    // must keep from + length within the text, as text.at() does not accept an index past the end.
    QStringList colors;
    QTextCursor cursor(document);
    const QString text = document->toPlainText();
    for (int i = from; i < from + length; ++i) {
        // A line break ends a block: it has no character format of its own.
        if (text.at(i) == QLatin1Char('\n')) {
            colors << QString();
            continue;
        }
        // charFormat() describes the character before the cursor, so character i is read from
        // position i + 1. At the start of a block it would describe the character after the cursor
        // instead; the skipped line breaks keep that case from arising.
        cursor.setPosition(i + 1);
        const QTextCharFormat format = cursor.charFormat();
        // An unset foreground still returns a brush, whose colour would read as black. Asking for
        // the property first keeps "no colour" apart from a black that was set on purpose.
        colors << (format.hasProperty(QTextFormat::ForegroundBrush)
                       ? format.foreground().color().name()
                       : QString());
    }
    return colors;
}

// Takes the editor and looks its document up at every call, because each rendering gives the
// editor a new document and a pointer kept from before would be to the old one.
QStringList colorsOf(QTextEdit *edit, int from, int length)
{
    return colorsOf(edit->document(), from, length);
}

// Selects as a drag from left to right does: the anchor stays at from and the cursor ends at from
// + length. textCursor() hands out a copy, so nothing changes in the editor until setTextCursor()
// puts it back. A length of 0 only places the cursor.
void select(QTextEdit *edit, int from, int length)
{
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(from + length, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

// A profiler wired to a coverage panel, as the window wires them.
struct WithPanel
{
    // The lambda keeps a pointer to this struct, so the struct must stay where it was built; its
    // FileProfiler member cannot be copied, which rules out a copy of the whole. The signal
    // carries the path to show figures for, and an empty path clears them.
    explicit WithPanel(SqliteConnection &db)
        : profiler(db)
    {
        QObject::connect(
            &profiler, &FileProfiler::signalUpdateCoverage, &profiler,
            [this](const QString &path) { update_coverage_viewers(profiler, viewers, path); });
    }
    // Declared before the profiler, so the viewers exist before it can send a signal and are
    // destroyed only after it is gone.
    CoverageViewers viewers {nullptr, Settings::LEVEL_LISTS};
    FileProfiler profiler;
};

} // namespace

// headerCountsOnlyOnceCounted_data() needs the text before its definition further down. The
// declaration stands outside the unnamed namespace, as the definition does; inside it, it would
// name a different function that nobody defines.
QString longText();

// Drives the profiler, its editor and its toolbar as a user would and compares what is on screen
// with the tables behind it. Qt Test runs the private slots in the order of their declaration, and
// a slot ending in _data gives the rows for the one it is named after. Most tests build a
// TestWorkspace, fill it with prepare(), open a text and wait for the rendering, since a text is
// written and laid out on another thread. Where timing matters, a test holds the connection's
// mutex to stop that thread at a known point, or acts inside signalFirstScreen.
class TestFileProfiler : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test and before each of its data rows. Settings outlives a test, and
    // several of them change its case setting, token definition, colours or ignore words, so
    // without this their results would depend on the order they run in.
    void init() { Settings::restoreDefaults(); }

    void editorSearch_data();
    void editorSearch();
    void searchStatusLine();
    void returnInTheSearchBoxNeverEditsTheText();
    void editorUndoAndFontSize();
    void editorFontSizeOutlivesFontChanges();
    void smallerFontStopsAtAReadableSize();
    void toolbarButtonsNameTheirActions();
    void openedFileShowsExactlyWithLevelColours_data();
    void openedFileShowsExactlyWithLevelColours();
    void selectionStatistics_data();
    void selectionStatistics();
    void contextMenuEntries_data();
    void contextMenuEntries();
    void pastedIgnoreWords();
    void clearSelectedIgnoreWords();
    void unreadableFileChangesNothing();
    void guardWhileFetching();
    void listsChangedDuringFetchLeaveNoOldFigures();
    void settingsChangedDuringAWriteDoNotReachIt_data();
    void settingsChangedDuringAWriteDoNotReachIt();
    void startProfilesTheEditorsText();
    void batchKeepsTheShownText();
    void headerNamesTheOpenedText();
    void editedMarkSaysWhetherTheTextDiffersFromTheFile_data();
    void editedMarkSaysWhetherTheTextDiffersFromTheFile();
    void headerCountsOnlyOnceCounted_data();
    void headerCountsOnlyOnceCounted();
    void selectionPanelFollowsANewProfile();
    void selectionPanelBelongsToTheShownText_data();
    void selectionPanelBelongsToTheShownText();
    void failedFetchLeavesTheProgressEmpty();
    void firstScreenIsTheStartOfTheWholeText();
    void endOfTheFirstScreenLeadsToTheEndOfTheText_data();
    void endOfTheFirstScreenLeadsToTheEndOfTheText();
    void changesToTheFirstScreenAreKept_data();
    void changesToTheFirstScreenAreKept();
    void typingWhileTheTextIsColouredAgainIsKept_data();
    void typingWhileTheTextIsColouredAgainIsKept();
    void keysTypedBeforeAnOpenedTextShowsGoIntoIt_data();
    void keysTypedBeforeAnOpenedTextShowsGoIntoIt();
    void failedWriterTakesBackTheFirstScreen_data();
    void failedWriterTakesBackTheFirstScreen();
    void databaseFailuresAreReported();
    void brokenLevelColoursAreReported();
    void clearFormatAndClearAll();
    void caseSensitiveFiguresAsTheHelpTellsThem();
    void coveragePanelAndHeaderFollowTheText();
    void coverageThresholdLine_data();
    void coverageThresholdLine();
};

void TestFileProfiler::caseSensitiveFiguresAsTheHelpTellsThem()
{
    // With case kept, each figure counts as the help says: the header the
    // spellings, the selection its own spelling, the tables lower-case forms;
    // levels are given without regard to ASCII case.
    TestWorkspace ws;
    // Has to be set before the text is opened, because a text is counted with the settings that
    // hold when its profiling is asked for.
    Settings::IGNORE_CASE = false;
    prepare(ws);
    WithPanel tab(*ws.db);
    FileProfiler &profiler = tab.profiler;
    const QString path = ws.writeText("t.txt", QStringLiteral("Cat cat cat dog"));
    QVERIFY(showFile(profiler, path));
    // Cat, cat and dog are three spellings, and the text has four tokens.
    QCOMPARE(child<QLabel>(profiler, "labelTargetFileTokens")->text(),
             QStringLiteral(" (3 types, 4 tokens)"));
    select(child<QTextEdit>(profiler, "textEdit"), 0, 3);
    // Only the exact spelling "Cat" is counted, so 1 of 4 tokens is 25 percent, while the level is
    // still that of "cat" in the first list.
    QCOMPARE(child<QLabel>(profiler, "labelTextSelectionCount")->text(),
             QStringLiteral("1 (25.00%)"));
    QCOMPARE(child<QLabel>(profiler, "labelTextSelectionLevel")->text(), QStringLiteral("1"));
    // Fills the stats tables that the two queries below read; profiling alone does not.
    QVERIFY(StatsTables::build_all(*ws.db).warnings.isEmpty());
    // In lower case only cat and dog are left, hence 2 types here against 3 in the header. The
    // file goes by its name without the extension.
    QCOMPARE(ws.db->scalar("SELECT types FROM stats_input_files WHERE file_name = 't'").toInt(), 2);
    QCOMPARE(ws.db->scalar("SELECT freq FROM stats_types WHERE type = 'cat'").toInt(), 3);
}

// Checks every viewer against one small text: six tokens of five types, with cat and cats in list
// 1, dog in list 2, um ignored and zebra twice in no list.
void TestFileProfiler::coveragePanelAndHeaderFollowTheText()
{
    TestWorkspace ws;
    prepare(ws);
    WithPanel tab(*ws.db);
    FileProfiler &profiler = tab.profiler;
    CoverageViewers &viewers = tab.viewers;
    const QString path = ws.writeText("t.txt", QStringLiteral("cat cats um zebra dog zebra"));
    QVERIFY(showFile(profiler, path));
    QCOMPARE(child<QLabel>(profiler, "labelTargetFileTokens")->text(),
             QStringLiteral(" (5 types, 6 tokens)"));
    // Two of six tokens are 33.33 percent and one of six is 16.67. QCOMPARE is strict enough with
    // doubles to tell 33.33 from 33.3333, so getValue() has to return figures rounded to two
    // places.
    QCOMPARE(viewers.reflist_viewers.at(0)->getValue(), 33.33);
    QCOMPARE(viewers.reflist_viewers.at(1)->getValue(), 16.67);
    QCOMPARE(viewers.ignore_viewer->getValue(), 16.67);
    QCOMPARE(viewers.outlist_viewer->getValue(), 33.33);
    QCOMPARE(viewers.outlist_viewer->content, (QList<CoverageViewer::Entry> {{"zebra", 2}}));
    QCOMPARE(viewers.total_viewer->content.size(), 5);

    // No path: counts not known yet, so none are shown; a path with no
    // text registered has none.
    update_coverage_viewers(profiler, viewers, QString());
    QCOMPARE(child<QLabel>(profiler, "labelTargetFileTokens")->text(), QString());
    QCOMPARE(viewers.outlist_viewer->getValue(), 0.0);
    // This path was never profiled, so it has no id in the tables. That counts as a text with no
    // words, and zeros are shown, unlike with the empty path above.
    update_coverage_viewers(profiler, viewers, ws.path("unknown.txt"));
    QCOMPARE(child<QLabel>(profiler, "labelTargetFileTokens")->text(),
             QStringLiteral(" (0 types, 0 tokens)"));
}

void TestFileProfiler::editorSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    // Where the cursor stands before the click. The search starts there, so it decides whether a
    // match is found directly or only after wrapping.
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("at"); // where the selection starts
    QTest::addColumn<QString>("status");
    // Starting at 0, the search passes over the "the" inside "other" and "theme" and stops at
    // "The" at position 12, so only whole words match and case does not matter.
    QTest::newRow("whole words only") << "other theme The the"
                                      << "the" << 0 << "forward"
                                      << "The" << 12 << "";
    QTest::newRow("backward") << "the cat the dog"
                              << "the" << 15 << "backward"
                              << "the" << 8 << "";
    // With nothing in the search box the buttons step from word to word. The number is not a
    // token, so the search goes past "12" to "abc" at 6.
    QTest::newRow("empty box: next token") << "  12, abc def"
                                           << "" << 0 << "forward"
                                           << "abc" << 6 << "";
    QTest::newRow("empty box: previous token") << "abc 12 def!"
                                               << "" << 11 << "backward"
                                               << "def" << 7 << "";
    // The second "the" covers positions 11 to 13. A cursor at 12 stands inside it, so no whole
    // word is left ahead and the search goes on from the top, to 0.
    QTest::newRow("wraps to the top") << "the end of the end"
                                      << "the" << 12 << "forward"
                                      << "the" << 0 << "Search wrapped to the top";
    QTest::newRow("wraps to the bottom") << "the cat the dog"
                                         << "the" << 0 << "backward"
                                         << "the" << 8 << "Search wrapped to the bottom";
    QTest::newRow("empty box wraps") << "abc 12."
                                     << "" << 4 << "forward"
                                     << "abc" << 0 << "Search wrapped to the top";
    // Nothing selected and a position of 4 mean that the cursor stays where it was when nothing is
    // found.
    QTest::newRow("no match") << "the cat"
                              << "zebra" << 4 << "forward"
                              << "" << 4 << "not found";
    QTest::newRow("no token") << "12, 34"
                              << "" << 0 << "backward"
                              << "" << 0 << "not found";
}

void TestFileProfiler::editorSearch()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(int, start);
    QFETCH(QString, direction);
    QFETCH(QString, selected);
    QFETCH(int, at);
    QFETCH(QString, status);
    TextEditor editor;
    editor.textEdit->setPlainText(text);
    // textCursor() returns a copy, so the moved cursor has to be set on the editor, or the search
    // would start at 0 in every row.
    QTextCursor cursor = editor.textEdit->textCursor();
    cursor.setPosition(start);
    editor.textEdit->setTextCursor(cursor);
    editor.toolbar->lineEditSearch->setText(search);
    QToolButton *button = direction == "forward" ? editor.toolbar->toolButtonFind
                                                 : editor.toolbar->toolButtonFindUp;
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(editor.textEdit->textCursor().selectedText(), selected);
    // Without a selection, selectionStart() is the cursor's own position. The "not found" rows
    // thus check that the cursor has not moved.
    QCOMPARE(editor.textEdit->textCursor().selectionStart(), at);
    QCOMPARE(editor.toolbar->labelSearchStatus->text(), status);
}

void TestFileProfiler::searchStatusLine()
{
    TextEditor editor;
    editor.textEdit->setPlainText(QStringLiteral("a cat, the cat"));
    editor.show();
    editor.activateWindow();
    // Keyboard focus is given only in an active window, and whether focus stays in the search box
    // is part of what happens below.
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QLineEdit *search = editor.toolbar->lineEditSearch;
    QLabel *status = editor.toolbar->labelSearchStatus;
    // Asks the editor for its cursor at each call; a cursor fetched once would keep its old
    // selection. The matches in this text start at 2 and 11.
    const auto selectionStart = [&] { return editor.textEdit->textCursor().selectionStart(); };
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("cat"));
    QTest::keyClick(search, Qt::Key_Return);
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(selectionStart(), 11);
    QCOMPARE(status->text(), QString());

    // Return after the last match goes back to the first, and says so
    // until a search finds a match without wrapping.
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(selectionStart(), 2);
    QCOMPARE(status->text(), QStringLiteral("Search wrapped to the top"));
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(selectionStart(), 11);
    QCOMPARE(status->text(), QString());

    // A word without a match leaves no selection that would read as one;
    // changing the search text takes the message away.
    QTest::keyClick(search, Qt::Key_Backspace);
    QTest::keyClicks(search, QStringLiteral("zebra"));
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(status->text(), QStringLiteral("not found"));
    QVERIFY(!editor.textEdit->textCursor().hasSelection());
    // A search without a match tells the user in the status line only, not in a message box that
    // would have to be closed.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QTest::keyClick(search, Qt::Key_Backspace);
    QCOMPARE(status->text(), QString());
    QCOMPARE(editor.textEdit->toPlainText(), QStringLiteral("a cat, the cat"));
}

// A match is left selected in the editor. If Return moved the focus there, the next Return would
// replace the match with a line break, so the focus, the text and the search word are all checked
// after several searches in a row. The matches start at 2, 11 and 28.
void TestFileProfiler::returnInTheSearchBoxNeverEditsTheText()
{
    TextEditor editor;
    const QString text = QStringLiteral("a cat, the cat and one more cat");
    editor.textEdit->setPlainText(text);
    editor.show();
    editor.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QLineEdit *search = editor.toolbar->lineEditSearch;
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("cat"));
    const auto selectionStart = [&] { return editor.textEdit->textCursor().selectionStart(); };

    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(editor.textEdit->textCursor().selectedText(), QStringLiteral("cat"));
    QCOMPARE(selectionStart(), 2);
    QCOMPARE(QApplication::focusWidget(), search);
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(selectionStart(), 11);
    QTest::keyClick(search, Qt::Key_Enter);
    QCOMPARE(selectionStart(), 28);
    // Shift turns the search round, from the match at 28 back to the one at 11.
    QTest::keyClick(search, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(selectionStart(), 11);
    QCOMPARE(QApplication::focusWidget(), search);
    QCOMPARE(editor.textEdit->toPlainText(), text);
    QCOMPARE(search->text(), QStringLiteral("cat"));
}

void TestFileProfiler::editorFontSizeOutlivesFontChanges()
{
    TextEditor editor;
    // Differs from the 9 and 5 points set below, so a size taken over from the style sheet or the
    // widget's font would show.
    editor.set_text_edit_font_size(17);
    // The program's style sheet reaches the editor when the window is first
    // shown, after the size was set; a font change can come at any time.
    qApp->setStyleSheet(QStringLiteral("* {font-family: Sans; font-size: 9pt}"));
    editor.show();
    QApplication::processEvents();
    QCOMPARE(editor.textEdit->document()->defaultFont().pointSize(), 17);
    editor.textEdit->setFont(QFont(QStringLiteral("Serif"), 5));
    QCOMPARE(editor.textEdit->document()->defaultFont().pointSize(), 17);
    // The family follows the widget's font; only the size is the editor's own.
    QCOMPARE(editor.textEdit->document()->defaultFont().family(), editor.textEdit->font().family());
    // The style sheet belongs to the application and would reach the windows of later tests.
    // Taking it away is also one more font change, which the size has to outlive as well.
    qApp->setStyleSheet(QString());
    QCOMPARE(editor.textEdit->document()->defaultFont().pointSize(), 17);
}

void TestFileProfiler::editorUndoAndFontSize()
{
    TextEditor editor;
    QCOMPARE(editor.point_size, 12);
    editor.textEdit->setPlainText(QStringLiteral("one two"));
    QTextCursor cursor = editor.textEdit->textCursor();
    cursor.movePosition(QTextCursor::End);
    editor.textEdit->setTextCursor(cursor);
    // Characters typed in a row are joined into one undo step, and the Return ends that run. Undo
    // therefore takes back "four" as a whole and leaves the line break in place.
    QTest::keyClicks(editor.textEdit, QStringLiteral(" three"));
    QTest::keyClick(editor.textEdit, Qt::Key_Return);
    QTest::keyClicks(editor.textEdit, QStringLiteral("four"));
    QTest::mouseClick(editor.toolbar->toolButtonUndo, Qt::LeftButton);
    QCOMPARE(editor.textEdit->toPlainText(), QStringLiteral("one two three\n"));
    QTest::mouseClick(editor.toolbar->toolButtonRedo, Qt::LeftButton);
    QCOMPARE(editor.textEdit->toPlainText(), QStringLiteral("one two three\nfour"));

    select(editor.textEdit, 4, 3);
    // The selection covers "two", positions 4 to 6, so the cursor stands at 7. A font step must
    // keep it there while dropping the selection.
    const int position = editor.textEdit->textCursor().position();
    QTest::mouseClick(editor.toolbar->toolButtonFontInc, Qt::LeftButton);
    QCOMPARE(editor.point_size, 13);
    QCOMPARE(editor.textEdit->textCursor().position(), position);
    QVERIFY(!editor.textEdit->textCursor().hasSelection());
    QCOMPARE(editor.textEdit->document()->defaultFont().pointSize(), 13);
    // Text that names a size of its own follows the steps too.
    QTextCursor sized(editor.textEdit->document());
    sized.movePosition(QTextCursor::End);
    QTextCharFormat big;
    big.setFontPointSize(30);
    sized.insertText(QStringLiteral(" five"), big);
    QTest::mouseClick(editor.toolbar->toolButtonFontInc, Qt::LeftButton);
    // characterCount() includes the end of the last block, so this position is just before the
    // final "e" and the format read is that of the "v" in " five", which is text inserted at 30
    // points.
    sized.setPosition(editor.textEdit->document()->characterCount() - 2);
    // The step from 13 to 14 sets the same size everywhere. The 30 points are replaced, not raised
    // to 31.
    QCOMPARE(sized.charFormat().fontPointSize(), 14.0);
    QCOMPARE(editor.textEdit->document()->defaultFont().pointSize(), 14);
    for (const char *name :
         {"toolButtonLoad", "toolButtonFontDec", "toolButtonFontInc", "toolButtonFindDown"})
        QVERIFY2(!editor.findChild<QToolButton *>(name)->icon().isNull(), name);
}

// The size stops at 6 points. From the usual 12, six of the twenty clicks make the font smaller;
// the button is then disabled and the other fourteen do nothing. One step up enables it again.
void TestFileProfiler::smallerFontStopsAtAReadableSize()
{
    TextEditor editor;
    editor.show();
    QToolButton *smaller = editor.toolbar->toolButtonFontDec;
    for (int i = 0; i < 20; ++i)
        QTest::mouseClick(smaller, Qt::LeftButton);
    QCOMPARE(editor.point_size, 6);
    QCOMPARE(editor.textEdit->document()->defaultFont().pointSize(), 6);
    QVERIFY(!smaller->isEnabled());
    QTest::mouseClick(editor.toolbar->toolButtonFontInc, Qt::LeftButton);
    QCOMPARE(editor.point_size, 7);
    QVERIFY(smaller->isEnabled());

    // A smaller size from the settings stays as it is: no step makes it larger.
    editor.set_text_edit_font_size(4);
    // 4 is already below the limit of 6. Pulling the size up to the limit would make a step
    // towards smaller text enlarge it, so the size stays at 4.
    editor.change_text_edit_font_size(-1);
    QCOMPARE(editor.point_size, 4);
}

void TestFileProfiler::toolbarButtonsNameTheirActions()
{
    Toolbar toolbar;
    QSet<QString> tips;
    const QList<QToolButton *> buttons = toolbar.findChildren<QToolButton *>();
    // A fixed number, to be changed along with the toolbar. It also keeps the loop below from
    // passing on an empty list, should the buttons no longer be found.
    QCOMPARE(buttons.size(), 12);
    for (const QToolButton *button : buttons) {
        QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->objectName()));
        tips << button->toolTip();
    }
    // The set drops duplicates, so equal sizes mean that no two buttons share a tooltip.
    QCOMPARE(tips.size(), buttons.size());
    QCOMPARE(toolbar.toolButtonFontDec->toolTip(), QStringLiteral("Smaller Font"));
    QCOMPARE(toolbar.toolButtonLoad->toolTip(), QStringLiteral("Open Input File(s)"));
}

void TestFileProfiler::openedFileShowsExactlyWithLevelColours_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("words") << QStringLiteral("Cat um, dog zebra cats.");
    QTest::newRow("markup characters, tabs, CR LF")
        << QStringLiteral("<b>cat</b> & dog\t&amp;\r\nzebra <i>um</i>\n\n");
    // A text without a token has to be shown as well, even though no word of it gets a level.
    QTest::newRow("no tokens") << QStringLiteral("123 456\n");
    QTest::newRow("letters beyond ASCII")
        << QStringLiteral("caf\u00e9 cat \u00fcber\u2014dog \U0001D518x zebra\u2009cats");
    QTest::newRow("long line") << QString(QStringLiteral("cat dog zebra ")).repeated(3000);
    // The double space, the tab and the blank between the two zebras take the colour of the words
    // on both sides. The comma, the line break and the blanks beside "dog" do not, nor does the
    // last blank, which no token follows.
    QTest::newRow("blanks between words of one colour")
        << QStringLiteral("cat  cats\tcat, cat dog cat\ncat zebra zebra ");
}

void TestFileProfiler::openedFileShowsExactlyWithLevelColours()
{
    QFETCH(QString, text);
    TestWorkspace ws;
    prepare(ws);
    const QString path = ws.writeText(QStringLiteral("story.txt"), text);
    FileProfiler profiler(*ws.db);
    QSignalSpy coverage(&profiler, &FileProfiler::signalUpdateCoverage);
    QVERIFY(showFile(profiler, path));
    // Opening a file reports an empty path first, which clears the old figures, and then the
    // file's own path once its rendering is there.
    QCOMPARE(coverage.count(), 2);
    QCOMPARE(coverage.at(0).first().toString(), QString());
    QCOMPARE(coverage.at(1).first().toString(), path);

    QTextEdit *edit = child<QTextEdit>(profiler, "textEdit");
    QString expected = text;
    // The editor keeps line ends as single line breaks, so CR LF in the file shows as one
    // character and positions are counted that way.
    expected.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QCOMPARE(edit->toPlainText(), expected);
    QCOMPARE(child<QLabel>(profiler, "labelTargetFile")->text(), QStringLiteral("story.txt"));
    QCOMPARE(*profiler.shownPath(), path);

    // Every token has its level's colour; separators have none, except
    // blanks between two tokens of one colour, which take it.
    const QVariant id = FileHashTableManager(*ws.db).get_existing_file_id(path).value();
    // Token and separator, joined row by row in the order of the offsets, give the whole text
    // again. The loop below uses this to know each row's position in the editor.
    const Rows rows = ws.db->query(QStringLiteral("SELECT token, token_ws, level FROM profile "
                                                  "WHERE file_id = ? ORDER BY file_offset"),
                                   {id});
    static const QRegularExpression blanks(QStringLiteral("^[ \\t]+$"));
    int position = 0;
    QVector<bool> joined; // per position: a blank that took its words' colour
    for (int r = 0; r < rows.size(); ++r) {
        const QString token = rows[r]["token"].toString();
        // Inside the loop this name hides the workspace of the same name.
        const QString ws = rows[r]["token_ws"].toString();
        const QString color = levelColors.value(rows[r]["level"].toInt());
        // A row may hold an empty token, as when the text begins with a separator. Both lists are
        // then empty and equal.
        QCOMPARE(colorsOf(edit, position, token.size()),
                 QStringList(QVector<QString>(token.size(), color).toList()));
        position += token.size();
        // Keeps joined as long as the text walked so far, with false for each character of a
        // token, so that its index can be used as an editor position further down.
        while (joined.size() < position)
            joined.append(false);
        // The last row has no token after it, so r + 1 is checked before rows[r + 1] is read. A
        // row with an empty token never joins, which leaves blanks at the start of a text without
        // colour.
        const bool joins = !token.isEmpty() && r + 1 < rows.size() && blanks.match(ws).hasMatch()
            && levelColors.value(rows[r + 1]["level"].toInt()) == color;
        QCOMPARE(colorsOf(edit, position, ws.size()),
                 QStringList(QVector<QString>(ws.size(), joins ? color : QString()).toList()));
        position += ws.size();
        while (joined.size() < position)
            joined.append(joins);
    }
    // The alternative lets rows without a "cat" pass, since their text has nothing to draw in red.
    QVERIFY(edit->toHtml().contains(QStringLiteral("color:#ff0000")) || !text.contains("cat"));

    // The same text and colours as the rendering's markup gives in a rich
    // text document.
    const Rendering rendering = GetFileProfile(*ws.db).render(id);
    const Rows entries = rendering.rows();
    QString html;
    for (const Row &entry : entries)
        html += entry[QStringLiteral("entry")].toString();
    QTextDocument reference;
    // "white-space: pre" keeps tabs, runs of blanks and line breaks, which rich text would
    // otherwise fold into single blanks and so shift every position.
    reference.setHtml(QStringLiteral("<span style=\"white-space: pre; font-size: %1px;\">%2</span>")
                          .arg(child<TextEditor>(profiler, "textEditor")->point_size)
                          .arg(html));
    QCOMPARE(edit->toPlainText(), reference.toPlainText());
    // Leaves out the end of the last block, which characterCount() counts but toPlainText() does
    // not return.
    const int length = edit->document()->characterCount() - 1;
    QStringList shown = colorsOf(edit, 0, length);
    for (int i = 0; i < length && i < joined.size(); ++i) {
        // The markup colours tokens only. The blanks that took the colour of their words are
        // therefore emptied on the editor's side, or the two lists would differ exactly there.
        if (joined.at(i))
            shown[i].clear();
    }
    QCOMPARE(shown, colorsOf(&reference, 0, length));

    // The document laid out while profiling equals the one made from the
    // rendering fetched again, as a change of highlight mode does.
    const QString prebuilt = edit->toHtml();
    profiler.show_profile(rendering);
    QCOMPARE(edit->toHtml(), prebuilt);
}

void TestFileProfiler::selectionStatistics_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("canAdd");
    // "  cat The um dog zebra zebra Cat": 7 tokens; the selection is given
    QTest::newRow("two leading blanks, two words") << 0 << 9 << "cat"
                                                   << "2 (28.57%)"
                                                   << "1" << false;
    // The selection starts on the blank at 12, and "dog" itself at 13. Blanks at the edge of a
    // selection are not part of the word.
    QTest::newRow("second list") << 12 << 4 << "dog"
                                 << "1 (14.29%)"
                                 << "2" << false;
    QTest::newRow("ignored") << 10 << 2 << "um"
                             << "1 (14.29%)"
                             << "Ignored" << false;
    // Only a word in none of the lists can be added to the ignore words, so this is the one row
    // that expects the button to be enabled.
    QTest::newRow("off-list") << 17 << 5 << "zebra"
                              << "2 (28.57%)"
                              << "Out of lists" << true;
}

void TestFileProfiler::selectionStatistics()
{
    QFETCH(int, from);
    QFETCH(int, length);
    QFETCH(QString, word);
    QFETCH(QString, count);
    QFETCH(QString, level);
    QFETCH(bool, canAdd);
    TestWorkspace ws;
    prepare(ws);
    const QString path = ws.writeText("t.txt", QStringLiteral("  cat The um dog zebra zebra Cat"));
    FileProfiler profiler(*ws.db);
    QVERIFY(showFile(profiler, path));
    QCOMPARE(child<QLabel>(profiler, "labelTargetFileTokens")->text(),
             QString()); // filled by the main window
    select(child<QTextEdit>(profiler, "textEdit"), from, length);
    QCOMPARE(child<QLabel>(profiler, "labelTextSelection")->text(), word);
    QCOMPARE(child<QLabel>(profiler, "labelTextSelectionCount")->text(), count);
    QCOMPARE(child<QLabel>(profiler, "labelTextSelectionLevel")->text(), level);
    QCOMPARE(child<QPushButton>(profiler, "pushButtonIgnore")->isEnabled(), canAdd);
    if (canAdd) {
        // One click changes three places that have to agree: the set in Settings, the list on
        // screen and the level_lists table, where added ignore words have list id 2.
        QTest::mouseClick(child<QPushButton>(profiler, "pushButtonIgnore"), Qt::LeftButton);
        QVERIFY(Settings::IGNORE_LIST_EXTRAS.contains(word));
        QCOMPARE(child<WidgetListWidgetCopyAll>(profiler, "listWidgetIgnoreWords")->item(0)->text(),
                 word);
        QCOMPARE(ws.db->scalar("SELECT list_id FROM level_lists WHERE type = ?", {word}).toInt(),
                 2);
        // The shown text keeps its old colours until it is profiled again.
        QCOMPARE(colorsOf(child<QTextEdit>(profiler, "textEdit"), from, 1),
                 QStringList {"#ffa500"});
    }

    // A word absent from the text.
    child<QTextEdit>(profiler, "textEdit")->insertPlainText(QStringLiteral(" "));
    QTextCursor end = child<QTextEdit>(profiler, "textEdit")->textCursor();
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral(" absent"));
    // The cursor moved along with the text it inserted and stands at its end, and "absent" is six
    // letters long.
    select(child<QTextEdit>(profiler, "textEdit"), end.position() - 6, 6);
    // The figures come from the rows written when the text was profiled, not from the editor, so a
    // word typed since then counts as 0.
    QCOMPARE(child<QLabel>(profiler, "labelTextSelectionCount")->text(),
             QStringLiteral("0 (0.00%)"));
    QCOMPARE(child<QLabel>(profiler, "labelTextSelectionLevel")->text(),
             QStringLiteral("Out of lists"));
    // The word is in no list either, but it does not occur in the profiled text, and that keeps
    // the button disabled.
    QVERIFY(!child<QPushButton>(profiler, "pushButtonIgnore")->isEnabled());

    // The number of types is just the number of rows, whatever they hold, so one empty row is
    // enough to check the singular forms.
    profiler.show_text_file_stats(Rows(1), 1);
    QCOMPARE(child<QLabel>(profiler, "labelTargetFileTokens")->text(),
             QStringLiteral(" (1 type, 1 token)"));
    profiler.show_text_file_stats(Rows(), 0);
    QCOMPARE(child<QLabel>(profiler, "labelTargetFileTokens")->text(),
             QStringLiteral(" (0 types, 0 tokens)"));
}

void TestFileProfiler::contextMenuEntries_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("first");
    QTest::newRow("nothing selected") << 0 << 0 << "Undo";
    QTest::newRow("list word") << 0 << 3 << "Word \"cat\" is in level 1";
    QTest::newRow("ignored") << 4 << 2 << "Word \"um\" is in the ignore list";
    // The selection from 7 to the end of the text holds two words. They are offered as one entry
    // and stored together as "zebra yak".
    QTest::newRow("two words") << 7 << 9 << "Add \"zebra yak\" to ignore list";
}

void TestFileProfiler::contextMenuEntries()
{
    QFETCH(int, from);
    QFETCH(int, length);
    QFETCH(QString, first);
    TestWorkspace ws;
    prepare(ws);
    const QString path = ws.writeText("t.txt", QStringLiteral("Cat um zebra yak"));
    FileProfiler profiler(*ws.db);
    QVERIFY(showFile(profiler, path));
    select(child<QTextEdit>(profiler, "textEdit"), from, length);
    QStringList entries;
    // Must be set up before create_context_menu(), which does not return until its menu is closed.
    // The timer fires in the menu's own event loop.
    QTimer::singleShot(0, [&entries] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // If no menu opened, entries stays empty and the comparison below fails with a clear
        // difference.
        if (!menu)
            return;
        for (QAction *action : menu->actions())
            entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        // Triggered while the menu is still open, as a click would do it; the effect on the ignore
        // words is checked at the end.
        if (entries.first().startsWith(QLatin1String("Add")))
            menu->actions().first()->trigger();
        menu->close();
    });
    profiler.create_context_menu();
    QStringList expected {"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Delete", "-", "Select All"};
    // A single word can be shown in context; a selection of more cannot.
    const QString selected = QStringLiteral("Cat um zebra yak").mid(from, length).toLower();
    if (first != QLatin1String("Undo") && !selected.contains(QLatin1Char(' ')))
        expected = QStringList {first, QStringLiteral("Show \"%1\" in context").arg(selected), "-"}
            + expected;
    else if (first != QLatin1String("Undo"))
        expected = QStringList {first, "-"} + expected;
    QCOMPARE(entries, expected);
    if (first.startsWith(QLatin1String("Add")))
        QVERIFY(Settings::IGNORE_LIST_EXTRAS.contains(QStringLiteral("zebra yak")));
}

void TestFileProfiler::pastedIgnoreWords()
{
    TestWorkspace ws;
    prepare(ws);
    FileProfiler profiler(*ws.db);
    // Seven words to go through: "the" comes twice and is kept once, cat, dog and um are refused,
    // and "the" and "zebra" remain.
    QApplication::clipboard()->setText(QStringLiteral("The cat, the dog. Um zebra"));
    QTest::keyClick(child<WidgetListWidgetCopyAll>(profiler, "listWidgetIgnoreWords"), Qt::Key_V,
                    Qt::ControlModifier);
    // cat, dog and um stand in lists already.
    QCOMPARE(Settings::IGNORE_LIST_EXTRAS, (QSet<QString> {"the", "zebra"}));
    QStringList shown;
    for (int i = 0; i < child<WidgetListWidgetCopyAll>(profiler, "listWidgetIgnoreWords")->count();
         ++i)
        shown << child<WidgetListWidgetCopyAll>(profiler, "listWidgetIgnoreWords")->item(i)->text();
    QCOMPARE(shown, (QStringList {"the", "zebra"}));
    QCOMPARE(ws.db->scalar("SELECT COUNT(*) FROM level_lists WHERE list_id = 2").toInt(), 2);

    // The second round starts without extras, and the tables are built again without any list. Cat
    // and dog, refused above, are then accepted.
    Settings::IGNORE_LIST_EXTRAS.clear();
    QApplication::clipboard()->setText(QStringLiteral("The cat, the dog."));
    buildTables(ws, {});
    // Calls the handler that receives pasted data directly, so this part does not depend on the
    // key.
    profiler.addPastedIgnoreWords(QApplication::clipboard()->mimeData());
    QCOMPARE(Settings::IGNORE_LIST_EXTRAS, (QSet<QString> {"cat", "dog", "the"}));
    // The words come back in lower case, sorted and without duplicates: "b a B a" gives a and b.
    QCOMPARE(FileProfiler::convert_selection_to_list(QStringLiteral("b a B a")),
             (QStringList {"a", "b"}));
}

void TestFileProfiler::clearSelectedIgnoreWords()
{
    TestWorkspace ws;
    prepare(ws);
    FileProfiler profiler(*ws.db);
    for (const char *word : {"alpha", "beta", "gamma"})
        profiler.add_to_ignore_list_extras(QString::fromLatin1(word));
    // Items 0 and 2 have one between them that must stay. Taking out item 0 moves the rest up by
    // one, so a removal that kept using the old row numbers would miss "gamma".
    child<WidgetListWidgetCopyAll>(profiler, "listWidgetIgnoreWords")->item(0)->setSelected(true);
    child<WidgetListWidgetCopyAll>(profiler, "listWidgetIgnoreWords")->item(2)->setSelected(true);
    QTest::mouseClick(child<QPushButton>(profiler, "pushButtonIgnoreClear"), Qt::LeftButton);
    QCOMPARE(Settings::IGNORE_LIST_EXTRAS, QSet<QString> {"beta"});
    QCOMPARE(child<WidgetListWidgetCopyAll>(profiler, "listWidgetIgnoreWords")->count(), 1);
    // The words have to leave the table too, not only the list on screen, or the next profile
    // would still draw them as ignored.
    QCOMPARE(ws.db->scalar("SELECT COUNT(*) FROM level_lists WHERE list_id = 2 AND type = 'alpha'")
                 .toInt(),
             0);
}

void TestFileProfiler::unreadableFileChangesNothing()
{
    TestWorkspace ws;
    prepare(ws);
    const QString good = ws.writeText("good.txt", QStringLiteral("cat dog"));
    FileProfiler profiler(*ws.db);
    QVERIFY(showFile(profiler, good));
    const QString html = child<QTextEdit>(profiler, "textEdit")->toHtml();

    const QString gone = ws.path("gone.txt");
    // Created after the first file is shown, so it counts only what the failed attempt sends, and
    // that has to be nothing.
    QSignalSpy coverage(&profiler, &FileProfiler::signalUpdateCoverage);
    QString box;
    // The box is modal and add_file_to_profile() does not return until it is closed, so the timer
    // that reads and closes it has to be started first. Title, message and details are joined with
    // bars and compared in one go.
    QTimer::singleShot(0, [&box] {
        QWidget *modal = QApplication::activeModalWidget();
        box = modal->windowTitle() + "|" + modal->findChild<QLabel *>("labelMessage")->text() + "|"
            + modal->findChild<QTextEdit *>("textEditDetails")->toPlainText();
        modal->close();
    });
    profiler.add_file_to_profile(1, gone);
    QVERIFY2(
        box.startsWith("Warning|The following file could not be read.\nSee the error report below.|"
                       + gone + "\nException: "),
        qPrintable(box));
    QCOMPARE(coverage.count(), 0);
    QCOMPARE(child<QTextEdit>(profiler, "textEdit")->toHtml(), html);
    QCOMPARE(*profiler.shownPath(), good);

    // No current row: nothing at all.
    profiler.add_file_to_profile(-1, good);
    QVERIFY(!profiler.isBusy());
}

void TestFileProfiler::guardWhileFetching()
{
    TestWorkspace ws;
    prepare(ws);
    const QString path = ws.writeText("t.txt", QStringLiteral("cat dog"));
    FileProfiler profiler(*ws.db);
    // Writes the rows without fetching them, so that the fetch can be started separately below,
    // while the connection is held.
    profiler.set_file(path, QString());
    profiler.create_file_profile(path, QStringLiteral("cat dog"), false);
    {
        // Hold the connection so that the fetch cannot finish yet.
        std::lock_guard<std::recursive_mutex> hold(ws.db->mutex());
        profiler.get_profile();
        QVERIFY(profiler.isBusy());
        QString warning;
        // The timer runs inside the event loop of the warning box, which add_file_to_profile()
        // shows before it returns.
        QTimer::singleShot(0, [&warning] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            warning = box->windowTitle() + "|" + box->text();
            box->close();
        });
        profiler.add_file_to_profile(0, path);
        QCOMPARE(warning, QStringLiteral("Warning|Wait for the previous action to finish."));
    }
    QVERIFY(waitForRendering(profiler));
    QCOMPARE(child<QTextEdit>(profiler, "textEdit")->toPlainText(), QStringLiteral("cat dog"));
}

void TestFileProfiler::listsChangedDuringFetchLeaveNoOldFigures()
{
    TestWorkspace ws;
    prepare(ws);
    const QString path = ws.writeText("t.txt", QStringLiteral("cat dog zebra"));
    FileProfiler profiler(*ws.db);
    // Both spies exist before the file is opened, so that they also see the signals sent during
    // the call itself.
    QSignalSpy coverage(&profiler, &FileProfiler::signalUpdateCoverage);
    QSignalSpy progress(&profiler, &FileProfiler::signalProgress);
    {
        // Hold the connection so that the fetch is still running when the
        // lists change.
        std::lock_guard<std::recursive_mutex> hold(ws.db->mutex());
        profiler.add_file_to_profile(0, path);
        QVERIFY(profiler.isBusy());
        profiler.levels_changed();
    }
    // Waits for two progress signals, the start and the end. waitForRendering() is no use here,
    // since this fetch ends at 0 and never reaches 100.
    QVERIFY(QTest::qWaitFor([&] { return !profiler.isBusy() && progress.size() >= 2; }, 20000));
    QCOMPARE(child<QTextEdit>(profiler, "textEdit")->toPlainText(),
             QStringLiteral("cat dog zebra"));
    // Only the empty-path report that opening a file makes: the rendering of
    // the old lists fills nothing, shows no level colour and ends at 0.
    QCOMPARE(coverage.count(), 1);
    QCOMPARE(coverage.first().first().toString(), QString());
    // 13 is the length of "cat dog zebra", so every character is checked, the blanks included.
    const QStringList colors = colorsOf(child<QTextEdit>(profiler, "textEdit"), 0, 13);
    for (const QString &color : colors)
        QVERIFY2(!levelColors.values().contains(color), qPrintable(color));
    QCOMPARE(progress.last().first().toInt(), 0);

    // The next fetch is an ordinary one again.
    QVERIFY(showFile(profiler, path));
    QCOMPARE(coverage.last().first().toString(), path);
    QCOMPARE(colorsOf(child<QTextEdit>(profiler, "textEdit"), 0, 3),
             QStringList({"#ff0000", "#ff0000", "#ff0000"}));
}

void TestFileProfiler::settingsChangedDuringAWriteDoNotReachIt_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("case setting") << QStringLiteral("case");
    QTest::newRow("token definition") << QStringLiteral("tokens");
}

// A text is written on the fetch's thread with the settings of the moment
// it was asked for; a change of the store meanwhile is for the next one.
void TestFileProfiler::settingsChangedDuringAWriteDoNotReachIt()
{
    QFETCH(QString, change);
    TestWorkspace ws;
    prepare(ws);
    const QString path = ws.writeText("t.txt", QStringLiteral("Cat cat dog"));
    WithPanel tab(*ws.db);
    FileProfiler &profiler = tab.profiler;
    {
        // Hold the connection so that the writing has not begun when the
        // store changes.
        std::lock_guard<std::recursive_mutex> hold(ws.db->mutex());
        profiler.add_file_to_profile(0, path);
        // Makes sure that the change below comes while the text is still being written, not later
        // while it is being fetched.
        QVERIFY(profiler.isWriting());
        if (change == QLatin1String("case"))
            Settings::IGNORE_CASE = false;
        else
            Settings::TOKEN_DEFINITION = QStringLiteral("[a-z]+");
    }
    QVERIFY(waitForRendering(profiler));
    QStringList rows;
    // The row at offset 0 is not one of the three words and is left out. Sorting by rowid gives
    // the rows in the order they were written.
    for (const Row &row : ws.db->query(QStringLiteral(
             "SELECT token, level FROM profile WHERE file_offset != 0 ORDER BY rowid")))
        rows << row.at(0).toString() + QLatin1Char('|') + row.at(1).toString();
    // Whole words, as when the writing was asked for, and counted with case
    // ignored: the figures counted while the rows were written.
    QCOMPARE(rows, (QStringList {"Cat|0", "cat|0", "dog|1"}));
    // With case ignored, Cat and cat are one type, which makes 2. Had the changed setting been
    // used, there would be 3.
    QCOMPARE(child<QLabel>(profiler, "labelTargetFileTokens")->text(),
             QStringLiteral(" (2 types, 3 tokens)"));
}

void TestFileProfiler::startProfilesTheEditorsText()
{
    TestWorkspace ws;
    prepare(ws);
    FileProfiler profiler(*ws.db);
    // The editor is still empty. Start has to work on that too and end in a finished rendering.
    QTest::mouseClick(child<QPushButton>(profiler, "pushButtonStart"), Qt::LeftButton);
    QVERIFY(waitForRendering(profiler));
    // The pseudo path of the editor's own text stays internal.
    QCOMPARE(child<QLabel>(profiler, "labelTargetFile")->text(), QStringLiteral("Untitled"));
    QCOMPARE(child<QTextEdit>(profiler, "textEdit")->toPlainText(), QString());

    child<QTextEdit>(profiler, "textEdit")->setPlainText(QStringLiteral("zebra cat"));
    QTest::mouseClick(child<QPushButton>(profiler, "pushButtonStart"), Qt::LeftButton);
    QVERIFY(waitForRendering(profiler));
    // In "zebra cat" the letters of "cat" stand at 6 to 8.
    QCOMPARE(colorsOf(child<QTextEdit>(profiler, "textEdit"), 6, 3),
             (QStringList {"#ff0000", "#ff0000", "#ff0000"}));
    // Each rendering replaces the editor's document; the old ones go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(child<QTextEdit>(profiler, "textEdit")
                 ->findChildren<QTextDocument *>(QString(), Qt::FindDirectChildrenOnly)
                 .size(),
             1);
    // Three rows for two words: each word has one, and the row at offset 0 comes on top.
    QCOMPARE(
        ws.db->scalar("SELECT COUNT(*) FROM profile WHERE file_id = 'viewer_inline_data'").toInt(),
        3);

    // A file from disk replaces the editor's own text in the tables.
    QVERIFY(showFile(profiler, ws.writeText("f.txt", QStringLiteral("dog"))));
    QCOMPARE(
        ws.db->scalar("SELECT COUNT(*) FROM profile WHERE file_id = 'viewer_inline_data'").toInt(),
        0);

    // An invalid token definition: a warning, and the shown text stays.
    Settings::TOKEN_DEFINITION = QStringLiteral("(");
    BoxCloser boxes;
    QSignalSpy progress(&profiler, &FileProfiler::signalProgress);
    QTest::mouseClick(child<QPushButton>(profiler, "pushButtonStart"), Qt::LeftButton);
    // The text is written on the fetch's thread: the warning comes from there.
    QVERIFY(QTest::qWaitFor([&] { return !profiler.isBusy() && progress.size() == 2; }, 20000));
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.first().contains(QStringLiteral("\"(\"")),
             qPrintable(boxes.texts.first()));
    QCOMPARE(progress.last().first().toInt(), 0);
    QCOMPARE(child<QTextEdit>(profiler, "textEdit")->toPlainText(), QStringLiteral("dog"));
}

void TestFileProfiler::batchKeepsTheShownText()
{
    TestWorkspace ws;
    prepare(ws);
    const QString shown = ws.writeText("shown.txt", QStringLiteral("cat"));
    FileProfiler profiler(*ws.db);
    QVERIFY(showFile(profiler, shown));
    QString details;
    // The box reporting unreadable files is modal and appears inside add_files_to_profile(), so
    // its details have to be read from a timer that was started before.
    QTimer::singleShot(0, [&details] {
        QWidget *modal = QApplication::activeModalWidget();
        details = modal->findChild<QTextEdit *>("textEditDetails")->toPlainText();
        modal->close();
    });
    // One readable file, one that does not exist and one whose last byte does not form valid
    // UTF-8. The two failures must not keep the first file from being profiled.
    profiler.add_files_to_profile({ws.writeText("a.txt", "dog dog"), ws.path("missing.txt"),
                                   ws.writeFile("bad.txt", "caf\xE9")});
    // Each of the two failed files takes two lines, its path and its error, and three line breaks
    // separate four lines.
    QCOMPARE(details.count(QStringLiteral("\n")), 3);
    QVERIFY(details.contains(QStringLiteral("UnicodeDecodeError: ")));
    QCOMPARE(*profiler.shownPath(), shown);
    QCOMPARE(child<QTextEdit>(profiler, "textEdit")->toPlainText(), QStringLiteral("cat"));
    // The shown file and a.txt; the two that failed leave no id behind.
    QCOMPARE(ws.db->scalar("SELECT COUNT(*) FROM file_ids").toInt(), 2);

    // The editor's own text loses its rows to a batch; once the batch is
    // over it is profiled and shown again, so that its figures are its own.
    QTest::mouseClick(child<QPushButton>(profiler, "pushButtonStart"), Qt::LeftButton);
    QVERIFY(waitForRendering(profiler));
    QCOMPARE(*profiler.shownPath(), FileHashTableManager::viewerInlineData());
    const QString last = ws.writeText("b.txt", "cat cat");
    QCOMPARE(profiler.add_files_to_profile({ws.path("a.txt"), last}), 2);
    QCOMPARE(*profiler.shownPath(), FileHashTableManager::viewerInlineData());
    // The batch has removed the rows of the editor's own text, although shownPath() still names
    // it. Until refresh_shown() is called, there are no figures for the text on screen.
    QCOMPARE(
        ws.db->scalar("SELECT COUNT(*) FROM profile WHERE file_id = 'viewer_inline_data'").toInt(),
        0);
    QSignalSpy coverage(&profiler, &FileProfiler::signalUpdateCoverage);
    // Finds that the editor's own text has lost its rows and profiles it again, hence the wait for
    // a rendering. For a shown file, further down, the same call only sends the path again.
    profiler.refresh_shown();
    QVERIFY(waitForRendering(profiler));
    QCOMPARE(coverage.last().first().toString(), FileHashTableManager::viewerInlineData());
    select(child<QTextEdit>(profiler, "textEdit"), 0, 3);
    // The editor's "cat" is the only token of its text. Figures taken from b.txt would give 2.
    QCOMPARE(child<QLabel>(profiler, "labelTextSelectionCount")->text(),
             QStringLiteral("1 (100.00%)"));
    QCOMPARE(child<QLabel>(profiler, "labelTargetFile")->text(), QStringLiteral("shown.txt"));

    // A shown file keeps its rows: its figures are sent again, nothing is fetched.
    QVERIFY(showFile(profiler, shown));
    profiler.add_files_to_profile({shown, last});
    coverage.clear();
    profiler.refresh_shown();
    QCOMPARE(coverage.size(), 1);
    QCOMPARE(coverage.first().first().toString(), shown);
    QVERIFY(!profiler.isBusy());
}

void TestFileProfiler::headerNamesTheOpenedText()
{
    TestWorkspace ws;
    prepare(ws);
    FileProfiler profiler(*ws.db);
    QLabel *name = child<QLabel>(profiler, "labelTargetFile");
    QTextEdit *edit = child<QTextEdit>(profiler, "textEdit");
    QVERIFY(showFile(profiler, ws.writeText("story.txt", QStringLiteral("the cat"))));
    QCOMPARE(name->text(), QStringLiteral("story.txt"));
    QVERIFY(!profiler.hasUnsavedText());

    // Re-profiling the unchanged text (a highlight mode or colour change)
    // keeps the name.
    profiler.create_file_profile();
    QVERIFY(waitForRendering(profiler));
    QCOMPARE(name->text(), QStringLiteral("story.txt"));
    QCOMPARE(*profiler.shownPath(), FileHashTableManager::viewerInlineData());

    // Typing marks it; profiling it again, by new colours or by Start,
    // saves nothing, so the changes stay unsaved and the mark stays.
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral(" sat"));
    QCOMPARE(name->text(), QStringLiteral("story.txt (edited)"));
    QVERIFY(profiler.hasUnsavedText());
    profiler.create_file_profile();
    QVERIFY(waitForRendering(profiler));
    QVERIFY(profiler.hasUnsavedText());
    QTest::mouseClick(child<QPushButton>(profiler, "pushButtonStart"), Qt::LeftButton);
    QVERIFY(waitForRendering(profiler));
    QCOMPARE(name->text(), QStringLiteral("story.txt (edited)"));
    QVERIFY(profiler.hasUnsavedText());
    // Both calls change only the format of the text. They must neither clear the mark nor count as
    // saving.
    profiler.clear_format();
    child<TextEditor>(profiler, "textEditor")->change_text_edit_font_size(1);
    QVERIFY(profiler.hasUnsavedText());

    // Taking the change back out leaves the text as it is on disk.
    cursor = QTextCursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    // The four characters are " sat", exactly what was inserted before.
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 4);
    cursor.removeSelectedText();
    QCOMPARE(edit->toPlainText(), QStringLiteral("the cat"));
    QVERIFY(!profiler.hasUnsavedText());

    cursor.insertText(QStringLiteral(" ran"));
    QVERIFY(profiler.hasUnsavedText());
    // Only tells the profiler that the text now stands in this file; the test writes no such file.
    // The name and the text to compare with change together, so the mark goes away.
    profiler.text_saved(ws.path("story2.txt"));
    QCOMPARE(name->text(), QStringLiteral("story2.txt"));
    QVERIFY(!profiler.hasUnsavedText());
    QTest::mouseClick(child<QPushButton>(profiler, "pushButtonStart"), Qt::LeftButton);
    QVERIFY(waitForRendering(profiler));
    QVERIFY(!profiler.hasUnsavedText());
    profiler.clear_all();
    QCOMPARE(name->text(), QString());
}

void TestFileProfiler::editedMarkSaysWhetherTheTextDiffersFromTheFile_data()
{
    // Words that the test turns into actions, carried out in order. A number after "backspace"
    // says how often the key is pressed.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("unsaved");
    QTest::newRow("typed") << QStringList {"type"} << true << true;
    QTest::newRow("typed, then undone") << QStringList {"type", "undo all"} << false << false;
    QTest::newRow("undone, then redone")
        << QStringList {"type", "undo all", "redo"} << true << true;
    // The text ends in "t", so typing it again gives the file's text back. What counts is the
    // text, not whether there were any edits.
    QTest::newRow("a letter deleted and typed again")
        << QStringList {"backspace", "type t"} << false << false;
    QTest::newRow("cut, then pasted back") << QStringList {"cut", "paste"} << false << false;
    QTest::newRow("typed, coloured again, then deleted by hand")
        << QStringList {"type", "Start", "backspace 4"} << false << false;
    QTest::newRow("typed, coloured again") << QStringList {"type", "Start"} << true << true;
    // Losing the changes was chosen: not asked about again until more come.
    QTest::newRow("typed, discarded") << QStringList {"type", "discard"} << true << false;
    QTest::newRow("typed, discarded, coloured again, typed")
        << QStringList {"type", "discard", "Start", "type t"} << true << true;
}

// The header marks the text "(edited)" exactly while it differs from the
// file, as the question before replacing it decides.
void TestFileProfiler::editedMarkSaysWhetherTheTextDiffersFromTheFile()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, edited);
    QFETCH(bool, unsaved);
    TestWorkspace ws;
    prepare(ws);
    FileProfiler profiler(*ws.db);
    QLabel *name = child<QLabel>(profiler, "labelTargetFile");
    QTextEdit *edit = child<QTextEdit>(profiler, "textEdit");
    QVERIFY(showFile(profiler, ws.writeText("story.txt", QStringLiteral("the cat sat"))));
    QTextCursor cursor = edit->textCursor();
    cursor.movePosition(QTextCursor::End);
    edit->setTextCursor(cursor);
    for (const QString &step : steps) {
        if (step == QLatin1String("type")) {
            QTest::keyClicks(edit, QStringLiteral(" now"));
        } else if (step == QLatin1String("type t")) {
            QTest::keyClicks(edit, QStringLiteral("t"));
        } else if (step.startsWith(QLatin1String("backspace"))) {
            // A plain "backspace" has no second part, and toInt() makes 0 of the empty string.
            // qMax() turns that into one key press.
            const int times = step.section(QLatin1Char(' '), 1).toInt();
            for (int i = 0; i < qMax(1, times); ++i)
                QTest::keyClick(edit, Qt::Key_Backspace);
        } else if (step == QLatin1String("undo all")) {
            // Without this check, a document that lost its undo steps would skip the loop and the
            // row would test nothing.
            QVERIFY(edit->document()->isUndoAvailable());
            while (edit->document()->isUndoAvailable())
                edit->undo();
        } else if (step == QLatin1String("discard")) {
            profiler.forget_unsaved_text();
        } else if (step == QLatin1String("redo")) {
            edit->redo();
        } else if (step == QLatin1String("cut")) {
            // Takes out "cat " and leaves the cursor at 4, so the paste that follows puts it back
            // in the same place.
            select(edit, 4, 4);
            QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
        } else if (step == QLatin1String("paste")) {
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else if (step == QLatin1String("Start")) {
            QTest::mouseClick(child<QPushButton>(profiler, "pushButtonStart"), Qt::LeftButton);
            QVERIFY(waitForRendering(profiler));
            // The rendering has given the editor a new document, so the cursor is fetched again
            // and moved to the end for the next step.
            cursor = edit->textCursor();
            cursor.movePosition(QTextCursor::End);
            edit->setTextCursor(cursor);
        }
    }
    QCOMPARE(edit->toPlainText() != QStringLiteral("the cat sat"), edited);
    QCOMPARE(name->text(),
             edited ? QStringLiteral("story.txt (edited)") : QStringLiteral("story.txt"));
    QCOMPARE(profiler.hasUnsavedText(), unsaved);
}

void TestFileProfiler::headerCountsOnlyOnceCounted_data()
{
    QTest::addColumn<QString>("content"); // null: a file that cannot be read
    QTest::addColumn<QString>("counted");
    QTest::newRow("words") << QStringLiteral("cat dog cat") << " (2 types, 3 tokens)";
    QTest::newRow("no words") << QStringLiteral("123, 456") << " (0 types, 0 tokens)";
    // Each of the 3000 lines has ten tokens, because "dog's" counts as two, "dog" and what follows
    // it, and the number at the end as none. That makes 30000 tokens of eight types.
    QTest::newRow("a long text, its first screen first")
        << longText() << " (8 types, 30000 tokens)";
    // A null string stands for a file that cannot be read. The counts expected are those of the
    // text shown before, since a failed opening changes nothing.
    QTest::newRow("unreadable") << QString() << " (1 type, 1 token)";
}

// Until a text is counted the header shows no counts, rather than zeros
// that would say the text has no words.
void TestFileProfiler::headerCountsOnlyOnceCounted()
{
    QFETCH(QString, content);
    QFETCH(QString, counted);
    TestWorkspace ws;
    prepare(ws);
    WithPanel tab(*ws.db);
    FileProfiler &profiler = tab.profiler;
    // In a shown window this small, the first screen is only a small part of the long text, so it
    // appears on its own before the rest.
    profiler.resize(600, 300);
    profiler.show();
    QLabel *counts = child<QLabel>(profiler, "labelTargetFileTokens");
    QVERIFY(showFile(profiler, ws.writeText("before.txt", QStringLiteral("zebra"))));
    QCOMPARE(counts->text(), QStringLiteral(" (1 type, 1 token)"));

    if (content.isNull()) {
        BoxCloser boxes;
        profiler.add_file_to_profile(0, ws.path("missing.txt"));
        QCOMPARE(boxes.titles, QStringList {QStringLiteral("Warning")});
        QVERIFY(!profiler.isBusy());
        QCOMPARE(counts->text(), counted);
        return;
    }
    QStringList shownMeanwhile;
    // Runs at the moment the first screen appears, which is over by the time waitForRendering()
    // returns, so the label has to be read here.
    QObject::connect(&profiler, &FileProfiler::signalFirstScreen, &profiler,
                     [&] { shownMeanwhile << counts->text(); });
    profiler.add_file_to_profile(0, ws.writeText("t.txt", content));
    QVERIFY(profiler.isBusy());
    shownMeanwhile << counts->text();
    QVERIFY(waitForRendering(profiler));
    // The long text has about 155000 characters and is read twice, on opening and at its first
    // screen. The short ones have no separate first screen and are read once. Each reading has to
    // be empty.
    QCOMPARE(shownMeanwhile,
             QStringList(QVector<QString>(content.size() > 100000 ? 2 : 1, QString()).toList()));
    QCOMPARE(counts->text(), counted);
}

void TestFileProfiler::selectionPanelFollowsANewProfile()
{
    TestWorkspace ws;
    prepare(ws);
    FileProfiler profiler(*ws.db);
    QVERIFY(showFile(profiler, ws.writeText("t.txt", QStringLiteral("zebra cat"))));
    // Selects "zebra", the first five letters. The selection has to outlive the new profile for
    // the panel to show the word again.
    select(child<QTextEdit>(profiler, "textEdit"), 0, 5);
    QCOMPARE(child<QLabel>(profiler, "labelTextSelectionLevel")->text(),
             QStringLiteral("Out of lists"));
    QVERIFY(child<QPushButton>(profiler, "pushButtonIgnore")->isEnabled());
    QTest::mouseClick(child<QPushButton>(profiler, "pushButtonIgnore"), Qt::LeftButton);
    // The word stays at its old level until the text is profiled again;
    // then the panel shows the new one at once.
    QTest::mouseClick(child<QPushButton>(profiler, "pushButtonStart"), Qt::LeftButton);
    QVERIFY(waitForRendering(profiler));
    QCOMPARE(child<QLabel>(profiler, "labelTextSelection")->text(), QStringLiteral("zebra"));
    QCOMPARE(child<QLabel>(profiler, "labelTextSelectionLevel")->text(), QStringLiteral("Ignored"));
    // The word is in the ignore list now, so it cannot be added a second time.
    QVERIFY(!child<QPushButton>(profiler, "pushButtonIgnore")->isEnabled());
}

void TestFileProfiler::selectionPanelBelongsToTheShownText_data()
{
    QTest::addColumn<QString>("change");
    // Whether the panel keeps its word. It does when the same text is profiled again by whatever
    // way, and empties when the text it describes is gone.
    QTest::addColumn<bool>("kept");
    QTest::newRow("Start") << "Start" << true;
    QTest::newRow("new colours") << "new colours" << true;
    QTest::newRow("the same file opened again") << "same file" << true;
    QTest::newRow("another file opened") << "another file" << false;
    QTest::newRow("Close All") << "Close All" << false;
    QTest::newRow("editor emptied") << "emptied" << false;
}

void TestFileProfiler::selectionPanelBelongsToTheShownText()
{
    QFETCH(QString, change);
    QFETCH(bool, kept);
    TestWorkspace ws;
    prepare(ws);
    FileProfiler profiler(*ws.db);
    // The first word is in no list, so the ignore button is enabled. It is one of two tokens,
    // hence 50 percent.
    const QString first = ws.writeText("first.txt", QStringLiteral("zorblax cat"));
    QVERIFY(showFile(profiler, first));
    select(child<QTextEdit>(profiler, "textEdit"), 0, 7);
    QVERIFY(child<QPushButton>(profiler, "pushButtonIgnore")->isEnabled());

    if (change == QLatin1String("Start")) {
        QTest::mouseClick(child<QPushButton>(profiler, "pushButtonStart"), Qt::LeftButton);
        QVERIFY(waitForRendering(profiler));
    } else if (change == QLatin1String("new colours")) {
        profiler.create_file_profile();
        QVERIFY(waitForRendering(profiler));
    } else if (change == QLatin1String("same file")) {
        QVERIFY(showFile(profiler, first));
    } else if (change == QLatin1String("another file")) {
        QVERIFY(showFile(profiler, ws.writeText("second.txt", QStringLiteral("cat dog"))));
    } else if (change == QLatin1String("Close All")) {
        profiler.clear_all();
    } else {
        // The last case, "emptied", removes the whole text through a cursor, as selecting
        // everything and deleting it would.
        QTextCursor all(child<QTextEdit>(profiler, "textEdit")->document());
        all.select(QTextCursor::Document);
        all.removeSelectedText();
    }

    const QStringList panel {child<QLabel>(profiler, "labelTextSelection")->text(),
                             child<QLabel>(profiler, "labelTextSelectionCount")->text(),
                             child<QLabel>(profiler, "labelTextSelectionLevel")->text()};
    const QStringList expected = kept
        ? QStringList {QStringLiteral("zorblax"), QStringLiteral("1 (50.00%)"),
                       QStringLiteral("Out of lists")}
        : QStringList {QString(), QString(), QString()};
    QCOMPARE(panel, expected);
    QCOMPARE(child<QPushButton>(profiler, "pushButtonIgnore")->isEnabled(), kept);
}

void TestFileProfiler::failedFetchLeavesTheProgressEmpty()
{
    TestWorkspace ws;
    prepare(ws);
    FileProfiler profiler(*ws.db);
    QVERIFY(showFile(profiler, ws.writeText("t.txt", QStringLiteral("cat dog"))));
    // The rendering reads the level colours.
    ws.db->exec(QStringLiteral("ALTER TABLE level_colors RENAME TO gone"));
    BoxCloser boxes;
    QSignalSpy progress(&profiler, &FileProfiler::signalProgress);
    // Only fetches the rows that are there already. The text is not written again, so the failure
    // can come from the rendering alone.
    profiler.get_profile();
    QVERIFY(QTest::qWaitFor([&] { return !profiler.isBusy() && progress.size() == 2; }, 20000));
    // A fetch starts at -1 and ends at 0 when it fails, so the progress does not stay half filled.
    QCOMPARE(progress.first().first().toInt(), -1);
    QCOMPARE(progress.last().first().toInt(), 0);
    QCOMPARE(boxes.titles, QStringList {QStringLiteral("Warning")});
}

// Runs the action and returns the first line of the warning box it showed,
// at once or, for work on another thread, a little later.
static QString firstLineOfWarning(const std::function<void()> &action)
{
    QString line;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&line, &poll] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped before the box is closed, so only the first warning is read and the timer does
        // not touch a second one.
        poll.stop();
        line = box->text().section(QLatin1Char('\n'), 0, 0);
        box->close();
    });
    poll.start(0);
    action();
    // An empty line tells the caller that no warning came.
    (void)QTest::qWaitFor([&line] { return !line.isEmpty(); }, 20000);
    return line;
}

// A text of many screens: several levels, off-list words, the ignore word,
// apostrophes, a tab and non-ASCII letters on every line.
QString longText()
{
    // The line number makes every line different, so two places in the text cannot be mistaken for
    // each other. A line has 49 to 52 characters, and the whole about 155000.
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("Cat um, dog's zebra\tcats. Caf\u00e9 na\u00efve 'dog' cat %1\n")
                    .arg(i);
    return text;
}

// A long text and a profiler in a small window, shown: the text's first
// screen is much shorter than the whole.
struct LongTextInAWindow
{
    LongTextInAWindow()
    {
        // The tables and the file have to be ready before the profiler is built, so it is created
        // here in the body, through a pointer, and not as a plain member.
        prepare(ws);
        path = ws.writeText(QStringLiteral("long.txt"), text);
        profiler = std::make_unique<FileProfiler>(*ws.db);
        profiler->resize(600, 300);
        profiler->show();
        edit = child<QTextEdit>(*profiler, "textEdit");
    }

    // Declared before the profiler, which is thus destroyed first, while the database it uses is
    // still open.
    TestWorkspace ws;
    const QString text = longText();
    QString path;
    std::unique_ptr<FileProfiler> profiler;
    QTextEdit *edit = nullptr;
};

void TestFileProfiler::firstScreenIsTheStartOfTheWholeText()
{
    LongTextInAWindow shown;
    TestWorkspace &ws = shown.ws;
    const QString &text = shown.text;
    const QString &path = shown.path;
    FileProfiler &profiler = *shown.profiler;
    QTextEdit *edit = shown.edit;
    QSignalSpy coverage(&profiler, &FileProfiler::signalUpdateCoverage);
    QString firstText;
    QStringList firstColors;
    bool readOnly = true;
    int cursorAt = -1;
    int scrolledTo = -1;
    QString selected;
    QString selectedShown;
    // The lambda runs once the first screen is laid out and the rest is not. What it sees goes
    // into the locals above and is compared after the whole text has replaced the screen.
    QObject::connect(&profiler, &FileProfiler::signalFirstScreen, &profiler, [&] {
        firstText = edit->toPlainText();
        firstColors = colorsOf(edit, 0, firstText.size());
        readOnly = edit->isReadOnly();
        // The coverage panel waits for the whole text.
        QCOMPARE(coverage.count(), 1);
        // The user reads on: the view and the cursor must stay put. A word
        // selected meanwhile gets its figures once the text is written; the
        // window does not wait for them.
        edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum() / 2);
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(firstText.size() / 3);
        cursor.movePosition(QTextCursor::StartOfWord);
        cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
        selected = cursor.selectedText().toLower();
        edit->setTextCursor(cursor);
        // Read right after selecting and expected to be empty: the rows for the figures are not
        // complete yet.
        selectedShown = child<QLabel>(profiler, "labelTextSelection")->text();
        // Setting the cursor scrolls it into view, so the view is moved back to the middle before
        // its value is noted.
        edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum() / 2);
        scrolledTo = edit->verticalScrollBar()->value();
        cursorAt = cursor.position();
    });
    profiler.add_file_to_profile(0, path);
    // Busy from the start: other actions are refused meanwhile.
    QVERIFY(profiler.isBusy());
    // The warning box runs its own event loop, in which the profiling goes on. waitForRendering()
    // still sees the final 100, as its spy is made straight after.
    QCOMPARE(firstLineOfWarning([&] { profiler.create_file_profile(); }),
             QStringLiteral("Wait for the previous action to finish."));
    QVERIFY(waitForRendering(profiler));

    QVERIFY(!readOnly);
    QVERIFY(!edit->isReadOnly());
    // The first screen has to be more than a few lines and less than half the text, or the checks
    // below would say nothing about a part being replaced by the whole.
    QVERIFY(firstText.size() > 1000);
    QVERIFY(firstText.size() < text.size() / 2);
    QCOMPARE(edit->toPlainText(), text);
    QCOMPARE(edit->toPlainText().left(firstText.size()), firstText);
    QCOMPARE(colorsOf(edit, 0, firstText.size()), firstColors);
    QVERIFY(firstColors.contains(levelColors.value(0)));
    QCOMPARE(edit->textCursor().position(), cursorAt);
    QVERIFY(!selected.isEmpty());
    QCOMPARE(selectedShown, QString());
    QCOMPARE(child<QLabel>(profiler, "labelTextSelection")->text(), selected);
    QVERIFY(scrolledTo > 0);
    QCOMPARE(edit->verticalScrollBar()->value(), scrolledTo);
    QCOMPARE(coverage.count(), 2);
    QCOMPARE(coverage.last().first().toString(), path);

    // The whole text is the document that the entries give.
    const QString whole = edit->toHtml();
    const QVariant id = FileHashTableManager(*ws.db).get_existing_file_id(path).value();
    profiler.show_profile(GetFileProfile(*ws.db).render(id));
    QCOMPARE(edit->toHtml(), whole);

    // Coloured again while the reader is far beyond the first screen: the
    // view does not jump back to the start meanwhile.
    QSignalSpy firstScreens(&profiler, &FileProfiler::signalFirstScreen);
    QTextCursor end = edit->textCursor();
    end.setPosition(text.size() - 10);
    edit->setTextCursor(end);
    profiler.create_file_profile();
    QVERIFY(waitForRendering(profiler));
    QCOMPARE(firstScreens.count(), 0);
    QCOMPARE(edit->textCursor().position(), text.size() - 10);
    QCOMPARE(edit->toPlainText(), text);
}

void TestFileProfiler::endOfTheFirstScreenLeadsToTheEndOfTheText_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Ctrl+End") << true;
    QTest::newRow("the view scrolled to the bottom") << false;
}

// A reader who goes to the end while only the first screen is there is
// taken to the end of the text once it is laid out.
void TestFileProfiler::endOfTheFirstScreenLeadsToTheEndOfTheText()
{
    QFETCH(bool, byKey);
    LongTextInAWindow shown;
    FileProfiler &profiler = *shown.profiler;
    QTextEdit *edit = shown.edit;
    bool firstScreen = false;
    QObject::connect(&profiler, &FileProfiler::signalFirstScreen, &profiler, [&] {
        firstScreen = true;
        if (byKey) {
            QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
            // The cursor stands at the end of the first screen, not yet of the text; the whole
            // text has to move it on.
            QCOMPARE(edit->textCursor().position(), edit->document()->characterCount() - 1);
        } else {
            // Kept at the bottom while the first screen is laid out.
            QScrollBar *bar = edit->verticalScrollBar();
            bar->setValue(bar->maximum());
            // The editor lays text out in steps and the range grows meanwhile. Following each
            // change keeps the view at the bottom, as a reader holding the bar there would.
            QObject::connect(bar, &QScrollBar::rangeChanged, &profiler,
                             [bar](int, int maximum) { bar->setValue(maximum); });
        }
    });
    profiler.add_file_to_profile(0, shown.path);
    QVERIFY(waitForRendering(profiler));
    QVERIFY(firstScreen);
    QCOMPARE(edit->toPlainText(), shown.text);
    // True for both rows: a view left at the bottom takes the cursor to the end as well, not only
    // Ctrl+End.
    QCOMPARE(edit->textCursor().position(), shown.text.size());
    QVERIFY(edit->verticalScrollBar()->value() > 0);
    // cursorRect() is in viewport coordinates, so this says that the end of the text is really in
    // sight.
    QVERIFY(edit->viewport()->rect().contains(edit->cursorRect()));
}

void TestFileProfiler::changesToTheFirstScreenAreKept_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("edited");
    QTest::newRow("typed") << "typed" << true;
    QTest::newRow("typed at the end of the first screen") << "typed at the end" << true;
    QTest::newRow("pasted over a selection") << "pasted" << true;
    QTest::newRow("cut") << "cut" << true;
    // Nothing has changed in the end, so there must be no mark, nothing unsaved and no undo step
    // to check.
    QTest::newRow("typed, then deleted") << "typed and deleted" << false;
}

// What the user types, pastes or cuts in the first screen is in the whole
// text once it replaces the first screen, with the cursor where it was, the
// header marked, and the change one step of undo away.
void TestFileProfiler::changesToTheFirstScreenAreKept()
{
    QFETCH(QString, change);
    QFETCH(bool, edited);
    LongTextInAWindow shown;
    FileProfiler &profiler = *shown.profiler;
    QTextEdit *edit = shown.edit;
    // Begins as the file's text and receives the same change that the lambda makes in the editor,
    // so it is what the whole text has to be afterwards.
    QString expected = shown.text;
    int cursorAt = -1;
    int firstScreenEnd = -1;
    QObject::connect(&profiler, &FileProfiler::signalFirstScreen, &profiler, [&] {
        // The length of the first screen before any change. The end of the last block is counted
        // by characterCount() and taken off here.
        firstScreenEnd = edit->document()->characterCount() - 1;
        const int at = 100;
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(at);
        edit->setTextCursor(cursor);
        if (change == QLatin1String("typed")) {
            QTest::keyClicks(edit, QStringLiteral("QQQ"));
            expected.insert(at, QStringLiteral("QQQ"));
            cursorAt = at + 3;
        } else if (change == QLatin1String("typed at the end")) {
            QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(edit, QStringLiteral("QQQ"));
            // In the whole text these letters are followed by the rest of the file, so they have
            // to land inside it, not at its end.
            expected.insert(firstScreenEnd, QStringLiteral("QQQ"));
            cursorAt = firstScreenEnd + 3;
        } else if (change == QLatin1String("pasted")) {
            select(edit, at, 5);
            QApplication::clipboard()->setText(QStringLiteral("pasted words"));
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            expected.replace(at, 5, QStringLiteral("pasted words"));
            // "pasted words" has 12 characters and replaces 5; the cursor ends behind them.
            cursorAt = at + 12;
        } else if (change == QLatin1String("cut")) {
            select(edit, at, 20);
            QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
            QCOMPARE(QApplication::clipboard()->text(), shown.text.mid(at, 20));
            expected.remove(at, 20);
            cursorAt = at;
        } else {
            QTest::keyClicks(edit, QStringLiteral("QQ"));
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClick(edit, Qt::Key_Backspace);
            cursorAt = at;
        }
        // The first screen has grown or shrunk by as much as the whole text: by 3 after typing, by
        // minus 20 after the cut. Its new length is the old one plus that difference.
        QCOMPARE(edit->toPlainText(),
                 expected.left(firstScreenEnd + expected.size() - shown.text.size()));
        QCOMPARE(child<QLabel>(profiler, "labelTargetFile")->text(),
                 edited ? QStringLiteral("long.txt (edited)") : QStringLiteral("long.txt"));
    });
    profiler.add_file_to_profile(0, shown.path);
    QVERIFY(waitForRendering(profiler));
    QVERIFY(firstScreenEnd > 0);
    QCOMPARE(edit->toPlainText(), expected);
    QCOMPARE(edit->textCursor().position(), cursorAt);
    QVERIFY(!edit->textCursor().hasSelection());
    QCOMPARE(child<QLabel>(profiler, "labelTargetFile")->text(),
             edited ? QStringLiteral("long.txt (edited)") : QStringLiteral("long.txt"));
    QCOMPARE(profiler.hasUnsavedText(), edited);
    // The text beyond the first screen keeps its colours.
    QCOMPARE(colorsOf(edit, expected.lastIndexOf(QStringLiteral("Cat")), 3),
             QStringList({"#ff0000", "#ff0000", "#ff0000"}));

    // The change is one step of undo, back to the text on disk.
    if (edited) {
        edit->undo();
        QCOMPARE(edit->toPlainText(), shown.text);
        QCOMPARE(child<QLabel>(profiler, "labelTargetFile")->text(), QStringLiteral("long.txt"));
        QVERIFY(!profiler.hasUnsavedText());
    }
}

void TestFileProfiler::typingWhileTheTextIsColouredAgainIsKept_data()
{
    QTest::addColumn<bool>("atTheEnd");
    QTest::newRow("near the start, where a first screen would show") << false;
    QTest::newRow("at the end") << true;
}

// The shown text stays editable while it is written and laid out again
// (Start, a new highlight mode): what is typed meanwhile is in the coloured
// text that replaces it.
void TestFileProfiler::typingWhileTheTextIsColouredAgainIsKept()
{
    QFETCH(bool, atTheEnd);
    LongTextInAWindow shown;
    FileProfiler &profiler = *shown.profiler;
    QTextEdit *edit = shown.edit;
    QVERIFY(showFile(profiler, shown.path));
    // 100 is within the part a first screen would cover, so in that row a first screen would
    // replace the very text being typed into.
    const int at = atTheEnd ? shown.text.size() : 100;
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(at);
    edit->setTextCursor(cursor);
    QSignalSpy firstScreens(&profiler, &FileProfiler::signalFirstScreen);
    {
        // The writing waits for the connection meanwhile.
        std::lock_guard<std::recursive_mutex> hold(shown.ws.db->mutex());
        // Takes the text before the typing starts, so the letters typed below are not in what is
        // being written and have to be carried over.
        profiler.create_file_profile();
        QVERIFY(profiler.isBusy());
        QTest::keyClicks(edit, QStringLiteral("QQQ"));
    }
    QVERIFY(waitForRendering(profiler));
    // A first screen would have hidden what was typed.
    QCOMPARE(firstScreens.count(), 0);
    const QString expected = QString(shown.text).insert(at, QStringLiteral("QQQ"));
    QCOMPARE(edit->toPlainText(), expected);
    // Three letters were typed, so the cursor is three places on, in the new document as in the
    // old one.
    QCOMPARE(edit->textCursor().position(), at + 3);
    QCOMPARE(child<QLabel>(profiler, "labelTargetFile")->text(),
             QStringLiteral("long.txt (edited)"));
    QCOMPARE(colorsOf(edit, expected.lastIndexOf(QStringLiteral("Cat")), 3),
             QStringList({"#ff0000", "#ff0000", "#ff0000"}));
    // One step takes back all three letters. The colouring itself must not count as a step of its
    // own.
    edit->undo();
    QCOMPARE(edit->toPlainText(), shown.text);
    QCOMPARE(child<QLabel>(profiler, "labelTargetFile")->text(), QStringLiteral("long.txt"));
}

void TestFileProfiler::keysTypedBeforeAnOpenedTextShowsGoIntoIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("a short text") << QStringLiteral("cat dog");
    QTest::newRow("a long text, through its first screen") << longText();
}

// Between the double-click and the moment the opened text shows, the
// editor still shows the text it replaces: keys typed then wait, and go into
// the new text where its cursor is.
void TestFileProfiler::keysTypedBeforeAnOpenedTextShowsGoIntoIt()
{
    QFETCH(QString, text);
    TestWorkspace ws;
    prepare(ws);
    FileProfiler profiler(*ws.db);
    profiler.resize(600, 300);
    profiler.show();
    QTextEdit *edit = child<QTextEdit>(profiler, "textEdit");
    QVERIFY(showFile(profiler, ws.writeText("before.txt", QStringLiteral("zebra"))));
    // At 0, where typing would go straight into "zebra" if the keys were not held back.
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(0);
    edit->setTextCursor(cursor);
    {
        // The writing waits for the connection meanwhile.
        std::lock_guard<std::recursive_mutex> hold(ws.db->mutex());
        profiler.add_file_to_profile(0, ws.writeText("t.txt", text));
        QVERIFY(profiler.isBusy());
        QTest::keyClicks(edit, QStringLiteral("QQQ"));
        // The keys have arrived, but the text about to be replaced does not take them.
        QCOMPARE(edit->toPlainText(), QStringLiteral("zebra"));
    }
    QVERIFY(waitForRendering(profiler));
    // The waiting keys may be delivered a little after the rendering is finished, so the
    // comparison is tried again until it holds or its time runs out.
    QTRY_COMPARE(edit->toPlainText(), QStringLiteral("QQQ") + text);
    QCOMPARE(edit->textCursor().position(), 3);
    QCOMPARE(child<QLabel>(profiler, "labelTargetFile")->text(), QStringLiteral("t.txt (edited)"));
    QVERIFY(profiler.hasUnsavedText());
}

void TestFileProfiler::failedWriterTakesBackTheFirstScreen_data()
{
    // Two ways lead to a failure: another file was asked for, or the text on screen was being
    // coloured again. In the first, the text shown before is a different one; in the second, it is
    // the same.
    QTest::addColumn<bool>("colouredAgain"); // else another file is opened
    QTest::addColumn<bool>("typed");
    QTest::newRow("nothing typed: the previous text comes back") << false << false;
    QTest::newRow("typed into the first screen: kept, in the whole text") << false << true;
    QTest::newRow("the shown text coloured again, typed into: back, with the typing")
        << true << true;
}

void TestFileProfiler::failedWriterTakesBackTheFirstScreen()
{
    QFETCH(bool, colouredAgain);
    QFETCH(bool, typed);
    TestWorkspace ws;
    prepare(ws);
    const QString text = longText();
    const QString longPath = ws.writeText(QStringLiteral("long.txt"), text);
    FileProfiler profiler(*ws.db);
    // On screen, at the top of the text: a view beyond the first screen
    // would rightly keep it away.
    profiler.resize(600, 300);
    profiler.show();
    QVERIFY(showFile(profiler,
                     colouredAgain
                         ? longPath
                         : ws.writeText(QStringLiteral("short.txt"), QStringLiteral("cat dog"))));
    QTextEdit *edit = child<QTextEdit>(profiler, "textEdit");
    // Laid out whole, so that the view is known to stand at the top; the
    // editor lays a long text out in steps.
    edit->document()->documentLayout()->blockBoundingRect(edit->document()->lastBlock());
    edit->verticalScrollBar()->setValue(0);
    const QString before = edit->toHtml();
    // The storage gives up far into the long text, after its first screen.
    ws.db->exec(QStringLiteral("CREATE TRIGGER stop AFTER INSERT ON profile "
                               "WHEN NEW.file_offset >= 12000 "
                               "BEGIN SELECT RAISE(ROLLBACK, 'the disk is full'); END"));
    QSignalSpy firstScreen(&profiler, &FileProfiler::signalFirstScreen);
    QSignalSpy progress(&profiler, &FileProfiler::signalProgress);
    if (typed) {
        QObject::connect(&profiler, &FileProfiler::signalFirstScreen, &profiler, [edit] {
            QTextCursor cursor = edit->textCursor();
            // The letters go in at 10, so the cursor has to be at 13 in the text that is shown
            // after the failure.
            cursor.setPosition(10);
            edit->setTextCursor(cursor);
            QTest::keyClicks(edit, QStringLiteral("QQQ"));
        });
    }
    BoxCloser boxes;
    if (colouredAgain)
        profiler.create_file_profile();
    else
        profiler.add_file_to_profile(0, longPath);
    QVERIFY(QTest::qWaitFor([&] { return !profiler.isBusy() && progress.size() == 2; }, 20000));
    QCOMPARE(progress.last().first().toInt(), 0);
    QCOMPARE(boxes.titles, QStringList {QStringLiteral("Warning")});
    QVERIFY(boxes.texts.first().startsWith(QStringLiteral("The text could not be profiled:\n")));
    // The first screen must really have appeared; otherwise there would have been nothing to take
    // back.
    QCOMPARE(firstScreen.count(), 1);
    QVERIFY(!edit->isReadOnly());
    if (!typed) {
        // No colour of rows the table does not hold: the editor is as it was.
        QCOMPARE(edit->toHtml(), before);
        return;
    }
    // Going back to another text would lose what was typed: the whole text
    // is shown, without colours, with the typing in it, to be undone or
    // saved. The shown text comes back as it was, with the typing.
    QCOMPARE(edit->toPlainText(), QString(text).insert(10, QStringLiteral("QQQ")));
    QCOMPARE(edit->textCursor().position(), 13);
    const QStringList colors = colorsOf(edit, 0, 3);
    for (const QString &color : colors)
        QCOMPARE(levelColors.values().contains(color), colouredAgain);
    QCOMPARE(child<QLabel>(profiler, "labelTargetFile")->text(),
             QStringLiteral("long.txt (edited)"));
    QVERIFY(profiler.hasUnsavedText());
    edit->undo();
    QCOMPARE(edit->toPlainText(), text);
    QCOMPARE(child<QLabel>(profiler, "labelTargetFile")->text(), QStringLiteral("long.txt"));
    if (colouredAgain)
        QCOMPARE(edit->toHtml(), before);
}

// Each action meets a table it cannot read and has to end in its own warning. The order of the
// calls is the order of the expected lines.
void TestFileProfiler::databaseFailuresAreReported()
{
    TestWorkspace ws;
    prepare(ws);
    const QString path = ws.writeText("t.txt", QStringLiteral("cat dog"));
    FileProfiler profiler(*ws.db);
    QVERIFY(showFile(profiler, path));
    // A table the statements cannot use, as a damaged database would give.
    ws.db->exec(QStringLiteral("ALTER TABLE profile RENAME COLUMN token_lc TO broken"));
    ws.db->exec(QStringLiteral("ALTER TABLE level_lists RENAME COLUMN type TO broken"));
    QStringList warnings;
    // Collects the first lines and compares them once at the end, so one missing warning shows as
    // an empty entry among the others.
    const auto expectWarning = [&warnings](const std::function<void()> &action) {
        warnings << firstLineOfWarning(action);
    };
    expectWarning([&] { select(child<QTextEdit>(profiler, "textEdit"), 0, 3); });
    expectWarning([&] { profiler.create_context_menu(); });
    expectWarning([&] {
        QMimeData data;
        data.setText(QStringLiteral("zebra"));
        profiler.addPastedIgnoreWords(&data);
    });
    expectWarning([&] { profiler.add_file_to_profile(0, path); });
    QCOMPARE(
        warnings,
        (QStringList {"The statistics of the selection could not be read:",
                      "The level of the selection could not be read:",
                      "The level lists could not be read:", "The text could not be profiled:"}));
    // The last warning can come while the fetch is still running, so the test waits for it to end
    // before it looks at the text that has to have stayed.
    QVERIFY(QTest::qWaitFor([&] { return !profiler.isBusy(); }, 20000));
    QCOMPARE(child<QTextEdit>(profiler, "textEdit")->toPlainText(), QStringLiteral("cat dog"));
}

void TestFileProfiler::brokenLevelColoursAreReported()
{
    TestWorkspace ws;
    prepare(ws);
    const QString path = ws.writeText("t.txt", QStringLiteral("cat dog"));
    FileProfiler profiler(*ws.db);
    QVERIFY(showFile(profiler, path));
    // The off-list level comes from this table.
    ws.db->exec(QStringLiteral("ALTER TABLE level_colors RENAME COLUMN level TO broken"));
    QCOMPARE(firstLineOfWarning([&] { select(child<QTextEdit>(profiler, "textEdit"), 0, 3); }),
             QStringLiteral("The statistics of the selection could not be read:"));
    select(child<QTextEdit>(profiler, "textEdit"), 0, 3);
    QCOMPARE(firstLineOfWarning([&] { profiler.create_context_menu(); }),
             QStringLiteral("The level of the selection could not be read:"));
}

void TestFileProfiler::clearFormatAndClearAll()
{
    TestWorkspace ws;
    prepare(ws);
    FileProfiler profiler(*ws.db);
    QVERIFY(showFile(profiler, ws.writeText("t.txt", QStringLiteral("cat zebra"))));
    QTest::mouseClick(child<QPushButton>(profiler, "pushButtonClearFormat"), Qt::LeftButton);
    QCOMPARE(profiler.currentNeutralColor(), QStringLiteral("black"));
    QCOMPARE(child<QTextEdit>(profiler, "textEdit")->toPlainText(), QStringLiteral("cat zebra"));
    const QStringList colors = colorsOf(child<QTextEdit>(profiler, "textEdit"), 0, 9);
    QVERIFY(!colors.contains(QStringLiteral("#ff0000"))
            && !colors.contains(QStringLiteral("#ffa500")));
    // Clearing the format leaves the text belonging to its file; only clear_all() below gives the
    // path up.
    QVERIFY(profiler.shownPath().has_value());

    profiler.clear_all();
    QVERIFY(!profiler.shownPath().has_value());
    QCOMPARE(child<QTextEdit>(profiler, "textEdit")->toPlainText(), QString());
    QCOMPARE(child<QLabel>(profiler, "labelTargetFile")->text(), QString());
    QVERIFY(!child<QPushButton>(profiler, "pushButtonIgnore")->isEnabled());
}

void TestFileProfiler::coverageThresholdLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    // 19 of 20 tokens are exactly 95 percent, and exactly is enough. The one zebra is in no list,
    // so 98 percent cannot be reached with any of them.
    QTest::newRow("exactly 95 % with list 1") << QStringLiteral("cat ").repeated(19) + "zebra"
                                              << "95% coverage with list 1; 98% not reached";
    // Of 20 tokens, 18 are in list 1, which alone is 90 percent. The ignored word counts along and
    // makes it 95; with "dog" from list 2 it is all 20.
    QTest::newRow("the ignored word completes 98 % with list 2")
        << QStringLiteral("cats ").repeated(18) + "dog um"
        << "95% coverage with list 1; 98% with lists 1–2";
    // Cat, dog and the ignored word make 3 of 4 tokens, 75 percent, which is below both
    // thresholds.
    QTest::newRow("no list reaches either")
        << QStringLiteral("cat dog zebra um") << "95% coverage not reached; 98% not reached";
}

void TestFileProfiler::coverageThresholdLine()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    TestWorkspace ws;
    prepare(ws);
    WithPanel tab(*ws.db);
    FileProfiler &profiler = tab.profiler;
    CoverageViewers &viewers = tab.viewers;
    QVERIFY(showFile(profiler, ws.writeText("t.txt", text)));
    QCOMPARE(viewers.thresholdsText(), line);
    QTextDocument shown;
    // The label holds rich text. Loading it into a document gives the words as a reader sees them,
    // without the markup.
    shown.setHtml(viewers.findChild<QLabel *>("labelCoverageThresholds")->text());
    // The word joiner that keeps a range on one line is not seen.
    QCOMPARE(shown.toPlainText().remove(QChar(0x2060)), line);
    update_coverage_viewers(profiler, viewers, QString());
    QCOMPARE(viewers.thresholdsText(), QString());
}

// Makes the application object that the widgets need and runs the slots of the class. The class is
// declared in a source file, so its moc output has to be included after it.
QTEST_MAIN(TestFileProfiler)
#include "tst_fileprofiler.moc"
