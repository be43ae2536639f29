// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ProfileSettings.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QVector>

// manifest.tsv of a shard: what the merge checks before it puts shards
// together. Two columns, key and value. The rows that say which corpus the
// shard is a slice of and every setting that can change a figure must be
// the same in all shards of one corpus; the others (isOwnKey) describe the
// shard itself: its slice, the texts it could not read, and each of its
// files' rows and SHA-256, by which the merge knows a file cut short or
// changed since. Lists are named by file name and the SHA-256 of their
// bytes, so that shards run on different machines, with the lists at other
// paths, still match.
namespace ShardManifest {

inline QString fileName()
{
    return QStringLiteral("manifest.tsv");
}

// The manifest's first row: the format of the shard's files. 3: the texts a
// shard could not read are left out of its tables (so file_no may skip
// them), listed in Skipped.tsv and here; every file's rows and checksum are
// recorded. 4: the corpus's content too (corpus_content), and the inputs the
// shard was given. Shards of another format cannot join them.
inline QByteArray format()
{
    return QByteArrayLiteral("lexoria-shard 4");
}

// The corpus's identity by names and sizes: a SHA-256 over every text's path
// relative to the folder given that holds it and its size, in the one order
// of texts. `paths` and `relativePaths` are in the order given; `order` their
// indexes in the one order. What the texts hold is CorpusContent's.
QByteArray corpusIdentity(const QStringList &paths, const QStringList &relativePaths,
                          const QVector<int> &order);

// A folder or a text given on the command line, its path absolute.
struct Input
{
    bool folder = false;
    QString path;
};

// The inputs as given, each made absolute: the merge names every text by
// the inputs of shard 1, whose texts are the same under other roots.
QVector<Input> inputsOf(const QStringList &given);

struct Slice
{
    int shard = 0;
    int shards = 0;
    QByteArray corpus;
    QByteArray content; // CorpusContent::identity
    QVector<Input> inputs;
    int corpusTexts = 0;
    int sliceTexts = 0;
    QStringList skipped; // paths of the slice's texts that could not be read
    ProfileSettings settings; // those the shard was profiled with
};

// A file of the shard and its rows (the header line not counted).
struct File
{
    QString name;
    qint64 rows = 0;
};

// The rows for the slice, its settings and the shard's files, which are in
// `folder` and complete.
QList<QStringList> rows(const Slice &slice, const QString &folder, const QVector<File> &files);

// Whether a manifest row describes the shard alone rather than its corpus
// and settings.
bool isOwnKey(const QByteArray &key);

// The keys of a file's row count and checksum.
QByteArray rowsKey(const QString &file);
QByteArray sha256Key(const QString &file);

} // namespace ShardManifest
