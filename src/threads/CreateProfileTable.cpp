// SPDX-License-Identifier: GPL-3.0-or-later
#include "CreateProfileTable.h"

#include "FileHashTableManager.h"
#include "ProfileRowFeeds.h"
#include "ProfileRows.h"
#include "Tokenizer.h"

#include <QDir>
#include <algorithm>
#include <limits>

// Writes each text's tokens into the `profile` table and answers questions about words, levels and
// coverage from those rows. Storing a text creates the table if needed, then deletes the text's
// old rows and writes the new ones in one transaction, feeding each stored row to the rendering
// and to a running coverage count. The later queries choose `token_lc` or `token` here, so they
// must get the case setting the text was written with. They also leave out rows with `file_offset`
// 0, the leading row of a text. CoverageCounter turns rows into percentages per level and a sorted
// list of types, both while a text is written and when it is read back.
QString CreateProfileTable::tokenColumn(const ProfileSettings &settings)
{
    return settings.ignoreCase() ? QStringLiteral("token_lc") : QStringLiteral("token");
}

void CreateProfileTable::initialize_table()
{
    Report report(this);
    create_db_profile_table();
}

// Drops the table first, so the rows of all texts are lost. The highest level in `level_colors`
// becomes the column default: with levels up to 35 the column reads `DEFAULT 35`. Without that
// table, or with no rows in it, the default stays NULL.
void CreateProfileTable::create_db_profile_table()
{
    // Kept as SQL text, because a DEFAULT clause cannot take a bound parameter.
    QString defaultLevel = QStringLiteral("NULL");
    if (m_db.tableExists(QStringLiteral("level_colors"))) {
        const QVariant max = m_db.scalar(QStringLiteral("SELECT MAX(level) FROM level_colors"));
        if (max.isValid() && !max.isNull())
            defaultLevel = QString::number(max.toLongLong());
    }
    Transaction tx(m_db);
    m_db.exec(QStringLiteral("DROP TABLE IF EXISTS profile"));
    m_db.exec(QStringLiteral("CREATE TABLE profile (token TEXT NOT NULL, token_lc TEXT NOT NULL, "
                             "pos TEXT, headword TEXT, file_id INTEGER NOT NULL, "
                             "file_offset INTEGER NOT NULL, level INTEGER DEFAULT %1, "
                             "token_ws TEXT NOT NULL)")
                  .arg(defaultLevel));
    tx.commit();
    // Told only after the commit, when the new table is really in place.
    m_db.profileTableMade();
}

// Takes the off-list level back out of the table's own definition, so it agrees with the default
// the table was made with, even if `level_colors` has changed since.
std::optional<qint64> CreateProfileTable::levelDefault()
{
    // Read again only when a table's definition changes: a corpus is
    // profiled text by text with the same table.
    return *m_db.cached<std::optional<qint64>>(
        "profile level default", m_db.levelListsVersion(), [this]() -> std::optional<qint64> {
            const Rows columns = m_db.query(QStringLiteral("PRAGMA table_info(profile)"));
            for (const Row &column : columns) {
                if (column.value(QStringLiteral("name")).toString() == QLatin1String("level")) {
                    bool ok = false;
                    const qint64 value
                        = column.value(QStringLiteral("dflt_value")).toString().toLongLong(&ok);
                    // SQLite gives the default as text: "35" converts to 35, while "NULL" fails to
                    // convert and leads to no value.
                    if (ok)
                        return value;
                }
            }
            return std::nullopt;
        });
}

