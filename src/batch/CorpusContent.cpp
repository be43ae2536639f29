// SPDX-License-Identifier: GPL-3.0-or-later
#include "CorpusContent.h"

#include <QCryptographicHash>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>
#include <xxhash.h>

namespace CorpusContent {

namespace {

// Large reads: the files are read once, straight through.
constexpr qint64 bufferSize = qint64(1) << 20;

// No hash looks like this: a hash is 16 hexadecimal digits. Error number 13 gives "unreadable:13".
QByteArray errorPart(int error)
{
    return QByteArrayLiteral("unreadable:") + QByteArray::number(error);
}

} // namespace

// When the file cannot be opened or a read fails, content holds the error part and sha256 stays
// empty, so the hash of half a file is never returned.
FileHashes hashFile(const QString &path, bool sha256)
{
    FileHashes hashes;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        hashes.content = errorPart(errno);
        return hashes;
    }
    XXH3_state_t *state = XXH3_createState();
    XXH3_64bits_reset(state);
    QCryptographicHash sha(QCryptographicHash::Sha256);
    // One buffer a thread: filling a new one for every small text would cost
    // more than hashing it.
    thread_local std::vector<char> buffer(static_cast<size_t>(bufferSize));
    // Kept aside, since close below may change errno.
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), size_t(bufferSize));
        // A signal broke into the read before it got any bytes; this is no error of the file.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            break;
        }
        if (got == 0)
            break;
        XXH3_64bits_update(state, buffer.data(), size_t(got));
        if (sha256)
            sha.addData(buffer.data(), int(got));
    }
    ::close(fd);
    const XXH64_hash_t digest = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    if (error != 0) {
        hashes.content = errorPart(error);
        return hashes;
    }
    // number() drops leading zeros, so the digest is padded: 0x1f becomes 14 zeros and then 1f.
    hashes.content = QByteArray::number(qulonglong(digest), 16).rightJustified(16, '0');
    if (sha256)
        hashes.sha256 = sha.result().toHex();
    return hashes;
}

QByteArray identity(const QVector<QByteArray> &parts, const QVector<int> &order)
{
    XXH3_state_t *state = XXH3_createState();
    XXH3_128bits_reset(state);
    for (const int i : order) {
        const QByteArray &part = parts.at(i);
        XXH3_128bits_update(state, part.constData(), size_t(part.size()));
        // Ends each part, so that "ab", "c" and "a", "bc" do not hash alike.
        XXH3_128bits_update(state, "\n", 1);
    }
    const XXH128_hash_t digest = XXH3_128bits_digest(state);
    XXH3_freeState(state);
    return QByteArray::number(qulonglong(digest.high64), 16).rightJustified(16, '0')
        + QByteArray::number(qulonglong(digest.low64), 16).rightJustified(16, '0');
}

Hasher::Hasher(const QStringList &paths, const QVector<bool> &skip)
    : m_paths(paths)
    , m_skip(skip)
    , m_parts(paths.size())
    , m_thread(QThread::create([this] {
        // Only this thread writes m_parts until take() has waited for it, so no lock is needed. A
        // skip list shorter than the paths marks none of the rest, as value() gives false past its
        // end.
        for (int i = 0; i < m_paths.size() && !m_stop; ++i) {
            if (!m_skip.value(i))
                m_parts[i] = hashFile(m_paths.at(i), false).content;
        }
    }))
{
    // Started last, when every member the thread uses is ready.
    m_thread->start();
}

Hasher::~Hasher()
{
    m_stop = true;
    m_thread->wait();
}

QVector<QByteArray> Hasher::take()
{
    m_thread->wait();
    return m_parts;
}

} // namespace CorpusContent
