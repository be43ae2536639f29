// SPDX-License-Identifier: GPL-3.0-or-later
#include "widget_StatsViewer.h"

#include "SqliteConnection.h"
#include "StatsTableModel.h"
#include "StatsTableText.h"
#include "StatsTables.h"
#include "StatsTexts.h"
#include "WidgetViewCopyContents.h"
#include "widget_CoverageCharts.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSqlQuery>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The widest a column is made, in average characters: a long file or list
// name (a file name may have 255 bytes) would otherwise take the whole view
// and push the figures out of sight.
constexpr int widestColumnChars = 40;

} // namespace

StatsViewer::StatsViewer(SqliteConnection &con, QWidget *parent)
    : QWidget(parent)
    , con(con)
{
    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName(QStringLiteral("tabWidgetStats"));
    pushbuttonUpdate = new QPushButton(QStringLiteral("Update Statistics"), this);
    pushbuttonUpdate->setObjectName(QStringLiteral("pushbuttonUpdate"));
    connect(pushbuttonUpdate, &QPushButton::clicked, this, &StatsViewer::signalUpdateStats);
    // Kept through every rebuild of the table tabs; its charts are redrawn.
    coverageCharts = new CoverageCharts(this);
    coverageCharts->setObjectName(QStringLiteral("widgetCoverageCharts"));
    labelStatsState = new QLabel(this);
    labelStatsState->setObjectName(QStringLiteral("labelStatsState"));
    labelStatsState->setWordWrap(true);
    try {
        m_stamp = StatsStamp::load(con);
    } catch (const SqliteError &) {
        // Shown as statistics of unknown age.
    }

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(pushbuttonUpdate);
    buttonRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(labelStatsState);
    layout->addWidget(tabWidget);
    layout->addLayout(buttonRow);

    openConnection();
    create_tabs();
    closeConnection();
}

void StatsViewer::openConnection()
{
    // Qt's default connection is set up afresh on the working database.
    // Reusing its entry, rather than removing it, keeps the tables of the
    // tabs being replaced from being torn away under them.
    const QString name = QLatin1String(QSqlDatabase::defaultConnection);
    qt_con = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    qt_con.close();
    qt_con.setDatabaseName(con.path());
    // It only reads; should the main connection hold the file, it waits.
    qt_con.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    qt_con.open();
}

void StatsViewer::closeConnection()
{
    qt_con.close();
}

void StatsViewer::create_tabs()
{
    table_views.clear();
    table_models.clear();
    const int current = tabWidget->currentIndex();
    while (tabWidget->count() > 0) {
        QWidget *page = tabWidget->widget(0);
        tabWidget->removeTab(0);
        if (page != coverageCharts)
            page->deleteLater();
    }
    CoverageCharts::Data charts;
    const StatsTableModel *coverage = nullptr;
    for (const StatsTables::Table &table : StatsTables::tables()) {
        create_tab(table.name, table.filterLabel, table.tabText, table.filterColumn);
        const auto *model
            = static_cast<const StatsTableModel *>(table_models.last()->sourceModel());
        // The charts draw the text level profile, with the coverage
        // table's exact counts.
        if (table.headers == StatsTables::HeaderRule::TextLevelShares)
            charts = CoverageCharts::dataFrom(*model);
        else if (table.headers == StatsTables::HeaderRule::CoverageShares)
            coverage = model;
    }
    if (coverage)
        CoverageCharts::addTokenCounts(charts, *coverage);
    m_chartsWithoutLists = charts.listNames.isEmpty();
    coverageCharts->setData(charts);
    tabWidget->addTab(coverageCharts, QStringLiteral("Coverage Charts"));
    if (current >= 0)
        tabWidget->setCurrentIndex(current);
}

