// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <QTableView>
#include <QVariant>

class QMimeData;

// A table view over its owner's model that copies its selected cells and can
// deliver its whole contents, header first, as the rows are shown.
class WidgetViewCopyContents : public QTableView
{
    Q_OBJECT
public:
    explicit WidgetViewCopyContents(QWidget *parent = nullptr);

    // Copies the selected cells; returns the data put on the clipboard, or
    // nullptr when nothing was selected (the clipboard is then left alone).
    QMimeData *copyTableItems();
    // Every cell of the model, hidden columns included.
    void selectAllCells();

    // One text (rows joined by "\n", cells by tabs), or with keep_rows a
    // list of rows (QList<QStringList>).
    QVariant getContents(bool keep_rows = false) const;
    QString getContentsText() const;
    QList<QStringList> getContentsRows() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
