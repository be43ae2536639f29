// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShardMerge.h"

#include "BatchCommand.h"
#include "BatchFaults.h"
#include "BatchLeftovers.h"
#include "BatchSignals.h"
#include "CorpusTables.h"
#include "CreateLevelColorsTable.h"
#include "HeadlessSettings.h"
#include "LongTables.h"
#include "ShardManifest.h"
#include "ShardTables.h"
#include "SkippedTexts.h"
#include "SqliteConnection.h"
#include "StatsTables.h"
#include "StatsTexts.h"
#include "TsvReader.h"
#include "helper_FileIO.h"
#include "helper_GetBaseNames.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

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
    if (!reader.outcome())
        throw Fatal {QStringLiteral("a shard could not be read: %1").arg(reader.outcome().error)};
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
    // The rows and SHA-256 of each of its files, by file name, as it wrote
    // them.
    QMap<QString, qint64> rows;
    QMap<QString, QByteArray> sha256;
    QVector<ShardManifest::Input> inputs;
    QVector<SkippedTexts::Text> skipped;
};

QString notWritten(const QString &path)
{
    return QStringLiteral("%1 is not the file its shard wrote (its SHA-256 differs from the "
                          "manifest's): it was cut short or changed since; copy or make the "
                          "shard again.")
        .arg(native(path));
}

// A shard being written again still holds its earlier manifest. Its run's
// lock is only looked at: a shard's folder may be read-only, and its run
// owns the lock.
void checkNotLocked(const QString &folder)
{
    const QString path = QDir(folder).filePath(BatchOutput::lockFileName());
    if (!QFileInfo(path).isFile())
        return;
    QLockFile lock(path);
    qint64 pid = 0;
    QString host;
    QString application;
    // One of a process gone from this host is what a run killed outright
    // left.
    if (!lock.getLockInfo(&pid, &host, &application)
        || (host == QSysInfo::machineHostName() && !BatchLeftovers::running(pid)))
        return;
    throw Fatal {QStringLiteral("%1 is being written by a lexoria-batch run (process %2 on %3): "
                                "merge it once that run has finished.")
                     .arg(native(folder))
                     .arg(pid)
                     .arg(host)};
}

// The files of a shard, which its manifest vouches for.
QStringList shardFiles()
{
    QStringList files;
    for (const QString &table : ShardTables::names())
        files << table + QStringLiteral(".tsv");
    files << SkippedTexts::fileName();
    return files;
}

// Each file is there and recorded. Whether it is as the shard wrote it (an
// interrupted copy from another machine, or an edit, would otherwise merge
// as fewer rows) is known from the bytes read, when they are read.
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
        shard.rows.insert(file, rows);
        shard.sha256.insert(file, sha256);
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
    checkNotLocked(folder);
    Shard shard;
    shard.folder = folder;
    QMap<QByteArray, QByteArray> values;
    for (const QVector<QByteArray> &row : readRows(manifest)) {
        if (row.size() != 2)
            throw Fatal {QStringLiteral("%1 is not a shard's manifest.").arg(native(manifest))};
        values.insert(row.at(0), row.at(1));
        if (row.at(0) == "input_folder" || row.at(0) == "input_text")
            shard.inputs.append({row.at(0) == "input_folder",
                                 QDir::fromNativeSeparators(QString::fromUtf8(row.at(1)))});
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
    const QString skipped = dir.filePath(SkippedTexts::fileName());
    QByteArray sha256;
    shard.skipped = SkippedTexts::read(skipped, &sha256);
    if (sha256 != shard.sha256.value(SkippedTexts::fileName()))
        throw Fatal {notWritten(skipped)};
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
            if (key == "corpus_content")
                throw Fatal {QStringLiteral("%1 and %2 are slices of one corpus, but the content "
                                            "of the texts differs between them (a text was "
                                            "changed, its name and size kept, after one of them "
                                            "was made): run every shard again.")
                                 .arg(native(folder), native(first.folder))};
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
    // Each text is named under the input of shard 1 that stands where its
    // own shard's does.
    for (const Shard &shard : qAsConst(shards)) {
        bool alike = shard.inputs.size() == shards.constFirst().inputs.size();
        for (int i = 0; alike && i < shard.inputs.size(); ++i)
            alike = shard.inputs.at(i).folder == shards.constFirst().inputs.at(i).folder;
        if (!alike)
            throw Fatal {QStringLiteral("%1 and %2 were not given the same inputs (as many "
                                        "folders and texts, in one order): make every shard "
                                        "from the same inputs.")
                             .arg(native(shard.folder), native(shards.constFirst().folder))};
    }
    return shards;
}

