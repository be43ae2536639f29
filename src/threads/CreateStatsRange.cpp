// SPDX-License-Identifier: GPL-3.0-or-later
#include "CreateStatsRange.h"

#include "Levels.h"
#include "ProfileScan.h"
#include "SqliteConnection.h"

#include <QSet>
#include <map>

void CreateStatsRange::create_range_stats_table()
{
    inTransaction([this] {
        con.exec(QStringLiteral("DROP TABLE IF EXISTS stats_range"));
        con.exec(QStringLiteral("CREATE TABLE stats_range (row_id INTEGER PRIMARY KEY, "
                                "user_files INT, types INT, headwords INT)"));
    });
}

namespace {

struct FormRange
{
    int range = 0;
    int headword = ProfileScan::none;
    int lastFile = ProfileScan::none;
    // Only needed when a text's rows do not all come together.
    QSet<int> files;
};

} // namespace

void CreateStatsRange::populate_range_stats_table()
{
    inTransaction([&] {
        const auto scan = ProfileScan::of(con);
        QVector<FormRange> forms(scan->formCount());
        const bool together = scan->textsTogether();
        for (const ProfileScan::Entry &e : scan->entries()) {
            if (!LevelScheme::isTokenRow(e.fileOffset))
                continue;
            FormRange &form = forms[e.form];
            if (form.range == 0)
                form.headword = e.headword;
            if (form.range > 0 && form.lastFile == e.file)
                continue;
            form.lastFile = e.file;
            if (together) {
                ++form.range;
            } else {
                form.files.insert(e.file);
                form.range = form.files.size();
            }
        }

        struct RangeCounts
        {
            qint64 types = 0;
            QSet<int> headwords;
        };
        std::map<int, RangeCounts> ranges;
        for (const FormRange &form : qAsConst(forms)) {
            if (form.range == 0)
                continue;
            RangeCounts &range = ranges[form.range];
            ++range.types;
            if (form.headword != ProfileScan::none)
                range.headwords.insert(form.headword);
        }

        Statement insert(
            con,
            QStringLiteral(
                "INSERT INTO stats_range (user_files, types, headwords) VALUES (?, ?, ?)"));
        for (const auto &[range, counts] : ranges) {
            insert.bindInt64(1, range);
            insert.bindInt64(2, counts.types);
            insert.bindInt64(3, counts.headwords.size());
            insert.step();
            insert.reset();
        }
        con.exec(QStringLiteral("INSERT INTO stats_range (user_files, types, headwords) "
                                "SELECT 'TOTAL', SUM(types), SUM(headwords) FROM stats_range"));
    });
}
