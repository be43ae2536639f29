// SPDX-License-Identifier: GPL-3.0-or-later
#include "widget_Toolbar.h"

#include "helper_GetBaseNames.h"

#include <QDir>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QToolButton>

void Toolbar::registerIconPath()
{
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
    const auto button = [this, layout](const char *name, const char *icon) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(QIcon(QStringLiteral("icons:") + QLatin1String(icon)));
        layout->addWidget(b);
        return b;
    };
    toolButtonLoad = button("toolButtonLoad", "page_add.png");
    toolButtonSave = button("toolButtonSave", "page_save.png");
    toolButtonCut = button("toolButtonCut", "cut.png");
    toolButtonCopy = button("toolButtonCopy", "page_copy.png");
    toolButtonPaste = button("toolButtonPaste", "page_paste.png");
    toolButtonUndo = button("toolButtonUndo", "arrow_undo.png");
    toolButtonRedo = button("toolButtonRedo", "arrow_redo.png");
    toolButtonFontDec = button("toolButtonFontDec", "format_font_size_less.png");
    toolButtonFontInc = button("toolButtonFontInc", "format_font_size_more.png");
    toolButtonFind = button("toolButtonFind", "find.png");
    lineEditSearch = new QLineEdit(this);
    lineEditSearch->setObjectName(QStringLiteral("lineEditSearch"));
    lineEditSearch->setMinimumWidth(200);
    layout->addWidget(lineEditSearch);
    toolButtonFindUp = button("toolButtonFindUp", "bullet_arrow_up.png");
    toolButtonFindDown = button("toolButtonFindDown", "bullet_arrow_down.png");
}
