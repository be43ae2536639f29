// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tokenizer.h"

#include <QStringList>
#include <QVector>
#include <atomic>
#include <mutex>

namespace {

// The compiled definition, kept for the next text: a corpus is profiled text
// by text with one definition, and compiling it costs as much as a short text.
QRegularExpression compiled(const QString &definition)
{
    thread_local QString lastDefinition;
    thread_local QRegularExpression last;
    thread_local bool known = false;
    if (!known || lastDefinition != definition) {
        last = QRegularExpression(definition, QRegularExpression::UseUnicodePropertiesOption);
        if (last.isValid())
            last.optimize();
        lastDefinition = definition;
        known = true;
    }
    return last;
}

} // namespace

Tokenizer::Tokenizer(const QString &definition)
    : m_regex(compiled(definition))
    , m_letters(definition == QLatin1String("[\\p{L}]+"))
{
    if (!m_regex.isValid()) {
        m_error = QStringLiteral("The token definition \"%1\" is not a valid regular expression: "
                                 "%2 (at position %3).")
                      .arg(definition, m_regex.errorString())
                      .arg(m_regex.patternErrorOffset());
        return;
    }
}

QString Tokenizer::definitionProblem(const QString &definition)
{
    if (definition.isEmpty())
        return QStringLiteral("The token definition is empty. Enter a regular expression for "
                              "one word, for example [\\p{L}]+.");
    const Tokenizer tokenizer(definition);
    if (!tokenizer.isValid())
        return QStringLiteral("The token definition is not a valid regular expression: %1 at "
                              "position %2.")
            .arg(tokenizer.m_regex.errorString())
            .arg(tokenizer.m_regex.patternErrorOffset());
    // A definition that matches empty text somewhere splits no word there and
    // may find none at all, as a lookahead alone does: it is tried on a text
    // with none, between single letters, digits, marks and blanks, and on a
    // few sentences with common words, accents and numbers.
    static const QStringList probes {
        QString(),
        QStringLiteral("a A 1 . - ' \" \n\t\u00e9 \u4e00"),
        QStringLiteral("The cat sat on Ruth's mat at 3:45 p.m.; it wasn't there (really?). "
                       "\"Yes!\" said Zo\u00eb, na\u00efve, at the caf\u00e9 \u00c0 "
                       "\u00c9t\u00e9 \u2014 1,024 \u00d7 2 = 2048, 50% off\u2026\n"
                       "\tQuick brown fox jumps over the lazy dog: x-y_z/w@v.u #t & "
                       "Stra\u00dfe \u00fcber \u4e00\u4e8c [ok] {no} <hi> | ~ \u00a0end"),
    };
    for (const QString &text : probes) {
        QRegularExpressionMatchIterator it = tokenizer.m_regex.globalMatch(text);
        while (it.hasNext()) {
            if (it.next().capturedLength(0) == 0)
                return QStringLiteral("The token definition \"%1\" matches the empty text, so it "
                                      "does not say where a word ends. Write it so that every "
                                      "match holds at least one character, for example with + "
                                      "in place of *; a lookahead or a boundary such as \\b "
                                      "alone holds none.")
                    .arg(definition);
        }
    }
    return QString();
}

namespace {

// PCRE2 refuses a subject that is not valid UTF-16 and finds nothing in it,
// as if it had given up. A lone surrogate is no letter: U+FFFD, which is
// none either, stands in for it, one code unit for one, so that every span
// found is a span of the text as it is.
QString withoutLoneSurrogates(const QString &text)
{
    QString copy;
    const QChar *c = text.constData();
    for (int i = 0, n = text.size(); i < n; ++i) {
        const bool pair = c[i].isHighSurrogate() && i + 1 < n && c[i + 1].isLowSurrogate();
        if (pair) {
            ++i;
        } else if (c[i].isSurrogate()) {
            if (copy.isNull())
                copy = text;
            copy[i] = QChar::ReplacementCharacter;
        }
    }
    return copy.isNull() ? text : copy;
}

} // namespace

