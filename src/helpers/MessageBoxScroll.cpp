// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessageBoxScroll.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QTextEdit>

// Builds a dialog with a warning icon beside the message, a read-only detail text below and an OK
// button, then runs it from inside the constructor, so the caller gets control back only after the
// user has dismissed it.
MessageBoxScroll::MessageBoxScroll(QWidget *parent, const QString &title, const QString &message,
                                   const QString &scrollmessage)
    : QDialog(nullptr)
{
    Q_UNUSED(parent)
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("labelIcon"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(64, 64));

    auto *label = new QLabel(message, this);
    label->setObjectName(QStringLiteral("labelMessage"));
    // A message that looks like rich text is rendered as such; any other is shown plain.
    label->setTextFormat(Qt::AutoText);

    auto *details = new QTextEdit(this);
    details->setObjectName(QStringLiteral("textEditDetails"));
    details->setReadOnly(true);
    details->setText(scrollmessage);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0);
    grid->addWidget(label, 0, 1, Qt::AlignLeft);
    grid->addWidget(details, 1, 0, 1, 2);
    grid->addWidget(buttons, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    setWindowTitle(title);
    resize(576, 324);
    // Must come last: exec blocks in its own event loop, so anything set after it would miss the
    // showing.
    exec();
}
