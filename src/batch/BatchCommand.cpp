// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchCommand.h"

#include "BatchFaults.h"
#include "BatchLeftovers.h"
#include "BatchRun.h"
#include "BatchSignals.h"
#include "ShardMerge.h"
#include "SqliteConnection.h"
#include "StatsTableText.h"
#include "TableExport.h"

#include <QDir>
#include <new>

using namespace BatchFailure;

BatchCommand::BatchCommand(const BatchOptions &options, const BatchStreams &streams,
                           const QString &what)
    : o(options)
    , m_streams(streams)
    , m_what(what)
{ }

// Covers a command destroyed without execute() having run; after execute() the members are already
// empty, and resetting them again does nothing.
BatchCommand::~BatchCommand()
{
    releaseAll();
}

// Runs perform() and turns its exceptions into an exit status: 2 for a failure, otherwise
// m_status. The inner try only adds the database's path to an SqliteError; the outer one collects
// the text to print. Interrupted leaves that text empty, so nothing is printed for it.
int BatchCommand::execute()
{
    BatchSignals::install();
    BatchFaults::start();
    m_progress.emplace(BatchProgress::modeFor(o.quiet, m_streams), m_streams);
    bool failed = true;
    QString failure;
    try {
        try {
            perform();
            failed = false;
        } catch (const SqliteError &e) {
            // "Disk full" is no help without the disk.
            if (!m_shownDatabase.isEmpty())
                throw Fatal {QStringLiteral("the working database \"%1\" failed: %2")
                                 .arg(native(m_shownDatabase), e.text())};
            // Leaves the inner try with no path known, and is caught by the outer SqliteError
            // handler below.
            throw;
        }
    } catch (const Fatal &f) {
        failure = f.text;
    } catch (const SqliteError &e) {
        failure = QStringLiteral("the working database failed: %1").arg(e.text());
    } catch (const Interrupted &) {
    } catch (const std::bad_alloc &) {
        // The scratch files go below, as on any other failure.
        failure = QStringLiteral("there is not enough memory for this %1.").arg(m_what);
    }
    // Runs on success and failure alike, so the database is closed and the scratch folder gone
    // before the last message appears.
    releaseAll();
    if (failed) {
        // A failure that follows a signal is the signal's doing.
        if (BatchSignals::caught() == 0 && !failure.isEmpty())
            printError(failure);
        return 2;
    }
    // Goes to m_progress directly, since step() would look for a signal again, outside the try
    // that handles exceptions.
    m_progress->step(doneText(m_status));
    return m_status;
}

// The order matters: the watch refers to the connection and goes before it, and the connection is
// closed before QTemporaryDir deletes the folder that may hold its file.
void BatchCommand::releaseAll()
{
    release();
    m_watch.reset();
    m_db.reset();
    m_scratch.reset();
    m_output.reset();
}

// The signal check comes first, so a caught signal ends the command between two steps, before the
// next one is announced.
void BatchCommand::step(const QString &text)
{
    stopIfSignalled();
    m_progress->step(text);
}

// Creates m_output, so it must come before prepareOutput, writeTable, writeSkipped and publish,
// which all use it. What was recovered is printed but does not fail the command.
void BatchCommand::recoverOutput()
{
    // A command killed outright while it moved its files in has the folder
    // put back whole first, whatever becomes of this one.
    m_output.emplace(o.outDir);
    for (const QString &line : m_output->recoverInterrupted())
        printError(line);
}

// Warnings are printed even when the preparation failed, ahead of the error that ends the command.
void BatchCommand::prepareOutput()
{
    const Outcome prepared = m_output->prepare();
    for (const QString &line : prepared.warnings)
        printError(line);
    if (!prepared)
        throw Fatal {prepared.error};
}

// The folder is made on the first call and shared by later ones. With needed false a failure to
// create it is let through, and the path returned is then empty.
QString BatchCommand::scratchFolder(bool needed)
{
    // Named after this process, so that a later command removes it if this
    // one is killed outright.
    const QString prefix = QStringLiteral("lexoria-batch");
    if (!m_scratch)
        m_scratch = std::make_unique<QTemporaryDir>(
            BatchLeftovers::ownedTemplate(QDir::tempPath(), prefix));
    if (needed && !m_scratch->isValid())
        throw Fatal {QStringLiteral("no temporary folder for the working database: %1")
                         .arg(m_scratch->errorString())};
    BatchLeftovers::removeStale(QDir::tempPath(), prefix);
    return m_scratch->path();
}

