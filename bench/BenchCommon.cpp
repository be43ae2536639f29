// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchCommon.h"

#include <QFile>
#include <QJsonDocument>
#include <cstdio>
#include <cstdlib>

namespace Bench {

void usage(const QString &why)
{
    std::fprintf(stderr,
                 "%s\nusage:\n"
                 "  lexoria-bench profile --text FILE [--lists L1 L2 ...] [--master M] [--ignore I]\n"
                 "                        [--case-sensitive] [--runs N] [--db PATH]\n",
                 qPrintable(why));
    std::exit(2);
}

double peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

void printJson(const QJsonObject &object)
{
    std::printf("%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

} // namespace Bench
