// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchRun.h"

#include "BatchCommand.h"
#include "BatchDatabase.h"
#include "BatchInputs.h"
#include "CorpusContent.h"
#include "CorpusTables.h"
#include "CreateIgnoreList.h"
#include "CreateLevelColorsTable.h"
#include "CreateLevelListTable.h"
#include "CreateProfileTable.h"
#include "DocumentQueue.h"
#include "FileHashTableManager.h"
#include "HeadlessSettings.h"
#include "LoadConfig.h"
#include "LongTables.h"
#include "NaturalOrder.h"
#include "Settings.h"
#include "ShardManifest.h"
#include "ShardTables.h"
#include "SqliteConnection.h"
#include "StatsTableText.h"
#include "StatsTables.h"
#include "StatsTexts.h"
#include "TableExport.h"
#include "Tokenizer.h"
#include "WideTables.h"
#include "helper_TextFile.h"
#include "helper_get_content.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <numeric>
#include <optional>
#include <sqlite3.h>

namespace {

using namespace BatchFailure;

// The ignore list is read as a document; any other file would silently mean
// no ignore list.
void checkIgnoreList(const QString &path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    QString problem;
    if (!info.exists())
        problem = QStringLiteral("does not exist");
    else if (info.isDir())
        problem = QStringLiteral("is a folder");
    else if (!info.isFile())
        problem = QStringLiteral("is not a regular file");
    else if (!batchDocumentExtensions().contains(GetContent::extension(path), Qt::CaseInsensitive))
        problem = QStringLiteral("is not a .txt, .docx or .pdf file");
    if (!problem.isEmpty())
        throw Fatal {QStringLiteral("the ignore list \"%1\" %2.").arg(native(path), problem)};
}

// Settings: built-in defaults, then the settings file, then the options.
// Returns them as the one value the whole run is profiled with.
ProfileSettings applySettings(const BatchOptions &o)
{
    Settings::restoreDefaults();
    if (o.settingsFile) {
        const QFileInfo info(*o.settingsFile);
        if (!info.exists())
            throw Fatal {QStringLiteral("the settings file \"%1\" does not exist.")
                             .arg(native(*o.settingsFile))};
        const Result<QList<LoadConfig::MissingList>> read
            = LoadConfig::read_into_store(*o.settingsFile);
        if (!read)
            throw Fatal {QStringLiteral("the settings file \"%1\" could not be read: %2")
                             .arg(native(*o.settingsFile), read.error)};
        // A list the options replace need not be there.
        for (const LoadConfig::MissingList &m : read.value) {
            const bool replaced = (m.key == QLatin1String("level_lists_folder") && o.lists)
                || (m.key == QLatin1String("master_list") && o.master)
                || (m.key == QLatin1String("ignore_list_path") && o.ignore);
            if (!replaced)
                throw Fatal {QStringLiteral("the settings file \"%1\" names %2 \"%3\", which %4.")
                                 .arg(native(*o.settingsFile), m.key, native(m.path), m.reason)};
        }
    }
    HeadlessSettings::overrideLists(o.lists, o.master, o.ignore);
    if (o.caseSensitive)
        Settings::IGNORE_CASE = false;
    if (o.tokenDefinition)
        Settings::TOKEN_DEFINITION = *o.tokenDefinition;

    const QString tokenProblem = Tokenizer::definitionProblem(Settings::TOKEN_DEFINITION);
    if (!tokenProblem.isEmpty())
        throw Fatal {tokenProblem};

    // The lists take the order the window's list panel gives them.
    QStringList lists = Settings::LEVEL_LISTS;
    lists.removeDuplicates();
    Settings::LEVEL_LISTS = NaturalOrder::sorted(lists);

    QStringList files = Settings::LEVEL_LISTS;
    if (!Settings::MASTER_LIST.isEmpty())
        files << Settings::MASTER_LIST;
    for (const QString &file : qAsConst(files)) {
        const Outcome read = TextFile::readUtf8File(file);
        if (!read)
            throw Fatal {QStringLiteral("the list \"%1\" could not be read: %2")
                             .arg(native(file), read.error)};
    }

    checkIgnoreList(Settings::IGNORE_LIST_PATH);
    // An ignore list that cannot be read stops the batch, where the window only warns.
    CreateIgnoreList ignoreList(ProfileSettings::fromStore());
    const Outcome ignored = ignoreList.create_ignore_list();
    if (!ignored.warnings.isEmpty())
        throw Fatal {
            QStringLiteral("the ignore list could not be read: %1").arg(ignored.warnings.first())};

    Settings::level_color_pairs = HeadlessSettings::colorPairs(Settings::LEVEL_LISTS.size());
    return ignoreList.settings();
}

// The texts one run profiles, each with its place in the one order of
// texts, which numbers it in every table (file_no) and is also the order in
// which they are profiled, so that the order given changes nothing.
struct TextSlice
{
    QVector<int> run; // indexes into the texts given, in file_no order
    QVector<int> fileNo; // by index into the texts given, counted from 1
};

// Shard K of N takes the K-th of N runs of that order, as even as they can
// be.
TextSlice sliceOf(const QStringList &texts, int shard, int shards)
{
    const QVector<int> inOrder = NaturalOrder::positions(texts);
    TextSlice slice;
    slice.fileNo.resize(texts.size());
    const qint64 total = texts.size();
    const qint64 first = shards == 0 ? 0 : (shard - 1) * total / shards;
    const qint64 last = shards == 0 ? total : shard * total / shards;
    for (int position = 0; position < inOrder.size(); ++position) {
        slice.fileNo[inOrder.at(position)] = position + 1;
        if (position >= first && position < last)
            slice.run << inOrder.at(position);
    }
    return slice;
}

// One run of the batch program in its three parts: set-up checks
// everything and prepares the database, the loop profiles and counts each
// text, and one of the finishes writes a shard's tables or the corpus
// tables. The members keep what the parts hand on, in the order they are
// made, so that they go in the reverse order however the run ends.
class Run : public BatchCommand
{
public:
    Run(const BatchOptions &o, const BatchStreams &streams)
        : BatchCommand(o, streams, QStringLiteral("run"))
    { }

private:
    void perform() override
    {
        setUp();
        profileTexts();
        if (o.shards > 0)
            writeShard();
        else
            writeCorpusTables();
    }
    QString doneText(int status) const override
    {
        return status == 0 ? QStringLiteral("Done")
                           : QStringLiteral("Done, with the problems above");
    }
    void release() override
    {
        m_otherTexts.reset();
        m_content.clear();
        m_counts.reset();
        m_profile.reset();
    }

