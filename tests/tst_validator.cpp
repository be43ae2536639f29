// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoxCloser.h"
#include "LevelListCheck.h"
#include "ListValidator.h"
#include "MainWindow.h"
#include "MessageBoxScroll.h"
#include "TableWidgetCopyContents.h"
#include "TestSupport.h"
#include "widget_ValidateDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <functional>

namespace {

// Turns each duplicate into one string, "form | labels | lists", so that QCOMPARE can check a
// whole result at once. The order of duplicates, labels and list numbers is kept, so the expected
// rows fix the order too: form "went" with labels "go [L1]" and "went [L3]" in lists 1 and 3 gives
// "went | go [L1], went [L3] | 1, 3".
QStringList rowsOf(const QList<LevelListCheck::Duplicate> &duplicates)
{
    QStringList rows;
    for (const auto &d : duplicates) {
        QStringList lists;
        for (int list : d.lists)
            lists << QString::number(list);
        rows << d.form + " | " + d.labels.join(", ") + " | " + lists.join(", ");
    }
    return rows;
}

} // namespace

// Checks the search for forms that stand in more than one level list, from three sides:
// LevelListCheck called directly on files written for the test, ListValidator through the boxes
// and dialogs it opens, and the main window's menu action. Qt Test pairs a slot X with X_data and
// runs X once for each row. Tests that open dialogs set a BoxCloser handler first, collect what it
// sees in local lists and compare these after the call. Direct calls take their options from a
// ProfileSettings object, while the dialog tests set the static Settings members.
class TestValidator : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each data row, not just around each test function,
    // so every row writes its lists into its own workspace.
    void init() { ws = std::make_unique<TestWorkspace>(); }
    void cleanup() { ws.reset(); }

    void duplicates_data();
    void duplicates();
    void treeLayout_data();
    void treeLayout();
    void unreadableLists_data();
    void unreadableLists();
    void disjointListsGiveTheInformationBox();
    void dialogShowsTheDuplicates();
    void unreadableListsAreNamedOnce();
    void defaultListsAreDisjoint();
    void commandChecksThePanelsLists();
    void sharedOnlyThroughTheMasterList_data();
    void sharedOnlyThroughTheMasterList();
    void dialogOpensTallAndResizes_data();
    void dialogOpensTallAndResizes();
    void captionsSayWhatEachTableLists_data();
    void captionsSayWhatEachTableLists();

private:
    QStringList writeLists(const QList<QByteArray> &contents);

    std::unique_ptr<TestWorkspace> ws;
};

// Writes the contents as list1.txt, list2.txt and so on, and returns the paths in the same order.
// That order matters: the position of a path is the level the check reports, so contents.at(0) is
// the list behind "[L1]". A second call within one test uses the same names again.
QStringList TestValidator::writeLists(const QList<QByteArray> &contents)
{
    QStringList paths;
    for (int i = 0; i < contents.size(); ++i)
        paths << ws->writeFile(QStringLiteral("list%1.txt").arg(i + 1), contents.at(i));
    return paths;
}

