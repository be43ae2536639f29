// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow.h"

#include "Concordance.h"
#include "ConcordanceModel.h"
#include "ListWidgetDragDrop.h"
#include "WorkingDatabase.h"
#include "widget_ConcordanceView.h"
#include "widget_FileProfiler.h"
#include "widget_StatsViewer.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QProgressDialog>

namespace App {

// Connects the concordance panel with the rest of the window: it looks words up, opens a chosen
// occurrence in the editor and saves the lines. The setup has to run before any search, and after
// the file profiler, the statistics viewer and the database exist, since it uses all three.
// Searches arrive as signals from those two widgets; the panel answers with signals of its own for
// opening and exporting.
void MainWindow::setup_concordance()
{
    auto *dock = new QDockWidget(QStringLiteral("Concordance"), this);
    dock->setObjectName(QStringLiteral("dockWidgetConcordance"));
    concordanceView = new ConcordanceView(m_database->connection(), dock);
    concordanceView->setObjectName(QStringLiteral("concordanceView"));
    dock->setWidget(concordanceView);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    dock->hide();

    // This signal is connected through a lambda because a default argument does not apply to a
    // connected member pointer; the call inside it leaves family at false.
    connect(fileProfiler, &FileProfiler::signalShowInContext, this,
            [this](const QString &word) { show_in_context(word); });
    connect(statsViewer, &StatsViewer::signalShowInContext, this, &MainWindow::show_in_context);
    connect(concordanceView, &ConcordanceView::signalOpenOccurrence, this,
            &MainWindow::open_occurrence);
    connect(concordanceView, &ConcordanceView::signalExport, this, &MainWindow::save_concordance);
}

// The first search serves only to learn which target texts have no profile. The lines shown come
// from show_concordance, which gets the same word, scope and paths after the missing texts have
// been profiled.
void MainWindow::show_in_context(const QString &word, bool family)
{
    const QStringList paths = listWidgetTarCorpus->get_file_names();
    const Concordance::Scope scope = family ? Concordance::Scope::Family : Concordance::Scope::Form;
    QStringList unprofiled;
    try {
        unprofiled = Concordance::find(m_database->connection(),
                                       {word, scope, paths, m_levelLists.inForce().ignoreCase()})
                         .notProfiled;
    } catch (const SqliteError &e) {
        show_warning(QStringLiteral("The concordance could not be made:\n%1").arg(e.text()));
        return;
    }
    // Texts not profiled yet are profiled as "Update Statistics" profiles
    // them, so that every target text has its lines; those left by Cancel
    // or unreadable are named under the lines.
    if (!unprofiled.isEmpty()) {
        QProgressDialog progress(this);
        progress.setObjectName(QStringLiteral("progressDialogConcordance"));
        progress.setWindowTitle(QStringLiteral("Concordance"));
        progress.setCancelButtonText(QStringLiteral("Cancel"));
        progress.setMinimumDuration(300);
        progress.setRange(0, unprofiled.size());
        QElapsedTimer sincePaint;
        sincePaint.start();
        fileProfiler->add_files_to_profile(unprofiled, [&](int done, int total) {
            // Repaints at most every 100 ms, but always for the last text, so that the count ends
            // complete. At 10 ms a text, about one text in ten repaints. A click on Cancel is seen
            // only once processEvents has run.
            if (done == total || sincePaint.elapsed() >= 100) {
                progress.setLabelText(
                    QStringLiteral("Profiling the target files: %1 of %2").arg(done).arg(total));
                progress.setValue(done);
                QCoreApplication::processEvents();
                sincePaint.restart();
            }
            return !progress.wasCanceled();
        });
        progress.close();
        fileProfiler->refresh_shown();
    }
    concordanceView->show_concordance(word, scope, paths, m_levelLists.inForce().ignoreCase());
    // The panel's parent is the dock it was set into. The dock starts hidden, and raise brings it
    // forward when it shares its place with other docks as a tab.
    if (auto *dock = qobject_cast<QDockWidget *>(concordanceView->parentWidget())) {
        dock->show();
        dock->raise();
    }
}

void MainWindow::open_occurrence(const QString &path, int start, int length)
{
    // The row is tested first, so that an occurrence in a text no longer in the target list does
    // not raise the question about unsaved changes.
    const int row = listWidgetTarCorpus->get_id_for_file_name(path);
    if (row < 0 || !may_replace_editor_text())
        return;
    if (fileProfiler->isBusy()) {
        show_warning(QStringLiteral("Wait for the previous action to finish."));
        return;
    }
    fileProfiler->add_file_to_profile(row, path);
    // Its rendering arrives later; a file that could not be read has none.
    if (fileProfiler->shownPath() == path)
        fileProfiler->selectWhenShown(start, length);
    highlight_shown_target();
    tabWidget->setCurrentIndex(0);
}

void MainWindow::save_concordance(const QString &file_type)
{
    // An unknown format has been logged by statsFormatOf and ends here, before any dialog opens.
    const auto format = statsFormatOf(file_type);
    if (!format)
        return;
    QString extension;
    switch (*format) {
    case StatsFormat::Tsv:
        extension = QStringLiteral(".tsv");
        break;
    case StatsFormat::Xlsx:
        extension = QStringLiteral(".xlsx");
        break;
    }
    saveFileIOGUI.validExtensions = QStringList {extension};
    saveFileIOGUI.set_file_type();
    const QString path = saveFileIOGUI.save_file(this, QStringLiteral("Save concordance"),
                                                 QStringLiteral("Concordance") + extension);
    // Without a path nothing is written and no message appears.
    if (path.isEmpty())
        return;
    // Both writers report through the same Outcome, so failure and success are handled once below.
    Outcome written;
    switch (*format) {
    case StatsFormat::Tsv:
        written = concordanceView->saveTsv(path);
        break;
    case StatsFormat::Xlsx:
        written = concordanceView->saveWorkbook(path);
        break;
    }
    if (!written) {
        show_warning(QStringLiteral("The concordance could not be saved:\n%1").arg(written.error));
        return;
    }
    show_information(QStringLiteral("The concordance has been saved."));
}

} // namespace App
