// SPDX-License-Identifier: GPL-3.0-or-later
#include "WidgetListWidgetCopyAll.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>

// Allows several lines to be selected and handles two keys itself: copy joins the selected lines'
// texts with line breaks for the clipboard, while paste leaves the list unchanged and only emits
// the clipboard's data.
WidgetListWidgetCopyAll::WidgetListWidgetCopyAll(QWidget *parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void WidgetListWidgetCopyAll::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        QStringList lines;
        for (const QListWidgetItem *item : selectedItems())
            lines << item->text();
        auto *data = new QMimeData;
        data->setText(lines.join(QLatin1Char('\n')));
        QApplication::clipboard()->setMimeData(data);
        event->accept();
    } else if (event->matches(QKeySequence::Paste)) {
        // The clipboard owns this data, so a receiver should read it during the signal and not
        // keep the pointer.
        emit signalPasted(QApplication::clipboard()->mimeData());
        event->accept();
    } else {
        QListWidget::keyPressEvent(event);
    }
}