// Each row gives the files' contents, whether case is ignored, and the expected duplicates in the
// form rowsOf() builds.
void TestValidator::duplicates_data()
{
    QTest::addColumn<QList<QByteArray>>("lists");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("no lists") << QList<QByteArray> {} << true << QStringList {};
    // "x" belongs to the families of both "a" and "b", but both are in list 1. A form counts as a
    // duplicate only when two different lists hold it.
    QTest::newRow("one list, a form in two families")
        << QList<QByteArray> {"a\tx\nb\tx\n"} << true << QStringList {};
    // A label names the headword of the family that holds the form, then the list: "went" is a
    // member of "go" in list 1 and its own headword in list 3. List 2 has no part in it, so the
    // lists are "1, 3".
    QTest::newRow("lists 1 and 3") << QList<QByteArray> {"go\tgoes\twent\n", "cat\n", "went\n"}
                                   << true << QStringList {"went | go [L1], went [L3] | 1, 3"};
    // With case ignored, "Go" and "go" are one form, and both the form and its labels are reported
    // in lower case.
    QTest::newRow("case folded") << QList<QByteArray> {"Go\n", "go\n"} << true
                                 << QStringList {"go | go [L1], go [L2] | 1, 2"};
    QTest::newRow("case kept") << QList<QByteArray> {"Go\n", "go\n"} << false << QStringList {};
    // A headword counts as a form of its own family, so "run" in list 1 meets the "run" listed
    // under "sprint" in list 2.
    QTest::newRow("headword as member") << QList<QByteArray> {"run\n", "sprint\trun\n"} << true
                                        << QStringList {"run | run [L1], sprint [L2] | 1, 2"};
    // A carriage return left on the last field would show up in the reported form, which must be
    // plain "goes".
    QTest::newRow("CR LF like LF")
        << QList<QByteArray> {"go\tgoes\r\ncat\r\n", "goes\r\n\r\nhat\r\n"} << true
        << QStringList {"goes | go [L1], goes [L2] | 1, 2"};
    // List 1 has its forms indented under the headwords and list 2 has one family to a line, so
    // the layout must be recognised for each file by itself.
    QTest::newRow("tree layout") << QList<QByteArray> {
        "go\n\tgo\n\tgoes\n\twent\ncat\n\tcat\n\tcats\n",
        "went\tgone\n"} << true << QStringList {"went | go [L1], went [L2] | 1, 2"};
    // The second line for "go" replaces the first instead of adding to it. List 1 then holds "go"
    // and "went" but no longer "goes", so the "goes" of list 2 is no duplicate.
    QTest::newRow("later line replaces the family")
        << QList<QByteArray> {"go\tgoes\ngo\twent\n", "goes\nwent\n"} << true
        << QStringList {"went | go [L1], went [L2] | 1, 2"};
    // Both lists have an empty field, which must not count as a shared form. The blank before
    // "goes" in list 2 stays part of that form, so it does not match the "goes" of list 1.
    QTest::newRow("blanks and empty fields")
        << QList<QByteArray> {"  go\t\tgoes  \n\n", "x\t\ty\t goes\n"} << true << QStringList {};
    // Reading list 1 meets "b", "c" and then "a", and the duplicates come out in that order, not
    // sorted. "c" is in two families of list 1 and one of list 2, which gives three labels, but
    // list 1 is numbered only once. "z" stands in list 2 alone and is left out.
    QTest::newRow("order of first meeting, labels once")
        << QList<QByteArray> {"b\tc\na\tc\n", "c\tb\tz\n", "a\n"} << true
        << QStringList {"b | b [L1], c [L2] | 1, 2", "c | b [L1], a [L1], c [L2] | 1, 2",
                        "a | a [L1], a [L3] | 1, 3"};
}

// Only the case setting is changed from a plain ProfileSettings. As all the lists here can be
// read, the warnings must be empty as well.
void TestValidator::duplicates()
{
    QFETCH(QList<QByteArray>, lists);
    QFETCH(bool, ignoreCase);
    QFETCH(QStringList, expected);
    const Result<QList<LevelListCheck::Duplicate>> found = LevelListCheck::find_duplicates(
        writeLists(lists), ProfileSettings().with(Settings::Key::IGNORE_CASE, ignoreCase));
    QCOMPARE(rowsOf(found.value), expected);
    QCOMPARE(found.warnings, QStringList());
}

