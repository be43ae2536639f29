// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatsBuilder.h"

#include "SqliteConnection.h"

#include <QElapsedTimer>
#include <sqlite3.h>

void StatsBuilder::start()
{
    emit signalProgress(0);
    QElapsedTimer timer;
    timer.start();
    createTable();
    populateTable();
    emit signalTime(QStringLiteral("Time taken: "), timer.nsecsElapsed() / 1e9);
}

bool StatsBuilder::inTransaction(const std::function<void()> &steps)
{
    Transaction tx(con);
    try {
        steps();
    } catch (const SqliteError &e) {
        if (e.primaryCode() != SQLITE_ERROR)
            throw;
        if (tx.isActive())
            tx.commit();
        emit signalWarning(dbErrorWarning(e.text()));
        return false;
    }
    tx.commit();
    return true;
}
