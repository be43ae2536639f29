// SPDX-License-Identifier: GPL-3.0-or-later
// Prints where the resource folder resolves to, for the installed-layout check.
#include "helper_GetBaseNames.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const GetBaseNames base;
    std::printf("%s %s\n", base.isPackaged() ? "packaged" : "development",
                qPrintable(base.get_resource_path()));
    return 0;
}
