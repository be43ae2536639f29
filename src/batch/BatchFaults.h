// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <csignal>

// Faults the tests set off to see what a run killed outright leaves behind.
namespace BatchFaults {

// Called after each rename that puts a set of files in place (or back) and
// after each rename of the record kept of them: with
// LEXORIA_BATCH_FAULT_KILL_AFTER_MOVE=K in the environment, the process is
// killed outright right after the K-th, as a power cut would stop it.
inline void moved()
{
    static const int killAfter
        = qEnvironmentVariableIntValue("LEXORIA_BATCH_FAULT_KILL_AFTER_MOVE");
    static int moves = 0;
    if (killAfter > 0 && ++moves == killAfter)
        std::raise(SIGKILL);
}

} // namespace BatchFaults
