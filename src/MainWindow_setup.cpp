// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow.h"

#include "CreateLevelColorsTable.h"
#include "CreateLevelListTable.h"
#include "CreateProfileTable.h"
#include "FileHashTableManager.h"
#include "ListWidgetDragDrop.h"
#include "ScreenFit.h"
#include "Settings.h"
#include "SettingsStore.h"
#include "WindowDestroyWatch.h"
#include "WorkingDatabase.h"
#include "widget_CoverageViewers.h"
#include "widget_FileProfiler.h"
#include "widget_StatsViewer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QKeySequence>
#include <QListWidgetItem>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <cstdlib>

namespace App {

namespace {

// Builds the main window and ties its parts together, from opening the working database to ending
// the process. The constructor fills the widgets from the settings, then builds the tables from
// what the panel holds, and connects most signals last, so that filling the widgets does not set
// off the rebuilds. After that, changes arrive as signals: list changes rebuild or clean up
// tables, and clicks profile the text again. Closing passes through may_close unless the window is
// already gone, and the profiler is destroyed before the database connection it uses.
std::unique_ptr<WorkingDatabase> openOrEnd(const QString &path)
{
    WorkingDatabase::Opened opened = WorkingDatabase::open(path);
    // qFatal ends the process, so the caller never gets a null database.
    if (!opened)
        qFatal("The working database could not be opened: %s", qPrintable(opened.error));
    return std::move(opened.value);
}

} // namespace

MainWindow::MainWindow()
    : MainWindow(openOrEnd(Settings::DB_PATH))
{ }

// The base class is constructed first, so database->connection() is called while the pointer is
// still set; only afterwards does m_database take it over. Moving the unique_ptr does not move the
// database object itself.
MainWindow::MainWindow(std::unique_ptr<WorkingDatabase> database)
    : View::MainWindow(database->connection())
    , loadFileIOGUI({QStringLiteral(".valid_documents"), QStringLiteral(".txt"),
                     QStringLiteral(".pdf"), QStringLiteral(".docx")})
    , saveFileIOGUI({QStringLiteral(".txt"), QStringLiteral(".docx")})
    , loadSettingsFileIOGUI({QStringLiteral(".ini")})
    , saveSettingsFileIOGUI({QStringLiteral(".ini")})
    , helpFile(getBaseNames.get_resource_path(QStringLiteral("help.pdf")))
    , licenseFile(getBaseNames.get_resource_path(QStringLiteral("license.pdf")))
    , versionHistoryFile(getBaseNames.get_resource_path(QStringLiteral("version_history.pdf")))
    , default_config_file(getBaseNames.get_resource_path(QStringLiteral("config_default.ini")))
    , custom_config_file(getBaseNames.get_user_data_path(QStringLiteral("custom.ini")))
    , m_database(std::move(database))
{
    // The order matters: initialize_db reads the level colours from the panel that init_interface
    // fills, and set_connections comes last so that filling it does not start
    // add_level_list_info_to_db.
    init_interface();
    initialize_db();
    set_connections();

    QFont font = QApplication::font();
    font.setFamily(Settings::SYSTEM_FONT_NAME);
    font.setPointSize(Settings::SYSTEM_FONT_SIZE);
    setFont(font);

    // On a screen smaller than that, the window fits its available area.
    const QSize wanted(1344, 756);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // primaryScreen() may be null, in which case the wanted size is used as it is.
    resize(screen ? ScreenFit::fittedSize(wanted, screen->availableGeometry().size()) : wanted);
    center();
    refresh_stats_state();

    if (const auto moved = m_database->movedAside()) {
        // Told once the window is up, so that the box has a window to sit on.
        QTimer::singleShot(0, this, [this, path = *moved] {
            show_information(
                QStringLiteral("The working database could not be read and has been moved "
                               "aside to:\n%1\n\nA new working database has been created. "
                               "Update the statistics to fill its statistics tables again.")
                    .arg(QDir::toNativeSeparators(path)));
        });
    }
}

// Without this, Qt would delete the child widgets in the base class destructor, which runs after
// m_database has been destroyed. takeCentralWidget hands over ownership, so the central widget is
// not deleted a second time.
MainWindow::~MainWindow()
{
    // The profiler's worker must stop before the connection goes away.
    delete takeCentralWidget();
}

void MainWindow::init_interface()
{
    listWidgetTarCorpus->add_files(Settings::TARGET_FILES_PATHS);
    listWidgetTarCorpus->setValidExtensions(
        {QStringLiteral(".txt"), QStringLiteral(".docx"), QStringLiteral(".pdf")});
    listWidgetTarCorpus->setEditTriggers(QAbstractItemView::NoEditTriggers);
    reflect_user_file_list_changes();

    // The lists the settings name become the window's by the panel's rules.
    const QStringList named = m_levelLists.take();
    // The panel works on the window's own m_levelLists through this pointer, so it is set before
    // the first lists are appended.
    widgetCoverageViewers->setLevelLists(&m_levelLists);
    widgetCoverageViewers->append_files(named);
    // signalFileListChanged is not connected yet, so the count is set by hand, as for the target
    // files above.
    reflect_ref_file_list_changes();

    reflect_ignore_word_changes();

    radioButtonInLists->setChecked(Settings::SHOW_LEVELS);
    radioButtonOutLists->setChecked(!Settings::SHOW_LEVELS);
    // Made before set_connections: the viewers recolour before the text is profiled again.
    connect(radioButtonInLists, &QRadioButton::toggled, widgetCoverageViewers,
            &CoverageViewers::toggle_colors);
    // Sets the panel's is_in and also recolours its viewers, so that a start in
    // "List Words" mode builds the level colours of that mode.
    widgetCoverageViewers->toggle_colors(radioButtonInLists->isChecked());

    tabWidget->setCurrentIndex(Settings::DEFAULT_TAB);
}

void MainWindow::initialize_db()
{
    // Takes the colours from the panel just filled, before the colour table is built.
    Settings::level_color_pairs = widgetCoverageViewers->get_level_color_pairs();
    const ProfileSettings settings = ProfileSettings::fromStore();
    QStringList warnings;
    try {
        rebuild_level_colors();
        FileHashTableManager(con).start();
        warnings = rebuild_level_lists(settings).warnings;
        CreateProfileTable(con).initialize_table();
        // Last in the block: the lists count as in force only when every table before was built
        // without an error. add_level_list_info_to_db falls back on this record when a later
        // rebuild fails.
        m_levelLists.setInForce(settings);
    } catch (const SqliteError &e) {
        show_warning(
            QStringLiteral("The working database could not be prepared:\n%1").arg(e.text()));
    }
    for (const QString &warning : std::as_const(warnings))
        show_warning(warning);
}

void MainWindow::set_connections()
{
    // Giving this as the context object ends the connections with the window. The handlers take no
    // argument, so the checked flag that triggered() sends is dropped.
    const auto on = [this](QAction *action, auto handler) {
        connect(action, &QAction::triggered, this, handler);
    };
    on(actionOpen_TarFiles, [this] { open_files(FileList::Target); });
    on(actionOpen_TarDir, [this] { open_dir(FileList::Target); });
    on(actionClose_TarFiles, [this] { close_files(FileList::Target); });
    on(actionClose_All_TarFiles, [this] { close_all_files(FileList::Target); });
    on(actionOpen_RefFiles, [this] { open_files(FileList::Reference); });
    on(actionOpen_RefDir, [this] { open_dir(FileList::Reference); });
    on(actionClose_RefFiles, [this] { close_files(FileList::Reference); });
    on(actionClose_All_RefFiles, [this] { close_all_files(FileList::Reference); });
    on(actionOpen_IgnoreList, [this] { open_file(SingleList::Ignore); });
    on(actionClose_IgnoreList, [this] { close_file(SingleList::Ignore); });
    on(actionOpen_Master_List, [this] { open_file(SingleList::Master); });
    on(actionClose_Master_List, [this] { close_file(SingleList::Master); });
    on(actionExport_Level_Lists, [this] { save_level_lists(QStringLiteral("rows")); });
    on(actionExport_Level_List_Trees, [this] { save_level_lists(QStringLiteral("trees")); });
    on(actionSave_File_TXT, [this] { save_file(TextFormat::Txt); });
    on(actionSave_File_DOCX, [this] { save_file(TextFormat::Docx); });
    on(actionSave_Stats_Table_tsv, [this] { save_stats(StatsFormat::Tsv); });
    on(actionSave_Stats_Tables_xlsx, [this] { save_stats(StatsFormat::Xlsx); });
    on(actionValidate_Level_Lists, [this] { validate_level_lists(); });
    on(actionLoad_Default_Settings, [this] { load_default_settings(); });
    on(actionLoad_Settings, [this] { load_settings(); });
    on(actionSave_settings, [this] { save_settings(); });
    on(actionGlobal_settings, [this] { show_settings(); });
    on(actionQuit, [this] { close(); });
    connect(new WindowDestroyWatch(this), &WindowDestroyWatch::windowDestroyed, this,
            &MainWindow::end_without_window);
    on(actionCopy, [this] { edit_copy(); });
    on(actionSelect_All, [this] { edit_select_all(); });
    on(actionView_Help, [this] { helpHelp(); });
    on(actionView_License, [this] { helpLicense(); });
    on(actionView_Version_History, [this] { helpVersionHistory(); });
    on(actionAbout, [this] { helpAbout(); });

    actionOpen_TarFiles->setShortcut(QKeySequence::Open);
    actionCopy->setShortcut(QKeySequence::Copy);
    actionSelect_All->setShortcut(QKeySequence::SelectAll);
    actionQuit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));

    // The clear button does the same as the menu's close command: it calls close_files, not
    // close_all_files.
    connect(pushButtonTarCorpusClear, &QPushButton::clicked, this,
            [this] { close_files(FileList::Target); });
    connect(pushButtonRefCorpusClear, &QPushButton::clicked, this,
            [this] { close_files(FileList::Reference); });

    connect(listWidgetTarCorpus, &ListWidgetDragDrop::signalFileListChanged, this, [this] {
        reflect_user_file_list_changes();
        refresh_stats_state();
    });
    connect(listWidgetTarCorpus, &ListWidgetDragDrop::signalItemsRemoved, this,
            &MainWindow::remove_target_file_info_from_db);
    connect(listWidgetTarCorpus, &QListWidget::itemDoubleClicked, this, [this] {
        // The double click has already moved the current row. If the user keeps the edited text,
        // the mark must go back to the text still shown. With no current row nothing is asked, and
        // value(-1) gives an empty path.
        const int row = listWidgetTarCorpus->currentRow();
        if (row >= 0 && !may_replace_editor_text()) {
            highlight_shown_target();
            return;
        }
        fileProfiler->add_file_to_profile(row, listWidgetTarCorpus->get_file_names().value(row));
        // A file that was refused or could not be read is not the one shown.
        highlight_shown_target();
        tabWidget->setCurrentIndex(0);
    });
    connect(listWidgetTarCorpus, &ListWidgetDragDrop::signalWarning, this,
            &MainWindow::show_warning);

    // Qt calls slots in the order they were connected, so toggle_colors, connected in
    // init_interface, has run before the text is profiled here.
    connect(radioButtonInLists, &QRadioButton::toggled, this,
            [this] { fileProfiler->create_file_profile(); });
    connect(widgetCoverageViewers, &CoverageViewers::viewerClicked, this,
            [this] { fileProfiler->create_file_profile(); });
    // This signal only rewrites the colour table; the next one profiles the shown text again.
    connect(widgetCoverageViewers, &CoverageViewers::viewerColorChanged, this,
            &MainWindow::add_colors_info_to_db);
    // A chosen colour shows at once, as a checkbox click does.
    connect(widgetCoverageViewers, &CoverageViewers::viewerColorChosen, this,
            [this] { fileProfiler->create_file_profile(); });
    // The rebuild comes first because a failed one puts the former lists back; the count then
    // shows the lists that are really in force.
    connect(widgetCoverageViewers, &CoverageViewers::signalFileListChanged, this, [this] {
        add_level_list_info_to_db();
        reflect_ref_file_list_changes();
        refresh_stats_state();
    });
    // Ignore words and settings change on other tabs and in dialogs.
    connect(tabWidget, &QTabWidget::currentChanged, this, &MainWindow::refresh_stats_state);
    connect(widgetCoverageViewers, &CoverageViewers::signalFilesNotAdded, this,
            &MainWindow::warn_files_not_added);

    connect(statsViewer, &StatsViewer::signalUpdateStats, this, &MainWindow::update_stats);
    // Changes to the settings, whichever window or file they come from, arrive here with their
    // keys, and reflect_settings_changes decides whether the tables must be rebuilt.
    connect(&SettingsStore::instance(), &SettingsStore::changed, this,
            &MainWindow::reflect_settings_changes);

    connect(fileProfiler, &FileProfiler::signalOpenFile, this,
            [this] { open_files(FileList::Target); });
    connect(fileProfiler, &FileProfiler::signalSaveFile, this,
            [this] { save_file(TextFormat::Txt); });
    connect(fileProfiler, &FileProfiler::signalUpdateCoverage, this,
            &MainWindow::update_coverage_viewers);
    connect(fileProfiler, &FileProfiler::signalProgress, this, &MainWindow::set_progress_value);
    // Second receiver of the signal: the bar is updated first. -1 means busy, and the test stops
    // there, so the flag stays set until another value comes. std::exchange then clears it, so one
    // postponed rebuild runs once, however many progress values follow.
    connect(fileProfiler, &FileProfiler::signalProgress, this, [this](int value) {
        if (value == -1 || !std::exchange(m_rebuildAfterWriting, false))
            return;
        rebuild_for_word_settings();
        refresh_stats_state();
    });
    setup_concordance();
}

