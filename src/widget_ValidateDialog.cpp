// SPDX-License-Identifier: GPL-3.0-or-later
#include "widget_ValidateDialog.h"

#include "TableWidgetCopyContents.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QVBoxLayout>

ValidateDialog::ValidateDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("Validation Results (Duplicates found)"));

    tableWidget = new TableWidgetCopyContents(this);
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    const QStringList labels {QStringLiteral("ID"), QStringLiteral("Entry"),
                              QStringLiteral("Headword(s)"), QStringLiteral("Level Lists")};
    tableWidget->setColumnCount(labels.size());
    tableWidget->setHorizontalHeaderLabels(labels);
    for (int column = 0; column < 3; ++column)
        tableWidget->horizontalHeaderItem(column)->setTextAlignment(Qt::AlignLeft
                                                                    | Qt::AlignVCenter);
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget->setSortingEnabled(true);
    tableWidget->horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);
    tableWidget->resizeColumnsToContents();
    tableWidget->horizontalHeader()->setStretchLastSection(true);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tableWidget);
    layout->addWidget(buttonBox);
}
