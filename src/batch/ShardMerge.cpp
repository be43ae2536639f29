// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShardMerge.h"

#include "BatchFailure.h"
#include "BatchLeftovers.h"
#include "BatchOutput.h"
#include "BatchProgress.h"
#include "BatchSignals.h"
#include "CorpusTables.h"
#include "CreateLevelColorsTable.h"
#include "HeadlessSettings.h"
#include "LongTables.h"
#include "ShardManifest.h"
#include "ShardTables.h"
#include "SkippedTexts.h"
#include "SqliteConnection.h"
#include "StatsTableText.h"
#include "StatsTables.h"
#include "StatsTexts.h"
#include "TableExport.h"
#include "TsvReader.h"
#include "helper_FileIO.h"
#include "helper_GetBaseNames.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <new>

namespace {

using namespace BatchFailure;

// Every row of a small file, such as a manifest.
QVector<QVector<QByteArray>> readRows(const QString &path)
{
    TsvReader reader(path);
    QVector<QVector<QByteArray>> rows;
    QVector<QByteArray> cells;
    while (reader.next(cells))
        rows.append(cells);
    if (!reader.error().isEmpty())
        throw Fatal {QStringLiteral("a shard could not be read: %1").arg(reader.error())};
    return rows;
}

struct Shard
{
    QString folder;
    int k = 0;
    int n = 0;
    // The manifest's rows but those that describe the shard alone: which
    // corpus it is a slice of, and the settings, which every shard of one
    // corpus shares.
    QVector<QVector<QByteArray>> shared;
    // The rows of each of its files, by file name, as it wrote them.
    QMap<QString, qint64> rows;
    QVector<SkippedTexts::Text> skipped;
};

// The files of a shard, which its manifest vouches for.
QStringList shardFiles()
{
    QStringList files;
    for (const QString &table : ShardTables::names())
        files << table + QStringLiteral(".tsv");
    files << SkippedTexts::fileName();
    return files;
}

// Each file is as the shard wrote it: an interrupted copy from another
// machine, or an edit, would otherwise merge as fewer rows.
void checkFiles(const QString &folder, const QMap<QByteArray, QByteArray> &values, Shard &shard)
{
    const QDir dir(folder);
    for (const QString &file : shardFiles()) {
        const QString path = dir.filePath(file);
        if (!QFileInfo(path).isFile())
            throw Fatal {QStringLiteral("%1 lacks %2.").arg(native(folder), file)};
        bool counted = false;
        const qint64 rows = values.value(ShardManifest::rowsKey(file)).toLongLong(&counted);
        const QByteArray sha256 = values.value(ShardManifest::sha256Key(file));
        if (!counted || sha256.isEmpty())
            throw Fatal {QStringLiteral("%1 does not record %2: it is not a shard's manifest.")
                             .arg(native(dir.filePath(ShardManifest::fileName())), file)};
        stopIfSignalled();
        if (FileIO::sha256(path) != sha256)
            throw Fatal {QStringLiteral("%1 is not the file its shard wrote (its SHA-256 "
                                        "differs from the manifest's): it was cut short or "
                                        "changed since; copy or make the shard again.")
                             .arg(native(path))};
        shard.rows.insert(file, rows);
    }
}

Shard readShard(const QString &folder)
{
    const QDir dir(folder);
    if (!QFileInfo(folder).isDir())
        throw Fatal {QStringLiteral("%1 is not a folder.").arg(native(folder))};
    const QString manifest = dir.filePath(ShardManifest::fileName());
    if (!QFileInfo(manifest).isFile())
        throw Fatal {QStringLiteral("%1 holds no %2: the shard is unfinished or not a shard.")
                         .arg(native(folder), ShardManifest::fileName())};
    Shard shard;
    shard.folder = folder;
    QMap<QByteArray, QByteArray> values;
    for (const QVector<QByteArray> &row : readRows(manifest)) {
        if (row.size() != 2)
            throw Fatal {QStringLiteral("%1 is not a shard's manifest.").arg(native(manifest))};
        values.insert(row.at(0), row.at(1));
        if (!ShardManifest::isOwnKey(row.at(0)))
            shard.shared.append(row);
    }
    bool kRead = false;
    bool nRead = false;
    shard.k = values.value("shard").toInt(&kRead);
    shard.n = values.value("shards").toInt(&nRead);
    const QByteArray format = values.value("format");
    if (format != ShardManifest::format() && format.startsWith("lexoria-shard "))
        throw Fatal {QStringLiteral("%1 was made by another version of lexoria-batch (\"%2\"; "
                                    "this one merges \"%3\"): make every shard with this one.")
                         .arg(native(folder), QString::fromLatin1(format),
                              QString::fromLatin1(ShardManifest::format()))};
    if (format != ShardManifest::format() || !kRead || !nRead || shard.k < 1 || shard.k > shard.n)
        throw Fatal {QStringLiteral("%1 is not a shard's manifest.").arg(native(manifest))};
    checkFiles(folder, values, shard);
    shard.skipped = SkippedTexts::read(dir.filePath(SkippedTexts::fileName()));
    return shard;
}

// The shards in the order of K, once each shard of one corpus is there once
// and is finished.
QVector<Shard> checkShards(const QStringList &folders)
{
    QVector<Shard> shards;
    QMap<int, QString> seen;
    for (const QString &folder : folders) {
        const Shard shard = readShard(folder);
        const Shard &first = shards.isEmpty() ? shard : shards.constFirst();
        if (shard.shared != first.shared) {
            // Name the first setting that differs.
            QByteArray key;
            for (int i = 0; key.isEmpty(); ++i) {
                const QVector<QByteArray> a = first.shared.value(i);
                const QVector<QByteArray> b = shard.shared.value(i);
                if (a != b)
                    key = a.isEmpty() ? b.value(0) : a.value(0);
            }
            if (key == "corpus" || key == "corpus_texts")
                throw Fatal {QStringLiteral("%1 and %2 are slices of different corpora: the "
                                            "names or sizes of their texts differ (shards of "
                                            "one corpus are made from the same texts).")
                                 .arg(native(folder), native(first.folder))};
            throw Fatal {QStringLiteral("%1 and %2 do not belong together: their manifests "
                                        "differ in \"%3\" (shards of one corpus need the same "
                                        "texts, lists and settings).")
                             .arg(native(folder), native(first.folder), QString::fromUtf8(key))};
        }
        if (seen.contains(shard.k))
            throw Fatal {QStringLiteral("shard %1/%2 is given twice: %3 and %4.")
                             .arg(shard.k)
                             .arg(shard.n)
                             .arg(native(seen.value(shard.k)), native(folder))};
        seen.insert(shard.k, folder);
        shards.append(shard);
    }
    const int n = shards.constFirst().n;
    for (int k = 1; k <= n; ++k) {
        if (!seen.contains(k))
            throw Fatal {QStringLiteral("shard %1/%2 is missing.").arg(k).arg(n)};
    }
    std::sort(shards.begin(), shards.end(),
              [](const Shard &a, const Shard &b) { return a.k < b.k; });
    return shards;
}

// The file_no of each text of the shards, as the shards wrote it, to its
// place among the texts they have: a text a shard could not read leaves a
// gap, which a run over the whole corpus does not have.
struct TextNumbers
{
    QHash<QByteArray, QByteArray> ofShard; // the current shard's
    qint64 texts = 0;
};

// One shard's table into the table of that name, an empty cell as no value,
// its texts numbered by `numbers` (the texts' own table first, which adds to
// them).
void loadTable(SqliteConnection &db, const QString &table, const QString &path, qint64 rows,
               TextNumbers &numbers)
{
    const bool texts = table == QLatin1String("texts");
    const bool numbered
        = texts || table == QLatin1String("text_levels") || table == QLatin1String("forms");
    QStringList columns;
    {
        // The tables' names are the program's own.
        Statement st(db, QStringLiteral("SELECT * FROM %1").arg(table));
        columns = *st.columnNames();
    }
    TsvReader reader(path);
    QVector<QByteArray> cells;
    const bool hasHeader = reader.next(cells);
    QStringList header;
    for (const QByteArray &cell : qAsConst(cells))
        header << QString::fromUtf8(cell);
    if (reader.error().isEmpty() && (!hasHeader || header != columns))
        throw Fatal {QStringLiteral("%1 is not a shard's table: its columns are not %2.")
                         .arg(native(path), columns.join(QStringLiteral(", ")))};
    QString marks = QStringLiteral("?");
    for (int c = 1; c < columns.size(); ++c)
        marks += QStringLiteral(", ?");
    Statement insert(db, QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, marks));
    qint64 read = 0;
    while (reader.next(cells)) {
        ++read;
        if (cells.size() != columns.size())
            throw Fatal {QStringLiteral("%1: line %2 has %3 cells, not %4.")
                             .arg(native(path))
                             .arg(reader.line())
                             .arg(cells.size())
                             .arg(columns.size())};
        if (texts) {
            // file_no and order_no are the same place.
            const QByteArray number = QByteArray::number(++numbers.texts);
            numbers.ofShard.insert(cells.at(0), number);
            cells[0] = number;
            cells[1] = number;
        } else if (numbered) {
            const auto it = numbers.ofShard.constFind(cells.at(0));
            if (it == numbers.ofShard.cend())
                throw Fatal {QStringLiteral("%1: line %2 names a text (file_no %3) that the "
                                            "shard's texts.tsv does not hold.")
                                 .arg(native(path))
                                 .arg(reader.line())
                                 .arg(QString::fromUtf8(cells.at(0)))};
            cells[0] = *it;
        }
        // As the shard's own table held them: the columns' types make
        // numbers of the digits.
        for (int c = 0; c < cells.size(); ++c) {
            if (cells.at(c).isEmpty())
                insert.bindNull(c + 1);
            else
                insert.bindText(c + 1, cells.at(c));
        }
        insert.step();
        insert.reset();
    }
    if (!reader.error().isEmpty())
        throw Fatal {QStringLiteral("a shard could not be read: %1").arg(reader.error())};
    if (read != rows)
        throw Fatal {QStringLiteral("%1 holds %2 rows, but its shard wrote %3.")
                         .arg(native(path))
                         .arg(read)
                         .arg(rows)};
}

