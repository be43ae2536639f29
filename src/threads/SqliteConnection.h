// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_mutex;
class WalCheckpointer;

// One row of a query: the columns in the query's order, looked up by name.
class Row
{
public:
    Row() = default;
    Row(std::shared_ptr<const QStringList> names, QVector<QVariant> values)
        : m_names(std::move(names))
        , m_size(values.size())
    {
        if (!values.isEmpty()) {
            m_first = values.takeFirst();
            m_rest = std::move(values);
        }
    }
    // A one-column row costs no allocation besides its value: renderings
    // of whole books are made of hundreds of thousands of them.
    Row(std::shared_ptr<const QStringList> names, QVariant value)
        : m_names(std::move(names))
        , m_first(std::move(value))
        , m_size(1)
    { }

    QVariant value(const QString &name) const;
    QVariant operator[](const QString &name) const { return value(name); }
    QVariant at(int i) const
    {
        if (i < 0 || i >= m_size)
            return {};
        return i == 0 ? m_first : m_rest.at(i - 1);
    }
    int size() const { return m_size; }
    bool contains(const QString &name) const { return m_names && m_names->contains(name); }
    QStringList keys() const { return m_names ? *m_names : QStringList(); }
    QVariantList values() const
    {
        QVariantList all;
        for (int i = 0; i < m_size; ++i)
            all << at(i);
        return all;
    }

    bool operator==(const Row &other) const
    {
        return keys() == other.keys() && values() == other.values();
    }

private:
    std::shared_ptr<const QStringList> m_names;
    QVariant m_first;
    QVector<QVariant> m_rest;
    int m_size = 0;
};

// Rows are moved in memory as they are (a shared pointer and a vector).
Q_DECLARE_TYPEINFO(Row, Q_MOVABLE_TYPE);

using Rows = QVector<Row>;

class SqliteError : public std::runtime_error
{
public:
    // `code` is SQLite's result code; 1 (SQLITE_ERROR) is its generic SQL error.
    explicit SqliteError(const QString &message, int code = 1)
        : std::runtime_error(message.toStdString())
        , m_code(code)
    { }
    QString text() const { return QString::fromStdString(what()); }
    int code() const { return m_code; }
    // The primary result code, without the extended part.
    int primaryCode() const { return m_code & 0xff; }

private:
    int m_code;
};

class SqliteConnection;

// The connection to oneself, for a statement or a transaction: our lock, which
// keeps the GUI thread's statements and the rendering worker's apart, and
// SQLite's own mutex of the serialized connection. SQLite takes that mutex
// again in every call (bind, step, column); held here, each of those takes it
// as its owner, without an atomic operation, which over a whole book's rows
// is a large part of the time.
class ConnectionLock
{
public:
    explicit ConnectionLock(SqliteConnection &db);
    ~ConnectionLock();
    ConnectionLock(const ConnectionLock &) = delete;
    ConnectionLock &operator=(const ConnectionLock &) = delete;

private:
    std::unique_lock<std::recursive_mutex> m_lock;
    sqlite3_mutex *m_sqliteMutex;
};

// A prepared statement; holds the connection's lock from prepare to destruction
// so that statements of the GUI thread and of the rendering worker never interleave.
class Statement
{
public:
    // A statement run again and again (once a text, or once a transaction)
    // is kept prepared on the connection between its uses, since preparing
    // costs as much as running it on a short text. Only for SQL on tables
    // that are never missing: a kept statement finds a table gone at its
    // first step instead of at its preparation.
    enum class Preparation { Once, Kept };

