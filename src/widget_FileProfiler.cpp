// SPDX-License-Identifier: GPL-3.0-or-later
#include "widget_FileProfiler.h"

#include "CreateIgnoreList.h"
#include "EditorTextState.h"
#include "ElideLabel.h"
#include "FileHashTableManager.h"
#include "HeldInput.h"
#include "IgnoreListExtras.h"
#include "Levels.h"
#include "MessageBoxScroll.h"
#include "RenderingDocument.h"
#include "Settings.h"
#include "WidgetListWidgetCopyAll.h"
#include "helper_get_content.h"
#include "widget_CoverageViewers.h"
#include "widget_TextEditor.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <limits>
#include <memory>
#include <utility>

namespace {

const QString unreadableMessage
    = QStringLiteral("The following file could not be read.\nSee the error report below.");

} // namespace

FileProfiler::FileProfiler(SqliteConnection &connection, QWidget *parent)
    : QWidget(parent)
    , con(connection)
    , dbManager(connection)
    , textEditor(new TextEditor(this))
    , labelTextSelection(new ElideLabel(this))
    , labelTextSelectionCount(new QLabel(this))
    , labelTextSelectionLevel(new QLabel(this))
    , pushButtonIgnore(new QPushButton(QStringLiteral("Add to list"), this))
    , pushButtonShowInContext(new QPushButton(QStringLiteral("Show in context"), this))
    , listWidgetIgnoreWords(new WidgetListWidgetCopyAll(this))
    , pushButtonIgnoreClear(new QPushButton(QStringLiteral("Clear Selected"), this))
    , pushButtonStart(new QPushButton(QStringLiteral("Start"), this))
    , pushButtonClearFormat(new QPushButton(QStringLiteral("Clear Format"), this))
    , m_heldInput(new HeldInput(textEditor->textEdit))
    , m_fetch(connection)
{
    textEditor->setObjectName(QStringLiteral("textEditor"));
    labelTextSelection->setObjectName(QStringLiteral("labelTextSelection"));
    labelTextSelectionCount->setObjectName(QStringLiteral("labelTextSelectionCount"));
    labelTextSelectionLevel->setObjectName(QStringLiteral("labelTextSelectionLevel"));
    pushButtonIgnore->setObjectName(QStringLiteral("pushButtonIgnore"));
    pushButtonShowInContext->setObjectName(QStringLiteral("pushButtonShowInContext"));
    listWidgetIgnoreWords->setObjectName(QStringLiteral("listWidgetIgnoreWords"));
    pushButtonIgnoreClear->setObjectName(QStringLiteral("pushButtonIgnoreClear"));
    pushButtonStart->setObjectName(QStringLiteral("pushButtonStart"));
    pushButtonClearFormat->setObjectName(QStringLiteral("pushButtonClearFormat"));

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(textEditor);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    const auto labelRow = [this, rightLayout](const QString &caption, QLabel *value) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(caption, this));
        row->addWidget(value, 1);
        rightLayout->addLayout(row);
    };
    labelRow(QStringLiteral("Text selection: "), labelTextSelection);
    labelRow(QStringLiteral("Count: "), labelTextSelectionCount);
    labelRow(QStringLiteral("Level: "), labelTextSelectionLevel);
    rightLayout->addWidget(pushButtonIgnore);
    rightLayout->addWidget(pushButtonShowInContext);
    rightLayout->addWidget(new QLabel(QStringLiteral("Extra Ignore Words"), this));
    rightLayout->addWidget(listWidgetIgnoreWords);
    rightLayout->addWidget(pushButtonIgnoreClear);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);

    auto *bottom = new QWidget(this);
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->addWidget(pushButtonStart);
    bottomLayout->addWidget(pushButtonClearFormat);
    bottomLayout->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(splitter, 1);
    layout->addWidget(bottom, 0);

    pushButtonIgnore->setEnabled(false);
    pushButtonShowInContext->setEnabled(false);
    textEditor->set_text_edit_font_size(Settings::SYSTEM_FONT_SIZE);

    connect(textEditor, &TextEditor::signalUpdateFileStats, this, &FileProfiler::update_file_stats);
    connect(textEditor, &TextEditor::signalCreateContextMenu, this,
            &FileProfiler::create_context_menu);
    // The word shown before a search that found nothing is not the selection.
    connect(textEditor, &TextEditor::signalNothingFound, this, &FileProfiler::clearSelectionStats);
    connect(textEditor, &TextEditor::signalOpenFile, this, &FileProfiler::signalOpenFile);
    connect(textEditor, &TextEditor::signalSaveFile, this, &FileProfiler::signalSaveFile);
    connect(listWidgetIgnoreWords, &WidgetListWidgetCopyAll::signalPasted, this,
            &FileProfiler::addPastedIgnoreWords);
    connect(pushButtonIgnoreClear, &QPushButton::clicked, this,
            &FileProfiler::clear_ignore_list_extras);
    connect(pushButtonClearFormat, &QPushButton::clicked, this, &FileProfiler::clear_format);
    connect(pushButtonStart, &QPushButton::clicked, this, [this] { create_file_profile(); });
    connect(pushButtonIgnore, &QPushButton::clicked, this, [this] {
        if (!m_ignoreCandidate.isEmpty())
            add_to_ignore_list_extras(m_ignoreCandidate);
    });
    connect(pushButtonShowInContext, &QPushButton::clicked, this, [this] {
        if (!labelTextSelection->text().isEmpty())
            emit signalShowInContext(labelTextSelection->text());
    });
    connect(&m_fetch, &ProfileFetch::signalProgress, this, [this](int value) {
        if (value != -1) {
            // A fetch that ended without its rendering selects nothing later.
            m_selectWhenShown.reset();
            m_writing = false;
            drop_first_screen();
            m_textBeingWritten.clear();
            m_pendingEdits.clear();
            m_heldInput->release();
        }
        emit signalProgress(value);
    });
    connect(&m_fetch, &ProfileFetch::signalFirstScreen, this, &FileProfiler::show_first_screen);
    connect(&m_fetch, &ProfileFetch::signalWarning, this, &FileProfiler::show_warning);
    connect(&m_fetch, &ProfileFetch::signalRendering, this, [this](const Rendering &rendering) {
        show_profile(rendering);
        if (m_fetch.isOutdated())
            clear_format();
    });
    // An emptied editor shows no text whose word the panel could describe.
    connect(textEditor->textEdit, &QTextEdit::textChanged, this, [this] {
        if (textEditor->textEdit->document()->isEmpty())
            clearSelectionStats();
    });
}

