// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QDialogButtonBox;
class TableWidgetCopyContents;

// The validation results: one row per word form found in several level
// lists, in a copyable table sorted by the form, descending.
class ValidateDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ValidateDialog(QWidget *parent = nullptr);

    TableWidgetCopyContents *tableWidget = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};
