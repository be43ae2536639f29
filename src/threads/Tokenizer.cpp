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

QVector<Tokenizer::Span> Tokenizer::tokens(const QString &text) const
{
    QVector<Span> spans;
    if (!isValid())
        return spans;
    spans.reserve(text.size() / 6 + 1);
    auto it = m_regex.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const int length = match.capturedLength(0);
        if (length > 0)
            spans.append({match.capturedStart(0), length});
    }
    return spans;
}
