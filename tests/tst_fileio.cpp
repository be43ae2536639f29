// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileModes.h"
#include "helper_FileIOGUI.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>

using Kind = FileIOGUI::DialogKind;
// The registration lets QVariant carry the enum, which QTest data columns and QFETCH depend on. It
// has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(FileIOGUI::DialogKind)

namespace {

// The first entry acts as a switch as well as an extension: it puts the combined "All Documents"
// filter in front, which lists the other three but not itself, and openDirCollectsValidFiles()
// still expects x.valid_documents to count as a valid file.
const QStringList openingExtensions {".valid_documents", ".txt", ".pdf", ".docx"};

// Builds a tree from entries "f:file", "d:folder", "l:link->target" and
// "x:folder" (a folder nobody may list), paths relative to root.
void buildTree(const QString &root, const QStringList &entries)
{
    for (const QString &entry : entries) {
        // For "l:b/up->.." this leaves "b/up->..", so the path becomes root/b/up and the link text
        // "..". Entries without an arrow come through section() whole.
        const QString target = entry.mid(2);
        const QString path = root + QLatin1Char('/') + target.section(QStringLiteral("->"), 0, 0);
        // Parents are made on demand, so "f:a/b/c/three" needs no "d:" entries before it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        switch (entry.at(0).toLatin1()) {
        case 'f': {
            // Opening for writing is enough to create an empty file, and the file closes at the
            // end of this block. The tests look at names and places, not at contents.
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                qFatal("cannot write %s", qPrintable(path));
            break;
        }
        case 'd':
            QDir().mkpath(path);
            break;
        case 'x':
            // The contents must be made before the permissions go, as nothing can be created in
            // the folder afterwards. They are there so that a walk which did get inside would
            // return a path that the test does not expect.
            QDir().mkpath(path + QStringLiteral("/hidden_by_mode"));
            QFile(path + QStringLiteral("/hidden_by_mode/inside.txt")).open(QIODevice::WriteOnly);
            QFile::setPermissions(path, QFileDevice::Permissions());
            break;
        case 'l':
            // A relative target is resolved from the folder of the link, not from root:
            // "b/alias.txt->../a/one.txt" reaches a/one.txt. The target need not exist, which is
            // how a broken link is made.
            if (!QFile::link(target.section(QStringLiteral("->"), 1), path))
                qFatal("cannot link %s", qPrintable(path));
            break;
        }
    }
}

// Records each dialog request and answers with the queued choices.
struct FakeUser
{
    // The hook keeps a pointer to this object, so a FakeUser must stay in place and outlive the
    // last dialog call on io. The tests declare it after io and make no calls once it is gone.
    explicit FakeUser(FileIOGUI &io)
    {
        io.dialogHook = [this](const FileIOGUI::DialogRequest &request) {
            requests << request;
            // An empty list stands for a cancelled dialog. A test that queues nothing therefore
            // cancels each dialog, while its requests are still recorded.
            return answers.isEmpty() ? QStringList() : answers.takeFirst();
        };
    }
    QList<FileIOGUI::DialogRequest> requests;
    QList<QStringList> answers;
};

} // namespace

// QTest calls init() and cleanup() around each data row as well as each plain test, so every run
// starts with its own empty folder. Most dialog tests answer through FakeUser; realDialogs()
// leaves the hook alone and drives actual QFileDialog windows.
class TestFileIO : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void filters_data();
    void filters();
    void naturalSort_data();
    void naturalSort();
    void walk_data();
    void walk();
    void cancelKeepsFolders_data();
    void cancelKeepsFolders();
    void openFile();
    void openFilesSortsAndRemembersFirst();
    void openDirCollectsValidFiles();
    void openDirOfMissingFolder();
    void saveFile_data();
    void saveFile();
    void directoryName();
    void realDialogs_data();
    void realDialogs();

private:
    // Usable only between init() and cleanup(), as m_dir is null outside them. The path differs
    // from run to run, so data functions cannot call this and have to use relative paths or
    // placeholders.
    QString root() const { return m_dir->path(); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFileIO::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // A failed check in init() makes QTest skip the test body, so nothing is built under an
    // unusable path.
    QVERIFY(m_dir->isValid());
}