bool FileProfiler::hasUnsavedText() const
{
    return textEditor->textState->hasUnsavedChanges();
}

void FileProfiler::text_saved(const QString &path)
{
    textEditor->textState->saved(QFileInfo(path).fileName());
    textEditor->labelTargetFile->setFullToolTip(QDir::toNativeSeparators(path));
}

void FileProfiler::forget_unsaved_text()
{
    textEditor->textState->discarded();
}

bool FileProfiler::isBusy() const
{
    return m_fetch.isRunning();
}

QString FileProfiler::plainText() const
{
    return textEditor->textEdit->toPlainText();
}

const QTextDocument &FileProfiler::document() const
{
    return *textEditor->textEdit->document();
}

void FileProfiler::selectAllText()
{
    textEditor->textEdit->selectAll();
}

void FileProfiler::copySelection()
{
    textEditor->textEdit->copy();
}

bool FileProfiler::isWriting() const
{
    // The fetch's thread ends after the writing; its end reaches this
    // thread only later.
    return m_writing && m_fetch.isRunning();
}

bool FileProfiler::refuseWhileBusy()
{
    if (!isBusy())
        return false;
    show_warning(QStringLiteral("Wait for the previous action to finish."));
    return true;
}

void FileProfiler::show_warning(const QString &text)
{
    QMessageBox::warning(this, QStringLiteral("Warning"), text);
}

