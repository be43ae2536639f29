// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>
#include <csignal>
#include <cstdio>

// Faults the tests set off through the environment: what a run killed
// outright leaves behind, and what a merge makes of a file changed under it.
namespace BatchFaults {

// The renames counted for moved(), and the one that kills (0: none; -1:
// not read yet).
inline int killAfter = -1;
inline int moves = 0;

// Called as a command starts, so that each command of a process (a test's)
// reads the environment as it is then and counts its own renames.
inline void start()
{
    killAfter = qEnvironmentVariableIntValue("LEXORIA_BATCH_FAULT_KILL_AFTER_MOVE");
    moves = 0;
}

// Called after each rename that puts a set of files in place (or back) and
// after each rename of the record kept of them: with
// LEXORIA_BATCH_FAULT_KILL_AFTER_MOVE=K in the environment, the process is
// killed outright right after the K-th, as a power cut would stop it.
inline void moved()
{
    if (killAfter < 0)
        start();
    if (killAfter > 0 && ++moves == killAfter)
        std::raise(SIGKILL);
}

// Called once the merge has opened a shard's file: the tests would
// otherwise have to time another process to change it then. The
// shard's file LEXORIA_BATCH_FAULT_FILE gets the bytes of
// LEXORIA_BATCH_FAULT_BYTES once the merge has opened it (and, when DuckDB
// reads it, checked it), renamed over it when LEXORIA_BATCH_FAULT_HOW is
// "rename", written into it otherwise.
inline void opened(const QString &path)
{
    const QString target = qEnvironmentVariable("LEXORIA_BATCH_FAULT_FILE");
    if (target.isEmpty()
        || QFileInfo(target).canonicalFilePath() != QFileInfo(path).canonicalFilePath())
        return;
    QFile bytes(qEnvironmentVariable("LEXORIA_BATCH_FAULT_BYTES"));
    if (!bytes.open(QIODevice::ReadOnly))
        return;
    const QByteArray replacement = bytes.readAll();
    if (qEnvironmentVariable("LEXORIA_BATCH_FAULT_HOW") == QLatin1String("rename")) {
        const QString next = path + QStringLiteral(".next");
        QFile file(next);
        if (file.open(QIODevice::WriteOnly) && file.write(replacement) == replacement.size()) {
            file.close();
            std::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData());
        }
    } else {
        QFile file(path);
        if (file.open(QIODevice::ReadWrite | QIODevice::Truncate))
            file.write(replacement);
    }
}

} // namespace BatchFaults
