// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow.h"

#include "WidgetViewCopyContents.h"
#include "widget_FileProfiler.h"
#include "widget_StatsViewer.h"

#include <QTabWidget>

namespace App {

// Both edit commands follow the shown tab rather than the keyboard focus, so
// that a table's cells can be copied from the menu wherever the focus is.
void MainWindow::edit_select_all()
{
    if (tabWidget->currentIndex() == 0) {
        fileProfiler->selectAllText();
        return;
    }
    if (WidgetViewCopyContents *view = statsViewer->currentView())
        view->selectAll();
}

void MainWindow::edit_copy()
{
    if (tabWidget->currentIndex() == 0) {
        fileProfiler->copySelection();
        return;
    }
    if (WidgetViewCopyContents *view = statsViewer->currentView())
        view->copyTableItems();
}

} // namespace App