    // Everything the run needs is checked before anything is written.
    void setUp();
    void profileTexts();
    void writeShard();
    void writeCorpusTables();
    void registerTexts();
    // Profiles and counts the i-th text of the slice, which could be read.
    void profileText(int i, const QString &content, ShardTables::TextCounter &counter,
                     Statement *checksum, const QByteArray &sha256);
    // Writes the tables' files (and the workbook) into the staging folder.
    // `mostTexts`: the texts a table with a column per text can hold.
    void writeTables(const QSet<QString> &skipped, bool writeLong, int mostTexts);
    // Moves the written files into the output folder, all at once.
    void publish();

    QStringList m_texts;
    QStringList m_relativePaths;
    TextSlice m_slice;
    // The texts that could not be read, which every table leaves out.
    QVector<SkippedTexts::Text> m_skipped;
    // The texts in the tables: those of the slice that could be read.
    int m_counted = 0;
    qint64 m_tokens = 0;
    // The warnings of texts profiled only in part.
    QStringList m_incomplete;
    BatchDatabase m_kept;
    QVariantList m_ids;
    QStringList m_names;
    ProfileSettings m_settings;
    std::unique_ptr<CreateProfileTable> m_profile;
    // A whole streamed run keeps the corpus-wide counts; a shard keeps
    // every text's counts by form for the merge.
    std::unique_ptr<CorpusTables::Counts> m_counts;
    // A shard's part of the corpus's content: its own texts' as they are
    // read, the others' hashed meanwhile.
    QVector<QByteArray> m_content;
    std::unique_ptr<CorpusContent::Hasher> m_otherTexts;
};

void Run::setUp()
{
    recoverOutput();
    // Moved onto its path after the files, the database would take the
    // place of one of them (or of the lock).
    if (!o.db.isEmpty()) {
        const QString taken = BatchOutput::reservedName(o.outDir, o.db);
        if (!taken.isEmpty())
            throw Fatal {QStringLiteral("the database \"%1\" would take the place of \"%2\" in "
                                        "the output folder \"%3\", which lexoria-batch writes "
                                        "itself; give --db another name or folder.")
                             .arg(native(o.db), taken, native(o.outDir))};
    }
    step(QStringLiteral("Reading the settings and lists"));
    m_settings = applySettings(o);
    const Result<BatchTexts> collected = collectBatchTexts(o.inputs);
    if (!collected)
        throw Fatal {collected.error};
    const BatchTexts &found = collected.value;
    m_texts = found.paths;
    m_relativePaths = found.relativePaths;
    m_slice = sliceOf(m_texts, o.shard, o.shards);
    if (!o.db.isEmpty()) {
        const Outcome problem = m_kept.claim(o.db, o.replaceDb);
        if (!problem)
            throw Fatal {problem.error};
    }
    for (const QString &folder : found.unlistedFolders)
        printError(
            QStringLiteral("could not read the folder %1; its texts are left out").arg(folder));
    for (const QString &link : found.folderLinks)
        printError(QStringLiteral("skipped %1: a link to a folder is not followed, as in the "
                                  "window; give the folder itself to take its texts")
                       .arg(native(link)));
    if (!found.unlistedFolders.isEmpty() || !found.folderLinks.isEmpty())
        leftSomethingOut();

    prepareOutput();
    // The working database as the user knows it, the --db path or the
    // scratch file, names it when it fails; a kept database is built beside
    // its path until the run has finished.
    const QString scratch
        = QDir(scratchFolder(o.db.isEmpty())).filePath(QStringLiteral("batch.db"));
    // The log is written back inside the commits, as SQLite does by itself:
    // a run (or each shard of a cluster's) keeps to one core, where a thread
    // writing it back meanwhile would only take turns with the profiling.
    const auto inTheCommit = SqliteConnection::LogWriteBack::InTheCommit;
    SqliteConnection &db = o.db.isEmpty()
        ? openDatabase(scratch, true, scratch, inTheCommit)
        : openDatabase(m_kept.buildPath(), false, o.db, inTheCommit);
    ShardTables::create(db);

    CreateLevelColorsTable(db).start();
    registerTexts();
    const Outcome lists = CreateLevelListTable(db, m_settings).start();
    m_profile = std::make_unique<CreateProfileTable>(db);
    m_profile->initialize_table();
    for (const QString &warning : lists.warnings)
        printError(warning);
}

// The texts are registered and profiled in file_no order.
void Run::registerTexts()
{
    SqliteConnection &db = database();
    step(QStringLiteral("Registering %1 texts").arg(m_slice.run.size()));
    FileHashTableManager registry(db);
    registry.initialize_table();
    Transaction tx(db);
    for (const int i : m_slice.run) {
        m_ids << registry.add_value_to_db(m_texts.at(i));
        m_names << db.scalar(QStringLiteral("SELECT file_name FROM file_ids "
                                            "WHERE file_path = ?"),
                             {m_texts.at(i)})
                       .toString();
    }
    tx.commit();
}

void Run::profileTexts()
{
    SqliteConnection &db = database();
    // Each text is counted as soon as it is profiled, and the corpus tables
    // are made from those counts, so that memory does not grow with the
    // corpus.
    if (o.shards == 0)
        m_counts = std::make_unique<CorpusTables::Counts>();
    ShardTables::TextCounter counter(db, m_counts.get());
    // A shard records what each of its texts was, for whoever checks it later.
    const bool shard = o.shards > 0;
    std::optional<Statement> checksum;
    if (shard)
        checksum.emplace(db, QStringLiteral("UPDATE texts SET sha256 = ?1 WHERE file_no = ?2"));
    // A scratch database that nobody reads before the run ends commits many
    // texts at once: a page written again and again goes to the disk once.
    // A few large texts commit sooner, or the write-ahead log would grow to
    // hold all their rows (gigabytes for a text of a few hundred MB).
    constexpr int textsPerCommit = 256;
    constexpr qint64 tokensPerCommit = 5'000'000;
    qint64 tokensAtCommit = 0;
    std::optional<Transaction> batch;
    QStringList runPaths;
    for (const int i : m_slice.run)
        runPaths << m_texts.at(i);
    // Every shard records the content of the whole corpus: the texts of the
    // other slices are hashed on another core while this one profiles.
    if (shard) {
        m_content.resize(m_texts.size());
        QVector<bool> own(m_texts.size());
        for (const int i : m_slice.run)
            own[i] = true;
        m_otherTexts = std::make_unique<CorpusContent::Hasher>(m_texts, own);
    }
    DocumentQueue documents(runPaths, 32, qint64(16) << 20, shard);
    progress().startTexts(m_slice.run.size());
    for (int i = 0; i < m_slice.run.size(); ++i) {
        stopIfSignalled();
        if (o.db.isEmpty() && !batch)
            batch.emplace(db);
        const QString &path = runPaths.at(i);
        const DocumentText document = documents.next();
        stopIfSignalled();
        if (shard)
            m_content[m_slice.run.at(i)] = documents.lastContent();
        if (document.succeeded())
            profileText(i, document.content, counter, checksum ? &*checksum : nullptr,
                        documents.lastSha256());
        else
            m_skipped.append({path, document.error});
        if (m_counts)
            checkKept(*m_counts);
        if (batch
            && ((i + 1) % textsPerCommit == 0 || i + 1 == m_slice.run.size()
                || m_tokens - tokensAtCommit > tokensPerCommit)) {
            batch->commit();
            batch.reset();
            tokensAtCommit = m_tokens;
        }
        progress().textDone(i + 1, m_tokens);
    }
    progress().finishTexts(m_tokens);
    // The tables name the texts registered: those left out go again.
    QStringList skippedPaths;
    for (const SkippedTexts::Text &text : qAsConst(m_skipped))
        skippedPaths << text.path;
    FileHashTableManager(db).delete_entries(skippedPaths);
    reportSkipped(m_skipped);
    for (const QString &note : qAsConst(m_incomplete))
        printError(QStringLiteral("warning: %1").arg(note));
    if (!m_skipped.isEmpty() || !m_incomplete.isEmpty())
        leftSomethingOut();
}

void Run::profileText(int i, const QString &content, ShardTables::TextCounter &counter,
                      Statement *checksum, const QByteArray &sha256)
{
    SqliteConnection &db = database();
    const qint64 lastRow = counter.lastRow();
    const int before = sqlite3_total_changes(db.handle());
    const Outcome profiled
        = m_profile->add_file_to_db_profile_table(m_settings, m_ids.at(i), content);
    if (!profiled)
        throw Fatal {profiled.error};
    m_tokens += sqlite3_total_changes(db.handle()) - before - 1;
    // The text is profiled, but not all of it; the warning names it.
    m_incomplete << profiled.warnings;
    ++m_counted;
    Transaction tx(db);
    // A shard numbers its texts by their place in the whole corpus, and the
    // merge closes the gaps of texts left out; a whole run numbers the texts
    // it has.
    const int fileNo = o.shards > 0 ? m_slice.fileNo.at(m_slice.run.at(i)) : m_counted;
    const QString &path = m_texts.at(m_slice.run.at(i));
    counter.add(lastRow, fileNo, fileNo, m_names.at(i), path);
    if (checksum) {
        checksum->bindAll({QString::fromLatin1(sha256), fileNo});
        checksum->step();
        checksum->reset();
    }
    // Without --db nobody reads the profile rows again.
    if (o.db.isEmpty()) {
        // Forgotten as well: the connection would otherwise keep one range a
        // text, however many texts.
        db.profileRowsGone(m_ids.at(i));
        db.exec(QStringLiteral("DELETE FROM profile"));
    }
    tx.commit();
}

void Run::writeShard()
{
    SqliteConnection &db = database();
    step(QStringLiteral("Writing the tables of shard %1/%2").arg(o.shard).arg(o.shards));
    ShardTables::addLevels(db);
    Outcome written = ShardTables::writeTsv(db, output().stagingFolder());
    if (written.succeeded())
        written = SkippedTexts::write(output().path(SkippedTexts::fileName()), m_skipped);
    if (written.succeeded()) {
        ShardManifest::Slice slice;
        slice.settings = m_settings;
        slice.shard = o.shard;
        slice.shards = o.shards;
        const QVector<int> order = NaturalOrder::positions(m_texts);
        slice.corpus = ShardManifest::corpusIdentity(m_texts, m_relativePaths, order);
        QVector<QByteArray> content = m_otherTexts->take();
        for (const int i : m_slice.run)
            content[i] = m_content.at(i);
        slice.content = CorpusContent::identity(content, order);
        slice.inputs = ShardManifest::inputsOf(o.inputs);
        slice.corpusTexts = m_texts.size();
        slice.sliceTexts = m_slice.run.size();
        for (const SkippedTexts::Text &text : qAsConst(m_skipped))
            slice.skipped << text.path;
        QVector<ShardManifest::File> files;
        for (const QString &table : ShardTables::names())
            files.append(
                {table + QStringLiteral(".tsv"),
                 db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong()});
        files.append({SkippedTexts::fileName(), m_skipped.size()});
        written
            = TableExport::writeTsv(output().path(ShardManifest::fileName()),
                                    ShardManifest::rows(slice, output().stagingFolder(), files));
    }
    checkWritten(written, QStringLiteral("the shard"));
    publish();
}

void Run::writeCorpusTables()
{
    SqliteConnection &db = database();
    // A table with a column per text cannot hold more texts than SQLite
    // allows columns; those two tables are written in long form instead.
    const int columnLimit = sqlite3_limit(db.handle(), SQLITE_LIMIT_COLUMN, -1);
    const int mostTexts = WideTables::maxTexts(db);
    QSet<QString> skipped;
    if (m_counted > mostTexts) {
        const QStringList wide = WideTables::tableNames();
        skipped = QSet<QString>(wide.cbegin(), wide.cend());
        printError(QStringLiteral("note: %1 texts are more than the %2 that \"Input File Type "
                                  "Stats\" and \"Input File Headword Stats\" can hold (a column "
                                  "per text beside their own, of the %3 columns SQLite allows in "
                                  "a table), so they are skipped; types_long.tsv and "
                                  "headwords_long.tsv hold their figures.")
                       .arg(m_counted)
                       .arg(mostTexts)
                       .arg(columnLimit));
    }
    const bool writeLong = o.longTables || !skipped.isEmpty();

    step(QStringLiteral("Building the statistics tables"));
    ShardTables::addLevels(db);
    CorpusTables::build(db, *m_counts);
    stopIfSignalled();
    // The rows by type (headword) and text are read once, for the tables
    // with a column per text and the long files alike.
    if (skipped.isEmpty() || writeLong) {
        step(writeLong ? QStringLiteral("Writing %1")
                             .arg(LongTables::fileNames().join(QStringLiteral(" and ")))
                       : QStringLiteral("Building the tables with a column per text"));
        checkWritten(m_counts->finish(skipped.isEmpty() ? &db : nullptr, m_counted,
                                      writeLong ? output().stagingFolder() : QString()),
                     QStringLiteral("the long tables"));
    }
    stopIfSignalled();
    writeTables(skipped, writeLong, mostTexts);
    publish();
}

void Run::publish()
{
    // A kept database is closed before it moves onto its path, and moves
    // last: a run that fails before then leaves an earlier one as it was.
    if (!o.db.isEmpty())
        m_profile.reset();
    BatchCommand::publish(o.db.isEmpty() ? QString() : m_kept.buildPath());
    if (!o.db.isEmpty()) {
        const Outcome kept = m_kept.keep();
        // The run fails as a whole: the folder gets the earlier set back.
        if (!kept) {
            const Outcome reverted = output().revert();
            throw Fatal {reverted ? kept.error
                                  : QStringLiteral("%1; %2").arg(kept.error, reverted.error)};
        }
        output().complete();
    }
}

void Run::writeTables(const QSet<QString> &skipped, bool writeLong, int mostTexts)
{
    SqliteConnection &db = database();
    QList<TableExport::Sheet> sheets;
    const bool tsv = o.format != BatchOptions::Format::Xlsx;
    const bool xlsx = o.format != BatchOptions::Format::Tsv;
    // A table only written to its TSV file goes there row by row, so that
    // the tables with a row per text need not fit in memory.
    // Which text each per-text column and file_no stands for comes last.
    QVector<QPair<QString, QString>> tables;
    for (const StatsTables::Table &table : StatsTables::tables())
        tables.append({table.name, table.tabText});
    tables.append({StatsTexts::table(), StatsTexts::title()});
    for (const auto &[table, title] : qAsConst(tables)) {
        const bool skip = skipped.contains(table);
        const bool toTsv = table == StatsTexts::table() ? tsv || writeLong : tsv && !skip;
        if (!xlsx) {
            if (toTsv)
                writeTable(table, title);
            continue;
        }
        // An empty sheet says why it is empty (column 0 is not written).
        const QList<QStringList> rows = skip
            ? QList<QStringList> {{QString(), WideTables::skippedSheetText(m_counted, mostTexts)}}
            : StatsTableText::rows(db, table);
        sheets.append({title, rows, StatsTableText::textColumns(db, table)});
        if (toTsv)
            writeTable(table, title, &rows);
    }
    writeSkipped(m_skipped);
    if (xlsx) {
        const QString name = QStringLiteral("results.xlsx");
        step(QStringLiteral("Writing %1").arg(name));
        checkWritten(TableExport::writeWorkbook(output().path(name), sheets),
                     QStringLiteral("the workbook"));
    }
}

} // namespace

int runBatch(const BatchOptions &options, const BatchStreams &streams)
{
    return Run(options, streams).execute();
}
