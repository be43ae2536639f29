// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CommandKinds.h"
#include "LevelLists.h"
#include "Outcome.h"
#include "Settings.h"
#include "helper_FileIOGUI.h"
#include "helper_GetBaseNames.h"
#include "widget_MainWindow.h"

#include <QStringList>
#include <memory>

class ConcordanceView;
class WorkingDatabase;
class WidgetViewCopyContents;

namespace App {

// The hub: every menu command, button and widget signal ends in one of its
// handlers. It owns the working database connection for the whole run.
class MainWindow : public View::MainWindow
{
    Q_OBJECT
public:
    // Opens the working database at DB_PATH, which must be free and sound:
    // for tests, benchmarks and tools. The program opens it itself
    // (WorkingDatabase::open), to say why when it cannot, and hands it over.
    MainWindow();
    // Throws SqliteError when the database's tables cannot be made.
    explicit MainWindow(std::unique_ptr<WorkingDatabase> database);
    ~MainWindow() override;

    void init_interface();
    void initialize_db();
    void set_connections();
    void center();
    // Before the window closes (Quit, the window's close button): false
    // when the user keeps the window, for the editor's text or an update.
    bool may_close();

    // The commands by their kinds' texts ("Target", "Reference", "Ignore",
    // "Master"); each turns the text into its kind at once.
    void open_files(const QString &labelType);
    void open_dir(const QString &labelType);
    void open_file(const QString &labelType);
    void close_file(const QString &listType);
    void close_files(const QString &listType);
    void close_all_files(const QString &listType);

    void reflect_user_file_list_changes();
    void reflect_ref_file_list_changes();
    void reflect_ignore_word_changes();
    void set_progress_value(int value);
    void clear_all();
    void show_warning(const QString &message);
    void show_information(const QString &message);

    void edit_select_all();
    void edit_copy();

    void add_target_file_info_to_db(const QStringList &file_paths);
    void remove_target_file_info_from_db(const QStringList &file_paths);
    void add_level_list_info_to_db();
    void add_colors_info_to_db();
    void update_coverage_viewers(const QString &file_path);
    // Profiles every target file again and rebuilds the statistics.
    void update_stats();
    // The statistics tab's line about its tables, for the inputs in use now.
    void refresh_stats_state();

    void save_stats(const QString &file_type = QStringLiteral("tsv"));
    // Whether the text was saved.
    bool save_file(const QString &file_type = QStringLiteral("txt"));
    void save_level_lists(const QString &format = QStringLiteral("rows"));
    // save_stats on the statistics tabs: their texts, the current one and
    // each tab's view (nullptr where a tab has none).
    void save_stats_tables(const QString &file_type, const QStringList &tabTexts, int current,
                           const QList<WidgetViewCopyContents *> &views);
    void load_default_settings();
    void load_settings();
    void open_config_file(const QString &config_file, const QString &message_label);
    void save_settings();
    void show_settings();
    // After the settings store changed these keys: rebuilds what they
    // affect and nothing else.
    void reflect_settings_changes(const Settings::Keys &keys);
    void validate_level_lists();
    // Every occurrence of the word (or of its family) over the target texts,
    // in the concordance panel; target texts not profiled yet are profiled first.
    void show_in_context(const QString &word, bool family = false);

    void helpHelp();
    void helpLicense();
    void helpVersionHistory();
    void helpAbout();
    void setReleaseDate(const QString &text) { releaseDate = text; }
    void setCopyright(const QString &text) { copyrightYear = text; }
    void setInitialDescription(const QString &text) { description = text; }

    FileIOGUI loadFileIOGUI;
    FileIOGUI saveFileIOGUI;
    FileIOGUI loadSettingsFileIOGUI;
    FileIOGUI saveSettingsFileIOGUI;
    GetBaseNames getBaseNames;
    QString helpFile;
    QString licenseFile;
    QString versionHistoryFile;
    QString default_config_file;
    QString custom_config_file;
    QString releaseDate;
    QString copyrightYear;
    QString description;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void open_files(FileList kind);
    void open_dir(FileList kind);
    // Target files or reference lists chosen by a dialog; none when cancelled.
    void add_chosen_files(FileList kind, const QStringList &paths);
    void open_file(SingleList kind);
    void close_file(SingleList kind);
    void close_files(FileList kind);
    void close_all_files(FileList kind);
    void save_stats(StatsFormat format);
    bool save_file(TextFormat format);
    void save_stats_tables(StatsFormat format, const QStringList &tabTexts, int current,
                           const QList<WidgetViewCopyContents *> &views);
    void open_document(const QString &path);
    // The panel, progress and current row once the shown target is gone.
    void forget_shown_target();
    // The panel, progress and editor colours once the level lists changed.
    void after_references_closed();
    // A setting that changes a figure changed: the ignore set, the level
    // tables and the profiles are built again as at a start.
    void rebuild_for_word_settings();
    // The same when the store's settings differ from those the level tables
    // were last built with.
    void rebuild_for_changed_settings();
    // A setting that changes a figure changed while a text was written: the
    // tables are rebuilt once it has been.
    bool m_rebuildAfterWriting = false;
    // The target list's current row names the shown text, or none is current.
    void highlight_shown_target();
    void warn_files_not_added(const QStringList &paths);
    // Closing during an update: asks whether to stop it, and stops it so
    // that the window closes once the step running has ended. False while
    // the update still runs.
    bool stop_stats_update_to_close();
    // Another program destroyed the window: the process ends as when the
    // window is closed, without asking.
    void end_without_window();
    bool m_windowGone = false;
    // Before the editor's text is replaced: unsaved changes are saved as a
    // .txt file or discarded as the user says. False when the user cancels.
    bool may_replace_editor_text();
    // Rebuild one table; the caller shows the warnings once the tables are
    // written.
    Outcome rebuild_level_lists(const ProfileSettings &settings);
    void rebuild_level_colors();
    // The settings and the panel back at the lists the tables were last
    // built from, after a rebuild failed.
    void restore_lists_in_force();
    // The warnings of a statistics update, in the user's words.
    void show_update_warnings(const QStringList &warnings);
    // Why the statistics tab cannot be saved as a table, or an empty text.
    QString unsaved_stats_reason(const QString &tabText, WidgetViewCopyContents *view);

    // The one owner of the level lists: the panel shows them, the level
    // tables are built from them.
    LevelLists m_levelLists {&Settings::LEVEL_LISTS};

    struct StatsUpdate
    {
        bool running = false;
        bool stop = false; // stop after the step running
        bool quit = false; // then close the window
    };
    StatsUpdate m_statsUpdate;

    // Declared last: destroyed after the body of the destructor has removed
    // the widgets that read through the connection.
    void setup_concordance();
    void open_occurrence(const QString &path, int start, int length);
    void save_concordance(const QString &file_type);
    ConcordanceView *concordanceView = nullptr;

    std::unique_ptr<WorkingDatabase> m_database;
};

} // namespace App