void StatsViewer::create_tab(const QString &db_table, const QString &filter_label,
                             const QString &tab_label, int filer_col)
{
    auto *page = new QWidget;
    // Every row is loaded, so that the view, copying and export see the
    // whole table once the connection is closed again; only the per-text
    // columns, millions of cells with many texts, are read through the main
    // connection when first shown, sorted or exported. A missing table (a
    // new database file) gives an empty tab.
    auto *model = new StatsTableModel(page);
    model->load(qt_con, db_table, &con);
    nameHeaders(model, db_table);
    explainNames(model);

    auto *proxy = new QSortFilterProxyModel(page);
    proxy->setSourceModel(model);
    proxy->setFilterKeyColumn(filer_col);
    proxy->setFilterCaseSensitivity(Qt::CaseSensitive);

    auto *label = new QLabel(filter_label, page);
    auto *filter = new QLineEdit(page);
    filter->setObjectName(QStringLiteral("lineEditFilter"));
    connect(filter, &QLineEdit::textChanged, proxy, &QSortFilterProxyModel::setFilterFixedString);

    auto *view = new WidgetViewCopyContents(page);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setModel(proxy);
    // The proxy filters and sorts rows only: its columns are the model's.
    view->setBeforeReading(
        [model](const QVector<int> &columns) { return model->readColumns(columns); });
    connect(view, &WidgetViewCopyContents::signalReadFailed, this, [this](const QString &reason) {
        QMessageBox::warning(this, QStringLiteral("Warning"),
                             QStringLiteral("The cells could not be copied:\n%1").arg(reason));
    });
    // Long names are shortened in the middle, where names of one corpus
    // differ least often; their tooltips, copies and exports keep them whole.
    view->setTextElideMode(Qt::ElideMiddle);
    view->horizontalHeader()->setTextElideMode(Qt::ElideMiddle);
    const int widest = view->fontMetrics().averageCharWidth() * widestColumnChars;
    // Sizing a column to its contents reads every row; for long tables
    // the header looks at the visible rows and a sample of the rest. A
    // per-text column, not read yet, is as wide as its heading.
    view->horizontalHeader()->setResizeContentsPrecision(30);
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->isDeferred(c))
            view->setColumnWidth(c, view->horizontalHeader()->sectionSizeHint(c));
        else
            view->resizeColumnToContents(c);
        view->setColumnWidth(c, std::min(view->columnWidth(c), widest));
    }
    view->hideColumn(0);
    if (const StatsTables::Table *entry = StatsTables::find(db_table);
        entry && entry->contextColumn >= 0) {
        connect(view, &QAbstractItemView::doubleClicked, this,
                [this, entry](const QModelIndex &index) {
                    const QString word
                        = index.sibling(index.row(), entry->contextColumn).data().toString();
                    if (!word.isEmpty())
                        emit signalShowInContext(word, entry->contextFamily);
                });
    }

    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(label);
    filterRow->addWidget(filter);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(filterRow);
    layout->addWidget(view);

    tabWidget->addTab(page, tab_label);
    table_views.append(view);
    table_models.append(proxy);
}

void StatsViewer::nameHeaders(StatsTableModel *model, const QString &db_table)
{
    // The lists' names come from the level list table of the same update,
    // so that they match the columns even after the lists have changed.
    const StatsTables::Table *table = StatsTables::find(db_table);
    const StatsTables::HeaderRule rule = table ? table->headers : StatsTables::HeaderRule::Plain;
    QHash<int, QString> names;
    if (rule == StatsTables::HeaderRule::TextLevelShares) {
        QSqlQuery query(qt_con);
        if (query.exec(QStringLiteral("SELECT level, list_name FROM stats_level_lists"))) {
            while (query.next())
                names.insert(query.value(0).toInt(), query.value(1).toString());
        }
    }
    // The texts the per-text columns were built for, from the same update.
    QStringList paths;
    if (rule == StatsTables::HeaderRule::PerTextColumns) {
        QSqlQuery query(qt_con);
        if (query.exec(QStringLiteral("SELECT file_path FROM %1 ORDER BY file_no")
                           .arg(StatsTexts::table()))) {
            while (query.next())
                paths << query.value(0).toString();
        }
    }
    QStringList fields;
    for (int c = 0; c < model->columnCount(); ++c)
        fields << model->fieldName(c);
    const QVector<StatsTableText::Header> headers
        = StatsTableText::headers(db_table, fields, names, paths);
    for (int c = 0; c < headers.size(); ++c) {
        if (headers.at(c).text != fields.at(c))
            model->setHeaderData(c, Qt::Horizontal, headers.at(c).text);
        if (!headers.at(c).tip.isEmpty())
            model->setHeaderData(c, Qt::Horizontal, headers.at(c).tip, Qt::ToolTipRole);
    }
}

