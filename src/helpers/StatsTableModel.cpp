// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatsTableModel.h"

#include "SqliteConnection.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>
#include <limits>
#include <numeric>
#include <sqlite3.h>

// Reads a database table into columns held in memory and serves their cells to views. load takes
// the column names first, then reads the rows of the columns it does not defer. The deferred ones
// come later through a second connection, when data meets an unread column or a caller asks
// readColumns or loadDeferred. Both reads go in rowid order, which is what pairs their row
// numbers. Late loading fills mutable columns from const methods, and replaces them only once a
// whole pass has succeeded.
Q_LOGGING_CATEGORY(lcStatsTables, "lexoria.stats")

namespace {

// The SQLite handle behind a QSQLITE connection: reading through it costs a
// fraction of a QVariant per cell, which tables of millions of cells need.
sqlite3 *handleOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // The type name is checked before the cast below, since another driver's handle would be a
    // pointer of another kind.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The variant holds the pointer itself, so its data is the address of a pointer and is
    // dereferenced once. The connection still owns the handle.
    return *static_cast<sqlite3 *const *>(handle.data());
}

} // namespace

void StatsTableModel::Column::setInt(int row, qint64 value)
{
    // A count of 5 goes into the plain array; 3000000000 is above 2147483647 and goes into the
    // hash, leaving the array's 0 as a placeholder that data does not reach.
    if (value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max())
        small[row] = qint32(value);
    else
        otherwise.insert(row, QVariant(value));
}

void StatsTableModel::Column::set(int row, const QVariant &value)
{
    otherwise.insert(row, value);
}

namespace {

// A cell of the current row, as the model keeps it.
void readCell(sqlite3_stmt *st, int c, int row, const std::function<void(int, qint64)> &setInt,
              const std::function<void(int, const QVariant &)> &set)
{
    // Goes by the type of the stored value, not the column's declaration, because SQLite lets each
    // row differ. NULL ends in the default case as an invalid variant, so the cell is empty
    // instead of 0. Text and blobs are copied, as SQLite's buffers last only until the next step.
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER:
        setInt(row, sqlite3_column_int64(st, c));
        break;
    case SQLITE_FLOAT:
        set(row, QVariant(sqlite3_column_double(st, c)));
        break;
    case SQLITE_TEXT:
        set(row,
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                              sqlite3_column_bytes(st, c)));
        break;
    case SQLITE_BLOB:
        set(row,
            QByteArray(static_cast<const char *>(sqlite3_column_blob(st, c)),
                       sqlite3_column_bytes(st, c)));
        break;
    default:
        set(row, QVariant());
        break;
    }
}

bool isPerTextColumn(const QString &field)
{
    // Accepts file_12_freq but not file_freq or file_12_freq_sum. Static, so the pattern is built
    // once and not for each column.
    static const QRegularExpression perText(QStringLiteral("^file_\\d+_freq$"));
    return perText.match(field).hasMatch();
}

QByteArray quoted(const QString &field)
{
    // A quote inside the name is doubled, as SQL asks: a"b becomes "a""b".
    return '"' + field.toUtf8().replace('"', "\"\"") + '"';
}

// A column of the table, by name. Qualified with the table's name (one of
// the program's own), so that a column gone from the table is an error:
// SQLite reads a bare double-quoted name that matches no column as a string,
// which would fill every cell with the column's name.
QByteArray quoted(const QString &table, const QString &field)
{
    return table.toUtf8() + '.' + quoted(field);
}

// Whether the table is made, so that a missing one (a new database file)
// is told from one that cannot be read.
bool tableExists(sqlite3 *handle, const QString &table)
{
    sqlite3_stmt *st = nullptr;
    const char sql[] = "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1";
    bool exists = sqlite3_prepare_v2(handle, sql, -1, &st, nullptr) == SQLITE_OK;
    const QByteArray name = table.toUtf8();
    // SQLITE_STATIC makes SQLite read the name from this buffer without a copy, so the array has
    // to outlive the step.
    exists = exists
        && sqlite3_bind_text(st, 1, name.constData(), name.size(), SQLITE_STATIC) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return exists;
}

QString readFailure(const QString &table, const QString &reason)
{
    return QStringLiteral("The table %1 could not be read: %2").arg(table, reason);
}

} // namespace

