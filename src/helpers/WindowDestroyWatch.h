// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

class QWidget;

// Tells when another program destroys a window's native window (an X client
// that closes it by force): Qt keeps the widget and the process alive with
// nothing on screen, and no close event ever comes.
class WindowDestroyWatch : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // Watches the window from now until the watch is destroyed.
    explicit WindowDestroyWatch(QWidget *window);
    ~WindowDestroyWatch() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

signals:
    void windowDestroyed();

private:
    QPointer<QWidget> m_window;
};
