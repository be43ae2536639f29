// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow.h"

#include "ListWidgetDragDrop.h"
#include "StatsTables.h"
#include "WideTables.h"
#include "WorkingDatabase.h"
#include "widget_FileProfiler.h"
#include "widget_StatsViewer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>

namespace App {

void MainWindow::show_update_warnings(QStringList warnings)
{
    // Too many texts for the tables with a column per text is no fault of
    // the database: say so in the user's words, once.
    SqliteConnection &con = m_database->connection();
    const int texts = WideTables::registeredTexts(con);
    const int most = WideTables::maxTexts(con);
    if (texts > most) {
        const QStringList tables = WideTables::tableNames();
        warnings.erase(std::remove_if(warnings.begin(), warnings.end(),
                                      [&tables](const QString &w) {
                                          return w.contains(tables.at(0))
                                              || w.contains(tables.at(1));
                                      }),
                       warnings.end());
        warnings.prepend(WideTables::tooManyTextsText(texts, most));
        if (warnings.size() == 1) {
            show_warning(warnings.first());
            return;
        }
    }
    if (!warnings.isEmpty())
        show_warning(QStringLiteral("Some statistics tables could not be built completely:\n\n")
                     + warnings.join(QLatin1Char('\n')));
}

void MainWindow::update_stats()
{
    QTimer::singleShot(0, this, [this] { labelStatus->setText(QStringLiteral("Updating stats")); });
    set_progress_value(-1);

    // The update runs to its end in this handler; a window-modal dialog
    // tells how far it has got, and keeps every other command out meanwhile.
    const QStringList paths = listWidgetTarCorpus->get_file_names();
    QProgressDialog progress(this);
    progress.setWindowTitle(QStringLiteral("Update Statistics"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setCancelButton(nullptr);
    progress.setMinimumDuration(300);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    const int tables = StatsTables::tables().size();
    progress.setRange(0, paths.size() + tables + 1);
    QElapsedTimer sincePaint;
    sincePaint.start();
    const auto show = [&](const QString &label, int value, bool always) {
        if (!always && sincePaint.elapsed() < 100)
            return;
        progress.setLabelText(label);
        progress.setValue(value);
        // Paint only: input waits until the update is over.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        sincePaint.restart();
    };

    fileProfiler->add_files_to_profile(paths, [&](int done, int total) {
        show(QStringLiteral("Profiling the target files again: %1 of %2").arg(done).arg(total),
             done, done == total);
    });
    int built = 0;
    try {
        const QStringList warnings = statsViewer->update_stats([&](const QString &table) {
            show(table.isEmpty() ? QStringLiteral("Showing the tables")
                                 : QStringLiteral("Building \"%1\"").arg(table),
                 paths.size() + built++, true);
        });
        progress.close();
        show_update_warnings(warnings);
    } catch (const SqliteError &e) {
        progress.close();
        show_warning(QStringLiteral("The statistics could not be updated:\n%1").arg(e.text()));
    }

    set_progress_value(100);
    QTimer::singleShot(0, this, [this] { labelStatus->setText(QStringLiteral("Updated stats")); });
}

} // namespace App
