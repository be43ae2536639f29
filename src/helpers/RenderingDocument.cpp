// SPDX-License-Identifier: GPL-3.0-or-later
#include "RenderingDocument.h"

#include "ProfileRowFeeds.h"

#include <QCoreApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace {

// Appends text whose markup characters were escaped for the rendering.
void appendUnescaped(QString &out, QStringView text)
{
    int from = 0;
    while (true) {
        const int amp = text.indexOf(QLatin1Char('&'), from);
        if (amp < 0) {
            out.append(text.mid(from));
            return;
        }
        out.append(text.mid(from, amp - from));
        const QStringView rest = text.mid(amp);
        if (rest.startsWith(QLatin1String("&lt;"))) {
            out += QLatin1Char('<');
            from = amp + 4;
        } else if (rest.startsWith(QLatin1String("&gt;"))) {
            out += QLatin1Char('>');
            from = amp + 4;
        } else if (rest.startsWith(QLatin1String("&amp;"))) {
            out += QLatin1Char('&');
            from = amp + 5;
        } else {
            out += QLatin1Char('&');
            from = amp + 1;
        }
    }
}

// Writes a rendering into a document as formatted runs: tokens in their
// level's colour, separators with no colour of their own, consecutive text of
// one colour inserted together. This gives the same text and colours as the
// entries' markup would, without parsing HTML, which takes many seconds and
// gigabytes for a whole book.
class RunWriter
{
public:
    explicit RunWriter(QTextDocument *document)
        : m_document(document)
        , m_cursor(document)
    {
        m_document->setUndoRedoEnabled(false);
        m_cursor.beginEditBlock();
    }

    // The format of text in a colour (empty: none), made once per colour.
    // The size comes from the document's default font (see TextEditor).
    const QTextCharFormat *formatFor(const QString &color)
    {
        if (color.isEmpty())
            return &m_plain;
        auto format = m_coloured.find(color);
        if (format == m_coloured.end()) {
            QTextCharFormat f;
            f.setForeground(QColor(color));
            format = m_coloured.emplace(color, f).first;
        }
        return &format->second;
    }

    // Switches to the format and returns the run to append to.
    QString &runIn(const QTextCharFormat *format)
    {
        if (format != m_format) {
            flush();
            m_format = format;
        }
        return m_run;
    }

    void finish()
    {
        flush();
        m_cursor.endEditBlock();
        m_document->setUndoRedoEnabled(true);
    }

private:
    void flush()
    {
        if (m_run.isEmpty())
            return;
        m_cursor.insertText(m_run, *m_format);
        // Keeps its capacity: one buffer for every run.
        m_run.resize(0);
    }

    QTextDocument *m_document;
    QTextCursor m_cursor;
    const QTextCharFormat m_plain;
    std::map<QString, QTextCharFormat> m_coloured; // nodes stay put
    const QTextCharFormat *m_format = &m_plain;
    QString m_run;
};

// Feeds a RunWriter token by token. Blanks (spaces and tabs) between two
// tokens of one colour take that colour too: the text looks the same, and a
// whole book has a third of the runs to lay out.
class BlankJoiner
{
public:
    explicit BlankJoiner(RunWriter &writer)
        : m_writer(writer)
        , m_plain(writer.formatFor(QString()))
    { }

    void token(const QTextCharFormat *format, QStringView text)
    {
        settle(format);
        m_writer.runIn(format).append(text);
        m_last = format;
    }
    // The text after the last token, up to the next one.
    void separator(QStringView text)
    {
        if (m_last && m_pending.isEmpty() && isBlank(text)) {
            m_pending = text.toString();
            return;
        }
        settle(nullptr);
        m_writer.runIn(m_plain).append(text);
        m_last = nullptr;
    }
    void finish()
    {
        settle(nullptr);
        m_writer.finish();
    }

private:
    static bool isBlank(QStringView text)
    {
        for (const QChar c : text) {
            if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
                return false;
        }
        return true;
    }
    // Writes the blanks held back, in the next token's format if they lie
    // between two tokens of one format.
    void settle(const QTextCharFormat *next)
    {
        if (m_pending.isEmpty())
            return;
        m_writer.runIn(next == m_last ? m_last : m_plain).append(m_pending);
        m_pending.resize(0);
    }

    RunWriter &m_writer;
    const QTextCharFormat *m_plain;
    const QTextCharFormat *m_last = nullptr; // the last token's, while only blanks followed
    QString m_pending;
};

const QString colorOpen = QStringLiteral("<span style=\"color:");
const QString colorClose = QStringLiteral("</span>");

// The colour of each level's tags (empty: none), or none when a level's tags
// are not the colour spans the level colours are written as.
std::optional<QStringList> colorsOf(const LevelTags &tags)
{
    QStringList colors;
    for (const auto &tag : tags.tags) {
        const QString &pre = tag.first;
        const QString &post = tag.second;
        if (pre.isEmpty() && post.isEmpty()) {
            colors << QString();
        } else if (pre.startsWith(colorOpen) && pre.endsWith(QLatin1String("\">"))
                   && post == colorClose) {
            colors << pre.mid(colorOpen.size(), pre.size() - colorOpen.size() - 2);
        } else {
            return std::nullopt;
        }
    }
    return colors;
}

