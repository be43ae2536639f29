// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BatchFailure.h"
#include "BatchOptions.h"
#include "BatchOutput.h"
#include "BatchProgress.h"
#include "BatchStreams.h"
#include "CorpusTables.h"
#include "Outcome.h"
#include "SkippedTexts.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

class SqliteConnection;

// What every command of lexoria-batch (a run, a merge) does the same way:
// it stops on a signal, tells its progress, locks and fills its output
// folder all at once, works in a scratch database of its own, lists the
// texts it left out in Skipped.tsv, prints through its streams and ends with
// one of the exit statuses. A command supplies perform(), which makes what
// it produces, throwing BatchFailure::Fatal for a failure and
// BatchFailure::Interrupted for a signal; execute() turns those into the
// status and the messages, once everything the command made is gone.
class BatchCommand
{
public:
    virtual ~BatchCommand();
    BatchCommand(const BatchCommand &) = delete;
    BatchCommand &operator=(const BatchCommand &) = delete;

    // 0 when everything was written, 1 when something was left out (the
    // rest is written), 2 when nothing could be done: the output folder is
    // then as it was. After SIGINT or SIGTERM it returns once the command's
    // temporary files are gone, and the caller ends as the signal would have.
    int execute();

    // For the command's steps: stops the command unless `written`
    // succeeded ("<what> could not be written: <why>"), or when the rows of
    // the long tables could not be kept.
    static void checkWritten(const Outcome &written, const QString &what);
    static void checkKept(const CorpusTables::Counts &counts);

protected:
    // `what` names the command in the message of a lack of memory.
    BatchCommand(const BatchOptions &options, const BatchStreams &streams, const QString &what);

    // Makes what the command produces.
    virtual void perform() = 0;
    // The last line of progress of a command that ran to its end.
    virtual QString doneText(int status) const = 0;
    // Drops what the command keeps that uses the working database, before
    // the database, the scratch folder and the output folder go.
    virtual void release() { }

    void printError(const QString &text) const { m_streams.error(text); }
    // A step of its own, once no signal has asked the command to stop.
    void step(const QString &text);
    BatchProgress &progress() { return *m_progress; }
    // The status becomes 1: something was left out.
    void leftSomethingOut() { m_status = 1; }

    // The output folder: first put back whole when a command killed
    // outright left it half moved in, then locked and prepared for the files.
    void recoverOutput();
    void prepareOutput();
    BatchOutput &output() { return *m_output; }

    // The working database at `path`, which a signal removes; a scratch one
    // (`scratch`) need not outlive a crash. `shownPath`, when given, names
    // the database in the message of its failure.
    SqliteConnection &openDatabase(const QString &path, bool scratch,
                                   const QString &shownPath = QString(),
                                   SqliteConnection::LogWriteBack logWriteBack
                                   = SqliteConnection::LogWriteBack::OnItsOwnThread);
    SqliteConnection &database() { return *m_db; }
    // The command's own temporary folder, made when first asked for, which
    // goes with the command; those of commands killed outright go now. Stops
    // the command when it cannot be made and is `needed`.
    QString scratchFolder(bool needed = true);

    // A table of the working database into its TSV file, from its rows when
    // given.
    void writeTable(const QString &table, const QString &title,
                    const QList<QStringList> *rows = nullptr);
    // Skipped.tsv, when some texts were left out.
    void writeSkipped(const QVector<SkippedTexts::Text> &skipped);
    // One line on the error stream for each text left out.
    void reportSkipped(const QVector<SkippedTexts::Text> &skipped) const;
    // Moves the files written into the output folder, all at once;
    // `database` is a kept database's build file, whose connection is closed
    // first and which the caller then moves onto its path.
    void publish(const QString &database = QString());

    const BatchOptions &o;

private:
    // What the command made, the last made first.
    void releaseAll();

    const BatchStreams &m_streams;
    QString m_what;
    int m_status = 0;
    std::optional<BatchProgress> m_progress;
    std::optional<BatchOutput> m_output;
    std::unique_ptr<QTemporaryDir> m_scratch;
    QString m_shownDatabase;
    std::unique_ptr<SqliteConnection> m_db;
    std::unique_ptr<BatchFailure::InterruptWatch> m_watch;
};

// The program's command line, read and run: help, version and usage errors
// printed, a run or a merge performed. Returns the exit status.
int runBatchProgram(const QStringList &arguments, const BatchStreams &streams = BatchStreams());
