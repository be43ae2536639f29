// SPDX-License-Identifier: GPL-3.0-or-later
#include "CopyBlock.h"
#include "MessageBoxScroll.h"
#include "StatsTableText.h"
#include "TableWidgetCopyContents.h"
#include "TestModels.h"
#include "WidgetListWidgetCopyAll.h"
#include "WidgetViewCopyContents.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace {

QString clipboardText()
{
    return QApplication::clipboard()->text();
}

// Adds the cell to the selection without clearing it, so repeated calls build up scattered cells.
void select(QAbstractItemView &view, int row, int column)
{
    view.selectionModel()->select(view.model()->index(row, column), QItemSelectionModel::Select);
}

// A table widget headed A, B, C with three rows of text.
void fillAbc(TableWidgetCopyContents &table)
{
    table.setColumnCount(3);
    table.setHorizontalHeaderLabels({"A", "B", "C"});
    // With sorting on, rows could move while they are being filled, and the tests address them by
    // position.
    table.setSortingEnabled(false);
    table.addDictTuples({{"a0", "b0", "c0"}, {"a1", "x", "c1"}, {"a2", "b2", "y"}});
}

// The parent passed in is handed on for the model. The third row has a null share, which must be
// copied as an empty field and not as a zero.
QStandardItemModel *makeModel(QObject *parent)
{
    return modelOfRows({"row_id", "word", "share"},
                       {{1, "cat", 0.85}, {2, "dog", 1.0}, {3, "eel", QVariant()}}, parent);
}

} // namespace

// Checks what the copying widgets put on the clipboard and how the scrolling message box behaves.
// Copy tests select cells, press Ctrl+C or call the copy method, and compare the clipboard text
// exactly, down to the trailing line feeds in which the table widget and the model view differ.
class TestCopyWidgets : public QObject
{
    Q_OBJECT
private slots:
    // A known text in the clipboard lets a test tell "nothing was copied" from "an empty text was
    // copied".
    void init() { QApplication::clipboard()->setText(QStringLiteral("before")); }

    void listCopiesSelectedLinesAndHandsOnPastes();
    void tableCopiesASelectionBlock_data();
    void tableCopiesASelectionBlock();
    void tableAddsRowsKeepingTypes();
    void tableDoubleClickReportsTextOnly();
    void viewCopiesWithAFinalEmptyLine();
    void viewSelectAllIncludesHiddenColumns();
    void viewContentsFollowTheProxy();
    void valueText_data();
    void valueText();
    void messageBoxScroll_data();
    void messageBoxScroll();
};

void TestCopyWidgets::listCopiesSelectedLinesAndHandsOnPastes()
{
    WidgetListWidgetCopyAll list;
    list.addItems({"alpha", "beta", "gamma", "delta"});
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboardText(), QString()); // nothing selected: an empty text

    // Selected in the order 2, 0, 3 on purpose: the copy follows the order of selection, gamma,
    // alpha, delta, and not the order of the rows.
    list.item(2)->setSelected(true);
    list.item(0)->setSelected(true);
    list.item(3)->setSelected(true);
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboardText(), QStringLiteral("gamma\nalpha\ndelta"));
    QVERIFY(!QApplication::clipboard()->mimeData()->hasHtml());

    QStringList pasted;
    // The list passes pasted data on through its signal and adds no items itself, which is why the
    // count is still 4 at the end.
    connect(&list, &WidgetListWidgetCopyAll::signalPasted, this,
            [&pasted](const QMimeData *data) { pasted << data->text(); });
    QApplication::clipboard()->setText(QStringLiteral("The cat"));
    QTest::keyClick(&list, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(pasted, QStringList {"The cat"});
    QCOMPARE(list.count(), 4);
}

void TestCopyWidgets::tableCopiesASelectionBlock_data()
{
    QTest::addColumn<QList<QPoint>>("cells"); // (column, row)
    QTest::addColumn<QString>("expected");
    // The block is the rectangle around the selection, columns B to C and rows 1 to 2. Cells
    // inside it that were not selected, c1 and b2, come out empty.
    QTest::newRow("two cells, diagonal")
        << QList<QPoint> {{1, 1}, {2, 2}} << QStringLiteral("B\tC\nx\t\n\ty\n");
    QTest::newRow("one cell") << QList<QPoint> {{1, 1}} << QStringLiteral("B\nx\n");
    // Column B lies between the selected ones, so it keeps its place, but its header is left empty
    // as well as its cell.
    QTest::newRow("columns between are included")
        << QList<QPoint> {{0, 0}, {2, 0}} << QStringLiteral("A\t\tC\na0\t\tc0\n");
}

