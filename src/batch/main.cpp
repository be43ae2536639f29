// SPDX-License-Identifier: GPL-3.0-or-later
// lexoria-batch: the window's profiling and statistics from the command line.
#include "BatchCommand.h"
#include "BatchSignals.h"

#include <QCoreApplication>

// Sets the application's identity, hands the arguments to runBatchProgram() and returns its
// status; if a signal was caught by the time that run returns, BatchSignals::endAsSignalled() is
// called first.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmark"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("quillmark.org"));
    QCoreApplication::setApplicationName(QStringLiteral("Lexoria"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LEXORIA_VERSION));

    const int status = runBatchProgram(QCoreApplication::arguments());
    if (BatchSignals::caught() != 0)
        BatchSignals::endAsSignalled();
    return status;
}
