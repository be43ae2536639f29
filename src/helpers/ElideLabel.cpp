// SPDX-License-Identifier: GPL-3.0-or-later
#include "ElideLabel.h"

#include <QPainter>

QSize ElideLabel::minimumSizeHint() const
{
    return QSize(fontMetrics().averageCharWidth() * 3, QLabel::minimumSizeHint().height());
}

QSize ElideLabel::sizeHint() const
{
    QSize size = QLabel::sizeHint();
    if (!m_widestText.isEmpty()) {
        const QMargins margins = contentsMargins();
        size.setWidth(
            qMax(size.width(),
                 fontMetrics().horizontalAdvance(m_widestText) + margins.left() + margins.right()));
    }
    return size;
}

void ElideLabel::setWidestText(const QString &text)
{
    m_widestText = text;
    updateGeometry();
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
