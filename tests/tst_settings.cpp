// SPDX-License-Identifier: GPL-3.0-or-later
#include "Settings.h"
#include "SettingsStore.h"
#include "SqliteConnection.h"
#include "helper_GetBaseNames.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Checks the settings table and its change notices, the resource path helpers, and how the SQLite
// wrapper returns rows and reports a failed open. Qt Test runs the private slots in declaration
// order, initTestCase first, and calls each slot that has a _data partner once per row of it. The
// settings are global state shared by the tests, so a test that changes them ends by restoring the
// defaults. The otherThan overloads supply a differing value for whatever type a setting holds,
// which lets one loop change every key in the table.
class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void tableNamesEveryKeyOnce();
    void defaults();
    void storeSaysWhichKeysChanged();
    void resourcePaths_data();
    void resourcePaths();
    void uppath_data();
    void uppath();
    void rowRecordsFollowTheQuery();
    void unusableDatabaseIsReported_data();
    void unusableDatabaseIsReported();

private:
    // Taken before any test writes to the store; defaults() compares against it after restoring.
    QVector<Settings::Value> m_atStart;
};

namespace {

// Every value of the settings store, in the table's order, to compare two
// states of it whole.
QVector<Settings::Value> settingsState()
{
    QVector<Settings::Value> state;
    for (const Settings::KeyInfo &key : Settings::keys())
        state << Settings::value(key.key);
    return state;
}

// A value of the same type unlike the one given.
Settings::Value otherThan(bool flag)
{
    return !flag;
}
Settings::Value otherThan(int number)
{
    return number + 7;
}
Settings::Value otherThan(const std::optional<int> &row)
{
    // An empty row counts as 0 and becomes 3, and row 4 becomes 7. The explicit optional keeps the
    // result in the optional alternative of Value; a bare int would land in the int one.
    return std::optional<int>(row.value_or(0) + 3);
}
Settings::Value otherThan(const QString &text)
{
    return text + QStringLiteral("/x");
}
Settings::Value otherThan(const QStringList &list)
{
    return list + QStringList {QStringLiteral("/elsewhere/x.txt")};
}
Settings::Value otherThan(const QSet<QString> &words)
{
    // A union adds no duplicate, so this differs from the input only while "um" isn't already in
    // the set.
    return words + QSet<QString> {QStringLiteral("um")};
}
Settings::Value otherThan(const Settings::LevelColorPairs &pairs)
{
    return pairs + Settings::LevelColorPairs {{9, QStringLiteral("pink")}};
}
// Unpacks the variant and picks the overload for the type it holds. The typed overloads have to be
// declared above this one: for built-in types such as bool and int, the lambda finds only what is
// already visible here.
Settings::Value otherThan(const Settings::Value &value)
{
    return std::visit([](const auto &v) { return otherThan(v); }, value);
}

} // namespace

void TestSettings::initTestCase()
{
    m_atStart = settingsState();
}

// A key reaches restoreDefaults, settings files and the stamps only
// through the table, so each one is there once, with its own variable.
void TestSettings::tableNamesEveryKeyOnce()
{
    QSet<Settings::Key> keys;
    QSet<QString> names;
    QSet<const void *> variables;
    for (const Settings::KeyInfo &key : Settings::keys()) {
        keys.insert(key.key);
        names.insert(QLatin1String(key.name));
        // The variables have different types, so their addresses are compared as plain pointers.
        // Two keys sharing one variable would leave this set smaller than the table.
        variables.insert(
            std::visit([](auto *v) { return static_cast<const void *>(v); }, key.variable));
        // Comparing addresses shows that the lookup gives the table's own entry and not an equal
        // one: with a key listed twice, one of the two entries would fail here.
        QCOMPARE(&Settings::info(key.key), &key);
        // Equal variant indexes mean that the default has the same type as the variable it is
        // meant for.
        QCOMPARE(Settings::value(key.key).index(), key.defaultValue().index());
        QCOMPARE(bool(key.fallback),
                 key.encoding == Settings::Encoding::Folder
                     || key.encoding == Settings::Encoding::ListFile);
    }
    // Sets drop duplicates, so each one reaches the number of rows only if nothing occurred twice.
    const int rows = Settings::keys().size();
    QCOMPARE(keys.size(), rows);
    QCOMPARE(names.size(), rows);
    QCOMPARE(variables.size(), rows);
    QCOMPARE(QLatin1String(Settings::info(Settings::Key::IGNORE_CASE).name),
             QLatin1String("IGNORE_CASE"));
    QCOMPARE(std::get<bool *>(Settings::info(Settings::Key::IGNORE_CASE).variable),
             &Settings::IGNORE_CASE);
}

