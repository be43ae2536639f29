// SPDX-License-Identifier: GPL-3.0-or-later
#include "Settings.h"
#include "SqliteConnection.h"
#include "helper_GetBaseNames.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void defaults();
    void resourcePaths_data();
    void resourcePaths();
    void uppath_data();
    void uppath();
    void rowRecordsFollowTheQuery();
    void unusableDatabaseIsReported_data();
    void unusableDatabaseIsReported();

private:
    QVariantMap m_atStart;
};

namespace {

// Every value of the settings store, to compare two states of it whole.
QVariantMap settingsState()
{
    QVariantList colors;
    for (const auto &[level, color] : Settings::level_color_pairs)
        colors << level << color;
    QStringList extras = Settings::IGNORE_LIST_EXTRAS.values();
    QStringList ignored = Settings::IGNORE_LIST.values();
    extras.sort();
    ignored.sort();
    return {{"DB_PATH", Settings::DB_PATH},
            {"TOKEN_DEFINITION", Settings::TOKEN_DEFINITION},
            {"IGNORE_CASE", Settings::IGNORE_CASE},
            {"TARGET_FILES_FOLDER", Settings::TARGET_FILES_FOLDER},
            {"TARGET_FILES_PATHS", Settings::TARGET_FILES_PATHS},
            {"LEVEL_LISTS_FOLDER", Settings::LEVEL_LISTS_FOLDER},
            {"LEVEL_LISTS", Settings::LEVEL_LISTS},
            {"MASTER_LIST", Settings::MASTER_LIST},
            {"IGNORE_LIST_PATH", Settings::IGNORE_LIST_PATH},
            {"IGNORE_LIST_EXTRAS", extras},
            {"IGNORE_LIST", ignored},
            {"TESSEL_FORMAT", Settings::TESSEL_FORMAT},
            {"SHOW_LEVELS", Settings::SHOW_LEVELS},
            {"DEFAULT_TAB", Settings::DEFAULT_TAB},
            {"level_color_pairs", colors},
            {"SYSTEM_FONT_NAME", Settings::SYSTEM_FONT_NAME},
            {"SYSTEM_FONT_SIZE", Settings::SYSTEM_FONT_SIZE},
            {"DEFAULT_SETTING_ROW", Settings::DEFAULT_SETTING_ROW.value_or(-1)}};
}

} // namespace

void TestSettings::initTestCase()
{
    m_atStart = settingsState();
}

// A settings file that fails to load, the batch program's start and every
// test rely on restoreDefaults giving back the store the program starts
// with, whatever was changed since.
void TestSettings::defaults()
{
    Settings::DB_PATH = QStringLiteral("/elsewhere.db");
    Settings::TOKEN_DEFINITION = QStringLiteral("x");
    Settings::IGNORE_CASE = false;
    Settings::TARGET_FILES_FOLDER = QStringLiteral("/texts");
    Settings::TARGET_FILES_PATHS = QStringList {QStringLiteral("/texts/a.txt")};
    Settings::LEVEL_LISTS_FOLDER = QStringLiteral("/lists");
    Settings::LEVEL_LISTS.clear();
    Settings::MASTER_LIST.clear();
    Settings::IGNORE_LIST_PATH.clear();
    Settings::IGNORE_LIST_EXTRAS.insert(QStringLiteral("um"));
    Settings::IGNORE_LIST.insert(QStringLiteral("uh"));
    Settings::TESSEL_FORMAT = QStringLiteral("grid");
    Settings::SHOW_LEVELS = true;
    Settings::DEFAULT_TAB = 1;
    Settings::level_color_pairs = {{0, "pink"}};
    Settings::SYSTEM_FONT_NAME = QStringLiteral("Serif");
    Settings::SYSTEM_FONT_SIZE = 30;
    Settings::DEFAULT_SETTING_ROW = 3;
    QVERIFY(settingsState() != m_atStart);
    Settings::restoreDefaults();

    const QVariantMap restored = settingsState();
    for (auto it = m_atStart.cbegin(); it != m_atStart.cend(); ++it)
        QVERIFY2(restored.value(it.key()) == it.value(), qPrintable(it.key()));
    // The default lists ship with the program.
    QCOMPARE(Settings::LEVEL_LISTS.size(), 3);
    const QStringList shipped
        = Settings::LEVEL_LISTS + QStringList {Settings::MASTER_LIST, Settings::IGNORE_LIST_PATH};
    for (const QString &path : shipped)
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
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
    QTemporaryDir dir;
    SqliteConnection db(dir.filePath("t.db"));
    db.exec("CREATE TABLE t (a INTEGER, b TEXT, c REAL)");
    db.exec("INSERT INTO t VALUES (1, 'x', 1.0), (2, NULL, 2.5)");
    const Rows rows = db.query("SELECT c, a AS alias, b FROM t ORDER BY a");
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].keys(), (QStringList {"c", "alias", "b"}));
    QCOMPARE(rows[0]["alias"].toLongLong(), qint64(1));
    QCOMPARE(rows[0]["b"].toString(), QStringLiteral("x"));
    QCOMPARE(rows[0]["c"].toDouble(), 1.0);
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
    QString path = dir.filePath("db/database.db");
    if (kind == QLatin1String("folder")) {
        QDir().mkpath(path);
    } else if (kind == QLatin1String("garbage")) {
        QDir().mkpath(dir.filePath("db"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    try {
        SqliteConnection db(path);
        QFAIL("opening should have failed");
    } catch (const SqliteError &e) {
        // The window puts the path before it; the text says what failed and why.
        QCOMPARE(e.text(), why);
    }
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
