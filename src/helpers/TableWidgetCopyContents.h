// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTableWidget>
#include <QVariantList>

// An item table that copies its selected cells as tab-separated text under a
// header line and takes rows in bulk.
class TableWidgetCopyContents : public QTableWidget
{
    Q_OBJECT
public:
    explicit TableWidgetCopyContents(QWidget *parent = nullptr);

    void copyTableItems();
    // Appends the rows below the existing ones; values keep their type, so
    // numbers sort as numbers.
    void addDictTuples(const QList<QVariantList> &rows);

signals:
    void doubleClickAction(int row, int column, const QString &value);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
