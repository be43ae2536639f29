// SPDX-License-Identifier: GPL-3.0-or-later
#include "CreateStatsCoverage.h"

#include "CreateLevelColorsTable.h"
#include "Levels.h"
#include "ProfileScan.h"
#include "SqliteConnection.h"

#include <QSet>
#include <map>
#include <optional>

void CreateStatsCoverage::create_coverage_stats_table()
{
    inTransaction([this] {
        con.exec(QStringLiteral("DROP TABLE IF EXISTS stats_coverage"));
        con.exec(QStringLiteral(
            "CREATE TABLE stats_coverage (row_id INTEGER PRIMARY KEY, list_name TEXT, level INT, "
            "tokens INT, tokens_per REAL, tokens_agg_per REAL, types INT, types_per REAL, "
            "types_agg_per REAL, headwords INT, headwords_per REAL, headwords_agg_per REAL)"));
    });
}

namespace {

struct LevelGroup
{
    qint64 tokens = 0;
    QSet<int> types;
    QSet<int> headwords;
};

// NULL levels sort first, as in SQL.
using LevelKey = std::optional<qint64>;

QVariant share(qint64 count, qint64 total)
{
    // SQL's division by zero gives NULL, which the format writes as 0.00.
    return total == 0 ? QVariant() : QVariant(double(count) / double(total));
}

} // namespace

void CreateStatsCoverage::populate_coverage_stats_table()
{
    const std::optional<int> off = CreateLevelColorsTable(con).get_out_list_id();

    inTransaction([&] {
        // Each token counts once, at the level its profile row has: a form
        // that stands in two lists, or in a list and the ignore list, is
        // not counted again for every entry it matches, so the total is the
        // corpus's token count.
        QHash<qint64, QString> listNames;
        {
            Statement st(con, QStringLiteral("SELECT list_id, list_name FROM level_lists"));
            while (st.step()) {
                if (!listNames.contains(st.columnInt64(0)))
                    listNames.insert(st.columnInt64(0), st.columnText(1));
            }
        }

        const auto scan = ProfileScan::of(con);
        std::map<LevelKey, LevelGroup> groups;
        qint64 offTokens = 0;
        QSet<int> offTypes;
        for (const ProfileScan::Entry &e : scan->entries()) {
            if (!LevelScheme::isTokenRow(e.fileOffset))
                continue;
            if (off && e.hasLevel && e.level == *off) {
                ++offTokens;
                offTypes.insert(e.form);
                continue;
            }
            LevelGroup &group = groups[e.hasLevel ? LevelKey(e.level) : LevelKey()];
            ++group.tokens;
            group.types.insert(e.form);
            if (e.headword != ProfileScan::none)
                group.headwords.insert(e.headword);
        }

        struct Counts
        {
            qint64 tokens, types, headwords;
        };
        QVector<Counts> counts;
        {
            Statement insert(con,
                             QStringLiteral("INSERT INTO stats_coverage (list_name, level, tokens, "
                                            "types, headwords) VALUES (?, ?, ?, ?, ?)"));
            const auto add = [&](const QVariant &name, const QVariant &level, const Counts &c) {
                insert.bind(1, name);
                // The total row's level is an empty text, which QVariant takes for null.
                if (level.type() == QVariant::String)
                    insert.bindText(2, level.toString());
                else
                    insert.bind(2, level);
                insert.bindInt64(3, c.tokens);
                insert.bindInt64(4, c.types);
                insert.bindInt64(5, c.headwords);
                insert.step();
                insert.reset();
                counts.append(c);
            };
            Counts total {0, 0, 0};
            const auto addCounted
                = [&](const QVariant &name, const QVariant &level, const Counts &c) {
                      add(name, level, c);
                      total.tokens += c.tokens;
                      total.types += c.types;
                      total.headwords += c.headwords;
                  };
            for (const auto &[level, group] : groups) {
                const auto name = level ? listNames.constFind(*level) : listNames.constEnd();
                addCounted(name == listNames.constEnd() ? QVariant() : QVariant(name.value()),
                           level ? QVariant(LevelScheme::shown(*level)) : QVariant(),
                           {group.tokens, group.types.size(), group.headwords.size()});
            }
            addCounted(QStringLiteral("out_of_list"),
                       off ? QVariant(LevelScheme::shown(*off)) : QVariant(),
                       {offTokens, offTypes.size(), offTypes.size()});
            add(QStringLiteral("TOTAL"), QString(), total);
        }

        const Counts &total = counts.last();
        Statement update(
            con,
            QStringLiteral("UPDATE stats_coverage SET tokens_per = PRINTF('%.2f', ?), "
                           "tokens_agg_per = PRINTF('%.2f', ?), types_per = PRINTF('%.2f', ?), "
                           "types_agg_per = PRINTF('%.2f', ?), headwords_per = PRINTF('%.2f', ?), "
                           "headwords_agg_per = PRINTF('%.2f', ?) WHERE row_id = ?"));
        Counts running {0, 0, 0};
        for (int i = 0; i < counts.size(); ++i) {
            const Counts &c = counts.at(i);
            running.tokens += c.tokens;
            running.types += c.types;
            running.headwords += c.headwords;
            const bool last = i == counts.size() - 1;
            if (c.tokens == 0) {
                for (int k = 1; k <= 6; ++k)
                    update.bind(k, 0.0);
            } else {
                update.bind(1, share(c.tokens, total.tokens));
                update.bind(2, last ? QVariant(1.0) : share(running.tokens, total.tokens));
                update.bind(3, share(c.types, total.types));
                update.bind(4, last ? QVariant(1.0) : share(running.types, total.types));
                update.bind(5, share(c.headwords, total.headwords));
                update.bind(6, last ? QVariant(1.0) : share(running.headwords, total.headwords));
            }
            update.bindInt64(7, i + 1);
            update.step();
            update.reset();
        }
    });
}
