// SPDX-License-Identifier: GPL-3.0-or-later
#include "Settings.h"
#include "TableWidgetCopyContents.h"
#include "widget_CoverageContentDialog.h"
#include "widget_CoverageViewers.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>
#include <numeric>

using Pairs = Settings::LevelColorPairs;

namespace {

// Already in the order the panel sorts into, so tests can compare the panel's paths with this list
// directly.
const QStringList threeLists {"/lists/1k.txt", "/lists/2k.txt", "/lists/awl.txt"};

// A shown panel, so that clicks land as they would for a user.
std::unique_ptr<CoverageViewers> makePanel(const QStringList &lists)
{
    auto panel = std::make_unique<CoverageViewers>();
    panel->append_files(lists);
    panel->resize(500, 400);
    panel->show();
    // QVERIFY leaves a function with a bare return and cannot be used in one that returns a value,
    // hence only a warning here.
    if (!QTest::qWaitForWindowExposed(panel.get()))
        qWarning("panel not exposed");
    return panel;
}

// Unchecks or checks a row with a real mouse click. Calling setChecked is no substitute, since
// only a click changes the row's state and sets off the panel's signals.
void clickCheckBox(CoverageViewer *viewer)
{
    QCheckBox *box = viewer->checkBox();
    // Rows made after the panel is shown appear once the event loop runs.
    QTRY_VERIFY(box->isVisible());
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
}

void clickSwatch(CoverageViewer *viewer)
{
    QTest::mouseClick(viewer->colorLabel(), Qt::LeftButton);
}

// The rows' layout as the user sees it: row names, and spacings by height.
QStringList layoutOutline(const CoverageViewers &panel)
{
    auto *area = panel.findChild<QScrollArea *>();
    // The rows sit in the layout of the widget inside the scroll area, not in the panel's own
    // layout.
    auto *layout = qobject_cast<QVBoxLayout *>(area->widget()->layout());
    QStringList outline;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        // Rows are tested for first because they are widgets too; other widgets give their object
        // name, and spacers give their height or "stretch".
        if (auto *viewer = qobject_cast<CoverageViewer *>(item->widget()))
            outline << viewer->label;
        else if (item->widget())
            outline << item->widget()->objectName();
        else if (QSpacerItem *spacer = item->spacerItem())
            outline << (spacer->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag
                            ? QStringLiteral("stretch")
                            : QString::number(spacer->sizeHint().height()));
    }
    return outline;
}

// Answers the next modal box (a warning) and reports its title and text.
void answerNextMessageBox(QString *title, QString *text)
{
    // Call it before the action that opens the box: that action returns only once the box is
    // closed, and the timer fires in the box's own loop. If no message box is up, the strings stay
    // untouched and the caller's comparisons fail.
    QTimer::singleShot(0, [title, text] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        *title = box->windowTitle();
        *text = box->text();
        box->accept();
    });
}

// The lists whose rows the panel shows, in order.
QStringList rowPaths(const CoverageViewers &panel)
{
    // Reads the rows themselves and not get_file_paths, so that a test can see whether the rows
    // follow the stored lists.
    QStringList paths;
    for (const CoverageViewer *row : panel.reflist_viewers)
        paths << row->file_path;
    return paths;
}

// Texts from top to bottom in the current sort order. Each cell of the column needs an item.
QStringList columnTexts(const QTableWidget *table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << table->item(row, column)->text();
    return texts;
}

} // namespace

// Tests the coverage panel, which has a row for the total, one per level list, one for ignored
// words and one for words not in the lists. Level numbers run through the lists first: with n
// lists, n is the ignore row and n + 1 the off-list row, so these two shift whenever lists come or
// go. A row's colour depends on the panel's mode, toggle_colors(true) for "List Words" and false
// for the other words, and on whether its box is checked.
class TestCoverageViewers : public QObject
{
    Q_OBJECT
private slots:
    // Some tests change the font settings, which are global, so each test starts from the
    // defaults.
    void init() { Settings::restoreDefaults(); }
    // The hook is static and may refer to locals of the test that set it, so it must not outlive
    // that test, even a failed one.
    void cleanup() { MyColorLabel::colorDialogHook = nullptr; }

    void palette_data();
    void palette();
    void neutralColorFollowsTheTheme_data();
    void neutralColorFollowsTheTheme();
    void layoutKeepsTwelvePixelSpacings_data();
    void layoutKeepsTwelvePixelSpacings();
    void colorPairs_data();
    void colorPairs();
    void checkBoxClickOrder_data();
    void checkBoxClickOrder();
    void valuesShowTwoDecimals_data();
    void valuesShowTwoDecimals();
    void totalRoundsTheExactSumOnce_data();
    void totalRoundsTheExactSumOnce();
    void totalSumsCheckedRows();
    void addValuesPlacesLevels();
    void fillCoverageDistributesWordTypes();
    void fillingPaintsThePanelOnceWhole();
    void thresholdLineWrapsBetweenThresholds();
    void appendingFiltersSortsAndRebuilds();
    void droppedLocalListsAreAppended();
    void closingLists();
    void showsListsKeptElsewhere();
    void colorChoiceReplacesCurrentStateOnly();
    void rebuildDropsListColorsButKeepsIgnoreColor();
    void labelsNameTheListAndElideLongNames();
    void listsOfOneNameDifferByTooltip();
    void colorDialogStartsOnTheRowColor();
    void rowsKeepOneFontThroughRebuilds();
    void filesNotAddedAreReported();
    void rowFontsFollowSettings();
    void infoButtonWithoutContentWarns();
    void contentDialogListsRowsByCount();
};

void TestCoverageViewers::palette_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("colors");
    // The hues divide the colour circle evenly, starting at red: 120 degrees apart for 3 lists, 90
    // for 4, 60 for 6. At 90 degrees the red part lies halfway between 66 and ff, which is written
    // b2.
    QTest::newRow("1") << 1 << QStringList {"#ff6666"};
    QTest::newRow("2") << 2 << QStringList {"#ff6666", "#66ffff"};
    QTest::newRow("3") << 3 << QStringList {"#ff6666", "#66ff66", "#6666ff"};
    QTest::newRow("4") << 4 << QStringList {"#ff6666", "#b2ff66", "#66ffff", "#b266ff"};
    QTest::newRow("5") << 5 << QStringList {"#ff6666", "#e0ff66", "#66ffa3", "#66a3ff", "#e066ff"};
    QTest::newRow("6") << 6 << QStringList {"#ff6666", "#ffff66", "#66ff66",
                                            "#66ffff", "#6666ff", "#ff66ff"};
}

