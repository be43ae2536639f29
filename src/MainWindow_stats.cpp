// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow.h"

#include "ListWidgetDragDrop.h"
#include "StatsStamp.h"
#include "StatsTables.h"
#include "WorkingDatabase.h"
#include "widget_FileProfiler.h"
#include "widget_StatsViewer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>

namespace App {

void MainWindow::show_update_warnings(const QStringList &warnings)
{
    if (!warnings.isEmpty())
        show_warning(warnings.join(QStringLiteral("\n\n")));
}

namespace {

// While an update runs, the window takes no command but closing it; the
// progress dialog is not modal, since Qt drops a close request for a
// window that a modal dialog blocks.
class CommandsOff
{
public:
    explicit CommandsOff(QMainWindow *window)
        : m_widgets {window->centralWidget(), window->menuBar()}
    {
        for (QWidget *widget : m_widgets)
            widget->setEnabled(false);
    }
    ~CommandsOff()
    {
        for (QWidget *widget : m_widgets)
            widget->setEnabled(true);
    }
    CommandsOff(const CommandsOff &) = delete;
    CommandsOff &operator=(const CommandsOff &) = delete;

private:
    QList<QWidget *> m_widgets;
};

} // namespace

void MainWindow::update_stats()
{
    QTimer::singleShot(0, this, [this] { labelStatus->setText(QStringLiteral("Updating stats")); });
    set_progress_value(-1);

    // The update runs to its end in this handler; the dialog tells how far
    // it has got, and its Cancel stops it after the step that is running.
    const QStringList paths = listWidgetTarCorpus->get_file_names();
    const StatsStamp::Inputs inputs {paths, ProfileSettings::fromStore()};
    QProgressDialog progress(this);
    progress.setObjectName(QStringLiteral("progressDialogStats"));
    progress.setWindowTitle(QStringLiteral("Update Statistics"));
    progress.setWindowModality(Qt::NonModal);
    progress.setCancelButtonText(QStringLiteral("Cancel"));
    progress.setMinimumDuration(300);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    const int tables = StatsTables::tables().size();
    progress.setRange(0, paths.size() + tables + 1);
    m_statsUpdate = {true, false, false};
    const CommandsOff commandsOff(this);
    QElapsedTimer sincePaint;
    sincePaint.start();
    const auto show = [&](const QString &label, int value, bool always) {
        if (!always && sincePaint.elapsed() < 100)
            return;
        progress.setLabelText(label);
        progress.setValue(value);
        QCoreApplication::processEvents();
        // Cancel pressed, or the dialog closed.
        m_statsUpdate.stop = m_statsUpdate.stop || progress.wasCanceled();
        sincePaint.restart();
    };

    const int profiled = fileProfiler->add_files_to_profile(paths, [&](int done, int total) {
        show(QStringLiteral("Profiling the target files again: %1 of %2").arg(done).arg(total),
             done, done == total);
        return !m_statsUpdate.stop;
    });
    int built = 0;
    bool completed = false;
    try {
        const Outcome updated = m_statsUpdate.stop
            ? Outcome::stopped()
            : statsViewer->update_stats(
                [&](const QString &table) {
                    show(table.isEmpty() ? QStringLiteral("Showing the tables")
                                         : QStringLiteral("Building \"%1\"").arg(table),
                         paths.size() + built++, true);
                    // Once the tables are written they are shown.
                    return table.isEmpty() || !m_statsUpdate.stop;
                },
                StatsStamp::Stamp {QDateTime::currentDateTime(), profiled, inputs});
        progress.close();
        completed = updated.succeeded();
        if (completed)
            show_update_warnings(updated.warnings);
    } catch (const SqliteError &e) {
        progress.close();
        show_warning(QStringLiteral("The statistics could not be updated:\n%1").arg(e.text()));
    }
    const bool quit = m_statsUpdate.quit;
    m_statsUpdate = {};
    if (quit)
        close();

    fileProfiler->refresh_shown(completed);
    refresh_stats_state();
    // The editor's own text may be profiled again still: its fetch keeps the
    // bar busy and then ends it as the update ended.
    if (!fileProfiler->isBusy())
        set_progress_value(completed ? 100 : 0);
    QTimer::singleShot(0, this, [this, completed] {
        labelStatus->setText(completed ? QStringLiteral("Updated stats")
                                       : QStringLiteral("Update of the statistics stopped"));
    });
}

bool MainWindow::stop_stats_update_to_close()
{
    if (!m_statsUpdate.running)
        return true;
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Update Statistics"),
        QStringLiteral("The statistics are being updated. Stop the update and quit?\n"
                       "The statistics tables stay as they were before the update."),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes && m_statsUpdate.running) {
        m_statsUpdate.stop = true;
        m_statsUpdate.quit = true;
    }
    return false;
}

void MainWindow::refresh_stats_state()
{
    statsViewer->show_state({listWidgetTarCorpus->get_file_names(), ProfileSettings::fromStore()});
}

} // namespace App
