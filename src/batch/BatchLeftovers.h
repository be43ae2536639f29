// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLockFile>
#include <QString>
#include <QVector>
#include <memory>

// What a run makes beside its results (the staging folder in the output
// folder, the scratch database's folder in the temporary folder, a --db
// being built) carries the host and process id of its maker in its name,
// PREFIX-HOST-PID-XXXXXX. A run killed outright cannot remove its own; the
// next run that looks in the same folder removes them once that process is
// gone, and never touches another host's or a live process's.
namespace BatchLeftovers {

// A QTemporaryDir or QTemporaryFile template in folder for this process.
QString ownedTemplate(const QString &folder, const QString &prefix);

// Whether the process of that id runs on this host (under any user).
bool running(qint64 pid);

// This host's name as it stands in those names.
QString hostTag();

// A file or folder of folder named from prefix by a process of this host
// that no longer runs.
struct Stale
{
    QString name;
    qint64 pid = 0;
};
QVector<Stale> stale(const QString &folder, const QString &prefix);

// Removes the files and folders of folder named from prefix by a process of
// this host that no longer runs (with the -wal, -shm and -journal files of a
// database so named).
void removeStale(const QString &folder, const QString &prefix);

// A lock file taken for the run: held by it (`lock`), or why not. A lock
// whose process has gone from this host is stale and taken over; one of
// another host is left to its owner.
struct Lock
{
    enum class State { Taken, Held, FolderInTheWay, NotWritable };
    State state = State::NotWritable;
    std::unique_ptr<QLockFile> lock;
    // Who holds it, when it is held and says so.
    bool holderKnown = false;
    qint64 pid = 0;
    QString host;
    QString application;
    bool permissionDenied = false;
    // When it cannot be written: the system's reason, as far as the folder
    // tells it (0 when it does not).
    int error = 0;
};
Lock takeLock(const QString &lockPath);

} // namespace BatchLeftovers
