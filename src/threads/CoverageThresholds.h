// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVector>
#include <optional>

// The coverage thresholds of reading research: with 95 % of the running
// words known a text is read adequately, with 98 % comfortably.
namespace CoverageThresholds {

constexpr int adequate = 95;
constexpr int comfortable = 98;

// The smallest k (1 to the number of lists) such that the tokens of lists 1
// to k together with the ignored tokens (names and other words taken as
// known) are at least `percent` of `tokens`; none when even all lists fall
// short, when there is no list, or when there are no tokens. `listTokens`
// holds the token count of each list in level order. The counts are compared
// exactly, never through rounded shares.
std::optional<int> lists_for(const QVector<qint64> &listTokens, qint64 ignoredTokens, qint64 tokens,
                             int percent);

// The line under the coverage panel, for example
// "95% coverage with lists 1–2; 98% not reached"; empty for a text without
// tokens.
QString summary(const std::optional<int> &for95, const std::optional<int> &for98, qint64 tokens);

// How the thresholds are counted, for tooltips.
QString explanation();

} // namespace CoverageThresholds
