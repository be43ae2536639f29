// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditorTextState.h"

#include <QLabel>
#include <QTextDocument>
#include <QTextEdit>
#include <utility>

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
    m_edited = false;
    m_unsaved = false;
    m_empty = false;
    m_diskText.reset();
    m_awaitingDiskText = true;
    markClean();
    showName();
}

void EditorTextState::profiled()
{
    m_empty = false;
    // The first rendering of a file opened holds its text as read from disk.
    if (std::exchange(m_awaitingDiskText, false) && !m_unsaved)
        m_diskText = m_edit->toPlainText();
    markClean();
    showName();
}

void EditorTextState::saved(const QString &name)
{
    opened(name);
    m_awaitingDiskText = false;
    m_diskText = m_edit->toPlainText();
}

void EditorTextState::cleared()
{
    m_name.clear();
    m_edited = false;
    m_unsaved = false;
    m_empty = true;
    m_diskText.reset();
    m_awaitingDiskText = false;
    markClean();
    showName();
}

void EditorTextState::discarded()
{
    m_unsaved = false;
}

void EditorTextState::keepingState(const std::function<void()> &change)
{
    const bool modified = m_edit->document()->isModified();
    const bool quiet = std::exchange(m_quiet, true);
    change();
    watch(m_edit->document());
    m_edit->document()->setModified(modified);
    m_quiet = quiet;
}

bool EditorTextState::hasUnsavedChanges() const
{
    if (!m_unsaved)
        return false;
    const QString text = m_edit->toPlainText();
    // Undoing every change, or typing the same text again, leaves nothing
    // to lose.
    return m_diskText ? text != *m_diskText : !text.isEmpty();
}

QString EditorTextState::displayName() const
{
    if (m_name.isEmpty())
        return m_empty ? QString() : untitledName();
    return m_edited ? QStringLiteral("%1 (edited)").arg(m_name) : m_name;
}

void EditorTextState::watch(QTextDocument *document)
{
    if (m_watched == document)
        return;
    if (m_watched)
        disconnect(m_watched, nullptr, this, nullptr);
    m_watched = document;
    // The document's own modified flag is reset by every new rendering, so
    // it only tells that the user changed something; whether the change is
    // still unsaved is decided against the text on disk.
    connect(document, &QTextDocument::modificationChanged, this, [this](bool modified) {
        if (!modified || m_quiet)
            return;
        m_edited = true;
        m_unsaved = true;
        m_empty = false;
        showName();
    });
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