void MainWindow::center()
{
    // A window larger than the screen keeps its menu bar in view.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(ScreenFit::centredTopLeft(frameGeometry().size(), screen->availableGeometry()));
}

// The order of the operands matters: if the first returns false, the editor question is not asked,
// so the user does not answer it while an update is still being stopped.
bool MainWindow::may_close()
{
    // An update running is stopped first and closes the window when it
    // has; the editor's text is asked about then.
    return stop_stats_update_to_close() && may_replace_editor_text();
}

// m_windowGone is set before close(), because closeEvent would otherwise go through may_close and
// its questions. With an update running, the method returns after setting the flags and does not
// close by itself.
void MainWindow::end_without_window()
{
    // Nothing can be asked without a window, and nothing else can end the
    // process then: it ends as after a close that the user agreed to. An
    // update running ends its step first, as when it is stopped to close.
    m_windowGone = true;
    if (m_statsUpdate.running) {
        m_statsUpdate.stop = true;
        m_statsUpdate.quit = true;
        return;
    }
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A refused close is ignored, which keeps the window open and the program running.
    if (!m_windowGone && !may_close()) {
        event->ignore();
        return;
    }
    // Every change is already committed, so nothing is lost by ending at once.
    event->accept();
    QApplication::quit();
    std::_Exit(1);
}

void MainWindow::set_progress_value(int value)
{
    // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a percentage.
    if (value == -1) {
        progressBar->setRange(0, 0);
        return;
    }
    // The range is restored before the value, since QProgressBar ignores values outside its range:
    // after -1, a 40 set first would be lost.
    progressBar->setRange(0, 100);
    progressBar->setValue(value);
}

void MainWindow::clear_all()
{
    listWidgetTarCorpus->setCurrentRow(-1);
    widgetCoverageViewers->reset_all();
    fileProfiler->clear_format();
    fileProfiler->clear_figures();
    set_progress_value(0);
}

void MainWindow::show_warning(const QString &message)
{
    QMessageBox::warning(this, QStringLiteral("Warning"), message);
}

void MainWindow::show_information(const QString &message)
{
    QMessageBox::information(this, QStringLiteral("Information"), message);
}

void MainWindow::reflect_user_file_list_changes()
{
    labelTarFileCount->setText(QString::number(listWidgetTarCorpus->count()));
}

// Counts m_levelLists rather than the panel's rows, so after restoreInForce it gives the number of
// restored lists.
void MainWindow::reflect_ref_file_list_changes()
{
    labelRefFileCount->setText(QString::number(m_levelLists.count()));
}

} // namespace App
