// SPDX-License-Identifier: GPL-3.0-or-later
// lexoria-batch: the window's profiling and statistics from the command line.
#include "BatchOptions.h"
#include "BatchRun.h"
#include "BatchSignals.h"
#include "ShardMerge.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmark"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("quillmark.org"));
    QCoreApplication::setApplicationName(QStringLiteral("Lexoria"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LEXORIA_VERSION));

    const BatchParse parsed = parseBatchOptions(QCoreApplication::arguments());
    if (!parsed.options) {
        std::fputs(parsed.output.toLocal8Bit().constData(), parsed.toStdout ? stdout : stderr);
        return parsed.status;
    }
    const int status
        = parsed.options->merge ? runMerge(*parsed.options) : runBatch(*parsed.options);
    if (BatchSignals::caught() != 0)
        BatchSignals::endAsSignalled();
    return status;
}
