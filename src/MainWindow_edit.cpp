// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow.h"

#include "WidgetViewCopyContents.h"
#include "widget_FileProfiler.h"
#include "widget_TextEditor.h"

#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>

namespace App {

namespace {

// The table view of the statistics viewer's current tab, if it has one.
QTableView *currentStatsTable(QWidget *statsViewer)
{
    const auto *tabs = statsViewer->findChild<QTabWidget *>();
    QWidget *page = tabs ? tabs->currentWidget() : nullptr;
    if (!page)
        return nullptr;
    if (auto *view = qobject_cast<QTableView *>(page))
        return view;
    return page->findChild<QTableView *>();
}

} // namespace

// Both edit commands follow the shown tab rather than the keyboard focus, so
// that a table's cells can be copied from the menu wherever the focus is.
void MainWindow::edit_select_all()
{
    if (tabWidget->currentIndex() == 0) {
        fileProfiler->textEditor->textEdit->selectAll();
        return;
    }
    if (QTableView *view = currentStatsTable(statsViewer))
        view->selectAll();
}

void MainWindow::edit_copy()
{
    if (tabWidget->currentIndex() == 0) {
        fileProfiler->textEditor->textEdit->copy();
        return;
    }
    if (auto *view = qobject_cast<WidgetViewCopyContents *>(currentStatsTable(statsViewer)))
        view->copyTableItems();
}

} // namespace App