// The levels of the shards' lists, as a run with those lists keeps them.
void addLevelColors(SqliteConnection &db)
{
    int lists = 0;
    for (const CorpusTables::Level &level : CorpusTables::levels(db))
        lists += level.kind == QLatin1String("list") ? 1 : 0;
    CreateLevelColorsTable colors(db);
    colors.create_table();
    colors.add_values_to_db(HeadlessSettings::colorPairs(lists));
}

// The folder of merge-shards.mjs: the one given, or the one beside the
// program's resources (tools/duckdb in the development tree).
QString duckdbFolder(const BatchOptions &o)
{
    if (!o.duckdbFolder.isEmpty())
        return o.duckdbFolder;
    const GetBaseNames base;
    return QDir::cleanPath(
        base.sourceFolder()
        + (base.isPackaged() ? QStringLiteral("/duckdb") : QStringLiteral("/../tools/duckdb")));
}

// The rows of the file `path` (one JSON array a line) into `table`.
void insertJsonRows(SqliteConnection &db, const QString &table, const QString &path)
{
    int columns = 0;
    {
        Statement st(db, QStringLiteral("SELECT * FROM %1").arg(table));
        columns = st.columnCount();
    }
    QString marks = QStringLiteral("?");
    for (int c = 1; c < columns; ++c)
        marks += QStringLiteral(", ?");
    Statement insert(db, QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, marks));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Fatal {QStringLiteral("DuckDB's rows could not be read: %1: %2")
                         .arg(native(path), file.errorString())};
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        QJsonParseError error;
        const QJsonArray row = QJsonDocument::fromJson(line, &error).array();
        if (error.error != QJsonParseError::NoError || row.size() != columns)
            throw Fatal {QStringLiteral("DuckDB gave a row lexoria-batch cannot read in %1.")
                             .arg(native(path))};
        for (int c = 0; c < columns; ++c) {
            const QJsonValue value = row.at(c);
            if (value.isNull())
                insert.bindNull(c + 1);
            else if (value.isString())
                insert.bindText(c + 1, value.toString());
            else
                insert.bind(c + 1, value.toDouble());
        }
        insert.step();
        insert.reset();
    }
}

