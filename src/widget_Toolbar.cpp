// SPDX-License-Identifier: GPL-3.0-or-later
#include "widget_Toolbar.h"

#include "ElideLabel.h"
#include "helper_GetBaseNames.h"

#include <QDir>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QToolButton>

// Builds the row of tool buttons and the search box, and makes names such as "icons:cut.png"
// resolve to the toolbar_icons resource folder. The constructor registers that prefix before it
// makes the first button, because the icons are looked up through it. The widgets go into public
// members with no signal connected, and the status label is created here but left out of the row.
void Toolbar::registerIconPath()
{
    // A local static is initialised once per process, so a second toolbar or a direct call does
    // not add the same folder to the search list again.
    static const bool registered = [] {
        QDir::addSearchPath(QStringLiteral("icons"),
                            GetBaseNames().get_resource_path(QStringLiteral("toolbar_icons")));
        return true;
    }();
    Q_UNUSED(registered)
}

Toolbar::Toolbar(QWidget *parent)
    : QWidget(parent)
{
    registerIconPath();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Icons alone leave a new user guessing, so each button names its action.
    const auto button = [this, layout](const char *name, const char *icon, const QString &tip) {
        // Each call appends to the row, so the order of the calls below is the order on screen.
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(QIcon(QStringLiteral("icons:") + QLatin1String(icon)));
        b->setToolTip(tip);
        layout->addWidget(b);
        return b;
    };
    toolButtonLoad = button("toolButtonLoad", "page_add.png", QStringLiteral("Open Input File(s)"));
    toolButtonSave = button("toolButtonSave", "page_save.png", QStringLiteral("Save Text as .txt"));
    toolButtonCut = button("toolButtonCut", "cut.png", QStringLiteral("Cut"));
    toolButtonCopy = button("toolButtonCopy", "page_copy.png", QStringLiteral("Copy"));
    toolButtonPaste = button("toolButtonPaste", "page_paste.png", QStringLiteral("Paste"));
    toolButtonUndo = button("toolButtonUndo", "arrow_undo.png", QStringLiteral("Undo"));
    toolButtonRedo = button("toolButtonRedo", "arrow_redo.png", QStringLiteral("Redo"));
    toolButtonFontDec
        = button("toolButtonFontDec", "format_font_size_less.png", QStringLiteral("Smaller Font"));
    toolButtonFontInc
        = button("toolButtonFontInc", "format_font_size_more.png", QStringLiteral("Larger Font"));
    toolButtonFind = button("toolButtonFind", "find.png", QStringLiteral("Find (Ctrl+F)"));
    lineEditSearch = new QLineEdit(this);
    lineEditSearch->setObjectName(QStringLiteral("lineEditSearch"));
    lineEditSearch->setMinimumWidth(200);
    lineEditSearch->setToolTip(
        QStringLiteral("Whole word to find; leave empty to find the next word of any kind"));
    // Added between two calls of the lambda, which puts the box after Find and before the two
    // arrows.
    layout->addWidget(lineEditSearch);
    toolButtonFindUp = button("toolButtonFindUp", "bullet_arrow_up.png",
                              QStringLiteral("Find Previous (Ctrl+Shift+F)"));
    toolButtonFindDown = button("toolButtonFindDown", "bullet_arrow_down.png",
                                QStringLiteral("Find Next (Ctrl+F)"));
    // Placed by the editor, where the line has room for it: beside the
    // buttons it was cut short whenever the editor was narrow.
    labelSearchStatus = new ElideLabel(this);
    // The toolbar is only its first parent: the editor's header layout makes it a child of the
    // editor, so it does not move or hide with this row.
    labelSearchStatus->setObjectName(QStringLiteral("labelSearchStatus"));
    labelSearchStatus->setContentsMargins(6, 0, 0, 0);
    layout->addStretch();
}
