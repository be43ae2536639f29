// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CreateProfileTable.h"
#include "RenderingStream.h"
#include "SqliteConnection.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class DocumentBuild;
class GetFileProfile;
class QTextDocument;
class QThread;

// The file profiler's rendering fetch: one worker thread at a time, made
// anew for every fetch, and what the end of a fetch means for the progress
// shown. It draws nothing; the profiler shows what it reports. The results
// and the end of the thread reach it on its own (the GUI) thread.
class ProfileFetch : public QObject
{
    Q_OBJECT
public:
    explicit ProfileFetch(SqliteConnection &con, QObject *parent = nullptr);
    // A fetch still running reads through the connection: it is waited for.
    ~ProfileFetch() override;

    // Whether the thread of the latest fetch is running.
    bool isRunning() const;

    // Fetches the rendering of the text registered under the path. `build`,
    // when given, is the editor's next document, laid out while the text's
    // rows were written; when it holds every row no entries are read. The
    // caller makes sure that no fetch is running. `write`, when given, runs
    // first on the fetch's thread and writes the text's rows (feeding
    // `build`), so that the GUI thread stays free meanwhile; when it returns
    // false the text was not profiled and the fetch ends without a rendering.
    void start(const QString &path, std::shared_ptr<DocumentBuild> build,
               std::function<bool()> write = {});

    // The level lists changed while a fetch runs: its rendering was made
    // against the old ones. Nothing happens when no fetch runs.
    void markOutdated();
    // The fetch running ends work that was stopped, so its progress ends
    // empty. Nothing happens when no fetch runs.
    void markUnfinished();

    // While signalRendering is handled: whether the rendering was made
    // against level lists since replaced.
    bool isOutdated() const { return m_fetchOutdated; }
    // While signalRendering is handled: the coverage counted while the
    // text's rows were written, when every row was and the lists are still
    // those it was counted with.
    const std::optional<CoverageStats> &counted() const { return m_counted; }
    // The document laid out for the rendering that arrived, or nullptr;
    // the caller owns it.
    QTextDocument *takeDocument();
    // While signalFirstScreen is handled: the start of the document being
    // laid out, or nullptr; the caller owns it.
    QTextDocument *takeFirstScreen();

signals:
    // -1 when a fetch starts; once its thread has finished, 100, or 0 when
    // the fetch failed, was outdated or ended work that was stopped.
    void signalProgress(int value);
    // The rendering's entries (none when the document holds the text).
    void signalRendering(const Rendering &rendering);
    void signalWarning(const QString &text);
    // The first screen of the document being laid out is ready
    // (takeFirstScreen); the whole of it comes with signalRendering.
    void signalFirstScreen();

private:
    void thread_finished();

    SqliteConnection &con;
    // The thread and worker of the latest fetch; a fresh thread that is
    // never started before the first.
    QThread *objThread;
    GetFileProfile *obj = nullptr;
    bool m_fetchOutdated = false;
    // The fetch failed, or ends work that was stopped.
    bool m_fetchUnfinished = false;
    QTextDocument *m_prebuilt = nullptr;
    QTextDocument *m_firstScreen = nullptr;
    // Counts the fetches, so that a first screen of an earlier one is dropped.
    quint64 m_generation = 0;
    std::optional<CoverageStats> m_counted;
};
