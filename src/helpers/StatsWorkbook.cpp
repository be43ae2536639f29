// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatsWorkbook.h"

#include "StatsTableText.h"
#include "StatsTables.h"
#include "StatsTexts.h"
#include "WidgetViewCopyContents.h"

#include <QAbstractItemModel>

namespace StatsWorkbook {

QString write(SqliteConnection &con, const QString &path, const QStringList &titles,
              const QList<WidgetViewCopyContents *> &views, const TableExport::Progress &progress)
{
    // Reading the views and writing the rows take about as long as each
    // other: each is half of the work told.
    qint64 rows = 0;
    for (const WidgetViewCopyContents *view : views) {
        if (view && view->model())
            rows += view->model()->rowCount() + 1;
    }
    QList<TableExport::Sheet> sheets;
    qint64 read = 0;
    for (int i = 0; i < titles.size(); ++i) {
        const WidgetViewCopyContents *view = views.value(i);
        if (progress && !progress(read, 2 * rows))
            return TableExport::workbookCancelled();
        QVector<bool> textColumns;
        for (const StatsTables::Table &table : StatsTables::tables()) {
            if (table.tabText == titles.at(i))
                textColumns = StatsTableText::textColumns(con, table.name);
        }
        sheets.append(
            {titles.at(i), view ? view->getContentsRows() : QList<QStringList>(), textColumns});
        read += sheets.last().rows.size();
    }
    sheets.append({StatsTexts::title(), StatsTableText::rows(con, StatsTexts::table()),
                   StatsTableText::textColumns(con, StatsTexts::table())});
    return TableExport::writeWorkbook(path, sheets, [&](qint64 done, qint64 total) {
        return !progress || progress(read + done * rows / qMax<qint64>(total, 1), 2 * rows);
    });
}

} // namespace StatsWorkbook
