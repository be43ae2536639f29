// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchCommon.h"

#include "CreateLevelColorsTable.h"
#include "CreateLevelListTable.h"
#include "CreateProfileTable.h"
#include "FileHashTableManager.h"
#include "HeadlessSettings.h"
#include "ListFileReader.h"
#include "Settings.h"
#include "helper_TextFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <cstdio>
#include <cstdlib>

namespace Bench {

// Shared groundwork for the scenarios: it turns the arguments into an Options value, loads the
// settings store from it, builds the engine's tables and reports memory and results. The order is
// parse(), applyListOptions(), buildEngineTables(), because the tables are built from what the
// settings hold at that moment. Bad input ends the process in usage(), so code after such a check
// can rely on the checked condition. Usage text goes to stderr and results to stdout, which keeps
// the JSON lines apart from messages.
void usage(const QString &why)
{
    std::fprintf(
        stderr,
        "%s\nusage:\n"
        "  lexoria-bench profile --text FILE [--lists L1 L2 ...] [--master M] [--ignore I]\n"
        "                        [--case-sensitive] [--runs N] [--db PATH]\n"
        "  lexoria-bench editor --text FILE [--lists L1 L2 ...] [--master M] [--ignore I]\n"
        "                       [--case-sensitive] [--runs N]\n"
        "  lexoria-bench window [--text FILE] [--lists L1 L2 ...] [--master M] [--ignore I]\n"
        "                       [--case-sensitive] [--runs N]\n"
        "  lexoria-bench read --text FILE.txt|FILE.docx|FILE.pdf [--runs N]\n"
        "  lexoria-bench export --text FILE [--rows N] [--lists L1 L2 ...] [--master M]\n"
        "                       [--ignore I] [--case-sensitive] [--runs N]\n"
        "  lexoria-bench export --texts FILE... [--lists L1 L2 ...] [--master M] [--ignore I]\n"
        "                       [--case-sensitive] [--runs N]\n"
        "  lexoria-bench corpus --texts FILE... [--lists L1 L2 ...] [--master M] [--ignore I]\n"
        "                       [--case-sensitive] [--db PATH]\n"
        "  lexoria-bench concordance --text FILE | --texts FILE... [--word W] [--lists L1 ...]\n"
        "                       [--master M] [--ignore I] [--case-sensitive] [--runs N]\n",
        qPrintable(why));
    std::exit(2);
}

// Takes the figure from the VmHWM line, which the kernel gives in kB: "VmHWM:   204800 kB" is cut
// to "204800" and becomes 200.0. The result is -1 when the status file cannot be opened or has no
// such line.
double peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc report a size of 0, so the content is read in one go instead of looping
    // until atEnd().
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

void printJson(const QJsonObject &object)
{
    std::printf("%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
    // Stdout is block-buffered when piped; flushing makes a finished run's line visible at once
    // and keeps it if a later run crashes.
    std::fflush(stdout);
}

Options parse(const QStringList &args, bool textRequired)
{
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Captures i by reference, so taking a value also moves the main loop past it.
        const auto next = [&]() -> QString {
            if (i + 1 >= args.size())
                usage(QStringLiteral("%1 needs a value").arg(a));
            return args[++i];
        };
        if (a == QLatin1String("--text")) {
            o.text = next();
        } else if (a == QLatin1String("--texts")) {
            // Stops with i on the last name, so the loop's own ++i lands on the next option:
            // "--texts a.txt b.txt --runs 3" yields two texts and then reads --runs. A repeated
            // --texts appends, while a repeated --lists replaces.
            while (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--")))
                o.texts << args[++i];
        } else if (a == QLatin1String("--lists")) {
            QStringList lists;
            while (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--")))
                lists << args[++i];
            // Assigned even when no name followed: a bare --lists gives an empty list, which
            // differs from the unset optional of an absent option.
            o.lists = lists;
        } else if (a == QLatin1String("--master")) {
            o.master = next();
        } else if (a == QLatin1String("--ignore")) {
            o.ignore = next();
        } else if (a == QLatin1String("--case-sensitive")) {
            o.caseSensitive = true;
        } else if (a == QLatin1String("--runs")) {
            // toInt() gives 0 for text that is no number, so "abc", "0" and "-4" all become one
            // run.
            o.runs = qMax(1, next().toInt());
        } else if (a == QLatin1String("--db")) {
            o.db = next();
        } else {
            usage(QStringLiteral("unknown option %1").arg(a));
        }
    }
    if (textRequired && o.text.isEmpty())
        usage(QStringLiteral("--text is required"));
    return o;
}

void applyListOptions(const Options &o)
{
    // Starts from the defaults so that nothing set by an earlier call carries over. The case flag
    // and the list paths must be in place before the ignore words are read below, since both
    // decide the resulting set.
    Settings::restoreDefaults();
    Settings::IGNORE_CASE = !o.caseSensitive;
    HeadlessSettings::overrideLists(o.lists, o.master, o.ignore);
    Settings::IGNORE_LIST.clear();
    if (!Settings::IGNORE_LIST_PATH.isEmpty()) {
        const Result<QString> text = TextFile::readUtf8File(Settings::IGNORE_LIST_PATH);
        if (!text)
            usage(text.error);
        const QStringList words = ListFileReader::ignoreWords(text.value, Settings::IGNORE_CASE);
        Settings::IGNORE_LIST = QSet<QString>(words.begin(), words.end());
    }
    // Needs the final number of level lists, so it comes after the override.
    Settings::level_color_pairs = HeadlessSettings::colorPairs(Settings::LEVEL_LISTS.size());
}

void buildEngineTables(SqliteConnection &db)
{
    // The settings are read here, so a caller that wants its texts registered fills
    // TARGET_FILES_PATHS beforehand.
    CreateLevelColorsTable(db).start();
    FileHashTableManager(db).start();
    CreateLevelListTable(db, ProfileSettings::fromStore()).start();
    CreateProfileTable(db).initialize_table();
}

} // namespace Bench
