// SPDX-License-Identifier: GPL-3.0-or-later
#include "CreateStatsInputFiles.h"

#include "ProfileScan.h"
#include "SqliteConnection.h"

#include <QSet>
#include <algorithm>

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
    QByteArray path;
    QString name;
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
        QHash<int, FileCounts> files;
        {
            Statement st(con, QStringLiteral("SELECT file_id, file_name, file_path FROM file_ids"));
            while (st.step()) {
                const int file = scan->fileNumber(st.column(0));
                if (file == ProfileScan::none)
                    continue;
                FileCounts &counts = files[file];
                counts.name = st.columnText(1);
                counts.path = QByteArray(st.columnUtf8(2), st.columnBytes(2));
            }
        }
        QVector<FileCounts *> countsOfText(scan->fileCount(), nullptr);
        for (auto it = files.begin(); it != files.end(); ++it)
            countsOfText[it.key()] = &it.value();
        const bool together = scan->textsTogether();
        Distinct types(scan->formCount(), together);
        Distinct posTags(scan->posCount(), together);
        Distinct headwords(scan->headwordCount(), together);
        for (const ProfileScan::Entry &e : scan->entries()) {
            FileCounts *counts = countsOfText.at(e.file);
            if (e.fileOffset <= 0 || !counts)
                continue;
            ++counts->tokens;
            counts->types += types.isNew(e.form, e.file);
            if (e.pos != ProfileScan::none)
                counts->posTags += posTags.isNew(e.pos, e.file);
            if (e.headword != ProfileScan::none)
                counts->headwords += headwords.isNew(e.headword, e.file);
        }

        QVector<const FileCounts *> rows;
        for (const FileCounts &file : qAsConst(files)) {
            if (file.tokens > 0)
                rows.append(&file);
        }
        std::sort(rows.begin(), rows.end(),
                  [](const FileCounts *a, const FileCounts *b) { return a->path < b->path; });

        Statement insert(
            con,
            QStringLiteral("INSERT INTO stats_input_files (file_name, types, tokens, pos_types, "
                           "headword_types, "
                           "type_token_ratio) VALUES (?, ?, ?, ?, ?, PRINTF('%.2f', ?))"));
        for (const FileCounts *file : qAsConst(rows)) {
            insert.bindText(1, file->name);
            insert.bindInt64(2, file->types);
            insert.bindInt64(3, file->tokens);
            insert.bindInt64(4, file->posTags);
            insert.bindInt64(5, file->headwords);
            // (types - 1) * 1.0 / (tokens - 1); SQL gives NULL for a division by zero.
            if (file->tokens > 1)
                insert.bind(6, double(file->types - 1) / double(file->tokens - 1));
            else
                insert.bindNull(6);
            insert.step();
            insert.reset();
        }
        con.exec(QStringLiteral(
            "INSERT INTO stats_input_files (file_name, types, tokens, pos_types, headword_types) "
            "SELECT 'TOTAL', SUM(types), SUM(tokens), SUM(pos_types), SUM(headword_types) "
            "FROM stats_input_files"));
    });
}
