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
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

const QString stagingPrefix = QStringLiteral(".lexoria-batch");

// Makes folder and its missing parents; returns an empty text, or why not in
// the system's words (a read-only parent, a file in the way).
QString makeFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return QStringLiteral("a file of that name is in the way");
    std::error_code error;
    std::filesystem::create_directories(
        std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
    if (error && !info.isDir())
        return QString::fromLocal8Bit(error.message().c_str());
    return QString();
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

BatchOutput::BatchOutput(const QString &outDir)
    : m_outDir(outDir)
{ }

BatchOutput::~BatchOutput() = default;

QString BatchOutput::prepare()
{
    const QString problem = makeFolder(m_outDir);
    if (!problem.isEmpty())
        return QStringLiteral("the output folder \"%1\" cannot be made: %2.")
            .arg(native(m_outDir), problem);
    // What runs killed outright left here goes first.
    BatchLeftovers::removeStale(m_outDir, stagingPrefix);
    m_staging
        = std::make_unique<QTemporaryDir>(BatchLeftovers::ownedTemplate(m_outDir, stagingPrefix));
    if (!m_staging->isValid())
        return QStringLiteral("the output folder \"%1\" cannot be written: %2")
            .arg(native(m_outDir), m_staging->errorString());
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

QString BatchOutput::publish()
{
    const QDir out(m_outDir);
    // An earlier shard's manifest goes first: until the new one is in place,
    // the folder holds no shard a merge would take.
    const QString manifest = out.filePath(ShardManifest::fileName());
    if (QFileInfo(manifest).isFile() && !QFile::remove(manifest))
        return QStringLiteral("%1 of an earlier run cannot be removed.").arg(native(manifest));
    for (const QString &name : fileNames()) {
        const QString written = path(name);
        const QString target = out.filePath(name);
        if (QFileInfo::exists(written)) {
            // rename() replaces the target in one step, which QFile::rename does not.
            if (std::rename(QFile::encodeName(written).constData(),
                            QFile::encodeName(target).constData())
                != 0)
                return QStringLiteral("%1: %2").arg(native(target),
                                                    QString::fromLocal8Bit(strerror(errno)));
        } else if (QFileInfo(target).isFile() && !QFile::remove(target)) {
            return QStringLiteral("%1 of an earlier run cannot be removed.").arg(native(target));
        }
    }
    return QString();
}
