// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVector>

class QSqlDatabase;

// A whole database table held in memory, read-only. The type and headword
// tables hold a column per text, millions of small counts: these are kept
// as plain integers, and only the other values as QVariants.
class StatsTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Reads every row of the table through the connection; false (and an
    // empty model) when the table cannot be read.
    bool load(const QSqlDatabase &db, const QString &table);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;

    // The table's own column names, whatever the headers show.
    QString fieldName(int column) const { return m_fields.value(column); }
    int fieldIndex(const QString &name) const { return m_fields.indexOf(name); }

private:
    QStringList m_fields;
    QStringList m_headers;
    QHash<int, QVariant> m_headerTips;
    // Row after row, every cell as a small integer; the cells whose value is
    // something else are kept apart, by their place in that order.
    QVector<qint32> m_small;
    QHash<qint64, QVariant> m_otherwise;
    int m_rows = 0;
};