QString FileProfiler::neutralColor()
{
    return CoverageViewers::neutralColorForTheme(CoverageViewers::desktopTheme());
}

void FileProfiler::add_file_to_profile(int row, const QString &path)
{
    if (refuseWhileBusy() || row == -1)
        return;
    const DocumentText document = get_content(path);
    if (!document.error.isEmpty()) {
        MessageBoxScroll(this, QStringLiteral("Warning"), unreadableMessage,
                         path + QLatin1Char('\n') + document.error);
        return;
    }
    // Re-reading the shown file keeps the word in the panel, refreshed
    // with the new figures; another text has nothing to do with it.
    if (file_path != path)
        clearSelectionStats();
    emit signalUpdateCoverage(QString());
    set_file(path, document.content);
    create_file_profile(path, document.content, true);
}

int FileProfiler::add_files_to_profile(const QStringList &paths,
                                       const std::function<bool(int done, int total)> &progress)
{
    if (refuseWhileBusy())
        return 0;
    int profiled = 0;
    QStringList errors;
    for (int i = 0; i < paths.size(); ++i) {
        const QString &path = paths.at(i);
        if (progress && !progress(i, paths.size()))
            break;
        const DocumentText document = get_content(path);
        if (!document.error.isEmpty()) {
            errors << path + QLatin1Char('\n') + document.error;
            continue;
        }
        create_file_profile(path, document.content, false);
        ++profiled;
    }
    if (progress && profiled + errors.size() == paths.size())
        progress(paths.size(), paths.size());
    // The shown text keeps its figures, and the selection statistics go on
    // describing it. When that was the editor's own text, profiling a file
    // removed its rows, so it is profiled again by refresh_shown.
    if (profiled > 0 && file_path == FileHashTableManager::viewerInlineData())
        m_shownRowsRemoved = true;
    if (!errors.isEmpty())
        MessageBoxScroll(this, QStringLiteral("Warning"), unreadableMessage,
                         errors.join(QLatin1Char('\n')));
    return profiled;
}

void FileProfiler::refresh_shown(bool completed)
{
    if (!file_path)
        return;
    if (std::exchange(m_shownRowsRemoved, false)) {
        create_file_profile();
        if (!completed)
            m_fetch.markUnfinished();
    } else {
        emit signalUpdateCoverage(*file_path);
    }
}

