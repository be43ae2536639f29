// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CreateProfileTable.h"
#include "DBManager.h"
#include "PendingEdits.h"
#include "ProfileFetch.h"
#include "SqliteConnection.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class CoverageViewers;
class DocumentBuild;
class HeldInput;
class QLabel;
class QMimeData;
class QPushButton;
class QTextDocument;
class TextEditor;
class WidgetListWidgetCopyAll;

// The "File Profiler" tab: one text coloured by level, the statistics of the
// selected word and the extra ignore words. Its parts are its own: callers
// use the operations below, and tests find the parts by their object names.
// The rendering is fetched by a ProfileFetch, which the tab listens to.
class FileProfiler : public QWidget
{
    Q_OBJECT
public:
    explicit FileProfiler(SqliteConnection &con, QWidget *parent = nullptr);

    void add_file_to_profile(int row, const QString &path);
    // Re-reads and re-profiles the texts without showing them; `progress`
    // is told how many of them are done, and stops the batch by returning
    // false. Returns how many were profiled.
    int add_files_to_profile(const QStringList &paths,
                             const std::function<bool(int done, int total)> &progress = {});
    void create_file_profile(const std::optional<QString> &path = std::nullopt,
                             const std::optional<QString> &contents = std::nullopt,
                             bool show = true);
    // After a batch: the shown text's header, panel and colours describe it
    // again, profiling the editor's own text anew when the batch removed it.
    // `completed`: whether the batch's work finished; the progress of a
    // fetch started here ends full only then.
    void refresh_shown(bool completed = true);
    void get_profile();
    void show_profile(const Rendering &rendering);
    void show_text_file_stats(const Rows &rows, qint64 token_total);
    // The header shows no counts: the text's are not known yet.
    void clear_text_file_stats();
    void update_file_stats();
    // The selection panel for one word of the shown text.
    void show_word_stats(QString word);
    void create_context_menu();
    void add_to_ignore_list_extras(const std::optional<QString> &word = std::nullopt);
    void clear_ignore_list_extras();
    void addPastedIgnoreWords(const QMimeData *data);
    static QStringList convert_selection_to_list(const QString &text);
    void set_file(const QString &path, const QString &contents);
    void clear_format();
    void clear_all();
    // The shown text's figures went (the coverage panel was emptied): the
    // header's counts and the selection panel go with them, the text stays.
    void clear_figures();
    // The level lists changed and the profiles went with them: the colours
    // go (clear_format), and a rendering still being fetched, made against
    // the old lists, arrives without colours, figures or full progress.
    void levels_changed();
    void show_warning(const QString &text);

    // Whether the editor holds changes that are not on disk (see EditorTextState).
    bool hasUnsavedText() const;
    // The editor's text was saved to the path.
    void text_saved(const QString &path);
    // The user chose to lose the editor's changes.
    void forget_unsaved_text();

    // Whether a text is still being written or its rendering fetched.
    bool isBusy() const;
    // Whether the editor shows only the start of the text (its first
    // screen) while the whole is laid out.
    bool showsFirstScreen() const { return m_beforeFirstScreen != nullptr; }
    // Whether a shown text is being written, on the fetch's thread, with
    // the settings it started with.
    bool isWriting() const;
    // When busy, says "Wait for the previous action to finish." and returns true.
    bool refuseWhileBusy();
    // "black" on a light desktop theme, "white" on a dark one.
    static QString neutralColor();
    // The colour the text took at the last clear_format.
    QString currentNeutralColor() const { return neutral_color; }

    // The path under which the shown text is registered: a target file's,
    // "viewer_inline_data" for the editor's own text, or none before the
    // first profile and after clear_all.
    std::optional<QString> shownPath() const { return file_path; }
    // The editor's text, and its document with the colours shown.
    QString plainText() const;
    const QTextDocument &document() const;
    // The editor's own commands, for the window's menu.
    void selectAllText();
    void copySelection();

    // The coverage of the text registered under the path (empty for an
    // empty or unknown path): read from the profile, unless it is the text
    // whose rendering is arriving, whose coverage was counted while its rows
    // were written.
    CoverageStats coverageOf(const QString &path);
    // Selects `length` characters at `start` of the text when its rendering
    // next arrives, and shows them: the place a concordance line came from.
    void selectWhenShown(int start, int length);

signals:
    void signalOpenFile();
    void signalSaveFile();
    void signalUpdateCoverage(const QString &path);
    void signalProgress(int value);
    // The start of an opened text is on view, read-only, while the rest is
    // laid out.
    void signalFirstScreen();
    // Every occurrence of the word over the target texts is asked for.
    void signalShowInContext(const QString &word);

private:
    void startFetch(std::shared_ptr<DocumentBuild> build);
    void rebuildIgnoreTables();
    // Empties the selection panel: its word belonged to a text no longer shown.
    void clearSelectionStats();
    // Shows the start of the document being laid out until the whole
    // arrives; what the user changes in it is made again in the whole. Not
    // when the user already changed the text being coloured again: the
    // first screen would hide that.
    void show_first_screen();
    // The fetch ended without a rendering: the editor shows again what it
    // showed before the first screen, or, when the user changed the first
    // screen, the whole text uncoloured with those changes.
    void drop_first_screen();

    SqliteConnection &con;
    DBManager dbManager;
    std::optional<QString> file_path;
    QString neutral_color = QStringLiteral("black");
    TextEditor *textEditor;
    QLabel *labelTextSelection;
    QLabel *labelTextSelectionCount;
    QLabel *labelTextSelectionLevel;
    QPushButton *pushButtonIgnore;
    QPushButton *pushButtonShowInContext;
    WidgetListWidgetCopyAll *listWidgetIgnoreWords;
    QPushButton *pushButtonIgnoreClear;
    QPushButton *pushButtonStart;
    QPushButton *pushButtonClearFormat;
    QString m_ignoreCandidate;
    // A batch removed the rows of the editor's own text while it was shown.
    bool m_shownRowsRemoved = false;
    // While a first screen is shown: the document shown before it, kept
    // should the text not be profiled, and the cursor position it had.
    QTextDocument *m_beforeFirstScreen = nullptr;
    int m_positionBefore = 0;
    // While a text is written for the editor: the text, whether it is the
    // editor's own, and what the user changed meanwhile in the editor's
    // text (that own text, or the first screen).
    QString m_textBeingWritten;
    bool m_writingOwnText = false;
    PendingEdits m_pendingEdits;
    // Keys typed while a file's text is written, before any of it shows.
    HeldInput *m_heldInput;
    bool m_writing = false;
    std::optional<std::pair<int, int>> m_selectWhenShown;
    // Destroyed before the widgets: a fetch still running is waited for first.
    ProfileFetch m_fetch;
};

// Fills the coverage panel with the coverage of the text registered under
// the path (nothing for an empty or unknown path) and the editor's header
// with its type and token counts. The main window calls it on
// signalUpdateCoverage.
void update_coverage_viewers(FileProfiler &profiler, CoverageViewers &viewers,
                             const QString &file_path);