// Only direct children of root get their permissions back, so "x:" entries have to sit at the top
// level of a tree. Links to folders are listed as well; the change then reaches their target,
// which in these trees lies inside the same temporary folder.
void TestFileIO::cleanup()
{
    // Unlistable folders would stop the temporary folder's removal.
    for (const QFileInfo &info :
         QDir(root()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        QFile::setPermissions(info.filePath(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner);
    m_dir.reset();
}

// The rows expect each filter to list its pattern in lower and upper case, the order to follow the
// given extensions, and the catch-all filter to come last.
void TestFileIO::filters_data()
{
    QTest::addColumn<QStringList>("extensions");
    QTest::addColumn<QStringList>("filters");

    const QString all = QStringLiteral("All Files (*.*)");
    QTest::newRow("opening documents")
        << openingExtensions
        << QStringList {"All Documents (*.txt *.TXT *.pdf *.PDF *.docx *.DOCX)",
                        "Text Documents (*.txt *.TXT)", "PDF Documents (*.pdf *.PDF)",
                        "Word Documents (*.docx *.DOCX)", all};
    // Two document kinds alone give no combined entry; that needs ".valid_documents" in the list.
    QTest::newRow("saving text or Word")
        << QStringList {".txt", ".docx"}
        << QStringList {"Text Documents (*.txt *.TXT)", "Word Documents (*.docx *.DOCX)", all};
    QTest::newRow("settings file")
        << QStringList {".ini"} << QStringList {"Config Files (*.ini *.INI)", all};
    QTest::newRow("other known kinds")
        << QStringList {".zip", ".html", ".tsv", ".xlsx"}
        << QStringList {"ZIP Files (*.zip *.ZIP)", "HTML Files (*.html *.HTML)",
                        "Table Files (*.tsv *.TSV)", "Excel Files (*.xlsx *.XLSX)", all};
    // Lookup is exact: it needs the leading dot and lower case, so ".TXT" and "txt" are as unknown
    // as ".csv" and leave only the catch-all.
    QTest::newRow("unknown kind adds nothing")
        << QStringList {".csv", ".TXT", "txt"} << QStringList {all};
    QTest::newRow("nothing valid") << QStringList() << QStringList {all};
}

void TestFileIO::filters()
{
    QFETCH(QStringList, extensions);
    QFETCH(QStringList, filters);

    // The same expectation is checked along both routes to a filter list: the constructor here,
    // and assignment followed by set_file_type() below.
    FileIOGUI io(extensions);
    QCOMPARE(io.filters, filters);

    // An owner that replaces the list rebuilds the filters, and the dialog
    // gets them joined, the first one selected.
    FileIOGUI replaced;
    // Without arguments the object starts with the plain text kind only, so the comparison after
    // set_file_type() would fail for the other rows if the list were not rebuilt.
    QCOMPARE(replaced.filters, (QStringList {"Text Documents (*.txt *.TXT)", "All Files (*.*)"}));
    replaced.validExtensions = extensions;
    replaced.set_file_type();
    QCOMPARE(replaced.filters, filters);
    // No answer is queued, so the dialog counts as cancelled, but its request can still be
    // inspected.
    FakeUser user(replaced);
    replaced.open_file(nullptr);
    // Qt separates name filters by ";;", so the ".ini" row expects "Config Files (*.ini
    // *.INI);;All Files (*.*)". value(0) yields a default request if none was made, which fails
    // the comparison instead of stopping the program.
    QCOMPARE(user.requests.value(0).filter, filters.join(QStringLiteral(";;")));
}

void TestFileIO::naturalSort_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("sorted");

    // Character by character "b10" would come before "b9"; comparing the digit runs as 1, 9 and 10
    // gives the expected order.
    QTest::newRow("numbers by value, case ignored") << QStringList {"b10.txt", "B1.txt", "b9.txt"}
                                                    << QStringList {"B1.txt", "b9.txt", "b10.txt"};
    // Case is only a tie-breaker: "A" (65) precedes "a" (97), yet both stay ahead of "B" (66). The
    // reversed row shows that the result does not depend on the input order.
    QTest::newRow("case-only ties by code point")
        << QStringList {"a.txt", "A.txt", "b.txt", "B.txt"}
        << QStringList {"A.txt", "a.txt", "B.txt", "b.txt"};
    QTest::newRow("case-only ties by code point, reversed")
        << QStringList {"b.txt", "B.txt", "a.txt", "A.txt"}
        << QStringList {"A.txt", "a.txt", "B.txt", "b.txt"};
    // The value 0 comes first. The other three all equal 1, so their characters decide: "f001" has
    // a 0 where "f01" has its 1, and "f01" has a 0 where "f1" has its 1.
    QTest::newRow("leading zeros count only between equals")
        << QStringList {"f01", "f1", "f001", "f0"} << QStringList {"f0", "f001", "f01", "f1"};
    const QStringList mixed {"2", "10", "A", "b", "a-1", "a-01", QString::fromUtf8("Ã"), "e"};
    // The accented letter lands after "e" because code points decide; a sort by the rules of a
    // language would place it near "a".
    const QStringList mixedSorted {"2",   "10", "A", "a-01",
                                   "a-1", "b",  "e", QString::fromUtf8("Ã")};
    QTest::newRow("numbers, cases, zeros and accents") << mixed << mixedSorted;
    QStringList reversed = mixed;
    std::reverse(reversed.begin(), reversed.end());
    QTest::newRow("numbers, cases, zeros and accents, reversed") << reversed << mixedSorted;
    // Twenty nines already exceed the largest unsigned 64-bit value, about 1.8 * 10^19, so digit
    // runs cannot be compared by converting them to an integer type.
    QTest::newRow("numbers past 64 bits")
        << QStringList {"x100000000000000000000000", "x99999999999999999999", "x7"}
        << QStringList {"x7", "x99999999999999999999", "x100000000000000000000000"};
    QTest::newRow("a prefix comes first")
        << QStringList {"ab1x", "ab1", "ab"} << QStringList {"ab", "ab1", "ab1x"};
    // The codes are 49, 95 and 97. The underscore comes before "a" only if case is folded to
    // lower: folded to upper, "A" (65) would come before it.
    QTest::newRow("digits before letters")
        << QStringList {"a", "1", "_"} << QStringList {"1", "_", "a"};
    // The separator gets no special treatment that puts files before folders: "/f/sub/a.txt"
    // follows "/f/c.docx" simply because "s" comes after "c".
    QTest::newRow("whole paths, folders too")
        << QStringList {"/f/sub/a.txt", "/f/c.docx", "/f/b10.txt",
                        "/f/B1.txt",    "/f/b9.txt", "/g/a.txt"}
        << QStringList {"/f/B1.txt", "/f/b9.txt",    "/f/b10.txt",
                        "/f/c.docx", "/f/sub/a.txt", "/g/a.txt"};
    // The first name ends in a digit from outside ASCII. QChar::isDigit() would accept it, so the
    // digit test has to be limited to 0 to 9; the character is then ordinary and sorts by its code
    // point, after "1".
    QTest::newRow("only ASCII digits are numbers")
        << QStringList {QString::fromUtf8("x\xD9\xA3"), "x10"}
        << QStringList {"x10", QString::fromUtf8("x\xD9\xA3")};
    // QString stores a character beyond the BMP as two surrogates, whose values lie below those at
    // the top of the BMP. Comparing the 16-bit units would swap these two names, so the sort has
    // to compare whole code points.
    QTest::newRow("code point order beyond the BMP")
        << QStringList {QString::fromUtf8("a\xF0\x9D\x92\x9C"), QString::fromUtf8("a\xEF\xBC\xA1")}
        << QStringList {QString::fromUtf8("a\xEF\xBC\xA1"), QString::fromUtf8("a\xF0\x9D\x92\x9C")};
    QTest::newRow("empty") << QStringList() << QStringList();
}

void TestFileIO::naturalSort()
{
    QFETCH(QStringList, input);
    QFETCH(QStringList, sorted);
    QCOMPARE(FileIO().natural_sort(input), sorted);
}

// The files column states which paths are expected, not their order; walk() sorts both sides
// before comparing and checks the order by separate rules.
void TestFileIO::walk_data()
{
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QStringList>("files");

    QTest::newRow("nested, hidden included")
        << QStringList {"f:top.txt",     "f:.hidden",       "f:a/one.txt", "f:a/b/two.txt",
                        "f:a/b/c/three", "f:.dot/four.txt", "d:empty",     "f:z/five.txt"}
        << QStringList {"top.txt",     ".hidden",       "a/one.txt", "a/b/two.txt",
                        "a/b/c/three", ".dot/four.txt", "z/five.txt"};
    // Followed, "loop" and "b/up" would lead back to root and the walk would not end. Such links
    // are not reported as files either.
    QTest::newRow("links to folders are not followed")
        << QStringList {"f:a/one.txt", "l:inner->a", "l:loop->.", "f:b/two.txt", "l:b/up->.."}
        << QStringList {"a/one.txt", "b/two.txt"};
    // A broken link has no target to ask about, yet it is expected in the result under its own
    // name.
    QTest::newRow("links to files and broken links are files")
        << QStringList {"f:a/one.txt", "l:b/alias.txt->../a/one.txt", "l:b/broken.txt->nowhere"}
        << QStringList {"a/one.txt", "b/alias.txt", "b/broken.txt"};
    QTest::newRow("unlistable folders are skipped")
        << QStringList {"f:a/one.txt", "x:closed", "f:z/two.txt"}
        << QStringList {"a/one.txt", "z/two.txt"};
    QTest::newRow("empty") << QStringList {"d:nothing"} << QStringList();
}

void TestFileIO::walk()
{
    QFETCH(QStringList, tree);
    QFETCH(QStringList, files);

    buildTree(root(), tree);
    const QString top = root() + QStringLiteral("/");
    QStringList walked;
    {
        // The test goes on only if applies() is true. The object lives just for this block, so it
        // covers the two walks and neither the building of the tree nor the checks.
        const FileModesApply modes;
        QVERIFY(modes.applies());
        walked = FileIO().walkFilePaths(root());
        // The given folder path is kept as it is, with no doubled separator.
        QCOMPARE(FileIO().walkFilePaths(top), walked);
    }
    // The paths are shortened in place and keep the order of the walk, which the checks further
    // down rely on. The prefix is checked first because remove() cuts by length, whatever the
    // characters are.
    for (QString &path : walked) {
        QVERIFY2(path.startsWith(top), qPrintable(path));
        path.remove(0, top.size());
    }
    // Sorting both sides leaves the order among siblings open, but a missing, extra or repeated
    // path still shows.
    QCOMPARE(FileIO().natural_sort(walked), FileIO().natural_sort(files));

    // Top-down and folder by folder: a folder's own files come together and
    // before any file below it, and a subtree once left is not come back to.
    const auto folderOf = [](const QString &path) {
        // "a/b/two.txt" gives "a/b", while "top.txt" gives the empty string, which stands for root
        // from here on.
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        return slash < 0 ? QString() : path.left(slash);
    };
    // The empty string contains every folder. Adding the slash before the prefix test keeps a
    // folder "ab" from counting as part of "a".
    const auto within = [](const QString &folder, const QString &tree) {
        return tree.isEmpty() || folder == tree || folder.startsWith(tree + QLatin1Char('/'));
    };
    // Taken from the expected files, so that a folder holding only subfolders is not required to
    // show up before what lies below it.
    QSet<QString> foldersWithFiles;
    for (const QString &file : files)
        foldersWithFiles << folderOf(file);
    // visited holds the folders whose files have been met; left holds those among them that the
    // walk has since moved out of.
    QSet<QString> visited;
    QSet<QString> left;
    // folderOf() cannot return this value for the relative paths used here, so the first file
    // always starts a new folder, even when it lies in root and its folder is the empty string.
    QString current = QStringLiteral("//");
    for (const QString &path : walked) {
        const QString folder = folderOf(path);
        if (folder == current)
            continue;
        // A folder is looked at only when it differs from the previous one, so meeting it again
        // means that other files came in between.
        QVERIFY2(!visited.contains(folder), qPrintable(path + ": its folder's files are split"));
        for (const QString &done : qAsConst(left))
            QVERIFY2(!within(folder, done), qPrintable(path + ": comes back into " + done));
        // For a file in "a/b/c", the files of root, "a" and "a/b" must have come already, as far
        // as those folders hold any.
        for (const QString &above : qAsConst(foldersWithFiles)) {
            if (above != folder && within(folder, above))
                QVERIFY2(visited.contains(above),
                         qPrintable(path + ": comes before the files of " + above));
        }
        // When the walk goes from "a/b" to "z", both "a" and "a/b" are marked as left, and a later
        // file in "a/x" then fails the check above. Root contains every folder, so it is never
        // marked.
        for (const QString &seen : qAsConst(visited)) {
            if (!within(folder, seen))
                left << seen;
        }
        visited << folder;
        current = folder;
    }
}

void TestFileIO::cancelKeepsFolders_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("open file") << Kind::OpenFile;
    QTest::newRow("open files") << Kind::OpenFiles;
    QTest::newRow("open folder") << Kind::OpenDirectory;
    QTest::newRow("save file") << Kind::SaveFile;
    QTest::newRow("choose folder") << Kind::ChooseDirectory;
}

// No answers are queued, so every dialog is cancelled. Both folders are first set to values other
// than the home folder, so a reset to the default would be noticed.
void TestFileIO::cancelKeepsFolders()
{
    QFETCH(Kind, kind);

    FileIOGUI io(openingExtensions);
    QCOMPARE(io.load_directory, QDir::homePath());
    QCOMPARE(io.save_directory, QDir::homePath());
    io.load_directory = root();
    io.save_directory = root() + QStringLiteral("/out");
    FakeUser user(io);
    // The second call reveals the folder that the first one left behind, since its request must
    // start at the same place.
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (kind) {
        case Kind::OpenFile:
            QCOMPARE(io.open_file(nullptr), QString());
            break;
        case Kind::OpenFiles:
            QCOMPARE(io.open_files(nullptr), QStringList());
            break;
        case Kind::OpenDirectory:
            QCOMPARE(io.open_dir(nullptr), QStringList());
            break;
        case Kind::SaveFile:
            QCOMPARE(io.save_file(nullptr), QString());
            break;
        case Kind::ChooseDirectory:
            QCOMPARE(io.get_directory_name(nullptr), QString());
            break;
        }
    }
    QCOMPARE(io.load_directory, root());
    QCOMPARE(io.save_directory, root() + QStringLiteral("/out"));
    // The count comes before the indexed reads: a failed QCOMPARE leaves the function, so
    // requests[1] is not touched unless it exists.
    QCOMPARE(user.requests.size(), 2);
    QCOMPARE(user.requests[0].kind, kind);
    QCOMPARE(user.requests[1].directory, user.requests[0].directory);
}

