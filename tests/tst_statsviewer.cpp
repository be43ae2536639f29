// SPDX-License-Identifier: GPL-3.0-or-later
#include "DBManager.h"
#include "StatsStamp.h"
#include "StatsTableModel.h"
#include "TestSupport.h"
#include "TestTables.h"
#include "WidgetViewCopyContents.h"
#include "widget_CoverageCharts.h"
#include "widget_StatsViewer.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QHorizontalStackedBarSeries>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>

namespace {

// The per-text chart of the data, shown as the Statistics tab shows it.
void showTextsChart(CoverageCharts &charts, const CoverageCharts::Data &data)
{
    // A fixed size keeps the layout the same on every run, since callers measure scroll ranges and
    // count the labels that were drawn.
    charts.resize(1000, 700);
    charts.setData(data);
    // Entry 1 of the combo box is the per-text chart and entry 0 the coverage line, the same
    // numbers that saveChart_data() uses.
    charts.findChild<QComboBox *>("comboBoxChart")->setCurrentIndex(1);
    charts.show();
    // Lets the pending layout and show events run, so that geometry and visibility can be read as
    // soon as this returns.
    QApplication::processEvents();
}

// Profiles the text straight through a DBManager, without the viewer, so a test has to call
// update_stats() before its tabs show the result. The settings are read from the store at each
// call, so a test changes Settings before it comes here.
void profile(TestWorkspace &ws, const QString &name, const QString &text)
{
    DBManager manager(*ws.db);
    // A refusal ends the whole run with qFatal, because a QVERIFY in a helper would return from
    // the helper alone and let the test go on without its data.
    if (!manager.add_file_to_db_profile_table(ProfileSettings::fromStore(),
                                              manager.get_user_file_id(ws.path(name)), text))
        qFatal("profiling refused");
}

// The headers as the user sees them, which can differ from the database's column names: the
// coverage tab shows "tokens_%" for the field tokens_per.
QStringList headers(const QAbstractItemModel *model)
{
    QStringList out;
    for (int c = 0; c < model->columnCount(); ++c)
        out << model->headerData(c, Qt::Horizontal).toString();
    return out;
}

// Reads the rows in the order and selection of the model it is given: a view's model gives the
// sorted and filtered rows, its source model all of them. A NULL cell comes out as an empty
// string.
QStringList column(const QAbstractItemModel *model, int c)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, c).data().toString();
    return out;
}