void TestValidator::unreadableLists_data()
{
    // Each list is written as given, or is missing (null), or is a folder
    // ("/"); `named` are the files the warnings name, in order, each with
    // the start of the reader's error in `reasons`.
    QTest::addColumn<QList<QByteArray>>("lists");
    // A null `master` means that no master list is set. `written` and `throughMaster` are the two
    // results of check(): forms shared by the files as they stand, and forms shared only once the
    // master list's families are applied.
    QTest::addColumn<QByteArray>("master");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("throughMaster");
    QTest::addColumn<QStringList>("named");
    QTest::addColumn<QStringList>("reasons");

    // The byte E9 followed by a line feed is not valid UTF-8. List 2 drops out, but list 3 keeps
    // its number, so the lists are "1, 3" and not "1, 2".
    QTest::newRow("not UTF-8 among readable lists")
        << QList<QByteArray> {"go\n", "caf\xe9\n", "go\n"} << QByteArray()
        << QStringList {"go | go [L1], go [L3] | 1, 3"} << QStringList {}
        << QStringList {"list2.txt"} << QStringList {"UnicodeDecodeError: "};
    // Only list 2 can be read here, and one list alone has nothing to be compared with.
    QTest::newRow("missing and a folder")
        << QList<QByteArray> {QByteArray(), "go\n", "/"} << QByteArray() << QStringList {}
        << QStringList {} << QStringList {"list1.txt", "list3.txt"}
        << QStringList {"Exception: ", "Exception: "};
    QTest::newRow("an unreadable list is named once, not again by the master check")
        << QList<QByteArray> {"go\n", QByteArray()} << QByteArray("go\twent\n") << QStringList {}
        << QStringList {} << QStringList {"list2.txt"} << QStringList {"Exception: "};
    // A master list that cannot be read costs only the second result; the duplicates as written
    // are still found, and the warning names the master file.
    QTest::newRow("unreadable master list")
        << QList<QByteArray> {"go\n", "go\n"} << QByteArray("caf\xe9\n")
        << QStringList {"go | go [L1], go [L2] | 1, 2"} << QStringList {}
        << QStringList {"master.txt"} << QStringList {"not valid UTF-8"};
    // The master family go, goes, went touches list 1 through "go" and "goes" and list 2 through
    // "went". Each of its forms therefore counts for both lists, labelled with the family's
    // headword "go" in each.
    QTest::newRow("all readable") << QList<QByteArray> {"go\tgoes\n", "went\n"}
                                  << QByteArray("go\tgoes\twent\n") << QStringList {}
                                  << QStringList {"go | go [L1], go [L2] | 1, 2",
                                                  "goes | go [L1], go [L2] | 1, 2",
                                                  "went | go [L1], go [L2] | 1, 2"}
                                  << QStringList {} << QStringList {};
}

// Runs the whole check first, then reads each list by itself, to show that both ways report an
// unreadable file with the same text.
void TestValidator::unreadableLists()
{
    QFETCH(QList<QByteArray>, lists);
    QFETCH(QByteArray, master);
    QFETCH(QStringList, written);
    QFETCH(QStringList, throughMaster);
    QFETCH(QStringList, named);
    QFETCH(QStringList, reasons);
    QStringList paths;
    for (int i = 0; i < lists.size(); ++i) {
        const QString name = QStringLiteral("list%1.txt").arg(i + 1);
        // The null test must be isNull() and not isEmpty(), as only a null array stands for a
        // missing file. The path is added below in every case, so that the check is also given the
        // missing file and the folder.
        if (lists.at(i) == "/")
            QVERIFY(QDir(ws->path(QString())).mkpath(name));
        else if (!lists.at(i).isNull())
            ws->writeFile(name, lists.at(i));
        paths << ws->path(name);
    }
    const QString masterPath = master.isNull() ? QString() : ws->writeFile("master.txt", master);

    const Result<LevelListCheck::Duplicates> found = LevelListCheck::check(
        paths, ProfileSettings().with(Settings::Key::MASTER_LIST, masterPath));
    // Unreadable lists are left out of the check, which still succeeds.
    QVERIFY(found);
    QCOMPARE(rowsOf(found.value.written), written);
    QCOMPARE(rowsOf(found.value.throughMaster), throughMaster);
    // QCOMPARE leaves the function when the sizes differ, so the loop below can index `warnings`
    // by the positions of `named`.
    QCOMPARE(found.warnings.size(), named.size());
    for (int i = 0; i < named.size(); ++i) {
        // The path, a line feed and the reader's error.
        const QString prefix = ws->path(named.at(i)) + QLatin1Char('\n');
        QVERIFY2(found.warnings.at(i).startsWith(prefix)
                     && found.warnings.at(i).contains(reasons.at(i)),
                 qPrintable(found.warnings.at(i)));
    }

    // Read alone, an unreadable list gives no families and the same warning.
    for (const QString &path : qAsConst(paths)) {
        const Result<LevelListCheck::Families> read
            = LevelListCheck::get_headword_to_member_mapping(path, ProfileSettings());
        // `named` holds bare file names while `paths` holds full ones, so they are matched by file
        // name.
        const bool unreadable = named.contains(QFileInfo(path).fileName());
        QCOMPARE(read.succeeded(), !unreadable);
        if (unreadable) {
            QVERIFY(read.value.headwords.isEmpty());
            // contains() compares whole strings, so the error from the single read must equal one
            // of the check's warnings exactly, path included.
            QVERIFY2(found.warnings.contains(read.error), qPrintable(read.error));
        }
    }
}