void TestCoverageViewers::palette()
{
    QFETCH(int, count);
    QFETCH(QStringList, colors);
    QCOMPARE(CoverageViewers::colorPalette(count), colors);

    // The rows take the palette under "List Words".
    QStringList lists;
    // At most six lists, so the numbers have one digit and the sorted rows match the palette
    // position by position.
    for (int i = 0; i < count; ++i)
        lists << QStringLiteral("/l/list%1.txt").arg(i);
    CoverageViewers panel;
    panel.append_files(lists);
    panel.toggle_colors(true);
    QStringList shown;
    for (const CoverageViewer *viewer : qAsConst(panel.reflist_viewers))
        shown << viewer->get_color();
    QCOMPARE(shown, colors);
}

void TestCoverageViewers::neutralColorFollowsTheTheme_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("neutral");
    QTest::newRow("light") << "light"
                           << "black";
    // The theme name is compared without regard to case, and whatever is not dark counts as light.
    QTest::newRow("dark, any case") << "Dark"
                                    << "white";
    QTest::newRow("no answer") << ""
                               << "black";
    QTest::newRow("unknown answer") << "high contrast"
                                    << "black";
}

void TestCoverageViewers::neutralColorFollowsTheTheme()
{
    QFETCH(QString, theme);
    QFETCH(QString, neutral);
    QCOMPARE(CoverageViewers::neutralColorForTheme(theme), neutral);

    // Only light and dark can be imitated with a window colour; the other answers end with the
    // check above.
    if (theme.isEmpty() || theme == QLatin1String("high contrast"))
        return;
    const QPalette original = QApplication::palette();
    QPalette palette = original;
    // A pale or a nearly black window background is what the panel has to judge the theme by.
    palette.setColor(QPalette::Window,
                     theme == QLatin1String("light") ? QColor(240, 240, 240) : QColor(30, 30, 30));
    QApplication::setPalette(palette);
    CoverageViewers panel;
    // The palette is needed only while the panel is built. It is put back at once, so a failed
    // comparison below cannot leave it changed for later tests, and the panel must keep the colour
    // it chose.
    QApplication::setPalette(original);
    QCOMPARE(panel.neutralColor(), neutral);
    // The neutral colour is where the off-list row shows under "List Words".
    panel.toggle_colors(true);
    QCOMPARE(panel.outlist_viewer->get_color(), neutral);
    QCOMPARE(panel.total_viewer->get_color(), neutral);
}

void TestCoverageViewers::layoutKeepsTwelvePixelSpacings_data()
{
    QTest::addColumn<QStringList>("lists");
    QTest::addColumn<QStringList>("outline");
    // The two spacings of 12 enclose the list rows; with no lists they stand next to each other.
    QTest::newRow("no lists")
        << QStringList()
        << QStringList {"Total Coverage",          "12",     "12", "ignored", "not in lists", "12",
                        "labelCoverageThresholds", "stretch"};
    // Lists given to the constructor keep the order they came in.
    QTest::newRow("two lists")
        << QStringList {"/l/b.txt", "/l/a.txt"}
        << QStringList {
               "Total Coverage",          "12",     "b", "a", "12", "ignored", "not in lists", "12",
               "labelCoverageThresholds", "stretch"};
}

void TestCoverageViewers::layoutKeepsTwelvePixelSpacings()
{
    QFETCH(QStringList, lists);
    QFETCH(QStringList, outline);
    CoverageViewers panel(nullptr, lists);
    // Compares the whole outline, so a doubled spacing or a row out of place shows up as well.
    QCOMPARE(layoutOutline(panel), outline);
    // Rebuilding after a change lays the rows out afresh, without leftovers.
    panel.append_files({"/l/c.txt"});
    panel.close_all_files();
    QCOMPARE(layoutOutline(panel),
             QStringList({"Total Coverage", "12", "12", "ignored", "not in lists", "12",
                          "labelCoverageThresholds", "stretch"}));
}

void TestCoverageViewers::colorPairs_data()
{
    QTest::addColumn<QStringList>("lists");
    QTest::addColumn<bool>("listWords");
    QTest::addColumn<int>("uncheckedRow");
    // Under "List Words" a checked list has its palette colour and an unchecked one the neutral
    // colour. In the other mode a checked list is neutral and an unchecked one red. The ignore row
    // is green in both, and the off-list row changes from neutral to orange.
    QTest::addColumn<Pairs>("pairs");
    const QString n = QStringLiteral("black");
    // Without lists the ignore row is level 0 and the off-list row level 1.
    QTest::newRow("no lists, list words")
        << QStringList() << true << -1 << Pairs {{0, "green"}, {1, n}};
    QTest::newRow("no lists, non-list words")
        << QStringList() << false << -1 << Pairs {{0, "green"}, {1, "orange"}};
    QTest::newRow("three, list words")
        << threeLists << true << -1
        << Pairs {{0, "#ff6666"}, {1, "#66ff66"}, {2, "#6666ff"}, {3, "green"}, {4, n}};
    QTest::newRow("three, non-list words")
        << threeLists << false << -1 << Pairs {{0, n}, {1, n}, {2, n}, {3, "green"}, {4, "orange"}};
    QTest::newRow("list 1 unchecked, list words")
        << threeLists << true << 1
        << Pairs {{0, "#ff6666"}, {1, n}, {2, "#6666ff"}, {3, "green"}, {4, n}};
    QTest::newRow("list 1 unchecked, non-list words")
        << threeLists << false << 1
        << Pairs {{0, n}, {1, "red"}, {2, n}, {3, "green"}, {4, "orange"}};
}

void TestCoverageViewers::colorPairs()
{
    QFETCH(QStringList, lists);
    QFETCH(bool, listWords);
    QFETCH(int, uncheckedRow);
    QFETCH(Pairs, pairs);
    // The expected pairs name black as the neutral colour, which a panel on a dark desktop would
    // not use.
    if (QApplication::palette().color(QPalette::Window).lightness() < 128)
        QSKIP("the expected neutral colour assumes a light theme");

    auto panel = makePanel(lists);
    // Clicked while the panel is still in its starting mode, so the row's unchecked state has to
    // survive the change of mode.
    if (uncheckedRow >= 0)
        clickCheckBox(panel->reflist_viewers.at(uncheckedRow));
    panel->toggle_colors(listWords);
    QCOMPARE(panel->is_in, listWords);
    QCOMPARE(panel->get_level_color_pairs(), pairs);

    // The same result when the mode is chosen first and the box clicked after.
    auto other = makePanel(lists);
    other->toggle_colors(listWords);
    if (uncheckedRow >= 0)
        clickCheckBox(other->reflist_viewers.at(uncheckedRow));
    QCOMPARE(other->get_level_color_pairs(), pairs);
}

