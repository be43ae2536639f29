// SPDX-License-Identifier: GPL-3.0-or-later
#include "TableExport.h"

#include "XmlPackage.h"
#include "helper_WriteFile.h"

#include <QDir>
#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamWriter>
#include <cmath>
#include <functional>

namespace TableExport {

namespace {

// Writes rows of text cells as tab-separated text or as an .xlsx workbook. TSV goes out whole
// through tsvText or row by row through TsvWriter, which share one line format. For a workbook,
// writeWorkbook first checks names and sizes, then adds the fixed XML parts and one worksheet per
// sheet to a package, and writes the finished bytes to the path last. The parts refer to each
// other by number, so relationship ids, sheet file names and the order of cell formats must stay
// in step. Cells arrive as text, and numberValue decides which are stored as numbers.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Cuts text to the cell limit, counted in UTF-16 units as spreadsheet
// programs count, without splitting a surrogate pair.
QString fitCell(const QString &text)
{
    if (text.size() <= maxCellChars)
        return text;
    int n = maxCellChars;
    // The last unit kept would be the first half of a pair whose second half lies past the limit,
    // so it is dropped as well and the text ends one unit shorter.
    if (text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

const QString mainNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
// Used in two ways: as the namespace of the r:id attribute in the workbook part, and as the
// beginning of each relationship type.
const QString officeRelNs
    = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString sheetMl
    = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.");

// The limits of a worksheet in the programs that open workbooks.
constexpr int maxRows = 1048576;
constexpr int maxColumns = 16384;
constexpr int maxSheetName = 31;

// "A", "B", ... "Z", "AA", ... for a column counted from 0.
QString columnName(int column)
{
    QString name;
    // There is no digit for zero in these names, so 1 is taken off before each division. Column
    // 27: c is 28, 27 % 26 gives "B", then c is 27 / 26 = 1 and gives "A", so the name is "AB".
    // Column 25 is "Z" and 26 is "AA".
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar('A' + (c - 1) % 26));
    return name;
}

// Why a sheet name cannot be used, or an empty text.
QString sheetNameProblem(const QString &name, const QStringList &taken)
{
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    if (name.isEmpty() || name.size() > maxSheetName)
        return QStringLiteral("A worksheet name must have 1 to %1 characters: \"%2\".")
            .arg(maxSheetName)
            .arg(name);
    for (const QChar c : name) {
        if (forbidden.contains(c))
            return QStringLiteral("A worksheet name cannot hold %1: \"%2\".").arg(c).arg(name);
    }
    if (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        return QStringLiteral("A worksheet name cannot begin or end with an apostrophe: \"%1\".")
            .arg(name);
    // Case is ignored because spreadsheet programs treat "Texts" and "texts" as the same sheet
    // name.
    if (taken.contains(name, Qt::CaseInsensitive))
        return QStringLiteral("Two worksheets would be named \"%1\".").arg(name);
    return QString();
}

// Leaves the Relationships element open: the caller adds its entries and then must write the end
// element.
void relationshipsStart(QXmlStreamWriter &xml)
{
    xml.writeDefaultNamespace(
        QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships"));
    xml.writeStartElement(QStringLiteral("Relationships"));
}

// The target is relative to the folder of the part that owns the relationships. For the workbook
// in xl, "styles.xml" means xl/styles.xml.
void relationship(QXmlStreamWriter &xml, const QString &id, const QString &type,
                  const QString &target)
{
    xml.writeEmptyElement(QStringLiteral("Relationship"));
    xml.writeAttribute(QStringLiteral("Id"), id);
    xml.writeAttribute(QStringLiteral("Type"), officeRelNs + QLatin1Char('/') + type);
    xml.writeAttribute(QStringLiteral("Target"), target);
}

// Every worksheet needs its own entry here, under the name writeWorkbook gives its part. Part
// names begin with a slash in this list, but not where the parts are added to the package.
void contentTypes(QXmlStreamWriter &xml, int sheetCount)
{
    startContentTypes(xml);
    const auto override = [&xml](const QString &part, const QString &type) {
        xml.writeEmptyElement(QStringLiteral("Override"));
        xml.writeAttribute(QStringLiteral("PartName"), part);
        xml.writeAttribute(QStringLiteral("ContentType"), sheetMl + type);
    };
    override(QStringLiteral("/xl/workbook.xml"), QStringLiteral("sheet.main+xml"));
    override(QStringLiteral("/xl/styles.xml"), QStringLiteral("styles+xml"));
    for (int i = 1; i <= sheetCount; ++i)
        override(QStringLiteral("/xl/worksheets/sheet%1.xml").arg(i),
                 QStringLiteral("worksheet+xml"));
    xml.writeEndElement();
}

void workbook(QXmlStreamWriter &xml, const QStringList &titles)
{
    xml.writeDefaultNamespace(mainNs);
    xml.writeNamespace(officeRelNs, QStringLiteral("r"));
    xml.writeStartElement(mainNs, QStringLiteral("workbook"));
    xml.writeStartElement(mainNs, QStringLiteral("sheets"));
    for (int i = 0; i < titles.size(); ++i) {
        xml.writeEmptyElement(mainNs, QStringLiteral("sheet"));
        xml.writeAttribute(QStringLiteral("name"), titles.at(i));
        xml.writeAttribute(QStringLiteral("sheetId"), QString::number(i + 1));
        // Sheet i, counted from 0, points to rId(i + 1). The workbook's relationships must give
        // that id to the same sheet's file, or a tab would open another table.
        xml.writeAttribute(officeRelNs, QStringLiteral("id"), QStringLiteral("rId%1").arg(i + 1));
    }
    xml.writeEndElement();
    xml.writeEndElement();
}

// The number format of reals: at least one decimal, as the tables write a
// real ("1.0", "0.85"), and as many more as the value has.
const QString realFormat = QStringLiteral("0.0##############");
// Ids below 164 belong to built-in formats, so a custom one starts here. It is text because it is
// only written as an attribute.
constexpr char realFormatId[] = "164";

// Three cell formats: 0 the default, 1 the built-in text format "@", 2 reals.
void styles(QXmlStreamWriter &xml)
{
    xml.writeDefaultNamespace(mainNs);
    xml.writeStartElement(QStringLiteral("styleSheet"));
    // The count is given by hand and must equal the number of elements that items writes.
    const auto list = [&xml](const char *name, const std::function<void()> &items, int count) {
        xml.writeStartElement(QLatin1String(name));
        xml.writeAttribute(QStringLiteral("count"), QString::number(count));
        items();
        xml.writeEndElement();
    };
    list(
        "numFmts",
        [&] {
            xml.writeEmptyElement(QStringLiteral("numFmt"));
            xml.writeAttribute(QStringLiteral("numFmtId"), QLatin1String(realFormatId));
            xml.writeAttribute(QStringLiteral("formatCode"), realFormat);
        },
        1);
    list(
        "fonts",
        [&] {
            xml.writeStartElement(QStringLiteral("font"));
            xml.writeEmptyElement(QStringLiteral("sz"));
            xml.writeAttribute(QStringLiteral("val"), QStringLiteral("11"));
            xml.writeEmptyElement(QStringLiteral("name"));
            xml.writeAttribute(QStringLiteral("val"), QStringLiteral("Calibri"));
            xml.writeEndElement();
        },
        1);
    list(
        "fills",
        [&] {
            // Spreadsheet programs reserve the first two fills for these patterns, so both are
            // listed although the cell formats use only fill 0.
            for (const char *pattern : {"none", "gray125"}) {
                xml.writeStartElement(QStringLiteral("fill"));
                xml.writeEmptyElement(QStringLiteral("patternFill"));
                xml.writeAttribute(QStringLiteral("patternType"), QLatin1String(pattern));
                xml.writeEndElement();
            }
        },
        2);
    list(
        "borders",
        [&] {
            xml.writeStartElement(QStringLiteral("border"));
            for (const char *side : {"left", "right", "top", "bottom", "diagonal"})
                xml.writeEmptyElement(QLatin1String(side));
            xml.writeEndElement();
        },
        1);
    // xfId points into cellStyleXfs, so the entry of that list itself goes without it. The element
    // is left open for attributes, which lets the caller add one more.
    const auto xf = [&xml](const char *numFmtId, bool applied) {
        xml.writeEmptyElement(QStringLiteral("xf"));
        xml.writeAttribute(QStringLiteral("numFmtId"), QLatin1String(numFmtId));
        xml.writeAttribute(QStringLiteral("fontId"), QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("fillId"), QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("borderId"), QStringLiteral("0"));
        if (applied) {
            xml.writeAttribute(QStringLiteral("xfId"), QStringLiteral("0"));
            xml.writeAttribute(QStringLiteral("applyNumberFormat"), QStringLiteral("1"));
        }
    };
    list(
        "cellStyleXfs", [&] { xf("0", false); }, 1);
    // A cell's s attribute is a position in this list. worksheet writes 1 for empty cells and 2
    // for reals, so a new format must be added at the end, and the count raised.
    list(
        "cellXfs",
        [&] {
            xf("0", false);
            // Joins the xf element just written, which still takes attributes until the next
            // element starts.
            xml.writeAttribute(QStringLiteral("xfId"), QStringLiteral("0"));
            xf("49", true);
            xf(realFormatId, true);
        },
        3);
    list(
        "cellStyles",
        [&] {
            xml.writeEmptyElement(QStringLiteral("cellStyle"));
            xml.writeAttribute(QStringLiteral("name"), QStringLiteral("Normal"));
            xml.writeAttribute(QStringLiteral("xfId"), QStringLiteral("0"));
            xml.writeAttribute(QStringLiteral("builtinId"), QStringLiteral("0"));
        },
        1);
    xml.writeEndElement();
}

// Appends text as XML character data in UTF-8.
void appendEscaped(QByteArray &out, const QString &text)
{
    // Text between special characters is converted in whole runs: "a<b" gives "a", then the
    // entity, then "b". A run breaks only at an ASCII character, so no surrogate pair is split.
    // Quotes are left alone, which is right for element text but not for attribute values.
    const QChar *begin = text.constData();
    const QChar *end = begin + text.size();
    const QChar *plain = begin;
    const auto takePlain = [&](const QChar *upTo) {
        if (upTo > plain)
            out += QStringView(plain, upTo - plain).toUtf8();
    };
    for (const QChar *c = begin; c != end; ++c) {
        const char *entity = nullptr;
        switch (c->unicode()) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '\r':
            // Kept: a parser would turn a bare carriage return into a line feed.
            entity = "&#13;";
            break;
        default:
            // Goes on with the next character; this one stays part of the run that starts at
            // plain.
            continue;
        }
        takePlain(c);
        out += entity;
        plain = c + 1;
    }
    takePlain(end);
}

// Whether a text that numberValue accepts is a real as the tables write one
// (StatsTableText::valueText): digits, a point, digits, no exponent.
bool isPlainReal(const QString &text)
{
    const int point = text.indexOf(QLatin1Char('.'));
    // Rejects integers as well as ".5" and "5.", which have no digit on one side of the point.
    if (point <= 0 || point == text.size() - 1)
        return false;
    const int first = text.at(0) == QLatin1Char('-') ? 1 : 0;
    // "007.5" is no form the tables write.
    if (point - first > 1 && text.at(first) == QLatin1Char('0'))
        return false;
    for (int i = first; i < text.size(); ++i) {
        if (i != point && !isDigit(text.at(i)))
            return false;
    }
    // False for "-.5", where the point follows the sign directly.
    return point > first;
}

// The number of a text that numberValue accepts, as the workbook stores it.
// Plain integers of up to 15 digits, and reals as the tables write them,
// read back as themselves.
QByteArray numberXml(const QString &text, double value)
{
    const int n = text.size();
    // 15 digits is the most a double holds without loss for every integer. A leading zero is
    // accepted only for "0" itself, so "007" goes on to the last line and is stored as 7.
    if (n <= 15 && (n == 1 || text.at(0) != QLatin1Char('0'))) {
        bool digits = true;
        for (const QChar c : text)
            digits = digits && isDigit(c);
        if (digits)
            return text.toLatin1();
    }
    if (isPlainReal(text))
        return text.toLatin1();
    // For other spellings, such as "+5", signed integers and exponents, the double is written with
    // the fewest digits that read back as the same value.
    return QString::number(value, 'g', QLocale::FloatingPointShortest).toLatin1();
}

// The rows of one table, streamed: column 0 left out, numbers as numbers
// except in the header and the text columns. Written as bytes: a workbook of
// many texts has millions of cells.
// The most cells a row of the sheet writes (its column 0 is left out).
int widthOf(const Sheet &sheet)
{
    // Rows made on demand are not looked through, since that would mean making each of them an
    // extra time; the sheet states its width instead, with column 0 counted in it.
    if (sheet.row)
        return qMax(0, sheet.width - 1);
    int widest = 0;
    // Rows may differ in length. An empty row would count as -1, but the start at 0 keeps the
    // width from going below that.
    for (const QStringList &row : sheet.rows)
        widest = qMax(widest, row.size() - 1);
    return widest;
}

// Calls flush after each row and stops as soon as it returns false. The closing tags are then
// missing, so the bytes written up to there are no complete worksheet.
void worksheet(QByteArray &out, const Sheet &sheet, const std::function<bool()> &flush)
{
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
           "<worksheet xmlns=\"";
    out += mainNs.toUtf8();
    out += "\"><sheetData>";
    const int widest = widthOf(sheet);
    // The letters are the same in every row, so they are made once for the sheet and not once per
    // cell.
    QVector<QByteArray> columns;
    columns.reserve(widest);
    for (int c = 0; c < widest; ++c)
        columns << columnName(c).toLatin1();
    for (int r = 0, n = sheet.size(); r < n; ++r) {
        const QStringList row = sheet.at(r);
        const QByteArray rowNumber = QByteArray::number(r + 1);
        out += "<row r=\"";
        out += rowNumber;
        out += "\">";
        // Table column 1 becomes sheet column A: the cell at table column 2 of the first row is
        // "B1".
        for (int c = 1; c < row.size(); ++c) {
            const QString &text = row.at(c);
            // Cells past the stated width are dropped, as there is no column name for them.
            if (c - 1 >= widest)
                break;
            out += "<c r=\"";
            out += columns.at(c - 1);
            out += rowNumber;
            if (text.isEmpty()) {
                out += "\" s=\"1\"/>";
            } else if (const auto number = r == 0 || sheet.textColumns.value(c)
                           ? std::optional<double>()
                           : numberValue(text)) {
                // A real keeps its decimal point on screen too: 1.0 is not
                // shown as 1, as the TSV file and the table view write it.
                out += isPlainReal(text) ? "\" s=\"2\"><v>" : "\"><v>";
                out += numberXml(text, *number);
                out += "</v></c>";
            } else {
                // Without xml:space a reader may drop spaces at the start or end of the text.
                out += "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">";
                // Cut before escaping, so that "&" counts as one character, not as the five of its
                // entity, and no entity is cut in the middle.
                appendEscaped(out, fitCell(xmlSafeText(text)));
                out += "</t></is></c>";
            }
        }
        out += "</row>";
        if (!flush())
            return;
    }
    out += "</sheetData></worksheet>";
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
    // Digits on both sides of the point are counted together, so one on either side is enough, but
    // "." or "-" alone is no number.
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
        // An "e" must be followed by digits: "1e" and "2E+" stay text.
        if (exponentDigits == 0)
            return std::nullopt;
    }
    // Anything left over, as in "12a" or "1.2.3", makes the whole cell text.
    if (i != n)
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // A workbook cannot hold infinity, so "1e400" stays text.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A cell is quoted only when it holds a tab, a line break or a quote, and quotes inside are
// doubled: a"b becomes "a""b". Other cells are returned unchanged.
QString tsvField(const QString &cell)
{
    for (const QChar c : cell) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
            || c == QLatin1Char('"')) {
            QString quoted = cell;
            quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
            return QLatin1Char('"') + quoted + QLatin1Char('"');
        }
    }
    return cell;
}

// The same rule on bytes. In UTF-8 these four characters never occur inside a longer sequence, so
// looking at single bytes is enough.
QByteArray tsvField(const QByteArray &cell)
{
    for (const char c : cell) {
        if (c == '\t' || c == '\n' || c == '\r' || c == '"') {
            QByteArray quoted = cell;
            quoted.replace('"', QByteArray("\"\""));
            return '"' + quoted + '"';
        }
    }
    return cell;
}

namespace {

// An empty row gives a bare line feed, so it still takes up a line.
void appendTsvLine(QString &text, const QStringList &row)
{
    for (int i = 0; i < row.size(); ++i) {
        if (i > 0)
            text += QLatin1Char('\t');
        text += tsvField(row.at(i));
    }
    text += QLatin1Char('\n');
}

} // namespace

QString tsvText(const QList<QStringList> &rows)
{
    QString text;
    for (const QStringList &row : rows)
        appendTsvLine(text, row);
    // The text ends with one blank line after the last row. TsvWriter::finish adds the same, and
    // the two must stay alike for both ways to give the same file.
    text += QLatin1Char('\n');
    return text;
}

Outcome writeTsv(const QString &path, const QList<QStringList> &rows)
{
    return WriteFile::writeText(path, tsvText(rows));
}

// A failed open is only remembered in m_failed. Rows can still be added, and finish reports the
// reason.
TsvWriter::TsvWriter(const QString &path)
    : m_file(std::make_unique<QSaveFile>(path))
    , m_path(path)
{
    // Text mode, as WriteFile::writeText writes.
    m_failed = !m_file->open(QIODevice::WriteOnly | QIODevice::Text);
}

// Defined here, where QSaveFile is a complete type, as unique_ptr needs for deleting it. Without a
// finished commit, QSaveFile discards what was written.
TsvWriter::~TsvWriter() = default;

void TsvWriter::addRow(const QStringList &row)
{
    appendTsvLine(m_pending, row);
    // Whole rows at a time, so that no character is cut in two.
    if (m_pending.size() > (1 << 19))
        flush();
}

void TsvWriter::flush()
{
    // After the first failure nothing more is written, but the pending text is still cleared, so
    // later rows do not pile up.
    m_failed = m_failed || !WriteFile::writeFully(*m_file, m_pending.toUtf8());
    m_pending.clear();
}

// To be called once, after the last row: the commit here is what replaces the file at the path. An
// empty text means success.
Outcome TsvWriter::finish()
{
    m_pending += QLatin1Char('\n');
    flush();
    if (!m_failed && m_file->commit())
        return QString();
    // Read before cancelWriting, so that the message is the one of the step that failed.
    const QString reason = m_file->errorString();
    m_file->cancelWriting();
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), reason);
}