// `tree` says whether the text counts as tree layout, and `rows` is the same text with one family
// to a line. For a text that is not a tree, `rows` is not used.
void TestValidator::treeLayout_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("tree");
    QTest::addColumn<QString>("rows");
    QTest::newRow("rows") << "go\tgoes\ncat\tcats\n" << false << "";
    // The headword repeated as the first indented form is kept, so the converted line begins
    // "go\tgo".
    QTest::newRow("export form") << "go\n\tgo\n\tgoes\n\twent\ncat\n\tcat\n\tcats\n"
                                 << true << "go\tgo\tgoes\twent\ncat\tcat\tcats";
    // The empty line between the families leaves no empty row in the result.
    QTest::newRow("CR LF") << "go\r\n\tgoes\r\n\r\ncat\r\n\tcats\r\n"
                           << true << "go\tgoes\ncat\tcats";
    QTest::newRow("CR only") << "go\r\tgoes" << true << "go\tgoes";
    QTest::newRow("several forms on one line") << "go\n\tgoes\twent\n" << true << "go\tgoes\twent";
    // A headword with no forms under it still gets a row of its own.
    QTest::newRow("headword alone") << "go\ncat\n\tcats\n" << true << "go\ncat\tcats";
    // With no headword to join, each of the early forms becomes a row of its own, in the order
    // read.
    QTest::newRow("forms before any headword") << "\tgoes\n\twent\ngo\n"
                                               << true << "goes\nwent\ngo";
    // In a text that also has a tab-indented line, a line indented with blanks counts as a form of
    // the headword above it.
    QTest::newRow("blank-indented forms") << "go\n\tgoes\n    went\n" << true << "go\tgoes\twent";
}

void TestValidator::treeLayout()
{
    QFETCH(QString, content);
    QFETCH(bool, tree);
    QFETCH(QString, rows);
    QCOMPARE(ListValidator::detect_tessel(content), tree);
    if (tree)
        QCOMPARE(ListValidator::convert_tessel(content), rows);
}

// Three inputs must end in the same single box: no lists at all, one list whose headword repeats
// itself as a member, and two lists with nothing in common.
void TestValidator::disjointListsGiveTheInformationBox()
{
    for (const QList<QByteArray> &lists :
         {QList<QByteArray> {}, QList<QByteArray> {"go\tgo\n"}, QList<QByteArray> {"a\n", "b\n"}}) {
        QStringList seen;
        BoxCloser watcher;
        // The handler has to be set before the validator runs. A failed QVERIFY or QCOMPARE leaves
        // only the lambda, and `seen` then stays empty, so the comparison after the call fails
        // too.
        watcher.inspect = [&](QDialog *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY(box);
            // The validator is given a window, yet this box must have no parent, unlike the dialog
            // with the duplicates.
            QVERIFY(!box->parentWidget());
            QCOMPARE(box->icon(), QMessageBox::Information);
            seen << box->windowTitle() << box->text() << box->informativeText();
        };
        QWidget window;
        ListValidator validator(&window);
        validator.validate_level_lists(writeLists(lists));
        QCOMPARE(watcher.shown, 1);
        QCOMPARE(seen,
                 QStringList({"Validation results", "All level lists are correct.",
                              "No duplicates were found in the reference lists."}));
    }
}

