// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileModes.h"
#include "helper_TextFile.h"
#include "helper_get_content.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>
#include <quazip5/quazipnewinfo.h>
#include <sys/stat.h>

namespace {

// The macro has to expand to a string literal, because it is joined to "/documents/" at compile
// time. The closing slash lets a test append a bare fixture name.
const QString documents = QStringLiteral(LEXORIA_FIXTURES "/documents/");

// One entry of a package: its path inside the zip, with forward slashes, and its contents before
// compression.
struct ZipPart
{
    QString name;
    QByteArray bytes;
};

// Builds the archive in memory, writing the parts in list order; tests that patch the first entry
// depend on that order. A null password leaves the entries unencrypted. Setup failures go through
// qFatal because QVERIFY expands to a bare return, which a function with a return value cannot
// use.
QByteArray zipBytes(const QList<ZipPart> &parts, const char *password = nullptr)
{
    QBuffer buffer;
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        qFatal("cannot create a zip");
    for (const ZipPart &part : parts) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(part.name), password))
            qFatal("cannot add %s", qPrintable(part.name));
        file.write(part.bytes);
        // QuaZip writes one entry at a time, so this entry must be closed before the next pass
        // opens another.
        file.close();
    }
    // Closing writes the central directory at the end of the archive. Reading the buffer before
    // this would give entries without the index that zip readers look for.
    zip.close();
    return buffer.data();
}

QByteArray documentXml(const QByteArray &body,
                       const QByteArray &ns
                       = "http://schemas.openxmlformats.org/wordprocessingml/2006/main")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<w:document xmlns:w=\""
        + ns
        + "\" "
          "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
          "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
          "xmlns:v=\"urn:schemas-microsoft-com:vml\">"
          "<w:body>"
        + body + "<w:sectPr/></w:body></w:document>";
}

// The relationship to the main part comes second, after the core properties, so a reader that
// simply took the first target would end up at docProps/core.xml. It has to choose by the
// relationship's type. The target is inserted as given, escapes and all.
QByteArray packageRels(const QByteArray &target = "word/document.xml")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/"
           "relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
           "relationships/officeDocument\" Target=\""
        + target
        + "\"/>"
          "</Relationships>";
}

// A Word package as Word lays it out, the main part first.
QByteArray docxBytes(const QByteArray &document)
{
    // The main part must stay first: the damaged entry row computes where its data starts from the
    // beginning of the file, and the size limit rows patch the first directory entry.
    return zipBytes({{QStringLiteral("word/document.xml"), document},
                     {QStringLiteral("[Content_Types].xml"), "<Types/>"},
                     {QStringLiteral("_rels/.rels"), packageRels()}});
}

// Takes finished markup, not text, so runs, wrappers such as w:ins, or whole nested text boxes can
// go inside.
QByteArray p(const QByteArray &runs)
{
    return "<w:p>" + runs + "</w:p>";
}

// The preserve attribute marks spaces at the ends of the text as significant, as in "Some " before
// a second run. The text is not escaped: a caller writes &amp;amp; for an ampersand, and the
// entity tests can pass &amp;c; through.
QByteArray r(const QByteArray &text)
{
    return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

// A PDF written by hand, one line of Helvetica text per page, so that a test
// can break one object and know exactly what it broke.
QByteArray handMadePdf(const QList<QByteArray> &pageTexts, int arrayInsteadOfPage = -1)
{
    const auto num = [](int n) { return QByteArray::number(n); };
    const int n = pageTexts.size();
    // An object's number is its index here plus one. The catalog is 1, the page tree 2, page i is
    // 3 + 2i with its content stream at 4 + 2i, and the font comes last at 3 + 2n. With three
    // pages that gives pages 3, 5 and 7, streams 4, 6 and 8, and font 9. The references below are
    // computed from this scheme, so adding an object or changing the order means changing them
    // too.
    QList<QByteArray> objects;
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    QByteArray kids;
    for (int i = 0; i < n; ++i)
        kids += num(3 + 2 * i) + " 0 R ";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + num(n) + " >>";
    for (int i = 0; i < n; ++i) {
        // The index counts from zero, and the default of -1 matches no page. The array takes the
        // page's place in the list, so the numbering, the page count and the other pages stay
        // valid and just this one object has the wrong type.
        if (i == arrayInsteadOfPage)
            objects << "[ /Type /Page ]";
        else
            objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font "
                       "<< /F1 "
                    + num(3 + 2 * n) + " 0 R >> >> /Contents " + num(4 + 2 * i) + " 0 R >>";
        // The text lands inside a PDF string in parentheses without escaping, so page texts should
        // hold no backslash or unbalanced parenthesis.
        const QByteArray stream = "BT /F1 12 Tf 72 700 Td (" + pageTexts[i] + ") Tj ET";
        // The length counts the stream's own bytes, without the line feed that separates them from
        // endstream.
        objects << "<< /Length " + num(stream.size()) + " >>\nstream\n" + stream + "\nendstream";
    }
    objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Must be taken before the object is appended, since the cross-reference table needs the
        // byte where "1 0 obj" and the like begin.
        offsets << pdf.size();
        pdf += num(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const int xref = pdf.size();
    // One entry more than there are objects, because entry 0 is the head of the list of free
    // objects.
    pdf += "xref\n0 " + num(objects.size() + 1) + "\n0000000000 65535 f \n";
    // The format fixes an entry at 20 bytes: ten digits of offset, a space, five of generation, a
    // space, the letter n, then a space and a line feed. Readers find entries by multiplication,
    // so the padding and the space before the line feed matter.
    for (int offset : offsets)
        pdf += num(offset).rightJustified(10, '0') + " 00000 n \n";
    // The number after startxref is where the table begins; a reader starts from the end of the
    // file and follows it.
    pdf += "trailer\n<< /Size " + num(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + num(xref) + "\n%%EOF\n";
    return pdf;
}

// A PDF as the program's own export would write it: one page per entry, one
// drawn line per line of the entry.
QByteArray writerPdf(const QStringList &pages)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the painter first and then the writer, which completes the PDF
        // in the buffer. Returning the data from inside the block would hand back an unfinished
        // file.
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(12);
        painter.setFont(font);
        for (int i = 0; i < pages.size(); ++i) {
            // The writer starts out with its first page, so a new one is needed just between
            // entries. An empty entry still produces a page, with nothing visible on it.
            if (i > 0)
                writer.newPage();
            const QStringList lines = pages[i].split(QLatin1Char('\n'));
            // At the writer's default of 1200 dots per inch, 12-point type is 200 units high, so
            // baselines 300 units apart keep the lines distinct for the text extraction.
            for (int l = 0; l < lines.size(); ++l)
                painter.drawText(QPointF(200, 400 + 300 * l), lines[l]);
        }
    }
    return buffer.data();
}

// The offset of the uncompressed size in the zip's first central directory entry.
int centralUncompressedSizeOffset(const QByteArray &zip)
{
    // The four bytes are the signature of a central directory record. The first match belongs to
    // the first entry, so this works on the part that was put first in the archive.
    const int central = zip.indexOf(QByteArray("PK\x01\x02", 4));
    if (central < 0)
        qFatal("no central directory");
    // Before the uncompressed size come the signature (4 bytes), six two-byte fields (12), the
    // checksum (4) and the compressed size (4), which makes 24.
    return central + 24;
}

// Overwrites four bytes in place, lowest byte first as zip stores numbers, so nothing after them
// moves. A value of 500, or 0x1F4, becomes F4 01 00 00. The offset must leave four bytes within
// the array.
void putLe32(QByteArray &bytes, int offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
}

} // namespace