    Statement(SqliteConnection &db, const QString &sql,
              Preparation preparation = Preparation::Once);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int index, const QVariant &value);
    void bindText(int index, const QString &text);
    void bindText(int index, const QByteArray &utf8);
    void bindText16(int index, const QChar *data, int length);
    // UTF-8 bytes the caller keeps alive until the next step().
    void bindUtf8(int index, const char *data, int bytes);
    void bindInt64(int index, qint64 value);
    void bindNull(int index);
    void bindAll(const QVariantList &values);

    // Returns true while a row is available.
    bool step();
    void reset();
    // Ready to run again with the values bound so far: for a statement run
    // once per row that binds most of its values anew each time.
    void rewind();

    int columnCount() const;
    QVariant column(int i) const;
    QString columnText(int i) const;
    qint64 columnInt64(int i) const;
    // Borrowed UTF-8 text, valid until the next step; pair with columnBytes.
    const char *columnUtf8(int i) const;
    int columnBytes(int i) const;
    // The same two in one call (each column call takes SQLite's mutex
    // anew): borrowed UTF-8 text and its size, a null pointer for NULL.
    struct Utf8Text
    {
        const char *data;
        int bytes;
    };
    Utf8Text columnUtf8Text(int i) const;
    // An integer column, or none for NULL, in one call.
    std::optional<qint64> columnOptionalInt64(int i) const;
    bool columnIsNull(int i) const;
    // SQLite's storage class of the value: SQLITE_INTEGER, SQLITE_TEXT ...
    int columnType(int i) const;
    std::shared_ptr<const QStringList> columnNames() const;

    sqlite3_stmt *handle() const { return m_stmt; }

private:
    SqliteConnection &m_db;
    ConnectionLock m_lock;
    sqlite3_stmt *m_stmt = nullptr;
    // The SQL it is kept under, for a kept statement.
    QByteArray m_keptSql;
};

// Builds a row record from the statement's current row.
Row row_factory(const Statement &statement, const std::shared_ptr<const QStringList> &names);

// The one shared connection on the working database. Opened serialized, and
// additionally locked per statement and per transaction.
class SqliteConnection
{
public:
    // Who writes the write-ahead log back into the database once it grows
    // past SQLite's 1,000 pages.
    enum class LogWriteBack {
        // A thread of its own (WalCheckpointer), so that no commit waits for
        // it: the window, where the GUI and the writer share the connection.
        OnItsOwnThread,
        // SQLite, inside the commit that made the log long: a program that
        // keeps to one core, where such a thread would only take turns.
        InTheCommit,
    };

    // Throws SqliteError when the file cannot be opened or created.
    explicit SqliteConnection(const QString &path,
                              LogWriteBack logWriteBack = LogWriteBack::OnItsOwnThread);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    void exec(const QString &sql);
    Rows query(const QString &sql, const QVariantList &params = {});
    // The first column of the first row, or an invalid QVariant.
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    bool tableExists(const QString &name);

    QString path() const { return m_path; }
    sqlite3 *handle() const { return m_db; }
    std::recursive_mutex &mutex() { return m_mutex; }
    // A number that changes whenever the rows of `level_lists` or any
    // table's definition change through this connection.
    quint64 levelListsVersion();
    // A value computed from the tables, kept while `version` stays the same.
    template <typename T>
    std::shared_ptr<const T> cached(const QByteArray &key, quint64 version,
                                    const std::function<T()> &make)
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        auto &slot = m_cache[key];
        if (!slot.second || slot.first != version)
            slot = {version, std::make_shared<const T>(make())};
        return std::static_pointer_cast<const T>(slot.second);
    }
    // A value set aside by a caller for the calls it makes meanwhile.
    template <typename T> std::shared_ptr<const T> lent(const QByteArray &key) const
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return std::static_pointer_cast<const T>(m_lent.value(key));
    }
    void lend(const QByteArray &key, std::shared_ptr<const void> value)
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (value)
            m_lent.insert(key, std::move(value));
        else
            m_lent.remove(key);
    }
    // Lends a value made by `make` under `key` while it lives, and puts back
    // what was lent before; inside another lending of the key, the value
    // already lent goes on serving and nothing is made.
    template <typename T> class Lending
    {
    public:
        template <typename Make>
        Lending(SqliteConnection &db, const QByteArray &key, Make make)
            : m_db(db)
            , m_key(key)
            , m_outer(db.lent<T>(key))
        {
            if (!m_outer) {
                m_own = make();
                m_db.lend(m_key, m_own);
            }
        }
        ~Lending() { m_db.lend(m_key, m_outer); }
        Lending(const Lending &) = delete;
        Lending &operator=(const Lending &) = delete;
        // The value this lending made; null inside another.
        const std::shared_ptr<T> &own() const { return m_own; }

    private:
        SqliteConnection &m_db;
        const QByteArray m_key;
        std::shared_ptr<const T> m_outer;
        std::shared_ptr<T> m_own;
    };

    // Where one text's rows of `profile` lie: the profiler writes a text's
    // rows in one run, so they fill one range of rowids. Deleting and
    // reading a text by that range spares `profile` an index, whose upkeep
    // would cost every profile of a whole book. Known for the texts profiled
    // on this connection since the table was made, as long as no other
    // statement inserted rows into it and no transaction was rolled back
    // (a text not profiled meanwhile then has the empty range); otherwise
    // every range is unknown and the whole table is read.
    struct RowRange
    {
        qint64 first;
        qint64 last;
    };
    std::optional<RowRange> profileRows(const QVariant &fileId) const;
    // `profile` was made anew: it holds no text.
    void profileTableMade();
    // The profiler wrote `rows` rows of a text, rowids `range`, in the
    // transaction still open; a rollback of it forgets every range.
    void profileRowsWritten(const QVariant &fileId, RowRange range, qint64 rows);
    // A text's rows are about to be deleted or replaced.
    void profileRowsGone(const QVariant &fileId);
    // The rows inserted into `profile` so far, as counted for the ranges.
    qint64 profileInserts() const;
    // A statement that failed took back `rows` rows it had inserted, and
    // only those: the transaction goes on.
    void profileInsertsTakenBack(qint64 rows);
    // Binds, from `index` on, the values of textRowsCondition() for a text.
    void bindTextRows(Statement &statement, int index, const QVariant &fileId) const;
    // The condition that picks one text's rows: its range, then its id.
    static QString textRowsCondition()
    {
        return QStringLiteral("rowid BETWEEN ? AND ? AND file_id = ?");
    }

    QString lastError() const;
    int lastErrorCode() const;
    // The error SQLite reports for the connection's last call.
    [[noreturn]] void throwLastError() const;

