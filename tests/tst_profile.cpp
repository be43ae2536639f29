// SPDX-License-Identifier: GPL-3.0-or-later
#include "CreateLevelColorsTable.h"
#include "CreateLevelListTable.h"
#include "CreateProfileTable.h"
#include "DBManager.h"
#include "FileHashTableManager.h"
#include "GetFileProfile.h"
#include "ProfileRows.h"
#include "RenderingStream.h"
#include "SqliteConnection.h"
#include "TestSupport.h"
#include "TestTables.h"
#include "Tokenizer.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>

namespace {

// One row of the profile table as the tests compare it. The ws member holds the token_ws column,
// the separator that follows the token. The level stays a QVariant, so a NULL level is still
// distinct from level 0.
struct ProfileRow
{
    QString token, token_lc, headword, ws;
    QVariant level;
};

// Reads the rows of one text in file_offset order and ends the test program unless the offsets run
// 0, 1, 2 without a gap. A text with refused rows therefore can't be read with it; those tests
// query the table themselves. An unknown id gives an empty list, on which first() must not be
// called.
QList<ProfileRow> profileRows(SqliteConnection &db, const QVariant &id)
{
    QList<ProfileRow> out;
    qint64 expected = 0;
    for (const Row &r : db.query(QStringLiteral("SELECT * FROM profile WHERE file_id = ? "
                                                "ORDER BY file_offset"),
                                 {id})) {
        // The comparison uses the count before it is raised, so the first row must have offset 0.
        // A duplicate stops the run as well: with offsets 0, 1, 1 the third row is compared with
        // 2.
        if (r[QStringLiteral("file_offset")].toLongLong() != expected++)
            qFatal("offsets are not 0, 1, 2 ...");
        out.append({r[QStringLiteral("token")].toString(), r[QStringLiteral("token_lc")].toString(),
                    r[QStringLiteral("headword")].toString(),
                    r[QStringLiteral("token_ws")].toString(), r[QStringLiteral("level")]});
    }
    return out;
}

// Puts the text together again from tokens and separators. For " go" the rows are an empty token
// with the separator " " and then "go" with an empty one, which joined give " go". A character
// lost between two rows shows up as a difference from the text.
QString joined(const QList<ProfileRow> &rows)
{
    QString text;
    for (const ProfileRow &r : rows)
        text += r.token + r.ws;
    return text;
}

// Leaves out the row at offset 0, which has an empty token and only carries what stands before the
// first real one. Tests with a local variable of the same name have to call this as ::tokens.
QStringList tokens(const QList<ProfileRow> &rows)
{
    QStringList out;
    for (const ProfileRow &r : rows.mid(1))
        out << r.token;
    return out;
}

// Registers the path and stores the text's rows under the id it gets, which is returned for later
// queries. The settings are read from the store at this moment, so a test has to change Settings
// before the call. A refused profile ends the program; tests that expect a refusal call the
// classes directly.
QVariant profileText(TestWorkspace &ws, const QString &path, const QString &text)
{
    DBManager manager(*ws.db);
    const QVariant id = manager.get_user_file_id(path);
    if (!manager.add_file_to_db_profile_table(ProfileSettings::fromStore(), id, text))
        qFatal("profiling refused");
    return id;
}

// Turns rendered entries back into the plain text they show, for comparison with the text that was
// profiled.
QString unescape(QString html)
{
    // The tags go first, while a "<" from the text is still written &lt;. Decoded earlier,
    // "&lt;b&gt;" would become "<b>" and be removed as if it were a tag.
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    // The ampersand is decoded last. The text "&lt;" is rendered as "&amp;lt;"; decoding &amp;
    // first would leave "&lt;", which the next replacement would wrongly turn into "<".
    return html.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

} // namespace

// Follows a text from the tokenizer into the profile table and out again as statistics and
// renderings. Qt Test calls a slot ending in _data to fill the rows for the slot of the same name
// without that ending. Tests start from a workspace of their own, usually filled by buildTables(),
// but Settings and the hash function are static and shared by the whole run.
class TestProfile : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each of its data rows. It takes away the
    // hash function that collidingHashesGetDistinctIds() installs, which would otherwise stay in
    // force for the tests after it.
    void init() { FileHashTableManager::setHashFunction(nullptr); }

    void tokenisingGivesTheTextBack_data();
    void tokenisingGivesTheTextBack();
    void brokenSurrogatePairsAreStillProfiled();
    void defaultDefinitionFindsWhatTheEngineFinds_data();
    void defaultDefinitionFindsWhatTheEngineFinds();
    void unusualTokenDefinitions_data();
    void unusualTokenDefinitions();
    void invalidTokenDefinitionLeavesTablesAlone();
    void matchThatGivesUpIsReported();
    void levelAssignment_data();
    void levelAssignment();
    void leadingRowTakesEmptyFormsHeadword();
    void profilingTwiceKeepsOneSetOfRows();
    void textsAreFoundWhereverTheirRowsLie_data();
    void textsAreFoundWhereverTheirRowsLie();
    void rollbacksForgetRangesOnlyWhenTheyTookRowsBack();
    void viewerInlineDataIsRemoved();
    void collidingHashesGetDistinctIds();
    void registryOperations();
    void coverageAndItemStats();
    void renderingShowsTheTextExactly();
    void renderingOnAWorkerThread();
    void renderingOfAnUnregisteredPath();
    void streamWhileWritingMatchesTheTable_data();
    void streamWhileWritingMatchesTheTable();
    void streamOfARefusedProfileIsIncomplete();
    void fullDatabaseKeepsTheOldRows();
    void refusedRowsAreReported();
    void refusedRowsAmongManyAreSkippedAlone_data();
    void refusedRowsAmongManyAreSkippedAlone();
    void lookupsOnBrokenTablesThrow_data();
    void lookupsOnBrokenTablesThrow();
    void rowSourceYieldsEveryRow_data();
    void rowSourceYieldsEveryRow();
    void bothBindingsStoreTheSameBytes_data();
    void bothBindingsStoreTheSameBytes();
};

// Gives texts with the tokens expected under the default definition, runs of letters. Separators
// aren't listed, since the test checks them by joining the rows. A text without tokens has an
// empty list here although its leading row is still stored.
void TestProfile::tokenisingGivesTheTextBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("tokens");
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("digits only") << QStringLiteral("1984 2001\n") << QStringList();
    // The two blanks have no token before them, so they are the separator of the leading row.
    QTest::newRow("two blanks first") << QStringLiteral("  word") << QStringList {"word"};
    QTest::newRow("apostrophe") << QStringLiteral("don't") << QStringList {"don", "t"};
    QTest::newRow("CR LF and tabs")
        << QStringLiteral("One\ttwo\r\n\r\nthree.\r\n") << QStringList {"One", "two", "three"};
    // Digits belong to separators: the rows are "" with "", "abc" with "123", "def" with " 4" and
    // "x" with "4".
    QTest::newRow("digits inside")
        << QStringLiteral("abc123def 4x4") << QStringList {"abc", "def", "x"};
    QTest::newRow("emoji") << QStringLiteral("I 😀 love 👍🏽 it")
                           << QStringList {"I", "love", "it"};
    // \p{L} leaves out combining marks: a decomposed é splits the word.
    QTest::newRow("combining accent")
        << QStringLiteral("cafe\u0301 naïve") << QStringList {"cafe", "naïve"};
    QTest::newRow("non-Latin scripts")
        << QStringLiteral("Привет, мир! 東京 ελληνικά עברית")
        << QStringList {"Привет", "мир", "東京", "ελληνικά", "עברית"};
    QTest::newRow("supplementary letters") << QStringLiteral("𝒜𝒷𝒸 x") << QStringList {"𝒜𝒷𝒸", "x"};
    QTest::newRow("markup-like text") << QStringLiteral("<b>bold</b> &amp; more")
                                      << QStringList {"b", "bold", "b", "amp", "more"};
    QTest::newRow("upper case beyond ASCII")
        << QStringLiteral("ÉTÉ Straße ΣΟΦΙΑ") << QStringList {"ÉTÉ", "Straße", "ΣΟΦΙΑ"};
    // A long text's rows are bound a million characters of UTF-8 at a time.
    constexpr int window = 1 << 20;
    // The "a" and the blanks fill window - 1 positions, so the high surrogate of 𝒜 is the last
    // unit of the first stretch and the low one the first unit of the next. The same holds in
    // UTF-8, where its four bytes cross the edge. Cutting there would break the character.
    QTest::newRow("a pair on the edge of a stretch")
        << QStringLiteral("a") + QString(window - 2, QLatin1Char(' ')) + QStringLiteral("𝒜 b")
        << QStringList {"a", "𝒜", "b"};
    // U+2014 takes one UTF-16 unit but three bytes of UTF-8, so this one separator is over three
    // million bytes long. The word after it mixes characters of two and four bytes, which shows
    // whether positions in the two encodings still agree after such a stretch.
    QTest::newRow("a separator longer than a stretch")
        << QStringLiteral("x ") + QString(window + 7, QChar(0x2014)) + QStringLiteral(" é𝒜 end")
        << QStringList {"x", "é𝒜", "end"};
    // Five UTF-16 units a word make 2 * 1048576 / 5 + 3 = 419433 words, or 2097165 units, just
    // past two whole windows. In UTF-8 a word with its blank takes six bytes, so the edges fall at
    // other places within the words.
    const int words = 2 * window / 5 + 3;
    QTest::newRow("many stretches of words")
        << QStringLiteral("wörd ").repeated(words)
        << QStringList(QVector<QString>(words, QStringLiteral("wörd")).toList());
}

