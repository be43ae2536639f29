// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "helper_get_content.h"

#include <QMutex>
#include <QStringList>
#include <QWaitCondition>
#include <deque>
#include <exception>
#include <memory>

class QThread;

// The texts of a run, read on a thread of their own a few texts ahead of the
// one being profiled, so that opening and decoding files overlaps profiling
// instead of taking turns with it. The texts come in the order given; memory
// holds at most `aheadTexts` texts and `aheadBytes` of text read ahead,
// besides the one being profiled: a text too large for that is read when it
// is asked for, so that a run of large texts never holds two of them.
class DocumentQueue
{
public:
    // With `hashFiles`, each file's bytes are also hashed (SHA-256, and its
    // part of the corpus's content) as it is read, on the same thread.
    explicit DocumentQueue(const QStringList &paths, int aheadTexts = 32,
                           qint64 aheadBytes = qint64(16) << 20, bool hashFiles = false);
    // Stops reading, after the text being read.
    ~DocumentQueue();
    DocumentQueue(const DocumentQueue &) = delete;
    DocumentQueue &operator=(const DocumentQueue &) = delete;

    // The next text, as get_content gives it; waits for it if need be. The
    // caller no longer holds the texts it took before. What
    // reading it threw (no memory) is thrown here. Past the last text, an
    // error.
    DocumentText next();
    // The SHA-256 of the file of the text next() gave last, in hexadecimal;
    // empty without `hashFiles` or when the file could not be read.
    QByteArray lastSha256() const { return m_lastSha256; }
    // Its part of the corpus's content (CorpusContent), whether or not it
    // could be profiled; empty without `hashFiles`.
    QByteArray lastContent() const { return m_lastContent; }

private:
    void readAll();

    const QStringList m_paths;
    const int m_aheadTexts;
    const qint64 m_aheadBytes;
    const bool m_hashFiles;
    QMutex m_mutex;
    QWaitCondition m_changed;
    struct Read
    {
        DocumentText document;
        QByteArray sha256;
        QByteArray content;
    };
    std::deque<Read> m_ready;
    QByteArray m_lastSha256;
    QByteArray m_lastContent;
    qint64 m_readyBytes = 0;
    int m_taken = 0;
    std::exception_ptr m_failure;
    bool m_stop = false;
    std::unique_ptr<QThread> m_thread;
};
