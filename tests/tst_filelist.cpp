// SPDX-License-Identifier: GPL-3.0-or-later
#include "ListWidgetDragDrop.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

const QStringList mainWindowExtensions {".txt", ".docx", ".pdf"};

// Item views receive drag and drop through their viewport, so both events go there, the enter
// event first as in a real drag. A failed QVERIFY leaves only this helper: the failure is
// recorded, but the calling test runs on.
void dropUrls(ListWidgetDragDrop &list, const QList<QUrl> &urls)
{
    // The events hold only a pointer to the data, so it has to live until both have been
    // delivered.
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = list.viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
    QVERIFY(drop.isAccepted());
}

// Each row is added without clearing the earlier ones. The order of the calls matters to the
// tests, because selected rows are expected back in the order of selection.
void selectRows(ListWidgetDragDrop &list, const QList<int> &rows)
{
    for (const int row : rows)
        list.selectionModel()->select(list.model()->index(row, 0), QItemSelectionModel::Select);
}

} // namespace

// Every test builds its own list widget, so none depends on rows left by another. The recurring
// rule is that row i shows the file name of the path at index i in get_file_names(), whatever was
// added, removed or moved.
class TestFileList : public QObject
{
    Q_OBJECT
private slots:
    void extensions_data();
    void extensions();
    void addingSortsAndRemovesDuplicates_data();
    void addingSortsAndRemovesDuplicates();
    void removingSelectedRows();
    void contextMenuRemoves_data();
    void contextMenuRemoves();
    void removeAllReportsNoItems();
    void copiesFullPaths();
    void dropsAddLocalFilesOnly();
    void internalMoveKeepsRowsAndPathsInStep();
    void rowsOfOneNameDifferByTooltip();
};

void TestFileList::extensions_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("lower") << "/t/notes.txt" << true;
    QTest::newRow("upper") << "/t/notes.TXT" << true;
    QTest::newRow("mixed case") << "/t/notes.Txt" << true;
    QTest::newRow("pdf") << "/t/notes.pdf" << true;
    QTest::newRow("other extension") << "/t/notes.rtf" << false;
    // The leading dot starts a hidden name here, not an extension, so nothing is left to match.
    QTest::newRow("dot file") << "/t/.txt" << false;
    QTest::newRow("trailing dot") << "/t/notes." << false;
    QTest::newRow("no extension") << "/t/notes" << false;
    QTest::newRow("two dots") << "/t/a.b.docx" << true;
    QTest::newRow("empty") << "" << false;
}

void TestFileList::extensions()
{
    QFETCH(QString, path);
    QFETCH(bool, accepted);
    ListWidgetDragDrop list;
    QCOMPARE(list.validExtensions(), (QStringList {".TXT", ".txt"}));
    list.setValidExtensions(mainWindowExtensions);
    // Each given extension is expanded to its upper and lower case form, and the list is sorted by
    // code point, which puts capitals first. "notes.Txt" is in neither form but still accepted, so
    // matching ignores case.
    QCOMPARE(list.validExtensions(),
             (QStringList {".DOCX", ".PDF", ".TXT", ".docx", ".pdf", ".txt"}));
    QSignalSpy changed(&list, &ListWidgetDragDrop::signalFileListChanged);
    list.add_files({path});
    // The signal comes once per call, even when the only file is refused.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(list.getFileCount(), accepted ? 1 : 0);
}

void TestFileList::addingSortsAndRemovesDuplicates_data()
{
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<QStringList>("rows");
    // The second list is empty, and addingSortsAndRemovesDuplicates() still expects that call to
    // emit the change signal.
    QTest::newRow("natural order") << QStringList {"/t/b10.txt", "/t/b9.txt", "/t/B1.txt"}
                                   << QStringList() << QStringList {"B1.txt", "b9.txt", "b10.txt"};
    QTest::newRow("duplicate adds nothing")
        << QStringList {"/t/a.txt"} << QStringList {"/t/a.txt"} << QStringList {"a.txt"};
    // Sorting goes by the whole path and covers old and new files together: /s/m.txt, /t/a/z.txt,
    // /t/z/a.txt. The shown names alone therefore look unsorted.
    QTest::newRow("folders order first")
        << QStringList {"/t/z/a.txt", "/t/a/z.txt"} << QStringList {"/s/m.txt"}
        << QStringList {"m.txt", "z.txt", "a.txt"};
    QTest::newRow("same name, two folders")
        << QStringList {"/x/a.txt", "/y/a.txt"} << QStringList() << QStringList {"a.txt", "a.txt"};
}

