// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow.h"

#include "CreateLevelListTable.h"
#include "DocxWriter.h"
#include "LevelListExport.h"
#include "ListWidgetDragDrop.h"
#include "SqliteConnection.h"
#include "StatsWorkbook.h"
#include "TableExport.h"
#include "WideTables.h"
#include "WidgetViewCopyContents.h"
#include "WorkingDatabase.h"
#include "helper_TextFile.h"
#include "helper_WriteFile.h"
#include "widget_FileProfiler.h"
#include "widget_StatsViewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>

namespace App {

namespace {

// Offers only the format being saved, then "All Files (*.*)".
void offerOnly(FileIOGUI &dialogs, const QString &extension)
{
    // The dialogs object is shared by the save commands, so the extensions left by an earlier save
    // must be replaced; the file type is set after the list it depends on.
    dialogs.validExtensions = QStringList {extension};
    dialogs.set_file_type();
}

} // namespace

// The text overload only converts: a format that is not known is logged by statsFormatOf and
// nothing is saved.
void MainWindow::save_stats(const QString &file_type)
{
    if (const auto format = statsFormatOf(file_type))
        save_stats(*format);
}

// Builds two lists in step: views[i] belongs to tabTexts[i], with nullptr kept for a tab without a
// table. Skipping such tabs would make the current index point at the wrong view.
void MainWindow::save_stats(StatsFormat format)
{
    const QStringList tabTexts = statsViewer->tabTexts();
    QList<WidgetViewCopyContents *> views;
    for (int i = 0; i < tabTexts.size(); ++i)
        views << statsViewer->tableView(i);
    save_stats_tables(format, tabTexts, statsViewer->currentIndex(), views);
}

// The view must not be null. A table with columns but no rows counts as built and gives an empty
// text. Otherwise the reason depends on the tab: a wide table with, say, 2100 registered texts
// where 2000 fit was not built for that reason, and updating would not help; any other table asks
// for an update.
QString MainWindow::unsaved_stats_reason(const QString &tabText, WidgetViewCopyContents *view)
{
    // A table that was not built has no columns, not even a header.
    if (view->model() && view->model()->columnCount() > 0)
        return QString();
    SqliteConnection &con = m_database->connection();
    const int texts = WideTables::registeredTexts(con);
    const int most = WideTables::maxTexts(con);
    if (WideTables::tabTexts().contains(tabText) && texts > most)
        return QStringLiteral("\"%1\" was not saved: it is empty because it was not built. %2")
            .arg(tabText, WideTables::tooManyTextsText(texts, most));
    return QStringLiteral("\"%1\" was not saved: it is empty. Update the statistics, then save "
                          "it again.")
        .arg(tabText);
}

void MainWindow::save_stats_tables(const QString &file_type, const QStringList &tabTexts,
                                   int current, const QList<WidgetViewCopyContents *> &views)
{
    if (const auto format = statsFormatOf(file_type))
        save_stats_tables(*format, tabTexts, current, views);
}

// Tsv saves the current tab's table alone, Xlsx hands all the tabs to one workbook. The two share
// the check for target files and the file dialog, then part: the tsv branch returns before the
// progress dialog is made.
void MainWindow::save_stats_tables(StatsFormat format, const QStringList &tabTexts, int current,
                                   const QList<WidgetViewCopyContents *> &views)
{
    if (listWidgetTarCorpus->count() == 0) {
        show_warning(QStringLiteral("No user files are loaded."));
        return;
    }
    bool xlsx = false;
    switch (format) {
    case StatsFormat::Tsv:
        break;
    case StatsFormat::Xlsx:
        xlsx = true;
        break;
    }
    if (!xlsx) {
        // value() gives nullptr for an index out of range, so a current index of -1 is treated
        // like a tab without a table.
        WidgetViewCopyContents *view = views.value(current);
        if (!view) {
            show_warning(QStringLiteral("There is no statistics table to save."));
            return;
        }
        // Asked before the file is chosen, so that no empty file is written,
        // nor one with blank cells where the table could not be read.
        QString unsaved;
        // The contents are prepared here and written further down, after the dialog. A failed
        // read, an exception and an unbuilt table all end as text in unsaved, so one test stops
        // the save.
        try {
            const Outcome read = view->prepareContents();
            unsaved = read ? unsaved_stats_reason(tabTexts.value(current), view)
                           : QStringLiteral("The table could not be saved:\n%1").arg(read.error);
        } catch (const SqliteError &e) {
            unsaved = QStringLiteral("The table could not be saved:\n%1").arg(e.text());
        }
        if (!unsaved.isEmpty()) {
            show_warning(unsaved);
            return;
        }
    }
    offerOnly(saveFileIOGUI, xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".tsv"));
    const QString path = xlsx
        ? saveFileIOGUI.save_file(this, QStringLiteral("Save statistics tables"),
                                  QStringLiteral("results.xlsx"))
        : saveFileIOGUI.save_file(this, QStringLiteral("Save statistics table"),
                                  QStringLiteral("results.tsv"));
    if (path.isEmpty())
        return;

