// SPDX-License-Identifier: GPL-3.0-or-later
#include "widget_MainWindow.h"

#include "ListWidgetDragDrop.h"
#include "widget_CoverageViewers.h"
#include "widget_FileProfiler.h"
#include "widget_StatsViewer.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace View {

// Builds the main window's widget tree: lists, highlight choice, coverage and progress on the
// left, the profiler and statistics tabs on the right. Order matters: setupUi supplies the
// centralwidget that create_left_frame fills, and create_left_frame makes the frameRight that
// create_right_frame fills. Qt's parent-child tree owns the widgets, so nothing is deleted here.
// The database is already read during construction, because StatsViewer loads its tables in its
// constructor.
MainWindow::MainWindow(SqliteConnection &connection, QWidget *parent)
    : QMainWindow(parent)
    , con(connection)
{
    setupUi(this);
    create_left_frame();
    create_right_frame();
}

namespace {

QFrame *makeFrame(const QString &name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

// "Title   Count <n> [Clear]", the header row of a list.
QHBoxLayout *countRow(const QString &title, QLabel *count, QPushButton *clear)
{
    auto *row = new QHBoxLayout;
    // The two labels made in this row have no parent yet; they get one when the caller adds the
    // row to a frame's layout.
    row->addWidget(new QLabel(title));
    row->addStretch();
    row->addWidget(new QLabel(QStringLiteral("Count")));
    row->addWidget(count);
    row->addWidget(clear);
    return row;
}

} // namespace

// Makes more than the left half: the splitter, the still empty right frame and the status bar come
// from here too.
void MainWindow::create_left_frame()
{
    auto *centralLayout = new QVBoxLayout(centralwidget);
    splitter = new QSplitter(Qt::Horizontal, centralwidget);
    splitter->setObjectName(QStringLiteral("splitter"));
    centralLayout->addWidget(splitter);

    frameLeft = makeFrame(QStringLiteral("frameLeft"), splitter);
    frameRight = makeFrame(QStringLiteral("frameRight"), splitter);
    // Adding the frames in this order fixes their places: index 0 is left, index 1 is right.
    splitter->addWidget(frameLeft);
    splitter->addWidget(frameRight);

    labelTarFileCount = new QLabel(frameLeft);
    labelTarFileCount->setObjectName(QStringLiteral("labelTarFileCount"));
    pushButtonTarCorpusClear = new QPushButton(QStringLiteral("Clear"), frameLeft);
    pushButtonTarCorpusClear->setObjectName(QStringLiteral("pushButtonTarCorpusClear"));
    listWidgetTarCorpus = new ListWidgetDragDrop(frameLeft);
    listWidgetTarCorpus->setObjectName(QStringLiteral("listWidgetTarCorpus"));
    listWidgetTarCorpus->setContentsMargins(0, 0, 0, 0);

    labelRefFileCount = new QLabel(frameLeft);
    labelRefFileCount->setObjectName(QStringLiteral("labelRefFileCount"));
    pushButtonRefCorpusClear = new QPushButton(QStringLiteral("Clear"), frameLeft);
    pushButtonRefCorpusClear->setObjectName(QStringLiteral("pushButtonRefCorpusClear"));

    // Both buttons share the frame as parent, which makes them exclusive.
    radioButtonInLists = new QRadioButton(QStringLiteral("List Words"), frameLeft);
    radioButtonInLists->setObjectName(QStringLiteral("radioButtonInLists"));
    radioButtonOutLists = new QRadioButton(QStringLiteral("Non-List Words"), frameLeft);
    radioButtonOutLists->setObjectName(QStringLiteral("radioButtonOutLists"));
    // Neither button is checked here, so the row shows no choice until a caller sets one.
    auto *highlightRow = new QHBoxLayout;
    highlightRow->addWidget(new QLabel(QStringLiteral("Highlight")));
    highlightRow->addWidget(radioButtonInLists);
    highlightRow->addWidget(radioButtonOutLists);
    highlightRow->addStretch();

    widgetCoverageViewers = new CoverageViewers(frameLeft);
    widgetCoverageViewers->setObjectName(QStringLiteral("widgetCoverageViewers"));

    progressBar = new QProgressBar(frameLeft);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    // A new bar stands below its minimum and shows no percentage; setting 0 makes it start at 0%.
    progressBar->setValue(0);
    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(new QLabel(QStringLiteral("Progress")));
    progressRow->addWidget(progressBar);
    progressRow->addStretch();

    auto *layout = new QVBoxLayout(frameLeft);
    // Rows with stretch 0 keep their natural height. The file list, coverage panel and progress
    // row share the rest 1:2:1, so about a quarter, a half and a quarter, as far as their size
    // limits allow.
    layout->addLayout(
        countRow(QStringLiteral("Target Files"), labelTarFileCount, pushButtonTarCorpusClear), 0);
    layout->addWidget(listWidgetTarCorpus, 1);
    layout->addLayout(
        countRow(QStringLiteral("Reference Lists"), labelRefFileCount, pushButtonRefCorpusClear),
        0);
    layout->addLayout(highlightRow, 0);
    layout->addWidget(widgetCoverageViewers, 2);
    layout->addLayout(progressRow, 1);

    statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    labelStatus = new QLabel(statusBar);
    labelStatus->setObjectName(QStringLiteral("labelStatus"));
    // A permanent widget is not covered by the bar's temporary messages.
    statusBar->addPermanentWidget(labelStatus);
    setStatusBar(statusBar);
}

// Needs frameRight, so it must run after create_left_frame.
void MainWindow::create_right_frame()
{
    tabWidget = new QTabWidget(frameRight);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    fileProfiler = new FileProfiler(con, tabWidget);
    fileProfiler->setObjectName(QStringLiteral("fileProfiler"));
    statsViewer = new StatsViewer(con, tabWidget);
    statsViewer->setObjectName(QStringLiteral("statsViewer"));
    // The tab order matches the numbers SettingsWindow stores in DEFAULT_TAB: 0 for the profiler,
    // 1 for the statistics.
    tabWidget->addTab(fileProfiler, QStringLiteral("File Profiler"));
    tabWidget->addTab(statsViewer, QStringLiteral("Statistics"));

    auto *layout = new QVBoxLayout(frameRight);
    layout->addWidget(tabWidget);
}

} // namespace View