void TestValidator::dialogShowsTheDuplicates()
{
    // Eleven forms shared by two lists.
    QByteArray first;
    QByteArray second;
    // Writes families "a1 a" to "k1 k" into list 1 and the headwords "a" to "k" into list 2. Only
    // the single letters are shared, each labelled like "a1 [L1], a [L2]". Eleven of them take the
    // IDs past 9, which the check of the sort order needs.
    for (char c = 'a'; c < 'a' + 11; ++c) {
        first += QByteArray(1, c) + "1\t" + QByteArray(1, c) + "\n";
        second += QByteArray(1, c) + "\n";
    }
    QWidget window;
    QStringList ids;
    QStringList entries;
    BoxCloser watcher;
    watcher.onDialog = [&](QDialog *w) {
        auto *dialog = qobject_cast<ValidateDialog *>(w);
        QVERIFY(dialog);
        QCOMPARE(dialog->parentWidget(), &window);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Validation Results (Duplicates found)"));
        QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(dialog->minimumSize(), QSize(400, 200));
        QCOMPARE(dialog->width(), 576);
        TableWidgetCopyContents *table = dialog->tableWidget;
        QCOMPARE(table->columnCount(), 4);
        QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("Headword(s)"));
        QCOMPARE(table->horizontalHeaderItem(3)->text(), QStringLiteral("Level Lists"));
        QVERIFY(table->isSortingEnabled());
        // The dialog opens sorted by column 1, the form, from A to Z. The columns are the ID, the
        // form, its headwords and its level lists.
        QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), 1);
        QCOMPARE(table->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(table->rowCount(), 11);
        for (int r = 0; r < table->rowCount(); ++r) {
            // The forms are read while the table is still in its opening order; the sort by ID
            // further down rearranges the rows.
            entries << table->item(r, 1)->text();
            QCOMPARE(table->item(r, 3)->text(), QStringLiteral("1, 2"));
        }
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("a1 [L1], a [L2]"));
        // IDs are text: sorted by the ID column, "10" and "11" come before "2".
        table->sortItems(0, Qt::AscendingOrder);
        for (int r = 0; r < table->rowCount(); ++r)
            ids << table->item(r, 0)->text();
        dialog->accept();
    };
    ListValidator validator(&window);
    validator.validate_level_lists(writeLists({first, second}));
    QCOMPARE(watcher.shown, 1);
    QCOMPARE(entries, QStringList({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}));
    QCOMPARE(ids, QStringList({"1", "10", "11", "2", "3", "4", "5", "6", "7", "8", "9"}));
}

// Lists 2 and 4 cannot be read. A warning must come first, followed by the normal result for the
// lists that are left, and as "go" and "went" have nothing in common, that result is the message
// that all is correct.
void TestValidator::unreadableListsAreNamedOnce()
{
    QStringList paths = writeLists({"go\n", "caf\xe9\n", "went\n"});
    paths << ws->path("missing.txt");
    BoxCloser watcher;
    ListValidator validator;
    validator.validate_level_lists(paths);
    QCOMPARE(watcher.shown, 2);
    QCOMPARE(watcher.titles.first(), QStringLiteral("Warning"));
    const QString details = watcher.texts.first();
    // The warning gives the path, a line feed and the reader's error. Lists that were read must
    // not be named.
    QVERIFY2(details.contains(paths.at(1) + "\nUnicodeDecodeError: "), qPrintable(details));
    QVERIFY2(details.contains(paths.at(3) + "\n"), qPrintable(details));
    QVERIFY(!details.contains(paths.at(0)));
    QCOMPARE(watcher.texts.last(), QStringLiteral("All level lists are correct."));
}

void TestValidator::defaultListsAreDisjoint()
{
    // The shipped lists, read from the resource folder.
    const Result<QList<LevelListCheck::Duplicate>> found
        = LevelListCheck::find_duplicates(Settings::defaultLevelLists(), ProfileSettings());
    QCOMPARE(rowsOf(found.value), QStringList());
    // Unreadable lists are left out without failing the check, so only empty warnings show that
    // every default list was really compared.
    QCOMPARE(found.warnings, QStringList());
}