    if (!xlsx) {
        const WidgetViewCopyContents *view = views.value(current);
        TableExport::TsvWriter file(path);
        // Walks the contents prepared above, not the cells on screen.
        for (int r = 0, n = view->contentsRowCount(); r < n; ++r)
            file.addRow(view->contentsRow(r));
        // Only finish tells whether the file was written, so success must not be reported before
        // it.
        const Outcome written = file.finish();
        if (!written) {
            show_warning(QStringLiteral("The table could not be saved:\n%1").arg(written.error));
            return;
        }
        show_information(QStringLiteral("The table has been saved."));
        return;
    }

    // Hundreds of texts make a workbook of millions of cells: the dialog
    // tells how far the save has got, and Cancel stops it without a file.
    QProgressDialog progress(this);
    progress.setObjectName(QStringLiteral("progressDialogWorkbook"));
    progress.setWindowTitle(QStringLiteral("Save All Stats Tables"));
    progress.setLabelText(QStringLiteral("Saving the statistics tables to\n%1").arg(path));
    // Blocks input to the window while processEvents runs below, so that no other command starts
    // in the middle of the write.
    progress.setWindowModality(Qt::WindowModal);
    progress.setCancelButtonText(QStringLiteral("Cancel"));
    progress.setMinimumDuration(300);
    // By default the dialog would reset and close itself on reaching its maximum; with both off it
    // stays until close() is called after the write.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setRange(0, 1000);
    QElapsedTimer sincePaint;
    sincePaint.start();
    const Outcome saved
        = StatsWorkbook::write(con, path, tabTexts, views, [&](qint64 done, qint64 total) {
              if (sincePaint.elapsed() >= 100) {
                  // Scaled to thousandths in 64 bits before the cast: 1500000 of 6000000 cells
                  // gives 250. The qMax keeps a total of 0 from dividing by zero.
                  progress.setValue(int(done * 1000 / qMax<qint64>(total, 1)));
                  QCoreApplication::processEvents();
                  sincePaint.restart();
              }
              return !progress.wasCanceled();
          });
    progress.close();
    // Tested before the error, so that a cancelled save ends without a message.
    if (saved.cancelled)
        return;
    if (!saved.error.isEmpty()) {
        show_warning(QStringLiteral("The tables could not be saved.\n See the error below:\n")
                     + saved.error);
        return;
    }
    show_information(QStringLiteral("The tables have been saved."));
}

bool MainWindow::save_file(const QString &file_type)
{
    const auto format = textFormatOf(file_type);
    // An unknown format gives false without opening a dialog, since the right side is then not
    // evaluated.
    return format && save_file(*format);
}