// Relies on each table sharing its parent widget with the tab's one filter field. The label above
// the table is looked up in the same way.
QLineEdit *filterOf(StatsViewer &viewer, int tab)
{
    return viewer.tableView(tab)->parentWidget()->findChild<QLineEdit *>();
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data is
// not a test itself: it fills the table from which the test of the same name is run once per row.
class TestStatsViewer : public QObject
{
    Q_OBJECT
private slots:
    void tabsOfANewDatabaseAreEmpty();
    void tabsShowTheTables();
    void filtersAsTheUserTypes_data();
    void filtersAsTheUserTypes();
    void updateKeepsTheTabAndClearsFilters();
    void everyRowOfALongTableIsThere();
    void perTextColumnsAreReadWhenAskedFor();
    void buttonAsksForAnUpdate();
    void textLevelTabNamesTheLists();
    void surprisingCountsSayWhy();
    void chartsFollowTheUpdate();
    void chartsStayReadable_data();
    void stampNamesWhatChanged_data();
    void stampNamesWhatChanged();
    void stampHoldsEverySettingThatChangesAFigure();
    void chartsStayReadable();
    void chartKeyStaysInSight_data();
    void chartKeyStaysInSight();
    void manyTextsKeepTheirNames_data();
    void manyTextsKeepTheirNames();
    void coverageLabelsHaveTwoDecimals_data();
    void coverageLabelsHaveTwoDecimals();
    void longNamesAreShortenedInTheMiddle_data();
    void longNamesAreShortenedInTheMiddle();
    void levelListHeadwordsOfTheHelpsExample();
    void saveChart_data();
    void saveChart();
};

// The viewer is built on a database without statistics and update_stats() is not called, so this
// pins down what is there before the first update.
void TestStatsViewer::tabsOfANewDatabaseAreEmpty()
{
    TestWorkspace ws;
    StatsViewer viewer(*ws.db);
    QCOMPARE(
        viewer.tabTexts(),
        (QStringList {"Input File Stats", "Level List Stats", "Coverage Stats", "Range Stats",
                      "Input File Type Stats", "Input File Headword Stats", "Text Level Profile"}));
    QCOMPARE(viewer.tableTabCount(), 7);
    QCOMPARE(viewer.currentIndex(), 0);
    for (int i = 0; i < 7; ++i) {
        // No columns either: the headers come with a loaded table, not with the tab.
        QCOMPARE(viewer.tableView(i)->model()->rowCount(), 0);
        QCOMPARE(viewer.tableView(i)->model()->columnCount(), 0);
    }
    // The charts tab comes last and is no table.
    auto *tabs = viewer.findChild<QTabWidget *>();
    // The tab widget counts eight pages but tableTabCount() seven. For page 7, the charts, and for
    // 8, which is past the end, tableView() gives null, so callers have to check its result.
    QCOMPARE(tabs->count(), 8);
    QCOMPARE(tabs->tabText(7), QStringLiteral("Coverage Charts"));
    QVERIFY(!viewer.tableView(7));
    QVERIFY(!viewer.tableView(8));
    auto *charts = viewer.findChild<CoverageCharts *>();
    QVERIFY(charts->barTexts().isEmpty());
}

// One list with the family cat, cats and one text of three tokens: two are on the list and dog is
// outside it, which gives the three coverage rows below.
void TestStatsViewer::tabsShowTheTables()
{
    TestWorkspace ws;
    buildTables(ws, {"cat\tcats\n"});
    profile(ws, "a.txt", "cat cats dog");
    StatsViewer viewer(*ws.db);
    QVERIFY(viewer.update_stats().warnings.isEmpty());
    const QAbstractItemModel *coverage = viewer.tableView(2)->model();
    QCOMPARE(
        headers(coverage),
        (QStringList {"row_id", "list_name", "level", "tokens", "tokens_%", "tokens_agg_%", "types",
                      "types_%", "types_agg_%", "headwords", "headwords_%", "headwords_agg_%"}));
    QCOMPARE(column(coverage, 1), (QStringList {"1_list", "out_of_list", "TOTAL"}));
    // Column 0 is row_id, hidden in the view but still in the model, so the column numbers in
    // these tests start at 1 for the first column a user sees. The seventh table is checked in
    // textLevelTabNamesTheLists().
    for (int i = 0; i < 6; ++i)
        QVERIFY(viewer.tableView(i)->isColumnHidden(0));
    // The percent sign belongs to the header alone. Counted from 0, field 4 is the one after
    // row_id, list_name, level and tokens, and in the table it keeps a name that SQL takes without
    // quotes.
    QCOMPARE(ws.db->query("PRAGMA table_info(stats_coverage)").at(4).value("name").toString(),
             QStringLiteral("tokens_per"));
    const QStringList labels {"Filter (file name):", "Filter (level):",    "Filter (level):",
                              "Filter (range):",     "Filter (headword):", "Filter (headword):"};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(viewer.tableView(i)->parentWidget()->findChild<QLabel *>()->text(), labels[i]);
    // Each of the three types occurs once, so their counts are equal and the expected order is
    // alphabetical.
    QCOMPARE(column(viewer.tableView(4)->model(), 1), (QStringList {"cat", "cats", "dog"}));

    // Read-only, and copies what is selected.
    QCOMPARE(viewer.tableView(3)->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Goes through the real clipboard, so the check covers the text another program would paste:
    // the cells of a row joined by tabs.
    viewer.tableView(3)->selectAllCells();
    viewer.tableView(3)->copyTableItems();
    QVERIFY(QApplication::clipboard()->text().contains(QLatin1String("TOTAL\t3\t2")));
}

// Each row gives the tab, the text typed into its filter, the column to read back and the cells
// that must remain. The words and levels come from the lists and texts set up in
// filtersAsTheUserTypes().
void TestStatsViewer::filtersAsTheUserTypes_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("shown");
    // There are eleven lists: xa is on level 1, cat on level 11, and dog, on no list, is counted
    // two levels past the last one, at 13. Levels 10 and 12 contain a 1 as well, but no token
    // falls on them and they are not among the expected rows.
    QTest::newRow("level 1 keeps 1, 11 and 13, not the total")
        << 2 << "1" << 2 << QStringList {"1", "11", "13"};
    // The text has "Cat", yet the headword is "cat", so a capital C in the filter finds nothing.
    QTest::newRow("headwords compared case-sensitively") << 5 << "Ca" << 1 << QStringList();
    QTest::newRow("headwords containing the text") << 5 << "ca" << 1 << QStringList {"cat"};
    QTest::newRow("file names") << 0 << "b" << 1 << QStringList {"b"};
    // cat is in both texts and the other words in one, which gives the ranges 1 and 2. With
    // nothing typed, this row checks that emptying the field brings all rows back.
    QTest::newRow("empty shows all") << 3 << "" << 1 << QStringList {"1", "2", "TOTAL"};
}

void TestStatsViewer::filtersAsTheUserTypes()
{
    QFETCH(int, tab);
    QFETCH(QString, filter);
    QFETCH(int, column);
    QFETCH(QStringList, shown);
    TestWorkspace ws;
    QList<QByteArray> lists;
    // Ten lists of one word each, xa to xj, push the cat list to level 11, so that a filter for
    // level 1 has two-digit levels to match as well.
    for (int i = 0; i < 10; ++i)
        lists << QByteArray("x") + char('a' + i) + "\n";
    lists << "cat\tcats\n";
    buildTables(ws, lists);
    profile(ws, "a.txt", "Cat cats dog xa");
    profile(ws, "b.txt", "cat");
    StatsViewer viewer(*ws.db);
    viewer.update_stats();
    QLineEdit *field = filterOf(viewer, tab);
    // The field first holds another filter, which is then selected and deleted by key. The new
    // text arrives one character at a time, so the filter has to follow each change and not just
    // the first.
    field->setText(QStringLiteral("x"));
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, filter);
    // The leading :: is needed because the fetched int named column hides the helper function
    // here.
    QCOMPARE(::column(viewer.tableView(tab)->model(), column), shown);
}

// The second text is profiled while the viewer still shows the older tables, so the last checks
// hold only if update_stats() loads them again.
void TestStatsViewer::updateKeepsTheTabAndClearsFilters()
{
    TestWorkspace ws;
    buildTables(ws, {"cat\n"});
    profile(ws, "a.txt", "cat dog");
    StatsViewer viewer(*ws.db);
    viewer.update_stats();
    viewer.findChild<QTabWidget *>()->setCurrentIndex(3);
    // With one text the highest range is 1, so "9" hides every row, the total included. A filter
    // that outlived the update would leave the table looking empty.
    filterOf(viewer, 3)->setText(QStringLiteral("9"));
    QCOMPARE(viewer.tableView(3)->model()->rowCount(), 0);
    profile(ws, "b.txt", "dog");
    viewer.update_stats();
    QCOMPARE(viewer.currentIndex(), 3);
    QCOMPARE(filterOf(viewer, 3)->text(), QString());
    // dog is now in both texts and cat in one, so range 2 is new and shows that the rows were read
    // again.
    QCOMPARE(column(viewer.tableView(3)->model(), 1), (QStringList {"1", "2", "TOTAL"}));
}

// Qt's SQL query models fetch SQLite rows 256 at a time. A table of 5000 rows shows whether
// counting, copying and sorting reach beyond such a first batch.
void TestStatsViewer::everyRowOfALongTableIsThere()
{
    TestWorkspace ws;
    buildTables(ws, {});
    QStringList words;
    // The words are made of letters alone, with the digits of the base-26 number replaced by z.
    // The last three letters spell i in base 26 and keep the words distinct: 27 gives "11", then
    // "zz", then the ending "bba", so "wzzbba".
    for (int i = 0; i < 5000; ++i)
        words << QStringLiteral("w")
                + QString::number(i, 26).replace(QRegularExpression("\\d"), "z")
                + QChar('a' + i % 26) + QChar('a' + i / 26 % 26) + QChar('a' + i / 676);
    words.removeDuplicates();
    profile(ws, "a.txt", words.join(' '));
    StatsViewer viewer(*ws.db);
    viewer.update_stats();
    WidgetViewCopyContents *view = viewer.tableView(4);
    QCOMPARE(view->model()->rowCount(), words.size());
    // getContentsRows() puts the headers first, hence the one extra row. The hidden row_id is
    // among the cells too, and as it counts from 1, the last row's id equals the number of words.
    const QList<QStringList> rows = view->getContentsRows();
    QCOMPARE(rows.size(), words.size() + 1);
    QCOMPARE(rows.last().at(0), QString::number(words.size()));
    // Sorting by a header click reaches the far end of the table too.
    view->sortByColumn(1, Qt::DescendingOrder);
    // In descending order the smallest word comes last, so the last row is right only if the whole
    // table was sorted.
    QCOMPARE(view->model()->index(words.size() - 1, 1).data().toString(),
             *std::min_element(words.begin(), words.end()));
}

