// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeldInput.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextEdit>

HeldInput::HeldInput(QTextEdit *edit)
    : QObject(edit)
    , m_edit(edit)
    , m_viewport(edit->viewport())
{
    m_edit->installEventFilter(this);
    m_viewport->installEventFilter(this);
}

HeldInput::~HeldInput() = default;

void HeldInput::hold()
{
    m_holding = true;
}

void HeldInput::release()
{
    m_holding = false;
    // Posted, so that they reach the new text after the work that shows it.
    for (std::unique_ptr<QEvent> &event : m_held)
        QCoreApplication::postEvent(m_edit, event.release());
    m_held.clear();
}

bool HeldInput::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_holding)
        return false;
    if (watched == m_edit) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto *key = static_cast<QKeyEvent *>(event);
            m_held.push_back(std::make_unique<QKeyEvent>(
                key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                key->nativeVirtualKey(), key->nativeModifiers(), key->text(), key->isAutoRepeat(),
                key->count()));
            return true;
        }
        case QEvent::InputMethod:
            m_held.push_back(
                std::make_unique<QInputMethodEvent>(*static_cast<QInputMethodEvent *>(event)));
            return true;
        default:
            return false;
        }
    }
    // Compared with the viewport taken at the start: while the editor is
    // destroyed, its viewport's last events come after its own parts are gone.
    if (watched == m_viewport
        && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove
            || event->type() == QEvent::Drop)) {
        event->ignore();
        return true;
    }
    return false;
}
