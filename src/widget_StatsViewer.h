// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "Outcome.h"
#include "StatsStamp.h"

class CoverageCharts;
class QLabel;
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
    // warnings, or that the update was stopped (`step` returned false before
    // a table). `step` is told which step runs; an empty text is the tabs'. Database errors
    // are thrown, after the tabs are rebuilt. The tables are replaced
    // together: a stopped or failed update leaves the tables built before.
    // `stamp`, when given, is kept with the new tables.
    Outcome update_stats(const std::function<bool(const QString &)> &step = {},
                         const std::optional<StatsStamp::Stamp> &stamp = std::nullopt);

    // The line above the tabs: when the tables were built and from how many
    // texts, and whether they still describe these inputs.
    void show_state(const StatsStamp::Inputs &now);

    // The current tab, counting the charts tab after the table tabs.
    int currentIndex() const;
    // The texts of the table tabs only, in tab order: the charts tab is no
    // table and is left out.
    QStringList tabTexts() const;
    int tableTabCount() const { return table_views.size(); }
    // The view of a table tab, or nullptr (also for the charts tab).
    WidgetViewCopyContents *tableView(int index) const;
    WidgetViewCopyContents *currentView() const { return tableView(currentIndex()); }
    // The views of the table tabs, in tab order.
    QList<WidgetViewCopyContents *> tableViews() const { return table_views; }

signals:
    void signalUpdateStats();
    // A row's word was double-clicked in a table that names words: every
    // occurrence of the form, or of the headword's family, is asked for.
    void signalShowInContext(const QString &word, bool family);

private:
    void openConnection();
    void closeConnection();
    // The headers the table's columns are shown under, with their tooltips.
    void nameHeaders(StatsTableModel *model, const QString &db_table);
    // The tooltips of the columns of names: a text's full path, a list's
    // file, or else the name whole.
    void explainNames(StatsTableModel *model);

    SqliteConnection &con;
    QTabWidget *tabWidget;
    QPushButton *pushbuttonUpdate;
    QLabel *labelStatsState;
    std::optional<StatsStamp::Stamp> m_stamp;
    QSqlDatabase qt_con;
    QList<WidgetViewCopyContents *> table_views;
    QList<QSortFilterProxyModel *> table_models;
    CoverageCharts *coverageCharts;
    // Drawn from a text level table with no level columns: the charts then
    // name the lists the window has.
    bool m_chartsWithoutLists = false;
};
