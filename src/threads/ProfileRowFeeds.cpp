// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProfileRowFeeds.h"

RenderingFeed::RenderingFeed(RenderingStream *stream, SqliteConnection &db, const QString &text)
    : m_stream(stream)
{
    if (!m_stream)
        return;
    if (!db.tableExists(QStringLiteral("level_colors"))) {
        // Nothing to show: the stream ends without being complete.
        m_stream->parts.close();
        // With no stream the destructor does not close it a second time.
        m_stream = nullptr;
        return;
    }
    try {
        m_tags = std::make_shared<const LevelTags>(LevelTags::read(db));
    } catch (...) {
        // A constructor that throws gets no destructor call, so the stream must be closed here.
        m_stream->parts.close();
        throw;
    }
    m_text = text;
    startPart();
}

RenderingFeed::~RenderingFeed()
{
    if (!m_stream)
        return;
    // The last part is pushed even when it is not full; an empty one is left out.
    if (!m_part->pieces.isEmpty())
        m_stream->parts.push(m_part);
    m_stream->parts.close();
}

void RenderingFeed::complete(CoverageStats coverage)
{
    if (!m_stream)
        return;
    m_stream->coverage = std::move(coverage);
    m_stream->complete = true;
}

void RenderingFeed::pushPart()
{
    m_stream->parts.push(m_part);
    startPart();
}

// Makes a new object each time, since the stream shares the one just pushed. The tags are shared
// by all parts, and the text is an implicitly shared QString, so neither is copied in full.
void RenderingFeed::startPart()
{
    m_part = std::make_shared<RenderingPart>();
    m_part->tags = m_tags;
    m_part->text = m_text;
    m_part->pieces.reserve(partSize);
}