// Which characters the regular expression engine takes for letters (\p{L}),
// as the engine itself says, asked once for each block of 256 code points
// that a text reaches. Qt's matching costs an allocation or two and a lock
// for every match, most of what a token of the default definition costs
// otherwise; the engine's own answer keeps the tokens exactly the same.
class LetterTable
{
public:
    static bool isLetter(uint codePoint)
    {
        Block &block = blocks()[codePoint >> 8];
        if (!block.known.load(std::memory_order_acquire))
            learn(block, codePoint >> 8);
        const uint bit = codePoint & 0xff;
        return (block.bits[bit >> 6] >> (bit & 63)) & 1;
    }

private:
    struct Block
    {
        std::atomic<bool> known {false};
        quint64 bits[4] {};
    };

    static Block *blocks()
    {
        static Block all[0x110000 >> 8];
        return all;
    }

    static void learn(Block &block, uint number)
    {
        static std::mutex mutex;
        std::lock_guard<std::mutex> lock(mutex);
        if (block.known.load(std::memory_order_relaxed))
            return;
        // Every character of the block once, surrogates aside (no character
        // is one; a lone one in a text is no letter, as U+FFFD is none).
        QString text;
        QVector<uint> codePointAt;
        for (uint c = number << 8; c < ((number + 1) << 8); ++c) {
            if (QChar::isSurrogate(c))
                continue;
            const int at = text.size();
            text += QString::fromUcs4(&c, 1);
            codePointAt.resize(text.size());
            codePointAt[at] = c;
        }
        static const QRegularExpression letter(QStringLiteral("[\\p{L}]"),
                                               QRegularExpression::UseUnicodePropertiesOption);
        QRegularExpressionMatchIterator it = letter.globalMatch(text);
        while (it.hasNext()) {
            const uint bit = codePointAt.at(it.next().capturedStart(0)) & 0xff;
            block.bits[bit >> 6] |= quint64(1) << (bit & 63);
        }
        block.known.store(true, std::memory_order_release);
    }
};

Tokenizer::Matches Tokenizer::matches(const QString &text) const
{
    if (m_letters)
        return Matches(text.constData(), text.size());
    return Matches(m_regex.globalMatch(withoutLoneSurrogates(text)));
}

bool Tokenizer::Matches::letterAt(int &units) const
{
    const ushort c = m_text[m_position];
    if (QChar::isHighSurrogate(c) && m_position + 1 < m_size
        && QChar::isLowSurrogate(m_text[m_position + 1])) {
        units = 2;
        return LetterTable::isLetter(QChar::surrogateToUcs4(c, m_text[m_position + 1]));
    }
    units = 1;
    return !QChar::isSurrogate(c) && LetterTable::isLetter(c);
}

bool Tokenizer::Matches::nextLetters(Span &span)
{
    int units = 0;
    while (m_position < m_size && !letterAt(units))
        m_position += units;
    if (m_position == m_size)
        return false;
    const int start = m_position;
    while (m_position < m_size && letterAt(units))
        m_position += units;
    span = {start, m_position - start};
    return true;
}

bool Tokenizer::Matches::next(Span &span)
{
    if (m_letters)
        return nextLetters(span);
    while (m_it.hasNext()) {
        const QRegularExpressionMatch match = m_it.next();
        const int length = match.capturedLength(0);
        if (length > 0) {
            span = {match.capturedStart(0), length};
            return true;
        }
    }
    return false;
}

QVector<Tokenizer::Span> Tokenizer::tokens(const QString &text) const
{
    QVector<Span> spans;
    if (!isValid())
        return spans;
    spans.reserve(text.size() / 6 + 1);
    Matches found = matches(text);
    Span span {};
    while (found.next(span))
        spans.append(span);
    return spans;
}
