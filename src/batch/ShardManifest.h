// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// manifest.tsv of a shard: what the merge checks before it puts shards
// together. Two columns, key and value; every line but "shard" and
// "slice_texts" must be the same in all shards of one corpus. Lists are
// named by file name and the SHA-256 of their bytes, so that shards run on
// different machines, with the lists at other paths, still match.
namespace ShardManifest {

inline QString fileName()
{
    return QStringLiteral("manifest.tsv");
}

// The manifest's first row: the format of the shard's files. 2: texts are
// numbered (file_no) and profiled in the one natural order of their paths,
// so a shard of format 1 (byte order) cannot join them.
inline QByteArray format()
{
    return QByteArrayLiteral("lexoria-shard 2");
}

// The rows for the settings in force now.
QList<QStringList> rows(int shard, int shards, int corpusTexts, int sliceTexts);

} // namespace ShardManifest
