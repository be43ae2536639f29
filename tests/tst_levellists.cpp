// SPDX-License-Identifier: GPL-3.0-or-later
#include "CreateLevelColorsTable.h"
#include "CreateLevelListTable.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QThread>
#include <memory>

namespace {

// (type, headword, list_id) of every level_lists row, in table order.
QStringList levelRows(SqliteConnection &db)
{
    QStringList out;
    for (const Row &r :
         db.query(QStringLiteral("SELECT type, headword, list_id, pos FROM level_lists "
                                 "ORDER BY rowid"))) {
        // QVERIFY expands to a plain return and cannot be used in a function that returns a value,
        // so a filled pos column aborts the whole run instead.
        if (!r[QStringLiteral("pos")].isNull())
            qFatal("pos is always null");
        // A row reads form>headword@list: "went>go@0" is the form "went" under the headword "go"
        // in the first list.
        out << QStringLiteral("%1>%2@%3")
                   .arg(r[QStringLiteral("type")].toString(),
                        r[QStringLiteral("headword")].toString(),
                        r[QStringLiteral("list_id")].toString());
    }
    return out;
}

} // namespace

// Each test writes small list files into its own TestWorkspace, points the static Settings at
// them, and only then builds the table, since the builder works from the snapshot that fromStore()
// takes. Results are read back from the workspace database, mostly through levelRows(), so the row
// order is checked along with the content.
class TestLevelLists : public QObject
{
    Q_OBJECT
private slots:
    void readsListFiles_data();
    void readsListFiles();
    void masterWidening_data();
    void masterWidening();
    void unreadableListsKeepTheirLevel_data();
    void unreadableListsKeepTheirLevel();
    void ignoreWordsComeLastAsTheirOwnLevel();
    void levelColors();
    void buildersRunOnAWorkerThread_data();
    void buildersRunOnAWorkerThread();
    void groupsAreOrderedByListThenHeadword();
    void emptyTableGivesNoGroups();
};

void TestLevelLists::readsListFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<QStringList>("rows");

    const QStringList runFolded {"run>run@0", "runs>run@0", "ran>run@0"};
    QTest::newRow("folded") << QByteArray("Run\truns\tran\n") << true << runFolded;
    QTest::newRow("case kept") << QByteArray("Run\truns\tran\n") << false
                               << QStringList {"Run>Run@0", "runs>Run@0", "ran>Run@0"};
    QTest::newRow("byte-order mark")
        << QByteArray("\xEF\xBB\xBFrun\truns\tran") << true << runFolded;
    // The CR LF pair counts as one line end and the lone CR as another, giving three families: a
    // with b, c alone, and d with e.
    QTest::newRow("CR LF, CR and LF line ends")
        << QByteArray("a\tb\r\nc\rd\te\n") << true
        << QStringList {"a>a@0", "b>a@0", "c>c@0", "d>d@0", "e>d@0"};
    // Blanks at the end of a line are dropped too: "runs", two spaces and a tab give the form
    // "runs" and no empty form after it.
    QTest::newRow("blank lines and blank-only lines give nothing")
        << QByteArray("\n  \t \r\n\nrun\truns  \t\n\n") << true
        << QStringList {"run>run@0", "runs>run@0"};
    // A form has one row per list. "light" first heads line one, then line three puts it under
    // "fire": the headword is overwritten but the row stays first. "lit" likewise moves from
    // "light" to its own headword.
    QTest::newRow("repeated form: later headword, first place")
        << QByteArray("light\tlit\nlit\tlits\nfire\tlight\n") << true
        << QStringList {"light>fire@0", "lit>lit@0", "lits>lit@0", "fire>fire@0"};
    // Here a line without a leading tab is a headword and the tabbed lines below it are its forms.
    // "go" is listed again under itself and still gives a single row.
    QTest::newRow("tree layout") << QByteArray("go\n\tgo\n\tgoes\n\twent\ncat\n\tcat\n\tcats\n")
                                 << true
                                 << QStringList {"go>go@0", "goes>go@0", "went>go@0", "cat>cat@0",
                                                 "cats>cat@0"};
    // The headword gets a row even though it is not repeated among its own forms, and the blank
    // line between the families adds nothing.
    QTest::newRow("tree layout with CR LF and capitals")
        << QByteArray("Go\r\n\tGoes\r\n\r\nCat\r\n\tCats\r\n") << true
        << QStringList {"go>go@0", "goes>go@0", "cat>cat@0", "cats>cat@0"};
    // With no headword above it to join, the line is read as if it were not indented, so its first
    // field, "go", becomes the headword.
    QTest::newRow("indented line before any headword is a family")
        << QByteArray("\tgo\twent\n") << true << QStringList {"go>go@0", "went>go@0"};
    // Only a leading tab marks a form. Leading spaces are kept as part of the word, unlike in the
    // ignore list, where words are trimmed on both sides.
    QTest::newRow("leading blanks stay in the headword")
        << QByteArray("  go\twent\n") << true << QStringList {"  go>  go@0", "went>  go@0"};
    // The two tabs in a row enclose an empty string, which is stored as a form of "go" like its
    // neighbours.
    QTest::newRow("empty field between tabs is a form")
        << QByteArray("go\t\twent\n") << true << QStringList {"go>go@0", ">go@0", "went>go@0"};
    QTest::newRow("decomposed accents composed, as texts are")
        << QByteArray("nai\xCC\x88ve\tde\xCC\x81ja\xCC\x80\n") << true
        << QStringList {"naïve>naïve@0", "déjà>naïve@0"};
    // Lower-casing has to cover accented and Greek letters, not just ASCII.
    QTest::newRow("unicode lower-casing") << QByteArray("ÉCLAIR\tΣΟΦΙΑ\n") << true
                                          << QStringList {"éclair>éclair@0", "σοφια>éclair@0"};
}

