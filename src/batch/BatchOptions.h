// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the command line asks for. Values that were not given stay empty, so
// that the settings file and the built-in defaults keep theirs.
struct BatchOptions
{
    enum class Format { Tsv, Xlsx, Both };
    enum class Engine { Sqlite, DuckDb };

    std::optional<QString> settingsFile;
    std::optional<QStringList> lists; // given but empty: no level list
    std::optional<QString> master; // empty: no master list
    std::optional<QString> ignore; // empty: no ignore list
    bool caseSensitive = false;
    std::optional<QString> tokenDefinition;
    QString outDir;
    Format format = Format::Tsv;
    bool longTables = false;
    QString db;
    bool replaceDb = false; // an existing database at db may be replaced
    bool quiet = false;
    // --shard K/N: the K-th of N slices of the texts in full path order.
    int shard = 0; // 0: the whole corpus
    int shards = 0;
    QStringList inputs; // texts and folders, in the order given; shards' folders to merge
    // --merge OUT: the shards' folders in `inputs` merged into outDir.
    bool merge = false;
    Engine engine = Engine::Sqlite;
    QString duckdbFolder; // empty: the one beside the program's resources
};

// The outcome of reading the command line: options, or the exit status and
// the text to print (help and version to standard output, usage errors to
// standard error).
struct BatchParse
{
    std::optional<BatchOptions> options;
    int status = 0;
    QString output;
    bool toStdout = false;
};

// `arguments` as QCoreApplication::arguments() gives them, the program first.
// "--lists" and "--lists=FILE" take every argument after them up to the next
// option (or "--").
BatchParse parseBatchOptions(const QStringList &arguments);