// The counts by text are dog 2 and 1, bird 0 and 1, cat 1 and 0, with the rows in the order dog,
// bird, cat. The numbers below are these, read column by column.
void TestStatsViewer::perTextColumnsAreReadWhenAskedFor()
{
    TestWorkspace ws;
    buildTables(ws, {"cat\n"});
    profile(ws, "a.txt", "cat dog dog");
    profile(ws, "b.txt", "dog bird");
    StatsViewer viewer(*ws.db);
    viewer.update_stats();
    for (const int tab : {4, 5}) {
        // The view's model is a proxy for sorting and filtering. Whether a column has been read is
        // known to the StatsTableModel behind it, so the test steps through to the source.
        const auto *proxy
            = qobject_cast<const QSortFilterProxyModel *>(viewer.tableView(tab)->model());
        const auto *model = static_cast<const StatsTableModel *>(proxy->sourceModel());
        // Looked up by the field's database name, since the position of the first per-text column
        // depends on how many columns stand before it.
        const int first = model->fieldIndex("file_1_freq");
        QVERIFY(first > 0);
        // Not read for the tab to show, read when a cell of it is asked for.
        QVERIFY(model->isDeferred(first));
        QVERIFY(!model->isDeferred(first - 1));
        // Asking for the cells is what loads the column: it is still deferred on the lines above
        // and no longer on the line below.
        QCOMPARE(column(model, first), (QStringList {"2", "0", "1"}));
        QVERIFY(!model->isDeferred(first));
        QCOMPARE(column(model, first + 1), (QStringList {"1", "1", "0"}));
    }
    // Sorted by a per-text column, the rows follow it.
    WidgetViewCopyContents *view = viewer.tableView(4);
    // Column 7 is the second text's count. dog and bird both have 1 there and cat 0, so the tie
    // keeps the earlier order and cat comes last.
    view->sortByColumn(7, Qt::DescendingOrder);
    QCOMPARE(column(view->model(), 1), (QStringList {"dog", "bird", "cat"}));
    // Row 0 holds the headers and cell 0 the row_id. The last two cells are the counts of dog in
    // each text, so writing the contents out includes the per-text columns.
    QCOMPARE(view->getContentsRows().at(1).mid(1),
             (QStringList {"dog", "dog", "3", "3", "2", "2", "1"}));

    // A table that has changed since is not read into the model.
    QSqlDatabase reader = QSqlDatabase::database();
    QVERIFY(reader.isOpen());
    StatsTableModel stale;
    // The first columns are loaded through the default connection, which is then closed. The table
    // loses a row through ws.db before the per-text columns are asked for.
    QVERIFY(stale.load(reader, "stats_types", ws.db.get()));
    reader.close();
    ws.db->exec("DELETE FROM stats_types WHERE type = 'bird'");
    // The rows already loaded stay at three although the table now has two. Counts read at this
    // point would slip: cat's would land in bird's row.
    QCOMPARE(stale.rowCount(), 3);
    // An invalid value, not a 0, which would pass for a real count.
    QCOMPARE(stale.index(0, stale.fieldIndex("file_1_freq")).data(), QVariant());
    // A reader that writes the cells out is told why, rather than given blanks.
    const Outcome read = stale.loadDeferred();
    QVERIFY2(read.error.contains("stats_types") && read.error.contains("changed since"),
             qPrintable(read.error));
}

// The viewer does no profiling of its own on the click: it emits signalUpdateStats once and leaves
// the work to whoever is connected.
void TestStatsViewer::buttonAsksForAnUpdate()
{
    TestWorkspace ws;
    StatsViewer viewer(*ws.db);
    QSignalSpy spy(&viewer, &StatsViewer::signalUpdateStats);
    // Looked up by type without a name, so comparing the text also proves that this is the update
    // button and not the charts' save button.
    auto *button = viewer.findChild<QPushButton *>();
    QCOMPARE(button->text(), QStringLiteral("Update Statistics"));
    button->click();
    QCOMPARE(spy.size(), 1);
}

// Text a has two cat, one dog and one ignored um; text b has zebra, which is on no list, and cat.
// So a can reach full coverage and b stops at 50%.
void TestStatsViewer::textLevelTabNamesTheLists()
{
    TestWorkspace ws;
    buildTables(ws, {"cat\n", "dog\n"}, {"um"});
    profile(ws, "a.txt", "cat cat dog um");
    profile(ws, "b.txt", "zebra cat");
    StatsViewer viewer(*ws.db);
    QVERIFY(viewer.update_stats().warnings.isEmpty());
    WidgetViewCopyContents *view = viewer.tableView(6);
    const QAbstractItemModel *model = view->model();
    // The level columns are headed by the names of the lists, while the field behind the first of
    // them is level_1_per.
    QCOMPARE(headers(model),
             (QStringList {"row_id", "file_name", "tokens", "1_list", "2_list", "ignore_%",
                           "off_list_%", "lists_for_95", "lists_for_98"}));
    QCOMPARE(ws.db->query("PRAGMA table_info(stats_text_levels)").at(3).value("name").toString(),
             QStringLiteral("level_1_per"));
    QVERIFY(view->isColumnHidden(0));
    // The first list's share and the two columns with the number of lists needed: in each, the
    // tooltip has to say how ignored words are treated.
    for (int c : {3, 7, 8}) {
        const QString tip = model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString();
        QVERIFY2(tip.contains("ignored words") && tip.contains("98%"), qPrintable(tip));
    }
    QCOMPARE(column(model, 1), (QStringList {"a", "b", "TOTAL"}));
    // Ignored words count as known: a has 25% + 50% = 75% after the first list and 100% after the
    // second, so it needs 2. b stays at 50%, and the total at 5 of 6 tokens, about 83%, so both
    // cells are empty.
    QCOMPARE(column(model, 7), (QStringList {"2", "", ""}));
    QCOMPARE(view->parentWidget()->findChild<QLabel *>()->text(),
             QStringLiteral("Filter (file name):"));
    // The model pointer taken earlier is the view's own filtered model, so it shows the new filter
    // without being fetched again.
    filterOf(viewer, 6)->setText(QStringLiteral("b"));
    QCOMPARE(column(model, 1), QStringList {"b"});
    view->selectAllCells();
    view->copyTableItems();
    // The copy carries the lists' names as headers.
    const QString copied = QApplication::clipboard()->text();
    QVERIFY2(copied.contains(QLatin1String("tokens\t1_list\t2_list\t")), qPrintable(copied));
    // The row reads 2 tokens, 50% on the first list, 0% on the second, 0% ignored and 50% off the
    // lists.
    QVERIFY2(copied.contains(QLatin1String("b\t2\t50.0\t0.0\t0.0\t50.0")), qPrintable(copied));
}

