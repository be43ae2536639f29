// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchOutput.h"

#include "BatchFaults.h"
#include "BatchLeftovers.h"
#include "LongTables.h"
#include "ShardManifest.h"
#include "ShardTables.h"
#include "SkippedTexts.h"
#include "StatsTables.h"
#include "StatsTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

const QString stagingPrefix = QStringLiteral(".lexoria-batch");
// Where publish() moves the earlier set, inside the hidden folder, until the
// new one is in place; no file name of the set.
const QString asideFolder = QStringLiteral("earlier");

// The record of what publish() moves, in the hidden folder, and the file it
// is written in before it takes the record's place.
const QString journalName = QStringLiteral("journal");
const QString journalDraft = QStringLiteral("journal.new");
const QByteArray journalHeading = QByteArrayLiteral("lexoria-batch publishing 1");
// The journal's states: files are being moved in; all of them are in for
// good; they are being moved back.
const QString movingState = QStringLiteral("moving");
const QString publishedState = QStringLiteral("published");
const QString revertingState = QStringLiteral("reverting");

// Makes folder and its missing parents; returns an empty text, or why not in
// the system's words (a read-only parent, a file in the way).
QString makeFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return QStringLiteral("a file of that name is in the way");
    // The system says "File exists" of a link to a place that is not there.
    const QString whole = QDir::cleanPath(folder);
    for (QFileInfo part(whole); !part.exists() && !part.isRoot(); part.setFile(part.path())) {
        if (part.isSymLink())
            return QStringLiteral("%1 a link to \"%2\", which does not exist")
                .arg(part.filePath() == whole
                         ? QStringLiteral("it is")
                         : QStringLiteral("\"%1\" is").arg(native(part.filePath())),
                     native(part.symLinkTarget()));
    }
    std::error_code error;
    std::filesystem::create_directories(
        std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
    if (error && !info.isDir())
        return QString::fromLocal8Bit(error.message().c_str());
    return QString();
}

// The folder and those of its parents that are not there, the innermost
// first.
QStringList missingFolders(const QString &folder)
{
    QStringList missing;
    for (QFileInfo info(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
         !info.exists() && !info.isSymLink() && !info.isRoot(); info.setFile(info.path()))
        missing << info.filePath();
    return missing;
}

// rename() within the output folder's file system; `named` is the path a
// failure names.
QString renamed(const QString &from, const QString &to, const QString &named)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return QStringLiteral("%1: %2").arg(native(named), systemReason(errno));
    BatchFaults::moved();
    return QString();
}

// A file, or a link, is there.
bool there(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The path with its links, "." and ".." resolved as far as its parts exist;
// the parts that do not exist yet are taken as they are written.
QString resolved(const QString &path, int links = 0)
{
    const QFileInfo info(QFileInfo(path).absoluteFilePath());
    if (info.exists())
        return info.canonicalFilePath();
    if (info.isSymLink() && links < 40)
        return resolved(info.symLinkTarget(), links + 1);
    if (info.isRoot() || info.fileName().isEmpty())
        return info.filePath();
    return QDir::cleanPath(resolved(info.path(), links) + QLatin1Char('/') + info.fileName());
}

// What publish() recorded in the hidden folder.
struct Journal
{
    bool read = false;
    QString state;
    QString database;
    QStringList earlier;
    QStringList written;
};

Journal readJournal(const QString &path)
{
    Journal journal;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return journal;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.value(0) != journalHeading)
        return journal;
    for (int i = 1; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty())
            continue;
        const int tab = lines.at(i).indexOf('\t');
        if (tab < 0)
            return journal;
        const QByteArray key = lines.at(i).left(tab);
        const QString value
            = QFile::decodeName(QByteArray::fromPercentEncoding(lines.at(i).mid(tab + 1)));
        if (key == "state")
            journal.state = value;
        else if (key == "database")
            journal.database = value;
        else if (key == "earlier")
            journal.earlier << value;
        else if (key == "new")
            journal.written << value;
        else
            return journal;
    }
    journal.read = journal.state == movingState || journal.state == publishedState
        || journal.state == revertingState;
    return journal;
}

// What became of the hidden folder of a run killed outright.
struct Recovery
{
    enum class Kind {
        Nothing, // no file had moved: the folder goes
        Restored, // the earlier set is back
        Kept, // the new set was all in place
        Left // why it stays where it is
    };
    Kind kind = Kind::Nothing;
    QString reason;
};