void TestFileList::addingSortsAndRemovesDuplicates()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(QStringList, rows);
    ListWidgetDragDrop list;
    list.add_files(first);
    // Created after the first call, so it counts only the second.
    QSignalSpy changed(&list, &ListWidgetDragDrop::signalFileListChanged);
    list.add_files(second);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(list.getDisplayNames(), rows);
    QCOMPARE(list.count(), list.getFileCount());
    // Each path must lead back to its own row. The lookup needs the full path, since two rows can
    // show the same name.
    for (int i = 0; i < list.count(); ++i)
        QCOMPARE(list.get_id_for_file_name(list.get_file_names().at(i)), i);
    QCOMPARE(list.get_id_for_file_name(QStringLiteral("/nowhere.txt")), -1);
}

void TestFileList::removingSelectedRows()
{
    ListWidgetDragDrop list;
    QStringList paths;
    for (int i = 0; i < 7; ++i)
        paths << QStringLiteral("/t/f%1.txt").arg(i);
    list.add_files(paths);
    list.setValidExtensions({".pdf"}); // files already listed stay
    QCOMPARE(list.getFileCount(), 7);
    // Selected from the higher row to the lower, so the checks can tell selection order from row
    // order. The rows also have to be removed with care: taking out row 2 first would move f5.txt
    // from row 5 to row 4.
    selectRows(list, {5, 2});
    QCOMPARE(list.getSelectedRows(), (QList<int> {5, 2}));
    QCOMPARE(list.getSelectedItems(), (QStringList {"/t/f5.txt", "/t/f2.txt"}));
    QCOMPARE(list.getSelectedDisplayItems(), (QStringList {"f5.txt", "f2.txt"}));
    QSignalSpy changed(&list, &ListWidgetDragDrop::signalFileListChanged);
    QSignalSpy removed(&list, &ListWidgetDragDrop::signalItemsRemoved);
    // Two spies can count signals but not tell which came first, so both signals also write to one
    // shared log.
    QStringList order;
    connect(&list, &ListWidgetDragDrop::signalFileListChanged, this,
            [&order] { order << "changed"; });
    connect(&list, &ListWidgetDragDrop::signalItemsRemoved, this, [&order] { order << "removed"; });
    list.removeFiles();
    QCOMPARE(order, (QStringList {"changed", "removed"}));
    // The first argument of the first emission carries full paths, in the order of selection.
    QCOMPARE(removed.first().first().toStringList(), (QStringList {"/t/f5.txt", "/t/f2.txt"}));
    QCOMPARE(list.getDisplayNames(),
             (QStringList {"f0.txt", "f1.txt", "f3.txt", "f4.txt", "f6.txt"}));
    QCOMPARE(list.get_file_names().size(), 5);
}

void TestFileList::contextMenuRemoves_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("left");
    // With no selection the entry keeps its singular text but clears the whole list, and all three
    // files are reported as removed.
    QTest::newRow("nothing selected: every file") << QList<int>() << "Remove Item" << QStringList();
    QTest::newRow("one row") << QList<int> {1} << "Remove Item" << QStringList {"a.txt", "c.txt"};
    QTest::newRow("two rows") << QList<int> {0, 2} << "Remove Items" << QStringList {"b.txt"};
}

void TestFileList::contextMenuRemoves()
{
    QFETCH(QList<int>, selected);
    QFETCH(QString, entry);
    QFETCH(QStringList, left);
    ListWidgetDragDrop list;
    list.add_files({"/t/a.txt", "/t/b.txt", "/t/c.txt"});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    selectRows(list, selected);
    QSignalSpy removed(&list, &ListWidgetDragDrop::signalItemsRemoved);
    // Stands in for a right click. The menu is looked up after the signal returns, so the list
    // must open it without blocking; a menu run by exec() would stop the test here.
    emit list.customContextMenuRequested(QPoint(5, 5));
    auto *menu = list.findChild<QMenu *>();
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), entry);
    QCOMPARE(menu->pos(), list.mapToGlobal(QPoint(5, 5)));
    menu->actions().first()->trigger();
    menu->close();
    QCOMPARE(list.getDisplayNames(), left);
    QCOMPARE(removed.count(), 1);
    // One report covers the whole action: for rows 0 and 2 one name is left, so it must hold 3 - 1
    // = 2 paths.
    QCOMPARE(removed.first().first().toStringList().size(), 3 - left.size());
}