// Names the texts of a shard as shard 1 names them: the shards of one corpus
// may have been made from copies of it at other places (a node's own copy,
// a bind mount), and the merge names every text one way. A text stands
// under the first of its shard's inputs that holds it, as the inputs were
// walked; it is named under the input of shard 1 in that place.
class ShardPaths
{
public:
    ShardPaths(const QVector<ShardManifest::Input> &own, const QVector<ShardManifest::Input> &first)
        : m_own(own)
        , m_first(first)
    {
        m_same = true;
        for (int i = 0; i < own.size(); ++i) {
            m_same = m_same && own.at(i).path == first.at(i).path;
            if (!own.at(i).folder && !m_texts.contains(own.at(i).path))
                m_texts.insert(own.at(i).path, i);
        }
    }

    bool same() const { return m_same; }

    QString of(const QString &path) const
    {
        if (m_same)
            return path;
        int input = m_texts.value(path, INT_MAX);
        for (int i = 0; i < m_own.size() && i < input; ++i) {
            if (m_own.at(i).folder && under(path, m_own.at(i).path)) {
                input = i;
                break;
            }
        }
        if (input == INT_MAX)
            return path;
        if (!m_own.at(input).folder)
            return m_first.at(input).path;
        const QString folder = m_own.at(input).path;
        return QDir(m_first.at(input).path)
            .filePath(path.mid(folder.size() + (folder.endsWith(QLatin1Char('/')) ? 0 : 1)));
    }

private:
    static bool under(const QString &path, const QString &folder)
    {
        return folder.endsWith(QLatin1Char('/')) ? path.startsWith(folder)
                                                 : path.size() > folder.size()
                && path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/');
    }

    QVector<ShardManifest::Input> m_own;
    QVector<ShardManifest::Input> m_first;
    QHash<QString, int> m_texts;
    bool m_same = true;
};

// The texts' paths in the merged list of texts, where the shards' texts
// follow each other in the order of K.
void nameTextsAsFirstShard(SqliteConnection &db, const QVector<Shard> &shards)
{
    qint64 before = 0;
    Transaction tx(db);
    for (const Shard &shard : shards) {
        const qint64 texts = shard.rows.value(QStringLiteral("texts.tsv"));
        const ShardPaths paths(shard.inputs, shards.constFirst().inputs);
        if (!paths.same()) {
            stopIfSignalled();
            QVector<QPair<qint64, QString>> renamed;
            {
                Statement st(db,
                             QStringLiteral("SELECT file_no, file_path FROM %1 "
                                            "WHERE file_no > ?1 AND file_no <= ?2")
                                 .arg(StatsTexts::table()));
                st.bindAll({before, before + texts});
                while (st.step())
                    renamed.append({st.columnInt64(0), paths.of(st.columnText(1))});
            }
            Statement update(db,
                             QStringLiteral("UPDATE %1 SET file_path = ?1 WHERE file_no = ?2")
                                 .arg(StatsTexts::table()));
            for (const auto &[fileNo, path] : qAsConst(renamed)) {
                update.bindAll({path, fileNo});
                update.step();
                update.reset();
            }
        }
        before += texts;
    }
    tx.commit();
}

