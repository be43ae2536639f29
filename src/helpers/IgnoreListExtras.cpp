// SPDX-License-Identifier: GPL-3.0-or-later
#include "IgnoreListExtras.h"

#include "Settings.h"
#include "Tokenizer.h"

#include <QSet>
#include <algorithm>

namespace IgnoreListExtras {

QStringList sorted()
{
    QStringList words = Settings::IGNORE_LIST_EXTRAS.values();
    std::sort(words.begin(), words.end());
    return words;
}

void add(const QString &word)
{
    Settings::IGNORE_LIST_EXTRAS.insert(word);
}

void remove(const QString &word)
{
    Settings::IGNORE_LIST_EXTRAS.remove(word);
}

QStringList tokensOf(const QString &text, const ProfileSettings &settings)
{
    const Tokenizer tokenizer(settings.tokenDefinition());
    QStringList words;
    for (const Tokenizer::Span &span : tokenizer.tokens(text)) {
        const QString token = text.mid(span.start, span.length);
        words << (settings.ignoreCase() ? token.toLower() : token);
    }
    words.removeDuplicates();
    std::sort(words.begin(), words.end());
    return words;
}

void addUnlisted(const QString &text, const QStringList &listed, const ProfileSettings &settings)
{
    const QSet<QString> inLists(listed.begin(), listed.end());
    for (const QString &word : tokensOf(text, settings)) {
        if (!inLists.contains(word))
            add(word);
    }
}

} // namespace IgnoreListExtras