void TestFileIO::openFile()
{
    buildTree(root(), {"f:texts/a.txt"});
    FileIOGUI io(openingExtensions);
    FakeUser user(io);
    // The folder "gone" is deliberately not built. The first answer moves the start folder from
    // home to texts; the second path must be returned as picked, while texts stays remembered.
    user.answers << QStringList {root() + "/texts/a.txt"} << QStringList {root() + "/gone/b.txt"};

    QCOMPARE(io.open_file(nullptr), root() + "/texts/a.txt");
    const FileIOGUI::DialogRequest first = user.requests.value(0);
    QCOMPARE(first.caption, QStringLiteral("Open file"));
    QCOMPARE(first.directory, QDir::homePath());
    QCOMPARE(io.load_directory, root() + "/texts");

    // A folder that no longer exists is not remembered.
    QCOMPARE(io.open_file(nullptr, QStringLiteral("Pick one")), root() + "/gone/b.txt");
    QCOMPARE(user.requests.value(1).caption, QStringLiteral("Pick one"));
    QCOMPARE(user.requests.value(1).directory, root() + "/texts");
    QCOMPARE(io.load_directory, root() + "/texts");
    QCOMPARE(io.save_directory, QDir::homePath());
}

void TestFileIO::openFilesSortsAndRemembersFirst()
{
    buildTree(root(), {"f:one/b10.txt", "f:one/B1.txt", "f:Another/z.txt"});
    FileIOGUI io(openingExtensions);
    FakeUser user(io);
    // The picks are out of order on purpose. Sorting by whole path brings "Another" to the front,
    // so the remembered folder is that of the first sorted path and not "one", where the first
    // pick lies.
    user.answers << QStringList {root() + "/one/b10.txt", root() + "/one/B1.txt",
                                 root() + "/Another/z.txt"};

    QCOMPARE(
        io.open_files(nullptr),
        (QStringList {root() + "/Another/z.txt", root() + "/one/B1.txt", root() + "/one/b10.txt"}));
    QCOMPARE(user.requests.value(0).caption, QStringLiteral("Open file(s)"));
    QCOMPARE(io.load_directory, root() + "/Another");
}

