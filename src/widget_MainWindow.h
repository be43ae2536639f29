// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SqliteConnection.h"
#include "ui_mainwindow.h"

#include <QMainWindow>

// Declares the main window as a set of public widget pointers that outside code reads and
// connects. The widget classes are declared here, outside View, so that the members name the
// global types and not new ones inside the namespace. The constructor fills the pointers through
// the two protected create functions.
class CoverageViewers;
class FileProfiler;
class ListWidgetDragDrop;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSplitter;
class QStatusBar;
class QTabWidget;
class StatsViewer;

namespace View {

// The window's widgets and menus, unwired: the application layer connects them.
class MainWindow : public QMainWindow, public Ui_MainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(SqliteConnection &con, QWidget *parent = nullptr);

    // Not owned: it must outlive the window, as both tabs are given it too.
    SqliteConnection &con;

    // Null only until the constructor has run; the widgets belong to their Qt parents.
    QSplitter *splitter = nullptr;
    QFrame *frameLeft = nullptr;
    QFrame *frameRight = nullptr;
    QLabel *labelTarFileCount = nullptr;
    QPushButton *pushButtonTarCorpusClear = nullptr;
    ListWidgetDragDrop *listWidgetTarCorpus = nullptr;
    QLabel *labelRefFileCount = nullptr;
    QPushButton *pushButtonRefCorpusClear = nullptr;
    QRadioButton *radioButtonInLists = nullptr;
    QRadioButton *radioButtonOutLists = nullptr;
    CoverageViewers *widgetCoverageViewers = nullptr;
    QProgressBar *progressBar = nullptr;
    // Hides QMainWindow::statusBar(), which would create a second bar.
    QStatusBar *statusBar = nullptr;
    QLabel *labelStatus = nullptr;
    QTabWidget *tabWidget = nullptr;
    FileProfiler *fileProfiler = nullptr;
    StatsViewer *statsViewer = nullptr;

protected:
    // Run once each, the left one first.
    void create_left_frame();
    void create_right_frame();
};

} // namespace View
