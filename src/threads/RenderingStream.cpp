// SPDX-License-Identifier: GPL-3.0-or-later
#include "RenderingStream.h"

#include "SqliteConnection.h"

LevelTags LevelTags::read(SqliteConnection &db)
{
    // level_colors is a few rows; the first row of a level counts.
    LevelTags result;
    Statement st(db, QStringLiteral("SELECT level, pre_tag, post_tag FROM level_colors"));
    while (st.step()) {
        const qint64 level = st.columnInt64(0);
        if (!result.tagOfLevel.contains(level)) {
            result.tagOfLevel.insert(level, result.tags.size());
            result.tags.append({st.columnText(1), st.columnText(2)});
        }
    }
    return result;
}
