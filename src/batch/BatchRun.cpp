// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchRun.h"

#include "BatchProgress.h"
#include "CreateIgnoreList.h"
#include "CreateLevelColorsTable.h"
#include "CreateLevelListTable.h"
#include "CreateProfileTable.h"
#include "FileHashTableManager.h"
#include "LoadConfig.h"
#include "LongTables.h"
#include "ProfileScan.h"
#include "Settings.h"
#include "SqliteConnection.h"
#include "StatsTableText.h"
#include "StatsTables.h"
#include "StatsTexts.h"
#include "TableExport.h"
#include "Tokenizer.h"
#include "helper_FileIO.h"
#include "helper_TextFile.h"
#include "helper_get_content.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

// A failure that ends the run with status 2.
struct Fatal
{
    QString text;
};

void printError(const QString &text)
{
    std::fprintf(stderr, "lexoria-batch: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Settings: built-in defaults, then the settings file, then the options.
void applySettings(const BatchOptions &o)
{
    Settings::restoreDefaults();
    if (o.settingsFile) {
        QString error;
        if (!QFileInfo(*o.settingsFile).isFile())
            throw Fatal {QStringLiteral("the settings file \"%1\" does not exist.")
                             .arg(native(*o.settingsFile))};
        if (!LoadConfig::read_into_store(*o.settingsFile, error))
            throw Fatal {QStringLiteral("the settings file \"%1\" could not be read: %2")
                             .arg(native(*o.settingsFile), error)};
    }
    if (o.lists)
        Settings::LEVEL_LISTS = *o.lists;
    if (o.master)
        Settings::MASTER_LIST = *o.master;
    if (o.ignore)
        Settings::IGNORE_LIST_PATH = *o.ignore;
    if (o.caseSensitive)
        Settings::IGNORE_CASE = false;
    if (o.tokenDefinition)
        Settings::TOKEN_DEFINITION = *o.tokenDefinition;

    const Tokenizer tokenizer(Settings::TOKEN_DEFINITION);
    if (!tokenizer.isValid())
        throw Fatal {QStringLiteral("the token definition \"%1\" is not valid: %2")
                         .arg(Settings::TOKEN_DEFINITION, tokenizer.errorText())};

    // The lists take the order the window's list panel gives them.
    QStringList lists = Settings::LEVEL_LISTS;
    lists.removeDuplicates();
    std::sort(lists.begin(), lists.end());
    Settings::LEVEL_LISTS = FileIO().natural_sort(lists);

    QStringList files = Settings::LEVEL_LISTS;
    if (!Settings::MASTER_LIST.isEmpty())
        files << Settings::MASTER_LIST;
    for (const QString &file : qAsConst(files)) {
        QString text, error;
        if (!TextFile::readUtf8File(file, text, error))
            throw Fatal {
                QStringLiteral("the list \"%1\" could not be read: %2").arg(native(file), error)};
    }

    CreateIgnoreList ignoreList;
    QString ignoreError;
    QObject::connect(&ignoreList, &CreateIgnoreList::signalWarning,
                     [&](const QString &, const QString &details) { ignoreError = details; });
    ignoreList.create_ignore_list();
    if (!ignoreError.isEmpty())
        throw Fatal {QStringLiteral("the ignore list could not be read: %1").arg(ignoreError)};

    // Every list its level, then the ignore words and the words in no list.
    const int n = Settings::LEVEL_LISTS.size();
    static const QStringList palette {"red", "blue", "green", "orange", "purple", "teal"};
    Settings::level_color_pairs.clear();
    for (int i = 0; i < n; ++i)
        Settings::level_color_pairs.append({i, palette.at(i % palette.size())});
    Settings::level_color_pairs.append({n, QStringLiteral("gray")});
    Settings::level_color_pairs.append({n + 1, QStringLiteral("black")});
}

// The texts in the order given, folders walked as opening a folder walks them.
QStringList collectTexts(const QStringList &inputs)
{
    static const QStringList documents {QStringLiteral(".txt"), QStringLiteral(".pdf"),
                                        QStringLiteral(".docx")};
    QStringList texts;
    QSet<QString> seen;
    for (const QString &input : inputs) {
        const QFileInfo info(input);
        const QStringList found = info.isDir()
            ? FileIO().documentsInFolder(info.absoluteFilePath(), documents)
            : QStringList {info.absoluteFilePath()};
        for (const QString &path : found) {
            const QString clean = QDir::cleanPath(path);
            if (!seen.contains(clean)) {
                seen.insert(clean);
                texts << clean;
            }
        }
    }
    return texts;
}

void prepareOutput(const QString &outDir)
{
    if (!QDir().mkpath(outDir))
        throw Fatal {
            QStringLiteral("the output folder \"%1\" cannot be made.").arg(native(outDir))};
    QTemporaryFile probe(QDir(outDir).filePath(QStringLiteral(".lexoria-batch-XXXXXX")));
    if (!probe.open())
        throw Fatal {QStringLiteral("the output folder \"%1\" cannot be written: %2")
                         .arg(native(outDir), probe.errorString())};
}

// A database kept with --db replaces an earlier one, never another kind of file.
void prepareDatabase(const QString &path)
{
    QFile existing(path);
    if (!existing.exists())
        return;
    if (!existing.open(QIODevice::ReadOnly))
        throw Fatal {QStringLiteral("the database \"%1\" cannot be replaced: %2")
                         .arg(native(path), existing.errorString())};
    const QByteArray head = existing.read(16);
    existing.close();
    if (!head.isEmpty() && head != QByteArray("SQLite format 3\0", 16))
        throw Fatal {QStringLiteral("\"%1\" is not an SQLite database; it is left as it is.")
                         .arg(native(path))};
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFile::exists(path + suffix) && !QFile::remove(path + suffix))
            throw Fatal {
                QStringLiteral("the database \"%1\" cannot be replaced.").arg(native(path))};
    }
}

} // namespace

