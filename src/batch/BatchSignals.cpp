// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchSignals.h"

#include <QFile>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

namespace BatchSignals {

namespace {

volatile std::sig_atomic_t caughtSignal = 0;
std::atomic<sqlite3 *> watched {nullptr};
// Written before the handlers can use them, read only by the handler.
constexpr int maxPath = 4096;
char dbFiles[3][maxPath + 8];
std::atomic<bool> haveDbFiles {false};

extern "C" void onSignal(int sig)
{
    if (caughtSignal != 0) {
        // A second signal: the user will not wait for the cleaning.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    caughtSignal = sig;
    if (haveDbFiles.load()) {
        for (const char *path : dbFiles)
            unlink(path);
    }
    // SQLite's own shell interrupts from its signal handler the same way.
    if (sqlite3 *db = watched.load())
        sqlite3_interrupt(db);
}

} // namespace

void install()
{
    // Each command of a process (a test's) starts with nothing caught and
    // nothing to remove.
    caughtSignal = 0;
    haveDbFiles = false;
    watched = nullptr;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void removeOnSignal(const QString &dbPath)
{
    haveDbFiles = false;
    const QByteArray path = QFile::encodeName(dbPath);
    if (path.isEmpty() || path.size() > maxPath)
        return;
    const char *suffixes[] = {"", "-wal", "-shm"};
    for (int i = 0; i < 3; ++i) {
        std::strcpy(dbFiles[i], path.constData());
        std::strcat(dbFiles[i], suffixes[i]);
    }
    haveDbFiles = true;
}

void interruptOnSignal(sqlite3 *db)
{
    watched = db;
}

int caught()
{
    return caughtSignal;
}

void endAsSignalled()
{
    const int sig = caughtSignal;
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    std::_Exit(128 + sig);
}

} // namespace BatchSignals