bool StatsTableModel::load(const QSqlDatabase &db, const QString &table,
                           SqliteConnection *perTextSource)
{
    // Each return below is preceded by endResetModel, so that views are not left in the middle of
    // a reset.
    beginResetModel();
    m_table = table;
    m_source = perTextSource;
    m_fields.clear();
    m_headers.clear();
    m_headerTips.clear();
    m_fullTexts.clear();
    m_columns.clear();
    m_loadError.clear();
    m_rows = 0;
    sqlite3 *handle = handleOf(db);
    if (!handle) {
        m_loadError = QStringLiteral("The statistics could not be read: the working database "
                                     "could not be opened.");
        endResetModel();
        return false;
    }
    sqlite3_stmt *st = nullptr;
    // The table's name is one of the program's own.
    const QByteArray names = "SELECT * FROM " + table.toUtf8();
    // Prepared for its column names only and never stepped, so no row is read here.
    if (sqlite3_prepare_v2(handle, names.constData(), names.size(), &st, nullptr) != SQLITE_OK) {
        // The message is copied before tableExists runs a statement on the same handle, which
        // would replace it.
        const QString reason = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_finalize(st);
        // For a table not made yet the error stays empty, so readColumns later reports success
        // with nothing to read.
        if (tableExists(handle, table))
            m_loadError = readFailure(table, reason);
        endResetModel();
        return false;
    }
    for (int c = 0, n = sqlite3_column_count(st); c < n; ++c)
        m_fields << QString::fromUtf8(sqlite3_column_name(st, c));
    sqlite3_finalize(st);
    m_headers = m_fields;
    m_columns.resize(m_fields.size());

    // The columns read now, in the order of the statement.
    QVector<int> now;
    QByteArray sql = "SELECT ";
    for (int c = 0; c < m_fields.size(); ++c) {
        // Skipped columns keep their place in m_columns with loaded false. With fields id,
        // file_1_freq, word, now holds 0 and 2, and result column 1 of the statement belongs to
        // model column 2.
        if (m_source && isPerTextColumn(m_fields.at(c)))
            continue;
        sql += (now.isEmpty() ? "" : ", ") + quoted(table, m_fields.at(c));
        now << c;
    }
    // With every column deferred the statement still has to return one row per table row, because
    // m_rows is counted from it.
    if (now.isEmpty())
        sql += "NULL";
    sql += " FROM " + table.toUtf8() + " ORDER BY rowid";
    bool ok = sqlite3_prepare_v2(handle, sql.constData(), sql.size(), &st, nullptr) == SQLITE_OK;
    int rc = SQLITE_DONE;
    while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int i = 0; i < now.size(); ++i) {
            Column &column = m_columns[now.at(i)];
            // The 0 gives the row its slot before the cell is read: setInt writes by index, and a
            // value kept in the hash leaves the slot unused.
            column.small.append(0);
            readCell(
                st, i, m_rows, [&column](int row, qint64 v) { column.setInt(row, v); },
                [&column](int row, const QVariant &v) { column.set(row, v); });
        }
        ++m_rows;
    }
    // Read before the finalize below, while the message still belongs to the failed prepare or
    // step.
    if (!ok || rc != SQLITE_DONE)
        m_loadError = readFailure(table, QString::fromUtf8(sqlite3_errmsg(handle)));
    sqlite3_finalize(st);
    ok = ok && rc == SQLITE_DONE;
    for (int c : qAsConst(now))
        m_columns[c].loaded = true;
    // Rows read before the error are dropped, so a partial table is never shown; m_loadError stays
    // for readColumns to return.
    if (!ok) {
        m_fields.clear();
        m_headers.clear();
        m_columns.clear();
        m_rows = 0;
    }
    endResetModel();
    return ok;
}

bool StatsTableModel::isDeferred(int column) const
{
    return column >= 0 && column < m_columns.size() && !m_columns.at(column).loaded;
}

Outcome StatsTableModel::loadDeferred() const
{
    QVector<int> all(m_columns.size());
    std::iota(all.begin(), all.end(), 0);
    return readColumns(all);
}

