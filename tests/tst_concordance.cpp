// SPDX-License-Identifier: GPL-3.0-or-later
#include "Concordance.h"
#include "StatsTables.h"
#include "TestSupport.h"
#include "TestTables.h"

#include <QFile>

// Tests the concordance search from profiled text to exported file, on small texts whose matches
// can be counted by hand. Each test makes its own TestWorkspace, builds the word lists with
// buildTables, profiles its texts, then calls Concordance::find with a word, a scope, the texts'
// paths and a case flag. The Result that comes back feeds order, keyword, the two context
// functions and writeTsv, so a wrong line or offset shows up in all of them. The lists come before
// the texts, and the stats tables, where a test reads them, are built after the last text. The
// metatype declaration lets a SortKey travel through a QTest data column.
Q_DECLARE_METATYPE(Concordance::SortKey)

using Concordance::Scope;
using Concordance::SortKey;

namespace {

// The returned path is what a request lists in its texts and what result.changed is compared with,
// so tests pass it on unaltered.
QString profile(TestWorkspace &ws, const QString &name, const QString &text)
{
    return ws.profileText(name, text);
}

// Each line as "file:token keyword", in the order given.
QStringList described(const Concordance::Result &result, const QVector<int> &order)
{
    QStringList out;
    // The order holds indexes into result.lines, so a sort is checked without the lines themselves
    // being moved.
    for (const int i : order) {
        const Concordance::Line &line = result.lines.at(i);
        // Only the file name is kept, since the directory belongs to the workspace and can't be
        // written into expected values. Token offsets count from 1.
        out << QStringLiteral("%1:%2 %3")
                   .arg(QFileInfo(result.texts.at(line.text)).fileName())
                   .arg(result.tokenOf(line).offset)
                   .arg(Concordance::keyword(result, line));
    }
    return out;
}

// Table and column names are put into the SQL text because SQL can't bind identifiers; the key is
// bound as a value.
qint64 tableFreq(TestWorkspace &ws, const QString &table, const QString &column, const QString &key)
{
    return ws.db
        ->scalar(QStringLiteral("SELECT freq FROM %1 WHERE %2 = ?").arg(table, column), {key})
        .toLongLong();
}

} // namespace

// QTest runs each private slot as a test, and a slot with the suffix _data first supplies the rows
// for its namesake. QFETCH finds a column by name and type, so both must agree between the pair.
class TestConcordance : public QObject
{
    Q_OBJECT
private slots:
    void linesAreTheTablesCounts_data();
    void linesAreTheTablesCounts();
    void sortOrders_data();
    void sortOrders();
    void contextStaysInItsText();
    void rowsOutOfOrderAreReadInOrder();
    void exportBytes();
    void changedSinceProfilingIsNamed();
    void notProfiledTextsAreNamed();
    void noOccurrences();
};

void TestConcordance::linesAreTheTablesCounts_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("family");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<int>("lines");
    // Each case has the same count in both modes: case-sensitive mode still finds Go, GO and go as
    // three lines of one form.
    for (const bool ignoreCase : {true, false}) {
        const char *mode = ignoreCase ? "ignore case" : "case-sensitive";
        // Go, GO and go are one form; it opens the first text.
        QTest::addRow("repeated, first word, %s", mode) << "Go" << false << ignoreCase << 3;
        // went and goes stand in the first list, cats in both: the later list's family.
        QTest::addRow("family, %s", mode) << "went" << true << ignoreCase << 5;
        QTest::addRow("form of a family, %s", mode) << "went" << false << ignoreCase << 1;
        QTest::addRow("form in two lists, %s", mode) << "cats" << true << ignoreCase << 5;
        QTest::addRow("ignored, %s", mode) << "um" << false << ignoreCase << 2;
        QTest::addRow("ignored family, %s", mode) << "um" << true << ignoreCase << 2;
        // zebra is a text of one token; yak ends a text.
        QTest::addRow("off-list, one token, %s", mode) << "zebra" << false << ignoreCase << 1;
        QTest::addRow("last word, %s", mode) << "yak" << true << ignoreCase << 1;
    }
}

