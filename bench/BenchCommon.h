// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

class SqliteConnection;

namespace Bench {

// The options every scenario on a text takes.
struct Options
{
    QString text;
    QStringList texts;
    std::optional<QStringList> lists;
    std::optional<QString> master;
    std::optional<QString> ignore;
    bool caseSensitive = false;
    int runs = 1;
    QString db;
};

// Reads --text FILE [--lists L1 ...] [--master M] [--ignore I] [--case-sensitive] [--runs N] [--db
// PATH].
Options parse(const QStringList &args, bool textRequired = true);
// Puts the lists of the options (or the defaults) into the settings store,
// builds the ignore set and gives every level a colour.
void applyListOptions(const Options &options);

// Prints the reason and the usage of every scenario, then exits with status 2.
[[noreturn]] void usage(const QString &why);

// Builds the engine's tables on a new database as the window does at start:
// level colours, the registry of TARGET_FILES_PATHS, the level lists and an
// empty profile.
void buildEngineTables(SqliteConnection &db);
// Peak resident memory of this process so far, in MB.
double peakRssMb();
// Prints one compact JSON line.
void printJson(const QJsonObject &object);

// The scenarios; each takes its own arguments and returns the exit status.
int profileScenario(const QStringList &args);
int editorScenario(const QStringList &args);
int windowScenario(const QStringList &args);
int readScenario(const QStringList &args);
int exportScenario(const QStringList &args);
int corpusScenario(const QStringList &args);
int concordanceScenario(const QStringList &args);

} // namespace Bench