// Runs the merge SQL and `queries` in DuckDB over the shards' files; query
// K's rows go into tables.at(K).
void runDuckDb(SqliteConnection &db, const BatchOptions &o, const QVector<Shard> &shards,
               const QStringList &queries, const QStringList &tables, const QString &scratch)
{
    // Absolute, since Node runs in the scratch folder and would take a name
    // that begins with "-" for an option.
    const QString folder = QFileInfo(duckdbFolder(o)).absoluteFilePath();
    const QString script = QDir(folder).filePath(QStringLiteral("merge-shards.mjs"));
    if (!QFileInfo(script).isFile())
        throw Fatal {QStringLiteral("the DuckDB merge script %1 is missing.").arg(native(script))};
    if (!QFileInfo(QDir(folder).filePath(QStringLiteral("node_modules/@duckdb/node-api"))).isDir())
        throw Fatal {QStringLiteral("DuckDB for Node is not installed in %1: run \"npm ci\" "
                                    "there, or give --duckdb a folder where it is.")
                         .arg(native(folder))};
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        throw Fatal {QStringLiteral("--engine duckdb needs Node.js (the program \"node\"), which "
                                    "is not installed.")};

    // DuckDB's SQL names the files it reads, and it reads those names as
    // globs: a folder's own name would be SQL text and a pattern. It sees
    // only links of names of our own, beside it in the scratch folder, its
    // working directory.
    QJsonArray links;
    for (int k = 0; k < shards.size(); ++k) {
        const QString link = QStringLiteral("shard-%1").arg(k + 1);
        if (!QFile::link(QFileInfo(shards.at(k).folder).absoluteFilePath(),
                         QDir(scratch).filePath(link)))
            throw Fatal {QStringLiteral("no link to %1 could be made in the temporary folder %2.")
                             .arg(native(shards.at(k).folder), native(scratch))};
        links.append(link);
    }
    QJsonObject job;
    job.insert(QStringLiteral("sql"), CorpusTables::sql());
    job.insert(QStringLiteral("shards"), links);
    job.insert(QStringLiteral("queries"), QJsonArray::fromStringList(queries));

    QProcess process;
    process.setProgram(node);
    process.setArguments({script});
    process.setWorkingDirectory(scratch);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted())
        throw Fatal {QStringLiteral("Node.js could not be started: %1").arg(process.errorString())};
    process.write(QJsonDocument(job).toJson(QJsonDocument::Compact));
    process.closeWriteChannel();
    while (!process.waitForFinished(200)) {
        if (BatchSignals::caught() != 0) {
            process.kill();
            process.waitForFinished();
            throw Interrupted {};
        }
        if (process.state() == QProcess::NotRunning)
            break;
    }
    stopIfSignalled();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        throw Fatal {QStringLiteral("DuckDB could not merge the shards: %1")
                         .arg(said.isEmpty() ? process.errorString() : said)};
    }
    Transaction tx(db);
    for (int k = 0; k < tables.size(); ++k) {
        stopIfSignalled();
        insertJsonRows(db, tables.at(k), QDir(scratch).filePath(QStringLiteral("%1.jsonl").arg(k)));
    }
    tx.commit();
}