int runBatch(const BatchOptions &o)
{
    BatchProgress progress(BatchProgress::modeFor(o.quiet));
    int status = 0;
    try {
        progress.step(QStringLiteral("Reading the settings and lists"));
        applySettings(o);
        const QStringList texts = collectTexts(o.inputs);
        if (texts.isEmpty())
            throw Fatal {QStringLiteral("the folders given hold no .txt, .docx or .pdf file.")};
        prepareOutput(o.outDir);

        QTemporaryDir scratch;
        const QString dbPath = o.db.isEmpty() ? scratch.filePath(QStringLiteral("batch.db")) : o.db;
        if (o.db.isEmpty() && !scratch.isValid())
            throw Fatal {QStringLiteral("no temporary folder for the working database: %1")
                             .arg(scratch.errorString())};
        if (!o.db.isEmpty())
            prepareDatabase(o.db);
        SqliteConnection db(dbPath);

        QStringList notes;
        const auto collect = [&notes](const QString &text) { notes << text; };
        {
            CreateLevelColorsTable colors(db);
            QObject::connect(&colors, &CreateLevelColorsTable::signalWarning, collect);
            colors.start();
        }
        // The texts are registered in the order given, as opening them does.
        progress.step(QStringLiteral("Registering %1 texts").arg(texts.size()));
        QVariantList ids;
        {
            FileHashTableManager registry(db);
            registry.initialize_table();
            Transaction tx(db);
            for (const QString &path : texts) {
                ids << registry.add_value_to_db(path);
            }
            tx.commit();
        }
        {
            CreateLevelListTable lists(db);
            QObject::connect(&lists, &CreateLevelListTable::signalWarning, collect);
            lists.start();
        }
        CreateProfileTable profile(db);
        profile.initialize_table();
        QObject::connect(&profile, &CreateProfileTable::signalWarning,
                         [&](const QVariant &w) { notes << w.toString(); });
        for (const QString &note : qAsConst(notes))
            printError(note);
        notes.clear();

        // Every text is committed on its own, as the window profiles it.
        QStringList unreadable;
        qint64 tokens = 0;
        progress.startTexts(texts.size());
        for (int i = 0; i < texts.size(); ++i) {
            const DocumentText document = get_content(texts.at(i));
            if (!document.error.isEmpty()) {
                unreadable << QStringLiteral("%1: %2").arg(native(texts.at(i)), document.error);
            } else {
                const int before = sqlite3_total_changes(db.handle());
                if (!profile.add_file_to_db_profile_table(ids.at(i), document.content))
                    throw Fatal {notes.value(0)};
                tokens += sqlite3_total_changes(db.handle()) - before - 1;
            }
            progress.textDone(i + 1, tokens);
        }
        progress.finishTexts(tokens);
        for (const QString &text : qAsConst(unreadable))
            printError(QStringLiteral("could not read %1").arg(text));
        if (!unreadable.isEmpty())
            status = 1;

        // A table with a column per text cannot hold more texts than SQLite
        // allows columns; those two tables are written in long form instead.
        const int columnLimit = sqlite3_limit(db.handle(), SQLITE_LIMIT_COLUMN, -1);
        QSet<QString> skipped;
        if (texts.size() + 6 > columnLimit) {
            skipped = {QStringLiteral("stats_types"), QStringLiteral("stats_headwords")};
            printError(QStringLiteral("note: %1 texts are more than the %2 columns SQLite allows "
                                      "in a table, so \"Input File Type Stats\" and \"Input File "
                                      "Headword Stats\" are skipped; types_long.tsv and "
                                      "headwords_long.tsv hold their figures.")
                           .arg(texts.size())
                           .arg(columnLimit));
        }
        const bool writeLong = o.longTables || !skipped.isEmpty();

        // One reading of the profile serves the builders and the long files.
        const ProfileScan::Shared scan(db);
        const QStringList warnings = StatsTables::build_all(
            db,
            [&](const QString &table) {
                progress.step(QStringLiteral("Building \"%1\"").arg(table));
            },
            skipped);
        for (const QString &warning : warnings)
            printError(QStringLiteral("warning: %1").arg(warning));
        if (!warnings.isEmpty())
            status = 1;

        const QDir out(o.outDir);
        QList<TableExport::Sheet> sheets;
        const bool tsv = o.format != BatchOptions::Format::Xlsx;
        const bool xlsx = o.format != BatchOptions::Format::Tsv;
        for (const StatsTables::Table &table : StatsTables::tables()) {
            const bool skip = skipped.contains(table.name);
            const QList<QStringList> rows
                = skip ? QList<QStringList> {QStringList()} : StatsTableText::rows(db, table.name);
            if (xlsx)
                sheets.append({table.tabText, rows, StatsTableText::textColumns(db, table.name)});
            if (tsv && !skip) {
                const QString path = out.filePath(table.tabText + QStringLiteral(".tsv"));
                progress.step(QStringLiteral("Writing %1").arg(native(path)));
                const QString error = TableExport::writeTsv(path, rows);
                if (!error.isEmpty())
                    throw Fatal {QStringLiteral("the table could not be written: %1").arg(error)};
            }
        }
        // Which text each per-text column and file_no stands for.
        const QList<QStringList> textRows = StatsTableText::rows(db, StatsTexts::table());
        if (xlsx)
            sheets.append({StatsTexts::title(), textRows,
                           StatsTableText::textColumns(db, StatsTexts::table())});
        if (tsv || writeLong) {
            const QString path = out.filePath(StatsTexts::title() + QStringLiteral(".tsv"));
            progress.step(QStringLiteral("Writing %1").arg(native(path)));
            const QString error = TableExport::writeTsv(path, textRows);
            if (!error.isEmpty())
                throw Fatal {QStringLiteral("the table could not be written: %1").arg(error)};
        }
        if (xlsx) {
            const QString path = out.filePath(QStringLiteral("results.xlsx"));
            progress.step(QStringLiteral("Writing %1").arg(native(path)));
            const QString error = TableExport::writeWorkbook(path, sheets);
            if (!error.isEmpty())
                throw Fatal {QStringLiteral("the workbook could not be written: %1").arg(error)};
        }
        sheets.clear();
        if (writeLong) {
            progress.step(QStringLiteral("Writing %1")
                              .arg(LongTables::fileNames().join(QStringLiteral(" and "))));
            const QString error = LongTables::write(db, o.outDir);
            if (!error.isEmpty())
                throw Fatal {QStringLiteral("the long tables could not be written: %1").arg(error)};
        }
    } catch (const Fatal &f) {
        printError(f.text);
        return 2;
    } catch (const SqliteError &e) {
        printError(QStringLiteral("the working database failed: %1").arg(e.text()));
        return 2;
    }
    progress.step(status == 0 ? QStringLiteral("Done")
                              : QStringLiteral("Done, with the problems above"));
    return status;
}
