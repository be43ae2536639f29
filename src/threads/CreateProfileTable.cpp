// SPDX-License-Identifier: GPL-3.0-or-later
#include "CreateProfileTable.h"

#include "FileHashTableManager.h"
#include "Settings.h"
#include "Tokenizer.h"

#include <QHash>
#include <algorithm>
#include <limits>
#include <cstdio>

namespace {

// SQLite's NOCASE folds ASCII letters only; this key makes equal exactly the
// texts that NOCASE holds equal.
QString nocaseKey(const QString &text)
{
    QString key = text;
    QChar *data = key.data();
    for (int i = 0, n = key.size(); i < n; ++i) {
        const ushort c = data[i].unicode();
        if (c >= 'A' && c <= 'Z')
            data[i] = QChar(c + ('a' - 'A'));
    }
    return key;
}

struct ListMatch
{
    QVariant pos;
    QString headword;
    qint64 listId;
};

// The level_lists row that a token takes: among equal forms, the row inserted
// last, so that later lists and the ignore words win.
QHash<QString, ListMatch> loadLevelLookup(SqliteConnection &db)
{
    QHash<QString, ListMatch> lookup;
    if (!db.tableExists(QStringLiteral("level_lists")))
        return lookup;
    Statement st(db, QStringLiteral("SELECT type, pos, headword, list_id FROM level_lists "
                                    "ORDER BY rowid"));
    while (st.step())
        lookup.insert(nocaseKey(st.columnText(0)),
                      {st.column(1), st.columnText(2), st.columnInt64(3)});
    return lookup;
}

void printError(const char *what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
}

} // namespace

QString CreateProfileTable::tokenColumn() const
{
    return Settings::IGNORE_CASE ? QStringLiteral("token_lc") : QStringLiteral("token");
}

void CreateProfileTable::initialize_table()
{
    Report report(this);
    create_db_profile_table();
}

void CreateProfileTable::create_db_profile_table()
{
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
}

std::optional<qint64> CreateProfileTable::levelDefault()
{
    const Rows columns = m_db.query(QStringLiteral("PRAGMA table_info(profile)"));
    for (const Row &column : columns) {
        if (column.value(QStringLiteral("name")).toString() == QLatin1String("level")) {
            bool ok = false;
            const qint64 value = column.value(QStringLiteral("dflt_value")).toString().toLongLong(&ok);
            if (ok)
                return value;
        }
    }
    return std::nullopt;
}

bool CreateProfileTable::add_file_to_db_profile_table(const QVariant &file_id,
                                                      const QString &file_contents)
{
    const Tokenizer tokenizer(Settings::TOKEN_DEFINITION);
    if (!tokenizer.isValid()) {
        emit signalWarning(tokenizer.errorText());
        return false;
    }

    if (!m_db.tableExists(QStringLiteral("profile")))
        create_db_profile_table();

    const QVector<Tokenizer::Span> spans = tokenizer.tokens(file_contents);
    const QHash<QString, ListMatch> lookup = loadLevelLookup(m_db);
    const std::optional<qint64> offList = levelDefault();

    // The levels are joined in while the rows are written: the same result as
    // an UPDATE ... FROM level_lists afterwards, without a second pass.
    Transaction tx(m_db);
    {
        Statement del(m_db, QStringLiteral("DELETE FROM profile WHERE file_id = ?"));
        del.bind(1, file_id);
        del.step();
    }
    Statement insert(m_db, QStringLiteral("INSERT INTO profile (token, token_lc, pos, headword, "
                                          "file_id, file_offset, level, token_ws) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    const QChar *text = file_contents.constData();
    const int count = spans.size();
    for (int k = 0; k <= count; ++k) {
        // Row k holds token k and the text up to token k+1; row 0 has no token.
        const int tokenStart = k == 0 ? 0 : spans[k - 1].start;
        const int tokenLength = k == 0 ? 0 : spans[k - 1].length;
        const int wsStart = tokenStart + tokenLength;
        const int wsEnd = k < count ? spans[k].start : file_contents.size();
        const QString lower = QString(text + tokenStart, tokenLength).toLower();
        const auto match = lookup.constFind(lower);
        const bool matched = match != lookup.constEnd();
        try {
            insert.bindText16(1, text + tokenStart, tokenLength);
            insert.bindText16(2, lower.constData(), lower.size());
            insert.bind(3, matched ? match->pos : QVariant());
            if (matched)
                insert.bindText(4, match->headword);
            else
                insert.bindText16(4, lower.constData(), lower.size());
            insert.bind(5, file_id);
            insert.bindInt64(6, k);
            if (k == 0)
                insert.bindInt64(7, -1);
            else if (matched)
                insert.bindInt64(7, match->listId);
            else if (offList)
                insert.bindInt64(7, *offList);
            else
                insert.bindNull(7);
            insert.bindText16(8, text + wsStart, wsEnd - wsStart);
            insert.step();
        } catch (const SqliteError &e) {
            printError(e.what());
        }
        insert.reset();
    }
    tx.commit();
    return true;
}

void CreateProfileTable::delete_entry_from_profile_table(const QVariant &file_id)
{
    if (!m_db.tableExists(QStringLiteral("profile")))
        return;
    Transaction tx(m_db);
    Statement del(m_db, QStringLiteral("DELETE FROM profile WHERE file_id = ?"));
    del.bind(1, file_id);
    del.step();
    tx.commit();
}

void CreateProfileTable::delete_entries(const QStringList &paths)
{
    Report report(this);
    FileHashTableManager registry(m_db);
    for (const QString &path : paths) {
        if (const auto id = registry.get_existing_file_id(path))
            delete_entry_from_profile_table(*id);
    }
}

std::optional<int> CreateProfileTable::get_item_level(const QString &item)
{
    if (!m_db.tableExists(QStringLiteral("profile")))
        return std::nullopt;
    Statement st(m_db, QStringLiteral("SELECT level FROM profile WHERE %1 = ? AND file_offset != 0 "
                                      "LIMIT 1")
                           .arg(tokenColumn()));
    st.bindText(1, item);
    if (!st.step() || st.columnIsNull(0))
        return std::nullopt;
    return static_cast<int>(st.columnInt64(0));
}

ItemStats CreateProfileTable::get_item_stats(const QString &file_path, const QString &file_item)
{
    ItemStats stats;
    const auto id = FileHashTableManager(m_db).get_existing_file_id(file_path);
    if (!id || !m_db.tableExists(QStringLiteral("profile")))
        return stats;
    stats.total_tokens = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM profile "
                                                    "WHERE file_id = ? AND file_offset != 0"),
                                     {*id})
                             .toLongLong();
    Statement st(m_db, QStringLiteral("SELECT COUNT(*), level FROM profile WHERE file_id = ? "
                                      "AND file_offset != 0 AND %1 = ?")
                           .arg(tokenColumn()));
    st.bind(1, *id);
    st.bindText(2, file_item);
    if (st.step()) {
        stats.count = st.columnInt64(0);
        if (stats.count > 0 && !st.columnIsNull(1))
            stats.level = static_cast<int>(st.columnInt64(1));
    }
    return stats;
}

