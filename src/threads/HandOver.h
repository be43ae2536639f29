// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

// Parts of a piece of work handed from the thread that makes them to one
// that uses them while the making goes on.
template <typename Part> class HandOver
{
public:
    void push(Part part)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_parts.push_back(std::move(part));
        }
        m_ready.notify_one();
    }

    // No more parts will come.
    void close()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = true;
        }
        m_ready.notify_one();
    }

    // Waits for the next part; false once all parts have been taken.
    bool next(Part &part)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait(lock, [this] { return m_closed || !m_parts.empty(); });
        if (m_parts.empty())
            return false;
        part = std::move(m_parts.front());
        m_parts.pop_front();
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Part> m_parts;
    bool m_closed = false;
};
