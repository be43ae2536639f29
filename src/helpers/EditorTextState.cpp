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
    m_empty = false;
    markClean();
    showName();
}

void EditorTextState::profiled(bool unsaved)
{
    m_empty = false;
    watch(m_edit->document());
    markClean();
    if (unsaved)
        m_edit->document()->setModified(true);
    showName();
}

void EditorTextState::saved(const QString &name)
{
    opened(name);
}

void EditorTextState::cleared()
{
    m_name.clear();
    m_edited = false;
    m_empty = true;
    markClean();
    showName();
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
    return m_edit->document()->isModified();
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
    // Undoing back to the state last opened, profiled or saved makes the
    // document unmodified again; the text still differs from its file only
    // when it was edited after the file was opened.
    connect(document, &QTextDocument::modificationChanged, this, [this](bool modified) {
        if (!modified || m_quiet)
            return;
        m_edited = true;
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
