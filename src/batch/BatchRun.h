// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BatchOptions.h"
#include "BatchStreams.h"

// One run of the batch program: settings, lists, texts, statistics and files.
// Returns the exit status: 0 when everything was written, 1 when some texts
// or folders could not be read (the rest is written), 2 when nothing could be done (bad inputs,
// settings, lists, token definition, output folder or working database); the output folder is then
// left as it was. After SIGINT or SIGTERM it returns once its temporary files are gone, and the
// caller ends as the signal would have. Prints through `streams`.
int runBatch(const BatchOptions &options, const BatchStreams &streams = BatchStreams());
