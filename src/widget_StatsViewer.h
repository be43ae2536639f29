// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QWidget>
#include <functional>

class CoverageCharts;
class QPushButton;
class StatsTableModel;
class QSortFilterProxyModel;
class QTabWidget;
class SqliteConnection;
class WidgetViewCopyContents;

// The "Statistics" tab: one read-only, sortable and filterable table per
// statistics table, a last tab of coverage charts drawn from the text level
// table, and the "Update Statistics" button. The tables are
// read through a connection of its own, open only while the tabs are built;
// every row is loaded, so views and exports hold the whole table.
class StatsViewer : public QWidget
{
    Q_OBJECT
public:
    explicit StatsViewer(SqliteConnection &con, QWidget *parent = nullptr);

    // Rebuilds every tab from the database file; the current tab stays.
    void create_tabs();
    void create_tab(const QString &db_table, const QString &filter_label, const QString &tab_label,
                    int filer_col);
    // Rebuilds the statistics tables and then the tabs; returns the builders'
    // warnings. `step` is told which step runs. Database errors other than
    // a generic SQL error are thrown, after the tabs are rebuilt.
    QStringList update_stats(const std::function<void(const QString &)> &step = {});

    // The current tab, counting the charts tab after the table tabs.
    int currentIndex() const;
    // The texts of the table tabs only, in tab order: the charts tab is no
    // table and is left out.
    QStringList tabTexts() const;
    int tableTabCount() const { return table_views.size(); }
    // The view of a table tab, or nullptr (also for the charts tab).
    WidgetViewCopyContents *tableView(int index) const;
    WidgetViewCopyContents *currentView() const { return tableView(currentIndex()); }

signals:
    void signalUpdateStats();

private:
    void openConnection();
    void closeConnection();
    // The headers the table's columns are shown under, with their tooltips.
    void nameHeaders(StatsTableModel *model, const QString &db_table);

    SqliteConnection &con;
    QTabWidget *tabWidget;
    QPushButton *pushbuttonUpdate;
    QSqlDatabase qt_con;
    QList<WidgetViewCopyContents *> table_views;
    QList<QSortFilterProxyModel *> table_models;
    CoverageCharts *coverageCharts;
};
