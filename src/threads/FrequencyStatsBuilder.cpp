// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrequencyStatsBuilder.h"

#include "Levels.h"
#include "ProfileScan.h"
#include "SqliteConnection.h"
#include "StatsTexts.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <sqlite3.h>

namespace {

// The scan keeps its texts alive until the rows are written: bound in place.
void bindBytes(Statement &statement, int index, const QByteArray &utf8)
{
    statement.bindUtf8(index, utf8.constData(), utf8.size());
}

QString fileColumn(int position)
{
    return QStringLiteral("file_%1_freq").arg(position);
}

} // namespace

QVector<FrequencyStatsBuilder::KeyCounts> FrequencyStatsBuilder::count(const ProfileScan &scan,
                                                                       bool byType)
{
    QVector<KeyCounts> keys;
    // By key number, shifted by one so that NULL headwords have a place.
    QVector<int> indexOfKey((byType ? scan.formCount() : scan.headwordCount()) + 1, -1);
    // Texts whose rows the scan has left once: only these can be met again.
    // Looking every key's texts through otherwise would cost a corpus of
    // thousands of texts the square of their number.
    QVector<bool> left;
    int current = ProfileScan::none;
    for (const ProfileScan::Entry &e : scan.entries()) {
        if (e.file != current) {
            if (current != ProfileScan::none)
                left[current] = true;
            current = e.file;
            while (left.size() <= current)
                left.append(false);
        }
        if (!LevelScheme::isTokenRow(e.fileOffset))
            continue;
        const int key = byType ? e.form : e.headword;
        int &index = indexOfKey[key + 1];
        if (index < 0) {
            index = keys.size();
            keys.append({key, {}, 0});
        }
        KeyCounts &counts = keys[index];
        // A text's rows are stored together, so its count is the last one.
        if (counts.files.isEmpty() || counts.files.last().file != e.file) {
            // A text met again (rows of one id stored apart) adds to its count.
            auto again = left.at(e.file)
                ? std::find_if(counts.files.begin(), counts.files.end(),
                               [&](const FileCount &f) { return f.file == e.file; })
                : counts.files.end();
            if (again == counts.files.end())
                counts.files.append({e.file, 0, e.headword, e.hasLevel, e.level});
            else
                std::rotate(again, again + 1, counts.files.end());
        }
        ++counts.files.last().count;
        ++counts.freq;
    }
    return keys;
}

void FrequencyStatsBuilder::orderByFrequency(QVector<KeyCounts> &keys, const ProfileScan &scan,
                                             bool byType)
{
    // Equal frequencies by their text, so that the order does not depend on
    // which text was profiled first.
    const auto text = [&](int key) {
        return byType                  ? scan.form(key)
            : key == ProfileScan::none ? QByteArray()
                                       : scan.headword(key);
    };
    std::sort(keys.begin(), keys.end(), [&](const KeyCounts &a, const KeyCounts &b) {
        if (a.freq != b.freq)
            return a.freq > b.freq;
        if (!byType && (a.key == ProfileScan::none || b.key == ProfileScan::none))
            return a.key == ProfileScan::none && b.key != ProfileScan::none;
        return text(a.key) < text(b.key);
    });
}

void FrequencyStatsBuilder::createTable()
{
    const int texts = StatsTexts::inColumnOrder(con).size();
    inTransaction([&] {
        con.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(m_shape.table));
        QString columns = m_shape.byType
            ? QStringLiteral("row_id INTEGER PRIMARY KEY, type TEXT, headword TEXT, level INT, "
                             "freq INT, range INT")
            : QStringLiteral("row_id INTEGER PRIMARY KEY, headword TEXT, level INT, freq INT, "
                             "range INT");
        for (int i = 1; i <= texts; ++i)
            columns += QStringLiteral(", %1 DEFAULT 0").arg(fileColumn(i));
        try {
            con.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(m_shape.table, columns));
        } catch (const SqliteError &e) {
            const int limit = sqlite3_limit(con.handle(), SQLITE_LIMIT_COLUMN, -1);
            if (e.primaryCode() != SQLITE_ERROR || texts + 6 <= limit)
                throw;
            throw SqliteError(QStringLiteral("%1 (one column per text: %2 texts, while SQLite "
                                             "allows %3 columns in a table)")
                                  .arg(e.text())
                                  .arg(texts)
                                  .arg(limit),
                              e.code());
        }
    });
}