private:
    friend class Statement;
    friend class Transaction;
    // A statement prepared earlier for the SQL and free now, or null.
    sqlite3_stmt *takeKept(const QByteArray &sql);
    // Keeps a statement, reset and without values, for the next use of its SQL.
    void keep(const QByteArray &sql, sqlite3_stmt *statement);

    static void onUpdate(void *self, int operation, const char *database, const char *table,
                         qint64 rowid);
    static void onRollback(void *self);
    static int onWalCommit(void *self, sqlite3 *db, const char *database, int pages);
    // Before a write transaction: a long log is written back first, so that
    // the transaction starts it again from its beginning instead of making
    // it longer still.
    SqliteConnection &settledLog();
    static QByteArray idKey(const QVariant &fileId);

    QString m_path;
    sqlite3 *m_db = nullptr;
    mutable std::recursive_mutex m_mutex;
    quint64 m_levelListWrites = 0;
    // Rows inserted into or deleted from `profile`, counted to tell whether
    // a rollback took back any of them.
    qint64 m_profileChanges = 0;
    qint64 m_profileChangesAtBegin = 0;
    // Rows inserted into `profile`, and those of them the profiler wrote.
    qint64 m_profileInserts = 0;
    qint64 m_profileRowsKnown = 0;
    bool m_profileTableMade = false;
    bool m_profileRangesLost = false;
    QHash<QByteArray, RowRange> m_profileRanges;
    QHash<QByteArray, std::pair<quint64, std::shared_ptr<const void>>> m_cache;
    QHash<QByteArray, std::shared_ptr<const void>> m_lent;
    QHash<QByteArray, sqlite3_stmt *> m_kept;
    std::unique_ptr<WalCheckpointer> m_checkpointer; // before the connection closes
    std::atomic<int> m_walPages {0};
};

// One write transaction: committed by commit(), rolled back whole if the
// object goes away without it (an exception or an early return). Inside
// another transaction it is a savepoint of that one, so that a caller can
// make several writes succeed or fail together.
class Transaction
{
public:
    explicit Transaction(SqliteConnection &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();
    // False once SQLite has rolled the transaction back on its own, as it
    // may on a full disk, an I/O error or a lack of memory.
    bool isActive() const;

private:
    void run(const QString &sql);

    SqliteConnection &m_db;
    ConnectionLock m_lock;
    bool m_nested = false;
    bool m_done = false;
    qint64 m_profileChangesAtStart = 0;
};