// Stores the text with no level lists and reads it back. The joined rows prove that nothing is
// lost or doubled, the token list that the cuts are in the right places.
void TestProfile::tokenisingGivesTheTextBack()
{
    QFETCH(QString, text);
    QFETCH(QStringList, tokens);
    TestWorkspace ws;
    buildTables(ws, {});
    const QVariant id = profileText(ws, ws.path("t.txt"), text);
    const auto rows = profileRows(*ws.db, id);
    QCOMPARE(joined(rows), text);
    // The fetched list hides the helper function of the same name, hence the leading colons.
    QCOMPARE(::tokens(rows), tokens);
    QCOMPARE(rows.first().token, QString());
    // The leading row has level -1, which keeps it apart from the levels of real tokens, counted
    // from 0.
    QCOMPARE(rows.first().level.toInt(), -1);
    // With no list to supply a headword, a token's headword is its own lower-case form. This also
    // covers letters beyond ASCII, such as "ÉTÉ" giving "été".
    for (const ProfileRow &r : rows.mid(1)) {
        QCOMPARE(r.token_lc, r.token.toLower());
        QCOMPARE(r.headword, r.token_lc);
    }
}

void TestProfile::brokenSurrogatePairsAreStillProfiled()
{
    // Text typed or pasted into the editor can hold a lone surrogate.
    TestWorkspace ws;
    buildTables(ws, {"cat\n"});
    // The lone surrogate stands between two blanks, so it belongs to the separator after "sat" and
    // must not keep the following "cat" from being found.
    const QString text = QStringLiteral("Cat sat ") + QChar(0xD800) + QStringLiteral(" cat.");
    const QVariant id = profileText(ws, ws.path("t.txt"), text);
    const auto rows = profileRows(*ws.db, id);
    // The tokens around it are found as in any text.
    QCOMPARE(::tokens(rows), (QStringList {"Cat", "sat", "cat"}));
    // Row 0 is the leading row, so these are "Cat" and "cat". Equal levels show that the word
    // after the surrogate is looked up just like the one before it.
    QCOMPARE(rows.at(1).level, rows.at(3).level);
}

void TestProfile::defaultDefinitionFindsWhatTheEngineFinds_data()
{
    QTest::addColumn<QString>("text");
    // Every character there is, surrogates aside, one after the other (runs
    // of letters of all scripts) and each alone between blanks.
    QString together;
    QString apart;
    for (uint c = 0; c < 0x110000; ++c) {
        // Surrogate code points aren't characters on their own, and two of them side by side in
        // the long string could join into a pair. They get a row of their own below.
        if (QChar::isSurrogate(c))
            continue;
        // A code point above 0xFFFF becomes two UTF-16 units here, so the spans compared later
        // also check that lengths are counted in units and not in characters.
        const QString character = QString::fromUcs4(&c, 1);
        together += character;
        // The blank ends each run after one character, so a wrong answer for a single letter can't
        // hide inside a longer run, as it could in the other string.
        apart += character + QLatin1Char(' ');
    }
    QTest::newRow("every character together") << together;
    QTest::newRow("every character apart") << apart;
    // Next to each other in this order the two units form the letter 𝒜 (U+1D49C); in any other
    // position they are lone. The row below has one such real pair, in "c " + high + low, among
    // lone ones before, inside and after words.
    const QString high(QChar(0xD835));
    const QString low(QChar(0xDC9C));
    QTest::newRow("lone surrogates in and between words") << high + QStringLiteral("ab") + low
            + QStringLiteral("c ") + high + low + high + QStringLiteral("x") + low + low
            + QStringLiteral("é") + high;
    QTest::newRow("empty") << QString();
    // The superscript two is a number and the dash is punctuation, so neither is a letter and no
    // token is expected.
    QTest::newRow("no letters") << QStringLiteral(" 1,2 \t\u00b2\u2014 ");
}

// The default definition's tokens are found without the regular expression
// engine, from what it says of each character: they are the engine's.
void TestProfile::defaultDefinitionFindsWhatTheEngineFinds()
{
    QFETCH(QString, text);
    // This is the default definition character for character. The other tokenizer gets a different
    // spelling with the same meaning, so a difference in spans points to the shortcut and not to
    // the definition.
    const Tokenizer fast(QStringLiteral("[\\p{L}]+"));
    // The same expression, written otherwise: the engine finds these.
    const Tokenizer engine(QStringLiteral("(?:[\\p{L}]+)"));
    // Collects start and length of the matches until next() returns false. Only then is gaveUp()
    // read, as the search may give up at any point before its end.
    const auto spans = [&text](const Tokenizer &tokenizer, bool &gaveUp) {
        QVector<QPair<int, int>> out;
        Tokenizer::Matches found = tokenizer.matches(text);
        Tokenizer::Span span {};
        while (found.next(span))
            out.append({span.start, span.length});
        gaveUp = found.gaveUp();
        return out;
    };
    // Both flags start as true, so the check below passes only when the lambda has really stored a
    // false in each.
    bool fastGaveUp = true;
    bool engineGaveUp = true;
    const auto fastSpans = spans(fast, fastGaveUp);
    QCOMPARE(fastSpans, spans(engine, engineGaveUp));
    QVERIFY(!fastGaveUp && !engineGaveUp);
    // Two empty lists are equal too. This check makes sure the comparison was about something in
    // the rows that do contain letters.
    if (!text.isEmpty() && QByteArray(QTest::currentDataTag()) != "no letters")
        QVERIFY(!fastSpans.isEmpty());
}

// Definitions that a tokenizer can easily get wrong: empty matches, groups and references of their
// own, and character classes wider than letters.
void TestProfile::unusualTokenDefinitions_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("tokens");
    // The star also matches zero characters, for instance at the comma. Such matches must neither
    // become tokens nor stop the search from moving on to "c".
    QTest::newRow("can match empty text")
        << QStringLiteral("[a-z]*") << QStringLiteral("ab, c") << QStringList {"ab", "c"};
    // The token is the whole match, not one of its groups. A single "c" is too short for the
    // expression and goes into the separator " c " after "ab".
    QTest::newRow("own capturing groups")
        << QStringLiteral("(\\w)(\\w+)") << QStringLiteral("ab c def") << QStringList {"ab", "def"};
    // The reference has to keep pointing at the definition's own first group; another capturing
    // group put around it would shift the numbers. In "aab bb c" the third letter is left over and
    // joins the separator "b ".
    QTest::newRow("back reference to its own group")
        << QStringLiteral("(\\w)\\1") << QStringLiteral("aab bb c") << QStringList {"aa", "bb"};
    QTest::newRow("apostrophes inside words")
        << QStringLiteral("[\\p{L}']+") << QStringLiteral("don't 'x")
        << QStringList {"don't", "'x"};
    // The word class has to follow Unicode, or "été" would be cut down to "t". It also takes
    // digits, so "42" is a token here, unlike under the default definition.
    QTest::newRow("unicode word class")
        << QStringLiteral("\\w+") << QStringLiteral("été 42") << QStringList {"été", "42"};
}

void TestProfile::unusualTokenDefinitions()
{
    QFETCH(QString, definition);
    QFETCH(QString, text);
    QFETCH(QStringList, tokens);
    TestWorkspace ws;
    buildTables(ws, {});
    // Set before profileText(), which takes its settings from the store when it is called.
    Settings::TOKEN_DEFINITION = definition;
    const auto rows = profileRows(*ws.db, profileText(ws, ws.path("t.txt"), text));
    // What the definition passes over must still be in the table as part of a separator, so the
    // text comes back whole under each definition.
    QCOMPARE(joined(rows), text);
    QCOMPARE(::tokens(rows), tokens);
}

// A definition that doesn't compile must be refused before the old rows are touched. The refusal
// comes back in the returned outcome, not as an exception.
void TestProfile::invalidTokenDefinitionLeavesTablesAlone()
{
    TestWorkspace ws;
    buildTables(ws, {"cat\n"});
    const QString path = ws.path("t.txt");
    const QVariant id = profileText(ws, path, QStringLiteral("a cat"));

    // The bracket is never closed, which PCRE2 rejects when the expression is compiled.
    Settings::TOKEN_DEFINITION = QStringLiteral("[\\p{L}+");
    // Called on CreateProfileTable and not through profileText(), which would end the program on a
    // refusal. The outcome returned here also gives access to the error text and the warnings.
    const Outcome profiled = CreateProfileTable(*ws.db).add_file_to_db_profile_table(
        ProfileSettings::fromStore(), id, QStringLiteral("other words here"));
    QVERIFY(!profiled);
    QCOMPARE(profiled.warnings, QStringList());
    const QString text = profiled.error;
    // The message has to quote the definition as the user wrote it and to carry the engine's
    // reason, which speaks of a missing bracket.
    QVERIFY2(text.contains(QStringLiteral("\"[\\p{L}+\""))
                 && text.contains(QStringLiteral("missing")),
             qPrintable(text));
    QCOMPARE(joined(profileRows(*ws.db, id)), QStringLiteral("a cat"));
}