// Goes the whole way from the settings through the menu action to the cells of both tables.
void TestValidator::commandChecksThePanelsLists()
{
    // Given out of order; the panel's natural order makes the levels.
    Settings::LEVEL_LISTS = QStringList {ws->writeText("2_second.txt", "went\n"),
                                         ws->writeText("1_first.txt", "go\tgoes\twent\n")};
    // A master list that joins the families plays no part in the first table.
    Settings::MASTER_LIST = ws->writeText("master.txt", "go\tgoes\twent\tgone\n");
    // "went" is on the ignore list and is still expected in the first table, so that list must
    // have no effect on this check.
    Settings::IGNORE_LIST_PATH = ws->writeText("ignore.txt", "went\n");
    App::MainWindow window;
    QStringList rows;
    QStringList throughMaster;
    bool masterShown = false;
    BoxCloser watcher;
    watcher.onDialog = [&](QDialog *w) {
        auto *dialog = qobject_cast<ValidateDialog *>(w);
        QVERIFY(dialog);
        QCOMPARE(dialog->parentWidget(), &window);
        for (int r = 0; r < dialog->tableWidget->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 4; ++c)
                cells << dialog->tableWidget->item(r, c)->text();
            rows << cells.join(" | ");
        }
        // isVisibleTo() tells whether the table would be seen once the dialog is, so it does not
        // depend on the dialog being on screen.
        masterShown = dialog->masterTableWidget->isVisibleTo(dialog);
        TableWidgetCopyContents *table = dialog->masterTableWidget;
        // Sorting by ID puts the rows into the order the check met the forms. The IDs sort as
        // text, which is the same as by number for the three rows here.
        table->sortItems(0, Qt::AscendingOrder);
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 4; ++c)
                cells << table->item(r, c)->text();
            throughMaster << cells.join(" | ");
        }
        w->accept();
    };
    // trigger() runs the connected slots before it returns, so the dialog has been shown and
    // accepted by the next line.
    window.actionValidate_Level_Lists->trigger();
    QCOMPARE(watcher.shown, 1);
    // "go [L1]" proves the natural order: 1_first.txt was given second but is level 1.
    QCOMPARE(rows, QStringList {"1 | went | go [L1], went [L2] | 1, 2"});
    // The master list's family of "go" brings its forms into the second
    // list too; "went" stood in both already.
    QVERIFY(masterShown);
    // "gone" is in neither level list and comes only from the master family.
    QCOMPARE(throughMaster,
             (QStringList {"1 | go | go [L1], go [L2] | 1, 2", "2 | goes | go [L1], go [L2] | 1, 2",
                           "3 | gone | go [L1], go [L2] | 1, 2"}));
}

void TestValidator::sharedOnlyThroughTheMasterList_data()
{
    QTest::addColumn<bool>("withMaster");
    QTest::newRow("with the master list") << true;
    QTest::newRow("without") << false;
}

