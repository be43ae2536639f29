// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmarks of Lexoria's engine. Each scenario prints one JSON line per run.
#include "BenchCommon.h"
#include "CreateLevelColorsTable.h"
#include "CreateLevelListTable.h"
#include "CreateProfileTable.h"
#include "DBManager.h"
#include "FileHashTableManager.h"
#include "GetFileProfile.h"
#include "ListFileReader.h"
#include "Settings.h"
#include "SqliteConnection.h"
#include "helper_TextFile.h"
#include "helper_get_content.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <map>

using namespace Bench;

// Starts the benchmark program and holds its profile scenario. main() picks a scenario by the
// first argument and passes it the remaining ones, and the scenario's return value becomes the
// exit status. The profile scenario reads the text once, outside the timings, then times three
// stages per run on a new database: building the tables, profiling the text and fetching its
// rendering. One timer is restarted between stages, so each duration has to be taken before the
// next restart.
int Bench::profileScenario(const QStringList &args)
{
    const Options o = parse(args);
    applyListOptions(o);
    const auto [text, error] = get_content(o.text);
    if (!error.isEmpty())
        usage(error);

    for (int run = 0; run < o.runs; ++run) {
        QTemporaryDir dir;
        // Only the last run writes to the --db path: with --runs 3, runs 0 and 1 use the temporary
        // directory and run 2 leaves its database behind for inspection.
        const QString dbPath
            = (!o.db.isEmpty() && run == o.runs - 1) ? o.db : dir.filePath("bench.db");
        // A file left at the --db path would otherwise be reopened with its old tables. Failure is
        // ignored, as the file is usually absent.
        QFile::remove(dbPath);
        // Declared after dir, so it is destroyed first and the database is closed before the
        // directory is deleted.
        SqliteConnection db(dbPath);
        QElapsedTimer t;

        t.start();
        CreateLevelColorsTable(db).start();
        FileHashTableManager(db).start();
        // A named object rather than a temporary, because its warnings must be connected before
        // start() runs.
        CreateLevelListTable lists(db, ProfileSettings::fromStore());
        QObject::connect(&lists, &CreateLevelListTable::signalWarning,
                         [](const QString &w) { std::fprintf(stderr, "%s\n", qPrintable(w)); });
        lists.start();
        CreateProfileTable(db).initialize_table();
        const double levelTables = t.nsecsElapsed() / 1e9;

        t.restart();
        DBManager manager(db);
        const QVariant id = manager.get_user_file_id(o.text);
        if (!manager.add_file_to_db_profile_table(ProfileSettings::fromStore(), id, text))
            usage(QStringLiteral("profiling refused"));
        const double profile = t.nsecsElapsed() / 1e9;

        t.restart();
        GetFileProfile renderer(db);
        qint64 entries = 0;
        // Keeps just the size of the rendering; the count is read after start() has returned.
        QObject::connect(&renderer, &GetFileProfile::signalResults,
                         [&entries](const QVariant &v) { entries = v.value<Rendering>().size(); });
        renderer.start(o.text);
        const double render = t.nsecsElapsed() / 1e9;

        QJsonObject out;
        out.insert("scenario", "profile");
        // One entry of the rendering is not counted as a token: 1001 entries are reported as 1000.
        out.insert("tokens", double(entries - 1));
        out.insert("level_tables_s", levelTables);
        out.insert("profile_s", profile);
        out.insert("render_query_s", render);
        out.insert("peak_rss_mb", peakRssMb());
        printJson(out);
    }
    return 0;
}

int main(int argc, char *argv[])
{
    // The editor scenario builds real widgets; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt chooses its platform plugin in this constructor, so the environment variable has to be
    // set earlier, and widgets can be created only afterwards.
    QApplication app(argc, argv);
    const std::map<QString, std::function<int(const QStringList &)>> scenarios {
        {QStringLiteral("profile"), Bench::profileScenario},
        {QStringLiteral("editor"), Bench::editorScenario},
        {QStringLiteral("window"), Bench::windowScenario},
        {QStringLiteral("read"), Bench::readScenario},
        {QStringLiteral("export"), Bench::exportScenario},
        {QStringLiteral("corpus"), Bench::corpusScenario},
        {QStringLiteral("concordance"), Bench::concordanceScenario},
    };
    // Taken from the application rather than argv, so options that Qt itself consumed are already
    // gone; mid(1) drops the program name.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || scenarios.find(args.first()) == scenarios.end())
        usage(QStringLiteral("name a scenario"));
    const QString scenario = args.takeFirst();
    return scenarios.at(scenario)(args);
}
