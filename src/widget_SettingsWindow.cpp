// SPDX-License-Identifier: GPL-3.0-or-later
#include "widget_SettingsWindow.h"

#include "Settings.h"
#include "Tokenizer.h"

#include <QMessageBox>

// Moves settings between the store and the dialog's controls: initialize copies them in, and
// apply_settings copies them back once the token definition passes its check. The page choice
// takes another path, being stored at each click, so it survives Cancel.
SettingsWindow::SettingsWindow(QWidget *parent)
    : QDialog(parent)
{
    setupUi(this);
    set_connections();
    initialize();
}

void SettingsWindow::initialize()
{
    lineEditTokenDefinition->setText(Settings::TOKEN_DEFINITION);
    radioButtonCaseInsensitive->setChecked(Settings::IGNORE_CASE);
    radioButtonCaseSensitive->setChecked(!Settings::IGNORE_CASE);
    radioButtonHighlightListWords->setChecked(Settings::SHOW_LEVELS);
    radioButtonHighlightNonListWords->setChecked(!Settings::SHOW_LEVELS);
    radioButtonFileProfiler->setChecked(Settings::DEFAULT_TAB == 0);
    radioButtonStatisticsViewer->setChecked(Settings::DEFAULT_TAB != 0);

    // With no stored row, or one outside the pages, the first page opens: with 3 pages, a stored 3
    // becomes 0.
    int row = Settings::DEFAULT_SETTING_ROW.value_or(0);
    if (row < 0 || row >= stackedWidget->count())
        row = 0;
    stackedWidget->setCurrentIndex(row);
    listWidget->setCurrentRow(row);
}

void SettingsWindow::set_connections()
{
    // Only a mouse click switches the page: moving with the arrow keys changes
    // the current row but emits no click.
    connect(listWidget, &QListWidget::clicked, this, &SettingsWindow::change_setting_panel);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &SettingsWindow::apply_settings);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &SettingsWindow::close);
}

void SettingsWindow::change_setting_panel(const QModelIndex &index)
{
    const int row = index.row();
    if (row < 0 || row >= stackedWidget->count())
        return;
    stackedWidget->setCurrentIndex(row);
    Settings::DEFAULT_SETTING_ROW = row;
}

void SettingsWindow::apply_settings()
{
    const QString definition = lineEditTokenDefinition->text();
    const QString problem = Tokenizer::definitionProblem(definition);
    // Checked before the first write, so a refused definition leaves the other settings unchanged
    // as well.
    if (!problem.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Warning"), problem);
        return;
    }

    Settings::TOKEN_DEFINITION = definition;
    Settings::IGNORE_CASE = radioButtonCaseInsensitive->isChecked();
    Settings::SHOW_LEVELS = radioButtonHighlightListWords->isChecked();
    // Only 0 or 1 is written: a stored 2 shows as the statistics tab and becomes 1 on OK.
    Settings::DEFAULT_TAB = radioButtonFileProfiler->isChecked() ? 0 : 1;
    close();
}
