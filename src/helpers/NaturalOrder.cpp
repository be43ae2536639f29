// SPDX-License-Identifier: GPL-3.0-or-later
#include "NaturalOrder.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// Orders by code point, as the natural order's text pieces must: UTF-16 units
// alone would put characters above U+E000 after those outside the BMP.
int compareCodePoints(const QString &a, const QString &b)
{
    const int n = qMin(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        ushort x = a.at(i).unicode();
        ushort y = b.at(i).unicode();
        if (x == y)
            continue;
        if (x >= 0xD800 && y >= 0xD800) {
            x = x >= 0xE000 ? x - 0x800 : x + 0x2000;
            y = y >= 0xE000 ? y - 0x800 : y + 0x2000;
        }
        return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Alternating pieces, always starting and ending with a (possibly empty)
// non-digit piece; digit runs are kept without leading zeros so that their
// length and then their text give their order by value.
QStringList naturalKey(const QString &text)
{
    QStringList pieces;
    int i = 0;
    const int n = text.size();
    while (true) {
        const int start = i;
        while (i < n && !isAsciiDigit(text.at(i)))
            ++i;
        pieces << text.mid(start, i - start).toLower();
        if (i == n)
            return pieces;
        int digits = i;
        while (i < n && isAsciiDigit(text.at(i)))
            ++i;
        while (digits < i && text.at(digits) == QLatin1Char('0'))
            ++digits;
        pieces << text.mid(digits, i - digits);
    }
}

int compareKeys(const QStringList &a, const QStringList &b)
{
    const int n = qMin(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        int order;
        if (i % 2 == 1 && a.at(i).size() != b.at(i).size())
            order = a.at(i).size() < b.at(i).size() ? -1 : 1;
        else
            order = compareCodePoints(a.at(i), b.at(i));
        if (order != 0)
            return order;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

namespace NaturalOrder {

int compare(const QString &a, const QString &b)
{
    const int order = compareKeys(naturalKey(a), naturalKey(b));
    return order != 0 ? order : compareCodePoints(a, b);
}

QVector<int> positions(const QStringList &texts)
{
    std::vector<QStringList> keys;
    keys.reserve(texts.size());
    for (const QString &text : texts)
        keys.push_back(naturalKey(text));
    QVector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int byKey = compareKeys(keys[a], keys[b]);
        return (byKey != 0 ? byKey : compareCodePoints(texts.at(a), texts.at(b))) < 0;
    });
    return order;
}

QStringList sorted(const QStringList &texts)
{
    QStringList result;
    result.reserve(texts.size());
    for (const int i : positions(texts))
        result << texts.at(i);
    return result;
}

} // namespace NaturalOrder
