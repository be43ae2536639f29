// SPDX-License-Identifier: GPL-3.0-or-later
#include "InternalError.h"

#include <cstdio>

void InternalError::print(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    // Written at once, so that the line stands before a crash or an abort.
    std::fflush(stdout);
}