void TestLevelLists::readsListFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ignoreCase);
    QFETCH(QStringList, rows);
    TestWorkspace ws;
    Settings::IGNORE_CASE = ignoreCase;
    Settings::LEVEL_LISTS = QStringList {ws.writeFile(QStringLiteral("1_first.txt"), bytes)};
    QCOMPARE(CreateLevelListTable(*ws.db, ProfileSettings::fromStore()).start().warnings,
             QStringList());
    QCOMPARE(levelRows(*ws.db), rows);
    const Row first
        = ws.db->query(QStringLiteral("SELECT list_name, list_path FROM level_lists")).value(0);
    // The list name is the file name without its folder and extension, while list_path keeps the
    // full path from the settings.
    QCOMPARE(first[QStringLiteral("list_name")].toString(), QStringLiteral("1_first"));
    QCOMPARE(first[QStringLiteral("list_path")].toString(), Settings::LEVEL_LISTS.first());
}

// A form that the master list knows takes the master headword and brings in the rest of that
// family. The listed form keeps its place and the added ones follow it.
void TestLevelLists::masterWidening_data()
{
    QTest::addColumn<QByteArray>("master");
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("no master list")
        << QByteArray() << QByteArray("went\n") << QStringList {"went>went@0"};
    // "went" is found under "go", so its row comes first with that headword; "go" and "gone" are
    // then added in master order.
    QTest::newRow("go went gone") << QByteArray("go\twent\tgone\n") << QByteArray("went\n")
                                  << QStringList {"went>go@0", "go>go@0", "gone>go@0"};
    // In the level list "went" stands under "walk", but the master headword wins and it moves to
    // "go". "walk" and "walked" are not in the master list and stay as they are.
    QTest::newRow("forms the master list does not know keep their headword")
        << QByteArray("go\twent\tgone\n") << QByteArray("walk\twalked\twent\n")
        << QStringList {"walk>walk@0", "walked>walk@0", "went>go@0", "go>go@0", "gone>go@0"};
    // The level list folds both of its forms to "went", which makes one row. The master list is
    // not folded, so it holds only "Go" and "Went", the lookup finds nothing, and no family is
    // added.
    QTest::newRow("capitals stay capitals and are not found from folded forms")
        << QByteArray("Go\tWent\n") << QByteArray("went\tWent\n") << QStringList {"went>went@0"};
    // The second "be" line adds to the family and does not replace it, so looking up "is" also
    // brings in "was".
    QTest::newRow("a headword heading two lines has both families")
        << QByteArray("be\tis\nbe\twas\n") << QByteArray("is\n")
        << QStringList {"is>be@0", "be>be@0", "was>be@0"};
    QTest::newRow("master list in the tree layout")
        << QByteArray("go\n\tgo\n\tgoes\n\twent\ncat\n\tcats\n") << QByteArray("went\ncats\n")
        << QStringList {"went>go@0", "go>go@0", "goes>go@0", "cats>cat@0", "cat>cat@0"};
    // "saw" heads the first line but is a form in the second, and the later line decides: it goes
    // to "see". Only that family is added, so "saws" does not appear.
    QTest::newRow("a member of two master lines takes the last")
        << QByteArray("saw\tsaws\nsee\tsaw\n") << QByteArray("saw\n")
        << QStringList {"saw>see@0", "see>see@0"};
}