// A search that gives up half way is no failure: the profile is stored with what was found so far,
// and one warning names the text.
void TestProfile::matchThatGivesUpIsReported()
{
    TestWorkspace ws;
    buildTables(ws, {});
    // Catastrophic backtracking on the run of a's reaches PCRE2's match limit.
    Settings::TOKEN_DEFINITION = QStringLiteral("(a+)+b|cat");
    // The "ab" in the final "cab" would match the first alternative. That only "cat" is expected
    // below shows that the search isn't taken up again after the long run.
    const QString text = QStringLiteral("cat ") + QString(5000, 'a') + QStringLiteral(" cab");
    const QVariant id = DBManager(*ws.db).get_user_file_id(ws.path("t.txt"));
    const Outcome profiled = CreateProfileTable(*ws.db).add_file_to_db_profile_table(
        ProfileSettings::fromStore(), id, text);
    QVERIFY(profiled);
    QCOMPARE(profiled.warnings.size(), 1);
    const QString warning = profiled.warnings.first();
    QVERIFY2(warning.contains(QStringLiteral("gave up on ")
                              + QDir::toNativeSeparators(ws.path("t.txt"))),
             qPrintable(warning));
    // What was found before is kept.
    QCOMPARE(::tokens(profileRows(*ws.db, id)), QStringList {"cat"});
}

// Each byte array is one level list with a family per line, its forms separated by tabs and the
// headword first. With N lists the levels are 0 to N-1, words to ignore get N and words found
// nowhere N+1. Two lists thus give 2 for ignored words and 3 for "Swam".
void TestProfile::levelAssignment_data()
{
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<QList<QByteArray>>("lists");
    QTest::addColumn<QStringList>("ignore");
    QTest::addColumn<QString>("text");
    // token:level:headword per token; off-list is N+1 with the lower-cased token.
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("families and off-list")
        << true << QList<QByteArray> {"run\truns\tran\n", "walk\twalked\n"} << QStringList()
        << QStringLiteral("Ran, walked. Swam RUNS")
        << QStringList {"Ran:0:run", "walked:1:walk", "Swam:3:swam", "RUNS:0:run"};
    // SQLite's NOCASE treats only A to Z and a to z as equal. "run" therefore finds the entry
    // "Run" even with case kept, while "éclair" doesn't find "Éclair". Both spellings of that word
    // end up off-list, at level 1 + 1 = 2 with the lower-case form as headword.
    QTest::newRow("case kept: NOCASE folds ASCII only")
        << false << QList<QByteArray> {"Run\nÉclair\n"} << QStringList()
        << QStringLiteral("run Run Éclair éclair")
        << QStringList {"run:0:Run", "Run:0:Run", "Éclair:2:éclair", "éclair:2:éclair"};
    // "set" is in both lists and gets level 1 from the second. "sets" is only in the first and
    // keeps level 0, so the choice is made for each form and not for the family.
    QTest::newRow("a later list wins")
        << true << QList<QByteArray> {"set\tsets\n", "set\tsetting\n"} << QStringList()
        << QStringLiteral("set sets") << QStringList {"set:1:set", "sets:0:set"};
    // Both words stand in a list as well as in the ignore set, and get the ignore level 2 rather
    // than 0 or 1.
    QTest::newRow("the ignore set wins over every list")
        << true << QList<QByteArray> {"the\n", "um\n"} << QStringList {"the", "um"}
        << QStringLiteral("The um") << QStringList {"The:2:the", "um:2:um"};
    // The headword is the ignore word as it was written, "The", not the token's lower-case form.
    // This tells an ignored word from an off-list one.
    QTest::newRow("ignore word in capitals still catches the token")
        << false << QList<QByteArray> {"the\n"} << QStringList {"The"} << QStringLiteral("the")
        << QStringList {"the:1:The"};
    // With N = 0 the ignore level moves down to 0 and the off-list level to 1.
    QTest::newRow("no level lists")
        << true << QList<QByteArray>() << QStringList {"um"} << QStringLiteral("um yes")
        << QStringList {"um:0:um", "yes:1:yes"};
}

// Compares token, level and headword of the stored rows in one string per token, so that a failure
// shows the three together.
void TestProfile::levelAssignment()
{
    QFETCH(bool, ignoreCase);
    QFETCH(QList<QByteArray>, lists);
    QFETCH(QStringList, ignore);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    TestWorkspace ws;
    // Put in place before the tables are built, so that lists and text are handled under the same
    // setting.
    Settings::IGNORE_CASE = ignoreCase;
    buildTables(ws, lists, QSet<QString>(ignore.begin(), ignore.end()));
    const auto rows = profileRows(*ws.db, profileText(ws, ws.path("t.txt"), text));
    QStringList got;
    for (const ProfileRow &r : rows.mid(1))
        got << QStringLiteral("%1:%2:%3").arg(r.token, r.level.toString(), r.headword);
    QCOMPARE(got, expected);
    QCOMPARE(rows.first().level.toInt(), -1);
    // The lower-case column is filled whether or not case is ignored.
    QCOMPARE(rows.at(1).token_lc, rows.at(1).token.toLower());
}

void TestProfile::leadingRowTakesEmptyFormsHeadword()
{
    TestWorkspace ws;
    // The line starts with a tab, so the family's headword is empty and the empty form itself has
    // an entry at level 0. The leading row's token is empty as well and could match it.
    buildTables(ws, {"\tgo\n"});
    const auto rows = profileRows(*ws.db, profileText(ws, ws.path("t.txt"), QStringLiteral(" go")));
    // Even with that entry in the tables the leading row must stay at -1. At level 0 it would
    // count as a token of the first list.
    QCOMPARE(rows.first().level.toInt(), -1);
    QCOMPARE(rows.first().headword, QString());
    QCOMPARE(rows.at(1).level.toInt(), 0);
}

// The same path gives the same id, and a new profile replaces the rows stored under it.
void TestProfile::profilingTwiceKeepsOneSetOfRows()
{
    TestWorkspace ws;
    buildTables(ws, {"cat\n"});
    const QString path = ws.path("t.txt");
    const QVariant first = profileText(ws, path, QStringLiteral("a cat sat"));
    const QVariant second = profileText(ws, path, QStringLiteral("a cat"));
    QCOMPARE(first, second);
    // Two tokens and the leading row. Had the first profile's rows stayed, there would be 4 + 3 =
    // 7.
    QCOMPARE(ws.db->scalar("SELECT COUNT(*) FROM profile").toInt(), 3);
    QCOMPARE(ws.db->scalar("SELECT COUNT(*) FROM file_ids").toInt(), 1);
    // The name is stored without folder and ending.
    QCOMPARE(ws.db->scalar("SELECT file_name FROM file_ids").toString(), QStringLiteral("t"));
}

void TestProfile::textsAreFoundWhereverTheirRowsLie_data()
{
    // Either empty, one of the words "rollback" and "savepoint", for which the test runs code of
    // its own, or an SQL statement to execute as it stands.
    QTest::addColumn<QString>("meddling");
    QTest::newRow("rows of the texts only") << QString();
    // Rows of the first text written by another statement, after the
    // second text's rows: outside the range its profile took.
    QTest::newRow("rows written by another statement")
        << "INSERT INTO profile SELECT token, token_lc, pos, headword, file_id, file_offset + 3, "
           "level, token_ws FROM profile WHERE file_id = (SELECT file_id FROM file_ids "
           "WHERE file_name = 'a') AND file_offset > 0";
    // A rolled-back profile of the first text brings its old rows back.
    QTest::newRow("a profile rolled back") << "rollback";
    QTest::newRow("a profile rolled back to a savepoint") << "savepoint";
}

