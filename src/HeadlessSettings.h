// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Settings.h"

#include <QString>
#include <QStringList>
#include <optional>

// The settings of the programs without a window: the batch program and the
// benchmark take their lists from the command line and have no coverage
// panel to choose colours in.
namespace HeadlessSettings {

// Lists given on the command line take the place of the store's; an option
// that is not given leaves the store's value.
void overrideLists(const std::optional<QStringList> &lists, const std::optional<QString> &master,
                   const std::optional<QString> &ignore);

// A colour of a fixed palette for each of `lists` level lists, gray for the
// ignored words and black for the words in no list.
Settings::LevelColorPairs colorPairs(int lists);

} // namespace HeadlessSettings