void TestStatsViewer::chartsFollowTheUpdate()
{
    TestWorkspace ws;
    buildTables(ws, {"cat\n", "dog\n", "sun\n"}, {"um"});
    // This makes 100 tokens: 97 cat, one dog, one sun and one um. With the ignored um, the first
    // list alone comes to exactly 98%, so zeta needs one list, and without it zeta would need
    // another.
    profile(ws, "zeta.txt",
            "cat cat cat cat cat cat cat cat cat dog sun um " + QString("cat ").repeated(88));
    profile(ws, "alpha.txt", "cat dog");
    profile(ws, "beta.txt", "cat zebra");
    profile(ws, "gamma.txt", "dog dog");
    StatsViewer viewer(*ws.db);
    viewer.update_stats();
    auto *tabs = viewer.findChild<QTabWidget *>();
    tabs->setCurrentIndex(7);
    // The charts page has no table, so currentView() is null while it is open.
    QVERIFY(!viewer.currentView());
    auto *charts = viewer.findChild<CoverageCharts *>();
    // Fewest lists for 98 % first, then by name; beta never reaches it.
    QCOMPARE(charts->barTexts(), (QStringList {"zeta", "alpha", "gamma", "beta"}));
    const auto bars = charts->textsChart()->series();
    QCOMPARE(bars.size(), 1);
    const auto *series = qobject_cast<QtCharts::QHorizontalStackedBarSeries *>(bars.first());
    QVERIFY(series);
    QStringList sets;
    for (const QtCharts::QBarSet *set : series->barSets())
        sets << set->label();
    // One set for each list in list order, then the ignored words and last the words outside the
    // lists. The indexes used below depend on this order.
    QCOMPARE(sets, (QStringList {"1_list", "2_list", "3_list", "ignored", "not in lists"}));
    // Drawn bottom up: the last bar is the first text. Its shares, list by list.
    QCOMPARE(series->barSets().at(0)->at(3), 97.0);
    // Bar 0 is beta: one of its two tokens is cat, on the first list, and the other is zebra, in
    // the last set.
    QCOMPARE(series->barSets().at(0)->at(0), 50.0);
    QCOMPARE(series->barSets().at(4)->at(0), 50.0);

    // The corpus line runs through the cumulative shares, ignored words known.
    const auto lines = charts->coverageChart()->series();
    QCOMPARE(lines.size(), 3);
    const auto *known = qobject_cast<QtCharts::QLineSeries *>(lines.first());
    // One point for each list. The ignored words have no point of their own but are part of the
    // first one.
    QCOMPARE(known->count(), 3);
    // 106 tokens: 99 cat, 4 dog, 1 sun, 1 um, 1 zebra. Each point is its
    // exact count rounded once: 105 of 106 is 99.06, where the rounded
    // shares 0.94 + 93.4 + 3.77 + 0.94 would add up to 99.05.
    QCOMPARE(known->at(0).y(), 94.34);
    QCOMPARE(known->at(2).y(), 99.06);
    // The second line marks the 95% threshold, so its first point already stands at 95.
    QCOMPARE(qobject_cast<QtCharts::QLineSeries *>(lines.at(1))->at(0).y(), 95.0);

    // The next update redraws them, and the charts tab stays current.
    profile(ws, "delta.txt", "sun");
    viewer.update_stats();
    QCOMPARE(viewer.currentIndex(), 7);
    QCOMPARE(charts->barTexts(), (QStringList {"zeta", "alpha", "gamma", "delta", "beta"}));
    QCOMPARE(viewer.tabTexts().size(), 7);
}

// The first column picks the branch in the test and the second is the sentence expected after "Out
// of date: ". Empty words mean that the stamp must read as current. The master list is reported
// with the level lists, and an extra ignore word with the ignore list.
void TestStatsViewer::stampNamesWhatChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("words");
    QTest::newRow("nothing") << ""
                             << "";
    QTest::newRow("texts reordered") << "texts"
                                     << "the target texts have changed since.";
    QTest::newRow("level list") << "lists"
                                << "the level lists have changed since.";
    QTest::newRow("master list") << "master"
                                 << "the level lists have changed since.";
    QTest::newRow("ignore list") << "ignore"
                                 << "the ignore words have changed since.";
    QTest::newRow("extra ignore word") << "extra"
                                       << "the ignore words have changed since.";
    QTest::newRow("case") << "case"
                          << "the case setting has changed since.";
    QTest::newRow("token definition") << "token"
                                      << "the token definition has changed since.";
}