// The connection notes a range of rowids for the rows of a text. Statistics, a new profile and a
// deletion must reach the right rows also when that range doesn't cover them, or no longer does.
void TestProfile::textsAreFoundWhereverTheirRowsLie()
{
    QFETCH(QString, meddling);
    TestWorkspace ws;
    buildTables(ws, {"cat\n"});
    const QString a = ws.path("a.txt");
    const QString b = ws.path("b.txt");
    const QVariant idA = profileText(ws, a, QStringLiteral("cat dog cat"));
    // Profiled second, so that this text's rows lie behind those of the first one and anything
    // added later for the first lies beyond both.
    profileText(ws, b, QStringLiteral("bird cat"));
    qint64 expected = 3;
    if (meddling == QLatin1String("rollback")) {
        // The transaction is never committed, so leaving the block takes the new profile back and
        // restores the three old tokens.
        Transaction outer(*ws.db);
        profileText(ws, a, QStringLiteral("one two three four five"));
    } else if (meddling == QLatin1String("savepoint")) {
        // Here only the inner transaction is taken back. The outer one is committed, so the
        // profile is undone without the whole transaction ending in a rollback.
        Transaction outer(*ws.db);
        {
            Transaction inner(*ws.db);
            profileText(ws, a, QStringLiteral("one two three four five"));
        }
        outer.commit();
    } else if (!meddling.isEmpty()) {
        ws.db->exec(meddling);
        // The statement copies offsets 1 to 3 to 4 to 6, so the text now counts 3 + 3 tokens.
        expected = 6;
    }
    CreateProfileTable profile(*ws.db);
    QCOMPARE(
        profile.get_item_stats(ProfileSettings::fromStore(), a, QStringLiteral("cat")).total_tokens,
        expected);
    QCOMPARE(
        profile.get_item_stats(ProfileSettings::fromStore(), b, QStringLiteral("cat")).total_tokens,
        qint64(2));
    // Two of the three tokens are "cat". With the copied rows it is four of six, the same share,
    // so one expected value serves all cases.
    QCOMPARE(profile.get_coverage_stats(ProfileSettings::fromStore(), a).coverage.value(0),
             2.0 / 3 * 100);
    // Profiled again, the text keeps no row of before, wherever they were.
    profileText(ws, a, QStringLiteral("sun"));
    // The leading row and "sun". The count goes over the whole table by file id and would show old
    // rows left outside the noted range.
    QCOMPARE(ws.db->scalar("SELECT COUNT(*) FROM profile WHERE file_id = ?", {idA}).toInt(), 2);
    QCOMPARE(profile.get_item_stats(ProfileSettings::fromStore(), a, QStringLiteral("sun")).count,
             qint64(1));
    profile.delete_entry_from_profile_table(idA);
    QCOMPARE(ws.db->scalar("SELECT COUNT(*) FROM profile WHERE file_id = ?", {idA}).toInt(), 0);
    // What remains are the three rows of the second text: the leading row, "bird" and "cat". A
    // deletion by too wide a range would have taken some of them.
    QCOMPARE(ws.db->scalar("SELECT COUNT(*) FROM profile").toInt(), 3);
    QCOMPARE(profile.get_item_stats(ProfileSettings::fromStore(), b, QStringLiteral("bird")).count,
             qint64(1));
}

// A noted range may be kept only while the rows can't have moved. A rollback that brings rows of
// the profile table back has to drop it; one that concerns other tables doesn't.
void TestProfile::rollbacksForgetRangesOnlyWhenTheyTookRowsBack()
{
    TestWorkspace ws;
    buildTables(ws, {"cat\n"});
    const QVariant id = profileText(ws, ws.path("a.txt"), QStringLiteral("cat dog"));
    // This is the connection's own method, which returns the noted range if there is one, not the
    // helper at the top that reads the rows.
    QVERIFY(ws.db->profileRows(id));
    {
        // An update of other tables that is stopped takes no row of the texts back.
        Transaction outer(*ws.db);
        ws.db->exec("CREATE TABLE other (x)");
        // Neither transaction is committed. The inner one, made last, is destroyed first, so its
        // rollback is followed by that of the outer one.
        Transaction inner(*ws.db);
        ws.db->exec("INSERT INTO other VALUES (1)");
    }
    QVERIFY(ws.db->profileRows(id));
    {
        Transaction outer(*ws.db);
        // Deletes the row of "dog". The rollback at the end of the block puts it back, and after
        // that the noted range may not be relied on.
        ws.db->exec("DELETE FROM profile WHERE file_offset = 2");
    }
    QVERIFY(!ws.db->profileRows(id));
    // Without a range the rows still have to be found, only by another way.
    QCOMPARE(CreateProfileTable(*ws.db)
                 .get_item_stats(ProfileSettings::fromStore(), ws.path("a.txt"), "dog")
                 .count,
             qint64(1));
    // The table made anew knows its rows again.
    CreateProfileTable(*ws.db).initialize_table();
    // A text without rows in a new table has a known, empty range that ends at -1. The fallback
    // ends at 1, so a range that isn't noted at all fails the comparison too.
    QCOMPARE(ws.db->profileRows(id).value_or(SqliteConnection::RowRange {1, 1}).last, qint64(-1));
}

// Typed text is registered under a fixed path that serves as its file id and file name as well.
// Its rows and its registry entry have to go together, without touching texts from files.
void TestProfile::viewerInlineDataIsRemoved()
{
    TestWorkspace ws;
    buildTables(ws, {});
    const QString inlinePath = FileHashTableManager::viewerInlineData();
    const QVariant id = profileText(ws, inlinePath, QStringLiteral("typed text"));
    QCOMPARE(id.toString(), inlinePath);
    QCOMPARE(ws.db->scalar("SELECT file_id FROM file_ids").toString(), inlinePath);
    QCOMPARE(ws.db->scalar("SELECT file_name FROM file_ids").toString(), inlinePath);
    // The leading row, "typed" and "text".
    QCOMPARE(ws.db->scalar("SELECT COUNT(*) FROM profile WHERE file_id = ?", {inlinePath}).toInt(),
             3);

    DBManager manager(*ws.db);
    manager.remove_viewer_inline_data();
    profileText(ws, ws.path("t.txt"), QStringLiteral("from disk"));
    QCOMPARE(ws.db->scalar("SELECT COUNT(*) FROM profile WHERE file_id = ?", {inlinePath}).toInt(),
             0);
    QCOMPARE(
        ws.db->scalar("SELECT COUNT(*) FROM file_ids WHERE file_path = ?", {inlinePath}).toInt(),
        0);
    // Only the three rows of "from disk" are left, so the typed text left nothing under another id
    // either.
    QCOMPARE(ws.db->scalar("SELECT COUNT(*) FROM profile").toInt(), 3);
}

void TestProfile::collidingHashesGetDistinctIds()
{
    // Gives each path the same hash. Only the first can keep 42 as its id; the second must get
    // another one, or the two texts would share their rows.
    FileHashTableManager::setHashFunction([](const QString &) { return qint64(42); });
    TestWorkspace ws;
    buildTables(ws, {});
    const QVariant a = profileText(ws, ws.path("a.txt"), QStringLiteral("alpha"));
    const QVariant b = profileText(ws, ws.path("b.txt"), QStringLiteral("beta gamma"));
    QVERIFY(a != b);
    QCOMPARE(a.toLongLong(), qint64(42));
    // Asking again for a path that already has an id must give the same one, whatever collided
    // with it later.
    QCOMPARE(FileHashTableManager::idForPath(ws.path("a.txt")), a);
    QCOMPARE(joined(profileRows(*ws.db, a)), QStringLiteral("alpha"));
    QCOMPARE(joined(profileRows(*ws.db, b)), QStringLiteral("beta gamma"));
    // The largest value a qint64 can hold. Resolving the collision by simply adding one would
    // overflow, so this checks that a free id is found at the upper end too.
    FileHashTableManager::setHashFunction(
        [](const QString &) { return std::numeric_limits<qint64>::max(); });
    const QVariant x = FileHashTableManager::idForPath(QStringLiteral("/x"));
    const QVariant y = FileHashTableManager::idForPath(QStringLiteral("/y"));
    QVERIFY(x != y);
}

// Goes through the registry's life in order: no table yet, filled from the target paths, single
// entries deleted, emptied.
void TestProfile::registryOperations()
{
    TestWorkspace ws;
    FileHashTableManager registry(*ws.db);
    // A lookup on a missing table is no value, not an error.
    QCOMPARE(registry.get_existing_file_id(QStringLiteral("/a.txt")), std::nullopt);

    Settings::TARGET_FILES_PATHS
        = QStringList {QStringLiteral("/texts/a.b.txt"), QStringLiteral("/texts/.hidden")};
    // Makes the table and registers the target files taken from Settings, which therefore have to
    // be set before.
    registry.start();
    const Rows pairs = registry.get_file_file_id_pairs();
    QCOMPARE(pairs.size(), 2);
    QCOMPARE(pairs[0].keys(), (QStringList {"file_path", "file_id"}));
    QCOMPARE(pairs[0][QStringLiteral("file_path")].toString(), QStringLiteral("/texts/a.b.txt"));
    // Only the last ending is cut off, so "a.b.txt" becomes "a.b".
    QCOMPARE(
        ws.db->query("SELECT file_name FROM file_ids")[0][QStringLiteral("file_name")].toString(),
        QStringLiteral("a.b"));
    // The dot at the start doesn't begin an ending. Cutting there would leave an empty name, so
    // ".hidden" is kept whole.
    QCOMPARE(
        ws.db->query("SELECT file_name FROM file_ids")[1][QStringLiteral("file_name")].toString(),
        QStringLiteral(".hidden"));
    QCOMPARE(*registry.get_file_id(QStringLiteral("/texts/a.b.txt")),
             FileHashTableManager::idForPath(QStringLiteral("/texts/a.b.txt")));

    // A path that was never registered is passed over, and the known one in the same call is still
    // deleted.
    registry.delete_entries({QStringLiteral("/texts/a.b.txt"), QStringLiteral("/never/seen")});
    QCOMPARE(registry.get_file_file_id_pairs().size(), 1);
    registry.initialize_table();
    QCOMPARE(registry.get_file_file_id_pairs().size(), 0);
}

