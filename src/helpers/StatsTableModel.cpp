// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatsTableModel.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <limits>
#include <sqlite3.h>

namespace {

// The SQLite handle behind a QSQLITE connection: reading through it costs a
// fraction of a QVariant per cell, which tables of millions of cells need.
sqlite3 *handleOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

} // namespace

bool StatsTableModel::load(const QSqlDatabase &db, const QString &table)
{
    beginResetModel();
    m_fields.clear();
    m_headers.clear();
    m_headerTips.clear();
    m_small.clear();
    m_otherwise.clear();
    m_rows = 0;
    sqlite3 *handle = handleOf(db);
    sqlite3_stmt *st = nullptr;
    // The table's name is one of the program's own.
    const QByteArray sql = "SELECT * FROM " + table.toUtf8();
    if (!handle
        || sqlite3_prepare_v2(handle, sql.constData(), sql.size(), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        endResetModel();
        return false;
    }
    const int columns = sqlite3_column_count(st);
    for (int c = 0; c < columns; ++c)
        m_fields << QString::fromUtf8(sqlite3_column_name(st, c));
    m_headers = m_fields;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            const qint64 place = m_small.size();
            qint32 small = 0;
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: {
                const qint64 value = sqlite3_column_int64(st, c);
                if (value >= std::numeric_limits<qint32>::min()
                    && value <= std::numeric_limits<qint32>::max())
                    small = qint32(value);
                else
                    m_otherwise.insert(place, QVariant(value));
                break;
            }
            case SQLITE_FLOAT:
                m_otherwise.insert(place, QVariant(sqlite3_column_double(st, c)));
                break;
            case SQLITE_TEXT:
                m_otherwise.insert(
                    place,
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                      sqlite3_column_bytes(st, c)));
                break;
            case SQLITE_BLOB:
                m_otherwise.insert(place,
                                   QByteArray(static_cast<const char *>(sqlite3_column_blob(st, c)),
                                              sqlite3_column_bytes(st, c)));
                break;
            default:
                m_otherwise.insert(place, QVariant());
                break;
            }
            m_small.append(small);
        }
        ++m_rows;
    }
    sqlite3_finalize(st);
    const bool ok = rc == SQLITE_DONE;
    if (!ok) {
        m_fields.clear();
        m_headers.clear();
        m_small.clear();
        m_otherwise.clear();
        m_rows = 0;
    }
    endResetModel();
    return ok;
}

int StatsTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int StatsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant StatsTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const qint64 place = qint64(index.row()) * m_headers.size() + index.column();
    const auto other = m_otherwise.constFind(place);
    if (other != m_otherwise.constEnd())
        return other.value();
    return QVariant(qlonglong(m_small.at(place)));
}

QVariant StatsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_headers.size()) {
        if (role == Qt::DisplayRole)
            return m_headers.at(section);
        if (role == Qt::ToolTipRole)
            return m_headerTips.value(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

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
