// SPDX-License-Identifier: GPL-3.0-or-later
#include "CreateStatsTextLevels.h"

#include "CoverageThresholds.h"
#include "CreateLevelColorsTable.h"
#include "Levels.h"
#include "ProfileScan.h"
#include "SqliteConnection.h"
#include "StatsTexts.h"

#include <algorithm>

QString CreateStatsTextLevels::levelColumn(int list)
{
    return QStringLiteral("level_%1_per").arg(LevelScheme::shown(list));
}

int CreateStatsTextLevels::listCount()
{
    const auto levels = LevelScheme::fromOffList(CreateLevelColorsTable(con).get_out_list_id());
    return levels ? levels->lists() : 0;
}

void CreateStatsTextLevels::create_text_levels_stats_table()
{
    const int lists = listCount();
    inTransaction([&] {
        QString columns;
        for (int i = 0; i < lists; ++i)
            columns += QStringLiteral(", %1 REAL").arg(levelColumn(i));
        con.exec(QStringLiteral("DROP TABLE IF EXISTS stats_text_levels"));
        con.exec(QStringLiteral("CREATE TABLE stats_text_levels (row_id INTEGER PRIMARY KEY, "
                                "file_name TEXT, tokens INT%1, ignore_per REAL, "
                                "off_list_per REAL, lists_for_95 INT, lists_for_98 INT)")
                     .arg(columns));
    });
}

namespace {

struct TextCounts
{
    QString name;
    qint64 tokens = 0;
    // Per level: the lists, then the ignore level, then the off-list level.
    QVector<qint64> levels;
};

} // namespace

void CreateStatsTextLevels::populate_text_levels_stats_table()
{
    const LevelScheme levels(listCount());
    const int lists = levels.lists();
    inTransaction([&] {
        const auto scan = ProfileScan::of(con);
        // Every registered text has a row, in the order of the input file
        // table; an empty one has no shares.
        const QVector<StatsTexts::Text> registered = StatsTexts::inColumnOrder(con);
        QVector<TextCounts> texts(registered.size());
        for (int i = 0; i < registered.size(); ++i) {
            texts[i].name = registered.at(i).name;
            texts[i].levels.fill(0, levels.tokenLevels());
        }
        const QVector<int> rowOfText = StatsTexts::indexOfEachText(*scan, registered);
        for (const ProfileScan::Entry &e : scan->entries()) {
            const int row = rowOfText.at(e.file);
            if (!LevelScheme::isTokenRow(e.fileOffset) || row < 0)
                continue;
            TextCounts &current = texts[row];
            ++current.tokens;
            // A row without a level, like one beyond the known levels, counts
            // in the text's tokens only, as in the coverage panel.
            if (e.hasLevel && levels.isTokenLevel(e.level))
                ++current.levels[int(e.level)];
        }

        QVector<const TextCounts *> rows;
        TextCounts total;
        total.levels.fill(0, levels.tokenLevels());
        for (const TextCounts &text : qAsConst(texts)) {
            rows.append(&text);
            total.tokens += text.tokens;
            for (int i = 0; i < levels.tokenLevels(); ++i)
                total.levels[i] += text.levels.at(i);
        }
        total.name = QStringLiteral("TOTAL");
        rows.append(&total);

        QString columns;
        QString values;
        for (int i = 0; i < lists; ++i) {
            columns += levelColumn(i) + QStringLiteral(", ");
            values += QStringLiteral("PRINTF('%.2f', ?), ");
        }
        Statement insert(
            con,
            QStringLiteral("INSERT INTO stats_text_levels (file_name, tokens, %1"
                           "ignore_per, off_list_per, lists_for_95, lists_for_98) "
                           "VALUES (?, ?, %2PRINTF('%.2f', ?), PRINTF('%.2f', ?), ?, ?)")
                .arg(columns, values));
        for (const TextCounts *text : qAsConst(rows)) {
            // An empty text, or the total of an empty corpus, has no shares
            // and no thresholds.
            if (text->tokens == 0) {
                con.query(QStringLiteral("INSERT INTO stats_text_levels (file_name, tokens) "
                                         "VALUES (?, 0)"),
                          {text->name});
                continue;
            }
            int k = 1;
            insert.bindText(k++, text->name);
            insert.bindInt64(k++, text->tokens);
            // The same operations as count * 100.0 / tokens in SQL.
            for (int i = 0; i < levels.tokenLevels(); ++i)
                insert.bind(k++, double(text->levels.at(i)) * 100.0 / double(text->tokens));
            const QVector<qint64> listTokens = text->levels.mid(0, lists);
            for (const int percent :
                 {CoverageThresholds::adequate, CoverageThresholds::comfortable}) {
                const std::optional<int> needed = CoverageThresholds::lists_for(
                    listTokens, text->levels.at(levels.ignore()), text->tokens, percent);
                if (needed)
                    insert.bindInt64(k++, *needed);
                else
                    insert.bindNull(k++);
            }
            insert.step();
            insert.reset();
        }
    });
}