void TestCopyWidgets::tableCopiesASelectionBlock()
{
    QFETCH(QList<QPoint>, cells);
    QFETCH(QString, expected);
    TableWidgetCopyContents table;
    fillAbc(table);
    // The points hold column then row, while select takes the row first.
    for (const QPoint &p : cells)
        select(table, p.y(), p.x());
    QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboardText(), expected);
    // The view gives the same block and one more line feed.
    WidgetViewCopyContents view;
    // The view shares the table's model but has a selection of its own, so the cells have to be
    // selected again.
    view.setModel(table.model());
    for (const QPoint &p : cells)
        select(view, p.y(), p.x());
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboardText(), expected + QLatin1Char('\n'));
}

void TestCopyWidgets::tableAddsRowsKeepingTypes()
{
    TableWidgetCopyContents table;
    QVERIFY(table.isSortingEnabled());
    table.setColumnCount(2);
    table.setSortingEnabled(false);
    table.addDictTuples({{"ten", 10}, {"nine", 9}});
    // The third value falls outside the two columns and is dropped, so no item exists at (2, 2).
    table.addDictTuples({{"hundred", 100, "not shown"}});
    QCOMPARE(table.rowCount(), 3);
    QCOMPARE(table.item(2, 0)->text(), QStringLiteral("hundred"));
    QCOMPARE(table.item(2, 2), nullptr);
    table.setSortingEnabled(true);
    // Sorting proves that the numbers stayed numbers: 9, 10, 100. As text the order would be 10,
    // 100, 9.
    table.sortItems(1, Qt::AscendingOrder);
    QCOMPARE(table.item(0, 1)->text(), QStringLiteral("9"));
    QCOMPARE(table.item(2, 1)->text(), QStringLiteral("100"));

    // Nothing selected: the clipboard stays as it was.
    table.copyTableItems();
    QCOMPARE(clipboardText(), QStringLiteral("before"));
}

void TestCopyWidgets::tableDoubleClickReportsTextOnly()
{
    TableWidgetCopyContents table;
    table.setColumnCount(3);
    // Two values for three columns: column 1 holds a number and column 2 has no item at all.
    table.addDictTuples({{"word", 3}});
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QSignalSpy clicks(&table, &TableWidgetCopyContents::doubleClickAction);
    // Sends a plain click before the double click, as a user's hand would, at the centre of the
    // cell in viewport coordinates.
    const auto doubleClick = [&table](int column) {
        const QPoint at = table.visualRect(table.model()->index(0, column)).center();
        QTest::mousePress(table.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(table.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    doubleClick(1);
    doubleClick(2);
    QCOMPARE(clicks.count(), 0);
    // Only the text cell is reported, with its position and its text.
    doubleClick(0);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.first(), (QVariantList {0, 0, QStringLiteral("word")}));
}

void TestCopyWidgets::viewCopiesWithAFinalEmptyLine()
{
    WidgetViewCopyContents view;
    view.setModel(makeModel(&view));
    QVERIFY(view.isSortingEnabled());
    // Without a selection the method returns null and leaves the clipboard alone.
    QCOMPARE(view.copyTableItems(), nullptr);
    QCOMPARE(clipboardText(), QStringLiteral("before"));
    select(view, 1, 2);
    QMimeData *data = view.copyTableItems();
    QVERIFY(data);
    QCOMPARE(clipboardText(), QStringLiteral("share\n1.0\n\n"));
}

void TestCopyWidgets::viewSelectAllIncludesHiddenColumns()
{
    WidgetViewCopyContents view;
    view.setModel(makeModel(&view));
    view.setColumnHidden(0, true);
    // Selecting all takes in the hidden row_id column too, so it appears in the copied text.
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboardText(),
             QStringLiteral("row_id\tword\tshare\n1\tcat\t0.85\n2\tdog\t1.0\n3\teel\t\n\n"));
}

void TestCopyWidgets::viewContentsFollowTheProxy()
{
    WidgetViewCopyContents view;
    auto *proxy = new QSortFilterProxyModel(&view);
    proxy->setSourceModel(makeModel(&view));
    // The filter keeps cat and eel, and the sort by row_id puts 3 before 1. The contents must come
    // in this order and without dog.
    proxy->setFilterKeyColumn(1);
    proxy->setFilterRegularExpression(QStringLiteral("^(cat|eel)$"));
    proxy->sort(0, Qt::DescendingOrder);
    view.setModel(proxy);
    view.setColumnHidden(0, true);
    QCOMPARE(view.getContentsText(),
             QStringLiteral("row_id\tword\tshare\n3\teel\t\n1\tcat\t0.85\n"));
    // With true the contents come as lists of fields instead of one text. The header is the first
    // entry, so two data rows give a size of 3.
    const auto rows = view.getContents(true).value<QList<QStringList>>();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(2), (QStringList {"1", "cat", "0.85"}));

    // A model without rows must still give its header line.
    auto *empty = new QStandardItemModel(0, 3, &view);
    empty->setHorizontalHeaderLabels({"a", "b", "c"});
    view.setModel(empty);
    QCOMPARE(view.getContents().toString(), QStringLiteral("a\tb\tc\n"));
    QCOMPARE(view.getContentsRows(), (QList<QStringList> {{"a", "b", "c"}}));
}