// Two lists and an ignore set give the levels 0, 1, 2 and 3. The text has six tokens, and the
// leading row must not be counted as a seventh.
void TestProfile::coverageAndItemStats()
{
    TestWorkspace ws;
    buildTables(ws, {"cat\tcats\n", "dog\n"}, {QStringLiteral("um")});
    const QString path = ws.path("t.txt");
    profileText(ws, path, QStringLiteral("Cat cats um dog zebra Zebra"));
    CreateProfileTable profile(*ws.db);

    const CoverageStats stats = profile.get_coverage_stats(ProfileSettings::fromStore(), path);
    QCOMPARE(stats.coverage.keys(), (QList<int> {0, 1, 2, 3}));
    // Level 0 has "Cat" and "cats", level 3 "zebra" and "Zebra": two of six each. The values are
    // percentages, hence the factor of 100.
    QCOMPARE(stats.coverage.value(0), 2.0 / 6 * 100);
    QCOMPARE(stats.coverage.value(3), 2.0 / 6 * 100);
    QStringList rows;
    for (const Row &r : stats.rows)
        rows << QStringLiteral("%1 %2 %3")
                    .arg(r[QStringLiteral("level")].toString(),
                         r[QStringLiteral("token")].toString(),
                         r[QStringLiteral("token_count")].toString());
    // With case ignored the two spellings of "zebra" are counted as one item. The rows come by
    // level, and by token within a level.
    QCOMPARE(rows, (QStringList {"0 cat 1", "0 cats 1", "1 dog 1", "2 um 1", "3 zebra 2"}));

    ItemStats item
        = profile.get_item_stats(ProfileSettings::fromStore(), path, QStringLiteral("zebra"));
    QCOMPARE(item.total_tokens, qint64(6));
    QCOMPARE(item.count, qint64(2));
    QCOMPARE(item.level, std::optional<int>(3));
    item = profile.get_item_stats(ProfileSettings::fromStore(), path, QStringLiteral("absent"));
    QCOMPARE(item.count, qint64(0));
    // A word that isn't in the text has no level, which is different from the off-list level 3 of
    // a word that is in it but in no list.
    QCOMPARE(item.level, std::nullopt);
    // This looks the word up in the level lists, without a text. A word in none of them has no
    // value here, not the off-list level.
    QCOMPARE(profile.get_item_level(ProfileSettings::fromStore(), QStringLiteral("um")),
             std::optional<int>(2));
    QCOMPARE(profile.get_item_level(ProfileSettings::fromStore(), QStringLiteral("absent")),
             std::nullopt);

    // The token column follows IGNORE_CASE.
    Settings::IGNORE_CASE = false;
    // With case kept only the one token spelt "Zebra" counts, so the same rows give 1 instead of 2
    // without being stored again.
    QCOMPARE(
        profile.get_item_stats(ProfileSettings::fromStore(), path, QStringLiteral("Zebra")).count,
        qint64(1));
    // Put back because the setting is static: the checks below and later tests would otherwise run
    // with case kept.
    Settings::IGNORE_CASE = true;

    // Unregistered paths and empty texts give nothing.
    QVERIFY(profile.get_coverage_stats(ProfileSettings::fromStore(), ws.path("other.txt"))
                .coverage.isEmpty());
    QCOMPARE(profile.get_item_stats(ProfileSettings::fromStore(), ws.path("other.txt"), "cat")
                 .total_tokens,
             qint64(0));
    const QString empty = ws.path("empty.txt");
    // An empty text is registered and has its leading row, but no tokens to take a share of. The
    // result is empty and no division by zero occurs.
    profileText(ws, empty, QString());
    const CoverageStats none = profile.get_coverage_stats(ProfileSettings::fromStore(), empty);
    QVERIFY(none.coverage.isEmpty());
    QVERIFY(none.rows.isEmpty());

    DBManager manager(*ws.db);
    // With two lists and the ignore level at 2, off-list words are at 3.
    QCOMPARE(manager.get_out_list_id(), std::optional<int>(3));
    QCOMPARE(manager.get_item_level(ProfileSettings::fromStore(), QStringLiteral("dog")),
             std::optional<int>(1));
}

// The text has tags, an entity and bare special characters of its own. They have to appear as
// characters, so that removing the renderer's tags and decoding gives back the same text.
void TestProfile::renderingShowsTheTextExactly()
{
    TestWorkspace ws;
    buildTables(ws, {"bold\n"});
    const QString text = QStringLiteral("  <b>bold</b> &amp; Tom & Jerry > x\r\n\t42");
    const QString path = ws.path("t.txt");
    profileText(ws, path, text);

    GetFileProfile renderer(*ws.db);
    QSignalSpy results(&renderer, &GetFileProfile::signalResults);
    renderer.start(path);
    // The renderer lives in this thread, so start() has sent its signal by the time it returns and
    // no event loop is needed.
    QCOMPARE(results.count(), 1);
    const Rows rows = results.first().first().value<Rendering>().rows();
    QString html;
    for (const Row &r : rows) {
        QCOMPARE(r.keys(), QStringList {"entry"});
        html += r[QStringLiteral("entry")].toString();
    }
    QCOMPARE(unescape(html), text);
    QVERIFY(!html.contains(QStringLiteral("<b>")));
    // The entry of the leading row is its escaped separator without a tag around it. "b" is in no
    // list and black, whereas "bold" below gets the colour of level 0.
    QVERIFY(html.startsWith(QStringLiteral("  &lt;<span style=\"color:black\">b</span>&gt;")));
    QVERIFY(html.contains(QStringLiteral("<span style=\"color:#000001\">bold</span>")));

    // A receiver that laid the text out already is sent no entries; one
    // that could not is sent them all.
    for (const bool laidOut : {true, false}) {
        // The return value tells the renderer whether the receiver has laid the text out already.
        // The results signal is sent in both cases, with an empty rendering when it is true.
        renderer.beforeRender = [laidOut] { return laidOut; };
        renderer.start(path);
        QCOMPARE(results.last().first().value<Rendering>().size(), laidOut ? 0 : rows.size());
    }
}

// The renderer works in another thread on the same connection, and its result reaches this thread
// through the event loop. The 4000 tokens make it more than a trivial entry or two.
void TestProfile::renderingOnAWorkerThread()
{
    TestWorkspace ws;
    buildTables(ws, {"one\n"});
    const QString path = ws.path("t.txt");
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("one two, ");
    profileText(ws, path, text);

    QThread thread;
    // Made without a parent, since an object with one can't be moved to another thread. The
    // finished signal below takes care of deleting it.
    auto *renderer = new GetFileProfile(*ws.db);
    renderer->moveToThread(&thread);
    QString html;
    // The test object as context makes the lambda run in this thread, through a queued call. So
    // html is touched by one thread only and needs no lock.
    QObject::connect(renderer, &GetFileProfile::signalResults, this, [&html](const QVariant &v) {
        for (const Row &r : v.value<Rendering>().rows())
            html += r[QStringLiteral("entry")].toString();
    });
    // With the renderer as context the call to start() runs in the worker thread. Calling it
    // directly here would render in the test's own thread.
    QObject::connect(&thread, &QThread::started, renderer,
                     [renderer, path] { renderer->start(path); });
    QObject::connect(renderer, &GetFileProfile::signalFinished, &thread, &QThread::quit);
    QObject::connect(&thread, &QThread::finished, renderer, &QObject::deleteLater);
    // Set up before the thread starts, so that even a very quick end can't be missed.
    QSignalSpy done(&thread, &QThread::finished);
    thread.start();
    QVERIFY(done.wait(20000));
    // Checked repeatedly while events are processed, in case the queued results are delivered only
    // after the signal that ended the wait.
    QTRY_COMPARE(unescape(html), text);
}

// A path without an entry gives no results, but progress still reaches 100 and the finished signal
// is sent once. A thread that quits on that signal, as above, would otherwise run on.
void TestProfile::renderingOfAnUnregisteredPath()
{
    TestWorkspace ws;
    buildTables(ws, {});
    GetFileProfile renderer(*ws.db);
    QSignalSpy results(&renderer, &GetFileProfile::signalResults);
    QSignalSpy progress(&renderer, &GetFileProfile::signalProgress);
    QSignalSpy finished(&renderer, &GetFileProfile::signalFinished);
    renderer.start(ws.path("nowhere.txt"));
    QCOMPARE(results.count(), 0);
    QCOMPARE(progress.last().first().toInt(), 100);
    QCOMPARE(finished.count(), 1);
}

