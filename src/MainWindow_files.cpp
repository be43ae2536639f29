// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow.h"

#include "CreateLevelColorsTable.h"
#include "CreateLevelListTable.h"
#include "CreateProfileTable.h"
#include "FileHashTableManager.h"
#include "ListWidgetDragDrop.h"
#include "MessageBoxScroll.h"
#include "Settings.h"
#include "widget_CoverageViewers.h"
#include "widget_FileProfiler.h"

#include <QMessageBox>
#include <QSignalBlocker>

namespace App {

// Opens and closes the target texts, the reference lists and the two single lists, and keeps the
// database and the screen in step with them. The overloads that take a string turn it into an enum
// value and do nothing when there is none; the enum overloads do the work. A new ignore or master
// path goes into Settings first, then add_level_list_info_to_db rebuilds the level, colour and
// profile tables from a snapshot of the settings. That rebuild either commits as a whole or puts
// the former lists back, and both ways end by clearing the figures on screen.
void MainWindow::open_files(const QString &labelType)
{
    if (const auto kind = fileListOf(labelType))
        open_files(*kind);
}

void MainWindow::open_files(FileList kind)
{
    add_chosen_files(
        kind, loadFileIOGUI.open_files(this, QStringLiteral("Open %1 file(s)").arg(textOf(kind))));
}

void MainWindow::open_dir(const QString &labelType)
{
    if (const auto kind = fileListOf(labelType))
        open_dir(*kind);
}

void MainWindow::open_dir(FileList kind)
{
    add_chosen_files(
        kind, loadFileIOGUI.open_dir(this, QStringLiteral("Open %1 Directory").arg(textOf(kind))));
}

// Common end of the file and the directory dialog. An empty list, as after a cancelled dialog,
// changes nothing. The reference branch needs no rebuild call of its own: the panel's
// signalFileListChanged is connected to one.
void MainWindow::add_chosen_files(FileList kind, const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    switch (kind) {
    case FileList::Target:
        listWidgetTarCorpus->add_files(paths);
        add_target_file_info_to_db(paths);
        break;
    case FileList::Reference:
        widgetCoverageViewers->append_files(paths);
        break;
    }
}

void MainWindow::open_file(const QString &labelType)
{
    if (const auto kind = singleListOf(labelType))
        open_file(*kind);
}

void MainWindow::open_file(SingleList kind)
{
    const QString label = textOf(kind);
    const QString path
        = loadFileIOGUI.open_file(this, QStringLiteral("Open %1 file(s)").arg(label));
    if (path.isEmpty())
        return;
    switch (kind) {
    case SingleList::Ignore:
        Settings::IGNORE_LIST_PATH = path;
        reflect_ignore_word_changes();
        break;
    case SingleList::Master:
        Settings::MASTER_LIST = path;
        break;
    }
    show_information(QStringLiteral("This %1 list will now be used during processing.").arg(label));
    add_level_list_info_to_db();
}

void MainWindow::close_file(const QString &listType)
{
    if (const auto kind = singleListOf(listType))
        close_file(*kind);
}

void MainWindow::close_file(SingleList kind)
{
    switch (kind) {
    case SingleList::Ignore:
        // The path is emptied before the rebuild at the end, whose snapshot of the settings must
        // already lack the list.
        Settings::IGNORE_LIST_PATH.clear();
        reflect_ignore_word_changes();
        break;
    case SingleList::Master:
        Settings::MASTER_LIST.clear();
        break;
    }
    add_level_list_info_to_db();
}

void MainWindow::close_files(const QString &listType)
{
    if (const auto kind = fileListOf(listType))
        close_files(*kind);
}

void MainWindow::close_files(FileList kind)
{
    switch (kind) {
    case FileList::Target: {
        // What was closed is found by comparing the list before and after: with a, b, c before and
        // a, c after, removed holds b. If nothing went, removed stays empty and neither the
        // database nor the figures are touched.
        const QStringList before = listWidgetTarCorpus->get_file_names();
        listWidgetTarCorpus->removeFiles();
        const QStringList after = listWidgetTarCorpus->get_file_names();
        QStringList removed;
        for (const QString &path : before) {
            if (!after.contains(path))
                removed << path;
        }
        remove_target_file_info_from_db(removed);
        // Only closing the text on show resets the figures; closing another one leaves them
        // standing.
        const std::optional<QString> shown = fileProfiler->shownPath();
        if (shown && removed.contains(*shown))
            forget_shown_target();
        break;
    }
    case FileList::Reference:
        widgetCoverageViewers->close_files();
        break;
    }
}

// Row -1 means no current row. The viewers and figures are reset with it because they belong to
// the text that has just left the list.
void MainWindow::forget_shown_target()
{
    listWidgetTarCorpus->setCurrentRow(-1);
    set_progress_value(0);
    widgetCoverageViewers->reset_all();
    fileProfiler->clear_figures();
}

// Unlike forget_shown_target, this keeps the current row: the target text is still open, only its
// figures are out of date.
void MainWindow::after_references_closed()
{
    widgetCoverageViewers->reset_all();
    set_progress_value(0);
    fileProfiler->levels_changed();
    fileProfiler->clear_figures();
}

void MainWindow::highlight_shown_target()
{
    // The profiler, not the list, decides which row is marked. With no text shown the row is -1,
    // and if that is already the current row nothing is done.
    const std::optional<QString> shown = fileProfiler->shownPath();
    const int row = shown ? listWidgetTarCorpus->get_id_for_file_name(*shown) : -1;
    if (row == listWidgetTarCorpus->currentRow())
        return;
    // A current row of -1 does not take the selection with it.
    listWidgetTarCorpus->clearSelection();
    listWidgetTarCorpus->setCurrentRow(row);
}

void MainWindow::warn_files_not_added(const QStringList &paths)
{
    MessageBoxScroll(this, QStringLiteral("Warning"), CoverageViewers::filesNotAddedMessage(paths),
                     paths.join(QLatin1Char('\n')));
}

// True means the caller may go on and replace the text. Save passes on the result of save_file, so
// the caller goes on only when that reports success; Escape counts as Cancel.
bool MainWindow::may_replace_editor_text()
{
    if (!fileProfiler->hasUnsavedText())
        return true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Unsaved Text"),
                    QStringLiteral("The text in the editor has changes that have not been "
                                   "saved, and they will be lost.\nSave the text as a .txt "
                                   "file first?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return save_file(TextFormat::Txt);
    case QMessageBox::Discard:
        // Asked once: the commands that follow do not ask again.
        fileProfiler->forget_unsaved_text();
        return true;
    default:
        return false;
    }
}

void MainWindow::close_all_files(const QString &listType)
{
    if (const auto kind = fileListOf(listType))
        close_all_files(*kind);
}

void MainWindow::close_all_files(FileList kind)
{
    switch (kind) {
    case FileList::Target: {
        // Asked before the first removal, so that Cancel leaves the list, the tables and the
        // editor as they were.
        if (!may_replace_editor_text())
            return;
        listWidgetTarCorpus->remove_all_files();
        // A database error is only reported. The list is already empty by now, so the editor and
        // the figures are cleared in either case.
        try {
            CreateProfileTable(con).initialize_table();
            FileHashTableManager(con).initialize_table();
        } catch (const SqliteError &e) {
            show_warning(
                QStringLiteral("The profile tables could not be emptied:\n%1").arg(e.text()));
        }
        fileProfiler->clear_all();
        forget_shown_target();
        break;
    }
    case FileList::Reference:
        widgetCoverageViewers->close_all_files();
        break;
    }
}

void MainWindow::add_target_file_info_to_db(const QStringList &file_paths)
{
    // Opening registers nothing: a file gets its id when first profiled.
    try {
        // One try block covers the whole batch: the first error ends the loop and gives one
        // warning, not one for each file.
        FileHashTableManager files(con);
        for (const QString &path : file_paths)
            files.get_file_id(path);
    } catch (const SqliteError &e) {
        show_warning(QStringLiteral("The file registry could not be read:\n%1").arg(e.text()));
    }
}

void MainWindow::remove_target_file_info_from_db(const QStringList &file_paths)
{
    if (file_paths.isEmpty())
        return;
    // The profile rows first: finding them needs the registry.
    try {
        // If deleting the profile rows throws, the registry deletion is skipped, so the ids needed
        // to find those rows are still there.
        CreateProfileTable(con).delete_entries(file_paths);
        FileHashTableManager(con).delete_entries(file_paths);
    } catch (const SqliteError &e) {
        show_warning(QStringLiteral("The closed files could not be removed from the database:\n%1")
                         .arg(e.text()));
    }
}

void MainWindow::add_level_list_info_to_db()
{
    Settings::level_color_pairs = widgetCoverageViewers->get_level_color_pairs();
    // The same snapshot builds the tables and is later recorded as in force, so the two can't
    // differ.
    const ProfileSettings settings = ProfileSettings::fromStore();
    QStringList warnings;
    try {
        // The three tables change together: when the disk fills up midway,
        // the lists in force before stay in force with their colours and
        // profiles, and no level number means one list in one table and
        // another in the next.
        Transaction tx(con);
        warnings = rebuild_level_lists(settings).warnings;
        rebuild_level_colors();
        CreateProfileTable(con).initialize_table();
        tx.commit();
        // Recorded only after the commit. If any step before it throws, inForce() still describes
        // the tables that the rollback leaves in the database.
        m_levelLists.setInForce(settings);
    } catch (const SqliteError &e) {
        QString message = QStringLiteral("The level tables could not be rebuilt, and the lists "
                                         "used before stay in use:\n%1")
                              .arg(e.text());
        // Must come before the colours are rebuilt, because it reads the colour pairs again from
        // the restored panel. The transaction has already ended here, so the colour table is
        // written outside it.
        restore_lists_in_force();
        // The panel's new rows had already recoloured the levels; the colour
        // table is small and takes the pages the failed rebuild gave back.
        try {
            rebuild_level_colors();
        } catch (const SqliteError &colors) {
            message += QStringLiteral("\nThe level colours could not be restored either:\n%1")
                           .arg(colors.text());
        }
        warnings = QStringList {message};
    }
    // Shown only now, so that no transaction stays open while a message box waits for the user.
    for (const QString &warning : std::as_const(warnings))
        show_warning(warning);
    // Every profile is gone, so nothing on screen may keep figures or
    // colours of the old lists beside rows of the new ones.
    after_references_closed();
}

void MainWindow::restore_lists_in_force()
{
    {
        // Quietly: the panel's signals would start another rebuild.
        const QSignalBlocker quiet(widgetCoverageViewers);
        m_levelLists.restoreInForce();
    }
    const ProfileSettings &inForce = m_levelLists.inForce();
    // Puts the settings back to the last committed lists; otherwise the next rebuild would try the
    // failed ones again.
    Settings::MASTER_LIST = inForce.masterList();
    Settings::IGNORE_LIST_PATH = inForce.ignoreListPath();
    Settings::IGNORE_LIST = inForce.ignoreList();
    Settings::level_color_pairs = widgetCoverageViewers->get_level_color_pairs();
    // With the panel's signals blocked, the slot that refreshes the count does not run, so it is
    // called here.
    reflect_ref_file_list_changes();
}

Outcome MainWindow::rebuild_level_lists(const ProfileSettings &settings)
{
    return CreateLevelListTable(con, settings).start();
}

// The colours' builder reports nothing but by throwing SqliteError.
void MainWindow::rebuild_level_colors()
{
    CreateLevelColorsTable(con).start();
}

// A changed colour alters neither levels nor profiles, so only the colour table is rebuilt and the
// figures stay.
void MainWindow::add_colors_info_to_db()
{
    Settings::level_color_pairs = widgetCoverageViewers->get_level_color_pairs();
    QStringList warnings;
    try {
        rebuild_level_colors();
    } catch (const SqliteError &e) {
        warnings << QStringLiteral("The level colours could not be rebuilt:\n%1").arg(e.text());
    }
    for (const QString &warning : std::as_const(warnings))
        show_warning(warning);
}

void MainWindow::reflect_ignore_word_changes()
{
    fileProfiler->add_to_ignore_list_extras();
    refresh_stats_state();
}

// The leading :: selects the free function; without it, lookup would stop at this method, which
// takes one argument.
void MainWindow::update_coverage_viewers(const QString &file_path)
{
    ::update_coverage_viewers(*fileProfiler, *widgetCoverageViewers, file_path);
}

} // namespace App