void TestStatsViewer::stampNamesWhatChanged()
{
    QFETCH(QString, change);
    QFETCH(QString, words);
    TestWorkspace ws;
    // Set before the stamp is taken, so that the changes below have something to work on:
    // removeLast() needs a list to remove.
    Settings::LEVEL_LISTS = QStringList {"/l/1.txt", "/l/2.txt"};
    Settings::IGNORE_LIST_EXTRAS = {"um", "uh"};
    // Captures the texts and settings as they are now. What is changed further down has to be
    // found by comparing with this stamp.
    const StatsStamp::Stamp stamp {
        QDateTime(QDate(2026, 12, 15), QTime(11, 40)), 2,
        StatsStamp::Inputs {{"/t/a.txt", "/t/b.txt"}, ProfileSettings::fromStore()}};
    StatsStamp::save(*ws.db, stamp);
    // Loaded back from the database, so describe() compares what was really stored and not the
    // object in memory.
    const std::optional<StatsStamp::Stamp> kept = StatsStamp::load(*ws.db);
    QVERIFY(kept);
    QCOMPARE(kept->built, stamp.built);

    QStringList texts {"/t/a.txt", "/t/b.txt"};
    // The same two texts in another order count as a change.
    if (change == "texts")
        texts = QStringList {"/t/b.txt", "/t/a.txt"};
    else if (change == "lists")
        Settings::LEVEL_LISTS.removeLast();
    else if (change == "master")
        Settings::MASTER_LIST = QStringLiteral("/l/master.txt");
    else if (change == "ignore")
        Settings::IGNORE_LIST_PATH = QStringLiteral("/l/other_ignore.txt");
    else if (change == "extra")
        Settings::IGNORE_LIST_EXTRAS.insert(QStringLiteral("er"));
    else if (change == "case")
        Settings::IGNORE_CASE = false;
    else if (change == "token")
        Settings::TOKEN_DEFINITION = QStringLiteral("[a-z]+");
    // The inputs are read from the store again, after the change. The stamp keeps its own, so a
    // difference between the two is what makes the line out of date.
    const StatsStamp::Line line = StatsStamp::describe(
        kept, StatsStamp::Inputs {texts, ProfileSettings::fromStore()}, true);
    // The number of texts comes from the stamp and is shown whether or not the figures are out of
    // date.
    QVERIFY2(line.text.contains(QLatin1String(" from 2 texts.")), qPrintable(line.text));
    QCOMPARE(line.outOfDate, !words.isEmpty());
    if (!words.isEmpty())
        QVERIFY2(line.text.contains("Out of date: " + words), qPrintable(line.text));
}

// Stamps written before keep reading as current: the stamp's form stays,
// and every key the settings table marks as changing a figure is in it.
void TestStatsViewer::stampHoldsEverySettingThatChangesAFigure()
{
    TestWorkspace ws;
    // Each of these settings is moved away from its default, because the loop below resets them
    // one by one and needs every reset to be a real change.
    Settings::LEVEL_LISTS = QStringList {"/l/1.txt", "/l/2.txt"};
    Settings::MASTER_LIST = QStringLiteral("/l/m.txt");
    Settings::IGNORE_LIST_PATH = QStringLiteral("/l/i.txt");
    Settings::IGNORE_LIST_EXTRAS = {"um", "uh"};
    Settings::IGNORE_CASE = false;
    Settings::TOKEN_DEFINITION = QStringLiteral("[a-z]+");
    const StatsStamp::Inputs then = StatsStamp::Inputs {{"/t/a.txt"}, ProfileSettings::fromStore()};
    StatsStamp::save(*ws.db, {QDateTime(QDate(2026, 12, 15), QTime(11, 40)), 1, then});
    // Compared character by character, since stamps already stored have to keep matching. The
    // ignore words are written in sorted order, "uh" before "um", so the order in which a set
    // hands them out does not matter. The level lists keep their own order.
    QCOMPARE(ws.db->scalar("SELECT inputs FROM stats_update").toString(),
             QStringLiteral("{\"ignore_case\":false,\"ignore_list\":\"/l/i.txt\","
                            "\"ignore_words\":[\"uh\",\"um\"],\"level_lists\":[\"/l/1.txt\","
                            "\"/l/2.txt\"],\"master_list\":\"/l/m.txt\",\"texts\":[\"/t/a.txt\"],"
                            "\"token_definition\":\"[a-z]+\"}"));
    const std::optional<StatsStamp::Stamp> kept = StatsStamp::load(*ws.db);
    QVERIFY(kept);
    QVERIFY(StatsStamp::changes(kept->inputs, then).isEmpty());

    // Going through figureKeys() makes a newly marked setting part of this test by itself. If it
    // is missing from the stamp, changes() comes back empty and the comparison fails.
    for (const Settings::Key key : Settings::figureKeys()) {
        const Settings::KeyInfo &info = Settings::info(key);
        const Settings::Value was = Settings::value(key);
        Settings::setValue(key, Settings::defaultValue(key));
        // Fails with the setting's name if the set-up above left it at its default, since the
        // reset would then prove nothing.
        QVERIFY2(Settings::value(key) != was, info.name);
        // One setting differs, so exactly one phrase is expected, the one the settings table gives
        // for that key.
        QCOMPARE(StatsStamp::changes(
                     kept->inputs, StatsStamp::Inputs {{"/t/a.txt"}, ProfileSettings::fromStore()}),
                 QStringList {QLatin1String(info.figure->inWords)});
        // Put back before the next round, or the following key would report two changes.
        Settings::setValue(key, was);
    }
}

void TestStatsViewer::chartsStayReadable_data()
{
    QTest::addColumn<int>("texts");
    QTest::addColumn<int>("lists");
    QTest::newRow("two texts, three lists") << 2 << 3;
    QTest::newRow("66 texts, three lists") << 66 << 3;
    QTest::newRow("500 texts, 25 lists") << 500 << 25;
    QTest::newRow("two texts, 25 lists") << 2 << 25;
}

