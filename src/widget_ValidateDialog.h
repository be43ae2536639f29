// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class TableWidgetCopyContents;

// The validation results: one row per word form found in several level
// lists, in a copyable table sorted by the form, A to Z; below it, in a
// table of the same shape, the forms that the master list's families put
// into several lists (hidden when there are none). Each table has a caption
// that says what it lists and what its ID column numbers.
class ValidateDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ValidateDialog(QWidget *parent = nullptr);

    // Sizes the dialog, once its tables are filled and shown or hidden, so
    // that each table shown has room for `rows` rows (fewer when it holds
    // fewer), as far as the screen's height allows: a list of duplicates is
    // read down, not a few rows at a time. The dialog stays resizable.
    void fitRows(int rows);
    // Shows the tables that have rows, each with its caption; without
    // forms shared as written, a line says so in place of the first table.
    void showTables(bool written, bool throughMaster);

    // The caption of the first table.
    QLabel *writtenCaption = nullptr;
    TableWidgetCopyContents *tableWidget = nullptr;
    // Says, when the list files as written share no form, that the first
    // table is empty for that reason (the table is then hidden).
    QLabel *writtenLabel = nullptr;
    QLabel *masterLabel = nullptr;
    TableWidgetCopyContents *masterTableWidget = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};