SqliteConnection &BatchCommand::openDatabase(const QString &path, bool scratch,
                                             const QString &shownPath,
                                             SqliteConnection::LogWriteBack logWriteBack)
{
    // Set before the connection is opened, so that execute() can name the database when opening
    // fails. It is the path for messages and may differ from the one opened.
    m_shownDatabase = shownPath;
    // Registered before SQLite can create the file, so a signal during the opening is covered as
    // well.
    BatchSignals::removeOnSignal(path);
    m_db = std::make_unique<SqliteConnection>(path, logWriteBack);
    m_watch = std::make_unique<InterruptWatch>(*m_db);
    // A scratch database need not outlive a crash; each commit then costs
    // no wait for the disk.
    if (scratch)
        m_db->exec(QStringLiteral("PRAGMA synchronous = OFF"));
    // The reference holds only until publish() is given a database or releaseAll() runs, as both
    // destroy the connection.
    return *m_db;
}

void BatchCommand::checkWritten(const Outcome &written, const QString &what)
{
    if (!written)
        throw Fatal {QStringLiteral("%1 could not be written: %2").arg(what, written.error)};
}

// error() returns an Outcome that tests true when nothing went wrong, so the negated test is the
// failing case.
void BatchCommand::checkKept(const CorpusTables::Counts &counts)
{
    if (!counts.error())
        throw Fatal {QStringLiteral("the rows of the long tables could not be kept: %1")
                         .arg(counts.error().error)};
}

// Given rows are written as they are; with a null pointer the table is read from m_db, which must
// still be open, so such calls belong before publish() with a database.
void BatchCommand::writeTable(const QString &table, const QString &title,
                              const QList<QStringList> *rows)
{
    const QString name = title + QStringLiteral(".tsv");
    step(QStringLiteral("Writing %1").arg(name));
    const QString path = m_output->path(name);
    checkWritten(rows ? TableExport::writeTsv(path, *rows)
                      : StatsTableText::writeTsv(*m_db, table, path),
                 QStringLiteral("the table"));
}

// With nothing skipped no file is written, so the list's presence in the output tells that texts
// were left out.
void BatchCommand::writeSkipped(const QVector<SkippedTexts::Text> &skipped)
{
    if (skipped.isEmpty())
        return;
    step(QStringLiteral("Writing %1").arg(SkippedTexts::fileName()));
    checkWritten(SkippedTexts::write(m_output->path(SkippedTexts::fileName()), skipped),
                 QStringLiteral("the list of skipped texts"));
}

// Only prints; the status and the run itself are left as they are.
void BatchCommand::reportSkipped(const QVector<SkippedTexts::Text> &skipped) const
{
    for (const SkippedTexts::Text &text : skipped)
        printError(QStringLiteral("could not read %1, which is left out of every table: %2")
                       .arg(native(text.path), text.reason));
}

void BatchCommand::publish(const QString &database)
{
    step(QStringLiteral("Moving the files into %1").arg(native(o.outDir)));
    // A database that moves onto its path is closed first.
    if (!database.isEmpty()) {
        // The watch goes first because it refers to the connection. With an empty path both are
        // kept, and the connection stays open until releaseAll().
        m_watch.reset();
        m_db.reset();
    }
    const Outcome published = m_output->publish(database);
    if (!published)
        throw Fatal {
            QStringLiteral("the files could not be moved into place: %1").arg(published.error)};
}

// Without options the parse has already settled the outcome: its text goes to the stream it chose
// and its status is returned, and no command is started.
int runBatchProgram(const QStringList &arguments, const BatchStreams &streams)
{
    const BatchParse parsed = parseBatchOptions(arguments);
    if (!parsed.options) {
        if (parsed.toStdout)
            streams.out(parsed.output);
        else
            streams.err(parsed.output);
        return parsed.status;
    }
    return parsed.options->merge ? runMerge(*parsed.options, streams)
                                 : runBatch(*parsed.options, streams);
}
