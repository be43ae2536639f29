// SPDX-License-Identifier: GPL-3.0-or-later
#include "widget_TextEditor.h"

#include "EditorTextState.h"
#include "ElideLabel.h"
#include "Settings.h"
#include "widget_Toolbar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QShortcut>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {

// The text takes its size from the document's default font, which QTextEdit
// replaces with the widget's font on every font change (the program's style
// sheet sends one when the window is first shown): the family follows the
// widget, the size stays the editor's own.
class SizedTextEdit : public QTextEdit
{
public:
    SizedTextEdit(std::function<int()> pointSize, QWidget *parent)
        : QTextEdit(parent)
        , m_pointSize(std::move(pointSize))
    { }

protected:
    void changeEvent(QEvent *event) override
    {
        QTextEdit::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
            QFont font = this->font();
            font.setPointSize(m_pointSize());
            document()->setDefaultFont(font);
        }
    }

private:
    std::function<int()> m_pointSize;
};

} // namespace

TextEditor::TextEditor(QWidget *parent)
    : QWidget(parent)
    , toolbar(new Toolbar(this))
    , labelTargetFile(new ElideLabel(this))
    , labelTargetFileTokens(new QLabel(this))
    , textEdit(new SizedTextEdit([this] { return point_size; }, this))
    , point_size(Settings::SYSTEM_FONT_SIZE)
    , textState(new EditorTextState(textEdit, labelTargetFile, this))
{
    labelTargetFile->setObjectName(QStringLiteral("labelTargetFile"));
    labelTargetFile->setElideMode(Qt::ElideMiddle);
    labelTargetFileTokens->setObjectName(QStringLiteral("labelTargetFileTokens"));
    textEdit->setObjectName(QStringLiteral("textEdit"));
    textEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lines wrap at the editor's width, long words anywhere: a horizontal
    // scroll bar would only offer the width of a scroll bar to scroll.
    textEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("File"), this));
    header->addWidget(labelTargetFile);
    header->addWidget(labelTargetFileTokens);
    header->addStretch();
    // The name gives way to the search's line, which is short and read at once.
    toolbar->labelSearchStatus->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    header->addWidget(toolbar->labelSearchStatus);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolbar);
    layout->addLayout(header);
    layout->addWidget(textEdit, 1);

    set_text_edit_font_size(point_size);

    connect(toolbar->toolButtonLoad, &QToolButton::clicked, this, &TextEditor::signalOpenFile);
    connect(toolbar->toolButtonSave, &QToolButton::clicked, this, &TextEditor::signalSaveFile);
    connect(toolbar->toolButtonCut, &QToolButton::clicked, textEdit, &QTextEdit::cut);
    connect(toolbar->toolButtonCopy, &QToolButton::clicked, textEdit, &QTextEdit::copy);
    connect(toolbar->toolButtonPaste, &QToolButton::clicked, textEdit, &QTextEdit::paste);
    connect(toolbar->toolButtonUndo, &QToolButton::clicked, textEdit, &QTextEdit::undo);
    connect(toolbar->toolButtonRedo, &QToolButton::clicked, textEdit, &QTextEdit::redo);
    connect(toolbar->toolButtonFontDec, &QToolButton::clicked, this,
            [this] { change_text_edit_font_size(-1); });
    connect(toolbar->toolButtonFontInc, &QToolButton::clicked, this,
            [this] { change_text_edit_font_size(1); });
    const auto forward = [this] { search_text_edit(QStringLiteral("forward")); };
    const auto backward = [this] { search_text_edit(QStringLiteral("backward")); };
    connect(toolbar->toolButtonFind, &QToolButton::clicked, this, forward);
    connect(toolbar->toolButtonFindDown, &QToolButton::clicked, this, forward);
    connect(toolbar->toolButtonFindUp, &QToolButton::clicked, this, backward);
    // Return and Shift+Return in the search box search without leaving it,
    // so that pressing them again never types into the text.
    toolbar->lineEditSearch->installEventFilter(this);
    toolbar->labelSearchStatus->setWidestText(wrappedToBottomText());
    connect(toolbar->lineEditSearch, &QLineEdit::textChanged, toolbar->labelSearchStatus,
            &QLabel::clear);
    auto *find = new QShortcut(QKeySequence(QStringLiteral("Ctrl+F")), this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, forward);
    auto *findUp = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F")), this);
    findUp->setContext(Qt::WindowShortcut);
    connect(findUp, &QShortcut::activated, this, backward);

    connect(textEdit, &QTextEdit::customContextMenuRequested, this,
            &TextEditor::signalCreateContextMenu);
    connect(textEdit, &QTextEdit::selectionChanged, this, &TextEditor::signalUpdateFileStats);
}