void TestCoverageViewers::checkBoxClickOrder_data()
{
    QTest::addColumn<int>("row"); // -1: the ignore row
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<double>("total");
    // Unchecking list 1 (12.5%) leaves 50 + 25 + 10 checked; the owner is
    // asked to profile again only once colour and total are up to date.
    QTest::newRow("list row") << 1 << QStringList {"colour red", "panel click, total 85.00"}
                              << 85.0;
    // The ignore row's colour does not change, and the owner is not asked to
    // profile again.
    QTest::newRow("ignore row") << -1 << QStringList {"colour green"} << 87.5;
}

void TestCoverageViewers::checkBoxClickOrder()
{
    QFETCH(int, row);
    QFETCH(QStringList, log);
    QFETCH(double, total);
    auto panel = makePanel(threeLists);
    panel->toggle_colors(false);
    // The total is 50 + 12.5 + 25 + 10 = 97.5; the 2.5 of level 4 is off-list and left out.
    panel->add_values({{0, 50}, {1, 12.5}, {2, 25}, {3, 10}, {4, 2.5}});
    QCOMPARE(panel->total_viewer->getValue(), 97.5);
    CoverageViewer *viewer = row < 0 ? panel->ignore_viewer : panel->reflist_viewers.at(row);

    // One log for both signals, so their order is tested too. The connections are made after the
    // mode and values are set, so only the click is recorded, and each entry reads the panel at
    // the moment the signal arrives.
    QStringList seen;
    connect(panel.get(), &CoverageViewers::viewerColorChanged, panel.get(),
            [&] { seen << QStringLiteral("colour ") + viewer->get_color(); });
    connect(panel.get(), &CoverageViewers::viewerClicked, panel.get(), [&] {
        seen << QStringLiteral("panel click, total ")
                + QString::number(panel->total_viewer->getValue(), 'f', 2);
    });

    clickCheckBox(viewer);
    QCOMPARE(seen, log);
    QCOMPARE(panel->total_viewer->getValue(), total);
    QVERIFY(!viewer->is_enabled);

    // Only clicks count: checking by program leaves the state as it was.
    viewer->setChecked(true);
    // The box now looks checked, but the state that decides the colour is still the unchecked one.
    QVERIFY(!viewer->is_enabled);
    QVERIFY(viewer->get_current_state().endsWith(QLatin1String("_disabled")));
}

void TestCoverageViewers::valuesShowTwoDecimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bar");
    QTest::addColumn<double>("read");
    QTest::newRow("whole") << 25.0 << "(25.00%)" << 25 << 25.0;
    // The bar takes the whole part only, so 99.99 shows as 99 and never as full.
    QTest::newRow("just under full") << 99.99 << "(99.99%)" << 99 << 99.99;
    QTest::newRow("half") << 0.5 << "(0.50%)" << 0 << 0.5;
    // The text keeps a value above 100 while the bar stops at 100.
    QTest::newRow("above 100") << 100.02 << "(100.02%)" << 100 << 100.02;
    // getValue gives back the rounded 16.67, not the 16.666... that was set. A sum built from it
    // would therefore gather rounding errors.
    QTest::newRow("rounded") << (100.0 / 6) << "(16.67%)" << 16 << 16.67;
}

void TestCoverageViewers::valuesShowTwoDecimals()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QFETCH(int, bar);
    QFETCH(double, read);
    CoverageViewer viewer(0, QStringLiteral("/l/one.txt"));
    viewer.setValue(value);
    QCOMPARE(viewer.valueLabel()->text(), text);
    QCOMPARE(viewer.bar()->value(), bar);
    QCOMPARE(viewer.getValue(), read);
}

void TestCoverageViewers::totalRoundsTheExactSumOnce_data()
{
    // Tokens per level (lists 0 and 1, ignore 2, off-list 3) of a text, and
    // the total the user must read: the exact share of the counted levels.
    QTest::addColumn<QList<int>>("tokens");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("offList");
    // Adding the rounded rows would give 33.33 + 33.33 = 66.66; the exact 20 of 30 is 66.67.
    QTest::newRow("20 of 30") << QList<int> {10, 10, 0, 10} << "(66.67%)"
                              << "(33.33%)";
    // Here rounded rows come out too high: 42.86 + 42.86 = 85.72 against the exact 85.71.
    QTest::newRow("6 of 7") << QList<int> {3, 3, 0, 1} << "(85.71%)"
                            << "(14.29%)";
    // Three times 33.33 is 99.99, yet the whole text is covered and the user must read 100.
    QTest::newRow("thirds with ignored") << QList<int> {1, 1, 1, 0} << "(100.00%)"
                                         << "(0.00%)";
    // Three times 14.29 is 42.87, while 3 of 7 is 42.86.
    QTest::newRow("sevenths with ignored") << QList<int> {1, 1, 1, 4} << "(42.86%)"
                                           << "(57.14%)";
}

void TestCoverageViewers::totalRoundsTheExactSumOnce()
{
    QFETCH(QList<int>, tokens);
    QFETCH(QString, total);
    QFETCH(QString, offList);
    CoverageViewers panel(nullptr, {"/l/1.txt", "/l/2.txt"});
    const int all = std::accumulate(tokens.begin(), tokens.end(), 0);
    QMap<int, double> shares;
    // The position in the token list is the level, so with two lists entry 2 goes to the ignore
    // row and entry 3 to the off-list row.
    for (int level = 0; level < tokens.size(); ++level)
        shares.insert(level, 100.0 * tokens.at(level) / all);
    panel.add_values(shares);
    QCOMPARE(panel.total_viewer->valueLabel()->text(), total);
    QCOMPARE(panel.outlist_viewer->valueLabel()->text(), offList);
}

