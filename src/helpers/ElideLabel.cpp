// SPDX-License-Identifier: GPL-3.0-or-later
#include "ElideLabel.h"

#include <QPainter>

QSize ElideLabel::minimumSizeHint() const
{
    return QSize(fontMetrics().averageCharWidth() * 3, QLabel::minimumSizeHint().height());
}

void ElideLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elideMode = mode;
    update();
}

void ElideLabel::setFullToolTip(const QString &tip)
{
    m_fullToolTip = tip;
    setToolTip(tip);
}

QString ElideLabel::shownText() const
{
    return fontMetrics().elidedText(text(), m_elideMode, contentsRect().width());
}

void ElideLabel::paintEvent(QPaintEvent *)
{
    const QString full = text();
    const QString shown = shownText();
    if (m_fullToolTip.isEmpty())
        setToolTip(shown != full ? full : QString());
    QPainter painter(this);
    painter.drawText(contentsRect(), static_cast<int>(alignment()), shown);
}
