// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowDestroyWatch.h"

#include <QCoreApplication>
#include <QWidget>
#include <xcb/xproto.h>

WindowDestroyWatch::WindowDestroyWatch(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowDestroyWatch::~WindowDestroyWatch()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool WindowDestroyWatch::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    if (eventType != "xcb_generic_event_t" || !m_window)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & ~0x80) != XCB_DESTROY_NOTIFY)
        return false;
    // Qt's own destruction of the window (at a re-creation) finds the widget
    // without that native window any more, or with a new one.
    const auto *destroyed = static_cast<const xcb_destroy_notify_event_t *>(message);
    const WId shown = m_window->internalWinId();
    if (shown != 0 && destroyed->window == shown)
        emit windowDestroyed();
    return false;
}
