// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

struct sqlite3;

// SIGINT and SIGTERM end a run cleanly: the working database given here is
// unlinked at once, a running SQLite statement is interrupted, and the run
// stops at its next step, where the caller removes what it made and ends
// as the signal would have.
namespace BatchSignals {

// Catches SIGINT and SIGTERM from now on, nothing caught yet.
void install();
// The temporary database whose files are unlinked on a signal; empty for none.
void removeOnSignal(const QString &dbPath);
// The connection whose statement a signal interrupts; null for none.
void interruptOnSignal(sqlite3 *db);
// The signal caught, or 0.
int caught();
// Ends the process with the default action of the signal caught.
[[noreturn]] void endAsSignalled();

} // namespace BatchSignals
