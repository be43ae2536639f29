// SPDX-License-Identifier: GPL-3.0-or-later
#include "LongTables.h"

#include "FrequencyStatsBuilder.h"
#include "ProfileScan.h"
#include "StatsTexts.h"
#include "TableExport.h"
#include "helper_WriteFile.h"

#include <QDir>
#include <QSaveFile>
#include <QVector>
#include <algorithm>

namespace LongTables {

namespace {

// The path and the system's reason; an unfinished file is dropped.
QString failure(const QString &path, QSaveFile &file)
{
    const QString reason = file.errorString();
    file.cancelWriting();
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
}

QString writeOne(const ProfileScan &scan, const QString &path, bool byType,
                 const QVector<int> &fileNo, const QVector<QByteArray> &names)
{
    QVector<FrequencyStatsBuilder::KeyCounts> keys = FrequencyStatsBuilder::count(scan, byType);
    FrequencyStatsBuilder::orderByFrequency(keys, scan, byType);
    // Types' levels count the leading row's level as the wide table does.
    const qint64 levelOffset = byType ? 1 : 0;

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failure(path, file);
    QByteArray buffer = byType ? "type\theadword\tlevel\tfile_no\tfile_name\tfreq\n"
                               : "headword\tlevel\tfile_no\tfile_name\tfreq\n";
    buffer.reserve(1 << 20);
    QVector<QPair<int, qint64>> perText;
    for (const auto &counts : qAsConst(keys)) {
        const auto &first = counts.files.first();
        QByteArray lead;
        if (byType)
            lead += TableExport::tsvField(scan.form(counts.key)) + '\t';
        const int headword = byType ? first.headword : counts.key;
        if (headword != ProfileScan::none)
            lead += TableExport::tsvField(scan.headword(headword));
        lead += '\t';
        if (first.hasLevel)
            lead += QByteArray::number(first.level + levelOffset);
        lead += '\t';
        perText.clear();
        for (const auto &f : counts.files) {
            const int no = fileNo.value(f.file, -1);
            if (no >= 0)
                perText.append({no, f.count});
        }
        std::sort(perText.begin(), perText.end());
        for (const auto &[no, count] : qAsConst(perText)) {
            buffer += lead;
            buffer += QByteArray::number(no + 1);
            buffer += '\t';
            buffer += names.at(no);
            buffer += '\t';
            buffer += QByteArray::number(count);
            buffer += '\n';
        }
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

QStringList fileNames()
{
    return {QStringLiteral("types_long.tsv"), QStringLiteral("headwords_long.tsv")};
}

QString write(SqliteConnection &con, const QString &folder)
{
    const auto scan = ProfileScan::of(con);
    const QVector<StatsTexts::Text> texts = StatsTexts::inColumnOrder(con);
    // The scan numbers the texts in the order their rows were met.
    QVector<int> fileNo;
    QVector<QByteArray> utf8Names;
    for (int i = 0; i < texts.size(); ++i) {
        const int file = scan->fileNumber(texts.at(i).fileId);
        utf8Names << TableExport::tsvField(texts.at(i).name.toUtf8());
        if (file == ProfileScan::none)
            continue;
        while (fileNo.size() <= file)
            fileNo.append(-1);
        if (fileNo.at(file) < 0)
            fileNo[file] = i;
    }
    const QDir dir(folder);
    const QStringList files = fileNames();
    for (int t = 0; t < files.size(); ++t) {
        const QString error = writeOne(*scan, dir.filePath(files.at(t)), t == 0, fileNo, utf8Names);
        if (!error.isEmpty())
            return error;
    }
    return QString();
}

} // namespace LongTables
