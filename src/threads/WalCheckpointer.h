// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

struct sqlite3;

// Writes a database's write-ahead log back into the database on a thread and
// a connection of its own. SQLite would do it inside the commit that makes
// the log long, on the writer's thread and while holding the shared
// connection: a whole book's rows then wait a further fifth for it, and so
// does everything else that needs the connection meanwhile.
class WalCheckpointer
{
public:
    explicit WalCheckpointer(QByteArray path);
    // A checkpoint under way is finished first.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

    // Asks for a checkpoint soon; the caller does not wait for it.
    void request();
    // Waits for the checkpoint asked for, if any.
    void waitUntilIdle();
    // The thread's connection could not be opened (logged under
    // lexoria.database): the writer had better write the log back itself,
    // or the log would only grow.
    bool failed() const { return m_failed; }

private:
    void run();

    const QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    bool m_requested = false;
    bool m_running = false;
    bool m_ended = false;
    bool m_stopping = false;
    std::atomic<bool> m_failed {false};
    std::unique_ptr<QThread> m_thread; // started by the first request
};
