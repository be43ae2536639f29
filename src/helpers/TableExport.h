// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Outcome.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

class QSaveFile;

// Statistics tables as files: tab-separated text, and a workbook with one
// worksheet per table.
namespace TableExport {

// One table: its title and its rows of texts, the header row first.
struct Sheet
{
    QString title;
    QList<QStringList> rows;
    // The columns, counted as in rows, whose cells are text whatever they
    // read as: a file named "007" stays "007".
    QVector<bool> textColumns = {};
    // In place of `rows`, for a table too large to hold twice: `rowCount`
    // rows made one at a time as they are written, none wider than `width`
    // cells.
    int rowCount = 0;
    int width = 0;
    std::function<QStringList(int row)> row = {};

    int size() const { return row ? rowCount : rows.size(); }
    QStringList at(int r) const { return row ? row(r) : rows.at(r); }
};

// The value of a text that reads as a number: an optionally signed integer or
// decimal number in ASCII digits ("451", "0.85", ".5", "-2."), optionally with
// an exponent ("1e3", "2.5E-4"). Anything else, the empty text, surrounding
// spaces, "inf" and "nan" included, and numbers too large for a double, is not
// a number.
std::optional<double> numberValue(const QString &text);

// A cell as a tab-separated file holds it: as it is, unless it contains a
// tab, a line break or a double quote; then in double quotes with each inner
// quote doubled, as spreadsheet programs and CSV readers expect.
QString tsvField(const QString &cell);
// The same for a cell already encoded in UTF-8.
QByteArray tsvField(const QByteArray &cell);

// The rows, cells as tsvField gives them joined by tabs, each row followed by
// "\n", then one more "\n" so that the text ends with an empty line.
QString tsvText(const QList<QStringList> &rows);

// Writes tsvText(rows) to path as WriteFile::writeText does. Returns an empty
// text on success, otherwise the path and the system's reason.
Outcome writeTsv(const QString &path, const QList<QStringList> &rows);

// writeTsv's file written a row at a time, for a table too long to hold in
// memory: the same bytes, and the file takes its place only when finished.
class TsvWriter
{
public:
    explicit TsvWriter(const QString &path);
    ~TsvWriter();
    TsvWriter(const TsvWriter &) = delete;
    TsvWriter &operator=(const TsvWriter &) = delete;

    void addRow(const QStringList &row);
    // Returns an empty text on success, otherwise the path and the system's
    // reason.
    Outcome finish();

private:
    void flush();

    std::unique_ptr<QSaveFile> m_file;
    QString m_path;
    QString m_pending;
    bool m_failed = false;
};

// The longest text a workbook cell holds, in UTF-16 units; longer texts are cut.
constexpr int maxCellChars = 32767;

// Writes an XLSX workbook to path: one worksheet per sheet, in the order
// given, titled with its title. Column 0 of every row is left out: column 1
// goes into column A; row r goes into worksheet row r + 1. Outside the header
// row and the sheet's text columns, cells whose text reads as a number hold
// that number, and a real written as the tables write one ("1.0") is shown
// with its decimals, at least one; all others hold the text (an empty text
// gives an empty cell formatted as text; characters XML cannot hold are
// dropped). Succeeds, or fails with the reason; an existing file at path is
// then left as it was. `progress`, when given, is told now and then how many
// rows of all sheets have been written; when it returns false, writing
// stops, nothing is written to path, and the outcome is stopped.
using Progress = std::function<bool(qint64 rowsDone, qint64 rowsTotal)>;
Outcome writeWorkbook(const QString &path, const QList<Sheet> &sheets,
                      const Progress &progress = {});

} // namespace TableExport