// The file_no of each text of the shards, as the shards wrote it, to its
// place among the texts they have: a text a shard could not read leaves a
// gap, which a run over the whole corpus does not have.
struct TextNumbers
{
    QHash<QByteArray, QByteArray> ofShard; // the current shard's
    qint64 texts = 0;
};

// What a shard's tables say of each of its texts, summed as they are read
// and compared once all are read: a table edited with its checksum would
// otherwise merge into figures that disagree with each other. Texts are
// keyed by the shard's file_no, levels by theirs (noLevel for none).
class ShardSums
{
public:
    static constexpr qint64 noLevel = LLONG_MIN;

    void text(qint64 fileNo, const QByteArray &path, qint64 tokens)
    {
        m_order.append(fileNo);
        Text &text = m_texts[fileNo];
        text.path = path;
        text.tokens = tokens;
    }
    void textLevel(qint64 fileNo, qint64 level, qint64 tokens)
    {
        m_texts[fileNo].levels += tokens;
        m_byLevel[{fileNo, level}].levels += tokens;
        noteLevel(level, QStringLiteral("text_levels.tsv"));
    }
    void form(qint64 fileNo, qint64 level, qint64 freq)
    {
        m_texts[fileNo].forms += freq;
        m_byLevel[{fileNo, level}].forms += freq;
        noteLevel(level, QStringLiteral("forms.tsv"));
    }
    void level(qint64 level) { m_levels.insert(level); }

    // Throws when the tables of the shard in `folder` disagree.
    void check(const QString &folder) const
    {
        const auto contradiction = [&folder](const QString &what) {
            return Fatal {QStringLiteral("%1 contradicts itself: %2; make the shard again.")
                              .arg(native(folder), what)};
        };
        const auto named = [this](qint64 fileNo) {
            return QStringLiteral("the text %1 (file_no %2)")
                .arg(native(QString::fromUtf8(m_texts.value(fileNo).path)))
                .arg(fileNo);
        };
        for (const qint64 fileNo : m_order) {
            const Text &text = m_texts.value(fileNo);
            if (text.forms != text.tokens)
                throw contradiction(QStringLiteral("%1 has %2 tokens in texts.tsv, but its "
                                                   "rows of forms.tsv count %3")
                                        .arg(named(fileNo))
                                        .arg(text.tokens)
                                        .arg(text.forms));
            if (text.levels != text.tokens)
                throw contradiction(QStringLiteral("%1 has %2 tokens in texts.tsv, but its "
                                                   "rows of text_levels.tsv count %3")
                                        .arg(named(fileNo))
                                        .arg(text.tokens)
                                        .arg(text.levels));
        }
        for (auto it = m_byLevel.cbegin(); it != m_byLevel.cend(); ++it) {
            if (it->forms != it->levels)
                throw contradiction(QStringLiteral("%1 has %2 tokens of level %3 in forms.tsv, "
                                                   "but %4 in text_levels.tsv")
                                        .arg(named(it.key().first))
                                        .arg(it->forms)
                                        .arg(levelName(it.key().second))
                                        .arg(it->levels));
        }
        // A token without a level is none of the lists' nor off them.
        for (auto it = m_levelsNamed.cbegin(); it != m_levelsNamed.cend(); ++it) {
            if (it.key() != noLevel && !m_levels.contains(it.key()))
                throw contradiction(QStringLiteral("%1 counts tokens of level %2, which "
                                                   "levels.tsv does not hold")
                                        .arg(it.value(), levelName(it.key())));
        }
    }

private:
    struct Text
    {
        QByteArray path;
        qint64 tokens = 0;
        qint64 forms = 0;
        qint64 levels = 0;
    };
    struct Tokens
    {
        qint64 forms = 0;
        qint64 levels = 0;
    };
    static QString levelName(qint64 level)
    {
        return level == noLevel ? QStringLiteral("none") : QString::number(level);
    }
    void noteLevel(qint64 level, const QString &file)
    {
        if (!m_levelsNamed.contains(level))
            m_levelsNamed.insert(level, file);
    }