// The charts are filled by hand, without a database, so that the number of texts and of lists can
// be varied freely.
void TestStatsViewer::chartsStayReadable()
{
    QFETCH(int, texts);
    QFETCH(int, lists);
    CoverageCharts::Data data;
    for (int k = 0; k < lists; ++k)
        data.listNames << QStringLiteral("%1_academic_word_list_sublist_%1").arg(k + 1);
    // One share for each list, then the ignored words and the words outside the lists. With 60 in
    // the first slot and 40 in the last, they add up to 100.
    QVector<double> shares(lists + 2, 0.0);
    shares[0] = 60;
    shares[lists + 1] = 40;
    for (int t = 0; t < texts; ++t)
        data.texts.append(
            {QStringLiteral("Chapter %1 of a long book title that goes on and on").arg(t + 1),
             shares, std::nullopt});
    data.total = shares;
    CoverageCharts charts;
    charts.resize(1000, 700);
    charts.setData(data);
    charts.show();
    QApplication::processEvents();

    // The height follows the texts: two texts do not fill the whole tab
    // with two huge bars, and many texts scroll.
    const int height = charts.textsChart()->scene()->views().first()->height();
    // For two texts and three lists the limit is 170 + 45 * 5 = 395, well below the 700 of the
    // window. With 25 lists the entries of the legend set the limit and not the two texts.
    QVERIFY2(height < 170 + 45 * qMax(texts, lists + 2), qPrintable(QString::number(height)));
    // Each text gets at least 20 pixels: 500 texts need 10,000, far more than the window has.
    QVERIFY2(height >= 20 * texts, qPrintable(QString::number(height)));

    // Names are shortened in the middle, keeping their start and end, and
    // the legend lists every level in a column of its own.
    auto *axis = qobject_cast<QtCharts::QBarCategoryAxis *>(
        charts.textsChart()->axes(Qt::Vertical).first());
    QCOMPARE(axis->count(), texts);
    // The bars are drawn bottom up, so the last category belongs to the first text.
    const QString label = axis->categories().last();
    QVERIFY2(label.startsWith(QLatin1String("Chapter 1")) && label.trimmed().endsWith("on and on")
                 && label.contains(QChar(0x2026)),
             qPrintable(label));
    QCOMPARE(charts.textsChart()->legend()->alignment(), Qt::AlignRight);
    // The full name is in the tooltip of its bar.
    QCOMPARE(charts.barTexts().first(), data.texts.first().name);

    // The coverage line's labels may stand over the plot's edges.
    const auto *known
        = qobject_cast<QtCharts::QLineSeries *>(charts.coverageChart()->series().first());
    // One label for each point, so none is dropped where it would cross the edge of the plot.
    QCOMPARE(charts.coverageLabels().size(), known->count());
    auto *x = qobject_cast<QtCharts::QCategoryAxis *>(
        charts.coverageChart()->axes(Qt::Horizontal).first());
    QCOMPARE(x->count(), lists);
    // Named when the names fit, numbered from 1 when there are many.
    const QString first = x->categoriesLabels().first();
    // With 25 lists the axis shows bare numbers. With three it shows the name, and just its start
    // and end are compared, so it may be shortened in between.
    if (lists > 8)
        QCOMPARE(first, QStringLiteral("1"));
    else
        QVERIFY2(first.startsWith(QLatin1String("1_acad")) && first.endsWith("sublist_1"),
                 qPrintable(first));
}

// The chart's number in the combo box, the file name chosen in the dialog and the name expected on
// disk. An extension is recognised in capitals too and keeps its spelling, while a name without
// one gets ".png".
void TestStatsViewer::saveChart_data()
{
    QTest::addColumn<int>("chart");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("coverage as PNG") << 0 << "c.png"
                                     << "c.png";
    QTest::newRow("texts as SVG") << 1 << "t.SVG"
                                  << "t.SVG";
    QTest::newRow("no extension becomes PNG") << 1 << "t"
                                              << "t.png";
}

void TestStatsViewer::saveChart()
{
    QFETCH(int, chart);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    TestWorkspace ws;
    buildTables(ws, {"cat\n"});
    profile(ws, "a.txt", "cat dog");
    StatsViewer viewer(*ws.db);
    viewer.update_stats();
    auto *charts = viewer.findChild<CoverageCharts *>();
    charts->findChild<QComboBox *>("comboBoxChart")->setCurrentIndex(chart);
    QStringList captions;
    // The hook stands in for the file dialog, which would otherwise wait for a user. It has to be
    // set before the click, and it notes the caption and the filter so that both can be checked
    // afterwards.
    charts->saveChartFileIOGUI.dialogHook = [&](const FileIOGUI::DialogRequest &request) {
        captions << request.caption << request.filter;
        return QStringList {ws.path(chosen)};
    };
    charts->findChild<QPushButton *>("pushButtonSaveChart")->click();
    // value() gives an empty string if the hook was not called, so the comparison fails where an
    // index would abort the run.
    QCOMPARE(captions.value(0), QStringLiteral("Save Chart"));
    QVERIFY(captions.value(1).startsWith("PNG Images (*.png *.PNG);;SVG Images (*.svg *.SVG)"));
    QFile file(ws.path(written));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (written.endsWith(".png")) {
        // Decoded as PNG whatever the file's name says, so a file with the right name and the
        // wrong content fails.
        const QImage image = QImage::fromData(bytes, "PNG");
        QVERIFY(!image.isNull());
        QVERIFY(image.width() >= 400);
    } else {
        QVERIFY(bytes.contains("<svg"));
        // The title must be in the SVG as readable text, which shows that the chart chosen in the
        // combo box is the one that was saved.
        QVERIFY(bytes.contains(charts->shownChart()->title().toUtf8()));
    }
}

void TestStatsViewer::chartKeyStaysInSight_data()
{
    QTest::addColumn<int>("texts");
    QTest::newRow("66 texts") << 66;
    QTest::newRow("500 texts") << 500;
}

// Both text counts make the chart taller than its window, so the key has to stay visible while the
// chart is scrolled.
void TestStatsViewer::chartKeyStaysInSight()
{
    QFETCH(int, texts);
    CoverageCharts::Data data;
    data.listNames = QStringList {"1k", "2k", "awl"};
    const QVector<double> shares {70, 10, 5, 5, 10};
    for (int t = 0; t < texts; ++t)
        data.texts.append({QStringLiteral("text %1").arg(t + 1), shares, 2});
    data.total = shares;
    CoverageCharts charts;
    showTextsChart(charts, data);

    // The key names the three lists and then the two extra groups, in the order of the shares: 70,
    // 10 and 5 for the lists, 5 ignored and 10 outside them.
    QCOMPARE(charts.keyTexts(), (QStringList {"1k", "2k", "awl", "ignored", "not in lists"}));
    // The chart's own legend would stand halfway down the scrolled chart.
    QVERIFY(!charts.textsChart()->legend()->isVisible());
    QWidget *view = charts.textsChart()->scene()->views().first();
    QScrollArea *area = nullptr;
    // Climbs from the chart's view to the nearest scroll area around it, so the test does not
    // depend on how many widgets lie between them.
    for (QWidget *w = view; w && !area; w = w->parentWidget())
        area = qobject_cast<QScrollArea *>(w);
    QVERIFY(area);
    auto *key = charts.findChild<QWidget *>("widgetChartKey");
    QVERIFY(key);
    // The key has to be outside the scroll area, or it would move away with the chart.
    QVERIFY(!area->isAncestorOf(key));
    QScrollBar *bar = area->verticalScrollBar();
    // Without room to scroll, the three positions below would be the same one and the loop would
    // show nothing.
    QVERIFY(bar->maximum() > 0);
    for (const int at : {bar->minimum(), bar->maximum() / 2, bar->maximum()}) {
        bar->setValue(at);
        QApplication::processEvents();
        QVERIFY(key->isVisible());
        // The key's place in the coordinates of the whole widget. isVisible() is also true for a
        // widget that is covered or clipped, so its corner and its visible region are checked as
        // well.
        const QRect shown(key->mapTo(&charts, QPoint(0, 0)), key->size());
        QVERIFY2(charts.rect().contains(shown.topLeft()) && !key->visibleRegion().isEmpty(),
                 qPrintable(QStringLiteral("at %1").arg(at)));
    }

    // A saved image is seen whole: it has the legend, and the screen keeps
    // the key.
    TestWorkspace ws;
    // save_chart() returns an error text, and an empty one means that the file was written.
    QCOMPARE(charts.save_chart(ws.path("texts.svg")), QString());
    QFile svg(ws.path("texts.svg"));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    const QByteArray bytes = svg.readAll();
    QVERIFY(bytes.contains("not in lists") && bytes.contains("awl"));
    // Saving needs the legend in the chart for a moment. Afterwards it must be hidden again, or
    // the screen would show it beside the key.
    QVERIFY(!charts.textsChart()->legend()->isVisible());
    QVERIFY(key->isVisible());
}