// Checks what get_content and the readers behind it return for text, Word and PDF files: the
// extracted content, the error message, or both when a PDF loses a single page. Slots ending in
// _data supply rows that the slot of the same name fetches and runs one by one. Inputs are mostly
// built in memory by the helpers above and saved into a temporary directory, so a test knows
// exactly what is wrong with its file; a few come from the fixtures folder. Expected messages are
// part of the contract, so rewording an error means updating the rows here.
class TestGetContent : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void readerByExtension_data();
    void readerByExtension();
    void plainText_data();
    void plainText();
    void textReadInPieces_data();
    void textReadInPieces();
    void unreadableFiles_data();
    void unreadableFiles();
    void oversizedTextIsRefused();
    void docxParagraphs_data();
    void docxParagraphs();
    void docxRealDocument();
    void docxMainPartFromRelationships_data();
    void docxMainPartFromRelationships();
    void docxRefused_data();
    void docxRefused();
    void docxSizeLimit_data();
    void docxSizeLimit();
    void pdfPagesAndLines();
    void pdfRealDocumentInReadingOrder();
    void pdfFailedPageKeepsTheOthers();
    void pdfRefused_data();
    void pdfRefused();
    void pdfMessagesStayQuiet();
    void errorsNameTheFileAndWhatToDo_data();
    void errorsNameTheFileAndWhatToDo();

private:
    QString write(const QString &name, const QByteArray &bytes);
    // Held by pointer so that init can replace it. Destroying a QTemporaryDir deletes the folder
    // with its contents, which cleans up after the previous row.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before each test function and before each data row. Rows can therefore reuse
// fixed names such as text.txt or doc.docx without seeing a file, link or permission left by
// another row.
void TestGetContent::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestGetContent::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    // Creates the parent folders, which a name such as "v1.txt/notes" needs.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
    // The file is closed by its destructor on the way out, which flushes the bytes, so the caller
    // can read the path at once.
    return path;
}

// A row with neither content nor errorStart expects a file that no reader takes: the result is
// empty and carries no error.
void TestGetContent::readerByExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("errorStart");

    // A null string. QString compares null and empty as equal, so it serves for both "no content"
    // and "no error".
    const QString none;
    const QByteArray word("word");
    QTest::newRow("upper-case .TXT is text") << "notes.TXT" << word << "word" << none;
    QTest::newRow("last of two extensions") << "book.docx.txt" << word << "word" << none;
    QTest::newRow(".doc is not read") << "old.doc" << word << none << none;
    QTest::newRow(".ini is not read")
        << "settings.ini" << QByteArray("[DEFAULT]\n") << none << none;
    QTest::newRow("no extension") << "README" << word << none << none;
    // The dot belongs to the folder, so the file itself has no extension even though the path
    // contains ".txt".
    QTest::newRow("extension of a folder only") << "v1.txt/notes" << word << none << none;
    QTest::newRow("a leading dot starts none") << ".txt" << word << none << none;
    QTest::newRow("empty path") << none << QByteArray() << none << none;
    // The bytes are no PDF, and that is the point: the error names the format, which shows which
    // reader the extension chose. The Word row below works the same way.
    QTest::newRow("upper-case .PDF goes to the PDF reader")
        << "scan.PDF" << word << none << "Exception: scan.PDF is not a PDF document";
    QTest::newRow("upper-case .DOCX goes to the Word reader")
        << "essay.DOCX" << word << none << "Exception: essay.DOCX is not a Word document";
}