void TestFileIO::openDirCollectsValidFiles()
{
    // Expected to be left out are ".txt", which has no name before its extension, "notes.md", and
    // "scan.pdf.bak", whose last extension decides. "E.Txt" stays, so mixed case is accepted.
    buildTree(root(),
              {"f:f/b10.txt", "f:f/B1.txt", "f:f/b9.txt", "f:f/sub/a.txt", "f:f/c.docx",
               "f:f/D.TXT", "f:f/x.valid_documents", "f:f/.txt", "f:f/notes.md", "f:f/scan.pdf.bak",
               "f:f/deep/er/e.pdf", "f:f/E.Txt"});
    FileIOGUI io(openingExtensions);
    FakeUser user(io);
    user.answers << QStringList {root() + "/f"};

    const QString f = root() + "/f/";
    // Subfolders mix with files by name: "D.TXT" precedes "deep" because "." (46) comes before
    // "e", and "E.Txt" follows.
    QCOMPARE(
        io.open_dir(nullptr),
        (QStringList {f + "B1.txt", f + "b9.txt", f + "b10.txt", f + "c.docx", f + "D.TXT",
                      f + "deep/er/e.pdf", f + "E.Txt", f + "sub/a.txt", f + "x.valid_documents"}));
    const FileIOGUI::DialogRequest request = user.requests.value(0);
    QCOMPARE(request.caption, QStringLiteral("Open File Directory"));
    // Unlike get_directory_name(), open_dir() passes on no start folder, although it does remember
    // the chosen one afterwards.
    QCOMPARE(request.directory, QString());
    QCOMPARE(request.filter, QString());
    QVERIFY(request.options.testFlag(QFileDialog::ShowDirsOnly));
    // The picked folder itself is remembered, whereas opening a file remembers the folder around
    // it.
    QCOMPARE(io.load_directory, root() + "/f");
}

