// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmarks of Lexoria's engine. Each scenario prints one JSON line per run.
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
#include "BenchCommon.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <map>

using namespace Bench;

namespace {

struct Options
{
    QString text;
    std::optional<QStringList> lists;
    std::optional<QString> master;
    std::optional<QString> ignore;
    bool caseSensitive = false;
    int runs = 1;
    QString db;
};


Options parse(const QStringList &args)
{
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const auto next = [&]() -> QString {
            if (i + 1 >= args.size())
                usage(QStringLiteral("%1 needs a value").arg(a));
            return args[++i];
        };
        if (a == QLatin1String("--text")) {
            o.text = next();
        } else if (a == QLatin1String("--lists")) {
            QStringList lists;
            while (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--")))
                lists << args[++i];
            o.lists = lists;
        } else if (a == QLatin1String("--master")) {
            o.master = next();
        } else if (a == QLatin1String("--ignore")) {
            o.ignore = next();
        } else if (a == QLatin1String("--case-sensitive")) {
            o.caseSensitive = true;
        } else if (a == QLatin1String("--runs")) {
            o.runs = qMax(1, next().toInt());
        } else if (a == QLatin1String("--db")) {
            o.db = next();
        } else {
            usage(QStringLiteral("unknown option %1").arg(a));
        }
    }
    if (o.text.isEmpty())
        usage(QStringLiteral("--text is required"));
    return o;
}


void applyListOptions(const Options &o)
{
    Settings::restoreDefaults();
    Settings::IGNORE_CASE = !o.caseSensitive;
    if (o.lists)
        Settings::LEVEL_LISTS = *o.lists;
    if (o.master)
        Settings::MASTER_LIST = *o.master;
    if (o.ignore)
        Settings::IGNORE_LIST_PATH = *o.ignore;
    Settings::IGNORE_LIST.clear();
    if (!Settings::IGNORE_LIST_PATH.isEmpty()) {
        QString text, error;
        if (!TextFile::readUtf8File(Settings::IGNORE_LIST_PATH, text, error))
            usage(error);
        const QStringList words = ListFileReader::ignoreWords(text, Settings::IGNORE_CASE);
        Settings::IGNORE_LIST = QSet<QString>(words.begin(), words.end());
    }
    const int n = Settings::LEVEL_LISTS.size();
    const QStringList palette{"red", "blue", "green", "orange", "purple", "teal"};
    Settings::level_color_pairs.clear();
    for (int i = 0; i < n; ++i)
        Settings::level_color_pairs.append({i, palette.value(i % palette.size())});
    Settings::level_color_pairs.append({n, QStringLiteral("gray")});
    Settings::level_color_pairs.append({n + 1, QStringLiteral("black")});
}


} // namespace

int Bench::profileScenario(const QStringList &args)
{
    const Options o = parse(args);
    applyListOptions(o);
    QString text, error;
    if (!TextFile::readUtf8File(o.text, text, error))
        usage(error);

    for (int run = 0; run < o.runs; ++run) {
        QTemporaryDir dir;
        const QString dbPath = (!o.db.isEmpty() && run == o.runs - 1) ? o.db : dir.filePath("bench.db");
        QFile::remove(dbPath);
        SqliteConnection db(dbPath);
        QElapsedTimer t;

        t.start();
        CreateLevelColorsTable(db).start();
        FileHashTableManager(db).start();
        CreateLevelListTable lists(db);
        QObject::connect(&lists, &CreateLevelListTable::signalWarning,
                         [](const QString &w) { std::fprintf(stderr, "%s\n", qPrintable(w)); });
        lists.start();
        CreateProfileTable(db).initialize_table();
        const double levelTables = t.nsecsElapsed() / 1e9;

        t.restart();
        DBManager manager(db);
        const QVariant id = manager.get_user_file_id(o.text);
        if (!manager.add_file_to_db_profile_table(id, text))
            usage(QStringLiteral("profiling refused"));
        const double profile = t.nsecsElapsed() / 1e9;

        t.restart();
        GetFileProfile renderer(db);
        qint64 entries = 0;
        QObject::connect(&renderer, &GetFileProfile::signalResults,
                         [&entries](const QVariant &v) { entries = v.value<Rows>().size(); });
        renderer.start(o.text);
        const double render = t.nsecsElapsed() / 1e9;

        QJsonObject out;
        out.insert("scenario", "profile");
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
    QCoreApplication app(argc, argv);
    const std::map<QString, std::function<int(const QStringList &)>> scenarios{
        {QStringLiteral("profile"), Bench::profileScenario},
    };
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || scenarios.find(args.first()) == scenarios.end())
        usage(QStringLiteral("name a scenario"));
    const QString scenario = args.takeFirst();
    return scenarios.at(scenario)(args);
}