    QVector<qint64> m_order;
    QHash<qint64, Text> m_texts;
    QHash<QPair<qint64, qint64>, Tokens> m_byLevel;
    QSet<qint64> m_levels;
    QHash<qint64, QString> m_levelsNamed;
};

// A number in a cell (noLevel for an empty level), or a refusal naming the
// file and line.
qint64 countIn(const QVector<QByteArray> &cells, int c, const QString &path,
               const TsvReader &reader, bool level = false)
{
    if (level && cells.at(c).isEmpty())
        return ShardSums::noLevel;
    bool read = false;
    const qint64 count = cells.at(c).toLongLong(&read);
    if (!read)
        throw Fatal {QStringLiteral("%1: line %2 has \"%3\" where a count belongs.")
                         .arg(native(path))
                         .arg(reader.line())
                         .arg(QString::fromUtf8(cells.at(c)))};
    return count;
}

// One shard's table, read from `reader`: into the table of that name in `db`
// when `keep` (an empty cell as no value, the texts numbered by
// `numbers`, the texts' own table first, which adds to them), and into
// `sums` in any case. The bytes read must be those the shard wrote, as many
// rows as it wrote.
void loadTable(SqliteConnection &db, bool keep, TsvReader &reader, const QString &table,
               const QString &path, const Shard &shard, TextNumbers &numbers, ShardSums &sums)
{
    const QString file = table + QStringLiteral(".tsv");
    try {
        const bool texts = table == QLatin1String("texts");
        const bool numbered
            = texts || table == QLatin1String("text_levels") || table == QLatin1String("forms");
        QStringList columns;
        {
            // The tables' names are the program's own.
            Statement st(db, QStringLiteral("SELECT * FROM %1").arg(table));
            columns = *st.columnNames();
        }
        QVector<QByteArray> cells;
        const bool hasHeader = reader.next(cells);
        QStringList header;
        for (const QByteArray &cell : qAsConst(cells))
            header << QString::fromUtf8(cell);
        if (reader.outcome() && (!hasHeader || header != columns))
            throw Fatal {QStringLiteral("%1 is not a shard's table: its columns are not %2.")
                             .arg(native(path), columns.join(QStringLiteral(", ")))};
        std::optional<Statement> insert;
        if (keep) {
            QString marks = QStringLiteral("?");
            for (int c = 1; c < columns.size(); ++c)
                marks += QStringLiteral(", ?");
            insert.emplace(db, QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, marks));
        }
        qint64 read = 0;
        while (reader.next(cells)) {
            ++read;
            if (cells.size() != columns.size())
                throw Fatal {QStringLiteral("%1: line %2 has %3 cells, not %4.")
                                 .arg(native(path))
                                 .arg(reader.line())
                                 .arg(cells.size())
                                 .arg(columns.size())};
            const QByteArray fileNo = cells.at(0);
            if (table == QLatin1String("levels")) {
                sums.level(countIn(cells, 0, path, reader));
            } else {
                const qint64 text = countIn(cells, 0, path, reader);
                if (texts)
                    sums.text(text, cells.at(3), countIn(cells, 5, path, reader));
                else if (table == QLatin1String("text_levels"))
                    sums.textLevel(text, countIn(cells, 1, path, reader, true),
                                   countIn(cells, 2, path, reader));
                else
                    sums.form(text, countIn(cells, 3, path, reader, true),
                              countIn(cells, 5, path, reader));
            }
            if (texts) {
                // file_no and order_no are the same place.
                const QByteArray number = QByteArray::number(++numbers.texts);
                numbers.ofShard.insert(fileNo, number);
                cells[0] = number;
                cells[1] = number;
            } else if (numbered) {
                const auto it = numbers.ofShard.constFind(fileNo);
                if (it == numbers.ofShard.cend())
                    throw Fatal {QStringLiteral("%1: line %2 names a text (file_no %3) that the "
                                                "shard's texts.tsv does not hold.")
                                     .arg(native(path))
                                     .arg(reader.line())
                                     .arg(QString::fromUtf8(fileNo))};
                cells[0] = *it;
            }
            if (!insert)
                continue;
            // As the shard's own table held them: the columns' types make
            // numbers of the digits.
            for (int c = 0; c < cells.size(); ++c) {
                if (cells.at(c).isEmpty())
                    insert->bindNull(c + 1);
                else
                    insert->bindText(c + 1, cells.at(c));
            }
            insert->step();
            insert->reset();
        }
        if (!reader.outcome())
            throw Fatal {
                QStringLiteral("a shard could not be read: %1").arg(reader.outcome().error)};
        if (reader.sha256() != shard.sha256.value(file))
            throw Fatal {notWritten(path)};
        if (read != shard.rows.value(file))
            throw Fatal {QStringLiteral("%1 holds %2 rows, but its shard wrote %3.")
                             .arg(native(path))
                             .arg(read)
                             .arg(shard.rows.value(file))};
    } catch (const Fatal &) {
        // A file cut short or changed seldom reads as a table to its end;
        // say so rather than where it stopped making sense.
        if (reader.handle() >= 0) {
            reader.skipRest();
            if (reader.sha256() != shard.sha256.value(file))
                throw Fatal {notWritten(path)};
        }
        throw;
    }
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

