// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ProfileSettings.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

class SqliteConnection;

// What the statistics tables were built from, and when: kept beside the
// tables, so that the statistics tab can tell whether they still describe
// the texts and lists in use.
namespace StatsStamp {

// Everything a statistics table depends on: the texts and the settings
// that change a figure, which the stamp writes out as the value names them
// (ProfileSettings::keys).
struct Inputs
{
    QStringList texts;
    ProfileSettings settings;

    QStringList levelLists() const { return settings.levelLists(); }
};

struct Stamp
{
    QDateTime built;
    int textCount = 0;
    Inputs inputs;
};

// Replaces the stored stamp; part of the caller's transaction.
void save(SqliteConnection &con, const Stamp &stamp);
// The stored stamp; none before the first update.
std::optional<Stamp> load(SqliteConnection &con);

// What changed between two sets of inputs, in the user's words ("the target
// texts", "the level lists", ...), in a fixed order.
QStringList changes(const Inputs &then, const Inputs &now);

// The line above the statistics tabs. `haveTables`: some table holds rows.
struct Line
{
    QString text;
    bool outOfDate = false;
};
Line describe(const std::optional<Stamp> &stamp, const Inputs &now, bool haveTables);

} // namespace StatsStamp
