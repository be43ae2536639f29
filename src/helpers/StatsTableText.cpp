// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatsTableText.h"

#include "CoverageThresholds.h"
#include "SqliteConnection.h"
#include "StatsTables.h"
#include "TableExport.h"

#include <QLocale>
#include <QRegularExpression>
#include <sqlite3.h>

namespace StatsTableText {

// Reads a statistics table from SQLite and turns it into rows of text, header row first.
// forEachRow does the reading: it takes the column names from the query, passes them through
// headers for the names to show, then makes each cell's text by the type SQLite stored. rows and
// writeTsv both run on it, one gathering the rows in memory and the other passing them to a TSV
// writer, so their contents agree. Reals go through valueText, which adds ".0" to a whole number:
// the real 3 reads "3.0", the integer 3 reads "3".
QString valueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (static_cast<QMetaType::Type>(value.type())) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // Plain decimals, never an exponent, with the fewest digits that
        // read back as the same number.
        QString s = QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
        // Infinity and not-a-number have no point either, but "inf.0" would be no number, so they
        // keep their bare words.
        if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1String("inf"))
            && !s.contains(QLatin1String("nan")))
            s += QLatin1String(".0");
        return s;
    }
    default:
        return value.toString();
    }
}

// Starts from the table's own column names with empty tips, then changes only what the table's
// rule asks for. The result has one entry per field in the same order, so an index into fields is
// also an index into the result. Column names that a rule does not know keep their name and get no
// tip.
QVector<Header> headers(const QString &table, const QStringList &fields,
                        const QHash<int, QString> &listNames, const QStringList &textPaths)
{
    QVector<Header> out;
    out.reserve(fields.size());
    for (const QString &field : fields)
        out.append({field, QString()});
    const StatsTables::Table *entry = StatsTables::find(table);
    // Does nothing when the column is absent, so a table with fewer columns than the rule expects
    // still gets its other headers.
    const auto explain = [&](const QString &field, const QString &tip) {
        const int column = fields.indexOf(field);
        if (column >= 0)
            out[column].tip = tip;
    };
    // A table that StatsTables does not know is treated as Plain.
    switch (entry ? entry->headers : StatsTables::HeaderRule::Plain) {
    case StatsTables::HeaderRule::Plain:
        return out;
    case StatsTables::HeaderRule::InputFileCounts:
        explain(QStringLiteral("pos_types"),
                QStringLiteral("Distinct part-of-speech tags among the text's tokens. The tags "
                               "would come from the level lists, and no list entry carries one, "
                               "so this is 0 in every row."));
        return out;
    case StatsTables::HeaderRule::LevelListCounts:
        explain(QStringLiteral("pos_tags"),
                QStringLiteral("Entries of the list that carry a part-of-speech tag. A list "
                               "line holds word forms only, so no entry carries one and this is "
                               "0 in every row."));
        explain(QStringLiteral("headwords"),
                QStringLiteral(
                    "Distinct headwords (word families) of the list. With a master list "
                    "loaded, every master-list family that shares a form with the list is "
                    "counted in it, under the master list's headword, while a form outside "
                    "the master list keeps its line's first form as headword. So a line whose "
                    "first form is outside the master list but whose other forms are in it "
                    "counts twice: once under its own first form, once under the master "
                    "family's headword. For example, with the default master list the lines "
                    "\"go goes\", \"wanna\" and \"gonna going\" touch one master-list family "
                    "(go) and have one line outside the master list (wanna), yet count 3 "
                    "headwords: go, wanna and gonna."));
        return out;
    case StatsTables::HeaderRule::PerTextColumns: {
        static const QRegularExpression textColumn(QStringLiteral("^file_(\\d+)_freq$"));
        for (int c = 0; c < fields.size(); ++c) {
            const QRegularExpressionMatch match = textColumn.match(fields.at(c));
            // Texts are numbered from 1 and the list from 0: file_3_freq takes textPaths[2]. A
            // number past the end of the list, or an empty list, gives an empty tip.
            if (match.hasMatch())
                out[c].tip = textPaths.value(match.captured(1).toInt() - 1);
        }
        return out;
    }
    case StatsTables::HeaderRule::RangeHeadwords: {
        const int headwords = fields.indexOf(QStringLiteral("headwords"));
        if (headwords >= 0)
            out[headwords].tip = QStringLiteral(
                "Distinct headwords among the types that occur in exactly this many texts. "
                "A headword whose types occur in different numbers of texts counts once in "
                "each of those rows, so this is not the number of headwords that occur in "
                "that many texts.");
        return out;
    }
    case StatsTables::HeaderRule::CoverageShares:
        for (Header &h : out)
            h.text.replace(QLatin1String("_per"), QLatin1String("_%"));
        return out;
    // The one rule that leaves the switch; the code below it handles this table alone.
    case StatsTables::HeaderRule::TextLevelShares:
        break;
    }

    static const QRegularExpression levelColumn(QStringLiteral("^level_(\\d+)_per$"));
    for (int c = 0; c < fields.size(); ++c) {
        const QString &column = fields.at(c);
        const QRegularExpressionMatch match = levelColumn.match(column);
        QString tip;
        // Tested before the "_per" ending, which a level column has as well. With level 3 named
        // "Basic", level_3_per becomes "Basic"; without a name it becomes "level_3_%".
        if (match.hasMatch()) {
            const int level = match.captured(1).toInt();
            const QString name = listNames.value(level);
            out[c].text = name.isEmpty() ? QStringLiteral("level_%1_%").arg(level) : name;
            tip = QStringLiteral("Share of the text's tokens in level list %1 (%2), in percent. ")
                      .arg(level)
                      .arg(name.isEmpty() ? QStringLiteral("a list without entries") : name);
        } else if (column.endsWith(QLatin1String("_per"))) {
            out[c].text = QString(column).replace(QLatin1String("_per"), QLatin1String("_%"));
            tip = column == QLatin1String("ignore_per")
                ? QStringLiteral("Share of the text's tokens that are ignored words, in percent. ")
                : QStringLiteral("Share of the text's tokens that are in no list, in percent. ");
        } else if (!column.startsWith(QLatin1String("lists_for_"))) {
            continue;
        }
        // Reached by the shares and by the lists_for_ columns. The latter keep their own name and
        // have an empty tip so far, so they show the explanation alone.
        out[c].tip = tip + CoverageThresholds::explanation();
    }
    return out;
}

