// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QVariant>
#include <functional>

class SqliteConnection;

// Shared shape of the statistics builders: made on the main connection for
// one update, `start` drops and creates the builder's table and then fills
// it. Any database error rolls back the step it happens in and is thrown to
// the caller, which runs the whole update in one transaction: a failed
// update leaves every table as it was, never half of them new.
class StatsBuilder : public QObject
{
    Q_OBJECT
public:
    explicit StatsBuilder(SqliteConnection &con, QObject *parent = nullptr)
        : QObject(parent)
        , con(con)
    { }

    // Runs to the end in the caller's thread.
    void start();

    SqliteConnection &con;

signals:
    // Declared for the common shape; the builders never emit it.
    void signalFinished();
    void signalProgress(int value);
    // Declared for the common shape; database errors are thrown instead.
    void signalWarning(const QVariant &warning);
    void signalTime(const QString &text, double seconds);
    // Declared for the common shape; the builders never emit it.
    void signalResults(const QVariant &results);

protected:
    virtual void createTable() = 0;
    virtual void populateTable() = 0;
    // Runs the steps in one transaction (a savepoint of the update's).
    void inTransaction(const std::function<void()> &steps);
};
