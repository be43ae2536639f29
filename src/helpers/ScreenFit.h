// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a window opens on a screen smaller than the size it asks for: it
// is made to fit the screen's available area, and its menu bar stays in
// view, rather than opening wider than the screen and off its left edge.
namespace ScreenFit {

// The size of the window's contents: `wanted`, each side no longer than
// the available area less `frame`, what the window manager adds around
// the window (not known before the window is first shown).
QSize fittedSize(const QSize &wanted, const QSize &available, const QSize &frame = QSize(16, 48));

// The top-left corner of a frame of `frame` size centred in `available`;
// a frame larger than the area starts at its top or left edge.
QPoint centredTopLeft(const QSize &frame, const QRect &available);

} // namespace ScreenFit