Recovery recoverFolder(const QDir &out, const QDir &staging)
{
    using Kind = Recovery::Kind;
    const QDir aside(staging.filePath(asideFolder));
    if (!there(staging.filePath(journalName))) {
        // The record is written before the first move: none has happened,
        // unless the folder is of a version that kept none.
        if (aside.exists()
            && !aside.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System
                              | QDir::NoDotAndDotDot))
            return {Kind::Left, QStringLiteral("there is no record of where they belong")};
        return {};
    }
    const Journal journal = readJournal(staging.filePath(journalName));
    if (!journal.read)
        return {Kind::Left, QStringLiteral("its record of them cannot be read")};
    if (journal.state == publishedState)
        return {Kind::Kept, QString()};
    // Every file moved, and then the --db database: the run had finished
    // but for recording it.
    if (journal.state == movingState && !journal.database.isEmpty() && !there(journal.database)) {
        bool allMoved = true;
        for (const QString &name : journal.earlier)
            allMoved = allMoved && there(aside.filePath(name));
        for (const QString &name : journal.written)
            allMoved = allMoved && !there(staging.filePath(name));
        if (allMoved)
            return {Kind::Kept, QString()};
    }

    // As publish() undoes its moves: the new files go first (the new
    // manifest, moved in last, first of all), the earlier manifest comes
    // back last. A file set aside marks its name as one whose file in the
    // folder, if any, is new; a name with no earlier file whose new file has
    // left the hidden folder is in the folder.
    bool changed = false;
    QString failed;
    for (int i = journal.written.size() - 1; i >= 0 && failed.isEmpty(); --i) {
        const QString &name = journal.written.at(i);
        const bool replaces = journal.earlier.contains(name);
        if (there(staging.filePath(name)) || !there(out.filePath(name))
            || (replaces && !there(aside.filePath(name))))
            continue;
        failed = renamed(out.filePath(name), staging.filePath(name), out.filePath(name));
        changed = changed || failed.isEmpty();
    }
    for (int i = journal.earlier.size() - 1; i >= 0 && failed.isEmpty(); --i) {
        const QString &name = journal.earlier.at(i);
        if (!there(aside.filePath(name)))
            continue;
        failed = renamed(aside.filePath(name), out.filePath(name), out.filePath(name));
        changed = changed || failed.isEmpty();
    }
    if (!failed.isEmpty())
        return {Kind::Left, QStringLiteral("they could not all be put back (%1)").arg(failed)};
    return {changed ? Kind::Restored : Kind::Nothing, QString()};
}

} // namespace

QStringList BatchOutput::fileNames()
{
    QStringList names;
    for (const StatsTables::Table &table : StatsTables::tables())
        names << table.tabText + QStringLiteral(".tsv");
    names << StatsTexts::title() + QStringLiteral(".tsv");
    names << QStringLiteral("results.xlsx");
    names << LongTables::fileNames();
    names << SkippedTexts::fileName();
    for (const QString &table : ShardTables::names())
        names << table + QStringLiteral(".tsv");
    // Last, so that a shard's files stand complete once its manifest does.
    names << ShardManifest::fileName();
    return names;
}

QString BatchOutput::lockFileName()
{
    return stagingPrefix + QStringLiteral(".lock");
}

QString BatchOutput::reservedName(const QString &outDir, const QString &path)
{
    const QFileInfo target(resolved(path));
    if (target.path() != resolved(outDir))
        return QString();
    const QString name = target.fileName();
    return fileNames().contains(name) || name.startsWith(stagingPrefix) ? name : QString();
}

BatchOutput::BatchOutput(const QString &outDir)
    : m_outDir(outDir)
{ }

BatchOutput::~BatchOutput()
{
    m_staging.reset();
    m_lock.reset();
    if (m_published)
        return;
    // Only what is empty: a file someone put there meanwhile stays.
    for (const QString &folder : qAsConst(m_made)) {
        if (QFileInfo(folder).isDir() && !QDir().rmdir(folder))
            break;
    }
}

