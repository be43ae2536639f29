// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace Bench {

// Prints the reason and the usage of every scenario, then exits with status 2.
[[noreturn]] void usage(const QString &why);
// Peak resident memory of this process so far, in MB.
double peakRssMb();
// Prints one compact JSON line.
void printJson(const QJsonObject &object);

// The scenarios; each takes its own arguments and returns the exit status.
int profileScenario(const QStringList &args);

} // namespace Bench
