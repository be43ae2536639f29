// SPDX-License-Identifier: GPL-3.0-or-later
#include "RenderingStream.h"

#include "GetFileProfile.h"
#include "SqliteConnection.h"

// Loads the tags of each level and builds a text's HTML entries from them. read() gives each level
// an index into the tag list, and a piece names its tags by such an index. Rendering cuts token
// and separator out of the shared text by the piece's start and lengths, each time an entry is
// asked for.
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

// Needs an i from 0 to below size(); a default-made Rendering has no part to read. The separator
// starts right where the token ends.
QString Rendering::entry(int i) const
{
    const RenderingPart::Piece &p = m_part->pieces.at(i);
    const QPair<QString, QString> &tag = m_part->tags->tags.at(p.tag);
    const QChar *token = m_part->text.constData() + p.start;
    return tag.first + GetFileProfile::escapeHtml(token, p.tokenLength) + tag.second
        + GetFileProfile::escapeHtml(token + p.tokenLength, p.wsLength);
}

Row Rendering::at(int i) const
{
    static const auto names
        = std::make_shared<const QStringList>(QStringList {QStringLiteral("entry")});
    return Row(names, QVariant(entry(i)));
}

Rows Rendering::rows() const
{
    Rows all;
    all.reserve(size());
    for (int i = 0; i < size(); ++i)
        all.append(at(i));
    return all;
}