void FileProfiler::create_file_profile(const std::optional<QString> &path,
                                       const std::optional<QString> &contents, bool show)
{
    if (refuseWhileBusy())
        return;
    QString text;
    QString target;
    if (!contents) {
        text = textEditor->textEdit->toPlainText();
        target = FileHashTableManager::viewerInlineData();
        set_file(target, text);
    } else {
        text = *contents;
        target = path ? *path : file_path.value_or(QString());
    }
    // Read once for the text: a change of the settings meanwhile does not
    // reach its rows.
    const ProfileSettings settings = ProfileSettings::fromStore();
    if (!show) {
        // The batch refresh writes its texts one after another, here.
        try {
            if (contents)
                dbManager.remove_viewer_inline_data();
            const QVariant id = dbManager.get_user_file_id(target);
            const Outcome profiled = dbManager.add_file_to_db_profile_table(settings, id, text);
            for (const QString &warning : profiled.warnings)
                show_warning(warning);
            if (!profiled)
                show_warning(profiled.error);
        } catch (const SqliteError &e) {
            show_warning(QStringLiteral("The text could not be profiled:\n%1").arg(e.text()));
        }
        return;
    }
    QVariant id;
    try {
        if (contents)
            dbManager.remove_viewer_inline_data();
        id = dbManager.get_user_file_id(target);
    } catch (const SqliteError &e) {
        show_warning(QStringLiteral("The text could not be profiled:\n%1").arg(e.text()));
        return;
    }
    // The rows are written on the fetch's thread while the editor's document
    // is laid out from them, so that the first screen can be shown and
    // scrolled meanwhile.
    auto build = std::make_shared<DocumentBuild>();
    const auto write = [this, settings, id, text, build] {
        Outcome profiled;
        try {
            profiled = dbManager.add_file_to_db_profile_table(settings, id, text, &build->stream);
        } catch (const SqliteError &e) {
            profiled = Outcome(QStringLiteral("The text could not be profiled:\n%1").arg(e.text()));
        }
        // Shown on the GUI thread, the warnings before the reason it failed.
        QStringList messages = profiled.warnings;
        if (!profiled.error.isEmpty())
            messages << profiled.error;
        if (!messages.isEmpty()) {
            QMetaObject::invokeMethod(
                this,
                [this, messages] {
                    for (const QString &message : messages)
                        show_warning(message);
                },
                Qt::QueuedConnection);
        }
        // However the writing ended, no more rows come; a first screen is
        // announced before the end of the fetch.
        build->finish();
        return profiled.succeeded();
    };
    m_writing = true;
    m_textBeingWritten = text;
    // The editor's own text stays editable meanwhile, and what the user does
    // in it is done again in the coloured text. A file's replaces it.
    m_writingOwnText = !contents;
    if (m_writingOwnText) {
        EditorTextState *state = textEditor->textState;
        m_pendingEdits.watch(
            textEditor->textEdit->document(), [state] { return state->isKeepingState(); },
            &m_textBeingWritten);
    } else {
        m_pendingEdits.clear();
        m_heldInput->hold();
    }
    m_fetch.start(file_path.value_or(QString()), std::move(build), write);
}

void FileProfiler::get_profile()
{
    startFetch(nullptr);
}

void FileProfiler::startFetch(std::shared_ptr<DocumentBuild> build)
{
    if (refuseWhileBusy())
        return;
    m_fetch.start(file_path.value_or(QString()), std::move(build));
}

void FileProfiler::show_first_screen()
{
    std::unique_ptr<QTextDocument> document(m_fetch.takeFirstScreen());
    // Made against lists since replaced: the editor stays as it is.
    if (!document || m_fetch.isOutdated() || m_beforeFirstScreen || !m_pendingEdits.isEmpty())
        return;
    QTextEdit *edit = textEditor->textEdit;
    // Where the cursor or the view already lies beyond it (the shown text
    // coloured again), the first screen would only make the view jump.
    const int firstScreenEnd = document->characterCount() - 1;
    if (edit->textCursor().position() > firstScreenEnd
        || edit->cursorForPosition(QPoint(0, 0)).position() > firstScreenEnd)
        return;
    QTextDocument *previous = edit->document();
    m_positionBefore = edit->textCursor().position();
    // Ours, so that the editor does not delete it when it is replaced.
    previous->setParent(edit);
    m_beforeFirstScreen = previous;
    document->setParent(edit);
    document->setDefaultFont(previous->defaultFont());
    edit->setDocument(document.release());
    textEditor->set_text_edit_font_size(textEditor->point_size);
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(qMin(m_positionBefore, edit->document()->characterCount() - 1));
    edit->setTextCursor(cursor);
    // The first screen takes the user's keys like the whole text: what is
    // typed, pasted, cut or dropped into it is done again in the whole.
    EditorTextState *state = textEditor->textState;
    state->firstScreenShown();
    m_pendingEdits.watch(edit->document(), [state] { return state->isKeepingState(); });
    m_heldInput->release();
    emit signalFirstScreen();
}

