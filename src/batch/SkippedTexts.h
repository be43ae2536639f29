// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Outcome.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// Skipped.tsv: the texts a run (or a shard) could not read, which every
// table leaves out, each with the reason; a merge lists its shards' texts.
namespace SkippedTexts {

inline QString fileName()
{
    return QStringLiteral("Skipped.tsv");
}

struct Text
{
    QString path;
    QString reason;
};

// Writes the file; an empty text, or the path and the system's reason.
Outcome write(const QString &path, const QVector<Text> &texts);

// The texts of such a file; throws BatchFailure::Fatal when it cannot be
// read or is not one. Given `sha256`, sets it to that of the bytes read.
QVector<Text> read(const QString &path, QByteArray *sha256 = nullptr);

} // namespace SkippedTexts