void StatsViewer::explainNames(StatsTableModel *model)
{
    const int rowId = model->fieldIndex(QStringLiteral("row_id"));
    const int fileName = model->fieldIndex(QStringLiteral("file_name"));
    const int listName = model->fieldIndex(QStringLiteral("list_name"));
    if (fileName >= 0 && rowId >= 0) {
        // A text's row_id is its file_no, as in the table of texts of the
        // same update.
        QHash<qint64, QString> paths;
        QSqlQuery query(qt_con);
        if (query.exec(
                QStringLiteral("SELECT file_no, file_path FROM %1").arg(StatsTexts::table()))) {
            while (query.next())
                paths.insert(query.value(0).toLongLong(), query.value(1).toString());
        }
        QVector<QString> tips(model->rowCount());
        for (int r = 0; r < model->rowCount(); ++r)
            tips[r] = paths.value(model->index(r, rowId).data().toLongLong());
        model->setFullTexts(fileName, tips);
    }
    if (listName >= 0) {
        // The lists loaded now; a name two of them share names no one path.
        QHash<QString, QStringList> paths;
        QSqlQuery query(qt_con);
        if (query.exec(QStringLiteral("SELECT DISTINCT list_name, list_path FROM level_lists"))) {
            while (query.next())
                paths[query.value(0).toString()] << query.value(1).toString();
        }
        QVector<QString> tips(model->rowCount());
        for (int r = 0; r < model->rowCount(); ++r) {
            const QStringList named = paths.value(model->index(r, listName).data().toString());
            if (named.size() == 1)
                tips[r] = named.first();
        }
        model->setFullTexts(listName, tips);
    }
}

Outcome StatsViewer::update_stats(const std::function<bool(const QString &)> &step,
                                  const std::optional<StatsStamp::Stamp> &stamp)
{
    Outcome outcome;
    std::exception_ptr failure;
    {
        // One transaction: a stopped or failed update leaves every table
        // as it was, never some tables new and some old.
        Transaction tx(con);
        try {
            outcome = StatsTables::build_all(con, step);
            // A stopped update's tables are taken back; the tabs are made
            // again all the same, as one may have read a column of them.
            if (!outcome.cancelled) {
                if (stamp)
                    StatsStamp::save(con, *stamp);
                tx.commit();
                if (stamp)
                    m_stamp = stamp;
            }
        } catch (const SqliteError &) {
            // The tabs still show what the tables hold now.
            failure = std::current_exception();
        }
    }
    if (step)
        step(QString());
    openConnection();
    create_tabs();
    closeConnection();
    if (failure)
        std::rethrow_exception(failure);
    return outcome;
}

void StatsViewer::show_state(const StatsStamp::Inputs &now)
{
    bool haveTables = false;
    for (const QSortFilterProxyModel *model : qAsConst(table_models))
        haveTables = haveTables || model->sourceModel()->rowCount() > 0;
    const StatsStamp::Line line = StatsStamp::describe(m_stamp, now, haveTables);
    labelStatsState->setText(line.text);
    // Bold, so that tables that no longer fit stand out.
    QFont font = labelStatsState->font();
    font.setBold(line.outOfDate);
    labelStatsState->setFont(font);

    // Before the first update (or after one without lists) the table names
    // no list: the charts say what the window has.
    if (m_chartsWithoutLists) {
        CoverageCharts::Data charts;
        for (const QString &list : now.levelLists())
            charts.listNames << QFileInfo(list).completeBaseName();
        coverageCharts->setData(charts);
    }
}

int StatsViewer::currentIndex() const
{
    return tabWidget->currentIndex();
}

QStringList StatsViewer::tabTexts() const
{
    QStringList texts;
    for (int i = 0; i < table_views.size(); ++i)
        texts << tabWidget->tabText(i);
    return texts;
}

WidgetViewCopyContents *StatsViewer::tableView(int index) const
{
    return table_views.value(index, nullptr);
}