Outcome StatsTableModel::readColumns(const QVector<int> &columns) const
{
    // Turns the text kept by load into a failed outcome, so that a copy or an export does not take
    // the emptied model for an empty table.
    if (!m_loadError.isEmpty())
        return m_loadError;
    QVector<int> unread;
    for (int c : columns) {
        // Columns already read and numbers out of range are passed over, which lets loadDeferred
        // simply hand in every column.
        if (c >= 0 && c < m_columns.size() && !m_columns.at(c).loaded)
            unread << c;
    }
    if (unread.isEmpty())
        return Outcome();
    const Outcome read = loadColumns(unread);
    // Success clears an earlier failure. After a failure data leaves these cells empty without a
    // new query, until readColumns is called again.
    for (int c : qAsConst(unread))
        m_columns[c].failed = !read.succeeded();
    return read;
}

void StatsTableModel::setFullTexts(int column, const QVector<QString> &byRow)
{
    m_fullTexts.insert(column, byRow);
}

Outcome StatsTableModel::loadColumns(const QVector<int> &columns) const
{
    if (!m_source)
        return readFailure(m_table,
                           QStringLiteral("its per-text columns have no connection to "
                                          "be read through."));
    // Filled apart from m_columns, so that an early return leaves the model as it was.
    QVector<Column> read(columns.size());
    QStringList names;
    for (int i = 0; i < columns.size(); ++i) {
        // Sized to the rows load counted, since the cells are written by index.
        read[i].small.fill(0, m_rows);
        names << QString::fromUtf8(quoted(m_table, m_fields.at(columns.at(i))));
    }
    // A table built anew meanwhile is not this model's.
    const QString changed
        = readFailure(m_table,
                      QStringLiteral("it has changed since it was shown. Update the statistics, "
                                     "then try again."));
    int row = 0;
    try {
        Statement st(*m_source,
                     QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                         .arg(names.join(QLatin1String(", ")), m_table));
        while (st.step()) {
            // Stops before a cell is written past the arrays. If load counted 5 rows, a sixth ends
            // the read here, and a table of only 4 is caught after the loop.
            if (row >= m_rows)
                return changed;
            for (int i = 0; i < columns.size(); ++i) {
                Column &column = read[i];
                readCell(
                    st.handle(), i, row, [&column](int r, qint64 v) { column.setInt(r, v); },
                    [&column](int r, const QVariant &v) { column.set(r, v); });
            }
            ++row;
        }
    } catch (const SqliteError &e) {
        return readFailure(m_table, e.text());
    }
    if (row != m_rows)
        return changed;
    for (int i = 0; i < columns.size(); ++i) {
        read[i].loaded = true;
        // Replaces the element in place, so the reference data holds to this column sees the
        // loaded values.
        m_columns[columns.at(i)] = std::move(read[i]);
    }
    return Outcome();
}

int StatsTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a cell has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_rows;
}

int StatsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant StatsTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::ToolTipRole) {
        const auto full = m_fullTexts.constFind(index.column());
        if (full == m_fullTexts.constEnd())
            return {};
        const QString text = full->value(index.row());
        // A row with no full text, or beyond the end of the list, gives an empty string here and
        // shows its cell's own value.
        return text.isEmpty() ? data(index, Qt::DisplayRole) : QVariant(text);
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    Column &column = m_columns[index.column()];
    if (!column.loaded) {
        // Asked while drawing: tried once, and a failure logged rather than
        // asked again for every cell painted.
        if (column.failed)
            return {};
        const Outcome read = loadColumns({index.column()});
        if (!read) {
            column.failed = true;
            qCWarning(lcStatsTables, "%s", qPrintable(read.error));
            return {};
        }
    }
    // The hash is asked first, because the array holds a mere 0 for the rows it covers.
    const auto other = column.otherwise.constFind(index.row());
    if (other != column.otherwise.constEnd())
        return other.value();
    return QVariant(qlonglong(column.small.at(index.row())));
}

QVariant StatsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_headers.size()) {
        if (role == Qt::DisplayRole)
            return m_headers.at(section);
        if (role == Qt::ToolTipRole)
            return m_headerTips.value(section);
    }
    // Row headers and the other roles are left to Qt's defaults.
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Changes only what is shown: queries use m_fields, so a renamed header does not affect reading a
// deferred column. The edit role counts as display, being the default of the call.
bool StatsTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                                    int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_headers.size())
        return false;
    if (role == Qt::ToolTipRole)
        m_headerTips.insert(section, value);
    else if (role == Qt::DisplayRole || role == Qt::EditRole)
        m_headers[section] = value.toString();
    else
        return false;
    emit headerDataChanged(orientation, section, section);
    return true;
}