// Compares the two searches called directly, then checks which window the validator opens for the
// same lists.
void TestValidator::sharedOnlyThroughTheMasterList()
{
    QFETCH(bool, withMaster);
    // Disjoint as written; the master list's family spans both lists.
    const QStringList lists = writeLists({"go\tgoes\n", "went\n"});
    const QString master = withMaster ? ws->writeText("master.txt", "go\tgoes\twent\n") : QString();
    ListValidator validator;
    const ProfileSettings settings = ProfileSettings().with(Settings::Key::MASTER_LIST, master);
    QCOMPARE(rowsOf(LevelListCheck::find_duplicates(lists, settings).value), QStringList());
    // The family go, goes, went reaches list 1 through its first two forms and list 2 through
    // "went", so all three are reported. With no master path the result is empty.
    QCOMPARE(rowsOf(LevelListCheck::find_master_duplicates(lists, settings).value),
             withMaster
                 ? QStringList({"go | go [L1], go [L2] | 1, 2", "goes | go [L1], go [L2] | 1, 2",
                                "went | go [L1], go [L2] | 1, 2"})
                 : QStringList());
    // The check then shows the dialog, not "All level lists are correct.".
    Settings::MASTER_LIST = master;
    // One entry for each window: the row counts of the first and second table for the dialog, or
    // the text of the message box. The dialog is expected to give "0 3".
    QStringList seen;
    BoxCloser watcher;
    watcher.inspect = [&](QDialog *w) {
        if (auto *dialog = qobject_cast<ValidateDialog *>(w)) {
            seen << QString::number(dialog->tableWidget->rowCount()) + " "
                    + QString::number(dialog->masterTableWidget->rowCount());
            // The empty first table gives way to a line that says why.
            QVERIFY(!dialog->tableWidget->isVisibleTo(dialog));
            QVERIFY(dialog->writtenLabel->isVisibleTo(dialog));
        } else if (auto *box = qobject_cast<QMessageBox *>(w)) {
            seen << box->text();
        }
    };
    validator.validate_level_lists(lists);
    QCOMPARE(seen, QStringList(withMaster ? "0 3" : "All level lists are correct."));
    // The setting is static and outlives the test, while the master file belongs to this row's
    // workspace.
    Settings::MASTER_LIST.clear();
}

void TestValidator::dialogOpensTallAndResizes_data()
{
    QTest::addColumn<bool>("withMaster");
    QTest::newRow("duplicates as written") << false;
    QTest::newRow("and through the master list") << true;
}

