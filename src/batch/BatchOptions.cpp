// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// QCommandLineParser takes one value per option: "--lists A B" becomes
// "--lists=A --lists=B", and a bare "--lists" one empty value. "--lists=A B"
// is read as "--lists A B": a user who writes it means two lists.
QStringList expandLists(const QStringList &arguments)
{
    const QString prefix = QStringLiteral("--lists=");
    QStringList out;
    // For "prog --lists A B --out D" the loop gives "prog --lists=A --lists=B --out D".
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        const bool joined = a.startsWith(prefix);
        // The argument at index 0 is the program's name, which the parser skips; it is passed on
        // whatever it looks like.
        if (i == 0 || (a != QLatin1String("--lists") && !joined)) {
            out << a;
            // What follows a bare "--" is positional, so a text named --lists there must not be
            // expanded: the rest is copied as it stands.
            if (a == QLatin1String("--")) {
                out << arguments.mid(i + 1);
                break;
            }
            continue;
        }
        int taken = 0;
        // "--lists=A" already holds its first list. "--lists=" holds none and is treated like a
        // bare --lists.
        if (joined && a.size() > prefix.size()) {
            out << a;
            ++taken;
        }
        // Stops at the first argument that begins with a dash, so a list whose name begins with
        // one has to be written --lists=-name. An empty argument is taken too, and
        // parseBatchOptions() drops it later.
        while (i + 1 < arguments.size() && !arguments.at(i + 1).startsWith(QLatin1Char('-'))) {
            out << prefix + arguments.at(++i);
            ++taken;
        }
        // Without this empty value a bare --lists would vanish from the arguments, and the parser
        // would not report the option as set.
        if (taken == 0)
            out << prefix;
    }
    return out;
}

// The message is returned with status 2, not printed, so the caller decides where it goes.
BatchParse usageError(const QString &text)
{
    BatchParse p;
    p.status = 2;
    p.output = QStringLiteral("lexoria-batch: %1\nTry \"lexoria-batch --help\".\n").arg(text);
    return p;
}

} // namespace

