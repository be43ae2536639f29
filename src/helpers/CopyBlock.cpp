// SPDX-License-Identifier: GPL-3.0-or-later
#include "CopyBlock.h"

#include <QLocale>
#include <QVector>
#include <algorithm>

namespace CopyBlock {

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

QString valueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (static_cast<QMetaType::Type>(value.type())) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // Plain decimals, never an exponent, with the fewest digits that
        // read back as the same number.
        QString s = QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
        if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1String("inf"))
            && !s.contains(QLatin1String("nan")))
            s += QLatin1String(".0");
        return s;
    }
    default:
        return value.toString();
    }
}

} // namespace CopyBlock
