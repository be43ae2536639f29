// SPDX-License-Identifier: GPL-3.0-or-later
#include "IniFile.h"
#include "LoadConfig.h"
#include "TestSupport.h"
#include "Tokenizer.h"
#include "helper_GetBaseNames.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>

namespace {

// Template of a settings file. %1 to %4 stand for the texts folder, the level lists folder, the
// ignore list and the master list. Paths go in raw between the quotes, so a path with a quote, a
// backslash or a percent sign would first need escaping. The rows of
// badFileFallsBackToDefaultFile_data replace exact pieces of this text and must follow when a line
// here changes.
const char *const writtenForm = "[DEFAULT]\n"
                                "system_font_name = Arial\n"
                                "system_font_size = 14\n"
                                "token_definition = [a-z]+\n"
                                "ignore_case = False\n"
                                "target_files_folder = \"%1\"\n"
                                "level_lists_folder = \"%2\"\n"
                                "ignore_list_path = \"%3\"\n"
                                "ignore_list_extras = [\"uh\", \"um\"]\n"
                                "master_list = \"%4\"\n"
                                "show_levels = true\n"
                                "default_tab = 1\n"
                                "tessel_format = \"auto\"\n"
                                "\n";

// Turns a list into a set so that two lists of files compare equal whatever their order.
// Duplicates collapse, so a path listed twice goes unnoticed by such a comparison.
QSet<QString> set(const QStringList &list)
{
    return QSet<QString>(list.cbegin(), list.cend());
}

} // namespace

// Tests of settings files from single lines up to a whole load. The reader, writer and JSON tests
// work on their own objects, while the load tests go through the static Settings store: they write
// a file into the workspace, load it and compare the store. Qt Test pairs a slot with the one of
// the same name ending in _data and runs it once for each row, with init() before and cleanup()
// after every run.
class TestSettingsFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void reader_data();
    void reader();
    void writerRefusesStrayPercent_data();
    void writerRefusesStrayPercent();
    void writerForm();
    void jsonStrings_data();
    void jsonStrings();
    void largeFilesAreRefused();

    void roundTripOfEveryKey();
    void everyKeyOfTheTableRoundTrips();
    void handWrittenFormLoadsLikeTheWrittenOne();
    void foldersRestoreTheirFiles();
    void listsInTheLevelFolderAreNotLevelLists_data();
    void listsInTheLevelFolderAreNotLevelLists();
    void emptyPathsFallBackToResources();
    void badFileFallsBackToDefaultFile_data();
    void badFileFallsBackToDefaultFile();
    void unreadableDefaultFileKeepsBuiltInValues();
    void shippedDefaultFileHoldsBuiltInValues();

    void tokenDefinitionProblems_data();
    void tokenDefinitionProblems();

private:
    // The written form with four paths of the workspace filled in.
    QString writtenFile(const QString &name);

    // Set only between init() and cleanup(). Qt Test calls a _data slot before init(), so the rows
    // cannot ask the workspace for paths; they hold relative names that the test passes to
    // ws->path() itself.
    std::unique_ptr<TestWorkspace> ws;
};

// Gives each run a workspace of its own, so files written for one data row cannot be found by the
// next.
void TestSettingsFiles::init()
{
    ws = std::make_unique<TestWorkspace>();
}

// Runs after a failed check too, since a failing QVERIFY or QCOMPARE only returns from the test
// function. The Settings store is static and outlives the workspace; without the reset the next
// run would start with the values and paths of this one.
void TestSettingsFiles::cleanup()
{
    ws.reset();
    Settings::restoreDefaults();
}

// Creates the folders and files that the written form names before writing the settings file
// itself, because a load looks into those folders. Returns the path of the settings file. The four
// paths go into one arg() call, which replaces the markers in a single pass, so a path that
// happened to contain "%2" would not be filled in again.
QString TestSettingsFiles::writtenFile(const QString &name)
{
    QDir(ws->path(QString())).mkpath(QStringLiteral("texts"));
    QDir(ws->path(QString())).mkpath(QStringLiteral("lists"));
    ws->writeText("texts/a.txt", "a");
    ws->writeText("lists/1.txt", "go\tgoes");
    ws->writeText("ignore.txt", "uh");
    ws->writeText("master.txt", "go\twent");
    return ws->writeText(name,
                         QString::fromLatin1(writtenForm)
                             .arg(ws->path("texts"), ws->path("lists"), ws->path("ignore.txt"),
                                  ws->path("master.txt")));
}

// File names are in sorted order because the test sorts what it finds before comparing. The folder
// holds the same four files in each row; only the ignore list and master list that the settings
// name change.
void TestSettingsFiles::listsInTheLevelFolderAreNotLevelLists_data()
{
    QTest::addColumn<QString>("ignore");
    QTest::addColumn<QString>("master");
    QTest::addColumn<QStringList>("levelLists");
    QTest::newRow("both in the folder") << "lists/ignore.txt"
                                        << "lists/master.txt" << QStringList {"1.txt", "2.txt"};
    QTest::newRow("ignore list in the folder")
        << "lists/ignore.txt"
        << "master.txt" << QStringList {"1.txt", "2.txt", "master.txt"};
    // The same ignore list spelt differently. Comparing the folder's entries with the setting as
    // plain strings would miss the match and count ignore.txt as a level list.
    QTest::newRow("named through another path")
        << "lists/../lists/ignore.txt"
        << "master.txt" << QStringList {"1.txt", "2.txt", "master.txt"};
    // The folder still holds an ignore.txt and a master.txt, but the settings name the files
    // outside it. A list is left out because it is the named file, not because of its file name,
    // so all four count here.
    QTest::newRow("both elsewhere")
        << "ignore.txt"
        << "master.txt" << QStringList {"1.txt", "2.txt", "ignore.txt", "master.txt"};
}

