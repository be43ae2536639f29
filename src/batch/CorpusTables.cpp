// SPDX-License-Identifier: GPL-3.0-or-later
#include "CorpusTables.h"

#include "CreateStatsCoverage.h"
#include "CreateStatsInputFiles.h"
#include "CreateStatsLevelLists.h"
#include "CreateStatsRange.h"
#include "CreateStatsTextLevels.h"
#include "LongTables.h"
#include "SqliteConnection.h"
#include "StatsTexts.h"
#include "TableExport.h"
#include "helper_WriteFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace CorpusTables {

QString textLevelsSelect(const QVector<Level> &levels)
{
    QString shares;
    int list = 0;
    for (const Level &level : levels) {
        if (level.kind != QLatin1String("list"))
            continue;
        shares += QStringLiteral("MAX(CASE WHEN s.level = %1 THEN s.per END) AS level_%2_per, ")
                      .arg(list)
                      .arg(list + 1);
        ++list;
    }
    return QStringLiteral(
               "SELECT r.row_id, r.file_name, r.tokens, %1"
               "MAX(CASE WHEN s.kind = 'ignore' THEN s.per END) AS ignore_per, "
               "MAX(CASE WHEN s.kind = 'off' THEN s.per END) AS off_list_per, "
               "t.lists_for_95, t.lists_for_98 "
               "FROM level_rows AS r JOIN level_shares AS s ON s.row_id = r.row_id "
               "JOIN level_thresholds AS t ON t.row_id = r.row_id "
               "GROUP BY r.row_id, r.file_name, r.tokens, t.lists_for_95, t.lists_for_98 "
               "ORDER BY r.row_id")
        .arg(shares);
}

void build(SqliteConnection &db)
{
    QFile sql(QStringLiteral(":/corpus_tables.sql"));
    sql.open(QIODevice::ReadOnly);
    db.exec(QString::fromUtf8(sql.readAll()));

    QVector<Level> levels;
    {
        Statement st(db, QStringLiteral("SELECT kind, list_name FROM lists ORDER BY level"));
        while (st.step())
            levels.append({st.columnText(0), st.columnText(1)});
    }

    Transaction tx(db);
    CreateStatsInputFiles(db).create_input_file_stats_table();
    db.exec(QStringLiteral("INSERT INTO stats_input_files SELECT * FROM input_file_stats "
                           "ORDER BY row_id"));
    StatsTexts::store(db, StatsTexts::inColumnOrder(db));
    CreateStatsLevelLists(db).create_level_list_stats_table();
    db.exec(QStringLiteral("INSERT INTO stats_level_lists SELECT * FROM level_list_stats "
                           "ORDER BY row_id"));
    CreateStatsCoverage(db).create_coverage_stats_table();
    db.exec(QStringLiteral("INSERT INTO stats_coverage SELECT * FROM coverage_stats "
                           "ORDER BY row_id"));
    CreateStatsRange(db).create_range_stats_table();
    db.exec(QStringLiteral("INSERT INTO stats_range SELECT * FROM range_stats ORDER BY row_id"));
    CreateStatsTextLevels(db).create_text_levels_stats_table();
    db.exec(QStringLiteral("INSERT INTO stats_text_levels ") + textLevelsSelect(levels));
    tx.commit();
}

namespace {

QString failure(const QString &path, QSaveFile &file)
{
    const QString reason = file.errorString();
    file.cancelWriting();
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
}

QString writeOne(SqliteConnection &db, const QString &path, bool byType)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failure(path, file);
    QByteArray buffer = byType ? "type\theadword\tlevel\tfile_no\tfile_name\tfreq\n"
                               : "headword\tlevel\tfile_no\tfile_name\tfreq\n";
    Statement st(db,
                 byType ? QStringLiteral("SELECT type, headword, level, file_no, file_name, "
                                         "freq FROM types_long ORDER BY row_no, file_no")
                        : QStringLiteral("SELECT headword, level, file_no, file_name, freq "
                                         "FROM headwords_long ORDER BY row_no, file_no"));
    while (st.step()) {
        for (int c = 0; c < st.columnCount(); ++c) {
            if (c > 0)
                buffer += '\t';
            if (!st.columnIsNull(c))
                buffer += TableExport::tsvField(QByteArray(st.columnUtf8(c), st.columnBytes(c)));
        }
        buffer += '\n';
        if (buffer.size() > (1 << 20)) {
            if (!WriteFile::writeFully(file, buffer))
                return failure(path, file);
            buffer.clear();
        }
    }
    // As the other tables' files, the text ends with an empty line.
    buffer += '\n';
    if (!WriteFile::writeFully(file, buffer) || !file.commit())
        return failure(path, file);
    return QString();
}

} // namespace

QString writeLong(SqliteConnection &db, const QString &folder)
{
    // Each file sorts every text's counts once: with 64 MB instead of 2 MB
    // to sort in, SQLite merges its sorted runs in one pass, not several.
    db.exec(QStringLiteral("PRAGMA cache_size = -65536"));
    const QStringList files = LongTables::fileNames();
    for (int t = 0; t < files.size(); ++t) {
        const QString error = writeOne(db, QDir(folder).filePath(files.at(t)), t == 0);
        if (!error.isEmpty())
            return error;
    }
    return QString();
}

} // namespace CorpusTables
