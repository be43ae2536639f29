// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CreateProfileTable.h"
#include "HandOver.h"

#include <QHash>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>

class SqliteConnection;

// The tags of each level (pre_tag, post_tag), as level_colors holds them.
struct LevelTags
{
    QVector<QPair<QString, QString>> tags;
    QHash<qint64, int> tagOfLevel; // level -> index into tags

    static LevelTags read(SqliteConnection &db);
};

// A run of a text's rendering: for each row in text order that the rendering
// shows, its token and the separator after it, and its level's tags.
struct RenderingPart
{
    struct Piece
    {
        int start; // into text
        int tokenLength;
        int wsLength;
        int tag; // into tags
    };
    std::shared_ptr<const LevelTags> tags;
    QString text; // the whole text, shared by every part
    QVector<Piece> pieces;
};

// A text's coloured rendering as its records: one per shown row, in text
// order, with the column `entry` (the level's tags around the token, then the
// separator, markup characters escaped). The entries are made when asked for:
// a whole book's, as strings, would take a hundred megabytes to make and as
// long to read back; the text and its pieces take a fifth of that, and a
// layout can read them directly.
class Rendering
{
public:
    Rendering() = default;
    explicit Rendering(std::shared_ptr<const RenderingPart> part)
        : m_part(std::move(part))
    { }

    int size() const { return m_part ? m_part->pieces.size() : 0; }
    bool isEmpty() const { return size() == 0; }
    QString entry(int i) const;
    // The record of entry i.
    Row at(int i) const;
    Rows rows() const;
    // The whole rendering in one part, or nullptr when empty.
    const RenderingPart *part() const { return m_part.get(); }

private:
    std::shared_ptr<const RenderingPart> m_part;
};

Q_DECLARE_METATYPE(Rendering)

// The rendering of a text handed over in parts while its rows are being
// written, so that a viewer can lay it out at the same time.
struct RenderingStream
{
    HandOver<std::shared_ptr<const RenderingPart>> parts;
    // Set when every row was written and committed: only then are the parts
    // the text's rendering as the table holds it.
    std::atomic<bool> complete {false};
    // The text's coverage, counted from the rows as they were written; it is
    // what the table gives once the stream is complete. Written before the
    // stream closes.
    CoverageStats coverage;
};
