// SPDX-License-Identifier: GPL-3.0-or-later
#include "widget_ValidateDialog.h"

#include "TableWidgetCopyContents.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

// Lays out two tables of duplicate word forms with their captions, and sizes the window to the
// rows they hold. The constructor builds both tables through one lambda, so they share columns,
// sorting and row height, and leaves them empty for the caller to fill. After filling, showTables
// has to run before fitRows, which skips hidden tables and reads the row counts.
ValidateDialog::ValidateDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("Validation Results (Duplicates found)"));
    setSizeGripEnabled(true);

    // The ID column numbers the forms as the check met them, which no other
    // column tells; the captions and the heading's tooltip say so.
    const QString idText = QStringLiteral(
        "ID numbers the forms in the order the check met them: list 1 first, each list from its "
        "first line.");
    const QString idTip = idText
        + QStringLiteral(" Sorted by this column, the numbers sort as text (10 before 2).");
    const auto newCaption = [this, idText](const QString &name, const QString &text) {
        auto *label = new QLabel(text + QLatin1Char(' ') + idText, this);
        label->setObjectName(name);
        // Without wrapping, these long sentences would set the least width of the dialog.
        label->setWordWrap(true);
        return label;
    };
    const auto newTable = [this, idTip](const QString &name) {
        auto *table = new TableWidgetCopyContents(this);
        table->setObjectName(name);
        const QStringList labels {QStringLiteral("ID"), QStringLiteral("Entry"),
                                  QStringLiteral("Headword(s)"), QStringLiteral("Level Lists")};
        // The columns must exist before the labels are set, and the labels before
        // horizontalHeaderItem is called, which returns null for a heading without an item.
        table->setColumnCount(labels.size());
        table->setHorizontalHeaderLabels(labels);
        table->horizontalHeaderItem(0)->setToolTip(idTip);
        for (int column = 0; column < 3; ++column)
            table->horizontalHeaderItem(column)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Rows one line of text high, so that two tables of fifteen rows fit
        // on a screen 1,080 pixels high.
        table->verticalHeader()->setMinimumSectionSize(table->fontMetrics().height() + 4);
        // With a font 15 pixels high a row starts at 21 pixels and cannot be made lower than 19.
        // fitRows multiplies this default height by the number of rows.
        table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
        // From here on an item set in the sort column can move its row at once, so code that fills
        // rows cell by cell has to switch sorting off meanwhile.
        table->setSortingEnabled(true);
        table->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
        // No rows have been added yet, so the headings alone give these widths.
        table->resizeColumnsToContents();
        table->horizontalHeader()->setStretchLastSection(true);
        return table;
    };
    writtenCaption = newCaption(QStringLiteral("labelWrittenCaption"),
                                QStringLiteral("Word forms that stand in more than one level list "
                                               "file, as the files are written."));
    tableWidget = newTable(QStringLiteral("tableWidget"));
    writtenLabel = new QLabel(QStringLiteral("No word form stands in more than one level list "
                                             "file as written."),
                              this);
    writtenLabel->setObjectName(QStringLiteral("labelWrittenDuplicates"));
    writtenLabel->setWordWrap(true);
    // Hidden at first because it takes the place of the first table, which starts out shown;
    // showTables swaps them.
    writtenLabel->hide();
    masterLabel = newCaption(QStringLiteral("labelMasterDuplicates"),
                             QStringLiteral("Word forms that the master list's families put into "
                                            "more than one level list, where the files as "
                                            "written do not."));
    masterTableWidget = newTable(QStringLiteral("tableWidgetMaster"));

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    // This line and the first caption with its table are never both left visible by showTables,
    // and a hidden widget takes no space, so they share the top of the dialog.
    layout->addWidget(writtenLabel);
    layout->addWidget(writtenCaption);
    layout->addWidget(tableWidget);
    layout->addWidget(masterLabel);
    layout->addWidget(masterTableWidget);
    layout->addWidget(buttonBox);
}

void ValidateDialog::showTables(bool written, bool throughMaster)
{
    writtenLabel->setVisible(!written);
    writtenCaption->setVisible(written);
    tableWidget->setVisible(written);
    masterLabel->setVisible(throughMaster);
    masterTableWidget->setVisible(throughMaster);
}

void ValidateDialog::fitRows(int rows)
{
    // The hint already counts each shown table at its own preferred height, so the loop adds only
    // what a table needs beyond that.
    int height = sizeHint().height();
    for (const TableWidgetCopyContents *table : {tableWidget, masterTableWidget}) {
        // isHidden is also right before the dialog is shown, when isVisible is false for every
        // child.
        if (table->isHidden())
            continue;
        // An empty table still gets room for one row; with 15 asked for, a table of 3 rows gets 3.
        const int shown = std::max(1, std::min(rows, table->rowCount()));
        // The scroll bar's height is counted even if it is not showing, so that it does not cover
        // the last row when it appears. Heading 25, 15 rows of 21, frame 1 and scroll bar 15 make
        // 25 + 315 + 2 + 15 = 357; a table whose hint is 192 then adds 165.
        const int wanted = table->horizontalHeader()->sizeHint().height()
            + shown * table->verticalHeader()->defaultSectionSize() + 2 * table->frameWidth()
            + table->horizontalScrollBar()->sizeHint().height();
        height += std::max(0, wanted - table->sizeHint().height());
    }
    // Room for the window's title bar and frame, which the screen's
    // available height does not leave out.
    const QScreen *on = parentWidget() ? parentWidget()->screen() : screen();
    // With no screen known the height stays uncapped.
    if (on)
        height = std::min(height, on->availableGeometry().height() - 48);
    // The width only grows, so a dialog already wider than its hint keeps its width. A minimum
    // height set on the dialog wins over the screen's limit.
    resize(std::max(width(), sizeHint().width()), std::max(height, minimumHeight()));
}
