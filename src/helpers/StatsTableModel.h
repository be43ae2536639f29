// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Outcome.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVector>

class QSqlDatabase;
class SqliteConnection;

// A database table, read-only. The type and headword tables hold a column
// per text, millions of small counts: given a source for them, those
// columns are read one by one when something first asks for a cell of
// theirs (a view showing it, a sort on it), or all at once before the whole
// table is read, so that the tab shows at once and holds only what was
// looked at. Cells are kept column by
// column as plain integers, and only the other values as QVariants. A column
// that cannot be read shows empty cells, logged; a copy or an export asks
// readColumns first and is told why, so that it never passes them off as
// values.
class StatsTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Reads the table through the connection; false (and an empty model)
    // when it cannot be read. A table not made yet is no failure; any other
    // reason is kept for readColumns to give. With `perTextSource`, the
    // per-text columns (`file_N_freq`) are left to be read through that
    // connection later.
    bool load(const QSqlDatabase &db, const QString &table,
              SqliteConnection *perTextSource = nullptr);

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
    // Whether the column is read only when first asked for.
    bool isDeferred(int column) const;
    // Reads every deferred column in one pass over the table, for a reader
    // of the whole table (an export, a copy of every cell): one column at a
    // time, each pass would decode the wide rows up to its column again.
    Outcome loadDeferred() const;
    // Reads those of the columns that are not read yet, again if an earlier
    // attempt failed; the outcome says why the table or a column cannot be
    // read. A reader that will write the cells out asks this first.
    Outcome readColumns(const QVector<int> &columns) const;

    // Full texts for the tooltips of a column of names, by row: a text's
    // full path where its cell shows its name. Rows without one have their
    // cell's text as tooltip, whole where the view shortens it.
    void setFullTexts(int column, const QVector<QString> &byRow);

private:
    struct Column
    {
        bool loaded = false;
        // Failed once: its cells stay empty on screen until a reader that
        // must have them asks again.
        bool failed = false;
        QVector<qint32> small; // per row
        QHash<int, QVariant> otherwise; // rows whose value is no small integer
        void set(int row, const QVariant &value);
        void setInt(int row, qint64 value);
    };
    // Reads deferred columns, or says why the table no longer gives them.
    Outcome loadColumns(const QVector<int> &columns) const;

    QString m_table;
    SqliteConnection *m_source = nullptr;
    QStringList m_fields;
    QStringList m_headers;
    QHash<int, QVariant> m_headerTips;
    QHash<int, QVector<QString>> m_fullTexts;
    // Why the table could not be read at all; empty when it was, or when it
    // is not made yet.
    QString m_loadError;
    mutable QVector<Column> m_columns;
    int m_rows = 0;
};
