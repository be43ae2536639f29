// SPDX-License-Identifier: GPL-3.0-or-later
#include "CreateStatsInputFiles.h"

#include "Levels.h"
#include "ProfileScan.h"
#include "SqliteConnection.h"
#include "StatsTexts.h"

#include <QSet>

void CreateStatsInputFiles::create_input_file_stats_table()
{
    inTransaction([this] {
        con.exec(QStringLiteral("DROP TABLE IF EXISTS stats_input_files"));
        con.exec(QStringLiteral("CREATE TABLE stats_input_files (row_id INTEGER PRIMARY KEY, "
                                "file_name TEXT, types INT, tokens INT, pos_types INT, "
                                "headword_types INT, type_token_ratio REAL)"));
    });
}

namespace {

struct FileCounts
{
    qint64 tokens = 0;
    qint64 types = 0;
    qint64 posTags = 0;
    qint64 headwords = 0;
};

// Tells whether a number is new in a text. With each text's rows together
// a mark per number says in which text it was last seen; otherwise a set
// per text remembers them.
class Distinct
{
public:
    Distinct(int numbers, bool together)
        : m_together(together)
    {
        if (together)
            m_lastText.fill(ProfileScan::none, numbers);
    }
    bool isNew(int number, int text)
    {
        if (m_together) {
            int &last = m_lastText[number];
            if (last == text)
                return false;
            last = text;
            return true;
        }
        QSet<int> &seen = m_seen[text];
        const int before = seen.size();
        seen.insert(number);
        return seen.size() != before;
    }

private:
    bool m_together;
    QVector<int> m_lastText;
    QHash<int, QSet<int>> m_seen;
};

} // namespace

void CreateStatsInputFiles::populate_input_file_stats_table()
{
    inTransaction([&] {
        const auto scan = ProfileScan::of(con);
        // Every registered text has a row, an empty one a row of zeros, so
        // that each per-text column of the other tables has its row here.
        const QVector<StatsTexts::Text> texts = StatsTexts::inColumnOrder(con);
        QVector<FileCounts> rows(texts.size());
        const QVector<int> rowOfText = StatsTexts::indexOfEachText(*scan, texts);
        const bool together = scan->textsTogether();
        Distinct types(scan->formCount(), together);
        Distinct posTags(scan->posCount(), together);
        Distinct headwords(scan->headwordCount(), together);
        for (const ProfileScan::Entry &e : scan->entries()) {
            const int row = rowOfText.at(e.file);
            if (!LevelScheme::isTokenRow(e.fileOffset) || row < 0)
                continue;
            FileCounts &counts = rows[row];
            ++counts.tokens;
            counts.types += types.isNew(e.form, e.file);
            if (e.pos != ProfileScan::none)
                counts.posTags += posTags.isNew(e.pos, e.file);
            if (e.headword != ProfileScan::none)
                counts.headwords += headwords.isNew(e.headword, e.file);
        }

        Statement insert(
            con,
            QStringLiteral("INSERT INTO stats_input_files (file_name, types, tokens, pos_types, "
                           "headword_types, "
                           "type_token_ratio) VALUES (?, ?, ?, ?, ?, PRINTF('%.2f', ?))"));
        for (int i = 0; i < rows.size(); ++i) {
            const FileCounts &file = rows.at(i);
            insert.bindText(1, texts.at(i).name);
            insert.bindInt64(2, file.types);
            insert.bindInt64(3, file.tokens);
            insert.bindInt64(4, file.posTags);
            insert.bindInt64(5, file.headwords);
            // (types - 1) * 1.0 / (tokens - 1); SQL gives NULL for a division
            // by zero, and an empty text has no ratio either.
            if (file.tokens > 1)
                insert.bind(6, double(file.types - 1) / double(file.tokens - 1));
            else
                insert.bindNull(6);
            insert.step();
            insert.reset();
        }
        con.exec(QStringLiteral(
            "INSERT INTO stats_input_files (file_name, types, tokens, pos_types, headword_types) "
            "SELECT 'TOTAL', SUM(types), SUM(tokens), SUM(pos_types), SUM(headword_types) "
            "FROM stats_input_files"));
        StatsTexts::store(con, texts);
    });
}
