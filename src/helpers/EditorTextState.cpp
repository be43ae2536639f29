// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditorTextState.h"

#include <QLabel>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <utility>

namespace { } // namespace

// Tracks whether the editor's text differs from the file's and shows the document's name, marked
// when edited, in a label. Calls such as opened(), profiled() and saved() set the flags and the
// reference text, while contentsChanged() hears of edits from the watched document and passes them
// to Difference. Difference keeps how many characters agree with the reference at the head and at
// the tail, so an edit rarely needs the whole text compared. plainChar() maps a document's
// characters to those toPlainText() gives, which makes the two comparable.
QChar EditorTextState::plainChar(QChar c)
{
    switch (c.unicode()) {
    case 0xfdd0: // the start and end of a frame
    case 0xfdd1:
    case QChar::ParagraphSeparator:
    case QChar::LineSeparator:
        return QLatin1Char('\n');
    case QChar::Nbsp:
        return QLatin1Char(' ');
    default:
        return c;
    }
}

namespace {

// The length of a document's text, without the end of its last block.
int lengthOf(const QTextDocument &document)
{
    // The count includes the separator that ends the last block: an empty document counts 1 and
    // has length 0.
    return document.characterCount() - 1;
}

// How far the ends of a changed part are compared a character at a time,
// before the part between them is read at once.
constexpr int probeLength = 64;

} // namespace

void EditorTextState::Difference::reset(const QString &text)
{
    m_reference = text;
    m_length = text.size();
    // The text is its own reference, so the head covers it all and no tail is needed.
    m_head = m_same = m_length;
    m_tail = 0;
}

void EditorTextState::Difference::reset(const QString &text, const QString &reference)
{
    m_reference = reference;
    m_length = text.size();
    const int shorter = qMin(text.size(), reference.size());
    m_head = 0;
    while (m_head < shorter && text.at(m_head) == reference.at(m_head))
        ++m_head;
    m_tail = 0;
    // Head and tail together stay within the shorter text, so no character counts twice: "aa"
    // against "aaa" gives head 2 and tail 0.
    while (m_head + m_tail < shorter
           && text.at(text.size() - 1 - m_tail) == reference.at(reference.size() - 1 - m_tail))
        ++m_tail;
    m_same = m_head + m_tail;
}

void EditorTextState::Difference::changed(QTextDocument &document, int from, int removed, int added)
{
    const int length = lengthOf(document);
    // The end of the last block is never removed, though a change's span
    // (a block format's) may reach it.
    const int beyond = from + removed - m_length;
    // m_length is still the length before the change. With 10 characters, a change at 0 of 11
    // removed and 11 added reaches one too far, and both become 10.
    if (beyond > 0) {
        removed -= beyond;
        added = qMax(0, added - beyond);
    }
    // Only what lies before and after the change still surely agrees. Inserting one character at 4
    // into 10 unchanged ones leaves head 4 and tail 0; the tail is not raised here, so the counts
    // may be too low until narrow() runs.
    m_head = qMin(m_head, from);
    m_tail = qMin(m_tail, qMax(0, length - (from + added)));
    m_length = length;
    m_same = qMin(m_head + m_tail, m_length);
    // Texts of different lengths differ whatever their characters, so comparing waits until the
    // lengths match.
    if (m_length == m_reference.size())
        narrow(document);
}

// Extends the head and tail over characters that agree again. The document and the reference must
// be equally long, since one index serves both.
void EditorTextState::Difference::narrow(QTextDocument &document)
{
    const auto agreesAt
        = [&](int i) { return plainChar(document.characterAt(i)) == m_reference.at(i); };
    for (int n = 0; n < probeLength && m_same < m_length; ++n) {
        // One character that disagrees proves that the texts differ, so the rest need not be read.
        if (!agreesAt(m_head))
            return;
        ++m_head;
        ++m_same;
    }
    for (int n = 0; n < probeLength && m_same < m_length; ++n) {
        if (!agreesAt(m_length - 1 - m_tail))
            return;
        ++m_tail;
        ++m_same;
    }
    if (m_same == m_length)
        return;
    // A long stretch that agrees at both ends (the text put back by an
    // undo, a paste of what was cut): read at once.
    QTextCursor cursor(&document);
    cursor.setPosition(m_head);
    cursor.setPosition(m_length - m_tail, QTextCursor::KeepAnchor);
    // Blocks are separated by U+2029 in this text, so it goes through plainChar() as single
    // characters do.
    const QString middle = cursor.selectedText();
    const QChar *reference = m_reference.constData() + m_head;
    int head = 0;
    while (head < middle.size() && plainChar(middle.at(head)) == reference[head])
        ++head;
    int tail = 0;
    while (head + tail < middle.size()
           && plainChar(middle.at(middle.size() - 1 - tail)) == reference[middle.size() - 1 - tail])
        ++tail;
    m_head += head;
    m_tail += tail;
    m_same += head + tail;
}