void TestProfile::streamWhileWritingMatchesTheTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ignoreCase");
    // Statements run on the tables before the text is profiled.
    QTest::addColumn<QStringList>("setup");
    QTest::newRow("words and markup")
        << "  Cat <b>cats</b> & um, DOG zebra\r\n\tZebra." << true << QStringList();
    QTest::newRow("case kept") << "Cat cat CAT dog Dog" << false << QStringList();
    QTest::newRow("no tokens") << " ,.;\n" << true << QStringList();
    QTest::newRow("empty") << "" << true << QStringList();
    // The off-list level stays but its colours are gone, so rows at that level have no tags to be
    // rendered with and must be missing from both the stream and the table's rendering.
    QTest::newRow("off-list level without tags")
        << "cat zebra, dog" << true << QStringList {"DELETE FROM level_colors WHERE level = 3"};
    // The off-list level is looked up in level_colors, so with that table emptied "zebra" gets no
    // level at all. The profile table is dropped too and has to be made again when the text is
    // stored.
    QTest::newRow("rows without a level")
        << "cat zebra, dog" << true
        << QStringList {"DELETE FROM level_colors WHERE level >= 2", "DROP TABLE profile",
                        "DELETE FROM level_colors"};
    // Some 70,000 characters and 12,000 tokens, enough for the writer to hand the rows over in
    // more than one part.
    QString book;
    for (int i = 0; i < 3000; ++i)
        book += QStringLiteral("Cat %1 dog, um zebra.\n").arg(i);
    QTest::newRow("several parts") << book << true << QStringList();
}

// The rows handed to a viewer while they are written are the rendering the
// table gives afterwards, and the coverage counted on the way is the one the
// table gives.
void TestProfile::streamWhileWritingMatchesTheTable()
{
    QFETCH(QString, text);
    QFETCH(bool, ignoreCase);
    QFETCH(QStringList, setup);
    TestWorkspace ws;
    buildTables(ws, {"cat\tcats\n", "dog\n"}, {QStringLiteral("um")});
    for (const QString &sql : setup)
        ws.db->exec(sql);
    Settings::IGNORE_CASE = ignoreCase;
    const QString path = ws.path("t.txt");
    DBManager manager(*ws.db);
    const QVariant id = manager.get_user_file_id(path);
    RenderingStream stream;
    // The call fills the stream and returns after the last part, so the loop below can take the
    // parts out in the same thread.
    QVERIFY(manager.add_file_to_db_profile_table(ProfileSettings::fromStore(), id, text, &stream));
    QVERIFY(stream.complete);

    QStringList streamed;
    std::shared_ptr<const RenderingPart> part;
    int parts = 0;
    while (stream.parts.next(part)) {
        ++parts;
        for (const RenderingPart::Piece &p : part->pieces) {
            // A piece refers to its opening and closing tag by an index into a table reached
            // through the part, rather than carrying them itself.
            const auto &tag = part->tags->tags.at(p.tag);
            // The separator begins where the token ends and stands after the closing tag, so only
            // the token is coloured. The two are escaped apart, just as in an entry of the table's
            // rendering.
            streamed << tag.first
                    + GetFileProfile::escapeHtml(part->text.constData() + p.start, p.tokenLength)
                    + tag.second
                    + GetFileProfile::escapeHtml(part->text.constData() + p.start + p.tokenLength,
                                                 p.wsLength);
        }
    }
    QStringList entries;
    for (const Row &r : GetFileProfile(*ws.db).render(id).rows())
        entries << r[QStringLiteral("entry")].toString();
    QCOMPARE(streamed, entries);
    // Short texts, the empty one included, must come in one part at most, the long one in several.
    QCOMPARE(parts > 1, text.size() > 10000);
    // With tags missing there must be fewer entries than rows. The 1 stands for the leading row,
    // which tokens() leaves out. Without this check the setup could have no effect and go
    // unnoticed.
    if (!setup.isEmpty())
        QVERIFY(entries.size() < tokens(profileRows(*ws.db, id)).size() + 1);

    const CoverageStats expected
        = CreateProfileTable(*ws.db).get_coverage_stats(ProfileSettings::fromStore(), path);
    // "cat" and "dog" have a third each. "zebra" has no level and so no entry, but it still counts
    // in the total; otherwise the shares would be a half.
    if (QByteArray(QTest::currentDataTag()) == "rows without a level")
        QCOMPARE(expected.coverage, (QMap<int, double> {{0, 1.0 / 3 * 100}, {1, 1.0 / 3 * 100}}));
    QCOMPARE(stream.coverage.coverage, expected.coverage);
    QCOMPARE(stream.coverage.rows, expected.rows);
    Settings::IGNORE_CASE = true;
}

// A refused text must end the stream all the same: the reader gets no part, next() returns false,
// and complete tells it not to take this for an empty text.
void TestProfile::streamOfARefusedProfileIsIncomplete()
{
    TestWorkspace ws;
    buildTables(ws, {"cat\n"});
    const QString before = Settings::TOKEN_DEFINITION;
    Settings::TOKEN_DEFINITION = QStringLiteral("[\\p{L}+");
    DBManager manager(*ws.db);
    RenderingStream stream;
    QVERIFY(!manager.add_file_to_db_profile_table(ProfileSettings::fromStore(),
                                                  manager.get_user_file_id(ws.path("t.txt")),
                                                  QStringLiteral("cat"), &stream));
    Settings::TOKEN_DEFINITION = before;
    std::shared_ptr<const RenderingPart> part;
    QVERIFY(!stream.parts.next(part));
    QVERIFY(!stream.complete);
}

// The old rows are removed and the new ones written in one transaction. When the database runs
// full in between, the error is thrown and the old profile has to be back.
void TestProfile::fullDatabaseKeepsTheOldRows()
{
    TestWorkspace ws;
    buildTables(ws, {"cat\n"});
    const QString path = ws.path("t.txt");
    const QVariant id = profileText(ws, path, QStringLiteral("cat dog"));
    // Room for a few pages more only, as on a full disk.
    const int pages = ws.db->scalar(QStringLiteral("PRAGMA page_count")).toInt();
    // A limit just above the present size makes SQLite report a full database after a few pages,
    // long before the 60,000 tokens below are stored.
    ws.db->exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 2));
    DBManager manager(*ws.db);
    RenderingStream stream;
    bool refused = false;
    try {
        manager.add_file_to_db_profile_table(ProfileSettings::fromStore(), id,
                                             QStringLiteral("cat dog zebra ").repeated(20000),
                                             &stream);
    } catch (const SqliteError &) {
        refused = true;
    }
    // The limit is lifted again before the checks, so that they run on a database in its normal
    // state.
    ws.db->exec(QStringLiteral("PRAGMA max_page_count = 1073741823"));
    QVERIFY(refused);
    // Parts may have been handed out before the error, so the reader has to learn from this flag
    // that they aren't the stored profile.
    QVERIFY(!stream.complete);
    const auto rows = profileRows(*ws.db, id);
    QCOMPARE(joined(rows), QStringLiteral("cat dog"));
}

void TestProfile::refusedRowsAreReported()
{
    TestWorkspace ws;
    buildTables(ws, {"cat\n"});
    // The row of one token is refused; the statement fails, the transaction goes on.
    ws.db->exec("CREATE TRIGGER refuse BEFORE INSERT ON profile WHEN NEW.token = 'bad' "
                "BEGIN SELECT RAISE(ABORT, 'refused here'); END");
    const QString path = ws.path("t.txt");
    DBManager manager(*ws.db);
    const QVariant id = manager.get_user_file_id(path);
    RenderingStream stream;
    // A refused row is no reason to refuse the text: the outcome is a success with a warning.
    const Outcome profiled = CreateProfileTable(*ws.db).add_file_to_db_profile_table(
        ProfileSettings::fromStore(), id, QStringLiteral("cat bad cat"), &stream);
    QVERIFY(profiled);
    QCOMPARE(profiled.warnings.size(), 1);
    const QString warning = profiled.warnings.first();
    // The leading row counts as well, so "cat bad cat" has 4 rows. The message starts with the
    // numbers and the path and ends with what SQLite said.
    QVERIFY2(warning.startsWith(QStringLiteral("1 of the 4 rows of the profile of ")
                                + QDir::toNativeSeparators(path))
                 && warning.endsWith(QStringLiteral("\nrefused here")),
             qPrintable(warning));
    // The stream lacks the refused row, so the viewer must not take it for the whole text.
    QVERIFY(!stream.complete);
    // The other rows are kept, without a row for the refused offset.
    QCOMPARE(ws.db->scalar("SELECT GROUP_CONCAT(file_offset) FROM profile WHERE file_id = ?", {id})
                 .toString(),
             QStringLiteral("0,1,3"));
}