Outcome CreateProfileTable::add_file_to_db_profile_table(const ProfileSettings &settings,
                                                         const QVariant &file_id,
                                                         const QString &file_contents,
                                                         RenderingStream *stream)
{
    RenderingFeed rendering(stream, m_db, file_contents);
    CoverageFeed coverage(rendering.isOpen(), file_contents, settings.ignoreCase());
    const Tokenizer tokenizer(settings.tokenDefinition());
    // Checked before the table is created or any row deleted, so a bad definition costs the text
    // nothing.
    if (!tokenizer.isValid())
        return tokenizer.errorText();

    // Must come before the transaction below, as creating the table opens one of its own, and
    // before levelDefault, which would find no column in a missing table.
    if (!m_db.tableExists(QStringLiteral("profile")))
        create_db_profile_table();
    const auto lookup = levelLookup(m_db);
    const std::optional<qint64> offList = levelDefault();

    // The levels are joined in while the rows are written: the same result as
    // an UPDATE ... FROM level_lists afterwards, without a second pass.
    Transaction tx(m_db);
    // Profiling a text again replaces its rows instead of doubling them; the deletion is committed
    // together with the new rows.
    deleteTextRows(file_id);
    ProfileRowWriter writer(m_db, tx, file_id, file_contents);
    ProfileRowSource rows(tokenizer, file_contents, *lookup, offList);
    // Passed to both write and finish, so a row reported at either point reaches the rendering and
    // the coverage count alike.
    const auto stored = [&rendering, &coverage](const TextRow &row) {
        rendering.rowWritten(row);
        coverage.rowWritten(row);
    };
    TextRow row;
    while (rows.next(row))
        writer.write(row, stored);
    writer.finish(stored);
    tx.commit();
    // With a skipped row the coverage count lacks that row too, so the stream is left incomplete.
    // A tokenizer that gave up does not prevent completion; it only adds a warning below.
    if (writer.skipped() == 0)
        rendering.complete(coverage.result());

    // A lambda, so the path is looked up only when a warning needs it. A text without a registered
    // path is called "the text".
    const auto textName = [&] {
        const QVariant path = m_db.tableExists(QStringLiteral("file_ids"))
            ? m_db.scalar(QStringLiteral("SELECT file_path FROM file_ids WHERE file_id = ?"),
                          {file_id})
            : QVariant();
        return path.isNull() ? QStringLiteral("the text")
                             : QDir::toNativeSeparators(path.toString());
    };
    // The rows written are kept, as the rows of a text the tokenizer gave up
    // on: both times the user must know that the profile is not whole.
    Outcome outcome;
    // With 3 rows skipped and 997 written this reads "3 of the 1000 rows". The name and the error
    // go in last and in one call, so a percent sign followed by a digit in a path is not taken for
    // a placeholder.
    if (writer.skipped() > 0) {
        outcome.warnings << QStringLiteral("%1 of the %2 rows of the profile of %3 could not be "
                                           "stored, so its colours and figures are incomplete:\n%4")
                                .arg(writer.skipped())
                                .arg(writer.skipped() + writer.written())
                                .arg(textName(), writer.firstError());
    }
    if (rows.gaveUp()) {
        outcome.warnings << QStringLiteral("The token definition \"%1\" gave up on %2 after %3 "
                                           "characters (the regular expression engine's match "
                                           "limit), so the rest of the text has no tokens. Write a "
                                           "simpler token definition.")
                                .arg(settings.tokenDefinition(), textName())
                                .arg(rows.tokensEnd());
    }
    return outcome;
}

// Shared by rewriting and removing a text; both open the transaction before calling it.
void CreateProfileTable::deleteTextRows(const QVariant &file_id)
{
    Statement del(
        m_db, QStringLiteral("DELETE FROM profile WHERE ") + SqliteConnection::textRowsCondition(),
        Statement::Preparation::Kept);
    m_db.bindTextRows(del, 1, file_id);
    del.step();
    m_db.profileRowsGone(file_id);
}

void CreateProfileTable::delete_entry_from_profile_table(const QVariant &file_id)
{
    if (!m_db.tableExists(QStringLiteral("profile")))
        return;
    Transaction tx(m_db);
    deleteTextRows(file_id);
    tx.commit();
}

// Each text is deleted in its own transaction, so a failure part way keeps the deletions already
// made. Paths that are not registered are passed over, and only profile rows are removed.
void CreateProfileTable::delete_entries(const QStringList &paths)
{
    Report report(this);
    FileHashTableManager registry(m_db);
    for (const QString &path : paths) {
        if (const auto id = registry.get_existing_file_id(path))
            delete_entry_from_profile_table(*id);
    }
}

// Looks through all texts and takes the level of one matching row. No value can mean that there is
// no table, that the word occurs in no text, or that its level is NULL.
std::optional<int> CreateProfileTable::get_item_level(const ProfileSettings &settings,
                                                      const QString &item)
{
    if (!m_db.tableExists(QStringLiteral("profile")))
        return std::nullopt;
    Statement st(m_db,
                 QStringLiteral("SELECT level FROM profile WHERE %1 = ? AND file_offset != 0 "
                                "LIMIT 1")
                     .arg(tokenColumn(settings)));
    st.bindText(1, item);
    if (!st.step() || st.columnIsNull(0))
        return std::nullopt;
    return static_cast<int>(st.columnInt64(0));
}

// An unregistered path or a missing table gives zero counts and no level, the same as a text
// without tokens.
ItemStats CreateProfileTable::get_item_stats(const ProfileSettings &settings,
                                             const QString &file_path, const QString &file_item)
{
    ItemStats stats;
    const auto id = FileHashTableManager(m_db).get_existing_file_id(file_path);
    if (!id || !m_db.tableExists(QStringLiteral("profile")))
        return stats;
    {
        Statement total(m_db,
                        QStringLiteral("SELECT COUNT(*) FROM profile WHERE ")
                            + SqliteConnection::textRowsCondition()
                            + QStringLiteral(" AND file_offset != 0"));
        m_db.bindTextRows(total, 1, *id);
        if (total.step())
            stats.total_tokens = total.columnInt64(0);
    }
    Statement st(m_db,
                 QStringLiteral("SELECT COUNT(*), level FROM profile WHERE %1 "
                                "AND file_offset != 0 AND %2 = ?")
                     .arg(SqliteConnection::textRowsCondition(), tokenColumn(settings)));
    m_db.bindTextRows(st, 1, *id);
    // The text condition takes parameters 1 to 3, so the word is the fourth. Changing the number
    // of parameters in that condition means changing this index.
    st.bindText(4, file_item);
    if (st.step()) {
        stats.count = st.columnInt64(0);
        // COUNT without GROUP BY returns a row even when nothing matches, so the count must be
        // checked before the level means anything.
        if (stats.count > 0 && !st.columnIsNull(1))
            stats.level = static_cast<int>(st.columnInt64(1));
    }
    return stats;
}