void TestGetContent::readerByExtension()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, content);
    QFETCH(QString, errorStart);

    // An empty name must not go through write, where it would stand for the temporary directory
    // instead of an empty path.
    const QString path = name.isEmpty() ? QString() : write(name, bytes);
    const DocumentText text = get_content(path);
    QCOMPARE(text.content, content);
    if (errorStart.isEmpty())
        QCOMPARE(text.error, QString());
    else
        QVERIFY2(text.error.startsWith(errorStart), qPrintable(text.error));
}

// The bytes are saved as text.txt, which is why the errors name that file. Error rows expect empty
// content, so a file that fails to decode yields no partial text.
void TestGetContent::plainText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("error");

    const QString none;
    QTest::newRow("byte-order mark dropped") << QByteArray("\xEF\xBB\xBFword") << "word" << none;
    // The second mark is an ordinary character, U+FEFF, and stays in the text.
    QTest::newRow("only the first mark is one")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFword") << QString(QChar(0xFEFF)) + "word" << none;
    QTest::newRow("CR LF") << QByteArray("one\r\ntwo\r\n") << "one\ntwo\n" << none;
    QTest::newRow("lone CR") << QByteArray("one\rtwo") << "one\ntwo" << none;
    // CR LF counts as one line end, but LF followed by CR as two: "c\n\rd" becomes "c\n\nd".
    QTest::newRow("mixed line ends")
        << QByteArray("a\r\n\r\nb\rc\n\rd") << "a\n\nb\nc\n\nd" << none;
    QTest::newRow("empty file") << QByteArray() << "" << none;
    // "nai\u0308ve de\u0301ja\u0300", as many Mac programs store accents.
    QTest::newRow("decomposed accents composed") << QByteArray("nai\xCC\x88ve de\xCC\x81ja\xCC\x80")
                                                 << QString::fromUtf8("naïve déjà") << none;
    QTest::newRow("beyond the BMP")
        << QByteArray("\xF0\x9D\x92\x9C x") << QString::fromUtf8("\xF0\x9D\x92\x9C x") << none;
    // Positions count bytes from zero: c, a and f are 0 to 2, so the byte 0xE9 is at 3.
    QTest::newRow("Latin-1")
        << QByteArray("caf\xE9 au lait") << ""
        << "UnicodeDecodeError: text.txt is not UTF-8 text (invalid UTF-8 byte 0xe9 at position "
           "3). "
           "Save it as UTF-8 (in most editors: Save As, encoding UTF-8) and open it again.";
    // The reported byte is the one that starts the incomplete sequence, not the end of the file.
    QTest::newRow("sequence cut at the end")
        << QByteArray("caf\xC3") << ""
        << "UnicodeDecodeError: text.txt is not UTF-8 text (invalid UTF-8 byte 0xc3 at position "
           "3). "
           "Save it as UTF-8 (in most editors: Save As, encoding UTF-8) and open it again.";
    // C0 AF would decode to a slash in two bytes where one suffices. UTF-8 forbids such long
    // forms, so the first byte is already invalid.
    QTest::newRow("overlong slash")
        << QByteArray("a\xC0\xAF") << ""
        << "UnicodeDecodeError: text.txt is not UTF-8 text (invalid UTF-8 byte 0xc0 at position "
           "1). "
           "Save it as UTF-8 (in most editors: Save As, encoding UTF-8) and open it again.";
    // These three bytes would give U+D800, half of a surrogate pair, which UTF-8 may not encode.
    // The lead byte is the one reported.
    QTest::newRow("encoded surrogate")
        << QByteArray("\xED\xA0\x80") << ""
        << "UnicodeDecodeError: text.txt is not UTF-8 text (invalid UTF-8 byte 0xed at position "
           "0). "
           "Save it as UTF-8 (in most editors: Save As, encoding UTF-8) and open it again.";
    // The length is given because the bytes contain zeros, and the constructor would otherwise
    // stop at the first one.
    QTest::newRow("UTF-16")
        << QByteArray("\xFF\xFEw\0o\0", 6) << ""
        << "UnicodeDecodeError: text.txt is not UTF-8 text (it is UTF-16 text, as its "
           "byte-order mark says). "
           "Save it as UTF-8 (in most editors: Save As, encoding UTF-8) and open it again.";
    // Valid UTF-8 as it stands, which would give one-letter words.
    for (const bool bigEndian : {false, true}) {
        QByteArray bytes;
        // Puts a zero byte before or after each character. The ten characters of "utf words\n"
        // become 20 bytes, hence the "10 of its first 10 byte pairs" in the expected message. Here
        // too the length of 1 is needed to get a zero byte at all.
        for (const char c : QByteArray("utf words\n"))
            bytes += bigEndian ? QByteArray("\0", 1) + c : c + QByteArray("\0", 1);
        QTest::addRow("UTF-16 %s without a mark", bigEndian ? "BE" : "LE")
            << bytes << ""
            << "UnicodeDecodeError: text.txt is not UTF-8 text (it looks like UTF-16 text "
               "without a byte-order mark: a zero byte in 10 of its first 10 byte pairs). "
               "Save it as UTF-8 (in most editors: Save As, encoding UTF-8) and open it again.";
    }
}

void TestGetContent::plainText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, content);
    QFETCH(QString, error);

    const DocumentText text = get_content(write(QStringLiteral("text.txt"), bytes));
    QCOMPARE(text.content, content);
    QCOMPARE(text.error, error);
}

