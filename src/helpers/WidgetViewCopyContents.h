// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Outcome.h"

#include <QStringList>
#include <QTableView>
#include <QVariant>
#include <functional>

class QMimeData;

// A table view over its owner's model that copies its selected cells and can
// deliver its whole contents, header first, as the rows are shown. Cells show
// their values as copies and exports write them (StatsTableText::valueText),
// so that a number reads the same on screen, on the clipboard and in a file.
class WidgetViewCopyContents : public QTableView
{
    Q_OBJECT
public:
    explicit WidgetViewCopyContents(QWidget *parent = nullptr);

    // Copies the selected cells; returns the data put on the clipboard, or
    // nullptr when nothing was selected or the cells could not be read (the
    // clipboard is then left alone; signalReadFailed says why).
    QMimeData *copyTableItems();
    // Every cell of the model, hidden columns included.
    void selectAllCells();

    // One text (rows joined by "\n", cells by tabs), or with keep_rows a
    // list of rows (QList<QStringList>). Cells that cannot be read are
    // empty here: a copy or an export asks prepareContents instead.
    QVariant getContents(bool keep_rows = false) const;
    QString getContentsText() const;
    QList<QStringList> getContentsRows() const;

    // The same rows one at a time, for tables too large to hold twice:
    // prepareContents() first, which says why the cells cannot be read (then
    // write nothing), then contentsRow(0) is the header and contentsRow(r)
    // the model's row r - 1, of contentsRowCount() in all.
    Outcome prepareContents() const;
    int contentsRowCount() const;
    QStringList contentsRow(int row) const;
    // Runs before cells of these columns are copied or the whole contents
    // read or selected, so that a model that reads its cells lazily reads
    // them in one pass, and says why it could not.
    void setBeforeReading(std::function<Outcome(const QVector<int> &columns)> prepare);

signals:
    // A copy found cells that could not be read, and copied nothing.
    void signalReadFailed(const QString &reason);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Outcome prepareColumns(const QVector<int> &columns) const;

    std::function<Outcome(const QVector<int> &columns)> m_beforeReading;
};