void TestCopyWidgets::valueText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("integer") << QVariant(qint64(1234567890123)) << "1234567890123";
    // A whole real keeps its ".0", which sets it apart from an integer.
    QTest::newRow("real 1.0") << QVariant(1.0) << "1.0";
    QTest::newRow("real 0.0") << QVariant(0.0) << "0.0";
    QTest::newRow("real 0.1") << QVariant(0.1) << "0.1";
    QTest::newRow("real 16.666...") << QVariant(100.0 / 6) << "16.666666666666668";
    // Large and small reals are written out in full, without an exponent.
    QTest::newRow("large real") << QVariant(1e16) << "10000000000000000.0";
    QTest::newRow("small real") << QVariant(0.00001) << "0.00001";
    QTest::newRow("negative real") << QVariant(-2.5) << "-2.5";
    QTest::newRow("text") << QVariant("x y") << "x y";
    QTest::newRow("null") << QVariant() << "";
}

void TestCopyWidgets::valueText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(StatsTableText::valueText(value), text);
}

void TestCopyWidgets::messageBoxScroll_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("details");
    QTest::addColumn<int>("closeBy"); // 0 OK, 1 Escape, 2 close
    QString many;
    // Enough lines to overflow the box, whose size is expected to be the same as for a short text.
    for (int i = 0; i < 500; ++i)
        many += QStringLiteral("/texts/file%1.txt: Exception: gone\n").arg(i);
    QTest::newRow("OK") << "Warning"
                        << "/a.txt\nUnicodeDecodeError: bad byte" << 0;
    QTest::newRow("empty details, Escape") << "Warning"
                                           << "" << 1;
    QTest::newRow("hundreds of lines, closed") << "Warning" << many << 2;
    // A null title makes the test use the constructor that takes the owner alone; the "x" is then
    // never passed, and the details must be empty.
    QTest::newRow("default title") << QString() << "x" << 0;
}

void TestCopyWidgets::messageBoxScroll()
{
    QFETCH(QString, title);
    QFETCH(QString, details);
    QFETCH(int, closeBy);
    const QString message = title.isNull()
        ? QString()
        : QStringLiteral("The following file could not be read.\nSee the error report below.");
    // Read what the box shows, then dismiss it, so that a failed check can
    // never leave the modal loop running.
    struct Seen
    {
        // The flags start at the values that would fail the checks, so a box that was never
        // inspected cannot pass.
        bool shown = false;
        QString title, message, details;
        QSize size;
        bool hasOwner = true, readOnly = false, hasIcon = false;
    } seen;
    // Has to be queued before the box is made: the constructor itself runs the modal loop, and the
    // timer fires inside that loop.
    QTimer::singleShot(0, [&seen, closeBy] {
        auto *box = qobject_cast<MessageBoxScroll *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.shown = true;
        seen.title = box->windowTitle();
        seen.size = box->size();
        seen.hasOwner = box->parentWidget() != nullptr;
        seen.message = box->findChild<QLabel *>("labelMessage")->text();
        auto *edit = box->findChild<QTextEdit *>("textEditDetails");
        seen.readOnly = edit->isReadOnly();
        seen.details = edit->toPlainText();
        seen.hasIcon = !box->findChild<QLabel *>("labelIcon")->pixmap(Qt::ReturnByValue).isNull();
        if (closeBy == 0)
            box->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        else if (closeBy == 1)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->close();
    });
    // Passed to the box, yet the box must report no parent widget.
    QWidget owner;
    if (title.isNull())
        MessageBoxScroll box(&owner);
    else
        MessageBoxScroll box(&owner, title, message, details);
    QVERIFY(seen.shown);
    // The default title is in lower case, unlike the "Warning" given by the other rows.
    QCOMPARE(seen.title, title.isNull() ? QStringLiteral("warning") : title);
    QCOMPARE(seen.size, QSize(576, 324));
    QVERIFY(!seen.hasOwner);
    QCOMPARE(seen.message, message);
    QVERIFY(seen.readOnly);
    QCOMPARE(seen.details, title.isNull() ? QString() : details);
    QVERIFY(seen.hasIcon);
}

QTEST_MAIN(TestCopyWidgets)
#include "tst_copywidgets.moc"