void TestCoverageViewers::totalSumsCheckedRows()
{
    CoverageViewers panel(nullptr, {"/l/1.txt", "/l/2.txt", "/l/3.txt", "/l/4.txt", "/l/5.txt"});
    QMap<int, double> sixths;
    // Levels 0 to 4 are the five lists and 5 is the ignore row. The rounded rows would add up to 6
    // x 16.67 = 100.02.
    for (int level = 0; level <= 5; ++level)
        sixths.insert(level, 100.0 / 6);
    panel.add_values(sixths);
    for (const CoverageViewer *viewer : qAsConst(panel.reflist_viewers))
        QCOMPARE(viewer->valueLabel()->text(), QStringLiteral("(16.67%)"));
    QCOMPARE(panel.ignore_viewer->valueLabel()->text(), QStringLiteral("(16.67%)"));
    QCOMPARE(panel.total_viewer->valueLabel()->text(), QStringLiteral("(100.00%)"));
    QCOMPARE(panel.total_viewer->bar()->value(), 100);

    // Unchecked rows leave the sum; the rest is still rounded once.
    panel.reflist_viewers.at(0)->setChecked(false);
    panel.ignore_viewer->setChecked(false);
    // setChecked is not a click, so the total is asked for by hand. Four sixths remain, 66.67,
    // where rounded rows would give 66.68.
    panel.show_total();
    QCOMPARE(panel.total_viewer->valueLabel()->text(), QStringLiteral("(66.67%)"));

    panel.reset_values();
    for (const CoverageViewer *viewer : qAsConst(panel.reflist_viewers))
        QCOMPARE(viewer->getValue(), 0.0);
    QCOMPARE(panel.total_viewer->valueLabel()->text(), QStringLiteral("(0.00%)"));
}

void TestCoverageViewers::addValuesPlacesLevels()
{
    CoverageViewers panel(nullptr, {"/l/a.txt", "/l/b.txt"});
    // Two lists allow the levels 0 to 3; the values for -1 and 4 belong to no row and must be
    // dropped without harm.
    panel.add_values({{-1, 7}, {0, 40}, {1, 30}, {2, 20}, {3, 10}, {4, 99}});
    QCOMPARE(panel.reflist_viewers.at(0)->getValue(), 40.0);
    QCOMPARE(panel.reflist_viewers.at(1)->getValue(), 30.0);
    QCOMPARE(panel.ignore_viewer->getValue(), 20.0);
    QCOMPARE(panel.outlist_viewer->getValue(), 10.0);
    // The off-list share is never part of the total.
    QCOMPARE(panel.total_viewer->getValue(), 90.0);
    QCOMPARE(panel.get_ignore_list_id(), 2);
    QCOMPARE(panel.get_out_list_id(), 3);
}

void TestCoverageViewers::fillCoverageDistributesWordTypes()
{
    CoverageViewers panel(nullptr, {"/l/a.txt", "/l/b.txt"});
    // Left-over entries that fill_coverage has to clear before it adds the new ones.
    panel.reflist_viewers.at(0)->content.append({"stale", 1});
    panel.total_viewer->content.append({"stale", 1});

    // One list of column names is shared by all the rows.
    auto names = std::make_shared<const QStringList>(QStringList {"level", "token", "token_count"});
    const Rows rows {
        Row(names, QVector<QVariant> {0, "the", 5}), Row(names, QVector<QVariant> {1, "cat", 2}),
        Row(names, QVector<QVariant> {2, "mr", 1}), Row(names, QVector<QVariant> {3, "zyx", 1}),
        Row(names, QVector<QVariant> {0, "a", 3})};
    const qint64 tokens = panel.fill_coverage({{0, 66.67}, {1, 16.67}, {2, 8.33}, {3, 8.33}}, rows);

    // The return value is the sum of the token counts: 5 + 2 + 1 + 1 + 3 = 12.
    QCOMPARE(tokens, qint64(12));
    using Content = QList<CoverageViewer::Entry>;
    // Entries stay in the order of the rows, "the" before "a", even though another level's rows
    // stand between them.
    QCOMPARE(panel.reflist_viewers.at(0)->content, Content({{"the", 5}, {"a", 3}}));
    QCOMPARE(panel.reflist_viewers.at(1)->content, Content({{"cat", 2}}));
    QCOMPARE(panel.ignore_viewer->content, Content({{"mr", 1}}));
    QCOMPARE(panel.outlist_viewer->content, Content({{"zyx", 1}}));
    // The total row lists all five word types, off-list ones included, although its percentage,
    // 66.67 + 16.67 + 8.33 = 91.67, leaves the off-list share out.
    QCOMPARE(panel.total_viewer->content.size(), 5);
    QCOMPARE(panel.total_viewer->getValue(), 91.67);

    // An unregistered text: every figure back to 0, no word types.
    QCOMPARE(panel.fill_coverage({}, {}), qint64(0));
    QCOMPARE(panel.total_viewer->getValue(), 0.0);
    QVERIFY(panel.total_viewer->content.isEmpty());
    QVERIFY(panel.reflist_viewers.at(0)->content.isEmpty());
}

void TestCoverageViewers::fillingPaintsThePanelOnceWhole()
{
    // Counts the paints of the panel's parts while they are filled.
    struct PaintCounter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Counts and returns false, so every event still reaches its widget.
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    auto panel = makePanel({"/l/a.txt", "/l/b.txt"});
    auto names = std::make_shared<const QStringList>(QStringList {"level", "token", "token_count"});
    const Rows rows {Row(names, QVector<QVariant> {0, "the", 5}),
                     Row(names, QVector<QVariant> {1, "cat", 2})};
    // Set on the application, the filter sees the events of every widget, so the paints of single
    // rows count as well.
    qApp->installEventFilter(&counter);
    panel->fill_coverage({{0, 57.63}, {1, 23.05}, {3, 19.32}}, rows);
    panel->reset_all();
    panel->fill_coverage({{0, 57.63}, {1, 23.05}, {3, 19.32}}, rows);
    // Taken before the event loop runs again: paints made directly by the fill or the reset are
    // counted here, postponed ones are not.
    const int whileFilled = counter.paints;
    // The postponed paint must still come, which also shows that the counter works and its 0 means
    // something.
    QTRY_VERIFY(counter.paints > whileFilled);
    qApp->removeEventFilter(&counter);
    // A window slow to come back shows the old figures or the new ones, never
    // some rows new and the total still old.
    QCOMPARE(whileFilled, 0);
    // 57.63 + 23.05; the 19.32 of level 3 is the off-list share.
    QCOMPARE(panel->total_viewer->getValue(), 80.68);
}

