// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchOutput.h"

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
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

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
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return QString();
    return QStringLiteral("%1: %2").arg(native(named), systemReason(errno));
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

    // What runs killed outright left here goes first.
    BatchLeftovers::removeStale(m_outDir, stagingPrefix);
    m_staging
        = std::make_unique<QTemporaryDir>(BatchLeftovers::ownedTemplate(m_outDir, stagingPrefix));
    if (!m_staging->isValid())
        return QStringLiteral("the output folder \"%1\" cannot be written: %2")
            .arg(native(m_outDir), m_staging->errorString());
    const QString aside = m_staging->filePath(asideFolder);
    if (::mkdir(QFile::encodeName(aside).constData(), 0700) != 0)
        return QStringLiteral("the output folder \"%1\" cannot be written: %2: %3")
            .arg(native(m_outDir), native(aside), systemReason(errno));
    return QString();
}
QString BatchOutput::path(const QString &name) const
{
    return m_staging->filePath(name);
}

QString BatchOutput::stagingFolder() const
{
    return m_staging->path();
}

Outcome BatchOutput::publish()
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

    const QDir aside(m_staging->filePath(asideFolder));
    QString problem;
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
        return QString();
    }
    const Outcome undone = undoMoves();
    return undone ? problem : QStringLiteral("%1; %2").arg(problem, undone.error);
}

Outcome BatchOutput::revert()
{
    if (!m_published)
        return QString();
    m_published = false;
    return undoMoves();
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
