// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tokenizer.h"

Tokenizer::Tokenizer(const QString &definition)
    : m_regex(definition, QRegularExpression::UseUnicodePropertiesOption)
{
    if (!m_regex.isValid()) {
        m_error = QStringLiteral("The token definition \"%1\" is not a valid regular expression: "
                                 "%2 (at position %3).")
                      .arg(definition, m_regex.errorString())
                      .arg(m_regex.patternErrorOffset());
        return;
    }
    m_regex.optimize();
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
    Span span{};
    while (found.next(span))
        spans.append(span);
    return spans;
}
