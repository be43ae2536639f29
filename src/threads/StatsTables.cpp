// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatsTables.h"

#include "CreateStatsCoverage.h"
#include "CreateStatsHeadwords.h"
#include "CreateStatsInputFiles.h"
#include "CreateStatsLevelLists.h"
#include "CreateStatsRange.h"
#include "CreateStatsTextLevels.h"
#include "CreateStatsTypes.h"
#include "ProfileScan.h"

#include <memory>

namespace StatsTables {

const QVector<Table> &tables()
{
    static const QVector<Table> all {
        {QStringLiteral("stats_input_files"), QStringLiteral("Input File Stats"),
         QStringLiteral("Filter (file name):"), 1},
        {QStringLiteral("stats_level_lists"), QStringLiteral("Level List Stats"),
         QStringLiteral("Filter (level):"), 2},
        {QStringLiteral("stats_coverage"), QStringLiteral("Coverage Stats"),
         QStringLiteral("Filter (level):"), 2},
        {QStringLiteral("stats_range"), QStringLiteral("Range Stats"),
         QStringLiteral("Filter (range):"), 1},
        {QStringLiteral("stats_types"), QStringLiteral("Input File Type Stats"),
         QStringLiteral("Filter (headword):"), 2},
        {QStringLiteral("stats_headwords"), QStringLiteral("Input File Headword Stats"),
         QStringLiteral("Filter (headword):"), 1},
        {QStringLiteral("stats_text_levels"), QStringLiteral("Text Level Profile"),
         QStringLiteral("Filter (file name):"), 1},
    };
    return all;
}

QStringList build_all(SqliteConnection &con, const std::function<void(const QString &)> &step,
                      const QSet<QString> &skip)
{
    std::vector<std::pair<QString, std::unique_ptr<StatsBuilder>>> builders;
    const auto add = [&](const QString &table, StatsBuilder *builder) {
        if (skip.contains(table)) {
            delete builder;
            return;
        }
        QString text = table;
        for (const Table &t : tables()) {
            if (t.name == table)
                text = t.tabText;
        }
        builders.emplace_back(text, builder);
    };
    add(QStringLiteral("stats_input_files"), new CreateStatsInputFiles(con));
    add(QStringLiteral("stats_level_lists"), new CreateStatsLevelLists(con));
    add(QStringLiteral("stats_coverage"), new CreateStatsCoverage(con));
    add(QStringLiteral("stats_range"), new CreateStatsRange(con));
    add(QStringLiteral("stats_types"), new CreateStatsTypes(con));
    add(QStringLiteral("stats_headwords"), new CreateStatsHeadwords(con));
    add(QStringLiteral("stats_text_levels"), new CreateStatsTextLevels(con));

    QStringList warnings;
    // The builders only read `profile`: one reading serves them all.
    const ProfileScan::Shared scan(con);
    for (auto &[text, builder] : builders) {
        QObject::connect(builder.get(), &StatsBuilder::signalWarning,
                         [&warnings](const QVariant &w) { warnings << w.toString(); });
        if (step)
            step(text);
        builder->start();
    }
    return warnings;
}

} // namespace StatsTables
