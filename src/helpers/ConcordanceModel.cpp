// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConcordanceModel.h"

#include <QFileInfo>

// Presents a concordance as table rows through two lists of line indexes: m_sorted holds them as
// Concordance::order() returns them, and m_shown those that pass the text filter, in the same
// order. setResult() and setSortKey() rebuild both lists, setTextFilter() only m_shown, each
// inside a model reset. data() goes from the row through m_shown to the line and makes the cell's
// value from it.
ConcordanceModel::ConcordanceModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void ConcordanceModel::setResult(Concordance::Result result)
{
    beginResetModel();
    m_result = std::move(result);
    // The filter is an index into the old result's texts and means nothing for the new one. The
    // sort key does carry over.
    m_textFilter = -1;
    m_sorted = Concordance::order(m_result, m_sortKey);
    m_shown = m_sorted;
    endResetModel();
}

void ConcordanceModel::setSortKey(Concordance::SortKey key)
{
    if (key == m_sortKey)
        return;
    m_sortKey = key;
    beginResetModel();
    m_sorted = Concordance::order(m_result, m_sortKey);
    reorder();
    endResetModel();
}

void ConcordanceModel::setTextFilter(int text)
{
    if (text == m_textFilter)
        return;
    beginResetModel();
    m_textFilter = text;
    reorder();
    endResetModel();
}

void ConcordanceModel::setContextWidth(int characters)
{
    if (characters == m_contextWidth)
        return;
    m_contextWidth = characters;
    // Rows and their order stay as they are, so the views need no reset and keep their selection.
    // An empty table is left out because it has no last row to name.
    if (!m_shown.isEmpty())
        emit dataChanged(index(0, LeftColumn), index(m_shown.size() - 1, RightColumn),
                         {Qt::DisplayRole});
}

void ConcordanceModel::reorder()
{
    if (m_textFilter < 0) {
        m_shown = m_sorted;
        return;
    }
    m_shown.clear();
    for (const int i : std::as_const(m_sorted))
        if (m_result.lines.at(i).text == m_textFilter)
            m_shown.append(i);
}

int ConcordanceModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shown.size();
}

int ConcordanceModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ConcordanceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const Concordance::Line &line = lineAt(index.row());
    // The left context is set to the right, so that both contexts lie against the centred keyword.
    if (role == Qt::TextAlignmentRole) {
        switch (index.column()) {
        case LeftColumn:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case KeywordColumn:
            return int(Qt::AlignHCenter | Qt::AlignVCenter);
        default:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    const QString &path = m_result.texts.at(line.text);
    if (role == Qt::ToolTipRole && index.column() == TextColumn)
        return path;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case TextColumn:
        return QFileInfo(path).fileName();
    case LeftColumn:
        return Concordance::leftContext(m_result, line, m_contextWidth);
    case KeywordColumn:
        return Concordance::keyword(m_result, line);
    case RightColumn:
        return Concordance::rightContext(m_result, line, m_contextWidth);
    case LevelColumn:
        return Concordance::shownLevel(m_result, line);
    default:
        return {};
    }
}

QVariant ConcordanceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case TextColumn:
        return QStringLiteral("Text");
    case LeftColumn:
        return QStringLiteral("Left");
    case KeywordColumn:
        return QStringLiteral("Keyword");
    case RightColumn:
        return QStringLiteral("Right");
    case LevelColumn:
        return QStringLiteral("Level");
    default:
        return {};
    }
}
