// SPDX-License-Identifier: GPL-3.0-or-later
#include "SqliteConnection.h"

#include "WalCheckpointer.h"

#include <cstring>
#include <limits>
#include <sqlite3.h>

QVariant Row::value(const QString &name) const
{
    if (!m_names)
        return {};
    return at(m_names->indexOf(name));
}

SqliteConnection::SqliteConnection(const QString &path, LogWriteBack logWriteBack)
    : m_path(path)
{
    // SQLite's allocation statistics take a global mutex on every malloc;
    // nothing here reads them. Only possible before SQLite is first used.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    Q_UNUSED(configured)
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                               : QString::fromUtf8(sqlite3_errstr(rc));
        // "unable to open database file" says neither which nor why: the
        // system's reason does (no such folder, a folder in the way).
        const int systemError = m_db ? sqlite3_system_errno(m_db) : 0;
        if (systemError != 0)
            message += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(strerror(systemError)));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw SqliteError(message, rc);
    }
    sqlite3_busy_timeout(m_db, 5000);
    sqlite3_update_hook(m_db, &SqliteConnection::onUpdate, this);
    sqlite3_rollback_hook(m_db, &SqliteConnection::onRollback, this);
    try {
        // Opening is lazy in SQLite: write once now so that a folder without
        // write access is reported here and not at the first rebuild.
        exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        // With a write-ahead log, a commit under synchronous = NORMAL waits
        // for no disk flush: profiling a corpus text by text commits once
        // per text. A crash of the program still loses no committed work.
        exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        // The log grows with the largest write (a whole corpus profiled);
        // once written back it is cut to this size instead of staying large.
        exec(QStringLiteral("PRAGMA journal_size_limit = 8388608"));
        // Reading a whole book's rows through the page cache costs a copy per
        // page; mapping the file lets the rendering read them in place.
        exec(QStringLiteral("PRAGMA mmap_size = 268435456"));
        // SQLite's own hook, which writes the log back inside the commit,
        // stays unless a thread of our own takes the work over.
        const char *file = sqlite3_db_filename(m_db, "main");
        if (logWriteBack == LogWriteBack::OnItsOwnThread && file && *file) {
            m_checkpointer = std::make_unique<WalCheckpointer>(QByteArray(file));
            sqlite3_wal_hook(m_db, &SqliteConnection::onWalCommit, this);
        }
        exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS lexoria_probe (x); DROP TABLE lexoria_probe"));
    } catch (const SqliteError &) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw;
    }
}

SqliteConnection::~SqliteConnection()
{
    m_checkpointer.reset();
    for (sqlite3_stmt *statement : qAsConst(m_kept))
        sqlite3_finalize(statement);
    sqlite3_close_v2(m_db);
}

sqlite3_stmt *SqliteConnection::takeKept(const QByteArray &sql)
{
    return m_kept.take(sql);
}

void SqliteConnection::keep(const QByteArray &sql, sqlite3_stmt *statement)
{
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    // Two in use at once: the second goes.
    sqlite3_stmt *&slot = m_kept[sql];
    if (slot)
        sqlite3_finalize(statement);
    else
        slot = statement;
}

void SqliteConnection::onUpdate(void *self, int operation, const char *, const char *table, qint64)
{
    // Called for every row written; only two tables are of interest.
    auto *con = static_cast<SqliteConnection *>(self);
    if (std::strcmp(table, "level_lists") == 0)
        ++con->m_levelListWrites;
    else if (std::strcmp(table, "profile") == 0) {
        ++con->m_profileChanges;
        if (operation == SQLITE_INSERT)
            ++con->m_profileInserts;
    }
}

SqliteConnection &SqliteConnection::settledLog()
{
    // Four times SQLite's threshold: short commits meanwhile go on while the
    // log is written back.
    if (m_checkpointer && m_walPages >= 4000 && sqlite3_get_autocommit(m_db) != 0) {
        m_checkpointer->waitUntilIdle();
        m_walPages = 0;
    }
    return *this;
}

