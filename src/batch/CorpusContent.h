// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <memory>

class QThread;

// What the texts of a corpus hold, as every shard of it records it, so that a
// text edited between two shards (even to the same size) keeps them apart.
// Each text counts by a fast hash of its file's bytes (XXH3), or, when its
// file cannot be read, by the system's error number, which every shard that
// fails to read it alike records alike.
namespace CorpusContent {

// One pass over a file: what it adds to the corpus's content, and, when
// asked, its SHA-256 in hexadecimal (empty when it cannot be read).
struct FileHashes
{
    QByteArray content;
    QByteArray sha256;
};
FileHashes hashFile(const QString &path, bool sha256);

// The content of the corpus: an XXH3-128 over each text's part, in `order`
// (indexes into `parts`), in hexadecimal.
QByteArray identity(const QVector<QByteArray> &parts, const QVector<int> &order);

// Hashes the files of `paths` but those marked in `skip`, one after another
// on a thread of its own, while the caller does its own work.
class Hasher
{
public:
    Hasher(const QStringList &paths, const QVector<bool> &skip);
    // Stops after the file being read.
    ~Hasher();
    Hasher(const Hasher &) = delete;
    Hasher &operator=(const Hasher &) = delete;

    // Waits for the last file; each file's part by index, empty where
    // skipped.
    QVector<QByteArray> take();

private:
    QStringList m_paths;
    QVector<bool> m_skip;
    QVector<QByteArray> m_parts;
    std::atomic<bool> m_stop {false};
    std::unique_ptr<QThread> m_thread;
};

} // namespace CorpusContent