void TestProfile::refusedRowsAmongManyAreSkippedAlone_data()
{
    // The offsets refused, among the 202 rows of a text of 201 tokens: the
    // writer stores them many to a statement, and the last few one by one.
    // A trigger's ABORT takes back the whole statement it ends; a table's
    // CHECK, under the writer's OR FAIL, keeps the rows before.
    QTest::addColumn<QList<int>>("refused");
    QTest::addColumn<bool>("byTrigger");
    QList<int> all;
    for (int offset = 0; offset <= 201; ++offset)
        all << offset;
    for (const bool byTrigger : {true, false}) {
        const char *by = byTrigger ? "trigger" : "check";
        QTest::addRow("%s: none", by) << QList<int> {} << byTrigger;
        QTest::addRow("%s: the leading row", by) << QList<int> {0} << byTrigger;
        QTest::addRow("%s: early", by) << QList<int> {5} << byTrigger;
        // Statements of 64 rows take offsets 0 to 63, 64 to 127 and 128 to 191. The two offsets
        // here are neighbours but fail in different statements.
        QTest::addRow("%s: last of a statement, first of the next", by)
            << QList<int> {63, 64} << byTrigger;
        // Both lie between 64 and 127, so after the first refusal the rest of that statement must
        // still be written with care for the second.
        QTest::addRow("%s: two in one statement", by) << QList<int> {70, 100} << byTrigger;
        // Three full statements cover 192 rows. Offsets 192 to 201 are left over, and this one
        // lies among them, as does the last row below.
        QTest::addRow("%s: in a small statement", by) << QList<int> {195} << byTrigger;
        QTest::addRow("%s: the last row", by) << QList<int> {201} << byTrigger;
        QTest::addRow("%s: every row", by) << all << byTrigger;
    }
}

// Whatever statement a row is stored with, a refused row is skipped alone:
// the others are kept, take the rowids they would have taken one by one, and
// are found again by the range the connection notes; the viewer is handed
// exactly the rows kept.
void TestProfile::refusedRowsAmongManyAreSkippedAlone()
{
    QFETCH(QList<int>, refused);
    QFETCH(bool, byTrigger);
    TestWorkspace ws;
    buildTables(ws, {"cat\n"});
    const QString path = ws.path("t.txt");
    DBManager manager(*ws.db);
    const QVariant id = manager.get_user_file_id(path);
    QStringList offsets;
    for (const int offset : refused)
        offsets << QString::number(offset);
    // The file id is part of the condition, so the other text, which has rows at offsets 0 and 1
    // too, isn't refused. With nothing to refuse the list is empty; SQLite accepts IN () and it
    // matches no row.
    const QString refusal = QStringLiteral("NEW.file_id = %1 AND NEW.file_offset IN (%2)")
                                .arg(id.toString(), offsets.join(','));
    if (byTrigger) {
        ws.db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON profile WHEN %1 "
                                   "BEGIN SELECT RAISE(ABORT, 'refused here'); END")
                        .arg(refusal));
    } else {
        // A CHECK can't be added to an existing table. Its own CREATE statement is read back, cut
        // at the last parenthesis and completed with the constraint, so the columns stay as they
        // are.
        const QString table
            = ws.db->scalar("SELECT sql FROM sqlite_master WHERE name = 'profile'").toString();
        ws.db->exec(QStringLiteral("DROP TABLE profile"));
        // NEW exists only in triggers; a CHECK names the columns directly. The last of the closing
        // parentheses added here ends the table definition that was cut open.
        ws.db->exec(table.left(table.lastIndexOf(')'))
                    + QStringLiteral(", CONSTRAINT refused CHECK (NOT (%1)))")
                          .arg(QString(refusal).remove(QStringLiteral("NEW."))));
        // The table was replaced by plain statements, so the connection has to be told that it is
        // new and empty before it can note ranges in it.
        ws.db->profileTableMade();
    }
    // Stored first, so that the rowids of the tested text don't begin at 1 and there is a second
    // range that has to survive the refusals.
    const QVariant other = profileText(ws, ws.path("other.txt"), QStringLiteral("dog"));
    const qint64 rowidBefore
        = ws.db->scalar(QStringLiteral("SELECT MAX(rowid) FROM profile")).toLongLong();
    // Where each row's token starts: the leading row's, empty, at 0.
    QList<int> starts {0};
    QString text = QStringLiteral("<");
    for (int i = 1; i <= 201; ++i) {
        // The text starts with "<", so the first token is at 1. "Zebra, " is seven characters
        // long, which puts the second at 8 and the third, "cat", at 15.
        starts << text.size();
        text += (i % 3 == 0 ? QStringLiteral("cat ") : QStringLiteral("Zebra, "));
    }
    CreateProfileTable profile(*ws.db);
    RenderingStream stream;
    const Outcome profiled
        = profile.add_file_to_db_profile_table(ProfileSettings::fromStore(), id, text, &stream);
    QVERIFY(profiled);
    const QStringList &warnings = profiled.warnings;

    QList<int> kept;
    QList<int> keptStarts;
    for (int offset = 0; offset <= 201; ++offset) {
        if (!refused.contains(offset)) {
            kept << offset;
            keptStarts << starts.at(offset);
        }
    }
    const Rows rows = ws.db->query(
        QStringLiteral("SELECT rowid, file_offset FROM profile WHERE file_id = ? ORDER BY rowid"),
        {id});
    QCOMPARE(rows.size(), kept.size());
    for (int i = 0; i < rows.size(); ++i) {
        // The rowids follow each other without gaps: a refused row uses none up, although its
        // offset stays missing from file_offset.
        QCOMPARE(rows.at(i).at(0).toLongLong(), rowidBefore + 1 + i);
        QCOMPARE(rows.at(i).at(1).toInt(), kept.at(i));
    }
    if (refused.isEmpty()) {
        QCOMPARE(warnings.count(), 0);
        QVERIFY(stream.complete);
    } else {
        QCOMPARE(warnings.count(), 1);
        const QString warning = warnings.first();
        // One warning stands for all refused rows. A trigger gives its own message; for a CHECK
        // SQLite names the constraint, here "refused", at the end.
        QVERIFY2(warning.startsWith(QStringLiteral("%1 of the 202 rows").arg(refused.size()))
                     && warning.endsWith(byTrigger ? QStringLiteral("\nrefused here")
                                                   : QStringLiteral(": refused")),
                 qPrintable(warning));
        QVERIFY(!stream.complete);
    }

    // The connection still knows where each text's rows lie.
    const auto range = ws.db->profileRows(id);
    // A range is noted even when each row was refused. It is empty then and has no bounds to
    // compare.
    QVERIFY(range.has_value());
    if (!kept.isEmpty()) {
        QCOMPARE(range->first, rowidBefore + 1);
        QCOMPARE(range->last, rowidBefore + kept.size());
    }
    QVERIFY(ws.db->profileRows(other).has_value());

    // The viewer was handed the rows kept, in order, as the table renders them.
    QList<int> streamed;
    std::shared_ptr<const RenderingPart> part;
    while (stream.parts.next(part)) {
        for (const RenderingPart::Piece &p : part->pieces)
            streamed << p.start;
    }
    // Compares where the pieces start in the text, so a refused row that was handed out, or a kept
    // one handed out twice, is noticed.
    QCOMPARE(streamed, keptStarts);
    QCOMPARE(GetFileProfile(*ws.db).render(id).size(), kept.size());
}

// A missing table is a normal state before the first use. A table of the same name with other
// columns is damage and must not look like "nothing found".
void TestProfile::lookupsOnBrokenTablesThrow_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("file registry") << "file_ids";
    QTest::newRow("level colours") << "level_colors";
}

void TestProfile::lookupsOnBrokenTablesThrow()
{
    QFETCH(QString, table);
    TestWorkspace ws;
    ws.db->exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
    // Reduces the two lookups, whose results differ in meaning, to whether there is a value, so
    // the same checks serve both tables.
    const auto lookUp = [&] {
        if (table == QLatin1String("file_ids"))
            return FileHashTableManager(*ws.db).get_existing_file_id("/a.txt").has_value();
        return CreateLevelColorsTable(*ws.db).get_out_list_id().has_value();
    };
    // A table not made yet holds nothing ...
    QVERIFY(!lookUp());
    // ... but one that cannot be read is an error, not an empty answer.
    ws.db->exec(QStringLiteral("CREATE TABLE %1 (other INTEGER)").arg(table));
    // The column the lookup asks for isn't there, so SQLite refuses the statement and the error
    // has to reach the caller.
    QVERIFY_EXCEPTION_THROWN(lookUp(), SqliteError);
}