// A text file is decoded and composed piece by piece; wherever the pieces
// are cut, the text must be the one the whole bytes give.
void TestGetContent::textReadInPieces_data()
{
    // Rows give just the input; the test computes the expected text from the whole bytes. They are
    // chosen so that a cut can separate characters that composition must join or reorder.
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("accents cut from their letters")
        << QString::fromUtf8("nai\u0308ve de\u0301ja\u0300 a\u0323\u0302 A\u030A\u0301").toUtf8();
    // Marks out of canonical order, and marks on a non-ASCII base.
    QTest::newRow("marks reordered")
        << QString::fromUtf8("q\u0301\u0323 \u00e9\u0323 x\u0323\u0302").toUtf8();
    // Both spellings compose to the same syllable, U+AC01: three separate jamo, and the syllable
    // U+AC00 followed by a final consonant. A reader that releases U+AC00 too early would miss the
    // second.
    QTest::newRow("Hangul jamo") << QString::fromUtf8("\u1100\u1161\u11A8 \uAC00\u11A8").toUtf8();
    QTest::newRow("long run without ASCII")
        << QString::fromUtf8("\u4e00\u4e8c\u0301\u00e9e\u0301\u0915\u093C").repeated(5).toUtf8();
    QTest::newRow("beyond the BMP and a mark") << QByteArray("\xF0\x9D\x92\x9C\xCC\x81 x\xCC\x81");
    // Once the byte-order mark is dropped, the text begins with an accent that has no letter
    // before it. The literal is split before the e because a hex escape takes in as many hex
    // digits as follow, so \x81e would be read as a single escape.
    QTest::newRow("byte-order mark, then a mark") << QByteArray("\xEF\xBB\xBF\xCC\x81"
                                                                "e\xCC\x81");
    QTest::newRow("two marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFword");
}

void TestGetContent::textReadInPieces()
{
    QFETCH(QByteArray, bytes);

    // The reference result: everything decoded in one go, then composed. The pieces below must
    // reproduce it exactly.
    const Result<QString> decoded = TextFile::decodeUtf8(bytes);
    QVERIFY(decoded);
    const QString whole = TextFile::composed(decoded.value);
    // A UTF-8 sequence has at most four bytes, so pieces of one to four bytes, started at each
    // possible offset, cut it in every place. The offsets include zero, where the first add is
    // empty, and the full length, where the inner loop has nothing left to add.
    for (int size = 1; size <= 4; ++size) {
        for (int first = 0; first <= bytes.size(); ++first) {
            TextFile::Utf8Reader reader;
            reader.add(bytes.constData(), first);
            for (int at = first; at < bytes.size(); at += size)
                reader.add(bytes.constData() + at, qMin(size, int(bytes.size()) - at));
            QString text;
            // Completes the text after the last add, since a final letter could still have been
            // waiting for an accent.
            QVERIFY(reader.finish(text));
            QVERIFY2(
                text == whole,
                qPrintable(QStringLiteral("pieces of %1 after %2 bytes").arg(size).arg(first)));
        }
    }
    // A bad sequence is refused however it is cut.
    for (int first = 0; first <= bytes.size(); ++first) {
        TextFile::Utf8Reader reader;
        // C3 announces a second byte that does not come. The fault shows up at the end of the
        // input, so finish has to report it.
        const QByteArray bad = bytes + "\xC3";
        reader.add(bad.constData(), first);
        reader.add(bad.constData() + first, bad.size() - first);
        QString text;
        QVERIFY(!reader.finish(text));
    }
}

// Six kinds of path times three extensions, so that text, Word and PDF files give the same message
// for the same trouble.
void TestGetContent::unreadableFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("error");

    for (const char *extension : {".txt", ".docx", ".pdf"}) {
        // The lambda adds a row for the extension of the current pass. Its error is the text that
        // follows the file name, and just its beginning.
        const auto row = [&](const char *kind, const char *error) {
            QTest::addRow("%s %s", kind, extension) << kind << extension << error;
        };
        row("missing", "was not found (no such file or folder). It may have been moved");
        row("folder", "is a folder, not a file. Open the files inside it instead.");
        row("pipe", "is not a regular file (it is a pipe, a socket or a device).");
        row("no permission", "cannot be opened (Permission denied). Check that you may read it");
        row("link to itself", "is a link that leads to itself (a loop of links), not to a file.");
        // Stops at the opening quote, because what follows names the link's target.
        row("link to nothing", "is a link that leads nowhere: \"");
    }
}

// The kind "missing" has no branch below: nothing is created and the path simply does not exist.
void TestGetContent::unreadableFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, extension);
    QFETCH(QString, error);

    const QString path = m_dir->filePath(QStringLiteral("document") + extension);
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("pipe")) {
        // Opening a pipe for reading blocks until a writer comes: a hang.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("no permission")) {
        // The file is written first and then left with write permission alone, so it exists and is
        // a regular file but cannot be opened for reading.
        write(QStringLiteral("document") + extension, "word");
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    } else if (kind == QLatin1String("link to itself")) {
        // The target is the link's own bare name, resolved relative to the folder it lies in, so
        // following it leads back to itself.
        QVERIFY(QFile::link(QFileInfo(path).fileName(), path));
    } else if (kind == QLatin1String("link to nothing")) {
        QVERIFY(QFile::link(QStringLiteral("gone.txt"), path));
    }
    // Created after the files are in place and kept alive while get_content runs. The row fails
    // here if applies() is false, before its result could be mistaken for a reader's.
    const FileModesApply modes;
    QVERIFY(modes.applies());
    const DocumentText text = get_content(path);
    QCOMPARE(text.content, QString());
    const QString start
        = QStringLiteral("Exception: document") + extension + QLatin1Char(' ') + error;
    QVERIFY2(text.error.startsWith(start), qPrintable(text.error));
}

