// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatsWorkbook.h"

#include "SqliteConnection.h"
#include "StatsTableText.h"
#include "StatsTables.h"
#include "StatsTexts.h"
#include "WideTables.h"
#include "WidgetViewCopyContents.h"

#include <QAbstractItemModel>

namespace StatsWorkbook {

Outcome write(SqliteConnection &con, const QString &path, const QStringList &titles,
              const QList<WidgetViewCopyContents *> &views, const TableExport::Progress &progress)
{
    // Each tab's rows are made from its view as they are written: with
    // hundreds of texts, holding them all as texts would take far more
    // memory than the workbook itself. Every cell is read before the first
    // is written, so that a table that cannot be read writes no workbook
    // rather than one with blank cells.
    QList<TableExport::Sheet> sheets;
    try {
        for (int i = 0; i < titles.size(); ++i) {
            const WidgetViewCopyContents *view = views.value(i);
            TableExport::Sheet sheet {titles.at(i), {}};
            for (const StatsTables::Table &table : StatsTables::tables()) {
                if (table.tabText == titles.at(i))
                    sheet.textColumns = StatsTableText::textColumns(con, table.name);
            }
            const bool built = view && view->model() && view->model()->columnCount() > 0;
            if (!built && WideTables::tabTexts().contains(titles.at(i))) {
                // Left empty for too many texts: the sheet says so, in
                // column A (column 0 is not written).
                const int texts = WideTables::registeredTexts(con);
                const int most = WideTables::maxTexts(con);
                if (texts > most)
                    sheet.rows = {{QString(), WideTables::tooManyTextsText(texts, most)}};
            }
            if (view && sheet.rows.isEmpty()) {
                const Outcome read = view->prepareContents();
                if (!read)
                    return QStringLiteral("\"%1\": %2").arg(titles.at(i), read.error);
                sheet.rowCount = view->contentsRowCount();
                sheet.width = view->model() ? view->model()->columnCount() : 0;
                sheet.row = [view](int row) { return view->contentsRow(row); };
            }
            sheets.append(sheet);
        }
        sheets.append({StatsTexts::title(), StatsTableText::rows(con, StatsTexts::table()),
                       StatsTableText::textColumns(con, StatsTexts::table())});
    } catch (const SqliteError &e) {
        return e.text();
    }
    return TableExport::writeWorkbook(path, sheets, progress);
}

} // namespace StatsWorkbook
