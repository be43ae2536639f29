// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProfileFetch.h"

#include "GetFileProfile.h"
#include "RenderingDocument.h"

#include <QTextDocument>
#include <QThread>
#include <utility>

ProfileFetch::ProfileFetch(SqliteConnection &connection, QObject *parent)
    : QObject(parent)
    , con(connection)
    , objThread(new QThread(this))
{ }

ProfileFetch::~ProfileFetch()
{
    delete m_prebuilt;
    if (objThread->isRunning()) {
        objThread->quit();
        objThread->wait();
    }
}

bool ProfileFetch::isRunning() const
{
    return objThread->isRunning();
}

void ProfileFetch::markOutdated()
{
    if (isRunning())
        m_fetchOutdated = true;
}

void ProfileFetch::markUnfinished()
{
    if (isRunning())
        m_fetchUnfinished = true;
}

QTextDocument *ProfileFetch::takeDocument()
{
    return std::exchange(m_prebuilt, nullptr);
}

void ProfileFetch::start(const QString &path, std::shared_ptr<DocumentBuild> build)
{
    emit signalProgress(-1);
    m_fetchUnfinished = false;
    // The previous thread has finished (the caller's guard); its worker went with it.
    objThread->deleteLater();
    objThread = new QThread(this);
    obj = new GetFileProfile(con);
    connect(objThread, &QThread::finished, obj, &QObject::deleteLater);
    connect(obj, &QObject::destroyed, this, [this](QObject *gone) {
        if (obj == gone)
            obj = nullptr;
    });
    connect(obj, &GetFileProfile::signalFinished, objThread, &QThread::quit);
    if (build) {
        // A document laid out from every row needs no entries.
        obj->beforeRender = [build] { return build->finishedWhole(); };
    }
    connect(
        obj, &GetFileProfile::signalResults, this,
        [this, build](const QVariant &results) {
            if (build) {
                delete m_prebuilt;
                m_prebuilt = build->takeDocument();
                if (build->stream.complete && !m_fetchOutdated)
                    m_counted = build->stream.coverage;
            }
            emit signalRendering(results.value<Rows>());
            m_counted.reset();
        },
        Qt::QueuedConnection);
    connect(
        obj, &GetFileProfile::signalWarning, this,
        [this](const QVariant &warning) {
            m_fetchUnfinished = true;
            emit signalWarning(warning.toString());
        },
        Qt::QueuedConnection);
    obj->moveToThread(objThread);
    GetFileProfile *worker = obj;
    connect(objThread, &QThread::started, worker, [worker, path] { worker->start(path); });
    connect(objThread, &QThread::finished, this, &ProfileFetch::thread_finished);
    objThread->start();
}

void ProfileFetch::thread_finished()
{
    // Full only for a fetch whose text is on screen with its figures.
    const bool outdated = std::exchange(m_fetchOutdated, false);
    const bool unfinished = std::exchange(m_fetchUnfinished, false);
    emit signalProgress(outdated || unfinished ? 0 : 100);
}
