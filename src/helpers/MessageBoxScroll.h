// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

// A warning with a short message and a long, scrollable, read-only detail
// text. Constructing it shows it modally; it returns once dismissed.
class MessageBoxScroll : public QDialog
{
    Q_OBJECT
public:
    // parent is accepted for the callers' convenience; the box has no owner
    // window and is application-modal.
    MessageBoxScroll(QWidget *parent = nullptr, const QString &title = QStringLiteral("warning"),
                     const QString &message = QString(), const QString &scrollmessage = QString());
};
