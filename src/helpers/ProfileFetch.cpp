// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProfileFetch.h"

#include "GetFileProfile.h"
#include "RenderingDocument.h"

#include <QTextDocument>
#include <QThread>
#include <utility>

// Runs each fetch on a new thread with a new worker and brings what it reports back to this
// object's thread through queued calls. start wires the two together; on the thread, the optional
// write runs first and then the worker. Results and warnings arrive here as signals, and
// thread_finished turns the marks gathered meanwhile into the final progress. Laid-out documents
// wait in members until a handler takes them.
ProfileFetch::ProfileFetch(SqliteConnection &connection, QObject *parent)
    : QObject(parent)
    , con(connection)
    , objThread(new QThread(this))
{ }

ProfileFetch::~ProfileFetch()
{
    // Documents nobody took still belong to this object.
    delete m_prebuilt;
    delete m_firstScreen;
    if (objThread->isRunning()) {
        // quit only ends the event loop, so wait lasts until the work in progress on the thread
        // has returned.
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
    // Leaves nullptr behind, so the document has one owner and a second call gives nothing.
    return std::exchange(m_prebuilt, nullptr);
}

QTextDocument *ProfileFetch::takeFirstScreen()
{
    return std::exchange(m_firstScreen, nullptr);
}

void ProfileFetch::start(const QString &path, std::shared_ptr<DocumentBuild> build,
                         std::function<bool()> write)
{
    emit signalProgress(-1);
    m_fetchUnfinished = false;
    // The first fetch gets 1 and its end raises the count to 2, so the next gets 3 and a late
    // first screen carrying 1 is dropped.
    const quint64 generation = ++m_generation;
    if (build) {
        // Called on the layout's thread; the document already belongs to this one.
        build->setFirstScreenReady([this, generation](QTextDocument *document) {
            // The shared holder lets the lambda be copied, and deletes the document if the call is
            // dropped before release.
            auto owned = std::make_shared<std::unique_ptr<QTextDocument>>(document);
            QMetaObject::invokeMethod(
                this,
                [this, generation, owned] {
                    if (generation != m_generation)
                        return;
                    delete m_firstScreen;
                    m_firstScreen = owned->release();
                    emit signalFirstScreen();
                    // Deletes the first screen unless a handler of the signal took it, in which
                    // case this is nullptr.
                    delete takeFirstScreen();
                },
                Qt::QueuedConnection);
        });
    }
    // The previous thread has finished (the caller's guard); its worker went with it.
    objThread->deleteLater();
    objThread = new QThread(this);
    obj = new GetFileProfile(con);
    connect(objThread, &QThread::finished, obj, &QObject::deleteLater);
    // The comparison keeps a late notice from an earlier worker from clearing the pointer to the
    // current one.
    connect(obj, &QObject::destroyed, this, [this](QObject *gone) {
        if (obj == gone)
            obj = nullptr;
    });
    // The QThread object lives on this object's thread, so a finish emitted by the worker is
    // queued behind whatever it sent here before.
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
                // Coverage counted from only some rows, or against replaced level lists, is not
                // offered.
                if (build->stream.complete && !m_fetchOutdated)
                    m_counted = build->stream.coverage;
            }
            emit signalRendering(results.value<Rendering>());
            // Handlers read counted() during the signal; afterwards it would describe an earlier
            // fetch.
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
    // With the worker as context, and moved beforehand, this runs on the new thread, not the
    // GUI's.
    connect(objThread, &QThread::started, worker, [this, worker, path, write] {
        if (write && !write()) {
            // Reaches this object before the end of the thread does.
            QMetaObject::invokeMethod(
                this, [this] { m_fetchUnfinished = true; }, Qt::QueuedConnection);
            // worker->start is skipped here, so the finish that quits the thread has to be sent by
            // hand.
            emit worker->signalFinished();
            return;
        }
        worker->start(path);
    });
    connect(objThread, &QThread::finished, this, &ProfileFetch::thread_finished);
    // Started only after every connection is made, so no signal of the thread or worker is missed.
    objThread->start();
}

void ProfileFetch::thread_finished()
{
    // A first screen still on its way belongs to a fetch that has ended.
    ++m_generation;
    // Full only for a fetch whose text is on screen with its figures.
    const bool outdated = std::exchange(m_fetchOutdated, false);
    // Reading also clears the mark, so it does not carry over into the next fetch.
    const bool unfinished = std::exchange(m_fetchUnfinished, false);
    emit signalProgress(outdated || unfinished ? 0 : 100);
}
