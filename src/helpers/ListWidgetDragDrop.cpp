// SPDX-License-Identifier: GPL-3.0-or-later
#include "ListWidgetDragDrop.h"

#include "helper_FileIOGUI.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

namespace {
// The full path behind a row, so that rows moved by dragging keep theirs.
constexpr int PathRole = Qt::UserRole + 1;
} // namespace

// Shows files as rows and keeps their full paths in m_fileNames, which the methods index by row
// number. add_files() filters, sorts and rebuilds the rows, removeFiles() takes rows and paths out
// together, and a move within the list reads the paths back from the rows. Drops that carry URLs
// go through add_files(); other drags are left to QListWidget. Code that changes m_fileNames must
// change the rows with it.
ListWidgetDragDrop::ListWidgetDragDrop(QWidget *parent, const QStringList &extensions)
    : QListWidget(parent)
{
    setValidExtensions(extensions);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &ListWidgetDragDrop::showContextMenu);
    // Rows dragged within the list: the paths follow their rows.
    connect(model(), &QAbstractItemModel::rowsMoved, this, [this] {
        // Reading the new order from the rows themselves avoids working out positions from the
        // numbers of the moved rows.
        QStringList reordered;
        for (int i = 0; i < count(); ++i)
            reordered << item(i)->data(PathRole).toString();
        m_fileNames = reordered;
    });
}

QStringList ListWidgetDragDrop::bothCases(const QStringList &extensions)
{
    QStringList all;
    for (const QString &extension : extensions)
        all << extension << extension.toUpper();
    all.removeDuplicates();
    std::sort(all.begin(), all.end());
    return all;
}

QStringList ListWidgetDragDrop::localPaths(const QMimeData *data)
{
    QStringList paths;
    for (const QUrl &url : data->urls())
        paths << url.toLocalFile();
    return paths;
}

void ListWidgetDragDrop::setValidExtensions(const QStringList &extensions)
{
    m_validExtensions = bothCases(extensions);
}

QString ListWidgetDragDrop::extensionOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A name without a dot gives -1 and is covered too. ".txt" and "a." have no extension, and
    // "a.tar.gz" has ".gz".
    if (dot <= 0 || dot == name.size() - 1)
        return QString();
    return name.mid(dot);
}

QStringList ListWidgetDragDrop::naturalSort(const QStringList &texts)
{
    return FileIO().natural_sort(texts);
}

void ListWidgetDragDrop::add_files(const QStringList &paths)
{
    for (const QString &path : paths) {
        const QString extension = extensionOf(path);
        // "b.Txt" is as much a text as "b.txt" and "b.TXT".
        if (!extension.isEmpty() && m_validExtensions.contains(extension, Qt::CaseInsensitive))
            m_fileNames.append(path);
    }
    // Only paths spelled alike count as duplicates. The sort covers the whole list, so an order
    // made by dragging lasts until the next call.
    m_fileNames.removeDuplicates();
    m_fileNames = naturalSort(m_fileNames);
    rebuildRows();
    emit signalFileListChanged();
}

void ListWidgetDragDrop::rebuildRows()
{
    // Removes only the rows, and the selection with them; m_fileNames stays and supplies the new
    // ones.
    clear();
    for (const QString &path : m_fileNames) {
        // Passing this as the parent appends the row to the list, which then owns it.
        auto *row = new QListWidgetItem(QFileInfo(path).fileName(), this);
        row->setData(PathRole, path);
        // Two files of one name from different folders differ only here.
        row->setToolTip(path);
    }
}

void ListWidgetDragDrop::removeFiles()
{
    QStringList removed;
    QList<int> rows = getSelectedRows();
    if (!rows.isEmpty()) {
        // Highest first, so the rows still to remove keep their numbers.
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        for (const int row : rows) {
            // The path is read before its entry goes. takeItem() only detaches the row, so it must
            // be deleted here. The removed paths end up in descending row order.
            removed << m_fileNames.at(row);
            delete takeItem(row);
            m_fileNames.removeAt(row);
        }
    } else {
        // With nothing selected, every file is removed.
        removed = m_fileNames;
        m_fileNames.clear();
        clear();
    }
    // Both signals go out once rows and paths agree again, the change of the list before the paths
    // removed.
    emit signalFileListChanged();
    emit signalItemsRemoved(removed);
}

// Unlike removeFiles(), this sends no signalItemsRemoved().
void ListWidgetDragDrop::remove_all_files()
{
    m_fileNames.clear();
    clear();
    emit signalFileListChanged();
}

QStringList ListWidgetDragDrop::getDisplayNames() const
{
    QStringList names;
    for (int i = 0; i < count(); ++i)
        names << item(i)->text();
    return names;
}

QList<int> ListWidgetDragDrop::getSelectedRows() const
{
    QList<int> rows;
    // The indexes come in no guaranteed order, so a caller that depends on row order has to sort
    // them, as removeFiles() does.
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        rows << index.row();
    return rows;
}

QStringList ListWidgetDragDrop::getSelectedItems() const
{
    QStringList paths;
    for (const int row : getSelectedRows())
        paths << m_fileNames.value(row);
    return paths;
}

QStringList ListWidgetDragDrop::getSelectedDisplayItems() const
{
    QStringList names;
    for (const int row : getSelectedRows())
        names << item(row)->text();
    return names;
}

void ListWidgetDragDrop::showContextMenu(const QPoint &pos)
{
    auto *menu = new QMenu(this);
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString text = getSelectedRows().size() > 1 ? QStringLiteral("Remove Items")
                                                      : QStringLiteral("Remove Item");
    menu->addAction(text, this, &ListWidgetDragDrop::removeFiles);
    menu->popup(mapToGlobal(QPoint(0, 0)) + pos);
}

void ListWidgetDragDrop::keyPressEvent(QKeyEvent *event)
{
    // The base class would copy the text of the current row, which is only the file name; here the
    // full paths of all selected rows are copied, one per line.
    if (!event->matches(QKeySequence::Copy)) {
        QListWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const QStringList paths = getSelectedItems();
    // Without a selection the clipboard keeps what it holds.
    if (paths.isEmpty())
        return;
    auto *data = new QMimeData;
    data->setText(paths.join(QLatin1Char('\n')));
    // The clipboard takes ownership of data.
    QApplication::clipboard()->setMimeData(data);
}

void ListWidgetDragDrop::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QListWidget::dragEnterEvent(event);
}

void ListWidgetDragDrop::dragMoveEvent(QDragMoveEvent *event)
{
    // Has to accept URLs as dragEnterEvent() does: in InternalMove mode the base class ignores
    // drags that come from elsewhere.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QListWidget::dragMoveEvent(event);
}

void ListWidgetDragDrop::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls()) {
        QListWidget::dropEvent(event);
        return;
    }
    const QStringList paths = localPaths(event->mimeData());
    add_files(paths);
    event->accept();
    // Looked up after add_files(), since sorting may have put the path anywhere. A path that was
    // filtered out gives -1, which leaves no current row.
    setCurrentRow(paths.isEmpty() ? -1 : get_id_for_file_name(paths.first()));
}
