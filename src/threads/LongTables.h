// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Outcome.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <optional>

// The type and headword tables in long form: one line per type (or
// headword) and text that has it, in place of one column per text, so that
// any number of texts fits.
namespace LongTables {

// The two file names, in the order written.
QStringList fileNames();

// One long file as it is written: the header, then the lines of each type
// (or headword) in turn, through a buffer. The file takes its place only
// when finished, and ends with an empty line as the other tables' files do.
class Writer
{
public:
    Writer(const QString &path, bool byType);
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // The type (ignored in the headword file), headword and level of the
    // lines that follow; no headword or level is an empty cell.
    void startKey(const QByteArray &type, const std::optional<QByteArray> &headword,
                  std::optional<qint64> level);
    // False once the system refused a write; finish() then says why.
    bool addLine(qint64 fileNo, const char *fileName, int fileNameBytes, qint64 freq);
    bool addLine(qint64 fileNo, const QByteArray &fileName, qint64 freq)
    {
        return addLine(fileNo, fileName.constData(), fileName.size(), freq);
    }
    // Returns an empty text, or the path and the system's reason.
    Outcome finish();

private:
    bool flushed();

    QSaveFile m_file;
    QString m_path;
    bool m_byType;
    bool m_failed = false;
    QByteArray m_lead;
    QByteArray m_buffer;
};

} // namespace LongTables