Outcome writeWorkbook(const QString &path, const QList<Sheet> &sheets, const Progress &progress)
{
    const QList<Sheet> &all = sheets;
    QStringList titles;
    for (const Sheet &sheet : all) {
        // titles holds only the sheets before this one, which is how a repeated name is found.
        const QString problem = sheetNameProblem(sheet.title, titles);
        if (!problem.isEmpty())
            return problem;
        titles << sheet.title;
        if (sheet.size() > maxRows)
            return QStringLiteral("\"%1\" has %2 rows; a worksheet holds at most %3.")
                .arg(sheet.title)
                .arg(sheet.size())
                .arg(maxRows);
        if (widthOf(sheet) > maxColumns)
            return QStringLiteral("\"%1\" has %2 columns; a worksheet holds at most %3.")
                .arg(sheet.title)
                .arg(widthOf(sheet))
                .arg(maxColumns);
    }

    XmlPackage package;
    // Adapts a function that needs only the XML writer to the form addPart calls, which also
    // passes a flush function. These parts are small and have no use for it.
    const auto ignoreFlush = [](auto write) {
        return [write](QXmlStreamWriter &xml, const std::function<bool()> &) { write(xml); };
    };
    // The chain stops at the first part that fails, and ok then keeps the worksheets from being
    // made at all.
    bool ok = package.addPart(
                  QStringLiteral("[Content_Types].xml"),
                  ignoreFlush([&](QXmlStreamWriter &xml) { contentTypes(xml, all.size()); }))
        && package.addPart(QStringLiteral("_rels/.rels"), ignoreFlush([](QXmlStreamWriter &xml) {
                               relationshipsStart(xml);
                               relationship(xml, QStringLiteral("rId1"),
                                            QStringLiteral("officeDocument"),
                                            QStringLiteral("xl/workbook.xml"));
                               xml.writeEndElement();
                           }))
        && package.addPart(QStringLiteral("xl/workbook.xml"),
                           ignoreFlush([&](QXmlStreamWriter &xml) { workbook(xml, titles); }))
        && package.addPart(
            QStringLiteral("xl/_rels/workbook.xml.rels"), ignoreFlush([&](QXmlStreamWriter &xml) {
                relationshipsStart(xml);
                // The same numbering as in workbook(): sheet i has rId i. The styles take the next
                // free id, so three sheets are rId1 to rId3 and the styles are rId4.
                for (int i = 1; i <= all.size(); ++i)
                    relationship(xml, QStringLiteral("rId%1").arg(i), QStringLiteral("worksheet"),
                                 QStringLiteral("worksheets/sheet%1.xml").arg(i));
                relationship(xml, QStringLiteral("rId%1").arg(all.size() + 1),
                             QStringLiteral("styles"), QStringLiteral("styles.xml"));
                xml.writeEndElement();
            }))
        && package.addPart(QStringLiteral("xl/styles.xml"), ignoreFlush(styles));
    qint64 rowsTotal = 0;
    for (const Sheet &sheet : all)
        rowsTotal += sheet.size();
    qint64 rowsDone = 0;
    bool cancelled = false;
    // Told after every row; asked only now and then, since asking may
    // repaint a window.
    const auto told = [&](const std::function<bool()> &flush) {
        // flush is captured by value, as the returned function outlives the call that received it.
        // rowsDone is shared by all sheets, so the count runs on from one to the next. With 40
        // rows in all, progress is asked at 16 and 32, then once more with 40 of 40 after the
        // loop.
        return [&, flush]() {
            if (progress && ++rowsDone % 16 == 0 && !progress(rowsDone, rowsTotal)) {
                cancelled = true;
                return false;
            }
            return flush();
        };
    };
    for (int i = 0; ok && !cancelled && i < all.size(); ++i) {
        ok = package
                 .addRawPart(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                             [&](QByteArray &out, const std::function<bool()> &flush) {
                                 worksheet(out, all.at(i), told(flush));
                             })
                 .succeeded();
    }
    // Checked before the package is finished, since the sheet being written was cut short. A stop
    // by the user is returned as stopped, apart from errors.
    if (cancelled)
        return Outcome::stopped();
    // The last chance to stop: up to here nothing has been written to path.
    if (progress && !progress(rowsTotal, rowsTotal))
        return Outcome::stopped();
    // A failed part fails the package too, with the first reason.
    const Result<QByteArray> bytes = package.finish();
    if (!bytes)
        return bytes;
    return WriteFile::writeBytes(path, bytes.value);
}

} // namespace TableExport