void FrequencyStatsBuilder::populateTable()
{
    // The work table is made outside any transaction; its errors go to the caller.
    con.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(m_shape.workTable));
    con.exec(
        m_shape.byType
            ? QStringLiteral("CREATE TABLE %1 (token_lc, headword, file_count, file_id, level)")
                  .arg(m_shape.workTable)
            : QStringLiteral("CREATE TABLE %1 (headword, file_count, file_id, level)")
                  .arg(m_shape.workTable));

    const auto scan = ProfileScan::of(con);
    QVector<KeyCounts> keys;
    inTransaction([&] {
        keys = count(*scan, m_shape.byType);

        Statement insert(
            con,
            m_shape.byType
                ? QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?)").arg(m_shape.workTable)
                : QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?)").arg(m_shape.workTable));
        for (const KeyCounts &counts : qAsConst(keys)) {
            for (const FileCount &f : counts.files) {
                int i = 1;
                if (m_shape.byType)
                    bindBytes(insert, i++, scan->form(counts.key));
                if (f.headword == ProfileScan::none)
                    insert.bindNull(i++);
                else
                    bindBytes(insert, i++, scan->headword(f.headword));
                insert.bindInt64(i++, f.count);
                insert.bind(i++, scan->fileId(f.file));
                if (f.hasLevel)
                    insert.bindInt64(i++, f.level);
                else
                    insert.bindNull(i++);
                insert.step();
                insert.reset();
            }
        }
    });

    // Columns of the texts registered now, as far as the table has them.
    const QVector<StatsTexts::Text> texts = StatsTexts::inColumnOrder(con);
    int columns = 0;
    for (const Row &column :
         con.query(QStringLiteral("PRAGMA table_info(%1)").arg(m_shape.table))) {
        if (column.value(QStringLiteral("name")).toString() == fileColumn(columns + 1))
            ++columns;
    }
    columns = std::min(columns, int(texts.size()));
    QHash<int, int> columnOfFile;
    for (int i = 0; i < columns; ++i) {
        const int file = scan->fileNumber(texts.at(i).fileId);
        if (file != ProfileScan::none && !columnOfFile.contains(file))
            columnOfFile.insert(file, i);
    }

    orderByFrequency(keys, *scan, m_shape.byType);

    inTransaction([&] {
        const int fixed = m_shape.byType ? 5 : 4;
        QString placeholders = QStringLiteral("NULL");
        for (int i = 0; i < fixed + columns; ++i)
            placeholders += QStringLiteral(", ?");
        Statement insert(con,
                         QStringLiteral("INSERT INTO %1 (row_id, %2%3) VALUES (%4)")
                             .arg(
                                 m_shape.table,
                                 m_shape.byType
                                     ? QStringLiteral("type, headword, level, freq, range")
                                     : QStringLiteral("headword, level, freq, range"),
                                 [&] {
                                     QString names;
                                     for (int i = 1; i <= columns; ++i)
                                         names += QStringLiteral(", ") + fileColumn(i);
                                     return names;
                                 }(),
                                 placeholders));
        // The text columns are bound to 0 once; after each row only those
        // that were set go back to 0.
        sqlite3_stmt *handle = insert.handle();
        for (int i = 0; i < columns; ++i)
            insert.bindInt64(fixed + 1 + i, 0);
        QVector<int> set;
        for (const KeyCounts &counts : qAsConst(keys)) {
            const FileCount &first = counts.files.first();
            int i = 1;
            if (m_shape.byType)
                bindBytes(insert, i++, scan->form(counts.key));
            const int headword = m_shape.byType ? first.headword : counts.key;
            if (headword == ProfileScan::none)
                insert.bindNull(i++);
            else
                bindBytes(insert, i++, scan->headword(headword));
            if (first.hasLevel)
                insert.bindInt64(i++, first.level + m_shape.levelOffset);
            else
                insert.bindNull(i++);
            insert.bindInt64(i++, counts.freq);
            insert.bindInt64(i++, counts.files.size());
            for (const FileCount &f : counts.files) {
                const auto column = columnOfFile.constFind(f.file);
                if (column == columnOfFile.constEnd())
                    continue;
                insert.bindInt64(fixed + 1 + column.value(), f.count);
                set.append(column.value());
            }
            insert.step();
            sqlite3_reset(handle);
            for (int column : qAsConst(set))
                insert.bindInt64(fixed + 1 + column, 0);
            set.clear();
        }
    });
}