void writePieces(BlankJoiner &joiner, const QVector<const QTextCharFormat *> &formats,
                 const RenderingPart &part)
{
    const QChar *text = part.text.constData();
    for (const RenderingPart::Piece &p : part.pieces) {
        if (p.tokenLength > 0)
            joiner.token(formats.at(p.tag), QStringView(text + p.start, p.tokenLength));
        if (p.wsLength > 0)
            joiner.separator(QStringView(text + p.start + p.tokenLength, p.wsLength));
    }
}

// The same document made straight from a text's rows while they are
// written; nullptr when they did not all come, when the build was cancelled,
// or when a level's tags are not the colour spans the writer knows (the
// entries are used then).
// The start of the document, from the first part of the rows, up to the end
// of its last token: the blanks after it could take the next token's colour.
// Its text and colours are those of the same range of the whole document.
std::unique_ptr<QTextDocument> firstScreen(const RenderingPart &part, const QStringList &colors)
{
    auto document = std::make_unique<QTextDocument>();
    RunWriter writer(document.get());
    BlankJoiner joiner(writer);
    QVector<const QTextCharFormat *> formats;
    for (const QString &color : colors)
        formats << writer.formatFor(color);
    const QChar *text = part.text.constData();
    for (int i = 0; i < part.pieces.size(); ++i) {
        const RenderingPart::Piece &p = part.pieces.at(i);
        if (p.tokenLength > 0)
            joiner.token(formats.at(p.tag), QStringView(text + p.start, p.tokenLength));
        if (p.wsLength > 0 && i + 1 < part.pieces.size())
            joiner.separator(QStringView(text + p.start + p.tokenLength, p.wsLength));
    }
    joiner.finish();
    document->moveToThread(QCoreApplication::instance()->thread());
    return document;
}

QTextDocument *buildDocument(RenderingStream &stream, const std::atomic<bool> &cancelled,
                             const std::function<void(QTextDocument *)> &firstScreenReady)
{
    std::shared_ptr<const RenderingPart> part;
    if (!stream.parts.next(part))
        return nullptr;
    const std::optional<QStringList> colors = colorsOf(*part->tags);
    if (!colors)
        return nullptr;
    auto document = std::make_unique<QTextDocument>();
    RunWriter writer(document.get());
    BlankJoiner joiner(writer);
    QVector<const QTextCharFormat *> formats;
    for (const QString &color : *colors)
        formats << writer.formatFor(color);
    // A text longer than its first part is shown from there while the rest
    // is laid out.
    if (firstScreenReady && part->pieces.size() >= RenderingFeed::partSize)
        firstScreenReady(firstScreen(*part, *colors).release());
    do {
        if (cancelled)
            return nullptr;
        writePieces(joiner, formats, *part);
    } while (stream.parts.next(part));
    joiner.finish();
    if (!stream.complete)
        return nullptr;
    // Handed to the editor on the GUI thread.
    document->moveToThread(QCoreApplication::instance()->thread());
    return document.release();
}

} // namespace

void fillDocument(QTextDocument *document, const Rendering &rendering)
{
    RunWriter writer(document);
    BlankJoiner joiner(writer);
    const RenderingPart *part = rendering.part();
    if (!part) {
        joiner.finish();
        return;
    }
    if (const std::optional<QStringList> colors = colorsOf(*part->tags)) {
        QVector<const QTextCharFormat *> formats;
        for (const QString &color : *colors)
            formats << writer.formatFor(color);
        writePieces(joiner, formats, *part);
        joiner.finish();
        return;
    }
    // Tags of another kind: their markup is read from the entries.
    QString text;
    for (int i = 0; i < rendering.size(); ++i) {
        const QString entry = rendering.entry(i);
        QStringView view(entry);
        if (view.startsWith(colorOpen)) {
            const int colorEnd = entry.indexOf(QLatin1String("\">"), colorOpen.size());
            const int tokenEnd = entry.indexOf(colorClose, colorEnd + 2);
            if (colorEnd > 0 && tokenEnd >= 0) {
                const QStringView token = view.mid(colorEnd + 2, tokenEnd - colorEnd - 2);
                if (!token.isEmpty()) {
                    const QString color = entry.mid(colorOpen.size(), colorEnd - colorOpen.size());
                    text.resize(0);
                    appendUnescaped(text, token);
                    joiner.token(writer.formatFor(color), text);
                }
                view = view.mid(tokenEnd + colorClose.size());
            }
        }
        if (!view.isEmpty()) {
            text.resize(0);
            appendUnescaped(text, view);
            joiner.separator(text);
        }
    }
    joiner.finish();
}

DocumentBuild::DocumentBuild()
    : m_thread(QThread::create(
        [this] { m_document = buildDocument(stream, m_cancelled, m_firstScreenReady); }))
{
    m_thread->start();
}

DocumentBuild::~DocumentBuild()
{
    m_cancelled = true;
    finish();
    // A document nobody took lives on the GUI thread by now.
    if (m_document && m_document->thread() != QThread::currentThread())
        m_document->deleteLater();
    else
        delete m_document;
}

void DocumentBuild::finish()
{
    stream.parts.close();
    m_thread->wait();
}

bool DocumentBuild::finishedWhole()
{
    finish();
    return m_document != nullptr;
}

QTextDocument *DocumentBuild::takeDocument()
{
    finish();
    return std::exchange(m_document, nullptr);
}
