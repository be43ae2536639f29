// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tokenizer.h"

#include <QStringList>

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

Tokenizer::Matches Tokenizer::matches(const QString &text) const
{
    return Matches(m_regex.globalMatch(withoutLoneSurrogates(text)));
}

bool Tokenizer::Matches::next(Span &span)
{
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