CoverageStats CreateProfileTable::get_coverage_stats(const QString &file_path)
{
    Report report(this);
    CoverageStats stats;
    const auto id = FileHashTableManager(m_db).get_existing_file_id(file_path);
    if (!id || !m_db.tableExists(QStringLiteral("profile")))
        return stats;

    // One pass over the text's rows, counted in memory: the same figures as
    // COUNT(*) ... GROUP BY level, token, without sorting a whole book's rows.
    struct Type
    {
        QVariant level;
        QString token;
        qint64 count;
    };
    QVector<Type> types;
    QHash<QPair<qint64, QString>, int> typeIndex;
    QHash<qint64, qint64> perLevel;
    qint64 total = 0;
    {
        Statement st(m_db, QStringLiteral("SELECT level, %1 FROM profile WHERE file_id = ? "
                                          "AND file_offset != 0")
                               .arg(tokenColumn()));
        st.bind(1, *id);
        while (st.step()) {
            ++total;
            const bool levelIsNull = st.columnIsNull(0);
            const qint64 level = st.columnInt64(0);
            ++perLevel[level];
            const auto key = qMakePair(levelIsNull ? std::numeric_limits<qint64>::min() : level,
                                       st.columnText(1));
            auto it = typeIndex.find(key);
            if (it == typeIndex.end()) {
                it = typeIndex.insert(key, types.size());
                types.append({levelIsNull ? QVariant() : QVariant(level), key.second, 0});
            }
            ++types[it.value()].count;
        }
    }
    if (total == 0)
        return stats;
    for (auto it = perLevel.constBegin(); it != perLevel.constEnd(); ++it)
        stats.coverage.insert(static_cast<int>(it.key()), double(it.value()) / double(total) * 100.0);

    // Ordered by level, then token in binary (UTF-8 byte) order, as SQLite sorts.
    QVector<QPair<QByteArray, int>> order;
    order.reserve(types.size());
    for (int i = 0; i < types.size(); ++i)
        order.append({types.at(i).token.toUtf8(), i});
    std::sort(order.begin(), order.end(), [&types](const auto &a, const auto &b) {
        const Type &x = types.at(a.second);
        const Type &y = types.at(b.second);
        if (x.level.isNull() != y.level.isNull())
            return x.level.isNull();
        if (x.level.toLongLong() != y.level.toLongLong())
            return x.level.toLongLong() < y.level.toLongLong();
        return a.first < b.first;
    });
    const auto names = std::make_shared<const QStringList>(
        QStringList{QStringLiteral("level"), QStringLiteral("token"), QStringLiteral("token_count")});
    stats.rows.reserve(types.size());
    for (const auto &entry : order) {
        const Type &t = types.at(entry.second);
        stats.rows.append(Row(names, {t.level, t.token, QVariant(t.count)}));
    }
    return stats;
}