void TextEditor::search_text_edit(const QString &direction)
{
    const bool backward = direction == QLatin1String("backward");
    QTextDocument::FindFlags flags = QTextDocument::FindWholeWords;
    if (backward)
        flags |= QTextDocument::FindBackward;
    // From the search box the focus stays there: a further Return must
    // find the next match, not replace the selected one with a line break.
    if (!toolbar->lineEditSearch->hasFocus())
        textEdit->setFocus();
    const QString typed = toolbar->lineEditSearch->text();
    const QRegularExpression token(Settings::TOKEN_DEFINITION,
                                   QRegularExpression::UseUnicodePropertiesOption
                                       | QRegularExpression::CaseInsensitiveOption);
    QTextDocument *document = textEdit->document();
    const auto findFrom = [&](const QTextCursor &from) {
        return typed.isEmpty() ? document->find(token, from, flags)
                               : document->find(typed, from, flags);
    };
    QTextCursor match = findFrom(textEdit->textCursor());
    bool wrapped = false;
    if (match.isNull()) {
        QTextCursor edge(document);
        edge.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        match = findFrom(edge);
        wrapped = !match.isNull();
    }
    if (match.isNull()) {
        // A selection left in place would read as a match.
        QTextCursor cursor = textEdit->textCursor();
        cursor.clearSelection();
        textEdit->setTextCursor(cursor);
        toolbar->labelSearchStatus->setText(notFoundText());
        emit signalNothingFound();
        return;
    }
    toolbar->labelSearchStatus->setText(!wrapped       ? QString()
                                            : backward ? wrappedToBottomText()
                                                       : wrappedToTopText());
    textEdit->setTextCursor(match);
    textEdit->ensureCursorVisible();
}

bool TextEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == toolbar->lineEditSearch && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            search_text_edit(key->modifiers() & Qt::ShiftModifier ? QStringLiteral("backward")
                                                                  : QStringLiteral("forward"));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TextEditor::clearSearchStatus()
{
    toolbar->labelSearchStatus->clear();
}

void TextEditor::change_text_edit_font_size(int step)
{
    // A size already below the floor (from the settings) is not made larger.
    if (step < 0)
        point_size = qMax(point_size + step, qMin(point_size, minimumPointSize));
    else
        point_size += step;
    set_text_edit_font_size(point_size);
}

void TextEditor::set_text_edit_font_size(int size)
{
    point_size = qMax(1, size);
    toolbar->toolButtonFontDec->setEnabled(point_size > minimumPointSize);
    QTextDocument *document = textEdit->document();
    QTextCursor cursor = textEdit->textCursor();
    const int position = cursor.position();

    // The whole text takes the size from the document's font: changing one
    // value instead of the format of every coloured run keeps a whole book
    // fast. Runs that name a size of their own (pasted rich text) are
    // brought into line as well.
    QFont font = document->defaultFont();
    font.setPointSize(point_size);
    document->setDefaultFont(font);
    QTextCharFormat sized;
    sized.setFontPointSize(point_size);
    QVector<QPair<int, int>> ranges;
    const QVector<QTextFormat> formats = document->allFormats();
    const bool someSized
        = std::any_of(formats.begin(), formats.end(), [this](const QTextFormat &f) {
              return f.isCharFormat() && f.hasProperty(QTextFormat::FontPointSize)
                  && f.toCharFormat().fontPointSize() != point_size;
          });
    for (QTextBlock block = someSized ? document->begin() : QTextBlock(); block.isValid();
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.hasProperty(QTextFormat::FontPointSize)
                && format.fontPointSize() != point_size)
                ranges.append({fragment.position(), fragment.position() + fragment.length()});
        }
    }
    if (!ranges.isEmpty()) {
        textState->keepingState([&] {
            QTextCursor range(document);
            for (const auto &r : ranges) {
                range.setPosition(r.first);
                range.setPosition(r.second, QTextCursor::KeepAnchor);
                range.mergeCharFormat(sized);
            }
        });
    }
    cursor.clearSelection();
    cursor.setPosition(qMin(position, document->characterCount() - 1));
    textEdit->setTextCursor(cursor);
}
