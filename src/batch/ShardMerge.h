// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BatchOptions.h"
#include "BatchStreams.h"

// `lexoria-batch --merge OUT SHARD_DIR...`: the folders of --shard 1/N ...
// N/N put together into the files one run over the whole corpus writes with
// --long (but for the two tables with a column per text, which that run
// writes only when SQLite's column limit lets it). The corpus tables come
// from the same SQL and the same writers as that run's, run by SQLite or, for
// --engine duckdb, by DuckDB for Node.
//
// The shards are checked first: each must be a finished shard, all of one
// corpus and settings (their manifests agree), each of 1 ... N given once.
// Returns 0 when the files are in place, 2 when the shards are refused or the
// merge failed (OUT is then left as it was, and not made when it was
// missing). After SIGINT or SIGTERM it returns once its temporary files are
// gone, and the caller ends as the signal would have. Prints through
// `streams`.
int runMerge(const BatchOptions &options, const BatchStreams &streams = BatchStreams());
