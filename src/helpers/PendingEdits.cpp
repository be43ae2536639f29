// SPDX-License-Identifier: GPL-3.0-or-later
#include "PendingEdits.h"

#include "EditorTextState.h"

#include <QLoggingCategory>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <utility>

namespace {

// Records the edits made to one document and makes them again in another that starts with the same
// text. watch keeps a copy of the text and connects contentsChanged, which stores each edit's
// position, lengths and inserted fragment in order. replay compares the copy with the start of the
// new document, then repeats the edits, or replaces that start as a whole when the two differ. The
// record outlives a replay; clear, a new watch or destruction drops it.
Q_LOGGING_CATEGORY(lcEditor, "lexoria.editor")

// The text of a document's start, as QTextDocument::toPlainText gives it.
// Read block by block: a cursor moved to the end would lay the text out.
QString startOf(QTextDocument *document, int length)
{
    QString text;
    text.reserve(length + 1);
    // Stops once enough is gathered: blocks "ab" and "cd" with a length of 4 give "ab\ncd", which
    // the truncation cuts to "ab\nc".
    for (QTextBlock block = document->begin(); block.isValid() && text.size() < length;
         block = block.next()) {
        if (block != document->begin())
            text += QLatin1Char('\n');
        text += block.text();
    }
    text.truncate(length);
    for (QChar &c : text)
        c = EditorTextState::plainChar(c);
    return text;
}

} // namespace

PendingEdits::~PendingEdits()
{
    // The connected lambda holds a pointer to this object, so the connection must not outlive it.
    clear();
}

void PendingEdits::watch(QTextDocument *document, std::function<bool()> programsOwn,
                         const QString *shown)
{
    clear();
    m_document = document;
    m_programsOwn = std::move(programsOwn);
    // characterCount includes the end of the last block, which is not part of the plain text.
    m_length = document->characterCount() - 1;
    m_shown = shown && shown->size() == m_length ? *shown : startOf(document, m_length);
    m_connection = QObject::connect(
        document, &QTextDocument::contentsChange, document,
        [this](int from, int removed, int added) { contentsChanged(from, removed, added); });
}

void PendingEdits::clear()
{
    QObject::disconnect(m_connection);
    m_document.clear();
    m_programsOwn = nullptr;
    m_shown.clear();
    m_length = 0;
    m_changes.clear();
    m_lastEnd = -1;
}

void PendingEdits::contentsChanged(int from, int removed, int added)
{
    if ((removed == 0 && added == 0) || (m_programsOwn && m_programsOwn()))
        return;
    // The end of the last block is never removed, though a change's span
    // (a block format's) may reach it: in a first screen, the whole text
    // goes on there.
    const int beyond = from + removed - m_length;
    // With a length of 10, a change from 0 with 11 removed and 11 added is one beyond, and is
    // recorded as 10 and 10.
    if (beyond > 0) {
        removed -= beyond;
        added = qMax(0, added - beyond);
    }
    m_length += added - removed;
    QTextDocumentFragment fragment;
    if (added > 0) {
        // contentsChange comes after the edit, so the inserted text is already in the document at
        // from.
        QTextCursor cursor(m_document);
        cursor.setPosition(from);
        cursor.setPosition(from + added, QTextCursor::KeepAnchor);
        fragment = QTextDocumentFragment(cursor);
    }
    m_changes.append({from, removed, added, fragment});
    m_lastEnd = from + added;
}

void PendingEdits::replay(QTextDocument *whole, Colours colours) const
{
    if (m_changes.isEmpty())
        return;
    QTextCursor cursor(whole);
    const int shown = m_shown.size();
    if (whole->characterCount() - 1 < shown || startOf(whole, shown) != m_shown) {
        qCWarning(lcEditor) << "The new document does not start with the text edited meanwhile;"
                               " that text takes the place of its start.";
        // The watched document may be gone by now; then the new one stays as it is.
        if (!m_document)
            return;
        QTextCursor edited(m_document);
        edited.select(QTextCursor::Document);
        cursor.setPosition(qMin(shown, whole->characterCount() - 1), QTextCursor::KeepAnchor);
        cursor.beginEditBlock();
        cursor.removeSelectedText();
        if (colours == Colours::Kept)
            cursor.insertFragment(QTextDocumentFragment(edited));
        else
            cursor.insertText(edited.selectedText(), QTextCharFormat());
        cursor.endEditBlock();
        return;
    }
    int typedEnd = -1;
    // Each position counts in the text as the earlier changes left it, so they must be repeated in
    // the order recorded.
    for (const Change &change : m_changes) {
        cursor.setPosition(change.from);
        cursor.setPosition(change.from + change.removed, QTextCursor::KeepAnchor);
        // Inserting one character at 5 sets typedEnd to 6; a next insertion at 6 joins that undo
        // step. A removal resets it to -1, which no position equals.
        const bool typing = change.removed == 0 && change.from == typedEnd;
        if (typing)
            cursor.joinPreviousEditBlock();
        else
            cursor.beginEditBlock();
        cursor.removeSelectedText();
        if (colours == Colours::Kept)
            cursor.insertFragment(change.added);
        else if (change.addedLength > 0)
            cursor.insertText(change.added.toPlainText(), QTextCharFormat());
        cursor.endEditBlock();
        typedEnd
            = change.removed == 0 && change.addedLength > 0 ? change.from + change.addedLength : -1;
    }
}
