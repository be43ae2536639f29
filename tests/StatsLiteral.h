// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The statistics tables computed the plain way, one SQL statement per step,
// into tables named lit_*: what the builders' results must equal.

#include "CreateLevelColorsTable.h"
#include "SqliteConnection.h"

namespace StatsLiteral {

// For k = 2 this gives ", file_1_freq DEFAULT 0, file_2_freq DEFAULT 0". The leading comma lets it
// follow the fixed columns, and k = 0 gives an empty string, which leaves the CREATE TABLE valid.
// The default matters because frequencies() updates just the cells of texts that have the form.
inline QString fileColumns(int k)
{
    QString columns;
    for (int i = 1; i <= k; ++i)
        columns += QStringLiteral(", file_%1_freq DEFAULT 0").arg(i);
    return columns;
}

// The coverage table into `table`, its level rows made by `levelRows`, a
// SELECT of (list_name, level, tokens, types, headwords) in which ?1, if it
// is there, is the off-list level.
inline void coverageWith(SqliteConnection &db, const QString &table, const QString &levelRows)
{
    // Without an off-list level ?1 becomes -99. The out_of_list row is written even when no
    // profile row matches, since an aggregate without GROUP BY gives one row with zero counts.
    const QVariant off = CreateLevelColorsTable(db).get_out_list_id().value_or(-99);
    db.exec("DROP TABLE IF EXISTS " + table);
    db.exec("CREATE TABLE " + table
            + " (row_id INTEGER PRIMARY KEY, list_name TEXT, level INT, "
              "tokens INT, tokens_per REAL, tokens_agg_per REAL, types INT, types_per REAL, "
              "types_agg_per REAL, headwords INT, headwords_per REAL, headwords_agg_per REAL)");
    Transaction tx(db);
    // Statements without ?1, such as the one from coverageOfPairs, get an empty binding list, so a
    // value is bound just where the statement has a place for it.
    db.query("INSERT INTO " + table + " (list_name, level, tokens, types, headwords) " + levelRows,
             levelRows.contains("?1") ? QVariantList {off} : QVariantList());
    // The out_of_list row counts its distinct forms twice, as types and again as headwords, so
    // those two cells are equal.
    db.query("INSERT INTO " + table
                 + " (list_name, level, tokens, types, headwords) "
                   "SELECT 'out_of_list', ?1 + 1, COUNT(token_lc), COUNT(DISTINCT token_lc), "
                   "COUNT(DISTINCT token_lc) FROM profile WHERE level = ?1 AND file_offset > 0",
             {off});
    // The total sums the rows above it, out_of_list included, so a form counted at two levels
    // counts twice in it. The empty string stays text in the INT column.
    db.exec("INSERT INTO " + table
            + " (list_name, level, tokens, types, headwords) "
              "SELECT 'TOTAL', '', SUM(tokens), SUM(types), SUM(headwords) FROM "
            + table);
    // The table was just created, so its row_ids run 1, 2, 3 ... in insertion order: rows[i] is
    // row_id i + 1, and the last row is TOTAL.
    const Rows rows
        = db.query("SELECT tokens, types, headwords FROM " + table + " ORDER BY row_id");
    const Row &total = rows.last();
    qint64 runTokens = 0, runTypes = 0, runHeadwords = 0;
    // Shares are fractions of the total, not percentages. With 6, 3 and 1 tokens and a total of
    // 10, tokens_per is 0.60, 0.30, 0.10 and tokens_agg_per 0.60, 0.90, 1.00. By the TOTAL row the
    // running sum has reached 20, which would give 2.00, so that row is set to 1 instead.
    for (int i = 0; i < rows.size(); ++i) {
        const qint64 tokens = rows[i].at(0).toLongLong();
        const qint64 types = rows[i].at(1).toLongLong();
        const qint64 headwords = rows[i].at(2).toLongLong();
        runTokens += tokens;
        runTypes += types;
        runHeadwords += headwords;
        const bool last = i == rows.size() - 1;
        const QString sql
            = QStringLiteral(
                  "UPDATE %1 SET tokens_per = PRINTF('%.2f', ?1), "
                  "tokens_agg_per = PRINTF('%.2f', ?2), types_per = PRINTF('%.2f', ?3), "
                  "types_agg_per = PRINTF('%.2f', ?4), headwords_per = PRINTF('%.2f', ?5), "
                  "headwords_agg_per = PRINTF('%.2f', ?6) WHERE row_id = ?7")
                  .arg(table);
        // A level without tokens gets zeros throughout, its running shares included, instead of
        // repeating the share reached so far. When the total is 0, each row takes this branch and
        // nothing is divided by it.
        if (tokens == 0) {
            db.query(sql, {0, 0, 0, 0, 0, 0, i + 1});
            continue;
        }
        // Multiplying by 1.0 makes SQLite divide as reals; as integers 1 / 3 would give 0.
        const auto div = [&](qint64 a, const QVariant &b) {
            return db.scalar("SELECT ?1 * 1.0 / ?2", {a, b});
        };
        db.query(sql,
                 {div(tokens, total.at(0)), last ? QVariant(1) : div(runTokens, total.at(0)),
                  div(types, total.at(1)), last ? QVariant(1) : div(runTypes, total.at(1)),
                  div(headwords, total.at(2)), last ? QVariant(1) : div(runHeadwords, total.at(2)),
                  i + 1});
    }
    tx.commit();
}

// Each token counted once, at its profile level, under its level's own list.
inline void coverage(SqliteConnection &db)
{
    // The off-list level is excluded here because coverageWith adds its row itself. IS NOT, unlike
    // !=, also keeps rows whose level is null.
    coverageWith(db, "lit_coverage",
                 "SELECT (SELECT list_name FROM level_lists WHERE list_id = p.level LIMIT 1), "
                 "p.level + 1, COUNT(*), COUNT(DISTINCT p.token_lc), COUNT(DISTINCT p.headword) "
                 "FROM profile AS p WHERE p.file_offset > 0 AND p.level IS NOT ?1 "
                 "GROUP BY p.level ORDER BY p.level");
}

// The statement first written for the table: every profile row paired with
// every list entry of its form, so a token whose form stands in k entries
// counts k times.
inline void coverageOfPairs(SqliteConnection &db)
{
    // With "shared" in two lists and three times in the profile, COUNT gives 6 while the DISTINCT
    // counts stay unaffected. Forms found in no list drop out of the join, and file_offset is not
    // looked at here, unlike in coverage().
    coverageWith(db, "lit_coverage_pairs",
                 "SELECT level_lists.list_name, profile.level + 1, COUNT(profile.token_lc), "
                 "COUNT(DISTINCT profile.token_lc), COUNT(DISTINCT profile.headword) "
                 "FROM profile JOIN level_lists ON profile.token_lc = level_lists.type "
                 "COLLATE NOCASE GROUP BY profile.level ORDER BY profile.level");
}

// byType: the type table with its work table; otherwise the headword ones.
inline void frequencies(SqliteConnection &db, bool byType)
{
    // The position in this order numbers the columns: the text at index 0 fills file_1_freq. The
    // rowid settles the order of entries with the same path.
    const Rows texts = db.query("SELECT file_id FROM file_ids ORDER BY file_path, rowid");
    const QString table = byType ? "lit_types" : "lit_headwords";
    const QString work = byType ? "lit_token_counts" : "lit_headword_counts";
    db.exec("DROP TABLE IF EXISTS " + table);
    db.exec("DROP TABLE IF EXISTS " + work);
    if (byType) {
        db.exec("CREATE TABLE lit_types (row_id INTEGER PRIMARY KEY, type TEXT, headword TEXT, "
                "level INT, freq INT, range INT"
                + fileColumns(texts.size()) + ")");
        db.exec("CREATE TABLE lit_token_counts (token_lc, headword, file_count, file_id, level)");
        // One row per form and text. The headword and level are not grouped, so SQLite takes them
        // from one row of the group.
        db.exec("INSERT INTO lit_token_counts SELECT token_lc, headword, COUNT(*), file_id, level "
                "FROM profile WHERE file_offset != 0 GROUP BY token_lc, file_id");
        // Adds the per-text counts up: a form found 2 times in one text and 3 in another gets freq
        // 5 and range 2. Inserting by falling frequency makes row_id the rank.
        db.exec("INSERT INTO lit_types (type, headword, level, freq, range) "
                "SELECT token_lc, headword, level + 1, SUM(file_count), COUNT(DISTINCT file_id) "
                "FROM lit_token_counts GROUP BY token_lc ORDER BY SUM(file_count) DESC");
    } else {
        db.exec("CREATE TABLE lit_headwords (row_id INTEGER PRIMARY KEY, headword TEXT, level INT, "
                "freq INT, range INT"
                + fileColumns(texts.size()) + ")");
        db.exec("CREATE TABLE lit_headword_counts (headword, file_count, file_id, level)");
        db.exec("INSERT INTO lit_headword_counts SELECT headword, COUNT(*), file_id, level "
                "FROM profile WHERE file_offset != 0 GROUP BY headword, file_id");
        // The level goes in as the profile holds it, without the + 1 that lit_types gets.
        db.exec("INSERT INTO lit_headwords (headword, level, freq, range) "
                "SELECT headword, level, SUM(file_count), COUNT(DISTINCT file_id) "
                "FROM lit_headword_counts GROUP BY headword ORDER BY SUM(file_count) DESC");
    }
    for (int i = 0; i < texts.size(); ++i) {
        // One statement per text: at i = 2 it sets file_3_freq from the work table's rows of the
        // third text. Forms missing from that text match nothing and keep their 0.
        db.query(QStringLiteral("UPDATE %1 SET file_%2_freq = c.file_count FROM %3 AS c "
                                "WHERE c.%4 = %1.%5 AND c.file_id = ?")
                     .arg(table)
                     .arg(i + 1)
                     .arg(work, byType ? "token_lc" : "headword", byType ? "type" : "headword"),
                 {texts[i].value("file_id")});
    }
}

inline void inputFiles(SqliteConnection &db)
{
    db.exec("DROP TABLE IF EXISTS lit_input_files");
    db.exec("CREATE TABLE lit_input_files (row_id INTEGER PRIMARY KEY, file_name TEXT, types INT, "
            "tokens INT, pos_types INT, headword_types INT, type_token_ratio REAL)");
    // The file_offset condition belongs to the join: in a WHERE it would drop texts without
    // tokens, which now stay with zero counts. The ratio leaves one type and one token out, so 5
    // types in 9 tokens give 4 / 8 = 0.50. With one token or none the CASE is null, which PRINTF
    // writes as 0.00.
    db.exec("INSERT INTO lit_input_files (file_name, types, tokens, pos_types, headword_types, "
            "type_token_ratio) "
            "SELECT f.file_name, COUNT(DISTINCT p.token_lc), COUNT(p.file_id), "
            "COUNT(DISTINCT p.pos), COUNT(DISTINCT p.headword), "
            "PRINTF('%.2f', CASE WHEN COUNT(p.file_id) > 1 THEN "
            "(COUNT(DISTINCT p.token_lc) - 1) * 1.0 / (COUNT(p.file_id) - 1) END) "
            "FROM file_ids AS f LEFT JOIN profile AS p "
            "ON p.file_id = f.file_id AND p.file_offset > 0 "
            "GROUP BY f.rowid ORDER BY f.file_path, f.rowid");
    // Sums of the per-text counts: a type found in three texts counts three times. The ratio is
    // left null.
    db.exec("INSERT INTO lit_input_files (file_name, types, tokens, pos_types, headword_types) "
            "SELECT 'TOTAL', SUM(types), SUM(tokens), SUM(pos_types), SUM(headword_types) "
            "FROM lit_input_files");
}

inline void levelLists(SqliteConnection &db)
{
    db.exec("DROP TABLE IF EXISTS lit_level_lists");
    db.exec("CREATE TABLE lit_level_lists (row_id INTEGER PRIMARY KEY, list_name TEXT, level INT, "
            "types INT, pos_tags INT, headwords INT)");
    // COUNT(pos) skips entries whose pos is null, so pos_tags can be lower than types.
    db.exec("INSERT INTO lit_level_lists (list_name, level, types, pos_tags, headwords) "
            "SELECT list_name, list_id + 1, COUNT(*), COUNT(pos), COUNT(DISTINCT headword) "
            "FROM level_lists GROUP BY list_id ORDER BY list_id");
    db.exec("INSERT INTO lit_level_lists (list_name, level, types, pos_tags, headwords) "
            "SELECT 'TOTAL', '', SUM(types), SUM(pos_tags), SUM(headwords) FROM lit_level_lists");
}

inline void range(SqliteConnection &db)
{
    db.exec("DROP TABLE IF EXISTS lit_range");
    db.exec("CREATE TABLE lit_range (row_id INTEGER PRIMARY KEY, user_files INT, types INT, "
            "headwords INT)");
    // The inner query gives each form its number of texts, the outer one counts forms by that
    // number. If "cat" and "go" stand in 3 texts and "um" in 1, the rows are 1 with one type and 3
    // with two.
    db.exec("INSERT INTO lit_range (user_files, types, headwords) "
            "SELECT range, COUNT(DISTINCT token_lc), COUNT(DISTINCT headword) FROM "
            "(SELECT token_lc, COUNT(DISTINCT file_id) AS range, headword FROM profile "
            " WHERE file_offset != 0 GROUP BY token_lc) GROUP BY range ORDER BY range");
    db.exec("INSERT INTO lit_range (user_files, types, headwords) "
            "SELECT 'TOTAL', SUM(types), SUM(headwords) FROM lit_range");
}

// Per text, the profile rows counted by level; the thresholds found by
// trying one list more at a time.
inline void textLevels(SqliteConnection &db)
{
    // The ignore level comes right after the lists and the off-list level after that. With two
    // lists the levels are 0 and 1, ignore is 2 and off-list 3, so 3 - 1 gives the two lists.
    // Without an off-list level the result is 0 lists.
    const int lists = CreateLevelColorsTable(db).get_out_list_id().value_or(1) - 1;
    QString columns;
    for (int i = 1; i <= lists; ++i)
        columns += QStringLiteral(", level_%1_per REAL").arg(i);
    db.exec("DROP TABLE IF EXISTS lit_text_levels");
    db.exec("CREATE TABLE lit_text_levels (row_id INTEGER PRIMARY KEY, file_name TEXT, tokens INT"
            + columns
            + ", ignore_per REAL, off_list_per REAL, lists_for_95 INT, lists_for_98 INT, "
              "file_id)");
    Transaction tx(db);
    db.exec("INSERT INTO lit_text_levels (file_name, tokens, file_id) "
            "SELECT f.file_name, COUNT(p.file_id), f.file_id FROM file_ids AS f "
            "LEFT JOIN profile AS p ON p.file_id = f.file_id AND p.file_offset > 0 "
            "GROUP BY f.rowid ORDER BY f.file_path, f.rowid");
    // The file_id is left null here, and the subquery below relies on that to count the rows of
    // every text for this row.
    db.exec("INSERT INTO lit_text_levels (file_name, tokens) "
            "SELECT 'TOTAL', COUNT(*) FROM profile AS p JOIN file_ids AS f "
            "ON p.file_id = f.file_id WHERE p.file_offset > 0");
    // Rows of the text, or of every text for the total.
    const QString rows = "FROM profile AS p JOIN file_ids AS f ON p.file_id = f.file_id "
                         "WHERE p.file_offset > 0 AND (lit_text_levels.file_id IS NULL "
                         "OR p.file_id = lit_text_levels.file_id)";
    // Writes one percentage column for all rows at once. Rows without tokens are skipped, which
    // avoids dividing by zero and leaves their cells null.
    const auto share = [&](const QString &column, const QString &levels) {
        db.exec("UPDATE lit_text_levels SET " + column + " = PRINTF('%.2f', (SELECT COUNT(*) "
                + rows + " AND " + levels + ") * 100.0 / tokens) WHERE tokens > 0");
    };
    for (int i = 1; i <= lists; ++i)
        share(QStringLiteral("level_%1_per").arg(i), QStringLiteral("p.level = %1").arg(i - 1));
    share("ignore_per", QStringLiteral("p.level = %1").arg(lists));
    share("off_list_per", QStringLiteral("p.level = %1").arg(lists + 1));
    for (const int percent : {95, 98}) {
        for (int k = 1; k <= lists; ++k) {
            // k grows and a filled cell is not written again, so the smallest k that reaches the
            // threshold stays; null means that all the lists together fall short. Ignored tokens
            // count as known. The comparison is in whole numbers: 38 known of 40 tokens pass 95,
            // as 3800 >= 3800, but not 98, which needs 3920.
            db.exec(QStringLiteral("UPDATE lit_text_levels SET lists_for_%1 = %2 "
                                   "WHERE lists_for_%1 IS NULL AND tokens > 0 AND (SELECT COUNT(*) "
                                   "%3 AND (p.level < %2 OR p.level = %4)) * 100 >= %1 * tokens")
                        .arg(percent)
                        .arg(k)
                        .arg(rows)
                        .arg(lists));
        }
    }
    tx.commit();
}

// Each step drops and rebuilds its own tables and none reads another's, so their order is free.
inline void all(SqliteConnection &db)
{
    inputFiles(db);
    levelLists(db);
    coverage(db);
    coverageOfPairs(db);
    range(db);
    frequencies(db, true);
    frequencies(db, false);
    textLevels(db);
}

// Every row of a table as "type:value" cells, in row_id order unless told.
inline QStringList dump(SqliteConnection &db, const QString &table,
                        const QString &order = QStringLiteral("row_id"))
{
    QStringList out;
    Statement st(db, QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, order));
    while (st.step()) {
        QStringList cells;
        for (int i = 0; i < st.columnCount(); ++i) {
            const QVariant v = st.column(i);
            // The prefixes keep the integer 1, the real 1 and the text "1" apart, which plain
            // strings would not. Seventeen significant digits are enough to tell any two doubles
            // apart.
            if (v.isNull())
                cells << QStringLiteral("null");
            else if (v.type() == QVariant::Double)
                cells << QStringLiteral("r:") + QString::number(v.toDouble(), 'g', 17);
            else if (v.type() == QVariant::LongLong)
                cells << QStringLiteral("i:") + v.toString();
            else
                cells << QStringLiteral("t:") + v.toString();
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace StatsLiteral
