// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QVariant>
#include <functional>

class SqliteConnection;

// Shared shape of the statistics builders: made on the main connection for
// one update, `start` drops and creates the builder's table and then fills
// it. A generic SQL error ends the transaction it happens in with a warning
// and commits the steps done before it; any other database error (full
// disk, I/O, busy) rolls that transaction back and is thrown to the caller.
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
    void signalWarning(const QVariant &warning);
    void signalTime(const QString &text, double seconds);
    // Declared for the common shape; the builders never emit it.
    void signalResults(const QVariant &results);

protected:
    virtual void createTable() = 0;
    virtual void populateTable() = 0;
    // Runs the steps in one transaction as told above; false after a warning.
    bool inTransaction(const std::function<void()> &steps);
};

// The text the warning of a generic SQL error begins with.
inline QString dbErrorWarning(const QString &message)
{
    return QStringLiteral("Warning (db error): ") + message;
}
