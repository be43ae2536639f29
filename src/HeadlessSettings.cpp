// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeadlessSettings.h"

#include "Levels.h"

namespace HeadlessSettings {

// Puts given lists into the static settings and builds the level colours without a window. Only
// the presence of an option counts, so a list that is given but empty still replaces the stored
// one.
void overrideLists(const std::optional<QStringList> &lists, const std::optional<QString> &master,
                   const std::optional<QString> &ignore)
{
    if (lists)
        Settings::LEVEL_LISTS = *lists;
    if (master)
        Settings::MASTER_LIST = *master;
    if (ignore)
        Settings::IGNORE_LIST_PATH = *ignore;
}

Settings::LevelColorPairs colorPairs(int lists)
{
    static const QStringList palette {"red", "blue", "green", "orange", "purple", "teal"};
    const LevelScheme levels(lists);
    Settings::LevelColorPairs pairs;
    // The palette starts over after six lists: index 6 takes 6 % 6 = 0, red again.
    for (int i = 0; i < levels.lists(); ++i)
        pairs.append({i, palette.at(i % palette.size())});
    pairs.append({levels.ignore(), QStringLiteral("gray")});
    pairs.append({levels.offList(), QStringLiteral("black")});
    return pairs;
}

} // namespace HeadlessSettings