// A settings file that fails to load, the batch program's start and every
// test rely on restoreDefaults giving back the store the program starts
// with, whatever was changed since.
void TestSettings::defaults()
{
    QCOMPARE(m_atStart.size(), Settings::keys().size());
    for (const Settings::KeyInfo &key : Settings::keys()) {
        QVERIFY2(Settings::value(key.key) == key.defaultValue(), key.name);
        Settings::setValue(key.key, otherThan(Settings::value(key.key)));
        // Proves that the change took effect; otherwise the comparison after restoreDefaults could
        // pass without anything having been restored.
        QVERIFY2(Settings::value(key.key) != key.defaultValue(), key.name);
    }
    Settings::restoreDefaults();

    const QVector<Settings::Value> restored = settingsState();
    // Both states were collected by walking keys() in order, so index i means the same key in each
    // and can name the one that failed.
    for (int i = 0; i < restored.size(); ++i)
        QVERIFY2(restored.at(i) == m_atStart.at(i), Settings::keys().at(i).name);
    // The default lists ship with the program.
    QCOMPARE(Settings::LEVEL_LISTS.size(), 3);
    const QStringList shipped
        = Settings::LEVEL_LISTS + QStringList {Settings::MASTER_LIST, Settings::IGNORE_LIST_PATH};
    for (const QString &path : shipped)
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
}

// The window rebuilds what the keys of one change affect: the change names
// each key whose value differs at its end, once, and nothing else.
void TestSettings::storeSaysWhichKeysChanged()
{
    using Settings::Key;
    QSignalSpy spy(&SettingsStore::instance(), &SettingsStore::changed);
    // Takes the signal out of the spy, so the count starts from zero again for the next step. With
    // no signal it gives an empty set, which fails the comparison instead of reading past the end.
    const auto said = [&spy] {
        return spy.isEmpty() ? Settings::Keys() : spy.takeFirst().at(0).value<Settings::Keys>();
    };
    {
        // A change ends when its object leaves scope. Flipped twice, the value is back where it
        // began, so no signal is due.
        const SettingsStore::Change nothing;
        Settings::SHOW_LEVELS = !Settings::SHOW_LEVELS;
        Settings::SHOW_LEVELS = !Settings::SHOW_LEVELS;
    }
    QCOMPARE(spy.size(), 0);
    {
        const SettingsStore::Change outer;
        Settings::IGNORE_CASE = false;
        {
            // Ending a nested change emits nothing; its keys are reported together with those of
            // the outer one when that ends.
            const SettingsStore::Change inner;
            Settings::SYSTEM_FONT_SIZE = 30;
        }
        QCOMPARE(spy.size(), 0);
        Settings::IGNORE_LIST_EXTRAS.insert(QStringLiteral("um"));
    }
    QCOMPARE(spy.size(), 1);
    QCOMPARE(said(),
             (Settings::Keys {Key::IGNORE_CASE, Key::SYSTEM_FONT_SIZE, Key::IGNORE_LIST_EXTRAS}));

    // Assigned outside any change, so it sends no signal of its own. restoreDefaults then reports
    // it along with the three keys still altered from above, four keys in one signal.
    Settings::TOKEN_DEFINITION = QStringLiteral("[a-z]+");
    Settings::restoreDefaults();
    QCOMPARE(spy.size(), 1);
    QCOMPARE(said(),
             (Settings::Keys {Key::IGNORE_CASE, Key::SYSTEM_FONT_SIZE, Key::IGNORE_LIST_EXTRAS,
                              Key::TOKEN_DEFINITION}));
    // Everything already has its default, so a second restore is silent.
    Settings::restoreDefaults();
    QCOMPARE(spy.size(), 0);

    QVERIFY(!Settings::changesFigures(
        {Key::SYSTEM_FONT_SIZE, Key::SHOW_LEVELS, Key::DEFAULT_SETTING_ROW}));
    // One key that affects the figures is enough, whatever else is in the set.
    QVERIFY(Settings::changesFigures({Key::SHOW_LEVELS, Key::IGNORE_CASE}));
}