int SqliteConnection::onWalCommit(void *self, sqlite3 *db, const char *database, int pages)
{
    // SQLite's own threshold for writing the log back (1,000 pages).
    if (pages < 1000)
        return SQLITE_OK;
    auto *con = static_cast<SqliteConnection *>(self);
    if (std::strcmp(database, "main") == 0)
        con->m_walPages = pages;
    if (std::strcmp(database, "main") == 0 && !con->m_checkpointer->failed())
        con->m_checkpointer->request();
    else
        sqlite3_wal_checkpoint_v2(db, database, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

void SqliteConnection::onRollback(void *self)
{
    // Rows taken back, or brought back, may lie outside the ranges noted;
    // a transaction that changed no row of `profile` leaves them as they are.
    auto *con = static_cast<SqliteConnection *>(self);
    if (con->m_profileChanges != con->m_profileChangesAtBegin)
        con->m_profileRangesLost = true;
}

QByteArray SqliteConnection::idKey(const QVariant &fileId)
{
    // Ids are integers, or the editor's pseudo path as text.
    return fileId.type() == QVariant::String ? QByteArrayLiteral("t") + fileId.toString().toUtf8()
                                             : QByteArrayLiteral("i") + fileId.toByteArray();
}

std::optional<SqliteConnection::RowRange>
SqliteConnection::profileRows(const QVariant &fileId) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_profileTableMade || m_profileRangesLost || m_profileInserts != m_profileRowsKnown)
        return std::nullopt;
    const auto found = m_profileRanges.constFind(idKey(fileId));
    // Every row was written by the profiler since the table was made here:
    // a text it has not written has none.
    if (found == m_profileRanges.constEnd())
        return RowRange {0, -1};
    return found.value();
}

void SqliteConnection::profileTableMade()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_profileRanges.clear();
    m_profileTableMade = true;
    m_profileInserts = 0;
    m_profileRowsKnown = 0;
    m_profileRangesLost = false;
}

void SqliteConnection::profileRowsWritten(const QVariant &fileId, RowRange range, qint64 rows)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_profileRowsKnown += rows;
    m_profileRanges.insert(idKey(fileId), range);
}

void SqliteConnection::profileRowsGone(const QVariant &fileId)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_profileRanges.remove(idKey(fileId));
}

qint64 SqliteConnection::profileInserts() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_profileInserts;
}

void SqliteConnection::profileInsertsTakenBack(qint64 rows)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_profileInserts -= rows;
}

void SqliteConnection::bindTextRows(Statement &statement, int index, const QVariant &fileId) const
{
    // A text without a known range is looked for in the whole table.
    const std::optional<RowRange> range = profileRows(fileId);
    statement.bindInt64(index, range ? range->first : std::numeric_limits<qint64>::min());
    statement.bindInt64(index + 1, range ? range->last : std::numeric_limits<qint64>::max());
    statement.bind(index + 2, fileId);
}

quint64 SqliteConnection::levelListsVersion()
{
    // Dropping or creating a table changes the schema version; row changes
    // are counted by the update hook, which dropping a table does not call.
    Statement version(*this, QStringLiteral("PRAGMA schema_version"), Statement::Preparation::Kept);
    version.step();
    const quint64 schema = version.columnInt64(0);
    return (schema << 40) ^ m_levelListWrites;
}

QString SqliteConnection::lastError() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

int SqliteConnection::lastErrorCode() const
{
    return sqlite3_extended_errcode(m_db);
}

void SqliteConnection::throwLastError() const
{
    throw SqliteError(lastError(), lastErrorCode());
}

void SqliteConnection::exec(const QString &sql)
{
    ConnectionLock lock(*this);
    char *err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(err ? err : "unknown error");
        sqlite3_free(err);
        const int code = sqlite3_extended_errcode(m_db);
        throw SqliteError(message, code != SQLITE_OK ? code : rc);
    }
}

