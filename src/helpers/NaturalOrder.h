// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The one order of texts and lists everywhere: the target list, the level
// lists, the statistics' rows and `file_K_freq` columns, the exports and
// every batch run, shard and merge. Texts are cut into runs of the ASCII
// digits and other pieces; digit runs compare by value, other pieces by
// their lower-case text in code-point order. Texts equal in that order
// (they differ only in letter case or in leading zeros) fall back to plain
// code-point order, which is the order of their UTF-8 bytes, so no two
// different texts tie and no locale is asked: the same texts give the same
// order on every machine, whatever order they came in.
namespace NaturalOrder {

// Negative, zero or positive as a sorts before, with or after b; zero only
// for equal texts.
int compare(const QString &a, const QString &b);

inline bool less(const QString &a, const QString &b)
{
    return compare(a, b) < 0;
}

// The indexes of texts in that order; equal texts keep their input order.
QVector<int> positions(const QStringList &texts);

// The texts in that order.
QStringList sorted(const QStringList &texts);

} // namespace NaturalOrder