void TestLevelLists::masterWidening()
{
    QFETCH(QByteArray, master);
    QFETCH(QByteArray, list);
    QFETCH(QStringList, rows);
    TestWorkspace ws;
    // Empty bytes leave MASTER_LIST untouched, which is the case without a master list.
    if (!master.isEmpty())
        Settings::MASTER_LIST = ws.writeFile(QStringLiteral("master.txt"), master);
    Settings::LEVEL_LISTS = QStringList {ws.writeFile(QStringLiteral("list.txt"), list)};
    CreateLevelListTable builder(*ws.db, ProfileSettings::fromStore());
    builder.start();
    QCOMPARE(levelRows(*ws.db), rows);
}

void TestLevelLists::unreadableListsKeepTheirLevel_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expectedReason");
    QTest::newRow("missing") << "missing"
                             << "No such file";
    QTest::newRow("folder") << "folder"
                            << "Is a directory";
    QTest::newRow("not UTF-8") << "latin1"
                               << "not valid UTF-8";
}

void TestLevelLists::unreadableListsKeepTheirLevel()
{
    QFETCH(QString, kind);
    QFETCH(QString, expectedReason);
    TestWorkspace ws;
    QString bad = ws.path(QStringLiteral("bad.txt"));
    // A folder named bad.txt makes the path exist but not be readable as a file. The "missing"
    // kind matches neither branch, so nothing is created for it.
    if (kind == QLatin1String("folder"))
        QDir().mkpath(bad);
    else if (kind == QLatin1String("latin1"))
        ws.writeFile(QStringLiteral("bad.txt"), QByteArray("caf\xE9\n"));
    const QString good = ws.writeFile(QStringLiteral("good.txt"), "cat\tcats\n");
    // The bad list comes first on purpose. The good one must still get id 1, because ids follow
    // the position in LEVEL_LISTS and not the number of lists read; otherwise its words would slip
    // to another level and its colour.
    Settings::LEVEL_LISTS = QStringList {bad, good};

    const Outcome built = CreateLevelListTable(*ws.db, ProfileSettings::fromStore()).start();
    QVERIFY(built);
    QCOMPARE(built.warnings.size(), 1);
    const QString text = built.warnings.first();
    QVERIFY2(text.contains(bad) && text.contains(expectedReason), qPrintable(text));
    QCOMPARE(levelRows(*ws.db), (QStringList {"cat>cat@1", "cats>cat@1"}));

    // An unreadable master list widens nothing but does not stop the rebuild.
    Settings::MASTER_LIST = bad;
    const Outcome again = CreateLevelListTable(*ws.db, ProfileSettings::fromStore()).start();
    QVERIFY(again);
    // The same bad path now fails twice, once as the master list and once as level 0, and the
    // master warning comes first. The rows are the same as before, so a second start() replaces
    // the table's content and does not add to it.
    QCOMPARE(again.warnings.size(), 2);
    QVERIFY2(again.warnings.first().startsWith(QStringLiteral("The master list")),
             qPrintable(again.warnings.first()));
    QCOMPARE(levelRows(*ws.db), (QStringList {"cat>cat@1", "cats>cat@1"}));
}

void TestLevelLists::ignoreWordsComeLastAsTheirOwnLevel()
{
    TestWorkspace ws;
    Settings::LEVEL_LISTS
        = QStringList {ws.writeFile("a.txt", "the\tthese\n"), ws.writeFile("b.txt", "um\n")};
    // Words are unique only within a list, so "um" is kept both in list 1 and in the ignore level,
    // id 2. "The" is stored with its capital even though list 0 has "the". The set has no order of
    // its own, but the rows are expected sorted.
    Settings::IGNORE_LIST = {QStringLiteral("um"), QStringLiteral("The")};
    CreateLevelListTable builder(*ws.db, ProfileSettings::fromStore());
    builder.start();
    QCOMPARE(levelRows(*ws.db),
             (QStringList {"the>the@0", "these>the@0", "um>um@1", "The>The@2", "um>um@2"}));
    const Rows ignore = ws.db->query(
        QStringLiteral("SELECT DISTINCT list_name, list_path FROM level_lists WHERE list_id = 2"));
    QCOMPARE(ignore.size(), 1);
    QCOMPARE(ignore[0][QStringLiteral("list_name")].toString(), QStringLiteral("ignore_list"));
    QCOMPARE(ignore[0][QStringLiteral("list_path")].toString(), QStringLiteral("ignore_list"));
    // The types come back one per row in table order and are not reduced to distinct words: "um"
    // appears twice.
    QCOMPARE(CreateLevelListTable::get_level_list_types(*ws.db),
             (QStringList {"the", "these", "um", "The", "um"}));
}