void TestSettings::resourcePaths_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("folder itself") << QString() << QStringLiteral("/src/to_include");
    QTest::newRow("file") << QStringLiteral("database.db")
                          << QStringLiteral("/src/to_include/database.db");
    QTest::newRow("nested") << QStringLiteral("lists/ref_lists")
                            << QStringLiteral("/src/to_include/lists/ref_lists");
}

void TestSettings::resourcePaths()
{
    QFETCH(QString, relative);
    QFETCH(QString, suffix);
    const GetBaseNames base;
    QVERIFY(!base.isPackaged());
    const QString path = base.get_resource_path(relative);
    QVERIFY2(path.endsWith(suffix), qPrintable(path));
    QVERIFY(!path.contains(QLatin1Char('\\')));
    // Cuts the folder part off the expected suffix: "/src/to_include/database.db" leaves
    // "/database.db".
    QVERIFY(base.get_application_path(relative).endsWith(
        suffix.mid(QStringLiteral("/src/to_include").size())));
    QCOMPARE(*base.get_application_support_path(relative), path);
    QCOMPARE(GetBaseNames(QStringLiteral("other")).get_resource_path(),
             base.sourceFolder() + "/other");
}

void TestSettings::uppath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << "/a/b/c" << 0 << "/a/b/c";
    QTest::newRow("one") << "/a/b/c" << 1 << "/a/b";
    QTest::newRow("two") << "/a/b/c" << 2 << "/a";
    // Going up past the first part gives an empty path, not an error.
    QTest::newRow("more than there are") << "a/b" << 5 << "";
}

void TestSettings::uppath()
{
    QFETCH(QString, path);
    QFETCH(int, level);
    QFETCH(QString, expected);
    QCOMPARE(GetBaseNames::get_uppath(path, level), expected);
}

void TestSettings::rowRecordsFollowTheQuery()
{
    // Declared before the connection, so it is destroyed after it and the folder outlives the open
    // database.
    QTemporaryDir dir;
    SqliteConnection db(dir.filePath("t.db"));
    db.exec("CREATE TABLE t (a INTEGER, b TEXT, c REAL)");
    db.exec("INSERT INTO t VALUES (1, 'x', 1.0), (2, NULL, 2.5)");
    // Column order and the alias differ from the table on purpose: keys() has to follow the
    // SELECT, and at(0) is therefore c.
    const Rows rows = db.query("SELECT c, a AS alias, b FROM t ORDER BY a");
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].keys(), (QStringList {"c", "alias", "b"}));
    QCOMPARE(rows[0]["alias"].toLongLong(), qint64(1));
    QCOMPARE(rows[0]["b"].toString(), QStringLiteral("x"));
    QCOMPARE(rows[0]["c"].toDouble(), 1.0);
    // A NULL is a column that is present with a null value, while an unknown name gives an invalid
    // one.
    QVERIFY(rows[1]["b"].isNull());
    QVERIFY(!rows[1]["missing"].isValid());
    QCOMPARE(rows[1].at(0).toDouble(), 2.5);
}

void TestSettings::unusableDatabaseIsReported_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("folder that does not exist") << "missing"
                                                << "unable to open database file (No such file "
                                                   "or directory)";
    QTest::newRow("path is a folder") << "folder"
                                      << "unable to open database file (Is a directory)";
    QTest::newRow("not a database") << "garbage"
                                    << "file is not a database";
}

void TestSettings::unusableDatabaseIsReported()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    QTemporaryDir dir;
    // The db folder isn't created here, so for "missing" even the parent of the database file is
    // absent.
    QString path = dir.filePath("db/database.db");
    if (kind == QLatin1String("folder")) {
        QDir().mkpath(path);
    } else if (kind == QLatin1String("garbage")) {
        QDir().mkpath(dir.filePath("db"));
        // Goes out of scope at the end of this branch, which closes the file and writes out the
        // bytes before SQLite opens it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    try {
        // SQLite reads a file's header only on first access, so for "garbage" the constructor
        // itself must already touch the content in order to throw.
        SqliteConnection db(path);
        QFAIL("opening should have failed");
    } catch (const SqliteError &e) {
        // The window puts the path before it; the text says what failed and why.
        QCOMPARE(e.text(), why);
    }
}

// Runs the tests with a core application only, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
