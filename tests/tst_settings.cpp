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
    void defaults();
    void resourcePaths_data();
    void resourcePaths();
    void uppath_data();
    void uppath();
    void rowRecordsFollowTheQuery();
    void unusableDatabaseIsReported_data();
    void unusableDatabaseIsReported();
};

void TestSettings::defaults()
{
    Settings::TOKEN_DEFINITION = QStringLiteral("x");
    Settings::IGNORE_LIST_EXTRAS.insert(QStringLiteral("um"));
    Settings::DEFAULT_SETTING_ROW = 3;
    Settings::restoreDefaults();

    const GetBaseNames base;
    QCOMPARE(Settings::DB_PATH, base.get_resource_path(QStringLiteral("database.db")));
    QCOMPARE(Settings::TOKEN_DEFINITION, QStringLiteral("[\\p{L}]+"));
    QCOMPARE(Settings::IGNORE_CASE, true);
    QCOMPARE(Settings::TARGET_FILES_FOLDER, QString());
    QVERIFY(Settings::TARGET_FILES_PATHS.isEmpty());
    QCOMPARE(Settings::LEVEL_LISTS_FOLDER, QString());
    QCOMPARE(Settings::LEVEL_LISTS,
             (QStringList {base.get_resource_path("lists/ref_lists/1_gsl_1st_1000.txt"),
                           base.get_resource_path("lists/ref_lists/2_gsl_2nd_1000.txt"),
                           base.get_resource_path("lists/ref_lists/3_awl_570.txt")}));
    QCOMPARE(Settings::MASTER_LIST, base.get_resource_path("lists/master_list.txt"));
    QCOMPARE(Settings::IGNORE_LIST_PATH, base.get_resource_path("lists/ignore_list.txt"));
    QVERIFY(Settings::IGNORE_LIST_EXTRAS.isEmpty());
    QVERIFY(Settings::IGNORE_LIST.isEmpty());
    QCOMPARE(Settings::TESSEL_FORMAT, QStringLiteral("auto"));
    QCOMPARE(Settings::SHOW_LEVELS, false);
    QCOMPARE(Settings::DEFAULT_TAB, 0);
    QCOMPARE(Settings::level_color_pairs,
             (Settings::LevelColorPairs {{0, "red"}, {1, "blue"}, {2, "green"}}));
    QCOMPARE(Settings::SYSTEM_FONT_NAME, QStringLiteral("Calibri"));
    QCOMPARE(Settings::SYSTEM_FONT_SIZE, 12);
    QVERIFY(!Settings::DEFAULT_SETTING_ROW.has_value());
    // The default lists ship with the program.
    for (const QString &path : Settings::LEVEL_LISTS)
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