Outcome BatchOutput::prepare()
{
    m_made = missingFolders(m_outDir);
    const QString problem = makeFolder(m_outDir);
    if (!problem.isEmpty())
        return QStringLiteral("the output folder \"%1\" cannot be made: %2.")
            .arg(native(m_outDir), problem);

    // Held until the end, so that a second run or merge into the folder
    // stops before it writes anything. A lock whose process has gone from
    // this host is stale; one of another host is left to its owner.
    const QString lockPath = QDir(m_outDir).filePath(lockFileName());
    BatchLeftovers::Lock taken = BatchLeftovers::takeLock(lockPath);
    switch (taken.state) {
    case BatchLeftovers::Lock::State::Taken:
        break;
    case BatchLeftovers::Lock::State::FolderInTheWay:
        return QStringLiteral("a folder stands where the lock file \"%1\" of the output folder "
                              "belongs; move it away.")
            .arg(native(lockPath));
    case BatchLeftovers::Lock::State::Held:
        return QStringLiteral("another lexoria-batch run is writing into the output folder "
                              "\"%1\"%2; try again once it has finished, or remove \"%3\" "
                              "if that run is gone.")
            .arg(native(m_outDir),
                 taken.holderKnown
                     ? QStringLiteral(" (process %1 on %2)").arg(taken.pid).arg(taken.host)
                     : QString(),
                 native(lockPath));
    case BatchLeftovers::Lock::State::NotWritable:
        return QStringLiteral("the output folder \"%1\" cannot be written: %2.")
            .arg(native(m_outDir),
                 taken.error != 0             ? systemReason(taken.error)
                     : taken.permissionDenied ? systemReason(EACCES)
                                              : QStringLiteral("its lock file cannot be made"));
    }
    m_lock = std::move(taken.lock);

    // What runs killed outright left here goes first, once the set they
    // were moving in is whole.
    Outcome prepared;
    prepared.warnings = recover();
    m_staging
        = std::make_unique<QTemporaryDir>(BatchLeftovers::ownedTemplate(m_outDir, stagingPrefix));
    if (!m_staging->isValid())
        return QStringLiteral("the output folder \"%1\" cannot be written: %2")
            .arg(native(m_outDir), m_staging->errorString());
    const QString aside = m_staging->filePath(asideFolder);
    if (::mkdir(QFile::encodeName(aside).constData(), 0700) != 0)
        return QStringLiteral("the output folder \"%1\" cannot be written: %2: %3")
            .arg(native(m_outDir), native(aside), systemReason(errno));
    return prepared;
}

QStringList BatchOutput::recoverInterrupted()
{
    // The usual case looks at the folder and takes nothing.
    if (!QFileInfo(m_outDir).isDir() || BatchLeftovers::stale(m_outDir, stagingPrefix).isEmpty())
        return QStringList();
    // A run that holds the folder has done this itself.
    const BatchLeftovers::Lock taken
        = BatchLeftovers::takeLock(QDir(m_outDir).filePath(lockFileName()));
    if (taken.state != BatchLeftovers::Lock::State::Taken)
        return QStringList();
    return recover();
}

QStringList BatchOutput::recover()
{
    QStringList lines;
    const QDir out(m_outDir);
    for (const BatchLeftovers::Stale &left : BatchLeftovers::stale(m_outDir, stagingPrefix)) {
        const QString folder = out.filePath(left.name);
        const QFileInfo info(folder);
        if (!info.isDir() || info.isSymLink()) {
            QFile::remove(folder);
            continue;
        }
        const QString run = QStringLiteral("an interrupted lexoria-batch run (process %1 on %2)")
                                .arg(left.pid)
                                .arg(BatchLeftovers::hostTag());
        const Recovery recovery = recoverFolder(out, QDir(folder));
        switch (recovery.kind) {
        case Recovery::Kind::Nothing:
            break;
        case Recovery::Kind::Restored:
            lines << QStringLiteral("restored the earlier files in \"%1\", which %2 had begun "
                                    "to replace.")
                         .arg(native(m_outDir), run);
            break;
        case Recovery::Kind::Kept:
            lines << QStringLiteral("kept the new files in \"%1\", which %2 had put in place "
                                    "in full.")
                         .arg(native(m_outDir), run);
            break;
        case Recovery::Kind::Left:
            // Whatever it holds of the earlier set stays until someone has
            // looked.
            if (!m_reported.contains(left.name))
                lines << QStringLiteral("warning: \"%1\" is left as it is: %2 set files of the "
                                        "output folder aside in it, and %3; look through it "
                                        "before removing it.")
                             .arg(native(folder), run, recovery.reason);
            m_reported << left.name;
            continue;
        }
        QDir(folder).removeRecursively();
    }
    return lines;
}
QString BatchOutput::path(const QString &name) const
{
    return m_staging->filePath(name);
}

