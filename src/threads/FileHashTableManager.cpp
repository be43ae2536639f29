// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileHashTableManager.h"

#include "InternalError.h"
#include "Settings.h"
#include "helper_TextFile.h"

#include <mutex>
#include <xxhash.h>

namespace {

// Gives each profiled path a numeric id and records the pair in `file_ids`. Ids come from a
// process-wide registry guarded by a mutex, while the table holds the rows that lookups and
// deletions work on. The two are separate: rebuilding the table or deleting a row leaves the ids
// in memory, so a path added again in the same run gets the same id. The table has to be created
// before paths are added, which is the order start() follows.
struct IdRegistry
{
    std::mutex mutex;
    QHash<QString, qint64> idOfPath;
    QHash<qint64, QString> pathOfId;
    std::function<qint64(const QString &)> hash;
};

IdRegistry &registry()
{
    static IdRegistry r;
    return r;
}

qint64 xxh3(const QString &path)
{
    // Hashing the UTF-8 bytes needs this local copy to outlive the call. The cast only
    // reinterprets the bits, so an id may be negative, which fits SQLite's signed 64-bit integers.
    const QByteArray utf8 = path.toUtf8();
    return static_cast<qint64>(XXH3_64bits(utf8.constData(), static_cast<size_t>(utf8.size())));
}

} // namespace

void FileHashTableManager::setHashFunction(std::function<qint64(const QString &)> hash)
{
    IdRegistry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.hash = std::move(hash);
    // Ids already handed out came from the previous function, so both maps start afresh. An empty
    // function brings back xxh3.
    r.idOfPath.clear();
    r.pathOfId.clear();
}

QVariant FileHashTableManager::idForPath(const QString &path)
{
    // Returned before the registry is touched, so this id is text and not a number. An INTEGER
    // column stores it unchanged, as it cannot be read as a number.
    if (path == viewerInlineData())
        return path;
    IdRegistry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto known = r.idOfPath.constFind(path);
    if (known != r.idOfPath.constEnd())
        return known.value();
    // The mutex is not recursive and is held here, so a replacement hash must not call back into
    // this class's static functions. If a path hashes to 7 and another path holds 7, it gets 8.
    qint64 id = r.hash ? r.hash(path) : xxh3(path);
    // Wrapping on overflow is intended: any free value will do.
    while (r.pathOfId.contains(id))
        id = static_cast<qint64>(static_cast<quint64>(id) + 1);
    r.idOfPath.insert(path, id);
    r.pathOfId.insert(id, path);
    return id;
}

void FileHashTableManager::createTable()
{
    Transaction tx(m_db);
    m_db.exec(QStringLiteral("DROP TABLE IF EXISTS file_ids"));
    m_db.exec(QStringLiteral("CREATE TABLE file_ids (file_id INTEGER NOT NULL, "
                             "file_name TEXT NOT NULL, file_path TEXT NOT NULL)"));
    // Each text profiled looks its id up by path: without an index, a corpus
    // update reads the registry once per text.
    m_db.exec(QStringLiteral("CREATE INDEX file_ids_path ON file_ids (file_path)"));
    tx.commit();
}

void FileHashTableManager::initialize_table()
{
    Report report(this);
    createTable();
}

void FileHashTableManager::start()
{
    // Made first so that it is destroyed last: time and finished are signalled after the work,
    // also when an exception unwinds through here.
    Report report(this);
    createTable();
    add_values_to_db();
}

QHash<QString, QVariant> FileHashTableManager::add_values_to_db()
{
    QHash<QString, QVariant> ids;
    for (const QString &path : Settings::TARGET_FILES_PATHS)
        ids.insert(path, add_value_to_db(path));
    return ids;
}

QVariant FileHashTableManager::add_value_to_db(const QString &path)
{
    const QVariant id = idForPath(path);
    const QString name = path == viewerInlineData() ? path : TextFile::stem(path);
    Transaction tx(m_db);
    Statement insert(m_db, QStringLiteral("INSERT INTO file_ids VALUES (?, ?, ?)"));
    insert.bind(1, id);
    insert.bindText(2, name);
    insert.bindText(3, path);
    insert.step();
    tx.commit();
    return id;
}

std::optional<QVariant> FileHashTableManager::get_existing_file_id(const QString &path)
{
    try {
        const QVariant id = m_db.scalar(
            QStringLiteral("SELECT file_id FROM file_ids WHERE file_path = ? LIMIT 1"), {path});
        if (!id.isValid())
            return std::nullopt;
        return id;
    } catch (const SqliteError &e) {
        // A registry not made yet holds no path; any other failure is the
        // caller's to report, never a path that is not there.
        if (m_db.tableExists(QStringLiteral("file_ids")))
            throw;
        InternalError::print(e.text());
        return std::nullopt;
    }
}

std::optional<QVariant> FileHashTableManager::get_file_id(const QString &path)
{
    Report report(this);
    return get_existing_file_id(path);
}

Rows FileHashTableManager::get_file_file_id_pairs()
{
    return m_db.query(QStringLiteral("SELECT file_path, file_id FROM file_ids ORDER BY rowid"));
}

void FileHashTableManager::delete_entries(const QStringList &paths)
{
    for (const QString &path : paths) {
        const auto id = get_existing_file_id(path);
        if (!id)
            continue;
        // Deleting by id removes every row that carries it, including repeated rows of a path that
        // was added twice.
        Transaction tx(m_db);
        Statement del(m_db, QStringLiteral("DELETE FROM file_ids WHERE file_id = ?"));
        del.bind(1, *id);
        del.step();
        tx.commit();
    }
}