// Every text's counts by form, as its shard counted them, into `counts`,
// text by text in file_no order, as a run over the whole corpus adds them;
// `forms` is emptied then, so that the merge SQL makes the types and
// headwords from the counts, as that run does.
void countForms(SqliteConnection &db, CorpusTables::Counts &counts)
{
    Statement texts(db, QStringLiteral("SELECT file_no, file_name FROM texts ORDER BY file_no"));
    Statement forms(db,
                    QStringLiteral("SELECT file_no, type, headword, level, first_pos, freq "
                                   "FROM forms ORDER BY file_no, first_pos"));
    bool more = forms.step();
    QVector<ShardTables::Form> textForms;
    while (texts.step()) {
        stopIfSignalled();
        const qint64 fileNo = texts.columnInt64(0);
        textForms.clear();
        while (more && forms.columnInt64(0) <= fileNo) {
            if (forms.columnInt64(0) == fileNo) {
                ShardTables::Form form;
                form.type = forms.columnText(1).toUtf8();
                if (!forms.columnIsNull(2))
                    form.headword = forms.columnText(2).toUtf8();
                if (!forms.columnIsNull(3))
                    form.level = forms.columnInt64(3);
                form.firstPos = forms.columnInt64(4);
                form.freq = forms.columnInt64(5);
                textForms.append(form);
            }
            more = forms.step();
        }
        counts.addText(int(fileNo), texts.columnText(1), textForms);
    }
    if (!counts.error())
        throw Fatal {QStringLiteral("the rows of the long tables could not be kept: %1")
                         .arg(counts.error().error)};
    db.exec(QStringLiteral("DELETE FROM forms"));
}

