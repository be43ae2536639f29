// SPDX-License-Identifier: GPL-3.0-or-later
#include "DBManager.h"
#include "TestSupport.h"
#include "TestTables.h"
#include "WidgetViewCopyContents.h"
#include "widget_StatsViewer.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTabWidget>

namespace {

void profile(TestWorkspace &ws, const QString &name, const QString &text)
{
    DBManager manager(*ws.db);
    if (!manager.add_file_to_db_profile_table(manager.get_user_file_id(ws.path(name)), text))
        qFatal("profiling refused");
}

QStringList headers(const QAbstractItemModel *model)
{
    QStringList out;
    for (int c = 0; c < model->columnCount(); ++c)
        out << model->headerData(c, Qt::Horizontal).toString();
    return out;
}

QStringList column(const QAbstractItemModel *model, int c)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, c).data().toString();
    return out;
}

QLineEdit *filterOf(StatsViewer &viewer, int tab)
{
    return viewer.tableView(tab)->parentWidget()->findChild<QLineEdit *>();
}

} // namespace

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
    void buttonAsksForAnUpdate();
};

void TestStatsViewer::tabsOfANewDatabaseAreEmpty()
{
    TestWorkspace ws;
    StatsViewer viewer(*ws.db);
    QCOMPARE(viewer.tabTexts(),
             (QStringList {"Input File Stats", "Level List Stats", "Coverage Stats", "Range Stats",
                           "Input File Type Stats", "Input File Headword Stats"}));
    QCOMPARE(viewer.currentIndex(), 0);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(viewer.tableView(i)->model()->rowCount(), 0);
        QCOMPARE(viewer.tableView(i)->model()->columnCount(), 0);
    }
    QVERIFY(!viewer.tableView(6));
}

void TestStatsViewer::tabsShowTheTables()
{
    TestWorkspace ws;
    buildTables(ws, {"cat\tcats\n"});
    profile(ws, "a.txt", "cat cats dog");
    StatsViewer viewer(*ws.db);
    QVERIFY(viewer.update_stats().isEmpty());
    const QAbstractItemModel *coverage = viewer.tableView(2)->model();
    QCOMPARE(
        headers(coverage),
        (QStringList {"row_id", "list_name", "level", "tokens", "tokens_%", "tokens_agg_%", "types",
                      "types_%", "types_agg_%", "headwords", "headwords_%", "headwords_agg_%"}));
    QCOMPARE(column(coverage, 1), (QStringList {"1_list", "out_of_list", "TOTAL"}));
    for (int i = 0; i < 6; ++i)
        QVERIFY(viewer.tableView(i)->isColumnHidden(0));
    QCOMPARE(ws.db->query("PRAGMA table_info(stats_coverage)").at(4).value("name").toString(),
             QStringLiteral("tokens_per"));
    const QStringList labels {"Filter (file name):", "Filter (level):",    "Filter (level):",
                              "Filter (range):",     "Filter (headword):", "Filter (headword):"};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(viewer.tableView(i)->parentWidget()->findChild<QLabel *>()->text(), labels[i]);
    QCOMPARE(column(viewer.tableView(4)->model(), 1), (QStringList {"cat", "cats", "dog"}));

    // Read-only, and copies what is selected.
    QCOMPARE(viewer.tableView(3)->editTriggers(), QAbstractItemView::NoEditTriggers);
    viewer.tableView(3)->selectAllCells();
    viewer.tableView(3)->copyTableItems();
    QVERIFY(QApplication::clipboard()->text().contains(QLatin1String("TOTAL\t3\t2")));
}

void TestStatsViewer::filtersAsTheUserTypes_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("level 1 keeps 1, 11 and 13, not the total")
        << 2 << "1" << 2 << QStringList {"1", "11", "13"};
    QTest::newRow("headwords compared case-sensitively") << 5 << "Ca" << 1 << QStringList();
    QTest::newRow("headwords containing the text") << 5 << "ca" << 1 << QStringList {"cat"};
    QTest::newRow("file names") << 0 << "b" << 1 << QStringList {"b"};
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
    for (int i = 0; i < 10; ++i)
        lists << QByteArray("x") + char('a' + i) + "\n";
    lists << "cat\tcats\n";
    buildTables(ws, lists);
    profile(ws, "a.txt", "Cat cats dog xa");
    profile(ws, "b.txt", "cat");
    StatsViewer viewer(*ws.db);
    viewer.update_stats();
    QLineEdit *field = filterOf(viewer, tab);
    field->setText(QStringLiteral("x"));
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, filter);
    QCOMPARE(::column(viewer.tableView(tab)->model(), column), shown);
}

void TestStatsViewer::updateKeepsTheTabAndClearsFilters()
{
    TestWorkspace ws;
    buildTables(ws, {"cat\n"});
    profile(ws, "a.txt", "cat dog");
    StatsViewer viewer(*ws.db);
    viewer.update_stats();
    viewer.findChild<QTabWidget *>()->setCurrentIndex(3);
    filterOf(viewer, 3)->setText(QStringLiteral("9"));
    QCOMPARE(viewer.tableView(3)->model()->rowCount(), 0);
    profile(ws, "b.txt", "dog");
    viewer.update_stats();
    QCOMPARE(viewer.currentIndex(), 3);
    QCOMPARE(filterOf(viewer, 3)->text(), QString());
    QCOMPARE(column(viewer.tableView(3)->model(), 1), (QStringList {"1", "2", "TOTAL"}));
}

void TestStatsViewer::everyRowOfALongTableIsThere()
{
    TestWorkspace ws;
    buildTables(ws, {});
    QStringList words;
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
    const QList<QStringList> rows = view->getContentsRows();
    QCOMPARE(rows.size(), words.size() + 1);
    QCOMPARE(rows.last().at(0), QString::number(words.size()));
    // Sorting by a header click reaches the far end of the table too.
    view->sortByColumn(1, Qt::DescendingOrder);
    QCOMPARE(view->model()->index(words.size() - 1, 1).data().toString(),
             *std::min_element(words.begin(), words.end()));
}

void TestStatsViewer::buttonAsksForAnUpdate()
{
    TestWorkspace ws;
    StatsViewer viewer(*ws.db);
    QSignalSpy spy(&viewer, &StatsViewer::signalUpdateStats);
    auto *button = viewer.findChild<QPushButton *>();
    QCOMPARE(button->text(), QStringLiteral("Update Statistics"));
    button->click();
    QCOMPARE(spy.size(), 1);
}

QTEST_MAIN(TestStatsViewer)
#include "tst_statsviewer.moc"
