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
#include "widget_FileProfiler.h"
#include "widget_StatsViewer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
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
    CreateLevelColorsTable(db).start();
    // The texts are registered in the order given, as opening them does.
    FileHashTableManager(db).start();
    CreateLevelListTable(db).start();
    CreateProfileTable(db).initialize_table();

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
    const QStringList warnings = viewer.update_stats([&](const QString &table) {
        const double now = timer.nsecsElapsed() / 1e9;
        if (!previous.isEmpty())
            perTable.insert(previous, now - previousAt);
        previous = table;
        previousAt = now;
        if (table.isEmpty())
            stats = now;
    });
    const double all = timer.nsecsElapsed() / 1e9;
    for (const QString &w : warnings)
        std::fprintf(stderr, "%s\n", qPrintable(w));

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
    out.insert("total_s", reprofile + all);
    out.insert("peak_rss_mb", peakRssMb());
    printJson(out);
    return 0;
}