void TestConcordance::linesAreTheTablesCounts()
{
    QFETCH(QString, word);
    QFETCH(bool, family);
    QFETCH(bool, ignoreCase);
    QFETCH(int, lines);
    TestWorkspace ws;
    // The mode is set before the tables are built and the texts profiled, and the same value goes
    // into the request, so both sides work under one setting.
    Settings::IGNORE_CASE = ignoreCase;
    buildTables(ws, {"go\tgoes\twent\tcats\n", "dog\tcats\n"}, {QStringLiteral("um")});
    const QStringList texts {
        profile(ws, "a.txt", QStringLiteral("Go went, um GO goes: dog cats.")),
        profile(ws, "b.txt", QStringLiteral("go um cats dog CATS yak")),
        profile(ws, "c.txt", QStringLiteral("zebra")),
        profile(ws, "d.txt", QString()),
    };
    // Must follow the last profile call, because the frequencies read below have to cover all four
    // texts.
    StatsTables::build_all(*ws.db);

    const Concordance::Result result = Concordance::find(
        *ws.db, {word, family ? Scope::Family : Scope::Form, texts, ignoreCase});
    QCOMPARE(result.lines.size(), lines);
    // The hand count alone could agree with find while the tables differ, so the lines are also
    // held against the stored frequency. A family is looked up under the headword that find
    // reports: went is counted under its family's headword, not under went.
    const qint64 expected = family
        ? tableFreq(ws, QStringLiteral("stats_headwords"), QStringLiteral("headword"),
                    *result.headword)
        : tableFreq(ws, QStringLiteral("stats_types"), QStringLiteral("type"), word.toLower());
    // Types are looked up in lower case, so Go reads the row for go.
    QCOMPARE(qint64(result.lines.size()), expected);
    // Lines of a family may show other forms, such as goes for went, so the keyword is checked for
    // the form scope only. It keeps the text's own spelling, hence the lowering on both sides.
    if (!family) {
        for (const Concordance::Line &line : result.lines)
            QCOMPARE(Concordance::keyword(result, line).toLower(), word.toLower());
    }
}

void TestConcordance::sortOrders_data()
{
    QTest::addColumn<SortKey>("key");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<QStringList>("expected");
    // a9.txt: The(1) apple the(3) Zoo THE(5) bob; a10.txt: the(1) end. The
    // natural order puts a9 before a10; a missing word sorts first.
    const QStringList textOrder {"a9.txt:1 The", "a9.txt:3 the", "a9.txt:5 THE", "a10.txt:1 the"};
    QTest::newRow("text") << SortKey::Text << true << textOrder;
    QTest::newRow("text, case-sensitive") << SortKey::Text << false << textOrder;
    QTest::newRow("keyword, folded: then the word to the right")
        << SortKey::Keyword << true
        << QStringList {"a9.txt:1 The", "a9.txt:5 THE", "a10.txt:1 the", "a9.txt:3 the"};
    // Upper case sorts before lower, giving THE, The, the. The two lines with the same spelling
    // are then split by the right-hand word, where Zoo comes before end.
    QTest::newRow("keyword, case-sensitive")
        << SortKey::Keyword << false
        << QStringList {"a9.txt:5 THE", "a9.txt:1 The", "a9.txt:3 the", "a10.txt:1 the"};
    QTest::newRow("right 1, folded")
        << SortKey::Right1 << true
        << QStringList {"a9.txt:1 The", "a9.txt:5 THE", "a10.txt:1 the", "a9.txt:3 the"};
    QTest::newRow("right 1, case-sensitive: upper case first")
        << SortKey::Right1 << false
        << QStringList {"a9.txt:3 the", "a9.txt:1 The", "a9.txt:5 THE", "a10.txt:1 the"};
    // Two words to the right of a9's token 5 and of a10's token 1 there is nothing, so these lines
    // lead. The other two have the and THE there, equal once folded, and stay in text order.
    QTest::newRow("right 2, folded")
        << SortKey::Right2 << true
        << QStringList {"a9.txt:5 THE", "a10.txt:1 the", "a9.txt:1 The", "a9.txt:3 the"};
    QTest::newRow("right 2, case-sensitive")
        << SortKey::Right2 << false
        << QStringList {"a9.txt:5 THE", "a10.txt:1 the", "a9.txt:3 the", "a9.txt:1 The"};
    QTest::newRow("left 1, folded")
        << SortKey::Left1 << true
        << QStringList {"a9.txt:1 The", "a10.txt:1 the", "a9.txt:3 the", "a9.txt:5 THE"};
    QTest::newRow("left 1, case-sensitive")
        << SortKey::Left1 << false
        << QStringList {"a9.txt:1 The", "a10.txt:1 the", "a9.txt:5 THE", "a9.txt:3 the"};
    // Token 3 has The two places to its left and token 5 has the, which fold to the same key, so 3
    // stays before 5.
    QTest::newRow("left 2") << SortKey::Left2 << true
                            << QStringList {"a9.txt:1 The", "a10.txt:1 the", "a9.txt:3 the",
                                            "a9.txt:5 THE"};
}