void TestSettingsFiles::listsInTheLevelFolderAreNotLevelLists()
{
    // Export Settings and Import of a folder that keeps all four lists.
    QFETCH(QString, ignore);
    QFETCH(QString, master);
    QFETCH(QStringList, levelLists);
    QDir(ws->path(QString())).mkpath(QStringLiteral("lists"));
    for (const char *name : {"1.txt", "2.txt", "ignore.txt", "master.txt"})
        ws->writeText(QStringLiteral("lists/") + QLatin1String(name), "go\tgoes");
    // Copies outside the folder as well, so that the rows naming "ignore.txt" or "master.txt"
    // without a folder point to files that exist.
    ws->writeText("ignore.txt", "uh");
    ws->writeText("master.txt", "go\twent");
    const QString file = ws->writeText(
        "s.ini",
        QString::fromLatin1(writtenForm)
            .arg(ws->path("texts"), ws->path("lists"), ws->path(ignore), ws->path(master)));
    // Calls the reading step directly instead of load_config(), so a failure shows up in the
    // returned Outcome and not as a warning signal.
    const Outcome read = LoadConfig::read_into_store(file);
    QVERIFY2(read, qPrintable(read.error));
    QStringList names;
    for (const QString &path : Settings::LEVEL_LISTS)
        names << QFileInfo(path).fileName();
    // The order in which the folder's files are listed is not part of what is checked.
    names.sort();
    QCOMPARE(names, levelLists);
    QCOMPARE(Settings::IGNORE_LIST_PATH, ws->path(ignore));
}

void TestSettingsFiles::reader_data()
{
    // Bytes rather than text, so that rows can hold CR LF line ends, a byte-order mark and bytes
    // that are not UTF-8 exactly as they would be on disk.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    // The expected value, or for a file or value that cannot be read, a piece
    // of the error text prefixed with "!".
    QTest::addColumn<QString>("expected");

    QTest::newRow("written form") << QByteArray("[DEFAULT]\nsystem_font_name = Arial\n\n")
                                  << "SYSTEM_FONT_NAME"
                                  << "Arial";
    // Key names match without regard to case, both between file and lookup and, in the duplicate
    // row below, between two lines of one file.
    QTest::newRow("upper-case key")
        << QByteArray("[DEFAULT]\nSYSTEM_FONT_NAME = Arial\n") << "system_font_name"
        << "Arial";
    // Either ":" or "=" may end the key, and whichever comes first does. Here the colon splits, so
    // the later "=" belongs to the value; in the next row "=" splits and the colon of the drive
    // letter stays.
    QTest::newRow("colon") << QByteArray("[DEFAULT]\nkey: a=b\n") << "key"
                           << "a=b";
    QTest::newRow("first delimiter splits") << QByteArray("[DEFAULT]\nkey = C:\\data\n") << "key"
                                            << "C:\\data";
    QTest::newRow("blanks around") << QByteArray("[DEFAULT]\n  key   =   two words  \n") << "key"
                                   << "two words";
    QTest::newRow("empty value") << QByteArray("[DEFAULT]\nkey =\n") << "key"
                                 << "";
    QTest::newRow("comments") << QByteArray("# one\n; two\n[DEFAULT]\n   # three\nkey = v\n")
                              << "key"
                              << "v";
    QTest::newRow("unquoted path")
        << QByteArray("[DEFAULT]\nmaster_list = /tmp/my lists/m.txt\n") << "master_list"
        << "/tmp/my lists/m.txt";
    // An indented line continues the value with its indentation removed. The empty line between
    // "second" and "third" is kept because more of the value follows, while the empty lines after
    // "third" are dropped.
    QTest::newRow("continuation") << QByteArray("[DEFAULT]\nkey = first\n  second\n\n\tthird\n\n\n")
                                  << "key"
                                  << "first\nsecond\n\nthird";
    // A comment line neither ends the value nor becomes part of it, so "b" still joins "a".
    QTest::newRow("comment inside continuation")
        << QByteArray("[DEFAULT]\nkey = a\n# note\n  b\nnext = c\n") << "key"
        << "a\nb";
    // Once a key is open, indentation alone decides: the line is part of the value although it
    // looks like a key line. In the "blanks around" row the indented key comes right after the
    // header, where there is no value to continue.
    QTest::newRow("indented key line continues")
        << QByteArray("[DEFAULT]\nkey = a\n  other = b\n") << "key"
        << "a\nother = b";
    QTest::newRow("CR LF") << QByteArray("[DEFAULT]\r\nkey = v\r\nnext = w\r\n") << "next"
                           << "w";
    // The second "key" is no duplicate and the lone percent sign raises no error, because neither
    // stands in [DEFAULT].
    QTest::newRow("other sections ignored")
        << QByteArray("[DEFAULT]\nkey = a\n[other]\nkey = b\nx = 5%\n") << "key"
        << "a";
    // Separate [DEFAULT] blocks add up to one set of keys. Repeating a key across them is still an
    // error, as the row "duplicate across DEFAULT blocks" checks.
    QTest::newRow("DEFAULT twice")
        << QByteArray("[DEFAULT]\na = 1\n[x]\nz = 1\n[DEFAULT]\nkey = 2\n") << "key"
        << "2";
    QTest::newRow("UTF-8") << QByteArray("[DEFAULT]\nkey = caf\xc3\xa9\n") << "key"
                           << QStringLiteral("caf\u00e9");
    QTest::newRow("%%") << QByteArray("[DEFAULT]\nkey = 100%%\n") << "key"
                        << "100%";
    QTest::newRow("reference") << QByteArray("[DEFAULT]\ndir = /data\nkey = %(DIR)s/lists\n")
                               << "key"
                               << "/data/lists";
    // Here b expands to "x" + "x" + "%", that is "xx%", and key to "xx%!". The percent sign that
    // comes out of b must not be examined again, or "%!" would be refused as a stray one. Both
    // references also point to keys further down, so expansion has to wait until the whole text is
    // parsed.
    QTest::newRow("nested references")
        << QByteArray("[DEFAULT]\nkey = %(b)s!\nb = %(a)s%(a)s%%\na = x\n") << "key"
        << "xx%!";

    QTest::newRow("key before section") << QByteArray("key = v\n[DEFAULT]\n") << "key"
                                        << "!Line 1: a key line comes before";
    QTest::newRow("duplicate key") << QByteArray("[DEFAULT]\nkey = a\nKEY = b\n") << "key"
                                   << "!Line 3: the key \"key\" occurs twice";
    QTest::newRow("duplicate across DEFAULT blocks")
        << QByteArray("[DEFAULT]\nkey = a\n[DEFAULT]\nkey = b\n") << "key"
        << "!occurs twice";
    QTest::newRow("no delimiter") << QByteArray("[DEFAULT]\nkey = a\njust words\n") << "key"
                                  << "!Line 3: \"just words\" is neither";
    QTest::newRow("no key") << QByteArray("[DEFAULT]\n= v\n") << "key"
                            << "!has no key";
    QTest::newRow("unclosed header") << QByteArray("[DEFAULT\nkey = v\n") << "key"
                                     << "!Line 1:";
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf[DEFAULT]\nkey = v\n") << "key"
                                     << "!byte-order mark";
    // The byte e9 is an accented e in Latin-1. In UTF-8 it would have to be followed by
    // continuation bytes, and a line break is not one.
    QTest::newRow("not UTF-8") << QByteArray("[DEFAULT]\nkey = caf\xe9\n") << "key"
                               << "!is not UTF-8 text";
    QTest::newRow("missing key") << QByteArray("[DEFAULT]\nother = v\n") << "key"
                                 << "!The key key is missing";
    QTest::newRow("lone percent") << QByteArray("[DEFAULT]\nkey = 5%\n") << "key"
                                  << "!followed by neither";
    QTest::newRow("percent before letter") << QByteArray("[DEFAULT]\nkey = %s\n") << "key"
                                           << "!followed by neither";
    QTest::newRow("malformed reference") << QByteArray("[DEFAULT]\nkey = %(dir\ndir = x\n") << "key"
                                         << "!malformed reference";
    QTest::newRow("reference without s")
        << QByteArray("[DEFAULT]\nkey = %(dir)\ndir = x\n") << "key"
        << "!malformed reference";
    QTest::newRow("unknown reference") << QByteArray("[DEFAULT]\nkey = %(nothing)s\n") << "key"
                                       << "!refers to the key nothing";
    // A key that refers to itself is stopped by the limit on nesting, so the message speaks of
    // depth and not of a cycle.
    QTest::newRow("self reference") << QByteArray("[DEFAULT]\nkey = %(key)s\n") << "key"
                                    << "!nest deeper than 10";
    // Empty values add no text, so a limit on the length of the result would never stop this one:
    // key refers to b 1000 times and b to a 1000 times, which makes about a million expansions
    // from a file of some 10 KB. The number of references needs a limit of its own.
    QTest::newRow("references into empty values")
        << QByteArray("[DEFAULT]\na =\nb = " + QByteArray("%(a)s").repeated(1000)
                      + "\nkey = " + QByteArray("%(b)s").repeated(1000) + "\n")
        << "key"
        << "!too many references";
    // The counterpart, where the text grows: b expands to 1000 times 1000 characters plus a
    // percent sign, and key would be 1000 times that, about a billion characters. The limit has to
    // take effect during expansion, before such a text is built.
    QTest::newRow("references that multiply")
        << QByteArray("[DEFAULT]\na = " + QByteArray("x").repeated(1000)
                      + "\nb = " + QByteArray("%(a)s").repeated(1000)
                      + "%%\nkey = " + QByteArray("%(b)s").repeated(1000) + "\n")
        << "key"
        << "!grows beyond";
}

