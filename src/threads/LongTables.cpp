// SPDX-License-Identifier: GPL-3.0-or-later
#include "LongTables.h"

#include "TableExport.h"
#include "helper_WriteFile.h"

#include <QDir>
#include <QSaveFile>
#include <QVector>
#include <algorithm>

namespace LongTables {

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
    // A failed open is only noted here; finish() reports it.
    m_failed = !m_file.open(QIODevice::WriteOnly);
    m_buffer.reserve(1 << 20);
}

// Builds the cells that the lines of one key share, once, for addLine() to repeat. The tabs are
// added even where a value is missing, so the columns stay in line.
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

bool Writer::addLine(qint64 fileNo, const char *fileName, int fileNameBytes, qint64 freq)
{
    m_buffer += m_lead;
    m_buffer += QByteArray::number(fileNo);
    m_buffer += '\t';
    // The name goes in as given, without the tsvField() step that startKey() applies, so it must
    // come ready for a cell.
    m_buffer.append(fileName, fileNameBytes);
    m_buffer += '\t';
    m_buffer += QByteArray::number(freq);
    m_buffer += '\n';
    // The system is only asked once the buffer reaches 1 MiB, so a refusal shows up at that line
    // and not earlier.
    return m_buffer.size() < (1 << 20) || flushed();
}

bool Writer::flushed()
{
    m_failed = m_failed || !WriteFile::writeFully(m_file, m_buffer);
    m_buffer.clear();
    return !m_failed;
}

Outcome Writer::finish()
{
    if (!m_failed) {
        m_buffer += '\n';
        // The commit is tried only if the last flush succeeded, so a partly written file does not
        // replace the target.
        m_failed = !flushed() || !m_file.commit();
    }
    if (!m_failed)
        return QString();
    // Read before the cancelling, which could change the error state.
    const QString reason = m_file.errorString();
    m_file.cancelWriting();
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), reason);
}

} // namespace LongTables
