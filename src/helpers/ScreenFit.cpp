// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScreenFit.h"

#include <QtGlobal>

namespace ScreenFit {

QSize fittedSize(const QSize &wanted, const QSize &available, const QSize &frame)
{
    // The lower bound of 1 by 1 keeps a frame larger than the area from giving a zero or negative
    // size.
    return wanted.boundedTo((available - frame).expandedTo(QSize(1, 1)));
}

QPoint centredTopLeft(const QSize &frame, const QRect &available)
{
    QRect placed(QPoint(0, 0), frame);
    placed.moveCenter(available.center());
    // Width 1200 centred over 0 to 999 starts at -100, which is raised to 0.
    return QPoint(qMax(placed.left(), available.left()), qMax(placed.top(), available.top()));
}

} // namespace ScreenFit