// Runs both kinds of row. An expected text starting with "!" asks for a failure whose message
// contains the rest, so a row cannot expect a value that itself begins with "!".
void TestSettingsFiles::reader()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    IniReader ini;
    const Outcome read = ini.readFile(ws->writeFile("settings.ini", file));
    // A failed read is turned into a failed Result, so errors of the whole file and errors of a
    // single value pass through the same checks below.
    const Result<QString> value = read ? ini.value(key) : Result<QString>(read);
    if (expected.startsWith(QLatin1Char('!'))) {
        QVERIFY2(!value, qPrintable(value.value));
        QVERIFY2(value.error.contains(expected.mid(1)), qPrintable(value.error));
    } else {
        QVERIFY2(value, qPrintable(value.error));
        QCOMPARE(value.value, expected);
    }
}

void TestSettingsFiles::writerRefusesStrayPercent_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("none") << "[\\p{L}]+" << true;
    QTest::newRow("doubled") << "100%%" << true;
    // Accepted although the writer holds no key "dir": the writer checks the form of a reference,
    // not whether its target exists.
    QTest::newRow("reference") << "%(dir)s/x" << true;
    QTest::newRow("alone") << "5%" << false;
    QTest::newRow("before a letter") << "%d" << false;
    // Percent signs are taken in pairs from the left, so the third one is left over.
    QTest::newRow("odd run") << "%%%" << false;
    QTest::newRow("reference without s") << "%(dir)" << false;
}

void TestSettingsFiles::writerRefusesStrayPercent()
{
    QFETCH(QString, value);
    QFETCH(bool, accepted);
    IniWriter writer;
    const Outcome set = writer.setValue(QStringLiteral("KEY"), value);
    QCOMPARE(set.succeeded(), accepted);
    // The error text is empty exactly when the call succeeded, so a refusal always comes with a
    // reason.
    QCOMPARE(set.error.isEmpty(), accepted);

    // What the writer is given escaped always reads back unchanged.
    QVERIFY(writer.setValue(QStringLiteral("ESCAPED"), IniWriter::escapePercent(value)));
    IniReader ini;
    // In the "reference" row the text also holds KEY with a reference to a key that does not
    // exist. Parsing must still succeed, since references are resolved only when value() asks for
    // them, and only ESCAPED is asked for.
    QVERIFY(ini.parse(writer.text()));
    const Result<QString> back = ini.value(QStringLiteral("escaped"));
    QVERIFY2(back, qPrintable(back.error));
    // Escaping doubles each percent sign and reading halves them again: "5%" is written as "5%%",
    // and "%%%" as six signs that come back as three.
    QCOMPARE(back.value, value);
}