Rows SqliteConnection::query(const QString &sql, const QVariantList &params)
{
    Statement st(*this, sql);
    st.bindAll(params);
    Rows rows;
    const auto names = st.columnNames();
    while (st.step())
        rows.append(row_factory(st, names));
    return rows;
}

QVariant SqliteConnection::scalar(const QString &sql, const QVariantList &params)
{
    Statement st(*this, sql);
    st.bindAll(params);
    if (!st.step())
        return {};
    return st.column(0);
}

bool SqliteConnection::tableExists(const QString &name)
{
    Statement st(*this,
                 QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                 Statement::Preparation::Kept);
    st.bindText(1, name);
    return st.step();
}

ConnectionLock::ConnectionLock(SqliteConnection &db)
    : m_lock(db.mutex())
    , m_sqliteMutex(sqlite3_db_mutex(db.handle()))
{
    // Ours first, always: another thread never holds SQLite's mutex while it
    // waits for ours.
    sqlite3_mutex_enter(m_sqliteMutex);
}

ConnectionLock::~ConnectionLock()
{
    sqlite3_mutex_leave(m_sqliteMutex);
}

Statement::Statement(SqliteConnection &db, const QString &sql, Preparation preparation)
    : m_db(db)
    , m_lock(db)
{
    const QByteArray utf8 = sql.toUtf8();
    if (preparation == Preparation::Kept) {
        m_keptSql = utf8;
        m_stmt = db.takeKept(utf8);
        if (m_stmt)
            return;
    }
    // A kept statement lives long: SQLite is told so.
    const unsigned int flags = preparation == Preparation::Kept ? SQLITE_PREPARE_PERSISTENT : 0;
    if (sqlite3_prepare_v3(db.handle(), utf8.constData(), utf8.size(), flags, &m_stmt, nullptr)
        != SQLITE_OK) {
        const QString message = db.lastError();
        const int code = db.lastErrorCode();
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw SqliteError(message, code);
    }
}

Statement::~Statement()
{
    if (!m_keptSql.isNull() && m_stmt)
        m_db.keep(m_keptSql, m_stmt);
    else
        sqlite3_finalize(m_stmt);
}

void Statement::bindText(int index, const QString &text)
{
    bindText(index, text.toUtf8());
}

void Statement::bindText(int index, const QByteArray &utf8)
{
    // An empty QByteArray has a null data pointer, which SQLite would store as NULL.
    static const char empty[] = "";
    const char *data = utf8.isEmpty() ? empty : utf8.constData();
    if (sqlite3_bind_text(m_stmt, index, data, utf8.size(), SQLITE_TRANSIENT) != SQLITE_OK)
        m_db.throwLastError();
}

void Statement::bindInt64(int index, qint64 value)
{
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        m_db.throwLastError();
}

void Statement::bindText16(int index, const QChar *data, int length)
{
    // The caller keeps the characters alive until the next step().
    static const ushort empty[] = {0};
    const void *p
        = length == 0 ? static_cast<const void *>(empty) : static_cast<const void *>(data);
    if (sqlite3_bind_text16(m_stmt, index, p, length * 2, SQLITE_STATIC) != SQLITE_OK)
        m_db.throwLastError();
}

void Statement::bindUtf8(int index, const char *data, int bytes)
{
    // A null pointer would be stored as NULL.
    static const char empty[] = "";
    if (sqlite3_bind_text(m_stmt, index, bytes == 0 ? empty : data, bytes, SQLITE_STATIC)
        != SQLITE_OK)
        m_db.throwLastError();
}

void Statement::bindNull(int index)
{
    if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK)
        m_db.throwLastError();
}

void Statement::bind(int index, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        bindNull(index);
        return;
    }
    switch (static_cast<QMetaType::Type>(value.type())) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        bindInt64(index, value.toLongLong());
        break;
    case QMetaType::Double:
        if (sqlite3_bind_double(m_stmt, index, value.toDouble()) != SQLITE_OK)
            m_db.throwLastError();
        break;
    default:
        bindText(index, value.toString());
        break;
    }
}

