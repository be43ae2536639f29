// SPDX-License-Identifier: GPL-3.0-or-later
#include "CopyBlock.h"

#include <QVector>
#include <algorithm>

namespace CopyBlock {

// Lays out selected cells as tab-separated text in two passes: the first finds the bounding rows
// and columns, the second fills a header row and a grid of that size through the two callbacks,
// which are called for selected cells only.
QString text(const QModelIndexList &selected, const std::function<QString(int column)> &header,
             const std::function<QString(const QModelIndex &)> &cell)
{
    if (selected.isEmpty())
        return QString();
    int top = selected.first().row(), bottom = top;
    int left = selected.first().column(), right = left;
    for (const QModelIndex &index : selected) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, index.column());
        right = std::max(right, index.column());
    }
    const int width = right - left + 1;
    QVector<QString> headers(width);
    // Cells are placed by their offset, so the order of the selection does not matter: (2,1) and
    // (4,3) give a 3 by 3 grid, with the second cell at [2][2].
    QVector<QVector<QString>> rows(bottom - top + 1, QVector<QString>(width));
    for (const QModelIndex &index : selected) {
        headers[index.column() - left] = header(index.column());
        rows[index.row() - top][index.column() - left] = cell(index);
    }
    QString out = QStringList(headers.toList()).join(QLatin1Char('\t')) + QLatin1Char('\n');
    QStringList lines;
    for (const QVector<QString> &row : rows)
        lines << QStringList(row.toList()).join(QLatin1Char('\t'));
    out += lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    return out;
}

} // namespace CopyBlock
