// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QTextDocumentFragment>
#include <QVector>
#include <functional>

class QTextDocument;

// What the user typed, pasted, cut or dropped into a first screen, kept to
// be done again in the whole document that replaces it. The first screen is
// the start of the whole text, so a position in one is the same position in
// the other. Each change costs the size of what it inserted, never the
// size of the text.
class FirstScreenEdits
{
public:
    FirstScreenEdits() = default;
    ~FirstScreenEdits();
    FirstScreenEdits(const FirstScreenEdits &) = delete;
    FirstScreenEdits &operator=(const FirstScreenEdits &) = delete;

    // Records the changes of the first screen from now on, except those
    // made while `programsOwn` says so (colours and sizes, which leave the
    // text as it was). Forgets what an earlier one recorded.
    void watch(QTextDocument *firstScreen, std::function<bool()> programsOwn);
    // Stops recording and forgets.
    void clear();

    bool isEmpty() const { return m_changes.isEmpty(); }
    // Where the last change's inserted text ends: a cursor there was left
    // by the typing, not moved there.
    int lastChangeEnd() const { return m_lastEnd; }

    // Whether what was inserted keeps the colours it had in the first screen.
    enum class Colours { Kept, Dropped };

    // Makes the changes again in `whole`, each one a step the user can
    // undo; typing goes in as one step, as the editor's own does. When
    // `whole` does not start with the first screen as it was shown, the
    // first screen as it is now takes the place of that start, as one step.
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
    // The first screen's text as shown, and its length now.
    QString m_shown;
    int m_length = 0;
    QVector<Change> m_changes;
    int m_lastEnd = -1;
};