// One count for which every bar can have its name and one for which that is no longer possible.
void TestStatsViewer::manyTextsKeepTheirNames_data()
{
    QTest::addColumn<int>("texts");
    QTest::newRow("66 texts, a name a bar") << 66;
    QTest::newRow("2,066 texts, too many to name every bar") << 2066;
}

void TestStatsViewer::manyTextsKeepTheirNames()
{
    QFETCH(int, texts);
    CoverageCharts::Data data;
    data.listNames = QStringList {"1k", "2k", "awl"};
    const QVector<double> shares {70, 10, 5, 5, 10};
    QSet<QString> names;
    for (int t = 0; t < texts; ++t) {
        // The number is padded to four digits, so the names run from essay_0001 and have the same
        // length. Every third text, starting with the first, has no number of lists for 98%.
        data.texts.append({QStringLiteral("essay_%1").arg(t + 1, 4, 10, QLatin1Char('0')), shares,
                           t % 3 == 0 ? std::nullopt : std::optional<int>(3)});
        names.insert(data.texts.last().name);
    }
    data.total = shares;
    CoverageCharts charts;
    showTextsChart(charts, data);

    // What the axis would show: every one a whole name, the first text's
    // among them.
    QStringList labels;
    // The chart may use either of two axis types, and each gives its labels through another call.
    // An axis of neither type leaves the list empty and fails the next check.
    QtCharts::QAbstractAxis *axis = charts.textsChart()->axes(Qt::Vertical).first();
    if (auto *bars = qobject_cast<QtCharts::QBarCategoryAxis *>(axis))
        labels = bars->categories();
    else if (auto *values = qobject_cast<QtCharts::QCategoryAxis *>(axis))
        labels = values->categoriesLabels();
    QVERIFY(!labels.isEmpty());
    // A label can carry a note after the name, as in "essay_0002 [98%: 3]". The names hold no
    // space, so the part before the first one is the whole name.
    const auto nameOf = [](const QString &label) { return label.section(QLatin1Char(' '), 0, 0); };
    for (const QString &label : qAsConst(labels))
        QVERIFY2(names.contains(nameOf(label)), qPrintable(label));
    // What the chart draws: real names, none cut to "…".
    QStringList drawn;
    // The axis can hold labels that are not painted or are painted cut short, so the text items in
    // the scene are read too. Those that start with "essay" leave out the title and other texts.
    for (QGraphicsItem *item : charts.textsChart()->scene()->items()) {
        const auto *text = dynamic_cast<QGraphicsTextItem *>(item);
        if (text && text->isVisible() && text->toPlainText().startsWith(QLatin1String("essay")))
            drawn << text->toPlainText().simplified();
    }
    // With 66 texts every name must be drawn, and with 2,066 at least 600 of them.
    QVERIFY2(drawn.size() >= std::min(texts, 600), qPrintable(QString::number(drawn.size())));
    for (const QString &label : qAsConst(drawn))
        QVERIFY2(names.contains(nameOf(label)) && !label.contains(QChar(0x2026))
                     && !label.contains(QLatin1String("...")),
                 qPrintable(label));
    // The 3 is the number handed in with the data and is not worked out from the shares, which
    // come to 90% with the ignored words. essay_0002 is the first text that has such a number.
    QVERIFY2(drawn.contains(QStringLiteral("essay_0002 [98%: 3]")), qPrintable(drawn.join(", ")));
    // The bars still cover all texts, even where the axis names just some of them.
    QCOMPARE(charts.barTexts().size(), texts);
}

// The chart can work from token counts or, where totalTokens is empty, from the shares. Both ways
// must lead to the same labels.
void TestStatsViewer::coverageLabelsHaveTwoDecimals_data()
{
    QTest::addColumn<bool>("exactCounts");
    QTest::newRow("from the token counts") << true;
    QTest::newRow("from the shares") << false;
}

void TestStatsViewer::coverageLabelsHaveTwoDecimals()
{
    QFETCH(bool, exactCounts);
    CoverageCharts::Data data;
    data.listNames = QStringList {"1k", "2k", "3k", "awl"};
    // 811 + 0 + 154.6 ... of 1,000 tokens: 81.1 %, 81.1 %, 96.56 %, 100 %.
    data.total = {81.1, 0, 15.46, 3.44, 0, 0};
    if (exactCounts)
        data.totalTokens = {8110, 0, 1546, 344, 0, 0};
    data.texts.append({QStringLiteral("a"), data.total, 3});
    CoverageCharts charts;
    charts.resize(1000, 700);
    charts.setData(data);
    charts.show();
    QApplication::processEvents();
    // An empty second list still has its point and repeats 81.10%. Trailing zeros stay, and the
    // sum of the shares has to print as 100.00% in spite of binary rounding.
    QCOMPARE(charts.coverageLabels(), (QStringList {"81.10%", "81.10%", "96.56%", "100.00%"}));
}

// The tabs that show a file or list name, each with the header of the column that holds it.
void TestStatsViewer::longNamesAreShortenedInTheMiddle_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("column");
    QTest::newRow("Input File Stats") << 0 << "file_name";
    QTest::newRow("Level List Stats") << 1 << "list_name";
    QTest::newRow("Coverage Stats") << 2 << "list_name";
    QTest::newRow("Text Level Profile") << 6 << "file_name";
}

