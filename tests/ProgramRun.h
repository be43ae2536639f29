// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A program a test runs to its end: its exit status (-1 when it did not end
// by itself in time, or ended by a signal) and what it wrote.
struct ProgramRun
{
    int status = -1;
    QString err;
    QString out;
};

inline ProgramRun runProgram(const QString &program, const QStringList &arguments,
                             const QProcessEnvironment &environment
                             = QProcessEnvironment::systemEnvironment(),
                             const QString &workingDirectory = QString(), int timeoutMs = 300000)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDirectory);
    process.start();
    ProgramRun run;
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    return run;
}
