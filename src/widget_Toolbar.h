// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class ElideLabel;
class QLineEdit;
class QToolButton;

// The editor's row of tool buttons and its search box. It has no behaviour of
// its own: the editor connects the buttons.
class Toolbar : public QWidget
{
    Q_OBJECT
public:
    explicit Toolbar(QWidget *parent = nullptr);

    QToolButton *toolButtonLoad;
    QToolButton *toolButtonSave;
    QToolButton *toolButtonCut;
    QToolButton *toolButtonCopy;
    QToolButton *toolButtonPaste;
    QToolButton *toolButtonUndo;
    QToolButton *toolButtonRedo;
    QToolButton *toolButtonFontDec;
    QToolButton *toolButtonFontInc;
    QToolButton *toolButtonFind;
    QLineEdit *lineEditSearch;
    QToolButton *toolButtonFindUp;
    QToolButton *toolButtonFindDown;
    // Beside the search box: whether the last search wrapped or found nothing.
    ElideLabel *labelSearchStatus;

    // Registers the "icons" search prefix for the resource folder's toolbar icons.
    static void registerIconPath();
};