void TestGetContent::oversizedTextIsRefused()
{
    // Sparse: the size is there without the disk space.
    QFile file(m_dir->filePath(QStringLiteral("huge.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that must be refused.
    QVERIFY(file.resize(GetContent::maxDocumentBytes + 1));
    file.close();
    const DocumentText text = get_content(file.fileName());
    QCOMPARE(text.content, QString());
    QCOMPARE(
        text.error,
        QStringLiteral("Exception: huge.txt is larger than 200 MB, so it was not read. Split it "
                       "into smaller files and open those."));
}

// Paragraphs are joined by a line feed with none after the last, so three paragraphs give two line
// feeds.
void TestGetContent::docxParagraphs_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("content");

    QTest::newRow("three paragraphs")
        << p(r("one")) + p(r("two")) + p(r("three")) << "one\ntwo\nthree";
    // Covers what a run may hold besides text: a tab becomes a tab character, w:br and w:cr line
    // feeds, a page break a line feed as well, and the non-breaking hyphen a plain one.
    QTest::newRow("runs, tabs and breaks")
        << p(r("Some ")
             + "<w:r><w:t>bold</w:t><w:tab/><w:t>text</w:t><w:br/><w:t>on</w:t>"
               "<w:cr/><w:t>lines</w:t><w:br w:type=\"page\"/><w:t>well</w:t>"
               "<w:noBreakHyphen/><w:t>known</w:t></w:r>")
        << "Some bold\ttext\non\nlines\nwell-known";
    // Five paragraphs, of which the first, third and fifth are empty, joined by four line feeds.
    // The final line feed is the separator before the last, empty paragraph.
    QTest::newRow("empty paragraphs stay lines")
        << p("") + p(r("a")) + "<w:p/>" + p(r("b")) + p("") << "\na\n\nb\n";
    QTest::newRow("no paragraphs") << QByteArray() << "";
    QTest::newRow("spaces and entities kept")
        << p(r("  two  spaces ") + r("&amp; &lt;tags&gt; caf\xC3\xA9"))
        << "  two  spaces & <tags> café";
    // An XML parser turns literal carriage returns into line feeds, but not those written as
    // character references, so the reader has to do it: the CR LF pair gives one line feed and the
    // lone CR another.
    QTest::newRow("carriage returns by reference become line feeds")
        << p(r("a&#13;&#10;b&#13;c")) << "a\nb\nc";
    // The cell's paragraph is not a direct child of the body, so it is left out and adds no empty
    // line either.
    QTest::newRow("table between paragraphs") << p(r("before")) + "<w:tbl><w:tr><w:tc>"
            + p(r("cell")) + "</w:tc></w:tr></w:tbl>"
            + p(r("after")) << "before\nafter";
    // Word stores a text box twice, once for newer readers and once as a fallback. Neither copy
    // belongs to the paragraph around it, whose own runs continue as "before " and "after".
    QTest::newRow("text box inside a paragraph")
        << p(r("before ")
             + "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:txbx>"
               "<w:txbxContent>"
             + p(r("box"))
             + "</w:txbxContent></wps:txbx></w:drawing>"
               "</mc:Choice><mc:Fallback><w:pict><v:textbox><w:txbxContent>"
             + p(r("box"))
             + "</w:txbxContent></v:textbox></w:pict></mc:Fallback></mc:AlternateContent></w:r>"
             + r("after"))
        << "before after";
    QTest::newRow("links, insertions and fields are text")
        << p("<w:hyperlink r:id=\"x\" xmlns:r=\"urn:r\">" + r("link") + "</w:hyperlink>" + "<w:ins>"
             + r(" new") + "</w:ins>" + "<w:fldSimple>" + r(" 7") + "</w:fldSimple>")
        << "link new 7";
    // Deleted text has its own element, w:delText, but moved-away text is in ordinary w:t
    // elements, so w:moveFrom has to be skipped as a whole. The text then counts once, at its
    // destination.
    QTest::newRow("deleted and moved-away text is not")
        << p(r("kept") + "<w:del><w:r><w:delText> gone</w:delText></w:r></w:del>" + "<w:moveFrom>"
             + r(" moved") + "</w:moveFrom>" + "<w:moveTo>" + r(" here") + "</w:moveTo>")
        << "kept here";
    // Inside paragraph properties, w:tab defines a tab stop, although the same element in a run is
    // a tab character. What counts is where an element stands, not just its name. The field's code
    // is dropped and its result, 3, is kept.
    QTest::newRow("tab stops and field codes are not text")
        << p("<w:pPr><w:tabs><w:tab w:val=\"left\" "
             "w:pos=\"720\"/></w:tabs><w:rPr><w:t>x</w:t></w:rPr></w:pPr>"
             + r("page ") + "<w:r><w:instrText> PAGE </w:instrText></w:r>" + r("3"))
        << "page 3";
    QTest::newRow("content controls at body level are not the body's own")
        << p(r("own")) + "<w:sdt><w:sdtContent>" + p(r("contents")) + "</w:sdtContent></w:sdt>"
        << "own";
    QTest::newRow("text outside runs is not read") << p("<w:t>loose</w:t>" + r("run")) << "run";
    QTest::newRow("decomposed accents composed")
        << p(r("nai\xCC\x88") + r("ve")) << QString::fromUtf8("naïve");
}

void TestGetContent::docxParagraphs()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, content);

    // The body goes through twice, first in the usual namespace and then in the strict one, and
    // must give the same content both times.
    const DocumentText text
        = get_content(write(QStringLiteral("doc.docx"), docxBytes(documentXml(body))));
    QCOMPARE(text.error, QString());
    QCOMPARE(text.content, content);

    // ISO strict documents differ only by their namespace.
    const DocumentText strict = get_content(
        write(QStringLiteral("strict.docx"),
              docxBytes(documentXml(body, "http://purl.oclc.org/ooxml/wordprocessingml/main"))));
    QCOMPARE(strict.error, QString());
    QCOMPARE(strict.content, content);
}

