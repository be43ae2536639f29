// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MessageBoxScroll.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <functional>

// Closes every message box as soon as it is shown and keeps its text (for a
// scrolling box the message, a line feed and the details) and its title, so
// that handlers which warn or inform run through without a user. A question
// is answered with `answer` when it offers that button, or with its escape
// the Escape key when `pressEscape` is set. Any other modal dialog goes to
// `onDialog`, which must end it (it is rejected when none is set). `inspect`
// sees every modal dialog first, boxes included.
class BoxCloser
{
public:
    BoxCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // A dialog handed on stays open until its handler ends it.
            if (!dialog || dialog == m_handled)
                return;
            ++shown;
            if (inspect)
                inspect(dialog);
            if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
                texts << box->text();
                titles << box->windowTitle();
                if (pressEscape)
                    QTest::keyClick(box, Qt::Key_Escape);
                else if (QAbstractButton *button = box->button(answer))
                    button->click();
                else
                    box->done(QMessageBox::Ok);
            } else if (auto *scroll = qobject_cast<MessageBoxScroll *>(dialog)) {
                texts << scroll->findChild<QLabel *>(QStringLiteral("labelMessage"))->text()
                        + QLatin1Char('\n')
                        + scroll->findChild<QTextEdit *>(QStringLiteral("textEditDetails"))
                              ->toPlainText();
                titles << scroll->windowTitle();
                scroll->accept();
            } else {
                m_handled = dialog;
                if (onDialog)
                    onDialog(dialog);
                else
                    dialog->reject();
            }
        });
        m_timer.start(10);
    }

    QStringList texts;
    QStringList titles;
    QMessageBox::StandardButton answer = QMessageBox::No;
    bool pressEscape = false;
    std::function<void(QDialog *)> onDialog;
    std::function<void(QDialog *)> inspect;
    // The modal dialogs seen.
    int shown = 0;

private:
    QTimer m_timer;
    // Null once that dialog is gone, so that a new one at its address counts.
    QPointer<QDialog> m_handled;
};
