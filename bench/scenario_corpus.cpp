// SPDX-License-Identifier: GPL-3.0-or-later
// "Update Statistics" over a corpus: every text profiled again as the
// button does it, then every statistics table built and shown.
#include "BenchCommon.h"
#include "CreateLevelColorsTable.h"
#include "CreateLevelListTable.h"
#include "CreateProfileTable.h"
#include "FileHashTableManager.h"
#include "Settings.h"
#include "SqliteConnection.h"
#include "WidgetViewCopyContents.h"
#include "widget_CoverageCharts.h"
#include "widget_FileProfiler.h"
#include "widget_StatsViewer.h"

#include "StatsTableModel.h"
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QtCharts/QChartView>
#include <cstdio>

int Bench::corpusScenario(const QStringList &args)
{
    const Options o = parse(args, false);
    if (o.texts.isEmpty())
        usage(QStringLiteral("--texts needs at least one file"));
    applyListOptions(o);
    Settings::TARGET_FILES_PATHS = o.texts;

    QTemporaryDir dir;
    const QString dbPath = o.db.isEmpty() ? dir.filePath(QStringLiteral("bench.db")) : o.db;
    QFile::remove(dbPath);
    SqliteConnection db(dbPath);
    // The texts are registered in the order given, as opening them does.
    buildEngineTables(db);

    FileProfiler profiler(db);
    StatsViewer viewer(db);
    QElapsedTimer timer;
    timer.start();
    profiler.add_files_to_profile(o.texts);
    const double reprofile = timer.nsecsElapsed() / 1e9;

    timer.restart();
    double stats = 0;
    QJsonObject perTable;
    QString previous;
    double previousAt = 0;
    const Outcome updated = viewer.update_stats([&](const QString &table) {
        const double now = timer.nsecsElapsed() / 1e9;
        if (!previous.isEmpty())
            perTable.insert(previous, now - previousAt);
        previous = table;
        previousAt = now;
        if (table.isEmpty())
            stats = now;
        return true;
    });
    const double all = timer.nsecsElapsed() / 1e9;
    for (const QString &w : updated.warnings)
        std::fprintf(stderr, "%s\n", qPrintable(w));

    // The charts are drawn again inside the tabs' time; drawn alone here,
    // and the per-text chart painted once at its full height, as opening
    // its tab does.
    auto *charts = viewer.findChild<CoverageCharts *>();
    const auto *proxy = qobject_cast<const QSortFilterProxyModel *>(
        viewer.tableView(viewer.tableTabCount() - 1)->model());
    timer.restart();
    charts->setData(
        CoverageCharts::dataFrom(*static_cast<const StatsTableModel *>(proxy->sourceModel())));
    const double chartsBuilt = timer.nsecsElapsed() / 1e9;
    QtCharts::QChartView *textsView = nullptr;
    for (auto *view : charts->findChildren<QtCharts::QChartView *>()) {
        if (view->chart() == charts->textsChart())
            textsView = view;
    }
    textsView->resize(1000, textsView->minimumHeight());
    timer.restart();
    QImage image(textsView->size(), QImage::Format_ARGB32);
    QPainter painter(&image);
    textsView->render(&painter);
    painter.end();
    const double chartsPainted = timer.nsecsElapsed() / 1e9;

    QJsonObject out;
    out.insert("scenario", "corpus");
    out.insert("texts", o.texts.size());
    out.insert(
        "tokens",
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM profile WHERE file_offset > 0")).toDouble());
    out.insert("reprofile_s", reprofile);
    out.insert("stats_s", stats);
    out.insert("tables_s", perTable);
    out.insert("tabs_s", all - stats);
    out.insert("charts_s", chartsBuilt);
    out.insert("charts_paint_s", chartsPainted);
    // The update as measured against its targets: profiling and the builders.
    out.insert("total_s", reprofile + stats);
    // What the user waits for: the tabs shown as well.
    out.insert("update_s", reprofile + all);
    out.insert("peak_rss_mb", peakRssMb());
    printJson(out);
    return 0;
}