// Pins the exact text the writer produces: keys in lower case, " = " between key and value, and an
// empty line at the end. A line break inside a value is written with a tab after it, because
// without the indentation the reader would take "b" for a new line with no delimiter.
void TestSettingsFiles::writerForm()
{
    IniWriter writer;
    QVERIFY(writer.setValue(QStringLiteral("SYSTEM_FONT_NAME"), QStringLiteral("Arial")));
    QVERIFY(writer.setValue(QStringLiteral("TOKEN_DEFINITION"), QStringLiteral("a\nb")));
    QCOMPARE(writer.text(),
             QStringLiteral("[DEFAULT]\nsystem_font_name = Arial\n"
                            "token_definition = a\n\tb\n\n"));
    IniReader ini;
    QVERIFY(ini.parse(writer.text()));
    QCOMPARE(ini.value(QStringLiteral("TOKEN_DEFINITION")).value, QStringLiteral("a\nb"));

    // A file that cannot be written names the system's reason.
    const Outcome written = writer.writeFile(ws->path("no/such/folder/custom.ini"));
    // The folders of the path do not exist and the writer is expected to fail rather than create
    // them.
    QVERIFY(!written);
    QVERIFY(!written.error.isEmpty());
}

void TestSettingsFiles::jsonStrings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("json");
    QTest::newRow("plain path") << "/data/texts"
                                << "\"/data/texts\"";
    QTest::newRow("empty") << ""
                           << "\"\"";
    QTest::newRow("non-ASCII") << QStringLiteral("/d\u00e9j\u00e0") << "\"/d\\u00e9j\\u00e0\"";
    // A character beyond U+FFFF takes two escapes, its UTF-16 surrogates. For U+1F600 the offset
    // from U+10000 is F600 in hex; its upper ten bits are 3D and its lower ten 200, which gives
    // d83d and de00.
    QTest::newRow("beyond U+FFFF") << QStringLiteral("a\U0001F600") << "\"a\\ud83d\\ude00\"";
    QTest::newRow("quote and backslash") << "C:\\my \"lists\""
                                         << "\"C:\\\\my \\\"lists\\\"\"";
    QTest::newRow("controls") << QStringLiteral("a\tb\nc\u0001\u007f")
                              << "\"a\\tb\\nc\\u0001\\u007f\"";
    // JSON leaves the percent sign alone. Doubling it is a separate step,
    // IniWriter::escapePercent, and doing it here as well would double it twice.
    QTest::newRow("percent") << "100%"
                             << "\"100%\"";
}

void TestSettingsFiles::jsonStrings()
{
    QFETCH(QString, text);
    QFETCH(QString, json);
    QCOMPARE(IniJson::encodeString(text), json);
    const std::optional<QString> back = IniJson::decodeString(json);
    QVERIFY(back);
    QCOMPARE(*back, text);

    // The same text again as an array element, with a second element after it, so that a quote or
    // backslash in the text cannot end the element early unnoticed.
    const Result<QStringList> array
        = IniJson::decodeStringArray(IniJson::encodeStringArray({text, QStringLiteral("x")}));
    QVERIFY2(array, qPrintable(array.error));
    QCOMPARE(array.value, QStringList({text, QStringLiteral("x")}));
}

// Two shapes of an oversized file, a million short lines of nearly 12 MB together and a single
// value of 10 MB. Both must be refused for their size, not for something found while parsing them.
void TestSettingsFiles::largeFilesAreRefused()
{
    QByteArray manyKeys("[DEFAULT]\n");
    for (int i = 0; i < 1000000; ++i)
        manyKeys += "k" + QByteArray::number(i) + " = 1\n";
    const QByteArray tenMegabytes = "[DEFAULT]\nkey = " + QByteArray(10 * 1024 * 1024, 'x') + "\n";
    for (const QByteArray &bytes : {manyKeys, tenMegabytes}) {
        IniReader ini;
        const Outcome read = ini.readFile(ws->writeFile("big.ini", bytes));
        QVERIFY2(read.error.contains(QLatin1String("is larger than 1024 KB")),
                 qPrintable(read.error));
    }
}