EditorTextState::EditorTextState(QTextEdit *edit, QLabel *nameLabel, QObject *parent)
    : QObject(parent)
    , m_edit(edit)
    , m_label(nameLabel)
{
    watch(m_edit->document());
}

QString EditorTextState::untitledName()
{
    return QStringLiteral("Untitled");
}

void EditorTextState::opened(const QString &name)
{
    m_name = name;
    m_changed = false;
    m_discarded = false;
    m_empty = false;
    m_diskText.reset();
    m_awaitingDiskText = true;
    m_inFirstScreen = false;
    markClean();
    showName();
}

void EditorTextState::firstScreenShown()
{
    // Read before m_inFirstScreen is set and the difference is reset, since isEdited() depends on
    // both. A file just opened has no earlier edits to carry over.
    m_differedBefore = !m_awaitingDiskText && isEdited();
    m_inFirstScreen = true;
    watch(m_edit->document());
    m_difference.reset(m_edit->toPlainText());
    showName();
}

void EditorTextState::firstScreenDropped()
{
    m_inFirstScreen = false;
    // The text back in the editor is not the file's.
    m_awaitingDiskText = false;
    watch(m_edit->document());
    if (m_diskText)
        m_difference.reset(m_edit->toPlainText(), *m_diskText);
    showName();
}

void EditorTextState::profiled(const QString *shown)
{
    m_empty = false;
    m_inFirstScreen = false;
    watch(m_edit->document());
    // The first whole text of a file opened is its text as read from disk.
    if (std::exchange(m_awaitingDiskText, false)) {
        m_diskText = m_edit->toPlainText();
        m_changed = false;
        m_difference.reset(*m_diskText);
    } else if (m_diskText) {
        // The caller's copy of the text saves reading the document again, but is used only if its
        // length fits the document.
        const bool known = shown && shown->size() == lengthOf(*m_edit->document());
        m_difference.reset(known ? *shown : m_edit->toPlainText(), *m_diskText);
    }
    markClean();
    showName();
}

void EditorTextState::saved(const QString &name)
{
    opened(name);
    // opened() has just set this to wait for a text from disk, but what the editor holds now is
    // what was saved.
    m_awaitingDiskText = false;
    m_diskText = m_edit->toPlainText();
    m_difference.reset(*m_diskText);
    showName();
}

void EditorTextState::cleared()
{
    m_name.clear();
    m_changed = false;
    m_discarded = false;
    m_empty = true;
    m_diskText.reset();
    m_awaitingDiskText = false;
    m_inFirstScreen = false;
    markClean();
    showName();
}

void EditorTextState::discarded()
{
    // The text still counts as edited and is only no longer reported as unsaved; the next edit
    // lifts this again.
    m_discarded = true;
}

void EditorTextState::keepingState(const std::function<void()> &change)
{
    const bool modified = m_edit->document()->isModified();
    // The earlier value is put back at the end, so a call nested in another does not end the quiet
    // of the outer one.
    const bool quiet = std::exchange(m_quiet, true);
    change();
    // The change may have given the editor another document.
    watch(m_edit->document());
    m_edit->document()->setModified(modified);
    m_quiet = quiet;
}

bool EditorTextState::isEdited() const
{
    if (m_inFirstScreen)
        return m_differedBefore || m_difference.differs();
    if (m_diskText)
        return m_difference.differs();
    // With no file text to compare with, each change counts as an edit unless the document is now
    // empty.
    return m_changed && !m_edit->document()->isEmpty();
}

bool EditorTextState::hasUnsavedChanges() const
{
    return !m_discarded && isEdited();
}

QString EditorTextState::displayName() const
{
    // A text without a name is "Untitled" and is not marked as edited; a cleared editor shows
    // nothing.
    if (m_name.isEmpty())
        return m_empty ? QString() : untitledName();
    return isEdited() ? QStringLiteral("%1 (edited)").arg(m_name) : m_name;
}

void EditorTextState::watch(QTextDocument *document)
{
    if (m_watched == document)
        return;
    if (m_watched)
        disconnect(m_watched, nullptr, this, nullptr);
    m_watched = document;
    connect(document, &QTextDocument::contentsChange, this, &EditorTextState::contentsChanged);
}

void EditorTextState::contentsChanged(int from, int removed, int added)
{
    // The program's own changes leave the text as it was.
    if (m_quiet || (removed == 0 && added == 0))
        return;
    m_changed = true;
    m_discarded = false;
    m_empty = false;
    // Without a first screen or a file text there is no reference to compare with, and m_changed
    // alone decides.
    if (m_inFirstScreen || m_diskText)
        m_difference.changed(*m_watched, from, removed, added);
    showName();
}

void EditorTextState::markClean()
{
    watch(m_edit->document());
    m_edit->document()->setModified(false);
}

void EditorTextState::showName()
{
    m_label->setText(displayName());
}