void TestConcordance::sortOrders()
{
    QFETCH(SortKey, key);
    QFETCH(bool, ignoreCase);
    QFETCH(QStringList, expected);
    TestWorkspace ws;
    buildTables(ws, {"end\n"});
    // Profiled in the other order: the lines follow the texts' order, not the profile's.
    const QString a10 = profile(ws, "a10.txt", QStringLiteral("the end"));
    const QString a9 = profile(ws, "a9.txt", QStringLiteral("The apple the Zoo THE bob"));
    // The request lists a10 first as well, so a9 can lead only through the natural order of names,
    // in which 9 is less than 10. The case flag affects sorting here, not matching: all four lines
    // are found either way.
    const Concordance::Result result
        = Concordance::find(*ws.db, {QStringLiteral("the"), Scope::Form, {a10, a9}, ignoreCase});
    QCOMPARE(described(result, Concordance::order(result, key)), expected);
}

void TestConcordance::contextStaysInItsText()
{
    TestWorkspace ws;
    buildTables(ws, {"x\n"});
    // The tab and the newline each come out as one space in the context. This text ends with the
    // word that opens the next one, so neighbouring profile rows belong to different texts.
    const QString a = profile(ws, "a.txt", QStringLiteral("first\tmiddle\nlast"));
    const QString b = profile(ws, "b.txt", QStringLiteral("last of b first"));
    const Concordance::Result result
        = Concordance::find(*ws.db, {QStringLiteral("last"), Scope::Form, {a, b}, true});
    QCOMPARE(result.lines.size(), 2);
    // The end of one text is followed by nothing, whatever text was profiled next.
    QCOMPARE(Concordance::leftContext(result, result.lines.at(0)), QStringLiteral("first middle "));
    QCOMPARE(Concordance::rightContext(result, result.lines.at(0)), QString());
    QCOMPARE(Concordance::leftContext(result, result.lines.at(1)), QString());
    // A width counts characters, including the space next to the keyword: " of b" is five. On the
    // left the cut keeps the end nearest the keyword.
    QCOMPARE(Concordance::rightContext(result, result.lines.at(1), 5), QStringLiteral(" of b"));
    // Wider text is cut to the width on each side.
    QCOMPARE(Concordance::leftContext(result, result.lines.at(0), 3), QStringLiteral("le "));
}

void TestConcordance::rowsOutOfOrderAreReadInOrder()
{
    TestWorkspace ws;
    buildTables(ws, {"x\n"});
    const QString a = profile(ws, "a.txt", QStringLiteral("one two three"));
    const QString b = profile(ws, "b.txt", QStringLiteral("two"));
    // The first token of a now comes last in the table, after b's rows.
    ws.db->exec(QStringLiteral("UPDATE profile SET rowid = rowid + 1000 WHERE file_offset = 1 "
                               "AND token = 'one'"));
    // Reading by row number would put one after two, and the line would lose its left context and
    // its offset of 2.
    const Concordance::Result result
        = Concordance::find(*ws.db, {QStringLiteral("two"), Scope::Form, {a, b}, true});
    QCOMPARE(described(result, Concordance::order(result, SortKey::Text)),
             (QStringList {"a.txt:2 two", "b.txt:1 two"}));
    QCOMPARE(Concordance::leftContext(result, result.lines.at(0)), QStringLiteral("one "));
    QCOMPARE(Concordance::rightContext(result, result.lines.at(0)), QStringLiteral(" three"));
}

