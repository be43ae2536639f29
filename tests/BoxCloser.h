// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MessageBoxScroll.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

// Closes every message box as soon as it is shown and keeps its text (for a
// scrolling box the message, a line feed and the details) and its title, so
// that handlers which warn or inform run through without a user. A question
// is answered with `answer` when it offers that button, or with its escape
// the Escape key when `pressEscape` is set.
class BoxCloser
{
public:
    BoxCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                texts << box->text();
                titles << box->windowTitle();
                if (pressEscape)
                    QTest::keyClick(box, Qt::Key_Escape);
                else if (QAbstractButton *button = box->button(answer))
                    button->click();
                else
                    box->done(QMessageBox::Ok);
            } else if (auto *scroll = qobject_cast<MessageBoxScroll *>(modal)) {
                texts << scroll->findChild<QLabel *>(QStringLiteral("labelMessage"))->text()
                        + QLatin1Char('\n')
                        + scroll->findChild<QTextEdit *>(QStringLiteral("textEditDetails"))
                              ->toPlainText();
                titles << scroll->windowTitle();
                scroll->accept();
            }
        });
        m_timer.start(10);
    }

    QStringList texts;
    QStringList titles;
    QMessageBox::StandardButton answer = QMessageBox::No;
    bool pressEscape = false;

private:
    QTimer m_timer;
};