void TestSettingsFiles::roundTripOfEveryKey()
{
    // Paths with characters that need escaping in the file.
    const QString odd = QStringLiteral("d\u00e9j\u00e0 \"q\" back\\slash 100% \U0001F600");
    QDir root(ws->path(QString()));
    // The folder name contains double quotes and a backslash, so this test needs a file system
    // that allows them in names.
    QVERIFY(root.mkpath(odd + "/texts"));
    QVERIFY(root.mkpath(odd + "/lists"));
    const QString text = ws->writeText(odd + "/texts/a.txt", "a");
    const QString list = ws->writeText(odd + "/lists/1.txt", "go");
    // The file name looks like a reference to a key x. If it were written without doubling the
    // percent sign, reading would fail because no such key exists.
    const QString ignore = ws->writeText(odd + "/ignore %(x)s.txt", "uh");
    const QString master = ws->writeText(odd + "/master.txt", "go\twent");

    Settings::SYSTEM_FONT_NAME = QStringLiteral("DejaVu Sans");
    Settings::SYSTEM_FONT_SIZE = 9;
    Settings::TOKEN_DEFINITION = QStringLiteral("[\\p{L}%]+(?:'\\w+)?");
    Settings::IGNORE_CASE = false;
    // Only the folders are set here. The lists of files in them are not written to the settings
    // file; loading fills TARGET_FILES_PATHS and LEVEL_LISTS from the folders, which is checked
    // below.
    Settings::TARGET_FILES_FOLDER = QFileInfo(text).absolutePath();
    Settings::LEVEL_LISTS_FOLDER = QFileInfo(list).absolutePath();
    Settings::IGNORE_LIST_PATH = ignore;
    Settings::MASTER_LIST = master;
    Settings::IGNORE_LIST_EXTRAS
        = {QStringLiteral("caf\u00e9"), QStringLiteral("50%"), QStringLiteral("say \"hi\"")};
    const QString file = ws->path("custom.ini");
    // The level display and the tab are handed over as arguments. The store still has its defaults
    // for them, false and 0, so finding true and 1 after the load shows that the arguments were
    // written.
    const Outcome saved = write_config(file, true, 1);
    QVERIFY2(saved, qPrintable(saved.error));

    // Copied before restoreDefaults(), which replaces the store's value. The reset makes sure that
    // what is found after the load came from the file.
    const QSet<QString> extras = Settings::IGNORE_LIST_EXTRAS;
    Settings::restoreDefaults();
    LoadConfig loader(file);
    // The spy must be connected before load_config(), which emits its warnings while it runs.
    QSignalSpy warnings(&loader, &LoadConfig::signalWarning);
    loader.load_config();
    // value(0) gives an empty entry when there is no warning. The message can be evaluated even
    // when the check passes, and at(0) or first() would then reach into an empty list.
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.value(0).value(0).toString()));

    QCOMPARE(Settings::SYSTEM_FONT_NAME, QStringLiteral("DejaVu Sans"));
    QCOMPARE(Settings::SYSTEM_FONT_SIZE, 9);
    QCOMPARE(Settings::TOKEN_DEFINITION, QStringLiteral("[\\p{L}%]+(?:'\\w+)?"));
    QCOMPARE(Settings::IGNORE_CASE, false);
    QCOMPARE(Settings::TARGET_FILES_PATHS, QStringList {text});
    QCOMPARE(Settings::LEVEL_LISTS, QStringList {list});
    QCOMPARE(Settings::IGNORE_LIST_PATH, ignore);
    QCOMPARE(Settings::MASTER_LIST, master);
    QCOMPARE(Settings::IGNORE_LIST_EXTRAS, extras);
    QCOMPARE(Settings::SHOW_LEVELS, true);
    QCOMPARE(Settings::DEFAULT_TAB, 1);

    // The file is ASCII only, in the written form.
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    for (const char c : bytes)
        QVERIFY(static_cast<unsigned char>(c) < 0x80);
    QVERIFY(bytes.startsWith("[DEFAULT]\nsystem_font_name = DejaVu Sans\nsystem_font_size = 9\n"));
    // Shows the two layers of escaping in order: JSON first, which turns the backslash into two
    // and the emoji into a surrogate pair, then the doubling of the percent sign for the settings
    // file.
    QVERIFY(bytes.contains("\\u00e9j\\u00e0 \\\"q\\\" back\\\\slash 100%% \\ud83d\\ude00"));
    QVERIFY(bytes.endsWith("show_levels = true\ndefault_tab = 1\ntessel_format = \"auto\"\n\n"));
}

// Every key a settings file holds, given a value unlike its default as its
// encoding allows, reads back as written: a key added to the table is
// written and read without more code.
void TestSettingsFiles::everyKeyOfTheTableRoundTrips()
{
    using Settings::Encoding;
    // Counts the keys that get a line in the file; the size of the written text is checked against
    // it at the end.
    int lines = 0;
    for (const Settings::KeyInfo &key : Settings::keys()) {
        const QString name = QLatin1String(key.name);
        const Settings::Value byDefault = key.defaultValue();
        switch (key.encoding) {
        // Such a key has no line in the file. The continue belongs to the loop, so it also skips
        // the count and the check that the value differs from its default.
        case Encoding::None:
            continue;
        case Encoding::Text:
            Settings::setValue(key.key, QStringLiteral("%1 of 100% [a-z]+").arg(name));
            break;
        case Encoding::WholeNumber:
            Settings::setValue(key.key, std::get<int>(byDefault) + 7);
            break;
        case Encoding::Boolean:
            Settings::setValue(key.key, !std::get<bool>(byDefault));
            break;
        // The folder must exist and holds exactly one file, so that the list filled from it can be
        // predicted. The list files of the next case lie beside these folders and not inside them.
        case Encoding::Folder:
            QVERIFY(QDir(ws->path(QString())).mkpath(name));
            ws->writeText(name + QStringLiteral("/only.txt"), name);
            Settings::setValue(key.key, ws->path(name));
            break;
        case Encoding::ListFile:
            Settings::setValue(key.key, ws->writeText(name + QStringLiteral(".txt"), "word\n"));
            break;
        case Encoding::WordSet:
            Settings::setValue(key.key, QSet<QString> {name, QStringLiteral("caf\u00e9")});
            break;
        case Encoding::Fixed:
            // Written as its default whatever the store holds, and never read.
            Settings::setValue(key.key, QStringLiteral("elsewhere"));
            break;
        }
        ++lines;
        // If a test value equalled the default, the comparison after the load would pass even for
        // a key that is never read.
        QVERIFY2(Settings::value(key.key) != byDefault, key.name);
    }
    // Values are kept by position, so written.at(i) belongs to Settings::keys().at(i) in the loop
    // after the load.
    QVector<Settings::Value> written;
    for (const Settings::KeyInfo &key : Settings::keys())
        written << Settings::value(key.key);
    const QString file = ws->path("every.ini");
    // These two are parameters of write_config(), so the values just put into the store are passed
    // on for them to be written like the others.
    const Outcome saved = write_config(file, Settings::SHOW_LEVELS, Settings::DEFAULT_TAB);
    QVERIFY2(saved, qPrintable(saved.error));

    Settings::restoreDefaults();
    LoadConfig loader(file);
    QSignalSpy warnings(&loader, &LoadConfig::signalWarning);
    loader.load_config();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.value(0).value(0).toString()));

    for (int i = 0; i < Settings::keys().size(); ++i) {
        const Settings::KeyInfo &key = Settings::keys().at(i);
        if (key.encoding == Encoding::None || key.encoding == Encoding::Fixed)
            continue;
        QVERIFY2(Settings::value(key.key) == written.at(i), key.name);
        // A folder key can name another key that receives the files found in it. That second key
        // is checked through its folder, as no line of its own is compared.
        if (key.fills) {
            const QString folder = std::get<QString>(written.at(i));
            QCOMPARE(Settings::value(*key.fills),
                     Settings::Value(QStringList {folder + QStringLiteral("/only.txt")}));
        }
    }

    // One line a key, each boolean spelt one way.
    QFile bytes(file);
    QVERIFY(bytes.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList text = QString::fromUtf8(bytes.readAll()).split(QLatin1Char('\n'));
    // With two keys the text would be header, two lines, an empty line and a final line break.
    // Splitting at the breaks gives 5 pieces, 2 + 3.
    QCOMPARE(text.size(), lines + 3); // the header, the empty line, and after the last break
    for (const Settings::KeyInfo &key : Settings::keys()) {
        const QString name = QString::fromLatin1(key.name).toLower();
        if (key.encoding == Encoding::Boolean)
            QVERIFY2(
                text.filter(QRegularExpression(QStringLiteral("^%1 = (true|false)$").arg(name)))
                        .size()
                    == 1,
                key.name);
        // The store held "elsewhere" when the file was written, so finding the default here shows
        // that the stored value is ignored.
        if (key.encoding == Encoding::Fixed)
            QVERIFY(text.contains(QStringLiteral("%1 = %2").arg(
                name, IniJson::encodeString(std::get<QString>(key.defaultValue())))));
    }
}

