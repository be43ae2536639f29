// SPDX-License-Identifier: GPL-3.0-or-later
#include "DocumentQueue.h"

#include "CorpusContent.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>
#include <algorithm>
#include <utility>

DocumentQueue::DocumentQueue(const QStringList &paths, int aheadTexts, qint64 aheadBytes,
                             bool hashFiles)
    : m_paths(paths)
    , m_aheadTexts(std::max(1, aheadTexts))
    , m_aheadBytes(aheadBytes)
    , m_hashFiles(hashFiles)
    , m_thread(QThread::create([this] { readAll(); }))
{
    m_thread->start();
}

DocumentQueue::~DocumentQueue()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        m_changed.wakeAll();
    }
    m_thread->wait();
}

void DocumentQueue::readAll()
{
    for (int k = 0; k < m_paths.size(); ++k) {
        const QString &path = m_paths.at(k);
        // A text file's text takes up to twice its size; the other kinds are
        // guessed alike, and counted as they are once read.
        const qint64 expected = 2 * QFileInfo(path).size();
        {
            QMutexLocker lock(&m_mutex);
            while (
                !m_stop && m_taken <= k
                && (int(m_ready.size()) >= m_aheadTexts || m_readyBytes + expected > m_aheadBytes))
                m_changed.wait(&m_mutex);
            if (m_stop)
                return;
        }
        Read read;
        std::exception_ptr failure;
        try {
            read.document = get_content(path);
            // One more pass over the file, for both hashes.
            if (m_hashFiles) {
                const bool profiled = read.document.error.isEmpty();
                CorpusContent::FileHashes hashes = CorpusContent::hashFile(path, profiled);
                read.sha256 = std::move(hashes.sha256);
                read.content = std::move(hashes.content);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        QMutexLocker lock(&m_mutex);
        if (failure) {
            m_failure = failure;
            m_changed.wakeAll();
            return;
        }
        m_readyBytes += qint64(read.document.content.size()) * qint64(sizeof(QChar));
        m_ready.push_back(std::move(read));
        m_changed.wakeAll();
    }
}

DocumentText DocumentQueue::next()
{
    QMutexLocker lock(&m_mutex);
    if (m_taken == m_paths.size())
        return {QString(), QStringLiteral("no text is left to read")};
    ++m_taken;
    // The reader may be waiting for room that this text no longer needs.
    m_changed.wakeAll();
    while (m_ready.empty() && !m_failure)
        m_changed.wait(&m_mutex);
    // The texts read before a failure still come first.
    if (m_ready.empty())
        std::rethrow_exception(m_failure);
    Read read = std::move(m_ready.front());
    m_ready.pop_front();
    m_readyBytes -= qint64(read.document.content.size()) * qint64(sizeof(QChar));
    m_lastSha256 = read.sha256;
    m_lastContent = read.content;
    m_changed.wakeAll();
    return std::move(read.document);
}