QHash<int, QString> levelListNames(SqliteConnection &con)
{
    // Should a level occur in more than one row, the row read last gives its name.
    QHash<int, QString> names;
    if (!con.tableExists(QStringLiteral("stats_level_lists")))
        return names;
    Statement st(con, QStringLiteral("SELECT level, list_name FROM stats_level_lists"));
    while (st.step())
        names.insert(int(st.columnInt64(0)), st.columnText(1));
    return names;
}

// The result is indexed by the column's position in the table, column 0 included. A missing table
// gives an empty list, which a lookup with value() reads as "not text" for every column.
QVector<bool> textColumns(SqliteConnection &con, const QString &table)
{
    QVector<bool> text;
    if (!con.tableExists(table))
        return text;
    // The table's name is one of the program's own.
    Statement st(con, QStringLiteral("PRAGMA table_info(%1)").arg(table));
    // Column 2 of table_info holds the declared type. Only the exact word TEXT counts, in either
    // case; a column declared VARCHAR would give false.
    while (st.step())
        text.append(st.columnText(2).compare(QLatin1String("TEXT"), Qt::CaseInsensitive) == 0);
    return text;
}

QList<QStringList> rows(SqliteConnection &con, const QString &table)
{
    QList<QStringList> out;
    // The row handed over is reused for the next one, so what is kept here is a copy.
    forEachRow(con, table, [&out](const QStringList &row) { out << row; });
    return out;
}

namespace {

// The digits of an integer cell. The tables with a column per text are
// mostly small counts, tens of millions of cells in a large run: those
// share texts made once instead of formatting and allocating each.
QString integerText(qint64 value)
{
    static const QVector<QString> small = [] {
        QVector<QString> texts(1024);
        for (int i = 0; i < texts.size(); ++i)
            texts[i] = QString::number(i);
        return texts;
    }();
    // 0 to 1023 come from the shared texts; -1 and 1024 are formatted anew. The range is checked
    // on the 64-bit value, before it is narrowed to int for the index.
    return value >= 0 && value < small.size() ? small.at(int(value)) : QString::number(value);
}

} // namespace

void forEachRow(SqliteConnection &con, const QString &table,
                const std::function<void(const QStringList &row)> &take)
{
    if (!con.tableExists(table)) {
        // A missing table still gives one call, with an empty row, so a caller that takes the
        // first row as the header finds one.
        take(QStringList());
        return;
    }
    // The table's name is one of the program's own.
    Statement st(con, QStringLiteral("SELECT * FROM %1").arg(table));
    const int columns = st.columnCount();
    QStringList fields;
    for (int c = 0; c < columns; ++c)
        fields << QString::fromUtf8(sqlite3_column_name(st.handle(), c));
    const StatsTables::Table *entry = StatsTables::find(table);
    // Only the text level table names its columns after lists, so the extra query is made for that
    // table alone.
    const QHash<int, QString> names
        = entry && entry->headers == StatsTables::HeaderRule::TextLevelShares
        ? levelListNames(con)
        : QHash<int, QString>();
    QStringList header;
    // No text paths are passed, since they only fill tips and only the header texts are used here.
    for (const Header &h : headers(table, fields, names))
        header << h.text;
    take(header);
    QStringList row;
    while (st.step()) {
        row.clear();
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            // SQLite keeps a type with each value, not with the column, so it is asked again for
            // every cell. A real column may hold a null in one row and a number in the next.
            switch (st.columnType(c)) {
            case SQLITE_INTEGER:
                row << integerText(st.columnInt64(c));
                break;
            case SQLITE_FLOAT:
                row << valueText(QVariant(sqlite3_column_double(st.handle(), c)));
                break;
            case SQLITE_NULL:
                row << QString();
                break;
            default:
                row << valueText(st.column(c));
                break;
            }
        }
        take(row);
    }
}

// Only finish puts the file in place. If reading the table ends early with an exception, the
// writer is destroyed without it and a file already at path stays as it was.
Outcome writeTsv(SqliteConnection &con, const QString &table, const QString &path)
{
    TableExport::TsvWriter file(path);
    forEachRow(con, table, [&file](const QStringList &row) { file.addRow(row); });
    return file.finish();
}

} // namespace StatsTableText