// A chosen folder that does not exist has the same outcome as a cancelled dialog: an empty list
// and an unchanged start folder.
void TestFileIO::openDirOfMissingFolder()
{
    FileIOGUI io(openingExtensions);
    io.load_directory = root();
    FakeUser user(io);
    user.answers << QStringList {root() + "/missing"};
    QCOMPARE(io.open_dir(nullptr), QStringList());
    QCOMPARE(io.load_directory, root());
}

// SAVE and ROOT are placeholders, because the temporary folder is created only after this table
// has been filled. saveFile() replaces them by root/start and root.
void TestFileIO::saveFile_data()
{
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("startsAt");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("saveDirectory");

    QTest::newRow("proposed name, no extension added") << "report"
                                                       << "SAVE/report"
                                                       << "ROOT/out/report"
                                                       << "ROOT/out";
    // With no name to propose, the dialog starts at the folder itself, with no separator added.
    QTest::newRow("no proposed name") << ""
                                      << "SAVE"
                                      << "ROOT/out/x.tsv"
                                      << "ROOT/out";
    // An absolute proposal replaces the remembered save folder instead of being appended to it.
    QTest::newRow("proposed absolute path") << "ROOT/elsewhere/a.txt"
                                            << "ROOT/elsewhere/a.txt"
                                            << "ROOT/elsewhere/a.txt"
                                            << "ROOT/elsewhere";
    // The chosen path is still returned; only the remembered folder stays as it was.
    QTest::newRow("folder that does not exist") << "a.txt"
                                                << "SAVE/a.txt"
                                                << "ROOT/none/a.txt"
                                                << "SAVE";
}

