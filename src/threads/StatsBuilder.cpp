// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatsBuilder.h"

#include "SqliteConnection.h"

#include <QElapsedTimer>

// Times one build, table creation and filling together, and reports the seconds once both steps
// have returned; a thrown error skips that report.
void StatsBuilder::start()
{
    emit signalProgress(0);
    QElapsedTimer timer;
    timer.start();
    createTable();
    populateTable();
    emit signalTime(QStringLiteral("Time taken: "), timer.nsecsElapsed() / 1e9);
}

void StatsBuilder::inTransaction(const std::function<void()> &steps)
{
    Transaction tx(con);
    steps();
    tx.commit();
}