// Reads the arguments, program name first, in a fixed order: help, version, options given twice, a
// merge with the few options it takes, then the options of a run. The first problem found ends the
// reading, so one message comes out however many there are. Paths are only checked for being
// given; nothing is looked up on the disk.
BatchParse parseBatchOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Profiles texts against level lists without a window and writes every statistics "
        "table of \"Update Statistics\" to a folder.\nExit status: 0 done, 1 done with "
        "problems (listed), 2 not started (the folder is left as it was)."));
    // Makes "-out D" mean "--out D"; by default the parser would read the single letters o, u and
    // t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Help and version are plain options answered further down, so that their text goes back to
    // the caller; the parser's process() would print it and exit.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and exits."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Shows the version and exits."));
    const QCommandLineOption settings(
        QStringLiteral("settings"),
        QStringLiteral("Reads the settings from FILE.ini (as \"Import Settings...\" does); the "
                       "options below override them."),
        QStringLiteral("FILE.ini"));
    // Takes one value each time it occurs, as expandLists() has split the file names before the
    // parser sees them.
    const QCommandLineOption lists(
        QStringLiteral("lists"),
        QStringLiteral("The level lists, in place of the default ones; they take the order the "
                       "window gives them. Takes every argument up to the next option or \"--\", "
                       "also after --lists=L1: end the lists with \"--\" when the texts follow "
                       "them. With no file, no level list is used."),
        QStringLiteral("L1 L2 ..."));
    const QCommandLineOption master(QStringLiteral("master"),
                                    QStringLiteral("The master list (\"\" for none)."),
                                    QStringLiteral("M"));
    const QCommandLineOption ignore(QStringLiteral("ignore"),
                                    QStringLiteral("The ignore list (\"\" for none)."),
                                    QStringLiteral("I"));
    const QCommandLineOption caseSensitive(QStringLiteral("case-sensitive"),
                                           QStringLiteral("Tells upper and lower case apart."));
    const QCommandLineOption token(QStringLiteral("token-definition"),
                                   QStringLiteral("The regular expression a token matches."),
                                   QStringLiteral("REGEX"));
    const QCommandLineOption out(QStringLiteral("out"),
                                 QStringLiteral("The folder the tables are written to (made "
                                                "when missing). The files of an earlier run "
                                                "there are replaced or removed."),
                                 QStringLiteral("DIR"));
    const QCommandLineOption format(
        QStringLiteral("format"),
        QStringLiteral("tsv: one file per table; xlsx: one workbook, results.xlsx; both. "
                       "Default: tsv."),
        QStringLiteral("tsv|xlsx|both"));
    const QCommandLineOption longTables(
        QStringLiteral("long"),
        QStringLiteral("Also writes types_long.tsv and headwords_long.tsv: one line per type "
                       "(or headword) and text."));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("Keeps the working database at PATH, a new file; "
                                               "refused while Lexoria uses it."),
                                QStringLiteral("PATH"));
    const QCommandLineOption replaceDb(QStringLiteral("replace-db"),
                                       QStringLiteral("Replaces an existing database at the "
                                                      "--db PATH."));
    const QCommandLineOption shard(
        QStringLiteral("shard"),
        QStringLiteral("Profiles only the K-th of N slices of the texts (taken in the order of "
                       "their full paths) and writes the per-text tables of that slice and "
                       "manifest.tsv in place of the statistics tables, for --merge; refused with "
                       "--long and with --format xlsx or both."),
        QStringLiteral("K/N"));
    const QCommandLineOption merge(
        QStringLiteral("merge"),
        QStringLiteral("Merges the folders of --shard 1/N ... N/N, given in place of the texts, "
                       "into OUT: the files one run over the whole corpus writes with --long, "
                       "but for the two tables with a column per text. Takes no other option "
                       "but --engine, --duckdb and --quiet."),
        QStringLiteral("OUT"));
    const QCommandLineOption engine(
        QStringLiteral("engine"),
        QStringLiteral("What runs the merge: sqlite, or duckdb through Node.js, out of memory. "
                       "Default: sqlite."),
        QStringLiteral("sqlite|duckdb"));
    const QCommandLineOption duckdb(
        QStringLiteral("duckdb"),
        QStringLiteral("The folder of merge-shards.mjs with DuckDB for Node installed in it "
                       "(npm ci). Default: the one installed with the program."),
        QStringLiteral("DIR"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Reports no progress."));
    // The help text lists the options in this order.
    parser.addOptions({help, version, settings, lists, master, ignore, caseSensitive, token, out,
                       format, longTables, db, replaceDb, shard, merge, engine, duckdb, quiet});
    parser.addPositionalArgument(
        QStringLiteral("TEXT_OR_FOLDER"),
        QStringLiteral(".txt, .docx and .pdf files, and folders walked as \"Open Input "
                       "Dir...\" walks them."),
        QStringLiteral("TEXT_OR_FOLDER..."));

    // parse() only reports: on an unknown option or a missing value it returns false and
    // errorText() says why, where process() would end the program.
    if (!parser.parse(expandLists(arguments)))
        return usageError(parser.errorText());
    // Answered before the checks below, so "--help" works without --out or any text. An unknown
    // option beside it is still reported first, as parse() has failed by then.
    if (parser.isSet(help)) {
        BatchParse p;
        p.output = parser.helpText();
        p.toStdout = true;
        return p;
    }
    if (parser.isSet(version)) {
        BatchParse p;
        p.output = QStringLiteral("lexoria-batch %1\n").arg(QCoreApplication::applicationVersion());
        p.toStdout = true;
        return p;
    }

    // Taking the last of two values would run with a choice the user did
    // not make once (two output folders, two shards).
    for (const QCommandLineOption &single :
         {settings, master, ignore, token, out, format, db, shard, merge, engine, duckdb}) {
        // values() has one entry for each time the option was given: "--out A --out B" gives two
        // and is refused. --lists is left out of the loop because expandLists() repeats it on
        // purpose, and a flag means the same however often it is given.
        if (parser.values(single).size() > 1)
            return usageError(QStringLiteral("--%1 is given more than once; give it once.")
                                  .arg(single.names().constLast()));
    }

    BatchOptions o;
    // Read before it is known whether this is a merge, so a misspelt engine is reported as such
    // even without --merge.
    if (parser.isSet(engine)) {
        const QString e = parser.value(engine);
        if (e == QLatin1String("sqlite"))
            o.engine = BatchOptions::Engine::Sqlite;
        else if (e == QLatin1String("duckdb"))
            o.engine = BatchOptions::Engine::DuckDb;
        else
            return usageError(QStringLiteral("--engine is sqlite or duckdb, not \"%1\".").arg(e));
    }
    // value() is empty for an option not given, since none declares a default value; --out and
    // --db below rely on the same.
    o.duckdbFolder = parser.value(duckdb);
    o.quiet = parser.isSet(quiet);
    if (parser.isSet(merge)) {
        // A merge takes its settings from the shards.
        for (const QCommandLineOption &other :
             {settings, lists, master, ignore, caseSensitive, token, out, format, longTables, db,
              replaceDb, shard}) {
            // When several are set, the message names the first in the order of this loop, not of
            // the command line.
            if (parser.isSet(other))
                return usageError(QStringLiteral("--%1 does not go with --merge.")
                                      .arg(other.names().constLast()));
        }
        o.merge = true;
        // The option's own value is the output folder, and the positional arguments are shard
        // folders instead of texts: "--merge OUT s1 s2" gives outDir OUT and inputs s1 and s2.
        o.outDir = parser.value(merge);
        o.inputs = parser.positionalArguments();
        // Reached by an explicit empty value, as in "--merge="; an option with no value after it
        // has already failed in parse().
        if (o.outDir.isEmpty())
            return usageError(QStringLiteral("--merge needs the output folder OUT."));
        if (o.inputs.isEmpty())
            return usageError(QStringLiteral("no shard folder was given."));
        // Returned here because the checks below are for a run: they would ask a merge for --out,
        // which it may not be given.
        BatchParse p;
        p.options = o;
        return p;
    }
    // A merge has returned above, so either option is out of place here.
    if (parser.isSet(engine) || parser.isSet(duckdb))
        return usageError(QStringLiteral("--engine and --duckdb go with --merge only."));
    if (parser.isSet(settings))
        o.settingsFile = parser.value(settings);
    if (parser.isSet(lists)) {
        QStringList files = parser.values(lists);
        // Drops the empty value that stands for a bare --lists. o.lists is still assigned, as an
        // empty list, which asks for a run with no level list.
        files.removeAll(QString());
        o.lists = files;
    }
    // Assigned only when given, so that the field otherwise keeps what BatchOptions starts with;
    // an explicit "" is passed on and asks for no list.
    if (parser.isSet(master))
        o.master = parser.value(master);
    if (parser.isSet(ignore))
        o.ignore = parser.value(ignore);
    o.caseSensitive = parser.isSet(caseSensitive);
    if (parser.isSet(token))
        o.tokenDefinition = parser.value(token);
    o.outDir = parser.value(out);
    // True when --out is absent and when its value is empty, as value() returns an empty text for
    // both.
    if (o.outDir.isEmpty())
        return usageError(QStringLiteral("--out DIR is required."));
    if (parser.isSet(format)) {
        // Compared exactly, so "TSV" in capitals is refused.
        const QString f = parser.value(format);
        if (f == QLatin1String("tsv"))
            o.format = BatchOptions::Format::Tsv;
        else if (f == QLatin1String("xlsx"))
            o.format = BatchOptions::Format::Xlsx;
        else if (f == QLatin1String("both"))
            o.format = BatchOptions::Format::Both;
        else
            return usageError(QStringLiteral("--format is tsv, xlsx or both, not \"%1\".").arg(f));
    }
    o.longTables = parser.isSet(longTables);
    o.db = parser.value(db);
    o.replaceDb = parser.isSet(replaceDb);
    // An empty --db counts as none here, so --replace-db with it is refused as well.
    if (o.replaceDb && o.db.isEmpty())
        return usageError(QStringLiteral("--replace-db needs --db PATH."));
    // Comes after --format and --long have been read, as it judges by what they came to: "--shard
    // 1/4 --format tsv" is accepted.
    if (parser.isSet(shard)) {
        // Nine digits at most keep each number within an int: 999999999 is below 2147483647, so
        // toInt() cannot fail on the size.
        static const QRegularExpression form(QStringLiteral("^(\\d{1,9})/(\\d{1,9})$"));
        const QRegularExpressionMatch m = form.match(parser.value(shard));
        o.shard = m.hasMatch() ? m.captured(1).toInt() : 0;
        o.shards = m.hasMatch() ? m.captured(2).toInt() : 0;
        // A value of another form has left both numbers at 0 and is caught here too. 3/8 passes;
        // 0/4 fails the first test and 5/4 the second.
        if (o.shard < 1 || o.shard > o.shards)
            return usageError(QStringLiteral("--shard is K/N with 1 <= K <= N, not \"%1\".")
                                  .arg(parser.value(shard)));
        // A shard writes per-text tables for the merge, and nothing else.
        if (o.format != BatchOptions::Format::Tsv)
            return usageError(QStringLiteral("--format %1 does not go with --shard: a shard "
                                             "writes its per-text tables as TSV files only; "
                                             "the merge writes the tables.")
                                  .arg(parser.value(format)));
        if (o.longTables)
            return usageError(QStringLiteral("--long does not go with --shard: a shard writes "
                                             "its per-text tables only; the merge writes the "
                                             "long files."));
    }
    // Taken in the order given; whether they exist and can be read is for collectBatchTexts() to
    // find out.
    o.inputs = parser.positionalArguments();
    if (o.inputs.isEmpty())
        return usageError(QStringLiteral("no text or folder was given."));
    BatchParse p;
    p.options = o;
    return p;
}
