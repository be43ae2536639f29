// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QStandardItemModel>
#include <QStringList>
#include <QVariant>

// A model of the given headers and rows, each value as its display data, as
// the statistics tables hand their values to a view.
inline QStandardItemModel *modelOfRows(const QStringList &headers, const QList<QVariantList> &rows,
                                       QObject *parent = nullptr)
{
    auto *model = new QStandardItemModel(0, headers.size(), parent);
    model->setHorizontalHeaderLabels(headers);
    for (const QVariantList &values : rows) {
        QList<QStandardItem *> items;
        for (const QVariant &v : values) {
            auto *item = new QStandardItem;
            item->setData(v, Qt::DisplayRole);
            items << item;
        }
        model->appendRow(items);
    }
    return model;
}
