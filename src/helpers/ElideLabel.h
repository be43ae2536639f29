// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

// A one-line label that shortens its text with an ellipsis when it does not
// fit, and then offers the full text as its tooltip. Its minimum width is a
// few characters, so that no text set on it can widen its window.
class ElideLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override;
    // At least the width of the widest text set by setWidestText.
    QSize sizeHint() const override;

    // The label asks for room for this text whatever it shows, so that the
    // widgets beside it stay in place when its text changes.
    void setWidestText(const QString &text);

    // Where the ellipsis goes: at the right end unless told otherwise.
    void setElideMode(Qt::TextElideMode mode);
    Qt::TextElideMode elideMode() const { return m_elideMode; }

    // A tooltip shown whether or not the text is shortened (a file's full
    // path); when empty, the full text is the tooltip of a shortened text.
    void setFullToolTip(const QString &tip);

    // The text as it fits the label's width now.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_fullToolTip;
    QString m_widestText;
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
};
