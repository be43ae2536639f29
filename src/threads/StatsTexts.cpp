// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatsTexts.h"

#include "NaturalOrder.h"
#include "ProfileScan.h"
#include "SqliteConnection.h"

namespace StatsTexts {

// Reads the registered texts into column order, maps the texts of a scan onto that order and
// stores it as a table. A text's position in the vector is what ties these together: index 0 is
// column 1, so the other functions need the same vector, in the same order, as the columns were
// made from.
QVector<Text> inColumnOrder(SqliteConnection &con)
{
    QVector<Text> registered;
    QStringList paths;
    // rowid order, so that a path registered twice keeps one order.
    Statement st(con,
                 QStringLiteral("SELECT file_id, file_name, file_path FROM file_ids "
                                "ORDER BY rowid"));
    while (st.step()) {
        registered.append({st.column(0), st.columnText(1), st.columnText(2)});
        paths << registered.constLast().path;
    }
    QVector<Text> texts;
    texts.reserve(registered.size());
    // `paths` and `registered` were filled in step, so a position in one is valid in the other.
    for (const int i : NaturalOrder::positions(paths))
        texts.append(registered.at(i));
    return texts;
}

QVector<int> indexOfEachText(const ProfileScan &scan, const QVector<Text> &texts)
{
    QVector<int> index(scan.fileCount(), -1);
    for (int i = 0; i < texts.size(); ++i) {
        const int file = scan.fileNumber(texts.at(i).fileId);
        // An entry the scan has no number for is passed over; later entries still keep their own
        // index.
        if (file != ProfileScan::none && index.at(file) < 0)
            index[file] = i;
    }
    return index;
}

void store(SqliteConnection &con, const QVector<Text> &texts)
{
    con.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table()));
    con.exec(QStringLiteral("CREATE TABLE %1 (row_id INTEGER PRIMARY KEY, file_no INT, "
                            "file_name TEXT, file_path TEXT)")
                 .arg(table()));
    Statement insert(con,
                     QStringLiteral("INSERT INTO %1 (row_id, file_no, file_name, file_path) "
                                    "VALUES (?1, ?1, ?2, ?3)")
                         .arg(table()));
    for (int i = 0; i < texts.size(); ++i) {
        // ?1 is used twice in the statement, so the first text gets 1 as both `row_id` and
        // `file_no`.
        insert.bindInt64(1, i + 1);
        insert.bindText(2, texts.at(i).name);
        insert.bindText(3, texts.at(i).path);
        insert.step();
        // SQLite needs the statement reset before it can take new values for the next text.
        insert.reset();
    }
}

} // namespace StatsTexts