// The folder of merge-shards.mjs with DuckDB for Node installed beside it:
// the one given; tools/duckdb in the development tree; for an installed
// program, one the user owns (nothing is installed into the package's own
// folders by hand, where the package manager could not remove it), which
// the installed setup-duckdb.sh fills. `fix` says how to install it there.
struct DuckDbFolder
{
    QString path;
    QString fix;
    QString installed; // the package's copy of the script, for a folder set up from it
};

DuckDbFolder duckdbFolder(const BatchOptions &o)
{
    const QString npm = QStringLiteral("run \"npm ci\" there, or give --duckdb a folder where it "
                                       "is");
    if (!o.duckdbFolder.isEmpty())
        return {QFileInfo(o.duckdbFolder).absoluteFilePath(), npm, QString()};
    const GetBaseNames base;
    if (!base.isPackaged())
        return {QDir::cleanPath(base.sourceFolder() + QStringLiteral("/../tools/duckdb")), npm,
                QString()};
    const QString installed = QDir(base.sourceFolder()).filePath(QStringLiteral("duckdb"));
    return {QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                            + QStringLiteral("/lexoria/duckdb")),
            QStringLiteral("run %1, which installs it there, or give --duckdb a folder where it "
                           "is")
                .arg(native(QDir(installed).filePath(QStringLiteral("setup-duckdb.sh")))),
            installed};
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

// A shard's file that DuckDB reads, open since it was checked.
struct OpenFile
{
    std::unique_ptr<TsvReader> reader;
    QString path;
    QByteArray sha256; // the manifest's
    int shard = 0;
};

// The SHA-256 of the whole file open as `fd`, read from its start.
QByteArray sha256Of(int fd)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> buffer(size_t(1) << 20);
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer.data(), size_t(buffer.size()), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? QByteArray() : hash.result().toHex();
        hash.addData(buffer.data(), int(got));
        offset += got;
    }
}