void TestSettingsFiles::handWrittenFormLoadsLikeTheWrittenOne()
{
    const QString written = writtenFile("written.ini");
    LoadConfig(written).load_config();
    // Copies of what the written form loaded. The reset that follows would otherwise leave nothing
    // to compare the second file with.
    const QString fontName = Settings::SYSTEM_FONT_NAME;
    const QStringList lists = Settings::LEVEL_LISTS;
    const QString master = Settings::MASTER_LIST;
    const QSet<QString> extras = Settings::IGNORE_LIST_EXTRAS;
    QCOMPARE(fontName, QStringLiteral("Arial"));
    QCOMPARE(lists, QStringList {ws->path("lists/1.txt")});

    Settings::restoreDefaults();
    // The same settings as a person might type them: upper-case and mixed keys, colons, a comment
    // between keys, unquoted paths, "no" and "ON" as booleans, "+1" as a number and an array
    // running over two lines. The second line of the array must be indented to count as a
    // continuation. The tessel_format line is left out, as loading does not need it.
    const QString hand
        = ws->writeText("hand.ini",
                        QStringLiteral("; my settings\n[DEFAULT]\nSYSTEM_FONT_NAME: \"Arial\"\n"
                                       "System_Font_Size=14\n# words\nTOKEN_DEFINITION = [a-z]+\n"
                                       "IGNORE_CASE: no\nTARGET_FILES_FOLDER = %1\n"
                                       "LEVEL_LISTS_FOLDER: %2\nIGNORE_LIST_PATH = %3\n"
                                       "IGNORE_LIST_EXTRAS = [\"um\",\n   \"uh\"]\n"
                                       "MASTER_LIST = %4\nSHOW_LEVELS = ON\nDEFAULT_TAB = +1\n")
                            .arg(ws->path("texts"), ws->path("lists"), ws->path("ignore.txt"),
                                 ws->path("master.txt")));
    LoadConfig loader(hand);
    QSignalSpy warnings(&loader, &LoadConfig::signalWarning);
    loader.load_config();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.value(0).value(0).toString()));
    QCOMPARE(Settings::SYSTEM_FONT_NAME, fontName);
    QCOMPARE(Settings::SYSTEM_FONT_SIZE, 14);
    QCOMPARE(Settings::TOKEN_DEFINITION, QStringLiteral("[a-z]+"));
    QCOMPARE(Settings::IGNORE_CASE, false);
    QCOMPARE(Settings::TARGET_FILES_PATHS, QStringList {ws->path("texts/a.txt")});
    QCOMPARE(Settings::LEVEL_LISTS, lists);
    QCOMPARE(Settings::IGNORE_LIST_PATH, ws->path("ignore.txt"));
    QCOMPARE(Settings::MASTER_LIST, master);
    QCOMPARE(Settings::IGNORE_LIST_EXTRAS, extras);
    QCOMPARE(Settings::SHOW_LEVELS, true);
    QCOMPARE(Settings::DEFAULT_TAB, 1);
}

void TestSettingsFiles::foldersRestoreTheirFiles()
{
    const QString file = writtenFile("settings.ini");
    // Every non-hidden regular file counts, whatever its extension; hidden
    // files and subfolders do not, nor does anything below them.
    ws->writeText("texts/b.docx", "b");
    // The leading dot is what hides the file on Unix systems.
    ws->writeText("texts/.hidden.txt", "h");
    QVERIFY(QDir(ws->path("texts")).mkpath("sub"));
    ws->writeText("texts/sub/c.txt", "c");
    LoadConfig(file).load_config();
    // Compared as sets because the order of files in a folder is not fixed.
    QCOMPARE(set(Settings::TARGET_FILES_PATHS),
             set({ws->path("texts/a.txt"), ws->path("texts/b.docx")}));
    QCOMPARE(Settings::TARGET_FILES_FOLDER, ws->path("texts"));

    // A folder of lists that is gone leaves no lists, and one warning that names it.
    QVERIFY(QDir(ws->path("lists")).removeRecursively());
    LoadConfig loader(file);
    QSignalSpy warnings(&loader, &LoadConfig::signalWarning);
    loader.load_config();
    QCOMPARE(warnings.count(), 1);
    const QString warning = warnings.first().first().toString();
    QVERIFY2(warning.contains("level_lists_folder: " + QDir::toNativeSeparators(ws->path("lists"))
                              + " does not exist"),
             qPrintable(warning));
    // The first load had put lists/1.txt here, so an empty list also shows that a missing folder
    // clears the old entries instead of leaving them in place.
    QVERIFY(Settings::LEVEL_LISTS.isEmpty());
}

