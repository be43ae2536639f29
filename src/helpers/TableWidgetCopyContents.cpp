// SPDX-License-Identifier: GPL-3.0-or-later
#include "TableWidgetCopyContents.h"

#include "CopyBlock.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>

// Holds rows of typed values in an item table and answers the copy key with a clipboard copy.
// Values come in through addDictTuples, which stores them under the display role with their type
// kept; a double-click reads the value back from that role and is passed on as a signal only if it
// is a string. Copying runs from the key handler to copyTableItems, which gives the selected
// indexes and two lookups, one for headers and one for cells, to CopyBlock::text.
TableWidgetCopyContents::TableWidgetCopyContents(QWidget *parent)
    : QTableWidget(parent)
{
    setSortingEnabled(true);
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        const QTableWidgetItem *cell = item(row, column);
        if (!cell)
            return;
        const QVariant value = cell->data(Qt::DisplayRole);
        if (static_cast<QMetaType::Type>(value.type()) == QMetaType::QString)
            emit doubleClickAction(row, column, value.toString());
    });
}

void TableWidgetCopyContents::copyTableItems()
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    // With nothing selected, the clipboard keeps what it held.
    if (selected.isEmpty())
        return;
    const QString text = CopyBlock::text(
        selected,
        [this](int column) {
            // A column that was never given a header item has a null one here; an empty text
            // stands in for it.
            const QTableWidgetItem *header = horizontalHeaderItem(column);
            return header ? header->text() : QString();
        },
        [this](const QModelIndex &index) {
            const QTableWidgetItem *cell = item(index.row(), index.column());
            return cell ? cell->text() : QString();
        });
    auto *data = new QMimeData;
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
}

void TableWidgetCopyContents::addDictTuples(const QList<QVariantList> &rows)
{
    const int first = rowCount();
    setRowCount(first + rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantList &values = rows.at(r);
        // Values beyond the columns are not shown (and no item is made for them).
        for (int c = 0; c < qMin(values.size(), columnCount()); ++c) {
            auto *cell = new QTableWidgetItem;
            cell->setData(Qt::DisplayRole, values.at(c));
            setItem(first + r, c, cell);
        }
    }
    resizeColumnsToContents();
}

void TableWidgetCopyContents::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copyTableItems();
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}