QString BatchOutput::stagingFolder() const
{
    return m_staging->path();
}

Outcome BatchOutput::publish(const QString &database)
{
    const QDir out(m_outDir);
    QStringList earlier;
    QStringList written;
    for (const QString &name : fileNames()) {
        const QFileInfo target(out.filePath(name));
        const bool writes = QFileInfo::exists(path(name));
        // A folder of that name is no file of an earlier run: it stays, and
        // a file written cannot take its place.
        if (target.isDir() && !target.isSymLink()) {
            if (writes)
                return QStringLiteral("%1: %2").arg(native(target.filePath()),
                                                    systemReason(EISDIR));
            continue;
        }
        if (target.exists() || target.isSymLink())
            earlier << name;
        if (writes)
            written << name;
    }
    // An earlier shard's manifest goes first and the new one comes last
    // (fileNames() ends with it): at no moment does the folder hold a
    // manifest beside tables that are not its own.
    if (earlier.removeOne(ShardManifest::fileName()))
        earlier.prepend(ShardManifest::fileName());

    m_earlier = earlier;
    m_written = written;
    m_database = database;
    QString problem = writeJournal(movingState);
    if (!problem.isEmpty())
        return problem;

    const QDir aside(m_staging->filePath(asideFolder));
    const auto move = [&](const QString &from, const QString &to, const QString &named) {
        if (!problem.isEmpty())
            return;
        problem = renamed(from, to, named);
        if (problem.isEmpty())
            m_moved.append({from, to});
    };
    for (const QString &name : qAsConst(earlier))
        move(out.filePath(name), aside.filePath(name), out.filePath(name));
    for (const QString &name : qAsConst(written))
        move(path(name), out.filePath(name), out.filePath(name));
    if (problem.isEmpty()) {
        m_published = true;
        if (database.isEmpty())
            complete();
        return QString();
    }
    const Outcome undone = undoMoves();
    return undone ? problem : QStringLiteral("%1; %2").arg(problem, undone.error);
}

void BatchOutput::complete()
{
    // Should the record stay as it was, the hidden folder still goes at the
    // end; only a run killed before then would have the earlier set back.
    writeJournal(publishedState);
}

Outcome BatchOutput::revert()
{
    if (!m_published)
        return QString();
    m_published = false;
    // Marked first: once a --db database has moved, the moves alone would
    // read as a run that had finished.
    writeJournal(revertingState);
    return undoMoves();
}

QString BatchOutput::writeJournal(const QString &state)
{
    QByteArray text = journalHeading + "\n";
    const auto line = [&text](const char *key, const QString &value) {
        text += key + QByteArray("\t") + QFile::encodeName(value).toPercentEncoding() + '\n';
    };
    line("state", state);
    if (!m_database.isEmpty())
        line("database", QFileInfo(m_database).absoluteFilePath());
    for (const QString &name : qAsConst(m_earlier))
        line("earlier", name);
    for (const QString &name : qAsConst(m_written))
        line("new", name);

    // Written whole and on the disk before it takes the record's place, so
    // that the record is always one state or the next, even after a power
    // cut.
    const QString draft = m_staging->filePath(journalDraft);
    QFile file(draft);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()
        || !file.flush() || ::fsync(file.handle()) != 0)
        return QStringLiteral("%1: %2").arg(
            native(draft),
            file.error() != QFileDevice::NoError ? file.errorString() : systemReason(errno));
    file.close();
    const QString problem = renamed(draft, m_staging->filePath(journalName), draft);
    if (!problem.isEmpty())
        return problem;
    const int folder = ::open(QFile::encodeName(m_staging->path()).constData(), O_RDONLY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return QString();
}

Outcome BatchOutput::undoMoves()
{
    // The new files go back first, the earlier manifest last.
    QString problem;
    while (!m_moved.isEmpty()) {
        const Move move = m_moved.takeLast();
        const QString failed = renamed(move.to, move.from, move.from);
        if (problem.isEmpty())
            problem = failed;
    }
    if (problem.isEmpty())
        return QString();
    // What could not be put back must outlive this run.
    m_staging->setAutoRemove(false);
    return QStringLiteral("the earlier files could not all be put back (%1); what is missing "
                          "is in %2")
        .arg(problem, native(m_staging->filePath(asideFolder)));
}
