// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui_settings_window.h"

#include <QDialog>

// Edits the token definition, the case setting, the default highlight mode
// and the default tab. OK writes them into the settings store; Cancel,
// Escape and the close button leave the store as it was. The panel last
// clicked is remembered for the run.
class SettingsWindow : public QDialog, public Ui_Form
{
    Q_OBJECT
public:
    explicit SettingsWindow(QWidget *parent = nullptr);

    void initialize();
    void set_connections();
    void change_setting_panel(const QModelIndex &index);
    // Refuses (with a warning, the dialog staying open) a token definition
    // that is empty or not a valid regular expression.
    void apply_settings();
};