void FileProfiler::drop_first_screen()
{
    QTextDocument *before = std::exchange(m_beforeFirstScreen, nullptr);
    if (!before)
        return;
    QTextEdit *edit = textEditor->textEdit;
    QTextDocument *firstScreen = edit->document();
    const QTextCursor shown = edit->textCursor();
    // The changes to the first screen are made again in the text it began:
    // the editor's own text, shown before it, or, rather than going back to
    // another text and losing them, the file's, which is at hand, shown
    // without colours.
    const bool keepWhole = !m_pendingEdits.isEmpty() && !m_writingOwnText;
    QTextDocument *document = before;
    if (keepWhole) {
        document = new QTextDocument(edit);
        document->setDefaultFont(firstScreen->defaultFont());
        document->setPlainText(m_textBeingWritten);
        before->deleteLater();
    }
    edit->setDocument(document);
    firstScreen->deleteLater();
    textEditor->set_text_edit_font_size(textEditor->point_size);
    if (keepWhole)
        textEditor->textState->profiled();
    else
        textEditor->textState->firstScreenDropped();
    QTextCursor cursor = edit->textCursor();
    if (m_pendingEdits.isEmpty()) {
        cursor.setPosition(qMin(m_positionBefore, document->characterCount() - 1));
    } else {
        m_pendingEdits.replay(
            document, keepWhole ? PendingEdits::Colours::Dropped : PendingEdits::Colours::Kept);
        m_pendingEdits.clear();
        cursor.setPosition(shown.anchor());
        cursor.setPosition(shown.position(), QTextCursor::KeepAnchor);
    }
    edit->setTextCursor(cursor);
}

