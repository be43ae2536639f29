// SPDX-License-Identifier: GPL-3.0-or-later
#include "widget_CoverageContentDialog.h"

#include "TableWidgetCopyContents.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QVBoxLayout>

CoverageContentDialog::CoverageContentDialog(const QString &listName, QWidget *parent)
    : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(QStringLiteral("Coverage Results: ") + listName);

    m_table = new TableWidgetCopyContents(this);
    // A double-click here should neither edit nor report anything.
    disconnect(m_table, &QTableWidget::cellDoubleClicked, nullptr, nullptr);
    m_table->setColumnCount(2);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Frequency")});
    m_table->setSortingEnabled(true);
    m_table->sortItems(1, Qt::DescendingOrder);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setStretchLastSection(false);
    // The words take the width the dialog has and the counts what they need,
    // so the table fills the window whatever its size.
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(m_buttonBox);
}

void CoverageContentDialog::add_rows(const QList<QVariantList> &rows)
{
    // Qt moves a row as soon as its sort-column cell is set; adding unsorted
    // and sorting once keeps every row whole and is faster for long lists.
    m_table->setSortingEnabled(false);
    m_table->addDictTuples(rows);
    m_table->setSortingEnabled(true);
}