// True only once the file is written and the profiler has been told; a refusal, a cancelled dialog
// or a failed write gives false, so a caller must not discard the text on false.
bool MainWindow::save_file(TextFormat format)
{
    // Only the start of the text is there yet: saving it would cut the file short.
    if (fileProfiler->showsFirstScreen()) {
        show_warning(QStringLiteral("Wait for the previous action to finish."));
        return false;
    }
    QString reference;
    if (listWidgetTarCorpus->count() == 0) {
        const auto answer = QMessageBox::question(
            this, QStringLiteral("Save Information"),
            QStringLiteral("No files are loaded. Do you want to save the current view?"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return false;
        // Proposed where the program writes its own files: the resource folder
        // of the development tree, the user's data folder when installed.
        reference = getBaseNames.get_user_data_path(QStringLiteral("temp.txt"));
    } else {
        const QStringList paths = listWidgetTarCorpus->get_file_names();
        const int row = listWidgetTarCorpus->currentRow();
        // Without a current row (-1) the last target file is used: with three files, index 2.
        reference = row >= 0 ? paths.value(row) : paths.value(paths.size() - 1);
        if (reference.isEmpty()) {
            show_warning(QStringLiteral("There is no file to save."));
            return false;
        }
    }
    // The reference supplies only the folder and the proposed name; the text written is the
    // editor's.
    saveFileIOGUI.save_directory = QFileInfo(reference).absolutePath();

    bool docx = false;
    switch (format) {
    case TextFormat::Txt:
        break;
    case TextFormat::Docx:
        docx = true;
        break;
    }
    const QString extension = docx ? QStringLiteral(".docx") : QStringLiteral(".txt");
    offerOnly(saveFileIOGUI, extension);
    const QString path = saveFileIOGUI.save_file(this, QStringLiteral("Save Target file"),
                                                 TextFile::stem(reference) + extension);
    if (path.isEmpty())
        return false;

    // The file ends with a line break; a text that has one already keeps its
    // bytes, so that saving twice changes nothing.
    QString text = fileProfiler->plainText();
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    // The added line break reaches only the txt file; the docx is made from the document itself.
    const Outcome written = docx ? DocxWriter::write(fileProfiler->document(), path)
                                 : WriteFile::writeText(path, text);
    if (!written) {
        show_warning(QStringLiteral("The file could not be saved:\n%1").arg(written.error));
        return false;
    }
    // Comes after the failure check, so that a text whose write failed is not reported as saved.
    fileProfiler->text_saved(path);
    show_information(QStringLiteral("The file has been saved."));
    return true;
}

// The families come from the level tables, and the files' texts are complete in memory before a
// folder is asked for.
void MainWindow::save_level_lists(const QString &format)
{
    std::optional<Rows> families;
    try {
        families = CreateLevelListTable::get_level_list_groups(con);
    } catch (const SqliteError &e) {
        show_warning(QStringLiteral("The level lists could not be read:\n%1").arg(e.text()));
        return;
    }
    // The optional is tested before it is dereferenced; no result and an empty result get the same
    // message.
    if (!families || families->isEmpty()) {
        show_warning(QStringLiteral("There are no level lists to export."));
        return;
    }
    // Any text other than "trees" means rows; unlike the other save commands, an unknown one is
    // not refused.
    const auto layout = format == QLatin1String("trees") ? LevelListExport::Layout::Trees
                                                         : LevelListExport::Layout::Rows;
    const QList<LevelListExport::ListFile> files = LevelListExport::listFiles(*families, layout);

    const QString folder = saveFileIOGUI.get_directory_name(
        this, QStringLiteral("Choose a folder in which to store the family lists."));
    if (folder.isEmpty()) {
        show_warning(QStringLiteral("No folder selected."));
        return;
    }
    QStringList failures;
    // One failed file does not stop the rest. With three lists and the second failing, the first
    // and third are on disk and the warning gives the second's error.
    for (const LevelListExport::ListFile &file : files) {
        const Outcome written
            = WriteFile::writeText(QDir(folder).filePath(file.fileName), file.text);
        if (!written)
            failures << written.error;
    }
    if (!failures.isEmpty()) {
        show_warning(QStringLiteral("These lists could not be exported:\n%1")
                         .arg(failures.join(QLatin1Char('\n'))));
        return;
    }
    show_information(QStringLiteral("The lists have been exported."));
}

} // namespace App