void TestStatsViewer::longNamesAreShortenedInTheMiddle()
{
    QFETCH(int, tab);
    QFETCH(QString, column);
    TestWorkspace ws;
    // A list and a text whose file names have 215 bytes.
    const QString longName = QStringLiteral("essay_") + QString(205, QLatin1Char('x'));
    // The list and the text share the name, so one lookup fits every tab. The text lies in a
    // folder of its own, which keeps the two paths apart.
    buildNamedTables(ws, {{longName, "cat\n"}});
    profile(ws, "texts/" + longName + ".txt", "cat dog");
    profile(ws, "b.txt", "dog");
    StatsViewer viewer(*ws.db);
    viewer.resize(1000, 600);
    viewer.update_stats();
    WidgetViewCopyContents *view = viewer.tableView(tab);
    const QAbstractItemModel *model = view->model();
    const int c = headers(model).indexOf(column);
    QVERIFY(c > 0);
    // The model holds the whole name, so finding it here shows that the shortening is left to the
    // view. The :: reaches the helper hidden by the fetched string.
    const int r = ::column(model, c).indexOf(longName);
    QVERIFY(r >= 0);
    QCOMPARE(view->textElideMode(), Qt::ElideMiddle);
    // Two limits: a fixed one in pixels, and less than half of what the name would need in the
    // view's font, so the name is shortened whatever the font.
    QVERIFY2(view->columnWidth(c) <= 400
                 && view->columnWidth(c) < view->fontMetrics().horizontalAdvance(longName) / 2,
             qPrintable(QString::number(view->columnWidth(c))));
    // The whole path in the tooltip, the text's or the list's; the copy
    // keeps the whole name.
    QCOMPARE(model->index(r, c).data(Qt::ToolTipRole).toString(),
             ws.path((column == "file_name" ? "texts/" : "") + longName + ".txt"));
    // Row 0 of the contents is the header, so row r of the model is row r + 1 here.
    QCOMPARE(view->contentsRow(r + 1).at(c), longName);
    // A cell without a file behind it shows its own text whole.
    const int total = model->rowCount() - 1;
    QCOMPARE(model->index(total, c).data().toString(), QStringLiteral("TOTAL"));
    QCOMPARE(model->index(total, c).data(Qt::ToolTipRole).toString(), QStringLiteral("TOTAL"));
}

void TestStatsViewer::levelListHeadwordsOfTheHelpsExample()
{
    // The example the help and the column's tooltip give, with the default
    // master list: one master family touched, one line outside it, and yet
    // three headwords, since "gonna" keeps its own while "going" takes go's.
    TestWorkspace ws;
    Settings::MASTER_LIST
        = QStringLiteral(LEXORIA_FIXTURES "/../../src/to_include/lists/master_list.txt");
    // Stops here if the master list is not where the path leads, since the counts below depend on
    // its families.
    QVERIFY(QFileInfo::exists(Settings::MASTER_LIST));
    // A single list of three lines, with go, wanna and gonna as their first forms. No text is
    // profiled, because the counts checked here describe the lists themselves.
    buildTables(ws, {"go\tgoes\nwanna\ngonna\tgoing\n"});
    StatsViewer viewer(*ws.db);
    viewer.update_stats();
    const QAbstractItemModel *lists = viewer.tableView(1)->model();
    // The first row is this list. It counts 9 types although the file writes out five forms.
    QCOMPARE(column(lists, headers(lists).indexOf("types")).first(), QStringLiteral("9"));
    QCOMPARE(column(lists, headers(lists).indexOf("headwords")).first(), QStringLiteral("3"));
    const QString tip
        = lists->headerData(headers(lists).indexOf("headwords"), Qt::Horizontal, Qt::ToolTipRole)
              .toString();
    // The tooltip is checked for the rule and for this very example, so a change to the counting
    // or to the wording shows up here.
    QVERIFY2(tip.contains("keeps its line's first form as headword") && tip.contains("counts twice")
                 && tip.contains("\"gonna going\"")
                 && tip.contains("3 headwords: go, wanna and gonna"),
             qPrintable(tip));
}

void TestStatsViewer::surprisingCountsSayWhy()
{
    TestWorkspace ws;
    // The list file holds one family; the master list has two families
    // that share its forms.
    Settings::MASTER_LIST = ws.writeText("master.txt", "data\ndatum\n");
    buildTables(ws, {"data\tdatum\n", "cat\n"});
    profile(ws, "a.txt", "data cat datum");
    StatsViewer viewer(*ws.db);
    QVERIFY(viewer.update_stats().warnings.isEmpty());
    // Looks the column up by its header, so the test does not depend on its position. An unknown
    // header gives an empty string, on which the contains() checks fail.
    const auto tipOf = [&](int tab, const QString &header) {
        const QAbstractItemModel *model = viewer.tableView(tab)->model();
        const int c = headers(model).indexOf(header);
        return c < 0 ? QString() : model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString();
    };
    const QAbstractItemModel *files = viewer.tableView(0)->model();
    // One row for the text and one for the total. In the lists tab below there are three, two
    // lists and the total.
    QCOMPARE(column(files, headers(files).indexOf("pos_types")), (QStringList {"0", "0"}));
    QVERIFY2(tipOf(0, "pos_types").contains("no list entry carries one, so this is 0"),
             qPrintable(tipOf(0, "pos_types")));
    const QAbstractItemModel *lists = viewer.tableView(1)->model();
    QCOMPARE(column(lists, headers(lists).indexOf("pos_tags")), (QStringList {"0", "0", "0"}));
    QVERIFY2(tipOf(1, "pos_tags").contains("0 in every row"), qPrintable(tipOf(1, "pos_tags")));
    QCOMPARE(column(lists, headers(lists).indexOf("headwords")), (QStringList {"2", "1", "3"}));
    QVERIFY2(tipOf(1, "headwords")
                 .contains("every master-list family that shares a form with "
                           "the list is counted in it"),
             qPrintable(tipOf(1, "headwords")));
    // Other tables' columns of those names keep their own tips.
    QCOMPARE(tipOf(2, "headwords"), QString());
}

// As widgets are in use, the generated main() creates the QApplication that they and the clipboard
// need. The .moc file is included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestStatsViewer)
#include "tst_statsviewer.moc"
