// SPDX-License-Identifier: GPL-3.0-or-later
#include "TableExport.h"

#include "helper_WriteFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <xlsxwriter.h>

namespace TableExport {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Cuts text to the cell limit counted in code points, as the library counts,
// without splitting a surrogate pair.
QString fitCell(const QString &text)
{
    if (text.size() <= maxCellChars)
        return text;
    int points = 0;
    int i = 0;
    while (i < text.size() && points < maxCellChars) {
        i += (text.at(i).isHighSurrogate() && i + 1 < text.size()
              && text.at(i + 1).isLowSurrogate())
            ? 2
            : 1;
        ++points;
    }
    return text.left(i);
}

struct WorkbookCloser
{
    void operator()(lxw_workbook *workbook) const
    {
        // Frees the workbook; only used on paths that already failed.
        workbook_close(workbook);
    }
};

QString libraryError(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

} // namespace

std::optional<double> numberValue(const QString &text)
{
    const int n = text.size();
    int i = 0;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    int digits = 0;
    while (i < n && isDigit(text.at(i))) {
        ++i;
        ++digits;
    }
    if (i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(text.at(i))) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        ++i;
        if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
            ++i;
        int exponentDigits = 0;
        while (i < n && isDigit(text.at(i))) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // A workbook cannot hold infinity, so "1e400" stays text.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString tsvText(const QList<QStringList> &rows)
{
    QString text;
    for (const QStringList &row : rows) {
        text += row.join(QLatin1Char('\t'));
        text += QLatin1Char('\n');
    }
    text += QLatin1Char('\n');
    return text;
}

QString writeTsv(const QString &path, const QList<QStringList> &rows)
{
    return WriteFile::writeText(path, tsvText(rows));
}

QString writeWorkbook(const QString &path, const QList<Sheet> &sheets)
{
    // The library writes to a file of its own, which is then moved into place
    // like every other export: a failure names the system's reason and keeps
    // an earlier file.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return QStringLiteral("No temporary folder: %1").arg(scratch.errorString());
    const QByteArray bookPath = QFile::encodeName(scratch.filePath(QStringLiteral("book.xlsx")));
    QByteArray tmpdir = QFile::encodeName(QDir::toNativeSeparators(scratch.path()));

    lxw_workbook_options options = {};
    // Rows are written in order, so each can go to disk as soon as it is done.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.data();
    std::unique_ptr<lxw_workbook, WorkbookCloser> book(
        workbook_new_opt(bookPath.constData(), &options));
    if (!book)
        return QStringLiteral("The workbook could not be created.");
    lxw_format *textFormat = workbook_add_format(book.get());
    format_set_num_format(textFormat, "@");

    QList<Sheet> all = sheets;
    all.append({QStringLiteral("Sheet1"), {}});
    for (const Sheet &sheet : all) {
        lxw_worksheet *ws = workbook_add_worksheet(book.get(), sheet.title.toUtf8().constData());
        if (!ws)
            return QStringLiteral("The worksheet \"%1\" could not be added: its name is not "
                                  "allowed or already taken.")
                .arg(sheet.title);
        for (int r = 0; r < sheet.rows.size(); ++r) {
            const QStringList &row = sheet.rows.at(r);
            for (int c = 1; c < row.size(); ++c) {
                const QString &text = row.at(c);
                lxw_error error = LXW_NO_ERROR;
                if (text.isEmpty()) {
                    error = worksheet_write_blank(ws, lxw_row_t(r), lxw_col_t(c - 1), textFormat);
                } else if (const auto number = numberValue(text)) {
                    error = worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c - 1), *number,
                                                   nullptr);
                } else {
                    error = worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c - 1),
                                                   fitCell(text).toUtf8().constData(), nullptr);
                }
                if (error != LXW_NO_ERROR)
                    return QStringLiteral("Row %1, column %2 of \"%3\": %4")
                        .arg(r + 1)
                        .arg(c)
                        .arg(sheet.title, libraryError(error));
            }
        }
    }
    const lxw_error closed = workbook_close(book.release());
    if (closed != LXW_NO_ERROR)
        return libraryError(closed);

    QFile written(scratch.filePath(QStringLiteral("book.xlsx")));
    if (!written.open(QIODevice::ReadOnly))
        return written.errorString();
    return WriteFile::writeBytes(path, written.readAll());
}

} // namespace TableExport
