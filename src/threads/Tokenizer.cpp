// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tokenizer.h"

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

Tokenizer::Matches Tokenizer::matches(const QString &text) const
{
    return Matches(m_regex.globalMatch(text));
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
