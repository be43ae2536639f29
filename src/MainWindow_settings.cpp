// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow.h"

#include "CreateIgnoreList.h"
#include "ListValidator.h"
#include "ListWidgetDragDrop.h"
#include "LoadConfig.h"
#include "MessageBoxScroll.h"
#include "Settings.h"
#include "SettingsStore.h"
#include "widget_CoverageViewers.h"
#include "widget_FileProfiler.h"
#include "widget_SettingsWindow.h"

#include <QFileInfo>
#include <QRadioButton>
#include <QTabWidget>

namespace App {

void MainWindow::load_default_settings()
{
    open_config_file(default_config_file, QStringLiteral("default settings"));
}

void MainWindow::load_settings()
{
    const QString path
        = loadSettingsFileIOGUI.open_file(this, QStringLiteral("Open Settings file"));
    // A cancelled dialog is no error.
    if (path.isEmpty())
        return;
    open_config_file(path, QStringLiteral("user settings"));
}

void MainWindow::open_config_file(const QString &config_file, const QString &message_label)
{
    // Loading a settings file closes every text and list, the one being
    // written on the fetch's thread too, and empties the editor: as when
    // another text is opened, the user waits for the shown one first.
    if (fileProfiler->isWriting() && fileProfiler->refuseWhileBusy())
        return;
    if (!QFileInfo::exists(config_file)) {
        show_warning(QStringLiteral("The %1 file does not exist.").arg(message_label));
        return;
    }
    // The editor is emptied with the target files.
    if (!may_replace_editor_text())
        return;
    // The lists and files are closed and opened again below, rebuilding
    // the tables; the store then says what the file changed.
    const SettingsStore::Change change;
    close_all_files(FileList::Reference);
    close_all_files(FileList::Target);
    close_file(SingleList::Ignore);

    LoadConfig loader(config_file);
    loader.default_config_file = default_config_file;
    // A warning already says what was loaded in place of the file.
    bool warned = false;
    connect(&loader, &LoadConfig::signalWarning, this, [this, &warned](const QString &text) {
        warned = true;
        show_warning(text);
    });
    loader.load_config();

    reflect_ignore_word_changes();
    listWidgetTarCorpus->add_files(Settings::TARGET_FILES_PATHS);
    // The lists the file names go through the panel's rules; its change
    // signal rebuilds the level tables, also for no lists.
    widgetCoverageViewers->append_files(m_levelLists.take());
    if (Settings::SHOW_LEVELS)
        radioButtonInLists->setChecked(true);
    else
        radioButtonOutLists->setChecked(true);
    tabWidget->setCurrentIndex(Settings::DEFAULT_TAB);
    refresh_stats_state();
    if (!warned)
        show_information(QStringLiteral("The %1 file has been loaded.").arg(message_label));
}

void MainWindow::save_settings()
{
    const QString path = saveSettingsFileIOGUI.save_file(this, QStringLiteral("Save Settings file"),
                                                         QStringLiteral("custom.ini"));
    if (path.isEmpty())
        return;
    const QStringList targets = listWidgetTarCorpus->get_file_names();
    if (!targets.isEmpty())
        Settings::TARGET_FILES_FOLDER = QFileInfo(targets.first()).absolutePath();
    const QStringList lists = m_levelLists.paths();
    if (!lists.isEmpty())
        Settings::LEVEL_LISTS_FOLDER = QFileInfo(lists.first()).absolutePath();

    const Outcome saved
        = write_config(path, radioButtonInLists->isChecked(), tabWidget->currentIndex());
    if (!saved) {
        show_warning(
            QStringLiteral("The settings could not be saved to %1:\n%2").arg(path, saved.error));
        return;
    }
    show_information(QStringLiteral("The settings have been saved."));
}

void MainWindow::show_settings()
{
    // What OK changed is rebuilt by reflect_settings_changes; Cancel changes
    // nothing, so nothing is rebuilt or cleared.
    const SettingsStore::Change change;
    SettingsWindow window;
    window.exec();
}

void MainWindow::reflect_settings_changes(const Settings::Keys &keys)
{
    if (!Settings::changesFigures(keys))
        return;
    // A text being written keeps the settings it started with, on the
    // fetch's thread. The rebuild, which empties the profile, waits until it
    // has been written, so that none of its rows comes after the rebuild;
    // meanwhile its rendering is one of tables about to be replaced.
    if (fileProfiler->isWriting()) {
        m_rebuildAfterWriting = true;
        fileProfiler->levels_changed();
        return;
    }
    rebuild_for_changed_settings();
}

void MainWindow::rebuild_for_changed_settings()
{
    // The ignore set and the level tables hold their words in the case they
    // were built with, and the profiles were cut by the old definition: what
    // follows must match a start with the new settings. A settings file
    // loaded has had its lists rebuilt on the way.
    if (ProfileSettings::fromStore() == m_levelLists.inForce())
        return;
    rebuild_for_word_settings();
    refresh_stats_state();
}

void MainWindow::rebuild_for_word_settings()
{
    CreateIgnoreList ignoreList(ProfileSettings::fromStore());
    for (const QString &details : ignoreList.create_ignore_list().warnings)
        MessageBoxScroll(this, QStringLiteral("Warning"), CreateIgnoreList::unreadableMessage(),
                         details);
    Settings::IGNORE_LIST = ignoreList.words();
    add_level_list_info_to_db();
}

void MainWindow::validate_level_lists()
{
    ListValidator validator(this);
    validator.validate_level_lists(m_levelLists.paths());
}

} // namespace App