void TestCoverageViewers::thresholdLineWrapsBetweenThresholds()
{
    CoverageViewers panel(nullptr, {"/l/a.txt", "/l/b.txt", "/l/c.txt"});
    auto names = std::make_shared<const QStringList>(QStringList {"level", "token", "token_count"});
    const Rows rows {
        Row(names, QVector<QVariant> {0, "the", 90}), Row(names, QVector<QVariant> {1, "cat", 6}),
        Row(names, QVector<QVariant> {2, "owl", 3}), Row(names, QVector<QVariant> {4, "zyx", 1})};
    // The lists add up to 90, 96 and 99 percent, so 95 is first reached with list 2 and 98 with
    // list 3.
    panel.fill_coverage({{0, 90}, {1, 6}, {2, 3}, {4, 1}}, rows);
    const QString line = QStringLiteral("95% coverage with lists 1–2; 98% with lists 1–3");
    QCOMPARE(panel.thresholdsText(), line);

    // Laid out as the label lays it out, just too narrow for the first
    // threshold with its last figure.
    auto *label = panel.findChild<QLabel *>(QStringLiteral("labelCoverageThresholds"));
    QTextDocument shown;
    shown.setDefaultFont(label->font());
    // The document's own margin would take away from the width measured below.
    shown.setDocumentMargin(0);
    QTextOption wrapping = shown.defaultTextOption();
    wrapping.setWrapMode(QTextOption::WordWrap);
    shown.setDefaultTextOption(wrapping);
    shown.setHtml(label->text());
    // What joins the characters is not seen.
    const auto seen = [](QString text) {
        // Takes out the word joiners and turns no-break spaces into plain ones, so that the text
        // compares with what a reader sees.
        return text.remove(QChar(0x2060)).replace(QChar::Nbsp, QLatin1Char(' '));
    };
    QCOMPARE(seen(shown.toPlainText()), line);
    const QFontMetrics metrics(label->font());
    // Room for everything up to the dash and two pixels more, but not for the figure 2. If the
    // line could break after the dash, it would do so here.
    shown.setTextWidth(metrics.horizontalAdvance(QStringLiteral("95% coverage with lists 1–")) + 2);
    // Asking for the size makes the document lay itself out, which has to happen before its lines
    // are read.
    shown.documentLayout()->documentSize();
    QStringList lines;
    for (QTextBlock block = shown.begin(); block.isValid(); block = block.next()) {
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine textLine = block.layout()->lineAt(i);
            lines << seen(block.text().mid(textLine.textStart(), textLine.textLength())).trimmed();
        }
    }
    // The first threshold stays whole although it is wider than the line; the only break is
    // between the two thresholds.
    QCOMPARE(lines, QStringList({"95% coverage with lists 1–2;", "98% with lists 1–3"}));
}

void TestCoverageViewers::appendingFiltersSortsAndRebuilds()
{
    CoverageViewers panel;
    // Just these two spellings are accepted, which is why notes.Txt is refused below.
    QCOMPARE(panel.getValidExtensions(), QStringList({".TXT", ".txt"}));
    QSignalSpy listChanged(&panel, &CoverageViewers::signalFileListChanged);
    QSignalSpy colorChanged(&panel, &CoverageViewers::viewerColorChanged);

    // Of these, the mixed-case extension, the rtf file, the second b9.TXT and the name that is
    // nothing but an extension are left out.
    panel.append_files({"/l/b10.txt", "/l/b9.TXT", "/l/notes.Txt", "/l/list.rtf", "/l/B1.txt",
                        "/l/b9.TXT", "/l/.txt"});
    // Numbers in names sort by value and case is ignored, so b9 comes before b10.
    QCOMPARE(panel.get_file_paths(), QStringList({"/l/B1.txt", "/l/b9.TXT", "/l/b10.txt"}));
    QCOMPARE(panel.get_number_of_ref_lists(), 3);
    QCOMPARE(listChanged.count(), 1);
    // One colour report per new row, then one per row when the mode is applied.
    QCOMPARE(colorChanged.count(), 2 * 3 + 2);
    QStringList labels;
    QList<int> ids;
    for (const CoverageViewer *viewer : qAsConst(panel.reflist_viewers)) {
        labels << viewer->label;
        ids << viewer->id;
        QVERIFY(viewer->isChecked());
        QCOMPARE(viewer->getValue(), 0.0);
    }
    QCOMPARE(labels, QStringList({"B1", "b9", "b10"}));
    // Ids are given after sorting, so they match the row positions.
    QCOMPARE(ids, QList<int>({0, 1, 2}));

    // Nothing accepted: still rebuilt and reported.
    panel.append_files({"/l/x.docx"});
    QCOMPARE(panel.get_number_of_ref_lists(), 3);
    QCOMPARE(listChanged.count(), 2);
}