void TestLevelLists::levelColors()
{
    TestWorkspace ws;
    CreateLevelColorsTable colors(*ws.db);
    QCOMPARE(colors.get_out_list_id(), std::nullopt); // no table yet

    // No level lists: the ignore words are level 0 and off-list level 1.
    Settings::level_color_pairs = {{0, "gray"}, {1, "#00ff00"}};
    colors.start();
    const Rows rows
        = ws.db->query(QStringLiteral("SELECT level, pre_tag, post_tag FROM level_colors"));
    // One row for each of the two coloured levels, plus a last row with level -1, whose tags are
    // empty so that it adds no markup.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0][QStringLiteral("pre_tag")].toString(),
             QStringLiteral("<span style=\"color:gray\">"));
    QCOMPARE(rows[1][QStringLiteral("pre_tag")].toString(),
             QStringLiteral("<span style=\"color:#00ff00\">"));
    QCOMPARE(rows[1][QStringLiteral("post_tag")].toString(), QStringLiteral("</span>"));
    QCOMPARE(rows[2][QStringLiteral("level")].toInt(), -1);
    QCOMPARE(rows[2][QStringLiteral("pre_tag")].toString(), QString());
    QCOMPARE(rows[2][QStringLiteral("post_tag")].toString(), QString());
    // The off-list id is the number of level lists plus one, because the ignore words take the id
    // right after the lists. With no lists that is 0 + 1 = 1.
    QCOMPARE(colors.get_out_list_id(), std::optional<int>(1));

    // No files with these names are written; the colour table needs only the number of lists.
    // Three lists take ids 0 to 2, the ignore words 3, and off-list words 4.
    Settings::LEVEL_LISTS = QStringList {"a", "b", "c"};
    TestWorkspace::setColorsForLists();
    colors.start();
    QCOMPARE(colors.get_out_list_id(), std::optional<int>(4));
}

void TestLevelLists::buildersRunOnAWorkerThread_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("level colours") << QStringLiteral("level_colors");
    QTest::newRow("level lists") << QStringLiteral("level_lists");
}

// The builders' signals are there so that an owner can run one on a worker
// thread: started to start, finished to quit, the progress and the warnings
// seen from the owner's thread. Run so, the builder makes the same table and
// gives the same warnings as its outcome does on the caller's thread.
void TestLevelLists::buildersRunOnAWorkerThread()
{
    QFETCH(QString, table);
    TestWorkspace ws;
    // The missing third file makes the list builder give exactly one warning, so the worker run
    // has a warning to deliver as well.
    Settings::LEVEL_LISTS = QStringList {ws.writeText("1.txt", "cat\tcats"),
                                         ws.writeText("2.txt", "dog"), ws.path("missing.txt")};
    TestWorkspace::setColorsForLists();
    CreateLevelColorsTable(*ws.db).start();
    const bool colors = table == QLatin1String("level_colors");
    QStringList directWarnings;
    if (!colors)
        directWarnings
            = CreateLevelListTable(*ws.db, ProfileSettings::fromStore()).start().warnings;
    QCOMPARE(directWarnings.size(), colors ? 0 : 1);
    // Sorting by the first two columns fixes the row order, so the results of the two runs can be
    // compared as whole lists.
    const QString select = QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(table);
    const Rows direct = ws.db->query(select);
    QVERIFY(!direct.isEmpty());
    // Without the drop, the last comparison could pass on the table left by the direct run even if
    // the worker built nothing.
    ws.db->exec(QStringLiteral("DROP TABLE %1").arg(table));

    QThread thread;
    std::unique_ptr<EngineObject> builder;
    QStringList warnings;
    // start belongs to each concrete class, so it is connected while the exact type is still
    // known. The connections after the branch need only the EngineObject base. Warnings are
    // connected for the list builder alone; for the colours both warning lists stay empty.
    if (colors) {
        auto *made = new CreateLevelColorsTable(*ws.db);
        connect(&thread, &QThread::started, made, &CreateLevelColorsTable::start);
        builder.reset(made);
    } else {
        auto *made = new CreateLevelListTable(*ws.db, ProfileSettings::fromStore());
        connect(&thread, &QThread::started, made, &CreateLevelListTable::start);
        connect(made, &CreateLevelListTable::signalWarning, this,
                [&warnings](const QString &warning) { warnings << warning; });
        builder.reset(made);
    }
    // The move has to come before thread.start() and be made from the thread the object lives in
    // now. Whether a slot runs directly or queued is decided when the signal is emitted, so start,
    // though connected earlier, runs on the worker.
    builder->moveToThread(&thread);
    // quit is safe from any thread; queued, it would wait for this one.
    connect(builder.get(), &EngineObject::signalFinished, &thread, &QThread::quit,
            Qt::DirectConnection);
    QVector<int> progress;
    // The receiver lives on the test's thread, so values sent from the worker are queued for it,
    // and the vector is changed by this thread only.
    connect(builder.get(), &EngineObject::signalProgress, this,
            [&progress](int value) { progress << value; });
    thread.start();
    // While this thread is blocked here it does not touch ws.db, so the connection is not used
    // from two threads at once. The limit of 30 seconds turns a worker that never finishes into a
    // failed test.
    QVERIFY(thread.wait(30000));
    // No event loop ran during the wait, so the progress and warning calls are still queued.
    // QTRY_COMPARE processes events until the values match; a plain QCOMPARE would see empty
    // lists.
    QTRY_COMPARE(progress, QVector<int> {0});
    QTRY_COMPARE(warnings, directWarnings);
    QCOMPARE(ws.db->query(select), direct);
}

