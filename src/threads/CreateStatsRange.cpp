// SPDX-License-Identifier: GPL-3.0-or-later
#include "CreateStatsRange.h"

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
    QSet<int> files;
    int headword = ProfileScan::none;
    int lastFile = ProfileScan::none;
};

} // namespace

void CreateStatsRange::populate_range_stats_table()
{
    inTransaction([&] {
        const auto scan = ProfileScan::of(con);
        QVector<FormRange> forms;
        for (const ProfileScan::Entry &e : scan->entries()) {
            if (e.fileOffset == 0)
                continue;
            if (e.form >= forms.size())
                forms.resize(e.form + 1);
            FormRange &form = forms[e.form];
            if (form.files.isEmpty())
                form.headword = e.headword;
            // Most of a form's tokens in a text come one after the other.
            if (form.files.isEmpty() || form.lastFile != e.file) {
                form.files.insert(e.file);
                form.lastFile = e.file;
            }
        }

        struct RangeCounts
        {
            qint64 types = 0;
            QSet<int> headwords;
        };
        std::map<int, RangeCounts> ranges;
        for (const FormRange &form : qAsConst(forms)) {
            if (form.files.isEmpty())
                continue;
            RangeCounts &range = ranges[form.files.size()];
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
