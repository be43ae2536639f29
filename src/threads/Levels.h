// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <algorithm>
#include <optional>

// How levels are numbered, in one place. With n level lists, list k is level
// k and is shown to the user as k + 1; the ignore words are level n, the
// words in no list level n + 1 (the off-list level, the largest level in
// `level_colors`); the leading row of each text, which holds the text before
// the first token, is level -1 and counts nowhere.
class LevelScheme
{
public:
    enum class Kind { LeadingRow, List, Ignore, OffList, Unknown };

    static constexpr qint64 leadingRow = -1;

    constexpr explicit LevelScheme(int lists)
        : m_lists(std::max(0, lists))
    { }
    // The scheme whose off-list level is `offList`, as `get_out_list_id` gives it.
    static constexpr LevelScheme fromOffList(int offList) { return LevelScheme(offList - 1); }
    static constexpr std::optional<LevelScheme> fromOffList(const std::optional<int> &offList)
    {
        return offList ? std::optional<LevelScheme>(fromOffList(*offList)) : std::nullopt;
    }

    constexpr int lists() const { return m_lists; }
    constexpr int ignore() const { return m_lists; }
    constexpr int offList() const { return m_lists + 1; }
    // The levels a token can take: the lists, the ignore level, the off-list level.
    constexpr int tokenLevels() const { return m_lists + 2; }

    // A level a token can take; it is also the level's index among them.
    constexpr bool isTokenLevel(qint64 level) const { return level >= 0 && level < tokenLevels(); }

    constexpr Kind kindOf(qint64 level) const
    {
        if (level == leadingRow)
            return Kind::LeadingRow;
        if (level >= 0 && level < m_lists)
            return Kind::List;
        if (level == ignore())
            return Kind::Ignore;
        if (level == offList())
            return Kind::OffList;
        return Kind::Unknown;
    }

    // The number the user sees for a level: list k is "level k + 1".
    static constexpr int shown(int level) { return level + 1; }
    static constexpr qint64 shown(qint64 level) { return level + 1; }
    // The level of a number the user sees.
    static constexpr int fromShown(int shownLevel) { return shownLevel - 1; }

    // Row 0 of each text is the leading row; every count over the profile
    // leaves it out, as the queries do with `file_offset != 0`.
    static constexpr bool isTokenRow(qint64 fileOffset) { return fileOffset != 0; }

private:
    int m_lists;
};
