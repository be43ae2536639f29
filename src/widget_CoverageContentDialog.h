// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QList>
#include <QVariantList>

class QDialogButtonBox;
class TableWidgetCopyContents;

// The word types behind one coverage figure, with their counts, most
// frequent first.
class CoverageContentDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CoverageContentDialog(const QString &listName, QWidget *parent = nullptr);

    // Rows of (item, count); counts stay numbers so that they sort as numbers.
    void add_rows(const QList<QVariantList> &rows);

    TableWidgetCopyContents *table() const { return m_table; }
    QDialogButtonBox *buttonBox() const { return m_buttonBox; }

private:
    TableWidgetCopyContents *m_table;
    QDialogButtonBox *m_buttonBox;
};
