// SPDX-License-Identifier: GPL-3.0-or-later
#include "WidgetViewCopyContents.h"

#include "CopyBlock.h"
#include "StatsTableText.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <numeric>

namespace {

// Numbers as the copies and exports write them, not in the locale's form
// with six digits ("1" for the real 1.0, "1,234" for 1234).
class ValueTextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Changes only the text that is painted; the model's values stay as they are.
    QString displayText(const QVariant &value, const QLocale &) const override
    {
        return StatsTableText::valueText(value);
    }
};

} // namespace

WidgetViewCopyContents::WidgetViewCopyContents(QWidget *parent)
    : QTableView(parent)
{
    setSortingEnabled(true);
    // A view does not take ownership of its delegate, so the view is passed as the parent that
    // deletes it.
    setItemDelegate(new ValueTextDelegate(this));
}

// Has the selected columns read through prepareColumns before it asks for a single cell, and
// touches the clipboard only once that has succeeded. The returned data belongs to the clipboard,
// so the caller must not delete it.
QMimeData *WidgetViewCopyContents::copyTableItems()
{
    if (!model() || !selectionModel())
        return nullptr;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return nullptr;
    // Each column is listed once, in the order the selection first meets it: cells in columns 2, 0
    // and 2 give {2, 0}.
    QVector<int> columns;
    for (const QModelIndex &index : selected) {
        if (!columns.contains(index.column()))
            columns << index.column();
    }
    const Outcome read = prepareColumns(columns);
    if (!read) {
        emit signalReadFailed(read.error);
        return nullptr;
    }
    const QAbstractItemModel *m = model();
    const QString text = CopyBlock::text(
        selected,
        [m](int column) {
            return m->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        },
        [](const QModelIndex &index) {
            return StatsTableText::valueText(index.data(Qt::DisplayRole));
        });
    auto *data = new QMimeData;
    // The view's copy ends with an empty line.
    data->setText(text + QLatin1Char('\n'));
    QApplication::clipboard()->setMimeData(data);
    return data;
}

void WidgetViewCopyContents::selectAllCells()
{
    // A model without rows or columns has no corner cells to build the range below from.
    const QAbstractItemModel *m = model();
    if (!m || !selectionModel() || m->rowCount() == 0 || m->columnCount() == 0)
        return;
    // Read in one pass now; cells that cannot be read are reported when
    // they are copied.
    prepareContents();
    // One range between two corners covers the whole table, so no index has to be made for each
    // cell.
    const QItemSelection all(m->index(0, 0), m->index(m->rowCount() - 1, m->columnCount() - 1));
    selectionModel()->select(all, QItemSelectionModel::ClearAndSelect);
}

QList<QStringList> WidgetViewCopyContents::getContentsRows() const
{
    prepareContents();
    QList<QStringList> rows;
    for (int r = 0, n = contentsRowCount(); r < n; ++r)
        rows << contentsRow(r);
    return rows;
}

Outcome WidgetViewCopyContents::prepareContents() const
{
    // For a model of three columns std::iota gives {0, 1, 2}. Without a model the list is empty,
    // and a hook that is set is still called with it.
    QVector<int> all(model() ? model()->columnCount() : 0);
    std::iota(all.begin(), all.end(), 0);
    return prepareColumns(all);
}

Outcome WidgetViewCopyContents::prepareColumns(const QVector<int> &columns) const
{
    // Without a hook there is nothing to read ahead, and a default Outcome stands for success.
    return m_beforeReading ? m_beforeReading(columns) : Outcome();
}

int WidgetViewCopyContents::contentsRowCount() const
{
    // The header counts as a row: a model of 3 rows gives 4, an empty model still gives 1, and
    // only a missing model gives 0.
    return model() ? model()->rowCount() + 1 : 0;
}

// Does not run the hook itself, so that a loop over many rows does not repeat the preparation for
// each of them.
QStringList WidgetViewCopyContents::contentsRow(int row) const
{
    const QAbstractItemModel *m = model();
    QStringList cells;
    if (!m)
        return cells;
    const int columns = m->columnCount();
    cells.reserve(columns);
    for (int c = 0; c < columns; ++c) {
        cells << (row == 0 ? m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()
                           : StatsTableText::valueText(m->index(row - 1, c).data(Qt::DisplayRole)));
    }
    return cells;
}

// Replaces an earlier hook; an empty function switches the preparation off.
void WidgetViewCopyContents::setBeforeReading(
    std::function<Outcome(const QVector<int> &columns)> prepare)
{
    m_beforeReading = std::move(prepare);
}

QString WidgetViewCopyContents::getContentsText() const
{
    QString text;
    // Every row, the last included, ends with a line break.
    for (const QStringList &row : getContentsRows())
        text += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
    return text;
}

QVariant WidgetViewCopyContents::getContents(bool keep_rows) const
{
    if (keep_rows)
        return QVariant::fromValue(getContentsRows());
    return getContentsText();
}

void WidgetViewCopyContents::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copyTableItems();
        event->accept();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAllCells();
        event->accept();
    } else {
        QTableView::keyPressEvent(event);
    }
}
