// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QTextDocumentFragment>
#include <QVector>
#include <functional>

class QTextDocument;

// What the user typed, pasted, cut or dropped into the editor's document
// while the document that replaces it is laid out, kept to be done again
// there. The document watched is the text being profiled, or the start of it
// (a first screen), so a position in one is the same position in the other.
// Each change costs the size of what it inserted, never the size of the text.
class PendingEdits
{
public:
    PendingEdits() = default;
    ~PendingEdits();
    PendingEdits(const PendingEdits &) = delete;
    PendingEdits &operator=(const PendingEdits &) = delete;

    // Records the changes of the document from now on, except those made
    // while `programsOwn` says so (colours and sizes, which leave the text
    // as it was). Forgets what was recorded before. `shown`, when given, is
    // the document's text as QTextDocument::toPlainText gives it, already
    // at hand: reading a whole book again would cost a pass.
    void watch(QTextDocument *document, std::function<bool()> programsOwn,
               const QString *shown = nullptr);
    // Stops recording and forgets.
    void clear();

    bool isEmpty() const { return m_changes.isEmpty(); }
    // Where the last change's inserted text ends: a cursor there was left
    // by the typing, not moved there.
    int lastChangeEnd() const { return m_lastEnd; }

    // Whether what was inserted keeps the colours it had where it was typed.
    enum class Colours { Kept, Dropped };

    // Makes the changes again in `whole`, each one a step the user can
    // undo; typing goes in as one step, as the editor's own does. When
    // `whole` does not start with the watched text as it was, that text as
    // it is now takes the place of that start, as one step.
    void replay(QTextDocument *whole, Colours colours = Colours::Kept) const;

private:
    struct Change
    {
        int from;
        int removed;
        int addedLength;
        QTextDocumentFragment added;
    };

    void contentsChanged(int from, int removed, int added);

    QPointer<QTextDocument> m_document;
    QMetaObject::Connection m_connection;
    std::function<bool()> m_programsOwn;
    // The watched text as it was (as toPlainText gives it), and its length now.
    QString m_shown;
    int m_length = 0;
    QVector<Change> m_changes;
    int m_lastEnd = -1;
};
