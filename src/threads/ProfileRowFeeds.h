// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CreateProfileTable.h"
#include "ProfileRows.h"
#include "RenderingStream.h"

#include <memory>

// The observers of the rows of `profile` as they are written, each told of
// every row stored, in order. They are plain classes with inline calls: a
// whole book's rows then cost no call through a table each.

// Hands the rendering of the rows to a stream in parts, and closes it however
// the writing ends.
class RenderingFeed
{
public:
    // Without a stream, or without `level_colors` to colour the rows (the
    // stream is then closed at once, not complete), it takes no rows.
    RenderingFeed(RenderingStream *stream, SqliteConnection &db, const QString &text);
    ~RenderingFeed();
    RenderingFeed(const RenderingFeed &) = delete;
    RenderingFeed &operator=(const RenderingFeed &) = delete;

    bool isOpen() const { return m_stream != nullptr; }

    // Small parts, so that the viewer starts at once.
    static constexpr int partSize = 4096;

    // The rendering shows the rows whose level has tags.
    void rowWritten(const TextRow &row)
    {
        if (!m_stream || !row.level)
            return;
        const auto tag = m_tags->tagOfLevel.constFind(*row.level);
        if (tag == m_tags->tagOfLevel.constEnd())
            return;
        m_part->pieces.append(
            {row.token.start, row.token.length, row.separator.length, tag.value()});
        if (m_part->pieces.size() >= partSize)
            pushPart();
    }

    // Every row was written and committed: the parts are the text's
    // rendering as the table holds it, and `coverage` its coverage.
    void complete(CoverageStats coverage);

private:
    void pushPart();
    void startPart();

    RenderingStream *m_stream;
    std::shared_ptr<const LevelTags> m_tags;
    QString m_text;
    std::shared_ptr<RenderingPart> m_part;
};

// Counts the rows after the leading one into the text's coverage, the figures
// CreateProfileTable::get_coverage_stats gives from the table afterwards.
class CoverageFeed
{
public:
    // A feed that is not on counts nothing: only a stream wants the figures.
    // `ignoreCase`: the case setting the text is written with.
    CoverageFeed(bool on, const QString &text, bool ignoreCase)
        : m_on(on)
        , m_ignoreCase(ignoreCase)
        , m_text(text)
    { }

    void rowWritten(const TextRow &row)
    {
        if (!m_on || !LevelScheme::isTokenRow(row.offset))
            return;
        // Ignoring case, a list entry stands for exactly one type.
        if (m_ignoreCase && row.match)
            m_counter.add(row.match, row.level, row.lower);
        else
            m_counter.add(row.level,
                          m_ignoreCase ? row.lower : m_text.mid(row.token.start, row.token.length));
    }

    CoverageStats result() const { return m_counter.result(); }

private:
    const bool m_on;
    const bool m_ignoreCase;
    const QString &m_text;
    CoverageCounter m_counter;
};