void Statement::bindAll(const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString message = m_db.lastError();
    const int code = m_db.lastErrorCode();
    sqlite3_reset(m_stmt);
    throw SqliteError(message, code);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

void Statement::rewind()
{
    sqlite3_reset(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QVariant Statement::column(int i) const
{
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qint64>(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, i));
    case SQLITE_TEXT:
        return QVariant(columnText(i));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, i)),
                                   sqlite3_column_bytes(m_stmt, i)));
    default:
        return QVariant();
    }
}

QString Statement::columnText(int i) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
    return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, i));
}

const char *Statement::columnUtf8(int i) const
{
    return reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
}

int Statement::columnBytes(int i) const
{
    return sqlite3_column_bytes(m_stmt, i);
}

// A column's value is read here with the sqlite3_value calls, which take no
// mutex: SQLite leaves that to the caller, and the statement holds it.
Statement::Utf8Text Statement::columnUtf8Text(int i) const
{
    sqlite3_value *value = sqlite3_column_value(m_stmt, i);
    const auto *data = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return {data, sqlite3_value_bytes(value)};
}

std::optional<qint64> Statement::columnOptionalInt64(int i) const
{
    sqlite3_value *value = sqlite3_column_value(m_stmt, i);
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_value_int64(value);
}

qint64 Statement::columnInt64(int i) const
{
    return sqlite3_column_int64(m_stmt, i);
}

int Statement::columnType(int i) const
{
    return sqlite3_column_type(m_stmt, i);
}

bool Statement::columnIsNull(int i) const
{
    return sqlite3_column_type(m_stmt, i) == SQLITE_NULL;
}

std::shared_ptr<const QStringList> Statement::columnNames() const
{
    auto names = std::make_shared<QStringList>();
    const int n = columnCount();
    for (int i = 0; i < n; ++i)
        names->append(QString::fromUtf8(sqlite3_column_name(m_stmt, i)));
    return names;
}

Row row_factory(const Statement &statement, const std::shared_ptr<const QStringList> &names)
{
    QVector<QVariant> values;
    const int n = statement.columnCount();
    values.reserve(n);
    for (int i = 0; i < n; ++i)
        values.append(statement.column(i));
    return Row(names, std::move(values));
}

Transaction::Transaction(SqliteConnection &db)
    : m_db(db)
    , m_lock(db.settledLog())
    , m_nested(sqlite3_get_autocommit(db.handle()) == 0)
{
    if (!m_nested)
        m_db.m_profileChangesAtBegin = m_db.m_profileChanges;
    m_profileChangesAtStart = m_db.m_profileChanges;
    run(m_nested ? QStringLiteral("SAVEPOINT lexoria_nested") : QStringLiteral("BEGIN"));
}

void Transaction::run(const QString &sql)
{
    // Kept prepared: the batch begins and ends a savepoint for every text.
    Statement(m_db, sql, Statement::Preparation::Kept).step();
}

Transaction::~Transaction()
{
    if (!m_done) {
        // Rows taken back, or brought back, may lie outside the ranges noted;
        // the rollback hook misses a savepoint's rollback.
        if (m_nested && m_db.m_profileChanges != m_profileChangesAtStart)
            m_db.m_profileRangesLost = true;
        try {
            m_db.exec(m_nested ? QStringLiteral("ROLLBACK TO lexoria_nested; "
                                                "RELEASE lexoria_nested")
                               : QStringLiteral("ROLLBACK"));
        } catch (const SqliteError &) {
            // Nothing left to undo: SQLite already rolled back on the error.
        }
    }
}

bool Transaction::isActive() const
{
    return !m_done && sqlite3_get_autocommit(m_db.handle()) == 0;
}

void Transaction::commit()
{
    run(m_nested ? QStringLiteral("RELEASE lexoria_nested") : QStringLiteral("COMMIT"));
    m_done = true;
}
