// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RenderingStream.h"
#include "SqliteConnection.h"

#include <atomic>
#include <functional>
#include <memory>

class QTextDocument;
class QThread;

// A text's rendering turned into the editor's document: formatted runs,
// tokens in their level's colour, separators in none, instead of the
// entries' markup, which Qt's HTML parser takes many seconds and gigabytes to
// read for a whole book. Blanks between two tokens of one colour take that
// colour, which looks the same and leaves a third of the runs to lay out.

// Fills the document from a text's rendering.
void fillDocument(QTextDocument *document, const Rendering &rendering);

// The same document laid out on a thread of its own from the rows of a text
// while they are written (`stream`, handed to the profile).
class DocumentBuild
{
public:
    DocumentBuild();
    ~DocumentBuild();
    DocumentBuild(const DocumentBuild &) = delete;
    DocumentBuild &operator=(const DocumentBuild &) = delete;

    // Called on the layout's thread with the start of the document, as far
    // as the first part of the rows reaches (enough for any editor height),
    // when more rows follow; the document lives on the GUI thread and the
    // callee owns it. Set before the first rows are handed over.
    void setFirstScreenReady(std::function<void(QTextDocument *)> ready)
    {
        m_firstScreenReady = std::move(ready);
    }

    // Waits until the layout is done; no more rows will come.
    void finish();
    // Waits for the layout; whether it holds the whole text.
    bool finishedWhole();
    // The document (the caller owns it), or nullptr when not every row came,
    // the build was cancelled, or a level's tags are not colour spans (the
    // entries are used then).
    QTextDocument *takeDocument();

    RenderingStream stream;

private:
    std::atomic<bool> m_cancelled {false};
    std::function<void(QTextDocument *)> m_firstScreenReady;
    QTextDocument *m_document = nullptr;
    std::unique_ptr<QThread> m_thread; // last: starts once the rest is ready
};