void TestFileIO::saveFile()
{
    QFETCH(QString, proposed);
    QFETCH(QString, startsAt);
    QFETCH(QString, chosen);
    QFETCH(QString, saveDirectory);

    buildTree(root(), {"d:out", "d:elsewhere", "d:start"});
    // The text is taken by value because replace() changes it in place. "SAVE/report" becomes
    // root/start/report and "ROOT/out" becomes root/out.
    const auto expand = [this](QString text) {
        return text.replace(QLatin1String("SAVE"), root() + "/start")
            .replace(QLatin1String("ROOT"), root());
    };
    FileIOGUI io({".txt", ".docx"});
    io.save_directory = root() + "/start";
    FakeUser user(io);
    user.answers << QStringList {expand(chosen)};

    QCOMPARE(io.save_file(nullptr, QStringLiteral("Save file"), expand(proposed)), expand(chosen));
    QCOMPARE(user.requests.value(0).kind, Kind::SaveFile);
    QCOMPARE(user.requests.value(0).directory, expand(startsAt));
    QCOMPARE(io.save_directory, expand(saveDirectory));
    // Saving must leave the load folder alone; openFile() checks the opposite direction.
    QCOMPARE(io.load_directory, QDir::homePath());
}

void TestFileIO::directoryName()
{
    buildTree(root(), {"d:lists"});
    FileIOGUI io;
    io.load_directory = root();
    FakeUser user(io);
    // The second folder does not exist. Here the result is an empty string, whereas open_file()
    // hands back a path in a missing folder.
    user.answers << QStringList {root() + "/lists"} << QStringList {root() + "/gone"};

    QCOMPARE(io.get_directory_name(nullptr), root() + "/lists");
    QCOMPARE(user.requests.value(0).directory, root());
    QVERIFY(user.requests.value(0).options.testFlag(QFileDialog::ShowDirsOnly));
    QCOMPARE(io.load_directory, root() + "/lists");

    QCOMPARE(io.get_directory_name(nullptr), QString());
    QCOMPARE(io.load_directory, root() + "/lists");
}