void TestValidator::dialogOpensTallAndResizes()
{
    QFETCH(bool, withMaster);
    // Twenty forms in both lists as written; with the master list, its
    // family of "go" and "went" puts 22 more into both.
    QByteArray first = "go\n";
    QByteArray second = "went\n";
    QByteArray family = "go\twent";
    // Two-digit numbers make the order as text the same as by number, so "w10" is the first of the
    // w forms. The master family gets "go", "went" and x10 to x29, 22 forms in all, and none of
    // the w forms.
    for (int i = 10; i < 30; ++i) {
        const QByteArray number = QByteArray::number(i);
        first += "w" + number + "\n";
        second += "w" + number + "\n";
        family += "\tx" + number;
    }
    const QStringList lists = writeLists({second, first});
    Settings::MASTER_LIST = withMaster ? ws->writeText("master.txt", family + "\n") : QString();
    QWidget window;
    QStringList seen;
    BoxCloser watcher;
    watcher.onDialog = [&](QDialog *w) {
        auto *dialog = qobject_cast<ValidateDialog *>(w);
        QVERIFY(dialog);
        // The available height leaves out areas the desktop reserves, such as a task bar.
        const int available = dialog->screen()->availableGeometry().height();
        for (TableWidgetCopyContents *table : {dialog->tableWidget, dialog->masterTableWidget}) {
            // Without the master list the second table is hidden. Skipping it also avoids dividing
            // by the height of a row that does not exist.
            if (!table->isVisible())
                continue;
            // Fifteen rows of each table, unless the screen is too low for
            // them: then the dialog takes its height.
            const int rows = table->viewport()->height() / table->rowHeight(0);
            QVERIFY2(rows >= 15 || dialog->height() >= available - 60,
                     qPrintable(QStringLiteral("%1 rows in %2 of %3 pixels")
                                    .arg(rows)
                                    .arg(dialog->height())
                                    .arg(available)));
            // From A to Z by form.
            QCOMPARE(table->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
            seen << table->item(0, 1)->text() + " " + QString::number(table->rowCount());
        }
        QVERIFY(dialog->height() <= available);
        // The user can make it smaller and larger.
        QVERIFY(dialog->isSizeGripEnabled());
        // QWIDGETSIZE_MAX is Qt's value for a widget with no upper limit on its size.
        QCOMPARE(dialog->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        // The size lies above the dialog's minimum of 400 by 200, so it must be taken over
        // exactly, with no content forcing the dialog to stay larger.
        dialog->resize(450, 250);
        QCOMPARE(dialog->size(), QSize(450, 250));
        w->accept();
    };
    ListValidator validator(&window);
    validator.validate_level_lists(lists);
    // Cleared before the comparisons, because a failing one returns at once and would leave the
    // path set for the next row.
    Settings::MASTER_LIST.clear();
    QCOMPARE(watcher.shown, 1);
    // The written table comes first, with "w10" at the top of its 20 rows. In the master table
    // "go" sorts before "went" and the x forms.
    QCOMPARE(seen, withMaster ? QStringList({"w10 20", "go 22"}) : QStringList {"w10 20"});
}

void TestValidator::captionsSayWhatEachTableLists_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("throughMaster");
    // The master list's family is go, goes, went.
    QTest::newRow("shared as written")
        << QByteArray("cat\n") << QByteArray("cat\n") << true << false;
    QTest::newRow("shared through the master list")
        << QByteArray("go\tgoes\n") << QByteArray("went\n") << false << true;
    // "go" is in both files as written and belongs in the first table. "goes" is only in list 1
    // and "went" only in list 2, so these two are shared through the master list.
    QTest::newRow("both") << QByteArray("go\tgoes\n") << QByteArray("went\ngo\n") << true << true;
}

void TestValidator::captionsSayWhatEachTableLists()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(bool, written);
    QFETCH(bool, throughMaster);
    const QStringList lists = writeLists({first, second});
    Settings::MASTER_LIST = ws->writeText("master.txt", "go\tgoes\twent\n");
    QWidget window;
    QStringList shown;
    BoxCloser watcher;
    watcher.onDialog = [&](QDialog *w) {
        auto *dialog = qobject_cast<ValidateDialog *>(w);
        QVERIFY(dialog);
        // Pairs each caption's object name with its table. The order also fixes the order of the
        // names in `shown`.
        const QList<QPair<const char *, TableWidgetCopyContents *>> tables {
            {"labelWrittenCaption", dialog->tableWidget},
            {"labelMasterDuplicates", dialog->masterTableWidget}};
        for (const auto &[name, table] : tables) {
            const QLabel *caption = child<QLabel>(*dialog, name);
            // A caption must appear and vanish with its table, or it would describe a table that
            // is not there.
            QCOMPARE(caption->isVisibleTo(dialog), table->isVisibleTo(dialog));
            if (!table->isVisibleTo(dialog))
                continue;
            // Above its table, saying what it lists and what ID numbers.
            QVERIFY(caption->geometry().bottom() <= table->geometry().top());
            QVERIFY2(caption->text().contains("more than one level list")
                         && caption->text().contains("ID numbers the forms in the order"),
                     qPrintable(caption->text()));
            shown << QString::fromLatin1(name);
            // The four columns stay, ID explained where it stands.
            QCOMPARE(table->columnCount(), 4);
            QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("ID"));
            QVERIFY2(table->horizontalHeaderItem(0)->toolTip().contains("order the check met"),
                     qPrintable(table->horizontalHeaderItem(0)->toolTip()));
        }
        // The texts are checked for hidden captions too, so both must be set whichever tables are
        // shown.
        const QString writtenText = child<QLabel>(*dialog, "labelWrittenCaption")->text();
        QVERIFY(writtenText.contains("as the files are written"));
        QVERIFY(child<QLabel>(*dialog, "labelMasterDuplicates")->text().contains("master list"));
        w->accept();
    };
    ListValidator validator(&window);
    validator.validate_level_lists(lists);
    Settings::MASTER_LIST.clear();
    QCOMPARE(watcher.shown, 1);
    // Built in the order of `tables`, the written caption first, because the lists are compared
    // with their order.
    QStringList expected;
    if (written)
        expected << "labelWrittenCaption";
    if (throughMaster)
        expected << "labelMasterDuplicates";
    QCOMPARE(shown, expected);
}

// With Qt Widgets in the build, QTEST_MAIN creates a QApplication, which the windows and dialogs
// opened here need.
QTEST_MAIN(TestValidator)
#include "tst_validator.moc"
