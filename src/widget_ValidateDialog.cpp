// SPDX-License-Identifier: GPL-3.0-or-later
#include "widget_ValidateDialog.h"

#include "TableWidgetCopyContents.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

ValidateDialog::ValidateDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("Validation Results (Duplicates found)"));

    const auto newTable = [this](const QString &name) {
        auto *table = new TableWidgetCopyContents(this);
        table->setObjectName(name);
        const QStringList labels {QStringLiteral("ID"), QStringLiteral("Entry"),
                                  QStringLiteral("Headword(s)"), QStringLiteral("Level Lists")};
        table->setColumnCount(labels.size());
        table->setHorizontalHeaderLabels(labels);
        for (int column = 0; column < 3; ++column)
            table->horizontalHeaderItem(column)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSortingEnabled(true);
        table->horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);
        table->resizeColumnsToContents();
        table->horizontalHeader()->setStretchLastSection(true);
        return table;
    };
    tableWidget = newTable(QStringLiteral("tableWidget"));
    writtenLabel = new QLabel(QStringLiteral("No word form stands in more than one level list "
                                             "file as written."),
                              this);
    writtenLabel->setObjectName(QStringLiteral("labelWrittenDuplicates"));
    writtenLabel->setWordWrap(true);
    writtenLabel->hide();
    masterLabel = new QLabel(QStringLiteral("Forms that the master list's families put into "
                                            "more than one level list:"),
                             this);
    masterLabel->setObjectName(QStringLiteral("labelMasterDuplicates"));
    masterLabel->setWordWrap(true);
    masterTableWidget = newTable(QStringLiteral("tableWidgetMaster"));

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(writtenLabel);
    layout->addWidget(tableWidget);
    layout->addWidget(masterLabel);
    layout->addWidget(masterTableWidget);
    layout->addWidget(buttonBox);
}