CoverageStats CreateProfileTable::get_coverage_stats(const ProfileSettings &settings,
                                                     const QString &file_path)
{
    Report report(this);
    const auto id = FileHashTableManager(m_db).get_existing_file_id(file_path);
    if (!id || !m_db.tableExists(QStringLiteral("profile")))
        return CoverageStats();

    // One pass over the text's rows, counted in memory: the same figures as
    // COUNT(*) ... GROUP BY level, token, without sorting a whole book's rows.
    CoverageCounter counter;
    Statement st(m_db,
                 QStringLiteral("SELECT level, %1 FROM profile WHERE %2 AND file_offset != 0")
                     .arg(tokenColumn(settings), SqliteConnection::textRowsCondition()));
    m_db.bindTextRows(st, 1, *id);
    while (st.step()) {
        const bool levelIsNull = st.columnIsNull(0);
        counter.add(levelIsNull ? std::nullopt : std::optional<qint64>(st.columnInt64(0)),
                    st.columnText(1));
    }
    return counter.result();
}

// Starts at zero because both add methods raise the count right after. The index returned stays
// valid as the vector grows, since types are only appended; a pointer into the vector would not.
int CoverageCounter::newType(const std::optional<qint64> &level, const QString &token)
{
    m_types.append({level ? QVariant(*level) : QVariant(), token, 0});
    return m_types.size() - 1;
}

// The same token at two levels makes two types: "run" twice at level 1 and once at level 2 gives
// counts of 2 and 1, and a total of 3.
void CoverageCounter::add(const std::optional<qint64> &level, const QString &token)
{
    ++m_total;
    // The smallest 64-bit number stands for no level, which keeps such tokens apart from those at
    // level 0.
    const auto key = qMakePair(level ? *level : std::numeric_limits<qint64>::min(), token);
    auto it = m_typeIndex.find(key);
    if (it == m_typeIndex.end())
        it = m_typeIndex.insert(key, newType(level, token));
    ++m_types[it.value()].count;
}

// Level and token are read only when a key is first seen, so a key must mean the same pair for the
// whole count.
void CoverageCounter::add(const void *typeKey, const std::optional<qint64> &level,
                          const QString &token)
{
    ++m_total;
    auto it = m_keyIndex.find(typeKey);
    if (it == m_keyIndex.end())
        it = m_keyIndex.insert(typeKey, newType(level, token));
    ++m_types[it.value()].count;
}

// Percentages are shares of all rows, so they may add up to less than 100. Of 200 rows, 150 at
// level 1, 30 at level 2 and 20 without a level give 75 and 15. Types without a level are still
// listed in the rows.
CoverageStats CoverageCounter::result() const
{
    CoverageStats stats;
    if (m_total == 0)
        return stats;
    // A row without a level counts in the total only: no level shows it.
    QMap<qint64, qint64> perLevel;
    for (const Type &t : m_types) {
        if (!t.level.isNull())
            perLevel[t.level.toLongLong()] += t.count;
    }
    for (auto it = perLevel.constBegin(); it != perLevel.constEnd(); ++it)
        stats.coverage.insert(static_cast<int>(it.key()),
                              double(it.value()) / double(m_total) * 100.0);

    // Ordered by level, then token in binary (UTF-8 byte) order, as SQLite sorts.
    QVector<QPair<QByteArray, int>> order;
    order.reserve(m_types.size());
    // Sorts indexes with their UTF-8 bytes, so each token is converted once and not at every
    // comparison.
    for (int i = 0; i < m_types.size(); ++i)
        order.append({m_types.at(i).token.toUtf8(), i});
    std::sort(order.begin(), order.end(), [this](const auto &a, const auto &b) {
        const Type &x = m_types.at(a.second);
        const Type &y = m_types.at(b.second);
        // Types without a level come first, as NULL does in SQLite's ascending order. Between two
        // of them both levels read as 0, so the token decides.
        if (x.level.isNull() != y.level.isNull())
            return x.level.isNull();
        if (x.level.toLongLong() != y.level.toLongLong())
            return x.level.toLongLong() < y.level.toLongLong();
        return a.first < b.first;
    });
    // One list of column names is shared by all rows; the values below must keep its order.
    const auto names = std::make_shared<const QStringList>(QStringList {
        QStringLiteral("level"), QStringLiteral("token"), QStringLiteral("token_count")});
    stats.rows.reserve(m_types.size());
    for (const auto &entry : order) {
        const Type &t = m_types.at(entry.second);
        stats.rows.append(Row(names, {t.level, t.token, QVariant(t.count)}));
    }
    return stats;
}
