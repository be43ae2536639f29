// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkippedTexts.h"

#include "BatchFailure.h"
#include "TableExport.h"
#include "TsvReader.h"

#include <QDir>

namespace SkippedTexts {

namespace {

// Writes and reads back a two-column TSV list of texts with reasons. Both directions share this
// header: writing puts it in the first row, and reading refuses a file whose first row differs.
// Write errors come back as an Outcome, while read errors are thrown.
const QStringList header {QStringLiteral("file_path"), QStringLiteral("reason")};

} // namespace

Outcome write(const QString &path, const QVector<Text> &texts)
{
    QList<QStringList> rows {header};
    for (const Text &text : texts)
        rows << QStringList {QDir::toNativeSeparators(text.path), text.reason};
    return TableExport::writeTsv(path, rows);
}

// Paths are returned as stored, with the separators of the system that wrote them.
QVector<Text> read(const QString &path, QByteArray *sha256)
{
    TsvReader reader(path);
    QVector<QByteArray> cells;
    QVector<Text> texts;
    bool first = true;
    while (reader.next(cells)) {
        const bool fits = cells.size() == 2;
        if (first) {
            // The cell count is tested first, so a short row never reaches at(1).
            if (!fits || QString::fromUtf8(cells.at(0)) != header.at(0)
                || QString::fromUtf8(cells.at(1)) != header.at(1))
                throw BatchFailure::Fatal {QStringLiteral("%1 is not a list of skipped texts.")
                                               .arg(QDir::toNativeSeparators(path))};
            first = false;
            continue;
        }
        if (!fits)
            throw BatchFailure::Fatal {QStringLiteral("%1: line %2 has %3 cells, not 2.")
                                           .arg(QDir::toNativeSeparators(path))
                                           .arg(reader.line())
                                           .arg(cells.size())};
        texts.append({QString::fromUtf8(cells.at(0)), QString::fromUtf8(cells.at(1))});
    }
    // The loop also ends when reading fails, so the outcome has to be checked before the collected
    // texts or the hash are used.
    if (!reader.outcome())
        throw BatchFailure::Fatal {
            QStringLiteral("a shard could not be read: %1").arg(reader.outcome().error)};
    if (sha256)
        *sha256 = reader.sha256();
    return texts;
}

} // namespace SkippedTexts