void TestLevelLists::groupsAreOrderedByListThenHeadword()
{
    TestWorkspace ws;
    Settings::LEVEL_LISTS
        = QStringList {ws.writeFile("a.txt", "zeta\tzetas\nalpha\talphas\nÉte\nbeta\n"),
                       ws.writeFile("b.txt", "gamma\tgammas\n")};
    // Folding is off so that "Éte" keeps its capital É for the ordering check below.
    Settings::IGNORE_CASE = false;
    Settings::IGNORE_LIST = {QStringLiteral("um")};
    CreateLevelListTable builder(*ws.db, ProfileSettings::fromStore());
    builder.start();
    const auto groups = CreateLevelListTable::get_level_list_groups(*ws.db);
    QVERIFY(groups.has_value());
    QStringList got;
    for (const Row &r : *groups)
        got << QStringLiteral("%1|%2|%3|%4")
                   .arg(r[QStringLiteral("list_id")].toString(),
                        r[QStringLiteral("list_name")].toString(),
                        r[QStringLiteral("headword")].toString(),
                        r[QStringLiteral("members")].toString());
    // Within a list, headwords are ordered by character code and not by file order or alphabet: É
    // (U+00C9) lies above z (U+007A), so "Éte" comes after "zeta". List 1 and the ignore level
    // follow, and each members field joins the forms with tabs.
    QCOMPARE(got,
             (QStringList {"0|a|alpha|alpha\talphas", "0|a|beta|beta", "0|a|zeta|zeta\tzetas",
                           "0|a|Éte|Éte", "1|b|gamma|gamma\tgammas", "2|ignore_list|um|um"}));
    // The order of the columns is fixed as well, not just their names.
    QCOMPARE(groups->first().keys(), (QStringList {"list_id", "list_name", "headword", "members"}));
}

void TestLevelLists::emptyTableGivesNoGroups()
{
    TestWorkspace ws;
    CreateLevelListTable builder(*ws.db, ProfileSettings::fromStore());
    QCOMPARE(CreateLevelListTable::get_level_list_types(*ws.db), QStringList());
    // No groups is reported as an empty optional and not as an empty list, so a caller must check
    // has_value() before using it. The answer is the same before start() and after a build that
    // had no words to store.
    QVERIFY(!CreateLevelListTable::get_level_list_groups(*ws.db).has_value());
    builder.start();
    QVERIFY(!CreateLevelListTable::get_level_list_groups(*ws.db).has_value());
    QCOMPARE(CreateLevelListTable::get_level_list_types(*ws.db), QStringList());
}

// This main creates a QCoreApplication, so no display is needed, and the worker test has the event
// processing that its queued signals depend on.
QTEST_GUILESS_MAIN(TestLevelLists)
#include "tst_levellists.moc"