void TestCoverageViewers::droppedLocalListsAreAppended()
{
    CoverageViewers panel;
    QSignalSpy listChanged(&panel, &CoverageViewers::signalFileListChanged);
    QMimeData data;
    // The remote address has no local path and the rtf file is no level list. The other two arrive
    // in reverse order and must be sorted.
    data.setUrls({QUrl("https://example.org/remote.txt"), QUrl::fromLocalFile("/l/notes.rtf"),
                  QUrl::fromLocalFile("/l/2k.txt"), QUrl::fromLocalFile("/l/1k.txt")});
    const QPoint at = panel.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, so the event's accepted state can be read on the next line.
    QApplication::sendEvent(&panel, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(panel.get_file_paths(), QStringList({"/l/1k.txt", "/l/2k.txt"}));
    QCOMPARE(listChanged.count(), 1);

    // A drag without URLs is not taken.
    QMimeData text;
    // The path of a list given as mere text does not count as a file.
    text.setText(QStringLiteral("/l/3k.txt"));
    QDragEnterEvent other(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &other);
    QVERIFY(!other.isAccepted());
}

void TestCoverageViewers::closingLists()
{
    auto panel = makePanel(threeLists);
    QSignalSpy listChanged(panel.get(), &CoverageViewers::signalFileListChanged);

    // close_files closes the lists whose boxes are unchecked. Here there are none, so all stay,
    // but the change is reported all the same.
    panel->close_files();
    QCOMPARE(panel->get_file_paths(), threeLists);
    QCOMPARE(listChanged.count(), 1);

    clickCheckBox(panel->reflist_viewers.at(0));
    clickCheckBox(panel->reflist_viewers.at(2));
    panel->close_files();
    QCOMPARE(panel->get_file_paths(), QStringList({"/lists/2k.txt"}));
    QCOMPARE(panel->reflist_viewers.size(), 1);
    // The remaining list moves up from id 1 to 0, so ids stay without gaps.
    QCOMPARE(panel->reflist_viewers.at(0)->id, 0);
    QCOMPARE(listChanged.count(), 2);

    panel->close_all_files();
    QVERIFY(panel->get_file_paths().isEmpty());
    QVERIFY(panel->reflist_viewers.isEmpty());
    QCOMPARE(listChanged.count(), 3);
    // The old rows go away once the event loop runs.
    QTRY_COMPARE(panel->findChildren<CoverageViewer *>().size(), 3);
}

void TestCoverageViewers::showsListsKeptElsewhere()
{
    // As in the window: the lists live in a store the panel does not own;
    // the panel changes them there only, and shows every change made there.
    QStringList store {"/l/2k.txt", "/l/1k.txt"};
    // Works on the caller's store through a pointer, so the store is declared first and outlives
    // both this object and the panel.
    LevelLists lists(&store);
    CoverageViewers panel(nullptr, {"/l/own.txt"});
    QSignalSpy listChanged(&panel, &CoverageViewers::signalFileListChanged);
    panel.setLevelLists(&lists);
    // Taking over the store replaces the panel's own list and keeps the store's order, 2k before
    // 1k; sorting comes only with append_files.
    QCOMPARE(rowPaths(panel), store);
    QCOMPARE(panel.get_number_of_ref_lists(), 2);
    // Showing another store is not a change of the lists, so nobody is told.
    QCOMPARE(listChanged.count(), 0);

    panel.append_files({"/l/3k.txt", "/l/notes.pdf"});
    const QStringList three {"/l/1k.txt", "/l/2k.txt", "/l/3k.txt"};
    // The sorted and filtered result is written to the store itself, and the pdf is left out.
    QCOMPARE(store, three);
    QCOMPARE(rowPaths(panel), three);
    QCOMPARE(listChanged.count(), 1);

    // A failed rebuild puts the lists in force back while the panel is
    // quiet: its rows follow all the same.
    lists.setInForce(ProfileSettings().with(Settings::Key::LEVEL_LISTS, store));
    panel.close_all_files();
    QVERIFY(store.isEmpty());
    QVERIFY(rowPaths(panel).isEmpty());
    QCOMPARE(listChanged.count(), 2);
    {
        // Blocks the panel's own signals, so its rows have to be rebuilt by some way other than
        // those signals.
        const QSignalBlocker quiet(panel);
        lists.restoreInForce();
    }
    QCOMPARE(store, three);
    QCOMPARE(rowPaths(panel), three);
    // Three lists take 0 to 2 and the ignore row 3, which leaves 4 for the off-list row.
    QCOMPARE(panel.levels().offList(), 4);
    QCOMPARE(listChanged.count(), 2);

    // Lists put into the store from outside go through the panel's rules.
    store = QStringList {"/l/b.txt", "/l/a.docx", "/l/a.txt"};
    // Passing the lists back through append_files filters out the docx file and sorts the rest.
    panel.append_files(lists.take());
    QCOMPARE(store, (QStringList {"/l/a.txt", "/l/b.txt"}));
    QCOMPARE(rowPaths(panel), store);
}

void TestCoverageViewers::colorChoiceReplacesCurrentStateOnly()
{
    auto panel = makePanel(threeLists);
    panel->toggle_colors(true);
    CoverageViewer *list0 = panel->reflist_viewers.at(0);
    QSignalSpy colorChanged(panel.get(), &CoverageViewers::viewerColorChanged);

    int asked = 0;
    QColor answer; // invalid: the dialog was cancelled
    // Captures answer by reference, so changing that variable changes what the next click on a
    // swatch gets.
    MyColorLabel::colorDialogHook = [&](const QColor &) {
        ++asked;
        return answer;
    };
    clickSwatch(list0);
    QCOMPARE(asked, 1);
    QCOMPARE(list0->get_color(), QStringLiteral("#ff6666"));
    // A cancelled choice keeps the colour and sends no report.
    QCOMPARE(colorChanged.count(), 0);

    answer = QColor(0x12, 0xab, 0xef);
    clickSwatch(list0);
    QCOMPARE(list0->get_color(), QStringLiteral("#12abef"));
    // A row keeps one colour per state; the choice goes to the state it is in now, checked under
    // "List Words".
    QCOMPARE(list0->stateColors.value("in_enabled"), QStringLiteral("#12abef"));
    QCOMPARE(colorChanged.count(), 1);
    QCOMPARE(panel->get_level_color_pairs().at(0).second, QStringLiteral("#12abef"));
    // The swatch and the bar both have to take on the new colour.
    QVERIFY(list0->colorLabel()->styleSheet().contains(QLatin1String("#12abef")));
    QVERIFY(list0->bar()->styleSheet().contains(QLatin1String("#12abef")));

    // Other states keep their colours.
    panel->toggle_colors(false);
    QCOMPARE(list0->get_color(), panel->neutralColor());
    panel->toggle_colors(true);
    // Unchecking leads to another state, which still has its neutral colour and not the chosen
    // one.
    clickCheckBox(list0);
    QCOMPARE(list0->get_color(), panel->neutralColor());

    // A release outside the swatch is not a click on it.
    QTest::mouseRelease(list0->colorLabel(), Qt::LeftButton, Qt::NoModifier,
                        QPoint(list0->colorLabel()->width() + 5, 1));
    QCOMPARE(asked, 2);

    // The total row's swatch is not for choosing.
    clickSwatch(panel->total_viewer);
    QCOMPARE(asked, 2);
}

void TestCoverageViewers::rebuildDropsListColorsButKeepsIgnoreColor()
{
    auto panel = makePanel({"/l/a.txt"});
    panel->toggle_colors(true);
    MyColorLabel::colorDialogHook = [](const QColor &) { return QColor(Qt::blue); };
    clickSwatch(panel->reflist_viewers.at(0));
    // Unchecked first, so the blue chosen next is stored for the ignore row's unchecked state.
    clickCheckBox(panel->ignore_viewer);
    clickSwatch(panel->ignore_viewer);
    QCOMPARE(panel->reflist_viewers.at(0)->get_color(), QStringLiteral("#0000ff"));

    panel->append_files({"/l/b.txt"});
    // With two lists the palette is #ff6666 and #66ffff, so the blue of the first list is gone,
    // while the ignore row, now level 2, still has its own.
    QCOMPARE(panel->get_level_color_pairs(),
             Pairs({{0, "#ff6666"}, {1, "#66ffff"}, {2, "#0000ff"}, {3, panel->neutralColor()}}));
    // The ignore row kept its state; rebuilt list rows took the panel's mode.
    QVERIFY(!panel->ignore_viewer->isChecked());
    QCOMPARE(panel->reflist_viewers.at(1)->get_current_state(), QStringLiteral("in_enabled"));
}

void TestCoverageViewers::labelsNameTheListAndElideLongNames()
{
    // The second name has dots of its own; only the last extension may be taken off.
    CoverageViewers panel(nullptr, {"/l/short.txt", "/l/a.b." + QString(80, 'w') + ".txt"});
    panel.resize(300, 300);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCOMPARE(panel.total_viewer->label, QStringLiteral("Total Coverage"));
    CoverageViewer *shortRow = panel.reflist_viewers.at(0);
    CoverageViewer *longRow = panel.reflist_viewers.at(1);
    QCOMPARE(shortRow->label, QStringLiteral("short"));
    QCOMPARE(longRow->label, "a.b." + QString(80, 'w'));
    // The long name does not widen the panel past its width.
    QVERIFY(longRow->width() <= panel.width());

    // grab paints the label on the spot, so the tooltips are read after each label has been drawn
    // at its present width.
    shortRow->nameLabel()->grab();
    longRow->nameLabel()->grab();
    panel.total_viewer->nameLabel()->grab();
    // A list row names its file in full whether shortened or not; the other
    // rows only when shortened.
    QCOMPARE(shortRow->nameLabel()->toolTip(), QStringLiteral("/l/short.txt"));
    QCOMPARE(longRow->nameLabel()->toolTip(), longRow->file_path);
    QVERIFY(panel.total_viewer->nameLabel()->toolTip().isEmpty());
    // Too narrow for "Total Coverage". The events are then processed so that the layout takes up
    // the new width before the label is drawn.
    panel.resize(60, 300);
    QApplication::processEvents();
    panel.total_viewer->nameLabel()->grab();
    QCOMPARE(panel.total_viewer->nameLabel()->toolTip(), QStringLiteral("Total Coverage"));
}

void TestCoverageViewers::listsOfOneNameDifferByTooltip()
{
    auto panel = makePanel({"/texts/ot/08_Ruth.txt", "/texts/nt/08_Ruth.txt"});
    QStringList tips;
    for (CoverageViewer *row : qAsConst(panel->reflist_viewers)) {
        QCOMPARE(row->nameLabel()->text(), QStringLiteral("08_Ruth"));
        row->nameLabel()->grab();
        tips << row->nameLabel()->toolTip();
    }
    // With equal file names the folder decides the order, nt before ot.
    QCOMPARE(tips, QStringList({"/texts/nt/08_Ruth.txt", "/texts/ot/08_Ruth.txt"}));
}

void TestCoverageViewers::colorDialogStartsOnTheRowColor()
{
    auto panel = makePanel(threeLists);
    panel->toggle_colors(true);
    // Answers the real dialog: records the colour it opened on, then picks
    // the given colour, or cancels when none is given.
    const auto clickAndAnswer = [](CoverageViewer *row, const QColor &pick) {
        QString opened;
        QTimer poll;
        // Polls because the dialog runs its own loop inside clickSwatch, which returns only after
        // the dialog is closed. For the same reason the captured locals are still alive whenever
        // the timer fires.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Stopped before answering, so that the dialog is answered once.
            poll.stop();
            opened = dialog->currentColor().name();
            if (pick.isValid()) {
                dialog->setCurrentColor(pick);
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
        poll.start(10);
        clickSwatch(row);
        return opened;
    };
    CoverageViewer *list0 = panel->reflist_viewers.at(0);
    QCOMPARE(clickAndAnswer(list0, QColor()), QStringLiteral("#ff6666"));
    // The named colour green opens as its value #008000, and orange below as #ffa500.
    QCOMPARE(clickAndAnswer(panel->ignore_viewer, QColor()), QStringLiteral("#008000"));
    // Still opens on the old colour, since the first dialog was cancelled; the next one then opens
    // on the colour picked here.
    QCOMPARE(clickAndAnswer(list0, QColor(0x12, 0xab, 0xef)), QStringLiteral("#ff6666"));
    QCOMPARE(clickAndAnswer(list0, QColor()), QStringLiteral("#12abef"));
    panel->toggle_colors(false);
    QCOMPARE(clickAndAnswer(panel->outlist_viewer, QColor()), QStringLiteral("#ffa500"));
    // The colour picked under "List Words" does not carry over to the other mode.
    QCOMPARE(list0->get_color(), panel->neutralColor());
}

void TestCoverageViewers::rowsKeepOneFontThroughRebuilds()
{
    // The program's style sheet, as start-up sets it, names another font.
    qApp->setStyleSheet(QStringLiteral("* {font-family: 'Serif'; font-size: 9pt}"));
    // Set before the panel is built, since the rows are expected to show this size from the start.
    Settings::SYSTEM_FONT_SIZE = 15;
    const auto fonts = [](const CoverageViewers &panel) {
        QSet<QString> seen;
        for (const CoverageViewer *row : panel.findChildren<CoverageViewer *>()) {
            // Hidden rows are passed over, so the set describes only what a user sees.
            if (!row->isVisible())
                continue;
            for (const QLabel *label :
                 {static_cast<QLabel *>(row->nameLabel()), row->valueLabel()}) {
                // QFontInfo tells the font really used, after the style sheet and any
                // substitution, and not just the one asked for.
                const QFontInfo info(label->font());
                seen << QStringLiteral("%1 %2").arg(info.family()).arg(info.pointSize());
            }
        }
        return seen;
    };
    auto panel = makePanel(threeLists);
    const QSet<QString> before = fonts(*panel);
    // The wanted family is resolved the same way, so the test also holds where the named font is
    // not installed.
    const QString wanted
        = QStringLiteral("%1 15").arg(QFontInfo(QFont(Settings::SYSTEM_FONT_NAME, 15)).family());
    // A set with a single entry means that all name and value labels share one font.
    QCOMPARE(before, QSet<QString> {wanted});

    panel->close_all_files();
    panel->append_files({"/l/a.txt", "/l/b.txt"});
    QTRY_VERIFY(panel->reflist_viewers.at(1)->isVisible());
    // Two lists and the three fixed rows; waits until the rows of the former lists are gone.
    QTRY_COMPARE(panel->findChildren<CoverageViewer *>().size(), 5);
    QCOMPARE(fonts(*panel), before);
    // The style sheet belongs to the application, and init does not reset it.
    qApp->setStyleSheet(QString());
}

void TestCoverageViewers::filesNotAddedAreReported()
{
    CoverageViewers panel;
    QSignalSpy notAdded(&panel, &CoverageViewers::signalFilesNotAdded);
    QSignalSpy listChanged(&panel, &CoverageViewers::signalFileListChanged);
    // A remote URL dropped gives an empty path: nothing to name.
    panel.append_files({"/bible/08_Ruth.pdf", "/l/1k.txt", "/l/notes.docx", "/l/folder", ""});
    QCOMPARE(panel.get_file_paths(), QStringList {"/l/1k.txt"});
    QCOMPARE(listChanged.count(), 1);
    // One signal for the whole call, naming the refused paths in the order given; the empty path
    // is left out.
    QCOMPARE(notAdded.count(), 1);
    QCOMPARE(notAdded.first().first().toStringList(),
             QStringList({"/bible/08_Ruth.pdf", "/l/notes.docx", "/l/folder"}));
    QVERIFY(CoverageViewers::filesNotAddedMessage({"/bible/08_Ruth.pdf"})
                .contains(QLatin1String("plain text")));

    panel.append_files({"/l/2k.txt"});
    // When every file is accepted, nothing is reported, so the count stays at 1.
    QCOMPARE(notAdded.count(), 1);
}

void TestCoverageViewers::rowFontsFollowSettings()
{
    // Set before the panel is built, so that the rows are made with this font.
    Settings::SYSTEM_FONT_NAME = QStringLiteral("Courier");
    Settings::SYSTEM_FONT_SIZE = 17;
    CoverageViewers panel(nullptr, {"/l/a.txt"});
    for (CoverageViewer *viewer : {panel.total_viewer, panel.reflist_viewers.at(0)}) {
        QCOMPARE(viewer->valueLabel()->font().pointSize(), 17);
        QCOMPARE(viewer->nameLabel()->font().family(), QStringLiteral("Courier"));
    }
    // Without a size the call must leave the name label's family as it was.
    panel.total_viewer->set_label_font_size(std::nullopt, QStringLiteral("Serif"));
    QCOMPARE(panel.total_viewer->nameLabel()->font().family(), QStringLiteral("Courier"));
}

void TestCoverageViewers::infoButtonWithoutContentWarns()
{
    auto panel = makePanel({"/l/a.txt"});
    QString title;
    QString text;
    // Set up before the click, which does not return until the warning is closed.
    answerNextMessageBox(&title, &text);
    QTest::mouseClick(panel->reflist_viewers.at(0)->infoButton(), Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("Warning"));
    QCOMPARE(text, QStringLiteral("No data available."));
    // The warning takes the place of the content dialog; none may have been created.
    QVERIFY(!panel->findChild<CoverageContentDialog *>());
}

void TestCoverageViewers::contentDialogListsRowsByCount()
{
    auto panel = makePanel({"/l/first.txt"});
    CoverageViewer *total = panel->total_viewer;
    // Counts chosen so that text order (10 < 2 < 9) and number order differ.
    total->content = {{"cat", 9}, {"the", 10}, {"mr", 2}, {"a", 10}};
    QTest::mouseClick(total->infoButton(), Qt::LeftButton);

    // The dialog is modal but the click has already returned, so it can be examined and operated
    // from here.
    auto *dialog = total->findChild<CoverageContentDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Coverage Results: Total Coverage"));
    QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(dialog->size(), QSize(768, 432));
    TableWidgetCopyContents *table = dialog->table();
    // The columns fill the window, the words taking what the counts leave.
    QTRY_COMPARE(table->columnWidth(0) + table->columnWidth(1), table->viewport()->width());
    QVERIFY(table->columnWidth(0) > table->columnWidth(1));
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Item"));
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Frequency"));
    QCOMPARE(columnTexts(table, 1), QStringList({"10", "10", "9", "2"}));
    // The two words with a count of 10 are tied, so only the rows after them have a certain order.
    QCOMPARE(columnTexts(table, 0).mid(2), QStringList({"cat", "mr"}));
    // The count is stored as a number, which is what makes 9 sort below 10.
    QCOMPARE(table->item(0, 1)->data(Qt::DisplayRole).type(), QVariant::LongLong);

    // A click on the header turns the numeric order round.
    const QHeaderView *header = table->horizontalHeader();
    // Aims 5 pixels inside the Frequency section, at half the height of the header.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    QCOMPARE(columnTexts(table, 1), QStringList({"2", "9", "10", "10"}));

    // Double-clicking a cell neither edits it nor reports it.
    QSignalSpy doubleClicks(table, &TableWidgetCopyContents::doubleClickAction);
    const QRect cell = table->visualItemRect(table->item(0, 0));
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QCOMPARE(doubleClicks.count(), 0);
    // An open cell editor would be a line edit inside the viewport.
    QVERIFY(!table->viewport()->findChild<QLineEdit *>());

    // A list row's dialog is titled with the file name, extension included.
    dialog->buttonBox()->button(QDialogButtonBox::Ok)->click();
    // Closing also deletes the dialog, which happens once the event loop runs.
    QTRY_VERIFY(!total->findChild<CoverageContentDialog *>());
    CoverageViewer *list = panel->reflist_viewers.at(0);
    list->content = {{"x", 1}};
    QTest::mouseClick(list->infoButton(), Qt::LeftButton);
    dialog = list->findChild<CoverageContentDialog *>();
    QVERIFY(dialog);
    // The title has first.txt, although the row's label shows the name without its extension.
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Coverage Results: first.txt"));
    QCOMPARE(dialog->table()->rowCount(), 1);
}

QTEST_MAIN(TestCoverageViewers)
#include "tst_coverageviewers.moc"
