// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BatchSignals.h"
#include "SqliteConnection.h"

#include <QDir>
#include <QString>

// How the steps of a command of lexoria-batch (a run, a merge) stop it: the
// failures that end it with status 2 and a signal's request to stop. They
// are thrown by the steps, from however deep, and caught only by
// BatchCommand::execute(), which prints a failure's text, removes what the
// command made and returns the status: none leaves the command.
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
