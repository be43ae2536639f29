// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>

class SqliteConnection;

// Shared shape of the engine objects: made for one use on the shared
// connection, reporting progress, time and the end of each operation.
class EngineObject : public QObject
{
    Q_OBJECT
public:
    explicit EngineObject(SqliteConnection &db, QObject *parent = nullptr)
        : QObject(parent)
        , m_db(db)
    { }

signals:
    void signalFinished();
    void signalProgress(int value);
    void signalTime(const QString &text, double seconds);

protected:
    // Emits progress 0 when made, the time taken and finished when it goes away.
    class Report
    {
    public:
        explicit Report(EngineObject *owner)
            : m_owner(owner)
        {
            emit m_owner->signalProgress(0);
            m_timer.start();
        }
        ~Report()
        {
            emit m_owner->signalTime(QStringLiteral("Time taken: "), m_timer.nsecsElapsed() / 1e9);
            emit m_owner->signalFinished();
        }

    private:
        EngineObject *m_owner;
        QElapsedTimer m_timer;
    };

    SqliteConnection &m_db;
};