void TestSettingsFiles::emptyPathsFallBackToResources()
{
    const GetBaseNames base;
    // Three paths are written as "", which stands for the default in the resource folder. The
    // master list names a file that does not exist, and that case is handled differently: the
    // setting ends up empty instead of falling back.
    const QString file
        = ws->writeText("empty.ini",
                        QString::fromLatin1(writtenForm)
                            .arg(QString(), QString(), QString(), ws->path("gone/master.txt")));
    LoadConfig(file).load_config();
    // The resource folder's text folder holds no texts; its list folder the default lists.
    QCOMPARE(Settings::TARGET_FILES_FOLDER, base.get_resource_path("lists/tar_files"));
    QVERIFY(Settings::TARGET_FILES_PATHS.isEmpty());
    QCOMPARE(set(Settings::LEVEL_LISTS), set(Settings::defaultLevelLists()));
    QCOMPARE(Settings::IGNORE_LIST_PATH, base.get_resource_path("lists/ignore_list.txt"));
    // A path to nothing means no master list.
    QCOMPARE(Settings::MASTER_LIST, QString());
}

// Each row replaces a piece of the written form by another and names a part of the expected
// warning. An empty error means that the changed file must still load without one.
void TestSettingsFiles::badFileFallsBackToDefaultFile_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing key") << "default_tab = 1\n"
                                 << ""
                                 << "The key DEFAULT_TAB is missing";
    QTest::newRow("bad boolean") << "ignore_case = False"
                                 << "ignore_case = maybe"
                                 << "\"maybe\" of IGNORE_CASE is not a boolean";
    QTest::newRow("bad number") << "system_font_size = 14"
                                << "system_font_size = 14pt"
                                << "\"14pt\" of SYSTEM_FONT_SIZE is not a whole number";
    QTest::newRow("bad array") << "[\"uh\", \"um\"]"
                               << "[\"uh\", "
                               << "IGNORE_LIST_EXTRAS: ";
    // Valid JSON, unlike the row before, but the elements have the wrong type.
    QTest::newRow("array of numbers") << "[\"uh\", \"um\"]"
                                      << "[1, 2]"
                                      << "not a JSON array of texts";
    // The key is repeated in upper case, so the file is refused only if names are compared without
    // regard to case.
    QTest::newRow("duplicate key") << "default_tab = 1\n"
                                   << "default_tab = 1\nDEFAULT_TAB = 0\n"
                                   << "occurs twice";
    QTest::newRow("stray percent") << "[a-z]+"
                                   << "[a-z%]+"
                                   << "followed by neither";
    QTest::newRow("no tessel format needed") << "tessel_format = \"auto\"\n"
                                             << ""
                                             << "";
}

void TestSettingsFiles::badFileFallsBackToDefaultFile()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, error);
    QFile good(writtenFile("good.ini"));
    QVERIFY(good.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(good.readAll());
    // Guards the row itself: if the template changed and the piece were no longer in it, nothing
    // would be replaced and an intact file would be tested.
    QVERIFY(text.contains(from));
    text.replace(from, to);
    const QString bad = ws->writeText("bad.ini", text);
    // The fallback's own values, so that it shows which file the store came from.
    const QString fallback
        = ws->writeText("fallback.ini",
                        QString::fromLatin1(writtenForm)
                            .replace("Arial", "Fallback Sans")
                            .arg(ws->path("texts"), ws->path("lists"), QString(), QString()));

    // A value that none of the files contains, so the checks below can tell that the load has set
    // the store.
    Settings::SYSTEM_FONT_NAME = QStringLiteral("Before");
    LoadConfig loader(bad);
    // Must be set before load_config(), which turns to this file when the first one fails.
    loader.default_config_file = fallback;
    QSignalSpy warnings(&loader, &LoadConfig::signalWarning);
    loader.load_config();
    if (error.isEmpty()) {
        QVERIFY(warnings.isEmpty());
        QCOMPARE(Settings::SYSTEM_FONT_NAME, QStringLiteral("Arial"));
        return;
    }
    QCOMPARE(warnings.size(), 1);
    const QString warning = warnings.at(0).at(0).toString();
    QVERIFY(warning.startsWith(QLatin1String(
        "The settings file could not be loaded. The default settings will be used instead. "
        "See the error below.\n")));
    QVERIFY2(warning.contains(error), qPrintable(warning));
    // The broken file still says Arial in its font line, so this value also shows that nothing
    // read from it stays in effect after the fallback.
    QCOMPARE(Settings::SYSTEM_FONT_NAME, QStringLiteral("Fallback Sans"));
    QCOMPARE(Settings::TARGET_FILES_PATHS, QStringList {ws->path("texts/a.txt")});
}

void TestSettingsFiles::unreadableDefaultFileKeepsBuiltInValues()
{
    // A well-formed file that lacks the other keys, whereas the default file below is not even in
    // the right form.
    const QString bad = ws->writeText("bad.ini", "[DEFAULT]\nsystem_font_name = Bad\n");
    const QString badDefault = ws->writeText("default.ini", "not an ini file\n");
    // First a broken file with a broken default behind it, then the broken default as the file to
    // load. In the second case the same file is not tried and reported twice, hence one warning
    // instead of two.
    for (const QString &first : {bad, badDefault}) {
        // Values that differ from the built-in ones, so that the checks show them being replaced.
        // DB_PATH is changed to show the opposite, that the fallback leaves it alone.
        Settings::SYSTEM_FONT_NAME = QStringLiteral("Before");
        Settings::LEVEL_LISTS.clear();
        Settings::DB_PATH = ws->path("database.db");
        LoadConfig loader(first);
        loader.default_config_file = badDefault;
        QSignalSpy warnings(&loader, &LoadConfig::signalWarning);
        loader.load_config();
        // One warning for each file that failed, the default file's last.
        QCOMPARE(warnings.size(), first == bad ? 2 : 1);
        QVERIFY(warnings.last().at(0).toString().startsWith(
            QLatin1String("The default settings file could not be loaded, so the built-in "
                          "settings are used instead.")));
        QCOMPARE(Settings::SYSTEM_FONT_NAME, QStringLiteral("Calibri"));
        QCOMPARE(Settings::LEVEL_LISTS, Settings::defaultLevelLists());
        // Keys no settings file sets stay.
        QCOMPARE(Settings::DB_PATH, ws->path("database.db"));
    }
}

