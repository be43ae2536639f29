// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatsTables.h"

#include "CorpusTables.h"
#include "CreateStatsCoverage.h"
#include "CreateStatsHeadwords.h"
#include "CreateStatsInputFiles.h"
#include "CreateStatsLevelLists.h"
#include "CreateStatsRange.h"
#include "CreateStatsTextLevels.h"
#include "CreateStatsTypes.h"
#include "ProfileScan.h"
#include "SqliteConnection.h"
#include "WideTables.h"

#include <memory>

namespace StatsTables {

namespace {

// Rebuilds the statistics from a registry whose entries pair a table's name and viewer texts with
// a function that makes its builder. That function is an instance of this template, so one plain
// pointer type serves every builder class. The rebuild first walks the registry to decide which
// tables to skip, drop or build, then sets up the shared readings of the corpus, and only then
// runs the chosen builders in registry order.
template <typename Builder> std::unique_ptr<StatsBuilder> make(SqliteConnection &con)
{
    return std::make_unique<Builder>(con);
}

} // namespace

const QVector<Table> &tables()
{
    // Entries that end at the builder function keep the defaults of -1 and false, so a
    // double-click in them shows no word in context.
    static const QVector<Table> all {
        {QStringLiteral("stats_input_files"), QStringLiteral("Input File Stats"),
         QStringLiteral("Filter (file name):"), 1, HeaderRule::InputFileCounts, false,
         &make<CreateStatsInputFiles>},
        {QStringLiteral("stats_level_lists"), QStringLiteral("Level List Stats"),
         QStringLiteral("Filter (level):"), 2, HeaderRule::LevelListCounts, false,
         &make<CreateStatsLevelLists>},
        {QStringLiteral("stats_coverage"), QStringLiteral("Coverage Stats"),
         QStringLiteral("Filter (level):"), 2, HeaderRule::CoverageShares, false,
         &make<CreateStatsCoverage>},
        {QStringLiteral("stats_range"), QStringLiteral("Range Stats"),
         QStringLiteral("Filter (range):"), 1, HeaderRule::RangeHeadwords, false,
         &make<CreateStatsRange>},
        {QStringLiteral("stats_types"), QStringLiteral("Input File Type Stats"),
         QStringLiteral("Filter (headword):"), 2, HeaderRule::PerTextColumns, true,
         &make<CreateStatsTypes>, 1, false},
        {QStringLiteral("stats_headwords"), QStringLiteral("Input File Headword Stats"),
         QStringLiteral("Filter (headword):"), 1, HeaderRule::PerTextColumns, true,
         &make<CreateStatsHeadwords>, 1, true},
        {QStringLiteral("stats_text_levels"), QStringLiteral("Text Level Profile"),
         QStringLiteral("Filter (file name):"), 1, HeaderRule::TextLevelShares, false,
         &make<CreateStatsTextLevels>},
    };
    return all;
}

const Table *find(const QString &name)
{
    // The loop variable refers into the static registry, so the address returned stays valid after
    // the call.
    for (const Table &table : tables()) {
        if (table.name == name)
            return &table;
    }
    return nullptr;
}

Outcome build_all(SqliteConnection &con, const std::function<bool(const QString &)> &step,
                  const QSet<QString> &skip)
{
    Outcome outcome;
    // More texts than a table has columns: the tables with a column per text
    // cannot be made, and none of an earlier update may stay to mislead.
    const int texts = WideTables::registeredTexts(con);
    const int most = WideTables::maxTexts(con);
    const bool tooWide = texts > most;
    bool dropped = false;
    std::vector<std::pair<QString, std::unique_ptr<StatsBuilder>>> builders;
    for (const Table &table : tables()) {
        if (skip.contains(table.name))
            continue;
        if (table.wide && tooWide) {
            con.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table.name));
            dropped = true;
            continue;
        }
        builders.emplace_back(table.tabText, table.builder(con));
    }
    // Depends on a table having been dropped, not on the number of texts alone: if `skip` names
    // every wide table, no warning is given.
    if (dropped)
        outcome.warnings << WideTables::tooManyTextsText(texts, most);

    // The builders only read `profile`: one reading, and one counting of
    // the corpus, serves them all.
    const ProfileScan::Shared scan(con);
    CorpusTables::ProfileCorpus::Shared corpus(con);
    for (auto &[text, builder] : builders) {
        // A stop returns a separate outcome, so a warning gathered above is not passed on and
        // `corpus.finish()` is not reached. Tables already built or dropped stay that way unless
        // the caller rolls back.
        if (step && !step(text))
            return Outcome::stopped();
        builder->start();
    }
    corpus.finish();
    return outcome;
}

} // namespace StatsTables