void TestConcordance::exportBytes()
{
    TestWorkspace ws;
    buildTables(ws, {"word\n"});
    // The quotes and the tab in the name force the path to be quoted in the export, while the text
    // puts quotes, a tab and a newline around the keyword.
    const QString odd = profile(ws, QStringLiteral("it's \"a\"\tname.txt"),
                                QStringLiteral("one\t\"two\" word\nthree"));
    const QString empty = profile(ws, "empty.txt", QString());
    const QString plain = profile(ws, "a007.txt", QStringLiteral("Word"));
    const Concordance::Result result = Concordance::find(
        *ws.db, {QStringLiteral("word"), Scope::Form, {plain, odd, empty}, true});
    const QString out = ws.path("Concordance.tsv");
    QVERIFY(Concordance::writeTsv(out, result));
    QFile file(out);
    // Opened without text mode, so line endings are compared exactly as written.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray quotedOdd = "\"" + odd.toUtf8().replace("\"", "\"\"") + "\"";
    // The path and the left context contain quotes, so they are wrapped and their quotes doubled;
    // a leading space alone, as in " three", needs no quoting. The empty text adds no row, and a
    // blank line ends the file.
    QCOMPARE(file.readAll(),
             QByteArray("File\tToken\tLeft\tKeyword\tRight\tLevel\n") + plain.toUtf8()
                 + "\t1\t\tWord\t\t1\n" + quotedOdd
                 + "\t3\t\"one \"\"two\"\" \"\tword\t three\t1\n\n");
    // The workbook's sheet holds the same cells after the left-out first one.
    const TableExport::Sheet sheet = Concordance::sheet(result);
    // One header row and two lines. Row 0 is the header in both forms, so index 1 is the first
    // line in each.
    QCOMPARE(sheet.rows.size(), 3);
    QCOMPARE(sheet.rows.at(1).mid(1), Concordance::rows(result).at(1));
    QCOMPARE(sheet.textColumns.size(), sheet.rows.at(0).size());
}

void TestConcordance::changedSinceProfilingIsNamed()
{
    TestWorkspace ws;
    buildTables(ws, {"cat\n"});
    const QString a = profile(ws, "a.txt", QStringLiteral("the cat sat"));
    const QString b = profile(ws, "b.txt", QStringLiteral("a cat"));
    const Concordance::Request request {QStringLiteral("cat"), Scope::Form, {a, b}, true};
    // Both texts match before the edit, so the line missing afterwards is due to the changed file.
    QCOMPARE(Concordance::find(*ws.db, request).lines.size(), 2);
    // Rewrites the file without profiling it again. The profile still has cat as token 2, where
    // the file now has dog, so the stored offsets no longer fit and a's line is dropped while b's
    // stays.
    ws.writeText("a.txt", QStringLiteral("the dog and the cat sat down"));
    const Concordance::Result result = Concordance::find(*ws.db, request);
    QCOMPARE(result.changed, QStringList {a});
    QCOMPARE(described(result, Concordance::order(result, SortKey::Text)),
             QStringList {"b.txt:2 cat"});
}

void TestConcordance::notProfiledTextsAreNamed()
{
    TestWorkspace ws;
    buildTables(ws, {"cat\n"});
    const QString a = profile(ws, "a.txt", QStringLiteral("cat"));
    // Written to disk but never profiled. Its two matches would make three lines if find read the
    // file directly.
    const QString later = ws.writeText("later.txt", QStringLiteral("cat cat"));
    const Concordance::Result result
        = Concordance::find(*ws.db, {QStringLiteral("cat"), Scope::Form, {later, a}, true});
    QCOMPARE(result.notProfiled, QStringList {later});
    QCOMPARE(result.lines.size(), 1);
}

void TestConcordance::noOccurrences()
{
    TestWorkspace ws;
    buildTables(ws, {"cat\n"});
    const QString a = profile(ws, "a.txt", QStringLiteral("cat"));
    // The word is in neither the list nor the text, so the family scope has to cope without a
    // listed family too.
    for (const Scope scope : {Scope::Form, Scope::Family}) {
        const Concordance::Result result
            = Concordance::find(*ws.db, {QStringLiteral("dog"), scope, {a}, true});
        QVERIFY(result.lines.isEmpty());
        QCOMPARE(Concordance::countText(result.lines.size(), result.textsWithLines()),
                 QStringLiteral("no occurrences"));
    }
    // Checks the thousands separator, and below it the singular of both nouns.
    QCOMPARE(Concordance::countText(1203, 57), QStringLiteral("1,203 occurrences in 57 texts"));
    QCOMPARE(Concordance::countText(1, 1), QStringLiteral("1 occurrence in 1 text"));
}

// Supplies a main with a QCoreApplication, so the test runs without a display. The moc include
// after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestConcordance)
#include "tst_concordance.moc"