void TestSettingsFiles::shippedDefaultFileHoldsBuiltInValues()
{
    // Starts from the built-in values, keeps the level lists for comparison and then moves
    // settings away from their defaults. What is found after the load therefore comes from the
    // shipped file, and a default changed in only one of the two places fails here.
    Settings::restoreDefaults();
    const QStringList lists = Settings::LEVEL_LISTS;
    Settings::SYSTEM_FONT_NAME.clear();
    Settings::SYSTEM_FONT_SIZE = 0;
    Settings::TOKEN_DEFINITION.clear();
    Settings::IGNORE_CASE = false;
    Settings::LEVEL_LISTS.clear();
    Settings::MASTER_LIST.clear();
    Settings::IGNORE_LIST_PATH.clear();
    Settings::IGNORE_LIST_EXTRAS = {QStringLiteral("x")};
    Settings::SHOW_LEVELS = true;
    Settings::DEFAULT_TAB = 1;

    // Without an argument the loader takes the shipped default file, as the check of config_file
    // confirms.
    LoadConfig loader;
    QSignalSpy warnings(&loader, &LoadConfig::signalWarning);
    // Only reads the resource folder.
    loader.load_config();
    QVERIFY(warnings.isEmpty());
    QCOMPARE(loader.config_file, GetBaseNames().get_resource_path("config_default.ini"));
    QCOMPARE(Settings::SYSTEM_FONT_NAME, QStringLiteral("Calibri"));
    QCOMPARE(Settings::SYSTEM_FONT_SIZE, 12);
    QCOMPARE(Settings::TOKEN_DEFINITION, QStringLiteral("[\\p{L}]+"));
    QCOMPARE(Settings::IGNORE_CASE, true);
    QVERIFY(Settings::TARGET_FILES_PATHS.isEmpty());
    QCOMPARE(set(Settings::LEVEL_LISTS), set(lists));
    QCOMPARE(Settings::MASTER_LIST, Settings::defaultResourcePath("lists/master_list.txt"));
    QCOMPARE(Settings::IGNORE_LIST_PATH, Settings::defaultResourcePath("lists/ignore_list.txt"));
    QVERIFY(Settings::IGNORE_LIST_EXTRAS.isEmpty());
    QCOMPARE(Settings::SHOW_LEVELS, false);
    QCOMPARE(Settings::DEFAULT_TAB, 0);
}

void TestSettingsFiles::tokenDefinitionProblems_data()
{
    // The one check the settings window and the batch program make of a
    // token definition before it is used.
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QString>("problem"); // a part of the message; empty when accepted
    const QString empty = QStringLiteral("matches the empty text");
    // The accepted definitions use up at least one character in each match. The refused ones can
    // match without using up any, or are empty or not valid at all.
    QTest::newRow("the default") << "[\\p{L}]+" << QString();
    QTest::newRow("word characters") << "\\w+" << QString();
    // The group may occur zero times, but the leading "+" still demands one letter, so no match is
    // empty.
    QTest::newRow("letters with inner apostrophes") << "\\p{L}+(?:'\\p{L}+)*" << QString();
    QTest::newRow("digits only") << "\\d+" << QString();
    QTest::newRow("one word only") << "cat" << QString();
    // Finding nothing is no reason to refuse a definition; only an empty match is.
    QTest::newRow("no match in the probe at all") << "qqq" << QString();
    QTest::newRow("own groups") << "(\\w)(\\w+)" << QString();
    QTest::newRow("lookbehind before a word") << "(?<=\\s)\\w+" << QString();
    QTest::newRow("empty") << ""
                           << "The token definition is empty.";
    QTest::newRow("invalid") << "[a-"
                             << "is not a valid regular expression";
    QTest::newRow("star") << "\\w*" << empty;
    QTest::newRow("empty alternative") << "a|" << empty;
    QTest::newRow("optional") << "x?" << empty;
    QTest::newRow("word boundary") << "\\b" << empty;
    QTest::newRow("end of text") << "$" << empty;
    QTest::newRow("line starts") << "(?m)^" << empty;
    // Lookarounds alone match empty text only beside what they look for:
    // a letter, a word, an accented letter, a digit.
    QTest::newRow("lookahead for a letter") << "(?=t)" << empty;
    QTest::newRow("lookahead for a word") << "(?=cat)" << empty;
    QTest::newRow("lookahead for an accented letter") << "(?=\u00ef)" << empty;
    QTest::newRow("lookahead for a capital") << "(?=\\p{Lu})" << empty;
    QTest::newRow("lookahead for a digit") << "(?=\\d)" << empty;
    QTest::newRow("lookbehind") << "(?<=a)" << empty;
    QTest::newRow("negative lookahead") << "(?!\\p{L})" << empty;
    // One real alternative does not make up for the other, which matches in front of "cat" without
    // using up a character.
    QTest::newRow("lookahead beside a real alternative") << "x+|(?=cat)" << empty;
}

void TestSettingsFiles::tokenDefinitionProblems()
{
    QFETCH(QString, definition);
    QFETCH(QString, problem);
    const QString found = Tokenizer::definitionProblem(definition);
    // Accepted rows need a branch of their own, because every text contains the empty one and the
    // other check would pass whatever problem was reported.
    if (problem.isEmpty())
        QVERIFY2(found.isEmpty(), qPrintable(found));
    else
        QVERIFY2(found.contains(problem), qPrintable(found));
}

// Creates an application object without a GUI, so the tests run without a display. The moc file is
// included after it because a class with Q_OBJECT defined in a source file needs its generated
// code in the same translation unit.
QTEST_GUILESS_MAIN(TestSettingsFiles)
#include "tst_settingsfiles.moc"
