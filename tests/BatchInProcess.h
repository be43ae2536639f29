// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BatchCommand.h"
#include "ProgramRun.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcessEnvironment>

// lexoria-batch's command line run in this process, as the program runs it,
// with what it prints kept in the run. What a process would start afresh
// is set for the while: the settings at their defaults (before and after),
// the program's version, the working directory and the environment's
// variables given.
inline ProgramRun runBatchInProcess(const QStringList &arguments,
                                    const QString &workingDirectory = QString(),
                                    const QProcessEnvironment &variables = QProcessEnvironment())
{
    QCoreApplication::setApplicationVersion(QStringLiteral(LEXORIA_VERSION));
    const QString wasCurrent = QDir::currentPath();
    if (!workingDirectory.isEmpty() && !QDir::setCurrent(workingDirectory))
        return ProgramRun();
    for (const QString &name : variables.keys())
        qputenv(name.toLocal8Bit().constData(), variables.value(name).toLocal8Bit());
    Settings::restoreDefaults();
    ProgramRun run;
    run.status = runBatchProgram(QStringList {QStringLiteral("lexoria-batch")} + arguments,
                                 BatchStreams(&run.out, &run.err));
    Settings::restoreDefaults();
    for (const QString &name : variables.keys())
        qunsetenv(name.toLocal8Bit().constData());
    QDir::setCurrent(wasCurrent);
    return run;
}
