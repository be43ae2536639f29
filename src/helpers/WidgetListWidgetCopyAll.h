// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QListWidget>

class QMimeData;

// A list that copies its selected lines and hands pasted data to its owner.
class WidgetListWidgetCopyAll : public QListWidget
{
    Q_OBJECT
public:
    explicit WidgetListWidgetCopyAll(QWidget *parent = nullptr);

signals:
    void signalPasted(const QMimeData *data);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
