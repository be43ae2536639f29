// SPDX-License-Identifier: GPL-3.0-or-later
#include "WalCheckpointer.h"

#include <QLoggingCategory>
#include <sqlite3.h>
#include <utility>

Q_LOGGING_CATEGORY(lcDatabase, "lexoria.database")

WalCheckpointer::WalCheckpointer(QByteArray path)
    : m_path(std::move(path))
{ }

WalCheckpointer::~WalCheckpointer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread)
        m_thread->wait();
}

void WalCheckpointer::request()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requested = true;
        if (!m_thread) {
            m_thread.reset(QThread::create([this] { run(); }));
            m_thread->start();
        }
    }
    m_wake.notify_one();
}

void WalCheckpointer::waitUntilIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return (!m_requested && !m_running) || m_ended; });
}

void WalCheckpointer::run()
{
    sqlite3 *db = nullptr;
    while (true) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_running = false;
            m_idle.notify_all();
            m_wake.wait(lock, [this] { return m_requested || m_stopping; });
            if (m_stopping)
                break;
            m_requested = false;
            m_running = true;
        }
        if (!db) {
            // Only this thread uses the connection.
            const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
            const int rc = sqlite3_open_v2(m_path.constData(), &db, flags, nullptr);
            if (rc != SQLITE_OK) {
                // Nothing is lost (the writer takes the work over), but a
                // programmer looking at a slow window wants to know why.
                qCWarning(lcDatabase,
                          "the log of %s is written back in the commits from now on: "
                          "a connection of its own could not be opened: %s",
                          m_path.constData(), db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
                sqlite3_close_v2(db);
                db = nullptr;
                m_failed = true;
                break;
            }
            // SQLite opens the log with the first read; a checkpoint before
            // that finds none and writes nothing back.
            sqlite3_busy_timeout(db, 1000);
            if (sqlite3_exec(db, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr)
                != SQLITE_OK) {
                sqlite3_close_v2(db);
                db = nullptr;
                continue;
            }
        }
        // Passive: the writer and the readers go on meanwhile; frames still
        // in use are written back at the next request. A checkpoint that
        // fails leaves the log as it was, which loses nothing.
        sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    sqlite3_close_v2(db);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ended = true;
    m_idle.notify_all();
}