void TestFileIO::realDialogs_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("fileMode"); // -1: a folder chooser
    QTest::addColumn<int>("acceptMode");

    QTest::newRow("open file, chosen")
        << Kind::OpenFile << true << int(QFileDialog::ExistingFile) << int(QFileDialog::AcceptOpen);
    QTest::newRow("open file, cancelled")
        << Kind::OpenFile << false << int(QFileDialog::ExistingFile)
        << int(QFileDialog::AcceptOpen);
    QTest::newRow("open files, chosen")
        << Kind::OpenFiles << true << int(QFileDialog::ExistingFiles)
        << int(QFileDialog::AcceptOpen);
    QTest::newRow("save file, chosen")
        << Kind::SaveFile << true << int(QFileDialog::AnyFile) << int(QFileDialog::AcceptSave);
    QTest::newRow("choose folder, chosen")
        << Kind::ChooseDirectory << true << -1 << int(QFileDialog::AcceptOpen);
    QTest::newRow("open folder, cancelled")
        << Kind::OpenDirectory << false << -1 << int(QFileDialog::AcceptOpen);
}

void TestFileIO::realDialogs()
{
    QFETCH(Kind, kind);
    QFETCH(bool, accept);
    QFETCH(int, fileMode);
    QFETCH(int, acceptMode);

    buildTree(root(), {"f:texts/a.txt", "d:texts/sub"});
    FileIOGUI io(openingExtensions);
    // Both folders are set to the same place, so one check of the start folder serves opening,
    // saving and choosing a folder.
    io.load_directory = root() + "/texts";
    io.save_directory = root() + "/texts";
    const bool folder = kind == Kind::OpenDirectory || kind == Kind::ChooseDirectory;
    // A new name for saving: an existing one would ask whether to replace it.
    const QString pick = root()
        + (folder                       ? "/texts/sub"
               : kind == Kind::SaveFile ? "/texts/new.txt"
                                        : "/texts/a.txt");

    // The dialog runs its own event loop: note what it shows and answer it
    // from there, checking afterwards so that a failure cannot leave it open.
    struct Seen
    {
        bool shown = false;
        bool qtDrawn = false;
        bool dirsOnly = false;
        int fileMode = -1;
        int acceptMode = -1;
        QStringList nameFilters;
        QString selectedFilter;
        QString directory;
    } seen;
    QTimer timer;
    // The repeating timer fires inside the dialog's event loop, while the io call further down is
    // still blocked. Until a file dialog is the active modal widget, each tick returns and the
    // next one tries again.
    connect(&timer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (!seen.shown) {
            seen.shown = true;
            seen.qtDrawn = dialog->testOption(QFileDialog::DontUseNativeDialog);
            seen.dirsOnly = dialog->testOption(QFileDialog::ShowDirsOnly);
            seen.fileMode = dialog->fileMode();
            seen.acceptMode = dialog->acceptMode();
            seen.nameFilters = dialog->nameFilters();
            seen.selectedFilter = dialog->selectedNameFilter();
            // The canonical form resolves links, so the comparison holds even if the temporary
            // folder is reached through one.
            seen.directory = QDir(dialog->directory()).canonicalPath();
        }
        // Typed as a user would: the dialog ignores selectFile() while its
        // name field has the focus.
        if (accept) {
            // This is the object name of the line edit in Qt's own file dialog. If it is not
            // found, nothing is accepted, and the reject() below still ends the dialog.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (name) {
                name->setText(QFileInfo(pick).fileName());
                // accept() is protected in QFileDialog but public in QDialog. It is virtual, so
                // the call through the base class still runs the file dialog's own handling.
                static_cast<QDialog *>(dialog)->accept();
            }
        }
        timer.stop();
        // An accepted dialog is already hidden. One that is still visible is a row meant to
        // cancel, or a name that was refused, and it must be closed or the io call would never
        // return.
        if (dialog->isVisible())
            dialog->reject();
    });
    // This has to come before the switch, since each call there returns only after its dialog has
    // been closed.
    timer.start(20);
    QStringList result;
    switch (kind) {
    case Kind::OpenFile:
        result << io.open_file(nullptr);
        break;
    case Kind::OpenFiles:
        result = io.open_files(nullptr);
        break;
    case Kind::SaveFile:
        result << io.save_file(nullptr);
        break;
    case Kind::ChooseDirectory:
        result << io.get_directory_name(nullptr);
        break;
    case Kind::OpenDirectory:
        result = io.open_dir(nullptr);
        break;
    }
    QVERIFY(seen.shown);
    QVERIFY(seen.qtDrawn);
    // Folder choosers are told by their option; Qt sets a deprecated mode.
    if (fileMode >= 0)
        QCOMPARE(seen.fileMode, fileMode);
    QCOMPARE(seen.acceptMode, acceptMode);
    if (folder) {
        QVERIFY(seen.dirsOnly);
    } else {
        QCOMPARE(seen.nameFilters, io.filters);
        QCOMPARE(seen.selectedFilter, io.filters.first());
    }
    // open_dir() requests no particular start folder, so there is nothing to compare for it.
    if (kind != Kind::OpenDirectory)
        QCOMPARE(seen.directory, QDir(root() + "/texts").canonicalPath());
    // The calls that return a single path give an empty string when cancelled. Dropping it makes
    // their result comparable with the empty list of the others.
    result.removeAll(QString());
    if (accept)
        QCOMPARE(result, QStringList {pick});
    else
        QCOMPARE(result, QStringList());
}

// With Qt Widgets linked, the macro generates a main() that creates a QApplication, which the
// dialogs need. The moc file is included because a class with Q_OBJECT is defined in this source
// file.
QTEST_MAIN(TestFileIO)
#include "tst_fileio.moc"