void FileProfiler::show_profile(const Rendering &rendering)
{
    // The old lists' figures would not match the panel's new rows.
    if (!m_fetch.isOutdated())
        emit signalUpdateCoverage(file_path.value_or(QString()));
    QTextEdit *edit = textEditor->textEdit;
    // After a first screen the view and the cursor stay where the user left
    // them, unless the cursor was beyond the first screen to begin with.
    QTextDocument *beforeFirstScreen = std::exchange(m_beforeFirstScreen, nullptr);
    const QTextCursor shown = edit->textCursor();
    int position = shown.position();
    // A selection made in the first screen is kept; any other is not.
    int anchor = position;
    std::optional<int> scroll;
    int viewEnd = 0;
    if (beforeFirstScreen) {
        // A reader who went to the end of the first screen wanted the end
        // of the text, which only now is there: the cursor goes there, and
        // the view follows it. A scroll bar at its bottom is the end as far
        // as the reader can tell, however far the layout had come. A cursor
        // left there by typing stays with what was typed.
        const bool edited = !m_pendingEdits.isEmpty();
        const int end = edit->document()->characterCount() - 1;
        const QScrollBar *bar = edit->verticalScrollBar();
        const QPoint bottomRight(edit->viewport()->width() - 1, edit->viewport()->height() - 1);
        const bool toEnd = !shown.hasSelection() && end > 0
            && position != m_pendingEdits.lastChangeEnd()
            && (position == end
                || (bar->value() > 0
                    && (bar->value() == bar->maximum()
                        || edit->cursorForPosition(bottomRight).position() == end)));
        if (toEnd) {
            position = anchor = std::numeric_limits<int>::max();
        } else if (!shown.hasSelection() && !edited && position < m_positionBefore) {
            position = anchor = m_positionBefore;
        } else {
            anchor = shown.anchor();
            scroll = edit->verticalScrollBar()->value();
            viewEnd = edit->cursorForPosition(QPoint(0, edit->viewport()->height())).position();
        }
    }
    // Filled while detached from the editor, so that it is laid out once,
    // lazily, instead of after every insertion.
    QTextDocument *previous = edit->document();
    // The editor deletes its own first document itself; ours it leaves alone.
    const bool previousIsOurs = previous->parent() == edit;
    QTextDocument *document = m_fetch.takeDocument();
    if (document) {
        document->setParent(edit);
        document->setDefaultFont(previous->defaultFont());
    } else {
        document = new QTextDocument(edit);
        document->setDefaultFont(previous->defaultFont());
        fillDocument(document, rendering);
    }
    edit->setDocument(document);
    if (previousIsOurs)
        previous->deleteLater();
    if (beforeFirstScreen)
        beforeFirstScreen->deleteLater();
    textEditor->set_text_edit_font_size(textEditor->point_size);
    // The editor's own text coloured again is the text it held when written.
    textEditor->textState->profiled(m_writingOwnText ? &m_textBeingWritten : nullptr);
    // Made again once the text on disk is known, so that the header marks
    // them and they can be undone.
    m_pendingEdits.replay(document);
    m_pendingEdits.clear();
    const int last = edit->document()->characterCount() - 1;
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(qMin(anchor, last));
    cursor.setPosition(qMin(position, last), QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    if (scroll) {
        // Laid out as far as the view reaches, so that it can be scrolled there.
        QAbstractTextDocumentLayout *layout = edit->document()->documentLayout();
        layout->blockBoundingRect(edit->document()->findBlock(qMin(last, viewEnd)));
        edit->verticalScrollBar()->setValue(*scroll);
    }
    if (const auto selection = std::exchange(m_selectWhenShown, std::nullopt)) {
        QTextCursor found = edit->textCursor();
        found.setPosition(qMin(selection->first, last));
        found.setPosition(qMin(selection->first + selection->second, last),
                          QTextCursor::KeepAnchor);
        edit->setTextCursor(found);
        edit->ensureCursorVisible();
    }
    m_heldInput->release();
    // The word in the selection panel may have taken another level.
    if (!labelTextSelection->text().isEmpty())
        show_word_stats(labelTextSelection->text());
}

void FileProfiler::show_text_file_stats(const Rows &rows, qint64 token_total)
{
    const qsizetype types = rows.size();
    textEditor->labelTargetFileTokens->setText(
        QStringLiteral(" (%1 %2, %3 %4)")
            .arg(types)
            .arg(types == 1 ? QStringLiteral("type") : QStringLiteral("types"))
            .arg(token_total)
            .arg(token_total == 1 ? QStringLiteral("token") : QStringLiteral("tokens")));
}

void FileProfiler::clear_text_file_stats()
{
    textEditor->labelTargetFileTokens->clear();
}

void FileProfiler::update_file_stats()
{
    QTextEdit *edit = textEditor->textEdit;
    // While the first screen shows, the text's rows are still being written
    // and the figures would wait for them, the window with them; the whole
    // text keeps the selection and reads its figures when it comes.
    if (edit->document()->isEmpty() || m_beforeFirstScreen)
        return;
    const QString selected = edit->textCursor().selectedText();
    int start = 0;
    while (start < selected.size() && selected.at(start).isSpace())
        ++start;
    int end = start;
    while (end < selected.size() && !selected.at(end).isSpace())
        ++end;
    const QString word = selected.mid(start, end - start);
    if (!word.isEmpty())
        show_word_stats(word);
}

void FileProfiler::show_word_stats(QString word)
{
    const ProfileSettings settings = ProfileSettings::fromStore();
    if (settings.ignoreCase())
        word = word.toLower();

    ItemStats stats;
    std::optional<LevelScheme> scheme;
    try {
        stats = dbManager.get_item_stats(settings, file_path.value_or(QString()), word);
        scheme = LevelScheme::fromOffList(dbManager.get_out_list_id());
    } catch (const SqliteError &e) {
        show_warning(
            QStringLiteral("The statistics of the selection could not be read:\n%1").arg(e.text()));
        return;
    }
    const QString share = stats.total_tokens == 0
        ? QStringLiteral("0")
        : QString::number(double(stats.count) / double(stats.total_tokens) * 100.0, 'f', 2);
    labelTextSelection->setText(word);
    pushButtonShowInContext->setEnabled(true);
    labelTextSelectionCount->setText(QStringLiteral("%1 (%2%)").arg(stats.count).arg(share));

    if (!scheme)
        return;
    // A word the text does not hold has no level: it is shown as off the lists.
    const LevelScheme::Kind kind
        = stats.level ? scheme->kindOf(*stats.level) : LevelScheme::Kind::OffList;
    if (kind == LevelScheme::Kind::OffList)
        labelTextSelectionLevel->setText(QStringLiteral("Out of lists"));
    else if (kind == LevelScheme::Kind::Ignore)
        labelTextSelectionLevel->setText(QStringLiteral("Ignored"));
    else
        labelTextSelectionLevel->setText(QString::number(LevelScheme::shown(*stats.level)));

    const bool offList = stats.level && kind == LevelScheme::Kind::OffList;
    m_ignoreCandidate = offList ? word : QString();
    pushButtonIgnore->setEnabled(offList);
}

void FileProfiler::create_context_menu()
{
    QTextEdit *edit = textEditor->textEdit;
    QString item = edit->textCursor().selectedText();
    const ProfileSettings settings = ProfileSettings::fromStore();
    if (settings.ignoreCase())
        item = item.toLower();

    QMenu menu(this);
    menu.setObjectName(QStringLiteral("menuTextEditor"));
    if (!item.isEmpty()) {
        std::optional<int> level;
        std::optional<LevelScheme> scheme;
        try {
            level = dbManager.get_item_level(settings, item);
            scheme = LevelScheme::fromOffList(dbManager.get_out_list_id());
        } catch (const SqliteError &e) {
            show_warning(
                QStringLiteral("The level of the selection could not be read:\n%1").arg(e.text()));
            return;
        }
        if (!scheme)
            return;
        const LevelScheme::Kind kind = level ? scheme->kindOf(*level) : LevelScheme::Kind::OffList;
        if (kind == LevelScheme::Kind::OffList) {
            menu.addAction(QStringLiteral("Add \"%1\" to ignore list").arg(item), this,
                           [this, item] { add_to_ignore_list_extras(item); });
        } else if (kind == LevelScheme::Kind::Ignore) {
            menu.addAction(QStringLiteral("Word \"%1\" is in the ignore list").arg(item));
        } else {
            menu.addAction(QStringLiteral("Word \"%1\" is in level %2")
                               .arg(item)
                               .arg(LevelScheme::shown(*level)));
        }
        // A concordance is of one word.
        if (std::none_of(item.cbegin(), item.cend(), [](QChar c) { return c.isSpace(); }))
            menu.addAction(QStringLiteral("Show \"%1\" in context").arg(item), this,
                           [this, item] { emit signalShowInContext(item); });
        menu.addSeparator();
    }
    menu.addAction(QStringLiteral("Undo"), edit, &QTextEdit::undo);
    menu.addAction(QStringLiteral("Redo"), edit, &QTextEdit::redo);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Cut"), edit, &QTextEdit::cut);
    menu.addAction(QStringLiteral("Copy"), edit, &QTextEdit::copy);
    menu.addAction(QStringLiteral("Paste"), edit, &QTextEdit::paste);
    menu.addAction(QStringLiteral("Delete"), edit, &QTextEdit::cut);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Select All"), edit, &QTextEdit::selectAll);
    menu.exec(QCursor::pos());
}

void FileProfiler::rebuildIgnoreTables()
{
    CreateIgnoreList ignoreList(ProfileSettings::fromStore());
    for (const QString &details : ignoreList.create_ignore_list().warnings)
        MessageBoxScroll(nullptr, QStringLiteral("Warning"), CreateIgnoreList::unreadableMessage(),
                         details);
    Settings::IGNORE_LIST = ignoreList.words();
    try {
        for (const QString &warning :
             dbManager.create_level_lists_table(ignoreList.settings()).warnings)
            show_warning(warning);
    } catch (const SqliteError &e) {
        show_warning(QStringLiteral("The level lists could not be rebuilt:\n%1").arg(e.text()));
    }
}

void FileProfiler::add_to_ignore_list_extras(const std::optional<QString> &word)
{
    if (word)
        IgnoreListExtras::add(*word);
    listWidgetIgnoreWords->clear();
    listWidgetIgnoreWords->addItems(IgnoreListExtras::sorted());
    rebuildIgnoreTables();
}

void FileProfiler::clear_ignore_list_extras()
{
    for (QListWidgetItem *item : listWidgetIgnoreWords->selectedItems()) {
        IgnoreListExtras::remove(item->text());
        delete listWidgetIgnoreWords->takeItem(listWidgetIgnoreWords->row(item));
    }
    rebuildIgnoreTables();
}

QStringList FileProfiler::convert_selection_to_list(const QString &text)
{
    return IgnoreListExtras::tokensOf(text, ProfileSettings::fromStore());
}

void FileProfiler::addPastedIgnoreWords(const QMimeData *data)
{
    if (!data || !data->hasText() || data->text().isEmpty())
        return;
    QStringList listed;
    try {
        listed = dbManager.get_level_list_types();
    } catch (const SqliteError &e) {
        show_warning(QStringLiteral("The level lists could not be read:\n%1").arg(e.text()));
        return;
    }
    IgnoreListExtras::addUnlisted(data->text(), listed, ProfileSettings::fromStore());
    add_to_ignore_list_extras();
}

void FileProfiler::set_file(const QString &path, const QString &contents)
{
    Q_UNUSED(contents)
    file_path = path;
    // The editor's own text keeps the name of the file it came from.
    if (path != FileHashTableManager::viewerInlineData()) {
        textEditor->textState->opened(QFileInfo(path).fileName());
        textEditor->labelTargetFile->setFullToolTip(QDir::toNativeSeparators(path));
    }
    textEditor->textEdit->setEnabled(true);
    textEditor->textEdit->setFocus();
}

void FileProfiler::clear_format()
{
    neutral_color = neutralColor();
    QTextEdit *edit = textEditor->textEdit;
    textEditor->textState->keepingState([&] {
        const QString text = edit->toPlainText();
        edit->setTextColor(QColor(neutral_color));
        edit->setPlainText(text);
    });
    textEditor->set_text_edit_font_size(textEditor->point_size);
}

void FileProfiler::levels_changed()
{
    m_fetch.markOutdated();
    clear_format();
}

void FileProfiler::clear_all()
{
    file_path.reset();
    clearSelectionStats();
    textEditor->textEdit->clear();
    textEditor->textState->cleared();
    textEditor->labelTargetFile->setFullToolTip(QString());
    textEditor->labelTargetFileTokens->clear();
    textEditor->clearSearchStatus();
}

void FileProfiler::clear_figures()
{
    textEditor->labelTargetFileTokens->clear();
    clearSelectionStats();
}

void FileProfiler::clearSelectionStats()
{
    labelTextSelection->clear();
    labelTextSelectionCount->clear();
    labelTextSelectionLevel->clear();
    m_ignoreCandidate.clear();
    pushButtonIgnore->setEnabled(false);
    pushButtonShowInContext->setEnabled(false);
}

void FileProfiler::selectWhenShown(int start, int length)
{
    m_selectWhenShown = std::make_pair(start, length);
}

CoverageStats FileProfiler::coverageOf(const QString &path)
{
    if (m_fetch.counted() && path == file_path.value_or(QString()))
        return *m_fetch.counted();
    try {
        return CreateProfileTable(con).get_coverage_stats(ProfileSettings::fromStore(), path);
    } catch (const SqliteError &e) {
        show_warning(QStringLiteral("The coverage could not be read:\n%1").arg(e.text()));
    }
    return {};
}

void update_coverage_viewers(FileProfiler &profiler, CoverageViewers &viewers,
                             const QString &file_path)
{
    const CoverageStats stats = profiler.coverageOf(file_path);
    const qint64 tokens = viewers.fill_coverage(stats.coverage, stats.rows);
    // No path: the text's counts are not known yet, and a zero would read
    // as a text without words.
    if (file_path.isEmpty())
        profiler.clear_text_file_stats();
    else
        profiler.show_text_file_stats(stats.rows, tokens);
}
