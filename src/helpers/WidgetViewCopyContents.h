// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <QTableView>
#include <QVariant>
#include <functional>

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

    // The same rows one at a time, for tables too large to hold twice:
    // prepareContents() first, then contentsRow(0) is the header and
    // contentsRow(r) the model's row r - 1, of contentsRowCount() in all.
    void prepareContents() const;
    int contentsRowCount() const;
    QStringList contentsRow(int row) const;
    // Runs before the whole contents are read or selected, so that a model
    // that reads its cells lazily can read them all in one pass.
    void setBeforeReadingAll(std::function<void()> prepare);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> m_beforeReadingAll;
};