// Four files a shard stay open until DuckDB is done: as many as the
// system lets this process hold.
void allowOpenFiles()
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Runs the merge SQL and `queries` in DuckDB over the shards' files; query
// K's rows go into tables.at(K).
void runDuckDb(SqliteConnection &db, const BatchOptions &o, const std::vector<OpenFile> &files,
               const QStringList &queries, const QStringList &tables, const QString &scratch)
{
    // Absolute, since Node runs in the scratch folder and would take a name
    // that begins with "-" for an option.
    const DuckDbFolder where = duckdbFolder(o);
    const QString &folder = where.path;
    const QString script = QDir(folder).filePath(QStringLiteral("merge-shards.mjs"));
    if (!where.installed.isEmpty() && !QFileInfo(folder).exists())
        throw Fatal {QStringLiteral("DuckDB for Node is not installed in %1: %2.")
                         .arg(native(folder), where.fix)};
    if (!QFileInfo(script).isFile())
        throw Fatal {QStringLiteral("the DuckDB merge script %1 is missing.").arg(native(script))};
    if (!QFileInfo(QDir(folder).filePath(QStringLiteral("node_modules/@duckdb/node-api"))).isDir())
        throw Fatal {QStringLiteral("DuckDB for Node is not installed in %1: %2.")
                         .arg(native(folder), where.fix)};
    // Set up by an earlier version, the folder would run another merge.
    for (const QString &file :
         {QStringLiteral("merge-shards.mjs"), QStringLiteral("package-lock.json")}) {
        if (!where.installed.isEmpty()
            && FileIO::sha256(QDir(folder).filePath(file))
                != FileIO::sha256(QDir(where.installed).filePath(file)))
            throw Fatal {QStringLiteral("DuckDB for Node in %1 was set up for another version of "
                                        "Lexoria (its %2 differs from %3): %4.")
                             .arg(native(folder), file,
                                  native(QDir(where.installed).filePath(file)), where.fix)};
    }
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        throw Fatal {QStringLiteral("--engine duckdb needs Node.js (the program \"node\"), which "
                                    "is not installed.")};

    // DuckDB's SQL names the files it reads, and it reads those names as
    // globs: a folder's own name would be SQL text and a pattern. It sees
    // only folders of names of our own, beside it in the scratch folder, its
    // working directory, which hold links to the files this process holds
    // open: DuckDB reads the very files checked, whatever is renamed over
    // their names meanwhile.
    QJsonArray links;
    // The files come shard by shard.
    for (const OpenFile &file : files) {
        const QString shardFolder = QStringLiteral("shard-%1").arg(file.shard + 1);
        if (links.isEmpty() || links.last().toString() != shardFolder) {
            if (!QDir(scratch).mkdir(shardFolder))
                throw Fatal {QStringLiteral("no folder could be made in the temporary folder %1.")
                                 .arg(native(scratch))};
            links.append(shardFolder);
        }
        const QString open = QStringLiteral("/proc/%1/fd/%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(file.reader->handle());
        if (!QFile::link(open,
                         QDir(scratch).filePath(shardFolder + QLatin1Char('/')
                                                + QFileInfo(file.path).fileName())))
            throw Fatal {QStringLiteral("no link to %1 could be made in the temporary folder %2.")
                             .arg(native(file.path), native(scratch))};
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
    // What DuckDB read is what was checked only if nothing wrote into the
    // files meanwhile.
    for (const OpenFile &file : files) {
        stopIfSignalled();
        if (sha256Of(file.reader->handle()) != file.sha256)
            throw Fatal {notWritten(file.path)};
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
    BatchCommand::checkKept(counts);
    db.exec(QStringLiteral("DELETE FROM forms"));
}

// The merge of the shards' folders given into the output folder.
class Merge : public BatchCommand
{
public:
    Merge(const BatchOptions &o, const BatchStreams &streams)
        : BatchCommand(o, streams, QStringLiteral("merge"))
    { }

private:
    void perform() override;
    QString doneText(int status) const override
    {
        return status == 0 ? QStringLiteral("Done: %1 shards merged").arg(o.inputs.size())
                           : QStringLiteral("Done: %1 shards merged, with the texts above left out")
                                 .arg(o.inputs.size());
    }
};

void Merge::perform()
{
    recoverOutput();
    step(QStringLiteral("Checking the shards"));
    const QVector<Shard> shards = checkShards(o.inputs);
    // Publishing would replace the shard's own files.
    const QString out = QFileInfo(o.outDir).canonicalFilePath();
    for (const Shard &shard : shards) {
        if (!out.isEmpty() && QFileInfo(shard.folder).canonicalFilePath() == out)
            throw Fatal {QStringLiteral("%1 is one of the shards; merge them into another folder.")
                             .arg(native(o.outDir))};
    }

    prepareOutput();
    const QString scratch = scratchFolder();
    SqliteConnection &db = openDatabase(QDir(scratch).filePath(QStringLiteral("merge.db")), true);
    // Mapped, the scratch database's pages would count as the merge's
    // memory, for no gain in speed.
    db.exec(QStringLiteral("PRAGMA mmap_size = 0"));
    ShardTables::create(db);

    const bool duckdb = o.engine == BatchOptions::Engine::DuckDb;
    // DuckDB reads the files it is handed through those kept open here.
    if (duckdb)
        allowOpenFiles();
    std::vector<OpenFile> forDuckDb;
    {
        Transaction tx(db);
        TextNumbers numbers;
        for (int k = 0; k < shards.size(); ++k) {
            step(QStringLiteral("Reading shard %1/%2").arg(k + 1).arg(shards.size()));
            const Shard &shard = shards.at(k);
            ShardSums sums;
            // DuckDB reads the shards' tables itself, once they are checked
            // here; the levels also name the tables' columns.
            for (const QString &table : ShardTables::names()) {
                const QString file = table + QStringLiteral(".tsv");
                const QString path = QDir(shard.folder).filePath(file);
                const bool keep = !duckdb || table == QLatin1String("levels");
                auto reader = std::make_unique<TsvReader>(path);
                if (!duckdb)
                    BatchFaults::opened(path);
                loadTable(db, keep, *reader, table, path, shard, numbers, sums);
                if (duckdb) {
                    BatchFaults::opened(path);
                    forDuckDb.push_back({std::move(reader), path, shard.sha256.value(file), k});
                }
            }
            sums.check(shard.folder);
            numbers.ofShard.clear();
        }
        // The levels' colours come with the levels read, so that the
        // tables stand or fall together.
        addLevelColors(db);
        tx.commit();
    }

    step(QStringLiteral("Building the statistics tables"));
    // SQLite sorts for every GROUP BY: the types and headwords are counted
    // in memory, as a run counts them; DuckDB runs the SQL's own definition.
    CorpusTables::Counts counts;
    if (duckdb) {
        // DuckDB's tables are made and filled in one transaction.
        Transaction tx(db);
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
        runDuckDb(db, o, forDuckDb, queries, tables, scratch);
        tx.commit();
    } else {
        countForms(db, counts);
        CorpusTables::build(db, counts);
    }

    nameTextsAsFirstShard(db, shards);

    // The files of a run over the whole corpus, in its order.
    QVector<QPair<QString, QString>> files;
    for (const StatsTables::Table &table : StatsTables::tables()) {
        if (!table.wide)
            files.append({table.name, table.tabText});
    }
    files.append({StatsTexts::table(), StatsTexts::title()});
    for (const auto &[table, title] : qAsConst(files))
        writeTable(table, title);
    step(QStringLiteral("Writing %1").arg(LongTables::fileNames().join(QStringLiteral(" and "))));
    checkWritten(duckdb ? CorpusTables::writeLong(db, output().stagingFolder())
                        : counts.finish(nullptr, 0, output().stagingFolder()),
                 QStringLiteral("the long tables"));
    // The texts the shards could not read, as a run over the whole corpus
    // lists them.
    QVector<SkippedTexts::Text> skipped;
    for (const Shard &shard : shards) {
        const ShardPaths paths(shard.inputs, shards.constFirst().inputs);
        for (const SkippedTexts::Text &text : shard.skipped)
            skipped.append({paths.of(text.path), text.reason});
    }
    writeSkipped(skipped);
    publish();
    reportSkipped(skipped);
    if (!skipped.isEmpty())
        leftSomethingOut();
}

} // namespace

int runMerge(const BatchOptions &options, const BatchStreams &streams)
{
    return Merge(options, streams).execute();
}