// Unlike the context menu with nothing selected, which also empties the list, remove_all_files()
// emits only the change signal.
void TestFileList::removeAllReportsNoItems()
{
    ListWidgetDragDrop list;
    list.add_files({"/t/a.txt", "/t/b.txt"});
    QSignalSpy changed(&list, &ListWidgetDragDrop::signalFileListChanged);
    QSignalSpy removed(&list, &ListWidgetDragDrop::signalItemsRemoved);
    list.remove_all_files();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(list.count(), 0);
    QVERIFY(list.get_file_names().isEmpty());
}

void TestFileList::copiesFullPaths()
{
    ListWidgetDragDrop list;
    list.add_files({"/t/a.txt", "/u/b.txt", "/v/c.txt"});
    // A known text makes it visible that copying with nothing selected leaves the clipboard alone.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    selectRows(list, {2, 0});
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    // Row 2 was selected before row 0, so its path comes first. The paths are joined by a line
    // break and offered as text only, not as file URLs.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("/v/c.txt\n/t/a.txt"));
    QVERIFY(!QApplication::clipboard()->mimeData()->hasUrls());
}

void TestFileList::dropsAddLocalFilesOnly()
{
    ListWidgetDragDrop list(nullptr, mainWindowExtensions);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy changed(&list, &ListWidgetDragDrop::signalFileListChanged);
    // Three of the five are refused: the .rtf file, the web address, although it ends in .txt, and
    // the folder, which has no extension. One signal covers the whole drop.
    dropUrls(list,
             {QUrl::fromLocalFile("/t/first.rtf"), QUrl::fromLocalFile("/t/b.pdf"),
              QUrl::fromLocalFile("/t/a.TXT"), QUrl("https://example.org/x.txt"),
              QUrl::fromLocalFile("/t/folder")});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(list.get_file_names(), (QStringList {"/t/a.TXT", "/t/b.pdf"}));
    // The first URL of this drop was refused, and no row becomes current. In the next drop the
    // first URL is accepted, and its row 2 becomes the current one.
    QCOMPARE(list.currentRow(), -1);

    dropUrls(list, {QUrl::fromLocalFile("/t/c.docx")});
    QCOMPARE(list.currentRow(), 2);
}

void TestFileList::internalMoveKeepsRowsAndPathsInStep()
{
    ListWidgetDragDrop list;
    list.add_files({"/x/a.txt", "/y/b.txt", "/z/c.txt"});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Qt's internal move ends in a row move of the list's model.
    QVERIFY(list.model()->moveRow(QModelIndex(), 0, QModelIndex(), 3));
    // The destination 3 is counted before the move and means past the last row, so a.txt goes from
    // the top to the end. The stored paths have to follow, or later actions on a row would hit
    // another file.
    QCOMPARE(list.count(), 3);
    for (int i = 0; i < list.count(); ++i)
        QCOMPARE(list.item(i)->text(), list.get_file_names().at(i).section('/', -1));
    QCOMPARE(list.get_file_names(), (QStringList {"/y/b.txt", "/z/c.txt", "/x/a.txt"}));
}

void TestFileList::rowsOfOneNameDifferByTooltip()
{
    ListWidgetDragDrop list(nullptr, mainWindowExtensions);
    list.add_files({"/bible/ot/08_Ruth.txt", "/bible/nt/08_Ruth.txt"});
    QCOMPARE(list.getDisplayNames(), QStringList({"08_Ruth.txt", "08_Ruth.txt"}));
    // What the view shows on hover is the model's tooltip.
    QStringList tips;
    // Reading the role through the model covers what the view asks for, with no mouse or hover
    // event needed.
    for (int row = 0; row < list.count(); ++row)
        tips << list.model()->index(row, 0).data(Qt::ToolTipRole).toString();
    QCOMPARE(tips, list.get_file_names());
    // The files were added with ot first. Sorting puts nt ahead, and each tooltip must have moved
    // with its row, as the shown names are identical.
    QCOMPARE(tips, QStringList({"/bible/nt/08_Ruth.txt", "/bible/ot/08_Ruth.txt"}));
}

QTEST_MAIN(TestFileList)
#include "tst_filelist.moc"