// 0, or 1 when some shard left texts out.
int merge(const BatchOptions &o, BatchProgress &progress)
{
    const auto step = [&progress](const QString &text) {
        stopIfSignalled();
        progress.step(text);
    };
    // A run killed outright while it moved its files in has the folder put
    // back whole first, whatever becomes of this merge.
    BatchOutput output(o.outDir);
    for (const QString &line : output.recoverInterrupted())
        printError(line);
    step(QStringLiteral("Checking the shards"));
    const QVector<Shard> shards = checkShards(o.inputs);
    // Publishing would replace the shard's own files.
    const QString out = QFileInfo(o.outDir).canonicalFilePath();
    for (const Shard &shard : shards) {
        if (!out.isEmpty() && QFileInfo(shard.folder).canonicalFilePath() == out)
            throw Fatal {QStringLiteral("%1 is one of the shards; merge them into another folder.")
                             .arg(native(o.outDir))};
    }

    const Outcome outputProblem = output.prepare();
    for (const QString &line : outputProblem.warnings)
        printError(line);
    if (!outputProblem)
        throw Fatal {outputProblem.error};
    // Named after this process, as a run's is, so that a later run or merge
    // removes it if this one is killed outright.
    const QString scratchPrefix = QStringLiteral("lexoria-batch");
    QTemporaryDir scratch(BatchLeftovers::ownedTemplate(QDir::tempPath(), scratchPrefix));
    if (!scratch.isValid())
        throw Fatal {QStringLiteral("no temporary folder for the working database: %1")
                         .arg(scratch.errorString())};
    BatchLeftovers::removeStale(QDir::tempPath(), scratchPrefix);
    const QString dbPath = scratch.filePath(QStringLiteral("merge.db"));
    BatchSignals::removeOnSignal(dbPath);
    SqliteConnection db(dbPath);
    const InterruptWatch watch(db);
    // A scratch database need not outlive a crash; mapped, its pages would
    // count as the merge's memory, for no gain in speed.
    db.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    db.exec(QStringLiteral("PRAGMA mmap_size = 0"));
    ShardTables::create(db);

    const bool duckdb = o.engine == BatchOptions::Engine::DuckDb;
    {
        Transaction tx(db);
        TextNumbers numbers;
        for (int k = 0; k < shards.size(); ++k) {
            step(QStringLiteral("Reading shard %1/%2").arg(k + 1).arg(shards.size()));
            // DuckDB reads the shards' tables itself; the levels name the
            // tables' columns.
            for (const QString &table : ShardTables::names()) {
                const QString file = table + QStringLiteral(".tsv");
                if (!duckdb || table == QLatin1String("levels"))
                    loadTable(db, table, QDir(shards.at(k).folder).filePath(file),
                              shards.at(k).rows.value(file), numbers);
            }
            numbers.ofShard.clear();
        }
        tx.commit();
    }
    addLevelColors(db);

    step(QStringLiteral("Building the statistics tables"));
    // SQLite sorts for every GROUP BY: the types and headwords are counted
    // in memory, as a run counts them; DuckDB runs the SQL's own definition.
    CorpusTables::Counts counts;
    if (duckdb) {
        QStringList queries;
        QStringList tables;
        CorpusTables::createTables(db);
        for (const CorpusTables::Query &query :
             CorpusTables::tableQueries(CorpusTables::levels(db))) {
            tables << query.table;
            queries << query.select;
        }
        db.exec(QStringLiteral("CREATE TABLE types_long (type TEXT, headword TEXT, level INT, "
                               "file_no INT, file_name TEXT, freq INT, row_no INT)"));
        db.exec(QStringLiteral("CREATE TABLE headwords_long (headword TEXT, level INT, "
                               "file_no INT, file_name TEXT, freq INT, row_no INT)"));
        tables << QStringLiteral("types_long") << QStringLiteral("headwords_long");
        queries << CorpusTables::longQueries();
        runDuckDb(db, o, shards, queries, tables, scratch.path());
    } else {
        countForms(db, counts);
        CorpusTables::build(db, counts);
    }

    // The files of a run over the whole corpus, in its order.
    QVector<QPair<QString, QString>> files;
    for (const StatsTables::Table &table : StatsTables::tables()) {
        if (!table.wide)
            files.append({table.name, table.tabText});
    }
    files.append({StatsTexts::table(), StatsTexts::title()});
    for (const auto &[table, title] : qAsConst(files)) {
        const QString name = title + QStringLiteral(".tsv");
        step(QStringLiteral("Writing %1").arg(name));
        const Outcome written = StatsTableText::writeTsv(db, table, output.path(name));
        if (!written)
            throw Fatal {QStringLiteral("the table could not be written: %1").arg(written.error)};
    }
    step(QStringLiteral("Writing %1").arg(LongTables::fileNames().join(QStringLiteral(" and "))));
    const Outcome longWritten = duckdb ? CorpusTables::writeLong(db, output.stagingFolder())
                                       : counts.finish(nullptr, 0, output.stagingFolder());
    if (!longWritten)
        throw Fatal {
            QStringLiteral("the long tables could not be written: %1").arg(longWritten.error)};
    // The texts the shards could not read, as a run over the whole corpus
    // lists them.
    QVector<SkippedTexts::Text> skipped;
    for (const Shard &shard : shards)
        skipped += shard.skipped;
    if (!skipped.isEmpty()) {
        step(QStringLiteral("Writing %1").arg(SkippedTexts::fileName()));
        const Outcome skippedError
            = SkippedTexts::write(output.path(SkippedTexts::fileName()), skipped);
        if (!skippedError)
            throw Fatal {QStringLiteral("the list of skipped texts could not be written: %1")
                             .arg(skippedError.error)};
    }
    stopIfSignalled();
    step(QStringLiteral("Moving the files into %1").arg(native(o.outDir)));
    const Outcome published = output.publish();
    if (!published)
        throw Fatal {
            QStringLiteral("the files could not be moved into place: %1").arg(published.error)};
    for (const SkippedTexts::Text &text : qAsConst(skipped))
        printError(QStringLiteral("could not read %1, which is left out of every table: %2")
                       .arg(native(text.path), text.reason));
    return skipped.isEmpty() ? 0 : 1;
}

} // namespace

int runMerge(const BatchOptions &o)
{
    BatchSignals::install();
    BatchProgress progress(BatchProgress::modeFor(o.quiet));
    QString failure;
    try {
        const int status = merge(o, progress);
        progress.step(status == 0 ? QStringLiteral("Done: %1 shards merged").arg(o.inputs.size())
                                  : QStringLiteral("Done: %1 shards merged, with the texts "
                                                   "above left out")
                                        .arg(o.inputs.size()));
        return status;
    } catch (const Fatal &f) {
        failure = f.text;
    } catch (const SqliteError &e) {
        failure = QStringLiteral("the working database failed: %1").arg(e.text());
    } catch (const Interrupted &) {
    } catch (const std::bad_alloc &) {
        failure = QStringLiteral("there is not enough memory for this merge.");
    }
    // A failure that follows a signal is the signal's doing.
    if (BatchSignals::caught() == 0 && !failure.isEmpty())
        printError(failure);
    return 2;
}
