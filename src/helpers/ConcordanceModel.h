// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Concordance.h"

#include <QAbstractTableModel>

// The lines of a concordance as a table: text, left context, keyword, right
// context, level. Cells are made when the view asks for them, so a word of
// tens of thousands of lines costs its line numbers only.
class ConcordanceModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { TextColumn, LeftColumn, KeywordColumn, RightColumn, LevelColumn, ColumnCount };

    explicit ConcordanceModel(QObject *parent = nullptr);

    void setResult(Concordance::Result result);
    const Concordance::Result &result() const { return m_result; }
    // Lines sorted on the key; ties in text order.
    void setSortKey(Concordance::SortKey key);
    Concordance::SortKey sortKey() const { return m_sortKey; }
    // Only the lines of one text (an index of result().texts), or all for -1.
    void setTextFilter(int text);
    // The characters of context shown on each side.
    void setContextWidth(int characters);

    // The shown lines, as indexes of result().lines, in the order shown.
    const QVector<int> &shownLines() const { return m_shown; }
    const Concordance::Line &lineAt(int row) const { return m_result.lines.at(m_shown.at(row)); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void reorder();

    Concordance::Result m_result;
    Concordance::SortKey m_sortKey = Concordance::SortKey::Text;
    int m_textFilter = -1;
    int m_contextWidth = Concordance::contextWidth;
    QVector<int> m_sorted;
    QVector<int> m_shown;
};
