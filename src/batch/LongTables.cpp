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

// fileNo gives a text's place in the column order by its number in the scan, or -1 for a text
// without a column; names go by that place.
QString writeOne(const ProfileScan &scan, const QString &path, bool byType,
                 const QVector<int> &fileNo, const QVector<QByteArray> &names)
{
    QVector<FrequencyStatsBuilder::KeyCounts> keys = FrequencyStatsBuilder::count(scan, byType);
    FrequencyStatsBuilder::orderByFrequency(keys, scan, byType);
    // Types' levels count the leading row's level as the wide table does.
    const qint64 levelOffset = byType ? 1 : 0;

    Writer file(path, byType);
    QVector<QPair<int, qint64>> perText;
    for (const auto &counts : qAsConst(keys)) {
        // The first entry supplies the headword and level of all the key's lines, so the list of
        // files must not be empty.
        const auto &first = counts.files.first();
        const int headword = byType ? first.headword : counts.key;
        file.startKey(byType ? scan.form(counts.key) : QByteArray(),
                      headword != ProfileScan::none ? std::optional(scan.headword(headword))
                                                    : std::nullopt,
                      first.hasLevel ? std::optional(first.level + levelOffset) : std::nullopt);
        perText.clear();
        for (const auto &f : counts.files) {
            // A number past the end of fileNo counts as -1 too, and such texts get no line.
            const int no = fileNo.value(f.file, -1);
            if (no >= 0)
                perText.append({no, f.count});
        }
        std::sort(perText.begin(), perText.end());
        for (const auto &[no, count] : qAsConst(perText)) {
            if (!file.addLine(no + 1, names.at(no), count))
                return file.finish();
        }
    }
    return file.finish();
}

} // namespace

// The order counts: the callers take the first name for the table of types and the second for
// headwords.
QStringList fileNames()
{
    return {QStringLiteral("types_long.tsv"), QStringLiteral("headwords_long.tsv")};
}

Writer::Writer(const QString &path, bool byType)
    : m_file(path)
    , m_path(path)
    , m_byType(byType)
    , m_buffer(byType ? "type\theadword\tlevel\tfile_no\tfile_name\tfreq\n"
                      : "headword\tlevel\tfile_no\tfile_name\tfreq\n")
{
    // A failed open is only noted; later writes are passed over and finish() reports it.
    m_failed = !m_file.open(QIODevice::WriteOnly);
    m_buffer.reserve(1 << 20);
}

// Builds the fields that start each line until the next call, so it must come before addLine. An
// absent headword or level leaves an empty field with its tab, so the columns stay in place.
void Writer::startKey(const QByteArray &type, const std::optional<QByteArray> &headword,
                      std::optional<qint64> level)
{
    m_lead.clear();
    if (m_byType)
        m_lead += TableExport::tsvField(type) + '\t';
    if (headword)
        m_lead += TableExport::tsvField(*headword);
    m_lead += '\t';
    if (level)
        m_lead += QByteArray::number(*level);
    m_lead += '\t';
}

// The name goes in as it is, so it must have been through tsvField already. False means that the
// file has failed and further lines are lost.
bool Writer::addLine(qint64 fileNo, const char *fileName, int fileNameBytes, qint64 freq)
{
    m_buffer += m_lead;
    m_buffer += QByteArray::number(fileNo);
    m_buffer += '\t';
    m_buffer.append(fileName, fileNameBytes);
    m_buffer += '\t';
    m_buffer += QByteArray::number(freq);
    m_buffer += '\n';
    return m_buffer.size() < (1 << 20) || flushed();
}

bool Writer::flushed()
{
    // After one failure nothing more is written, yet the buffer is still emptied, so it cannot
    // grow without end.
    m_failed = m_failed || !WriteFile::writeFully(m_file, m_buffer);
    m_buffer.clear();
    return !m_failed;
}

QString Writer::finish()
{
    if (!m_failed) {
        m_buffer += '\n';
        m_failed = !flushed() || !m_file.commit();
    }
    if (!m_failed)
        return QString();
    const QString reason = m_file.errorString();
    m_file.cancelWriting();
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), reason);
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
        // Added before the check below, also for a text without rows, so that the indexes stay
        // those of texts.
        utf8Names << TableExport::tsvField(texts.at(i).name.toUtf8());
        if (file == ProfileScan::none)
            continue;
        // Numbers not yet given a text hold -1: if the first text has number 2, the list becomes
        // -1, -1, 0.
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