void TestProfile::rowSourceYieldsEveryRow_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QString>("text");
    // An invalid value stands for having no off-list level, which leaves the level of unknown
    // words empty.
    QTest::addColumn<QVariant>("offList");
    // token|separator|lower|headword (- for none)|level per row.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("gaveUp");
    const QString letters = QStringLiteral("\\p{L}+");
    // Four empty fields and the level -1. The headword is empty and not "-", because the leading
    // row does find the entry of the empty form.
    QTest::newRow("empty") << letters << QString() << QVariant(9) << QStringList {"||||-1"}
                           << false;
    QTest::newRow("no tokens") << letters << QStringLiteral(" ,.;\n") << QVariant(9)
                               << QStringList {"| ,.;\n|||-1"} << false;
    // The apostrophe ends "Cat" and is its separator. The "s" after it is a word of its own, found
    // in no list, so it has no entry and takes the off-list level 9.
    QTest::newRow("separator first, apostrophes split words")
        << letters << QStringLiteral("  Cat's CATS ÉTÉ") << QVariant(9)
        << QStringList {"|  |||-1", "Cat|'|cat|cat|0", "s| |s|-|9", "CATS| |cats|cat|0",
                        "ÉTÉ||été|-|9"}
        << false;
    QTest::newRow("apostrophes inside words")
        << QStringLiteral("[\\p{L}']+") << QStringLiteral("don't 'x") << QVariant(9)
        << QStringList {"||||-1", "don't| |don't|do|1", "'x||'x|-|9"} << false;
    QTest::newRow("no off-list level")
        << letters << QStringLiteral("cat dog.") << QVariant()
        << QStringList {"||||-1", "cat| |cat|cat|0", "dog|.|dog|-|"} << false;
    // A lone surrogate is no letter: it stays in the separator it stands in.
    const QString high(QChar(0xD800));
    const QString low(QChar(0xDC00));
    QTest::newRow("lone surrogates")
        << letters << QStringLiteral("a") + high + QStringLiteral("b ") + low << QVariant(9)
        << QStringList {"||||-1", "a|" + high + "|a|-|9", "b| " + low + "|b|-|9"} << false;
    // Catastrophic backtracking on the run of a's reaches PCRE2's match limit.
    const QString rest = QStringLiteral(" ") + QString(5000, 'a') + QStringLiteral(" cab");
    // The last separator takes in the whole rest after "cat", so the rows still cover the text
    // although the search ended early.
    QTest::newRow("the tokenizer gives up")
        << QStringLiteral("(a+)+b|cat") << QStringLiteral("cat") + rest << QVariant(9)
        << QStringList {"||||-1", "cat|" + rest + "|cat|cat|0"} << true;
}

// The rows of a text before any of them is stored: the leading row, the
// separators that tile the text, and each token's entry and level.
void TestProfile::rowSourceYieldsEveryRow()
{
    QFETCH(QString, definition);
    QFETCH(QString, text);
    QFETCH(QVariant, offList);
    QFETCH(QStringList, rows);
    QFETCH(bool, gaveUp);
    // The empty form has an entry too: the leading row takes its headword
    // but keeps its own level.
    const LevelLookup lookup {
        {QStringLiteral(""), {QVariant(), QByteArray(), QByteArray(), 0}},
        {QStringLiteral("cat"), {QVariant(), QByteArray(), QByteArrayLiteral("cat"), 0}},
        {QStringLiteral("cats"), {QVariant(), QByteArray(), QByteArrayLiteral("cat"), 0}},
        {QStringLiteral("don't"), {QVariant(), QByteArray(), QByteArrayLiteral("do"), 1}},
    };
    const Tokenizer tokenizer(definition);
    QVERIFY(tokenizer.isValid());
    // Works on the tokenizer, the text and the lookup alone; no database takes part, so levels and
    // headwords come from the small table above.
    ProfileRowSource source(tokenizer, text, lookup,
                            offList.isValid() ? std::optional<qint64>(offList.toLongLong())
                                              : std::nullopt);
    QStringList got;
    int end = 0;
    TextRow row;
    while (source.next(row)) {
        QCOMPARE(row.offset, qint64(got.size()));
        // Tokens and separators have to follow each other without gap or overlap: a token starts
        // where the last separator ended, and its separator where the token ends.
        QCOMPARE(row.token.start, end);
        QCOMPARE(row.separator.start, row.token.start + row.token.length);
        end = row.separator.start + row.separator.length;
        // A null match means that the word has no entry, shown as "-". An empty headword from an
        // entry stays empty, so the two cases can be told apart.
        got << QStringList {text.mid(row.token.start, row.token.length),
                            text.mid(row.separator.start, row.separator.length), row.lower,
                            row.match ? QString::fromUtf8(row.match->headword) : "-",
                            row.level ? QString::number(*row.level) : QString()}
                   .join('|');
    }
    QCOMPARE(got, rows);
    // The last separator reaches the end of the text, so no character is left out.
    QCOMPARE(end, text.size());
    QVERIFY(!source.next(row));
    QCOMPARE(source.gaveUp(), gaveUp);
    // The failed call to next() just before has left the last row in place. For " ,.;\n" that is
    // the leading row with its empty token, so the tokens end at 0 although the rows cover five
    // characters.
    QCOMPARE(source.tokensEnd(), row.token.start + row.token.length);
}

void TestProfile::bothBindingsStoreTheSameBytes_data()
{
    QTest::addColumn<QString>("text");
    // pos, headword, level and offset of one of the rows.
    QTest::addColumn<QString>("someRow");
    // "CATS" is the third token after "Cat" and "s", hence offset 3. Its "n" comes from the pos
    // that the test sets for "cats".
    QTest::newRow("words") << QStringLiteral("  Cat's CATS ÉTÉ Straße 𝒜𝒷𝒸 don't\tdog.\r\n")
                           << QStringLiteral("|'n'|'cat'|0|3|");
    // The leading row has no pos and an empty headword. SQLite's quote() writes these as NULL and
    // '', which plain strings would not tell apart.
    QTest::newRow("no tokens") << QStringLiteral(" ,.;\n") << QStringLiteral("|NULL|''|-1|0|");
    QTest::newRow("empty") << QString() << QStringLiteral("|NULL|''|-1|0|");
}

// A text with a lone surrogate is bound as UTF-16, every other text as
// slices of its UTF-8: apart from that character, the rows are the same.
void TestProfile::bothBindingsStoreTheSameBytes()
{
    QFETCH(QString, text);
    QFETCH(QString, someRow);
    TestWorkspace ws;
    buildTables(ws, {"cat\tcats\n", "straße\n"}, {QStringLiteral("dog")});
    // Gives one entry a pos, so that a value other than NULL passes through both ways of binding.
    ws.db->exec(QStringLiteral("UPDATE level_lists SET pos = 'n' WHERE type = 'cats'"));
    const auto lookup = levelLookup(*ws.db);
    const Tokenizer tokenizer(Settings::TOKEN_DEFINITION);
    QVector<TextRow> rows;
    // The 3 is the off-list level for two lists and an ignore set.
    ProfileRowSource source(tokenizer, text, *lookup, 3);
    // The rows are collected once and written twice. They hold positions and not strings, so they
    // fit any text that begins with the same characters.
    for (TextRow row; source.next(row);)
        rows.append(row);
    // Writes the collected rows under the given id and returns them as stored, with the texts in
    // hex. Equal strings thus mean equal bytes, not just text that reads alike after decoding.
    const auto stored = [&](qint64 id, const QString &content) {
        Transaction tx(*ws.db);
        ProfileRowWriter writer(*ws.db, tx, id, content);
        // The writer calls this for rows it has stored. Nobody is watching here, so it does
        // nothing.
        const auto stored = [](const TextRow &) {};
        for (const TextRow &row : rows)
            writer.write(row, stored);
        // Writes the rows the writer still holds back for a fuller statement. It has to come
        // before the commit, or the end of the text would be missing.
        writer.finish(stored);
        tx.commit();
        QStringList out;
        for (const Row &r : ws.db->query(
                 QStringLiteral("SELECT hex(token), hex(token_lc), quote(pos), quote(headword), "
                                "level, file_offset, hex(token_ws) FROM profile "
                                "WHERE file_id = ? ORDER BY file_offset"),
                 {id})) {
            QStringList values;
            for (const QVariant &v : r.values())
                values << v.toString();
            out << values.join('|');
        }
        return out;
    };
    const QStringList slices = stored(1, text);
    QCOMPARE(slices.size(), rows.size());
    // The expected part begins and ends with a bar, so it matches whole fields in a row and not
    // the tail of a longer value.
    QVERIFY2(slices.join('\n').contains(someRow), qPrintable(slices.join('\n')));
    // The tokenizer finds nothing in a text with a lone surrogate, so the
    // same rows are written, the last separator taking the surrogate in.
    rows.last().separator.length += 1;
    const QStringList utf16 = stored(2, text + QChar(0xD800));
    QCOMPARE(utf16.size(), rows.size());
    // Only the last row differs between the two texts, so the others must be the same down to the
    // byte whichever way they were bound.
    QCOMPARE(utf16.mid(0, rows.size() - 1), slices.mid(0, rows.size() - 1));
    // SQLite keeps the lone surrogate as the three bytes of its code.
    QCOMPARE(utf16.last(), slices.last() + QStringLiteral("EDA080"));
}

// A program without a GUI that still has an event loop, which the test with the worker thread
// needs for its queued calls. The generated file below is included because the class with Q_OBJECT
// is defined in this source file.
QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
