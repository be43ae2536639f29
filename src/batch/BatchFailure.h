// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BatchSignals.h"
#include "SqliteConnection.h"

#include <QDir>
#include <QString>
#include <cstdio>

// How a run or a merge of lexoria-batch stops: the failures that end it
// with status 2, a signal's request to stop, and the one way it prints.
namespace BatchFailure {

// A failure that ends the command with status 2; the text says why.
struct Fatal
{
    QString text;
};

// A signal asked the command to stop.
struct Interrupted
{
};

inline void stopIfSignalled()
{
    if (BatchSignals::caught() != 0)
        throw Interrupted {};
}

// One line on the standard error, after the program's name.
inline void printError(const QString &text)
{
    std::fprintf(stderr, "lexoria-batch: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

inline QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A signal interrupts the connection's statement while it is open.
class InterruptWatch
{
public:
    explicit InterruptWatch(SqliteConnection &db) { BatchSignals::interruptOnSignal(db.handle()); }
    ~InterruptWatch() { BatchSignals::interruptOnSignal(nullptr); }
    InterruptWatch(const InterruptWatch &) = delete;
    InterruptWatch &operator=(const InterruptWatch &) = delete;
};

} // namespace BatchFailure