void TestGetContent::docxRealDocument()
{
    // Calls the Word reader directly, without the choice by extension, on a stored fixture instead
    // of generated markup.
    const DocumentText text = convert_docx_to_txt(documents + QStringLiteral("structure.docx"));
    QCOMPARE(text.error, QString());
    QCOMPARE(text.content,
             QStringLiteral("Title of the story\n"
                            "First body paragraph ends here.\n"
                            "Second paragraph with a box  after it.\n"
                            "Third\tparagraph\non two lines with a comment.\n"
                            "\n"
                            "Last paragraph."));
}

// The target is what the relationship says, and partName is where the part holding "main" is
// really stored. They differ where the target has to be resolved first.
void TestGetContent::docxMainPartFromRelationships_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("partName");
    QTest::addColumn<QString>("content");

    QTest::newRow("another name") << QByteArray("word/document2.xml") << "word/document2.xml"
                                  << "main";
    // A leading slash means the root of the package, whose entry names have no such slash.
    QTest::newRow("absolute target") << QByteArray("/word/document2.xml") << "word/document2.xml"
                                     << "main";
    // Targets are URIs, so %20 has to be decoded to a space before the entry is looked up.
    QTest::newRow("escaped name") << QByteArray("word/main%20part.xml") << "word/main part.xml"
                                  << "main";
    // The target climbs out of the package, so it is not used and the reader turns to
    // word/document.xml.
    QTest::newRow("target outside the package")
        << QByteArray("../document.xml") << "word/document2.xml"
        << "fallback";
}

void TestGetContent::docxMainPartFromRelationships()
{
    QFETCH(QByteArray, target);
    QFETCH(QString, partName);
    QFETCH(QString, content);

    // Both parts exist and hold different words, so the content shows which one was read.
    const QByteArray zip
        = zipBytes({{QStringLiteral("_rels/.rels"), packageRels(target)},
                    {partName, documentXml(p(r("main")))},
                    {QStringLiteral("word/document.xml"), documentXml(p(r("fallback")))}});
    const DocumentText text = get_content(write(QStringLiteral("doc.docx"), zip));
    QCOMPARE(text.error, QString());
    QCOMPARE(text.content, content);
}

// Rows that hold document text use the word "secret", and the test demands empty content, so a
// refusal must not come with part of the text.
void TestGetContent::docxRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    const QByteArray good = docxBytes(documentXml(p(r("secret"))));
    const QString notZip = "doc.docx is not a Word document (.docx): it is not the zip package";
    QTest::newRow("not a zip") << QByteArray("plain words") << notZip;
    QTest::newRow("empty file") << QByteArray() << notZip;
    // A zip's directory is at its end, so the first half has entries but no directory and counts
    // as no zip at all.
    QTest::newRow("zip cut short") << good.left(good.size() / 2) << notZip;
    QTest::newRow("no main part") << zipBytes({{QStringLiteral("_rels/.rels"), packageRels()},
                                               {QStringLiteral("word/styles.xml"), "<w:styles/>"}})
                                  << "is not a Word document (.docx): the package has no "
                                     "word/document.xml";
    QTest::newRow("malformed XML") << docxBytes(documentXml("<w:p><w:r><w:t>secret</w:r></w:p>"))
                                   << "is damaged: its word/document.xml is not well-formed XML "
                                      "(Opening and ending tag mismatch., line 2, column";
    // The first 300 bytes end within the namespace declarations of the root element's start tag,
    // so the input stops before the body begins.
    QTest::newRow("XML cut short")
        << docxBytes(documentXml(p(r("secret"))).left(300))
        << "word/document.xml is not well-formed XML (Premature end of document.";
    QTest::newRow("empty main part")
        << docxBytes(QByteArray())
        << "word/document.xml is not well-formed XML (Premature end of document.";
    QTest::newRow("not WordprocessingML") << docxBytes("<html><body><p>secret</p></body></html>")
                                          << "its word/document.xml holds no Word text";
    // Nested entities: b is ten times a, and c ten times b, so one &amp;c; stands for 100 copies
    // of 24 letters, 2400 characters. The expected refusal comes from the declaration itself,
    // whatever the entities would expand to.
    const QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE w:document [\n"
                              "<!ENTITY a \"secretsecretsecretsecret\">\n"
                              "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
                              "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>\n";
    const QByteArray refused = "doc.docx was not read: its word/document.xml has a document type "
                               "declaration, which a Word document never holds.";
    // The prolog above has its own XML declaration, and a document may have just one, at its
    // start. So mid cuts the generated one off. The offset can be taken from an empty document,
    // since what precedes the root element does not depend on the body.
    QTest::newRow("internal entities")
        << docxBytes(laughs + documentXml(p(r("&c;"))).mid(documentXml("").indexOf("<w:document")))
        << QString(refused);
    QTest::newRow("external entity")
        << docxBytes("<?xml version=\"1.0\"?>\n<!DOCTYPE w:document [<!ENTITY x SYSTEM "
                     "\"file:///etc/passwd\">]>\n"
                     + documentXml(p(r("&x;"))).mid(documentXml("").indexOf("<w:document")))
        << QString(refused);
    QTest::newRow("encrypted entry") << zipBytes(
        {{QStringLiteral("word/document.xml"), documentXml(p(r("secret")))}}, "password")
                                     << "doc.docx cannot be unpacked: its word/document.xml is "
                                        "encrypted";

    // The first entry's compressed data starts after its 30-byte header and its name.
    QByteArray damaged = good;
    // 30 plus the 17 characters of the name is 47. The loop below changes bytes 67 to 86, inside
    // the compressed data, leaving the headers and the directory intact.
    const int data = 30 + int(qstrlen("word/document.xml"));
    // XOR with a value other than zero changes each byte it touches, whatever was there, and keeps
    // the length the same.
    for (int i = data + 20; i < data + 40; ++i)
        damaged[i] = char(damaged[i] ^ 0x5A);
    QTest::newRow("damaged entry") << damaged << "damaged";
}

