// SPDX-License-Identifier: GPL-3.0-or-later
#include "CoverageThresholds.h"

namespace CoverageThresholds {

std::optional<int> lists_for(const QVector<qint64> &listTokens, qint64 ignoredTokens, qint64 tokens,
                             int percent)
{
    // Without this check, a text with no tokens would pass the test below as 0 >= 0 and count as
    // covered by list 1.
    if (tokens <= 0)
        return std::nullopt;
    qint64 known = ignoredTokens;
    // The test runs only after a list is added, so the answer is at least 1 even when the ignored
    // tokens alone reach the share. With 100 tokens, 5 of them ignored, lists of 80 and 12 and a
    // percent of 95, list 1 gives 8500 against 9500 and fails, and list 2 gives 9700 and returns
    // 2.
    for (int k = 0; k < listTokens.size(); ++k) {
        known += listTokens.at(k);
        // known / tokens >= percent / 100, in integers.
        if (known * 100 >= qint64(percent) * tokens)
            return k + 1;
    }
    return std::nullopt;
}

namespace {

QString lists(int k)
{
    return k == 1 ? QStringLiteral("list 1") : QStringLiteral("lists 1–%1").arg(k);
}

} // namespace

QString summary(const std::optional<int> &for95, const std::optional<int> &for98, qint64 tokens)
{
    if (tokens <= 0)
        return QString();
    const QString first = for95
        ? QStringLiteral("%1% coverage with %2").arg(adequate).arg(lists(*for95))
        : QStringLiteral("%1% coverage not reached").arg(adequate);
    const QString second = for98 ? QStringLiteral("%1% with %2").arg(comfortable).arg(lists(*for98))
                                 : QStringLiteral("%1% not reached").arg(comfortable);
    return first + QStringLiteral("; ") + second;
}

QString explanation()
{
    return QStringLiteral(
        "The fewest level lists, counted from list 1, whose words together with the ignored words "
        "(names and other words counted as known) make up at least 95% (adequate reading) or 98% "
        "(comfortable reading) of the text's tokens. Empty when even all lists fall short.");
}

} // namespace CoverageThresholds