void TestGetContent::docxRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);

    const DocumentText text = get_content(write(QStringLiteral("doc.docx"), bytes));
    QCOMPARE(text.content, QString());
    QVERIFY2(text.error.startsWith(QStringLiteral("Exception: ")), qPrintable(text.error));
    QVERIFY2(text.error.contains(error), qPrintable(text.error));
}

// A negative limit stands for the program's own limit; other values are handed to readDocx as they
// are.
void TestGetContent::docxSizeLimit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("error");

    QByteArray body;
    // A paragraph takes 66 bytes, so the loop stops after 61 of them at 4026 bytes. With the
    // wrapper the part lies between the two limits used below, 1000 and 10000.
    while (body.size() < 4000)
        body += p(r("filler words"));
    const QByteArray large = docxBytes(documentXml(body));
    QTest::newRow("larger than the limit")
        << large << qint64(1000) << "word/document.xml is larger than";
    QTest::newRow("under the limit") << large << qint64(10000) << "";

    // A zip bomb need not say how large it is: a small declared size must
    // not let more than that through.
    QByteArray lying = large;
    // The declared 500 bytes pass the limit of 1000, while the real part has over 4000. The
    // refusal must therefore come from the data not matching the declared size.
    putLe32(lying, centralUncompressedSizeOffset(lying), 500);
    QTest::newRow("declared size too small") << lying << qint64(1000) << "damaged";

    // The real limit is checked against the declared size before anything is inflated.
    QByteArray huge = docxBytes(documentXml(p(r("word"))));
    // The product, 314572800, still fits into 32 bits. The actual part is tiny, so the refusal can
    // rest on nothing but the declared number.
    putLe32(huge, centralUncompressedSizeOffset(huge), 300u * 1024 * 1024);
    QTest::newRow("declares 300 MB")
        << huge << qint64(-1) << "word/document.xml is larger than 200 MB";
}

void TestGetContent::docxSizeLimit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, limit);
    QFETCH(QString, error);

    const QString path = write(QStringLiteral("doc.docx"), bytes);
    // A negative limit takes the public entry point, so the last row tests the limit that applies
    // in normal use.
    const DocumentText text
        = limit < 0 ? convert_docx_to_txt(path) : GetContent::readDocx(path, limit);
    if (error.isEmpty()) {
        QCOMPARE(text.error, QString());
        QVERIFY(text.content.startsWith(QStringLiteral("filler words\n")));
    } else {
        QCOMPARE(text.content, QString());
        QVERIFY2(text.error.startsWith(QStringLiteral("Exception: ")), qPrintable(text.error));
        QVERIFY2(text.error.contains(error), qPrintable(text.error));
    }
}

void TestGetContent::pdfPagesAndLines()
{
    // The third entry is empty, and its page must still appear in the result, so that page numbers
    // can be counted from the form feeds.
    const QString path = write(QStringLiteral("export.pdf"),
                               writerPdf({QStringLiteral("The first page\nhas two lines"),
                                          QStringLiteral("Second page, café"), QString(),
                                          QStringLiteral("Fourth flows on")}));
    const DocumentText text = get_content(path);
    QCOMPARE(text.error, QString());
    // Each page ends with a form feed, an empty one too; ligatures the font
    // drew (fi, fl) come back as letters.
    QCOMPARE(text.content,
             QStringLiteral("The first page\nhas two lines\n\f"
                            "Second page, café\n\f"
                            "\f"
                            "Fourth flows on\n\f"));
}

// The second page has two columns, and the whole left one must come before the right one. Reading
// straight across the page would mix their sentences.
void TestGetContent::pdfRealDocumentInReadingOrder()
{
    const DocumentText text = convert_pdf_to_txt(documents + QStringLiteral("three_pages.pdf"));
    QCOMPARE(text.error, QString());
    QCOMPARE(text.content,
             QStringLiteral("The first page offers five fine flowers.\n\f"
                            "The second page has two columns.\n"
                            "Left column one. Left column two.\n"
                            "Left column three. Left column four.\n"
                            "Left column five. Left column six.\n"
                            "Right column one. Right column two.\n"
                            "Right column three. Right column\n"
                            "four. Right column five. Right\n"
                            "column six.\n\f"
                            "The third page ends the story.\n\f"));
}

// Content and error are both filled here: one unreadable page does not discard the rest, and the
// message says what is lacking.
void TestGetContent::pdfFailedPageKeepsTheOthers()
{
    // Index 1 is the middle page, so the test sees that the pages before and after the broken one
    // both survive. The failed page leaves no form feed of its own.
    const QString path = write(QStringLiteral("broken.pdf"),
                               handMadePdf({"first page", "second page", "third page"}, 1));
    const DocumentText text = get_content(path);
    QCOMPARE(text.content, QStringLiteral("first page\n\fthird page\n\f"));
    QVERIFY2(text.error.startsWith(QStringLiteral("Exception: page ")), qPrintable(text.error));
    QVERIFY2(text.error.contains(QStringLiteral(" of broken.pdf could not be read (")),
             qPrintable(text.error));
    QVERIFY2(text.error.contains(QStringLiteral("wrong type")), qPrintable(text.error));
    QVERIFY(!text.error.contains(QLatin1Char('\n')));

    // The same document without the fault, which shows that the error above comes from the
    // replaced object and not from the way the file is built.
    const DocumentText intact = get_content(write(
        QStringLiteral("intact.pdf"), handMadePdf({"first page", "second page", "third page"})));
    QCOMPARE(intact.error, QString());
    QCOMPARE(intact.content, QStringLiteral("first page\n\fsecond page\n\fthird page\n\f"));
}

// An empty path means the bytes are written to doc.pdf; otherwise the path names a fixture and the
// bytes are not used.
void TestGetContent::pdfRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    QTest::newRow("not a PDF")
        << "" << QByteArray("plain words\n")
        << "Exception: doc.pdf is not a PDF document, or is damaged beyond repair (";
    QTest::newRow("empty file")
        << "" << QByteArray()
        << "Exception: doc.pdf is not a PDF document, or is damaged beyond repair (";
    const QByteArray pdf = handMadePdf({"first page"});
    // Leaves nothing but the version line: the start is right, but there are no objects, table or
    // trailer.
    QTest::newRow("header only")
        << "" << pdf.left(pdf.indexOf("1 0 obj"))
        << "Exception: doc.pdf is not a PDF document, or is damaged beyond repair (";
    QTest::newRow("password") << documents + "locked.pdf" << QByteArray()
                              << "Exception: locked.pdf is protected by a password. Save a copy";
    QTest::newRow("extraction forbidden")
        << documents + "no_copy.pdf" << QByteArray()
        << "Exception: no_copy.pdf does not allow its text to be copied (its permissions "
           "forbid text extraction)";
}

void TestGetContent::pdfRefused()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);

    if (path.isEmpty())
        path = write(QStringLiteral("doc.pdf"), bytes);
    const DocumentText text = get_content(path);
    QCOMPARE(text.content, QString());
    QVERIFY2(text.error.startsWith(error), qPrintable(text.error));
    // The message has to stay on one line, even where it quotes a reason in parentheses.
    QVERIFY(!text.error.contains(QLatin1Char('\n')));
}

void TestGetContent::pdfMessagesStayQuiet()
{
    // Static because a message handler is a plain function pointer, so the lambda cannot capture a
    // local variable. It keeps its contents between calls, hence the clear.
    static QStringList printed;
    printed.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { printed << message; });
    const QByteArray pdf = handMadePdf({"first page", "second page"});
    get_content(write(QStringLiteral("a.pdf"), "not a pdf"));
    // The last 60 bytes include the trailer, the startxref offset and the end marker, so the
    // reader gets a file whose objects are there but whose index cannot be found the usual way.
    get_content(write(QStringLiteral("b.pdf"), pdf.left(pdf.size() - 60)));
    get_content(documents + QStringLiteral("locked.pdf"));
    // The handler is restored before the comparison: a failing QCOMPARE returns from the function
    // and would leave the capturing handler in place for the tests that follow.
    qInstallMessageHandler(previous);
    QCOMPARE(printed, QStringList());
}

// The name is also the start of the expected message, right after the prefix. Empty bytes mean
// that the file is not created.
void TestGetContent::errorsNameTheFileAndWhatToDo_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("prefix");

    const QByteArray pdf = handMadePdf({"first page", "second page"});
    QTest::newRow("not UTF-8") << "08_Ruth.txt" << QByteArray("caf\xE9") << "UnicodeDecodeError: ";
    QTest::newRow("missing") << "gone.txt" << QByteArray() << "Exception: ";
    QTest::newRow("not a zip") << "essay.docx" << QByteArray("plain words") << "Exception: ";
    QTest::newRow("encrypted")
        << "secret.docx"
        << zipBytes({{QStringLiteral("word/document.xml"), documentXml(p(r("secret")))}}, "pw")
        << "Exception: ";
    QTest::newRow("not a PDF") << "scan.pdf" << QByteArray("plain words") << "Exception: ";
    QTest::newRow("PDF cut short") << "cut.pdf" << pdf.left(pdf.size() / 2) << "Exception: ";
}

void TestGetContent::errorsNameTheFileAndWhatToDo()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, prefix);

    // Skipping write is what makes the "missing" row missing; an empty array would otherwise
    // create an empty file.
    const QString path = bytes.isEmpty() ? m_dir->filePath(name) : write(name, bytes);
    const QString error = get_content(path).error;
    // The prefix, then the file, what is wrong with it, and what to do.
    QVERIFY2(error.startsWith(prefix + name + QLatin1Char(' ')), qPrintable(error));
    // The pattern asks for a further sentence that starts with a capital, contains the word "open"
    // or "add", and ends the message with a full stop. "Save it as UTF-8 ... and open it again."
    // satisfies it.
    QVERIFY2(
        error.contains(QRegularExpression(QStringLiteral("\\. [A-Z].*\\b(open|add)\\b.*\\.$"))),
        qPrintable(error));
    // Never a library's bare error number.
    QVERIFY2(!error.contains(QRegularExpression(QStringLiteral("error -?\\d"))), qPrintable(error));
}

// Creates the application object before running the slots; the fonts and painting in writerPdf
// need one. The moc file is included below because the class with Q_OBJECT is defined in a source
// file, not in a header.
QTEST_MAIN(TestGetContent)
#include "tst_get_content.moc"
