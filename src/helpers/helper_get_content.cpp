// SPDX-License-Identifier: GPL-3.0-or-later
#include "helper_get_content.h"

#include "helper_TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRectF>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <new>
#include <poppler-qt5.h>
#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>
#include <quazip5/quazipfileinfo.h>
#include <sys/stat.h>

namespace {

const QString exceptionPrefix = QStringLiteral("Exception: ");

// Every error text names the file, says what is wrong with it and what the
// user can do: it is shown to people who may never have seen a zip error.
const QString resaveDocx = QStringLiteral(
    " Open it in a word processor, save it again as a Word document (.docx) and open that.");
const QString resavePdf = QStringLiteral(
    " Open it in a PDF viewer and save or print it as a new PDF, or save its text as a .txt "
    "file, and open that.");

// What is wrong with the file, as a sentence that follows its name, or an
// empty text when it can be opened for reading.
QString unreadableReason(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && info.isSymLink()) {
        // stat() tells a loop of links from a link to nothing.
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0 && errno == ELOOP)
            return QStringLiteral("is a link that leads to itself (a loop of links), not to a "
                                  "file. Remove the link, or make it lead to the file meant.");
        return QStringLiteral("is a link that leads nowhere: \"%1\", where it leads, does not "
                              "exist. Remove the link, or make it lead to the file meant.")
            .arg(QDir::toNativeSeparators(info.symLinkTarget()));
    }
    if (!info.exists())
        return QStringLiteral("was not found (no such file or folder). It may have been moved, "
                              "renamed or deleted: add it again from where it is now.");
    if (info.isDir())
        return QStringLiteral("is a folder, not a file. Open the files inside it instead.");
    // A pipe or a device would block the read or never end.
    if (!info.isFile())
        return QStringLiteral("is not a regular file (it is a pipe, a socket or a device). Save "
                              "its text in an ordinary file and open that.");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be opened (%1). Check that you may read it, or copy it to a "
                              "folder of your own, and open it again.")
            .arg(file.errorString());
    return QString();
}

// Every later step expects LF alone; a CR can come from a text file, a
// character reference in Word's XML or a PDF's character map.
void toLfOnly(QString &text)
{
    if (!text.contains(QLatin1Char('\r')))
        return;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// The file's name as the user knows it.
QString nameOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

// The file's name followed by what is wrong with it and what to do.
DocumentText failure(const QString &path, const QString &sentence)
{
    return {QString(), exceptionPrefix + nameOf(path) + QLatin1Char(' ') + sentence};
}

// Readers must hand back an error text whatever happens inside the libraries
// they call; running out of memory on a hostile file is one such case.
template <typename Reader> DocumentText guarded(const QString &path, Reader reader)
{
    try {
        return reader();
    } catch (const std::bad_alloc &) {
        return failure(path,
                       QStringLiteral("could not be read: there is not enough memory. Close "
                                      "other programs, or split the document into smaller "
                                      "ones, and open it again."));
    } catch (const std::exception &e) {
        return failure(path,
                       QStringLiteral("could not be read (%1). Save it again from the "
                                      "program that made it and open it again.")
                           .arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        return failure(path,
                       QStringLiteral("could not be read. Save it again from the program "
                                      "that made it and open it again."));
    }
}

// ---------------------------------------------------------------- text

DocumentText readPlainText(const QString &path)
{
    return guarded(path, [&]() -> DocumentText {
        const QString unreadable = unreadableReason(path);
        if (!unreadable.isEmpty())
            return failure(path, unreadable);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return failure(path,
                           QStringLiteral("cannot be opened (%1). Check that you may read "
                                          "it and open it again.")
                               .arg(file.errorString()));
        if (file.size() > GetContent::maxDocumentBytes)
            return failure(path,
                           QStringLiteral("is larger than %1 MB, so it was not read. Split "
                                          "it into smaller files and open those.")
                               .arg(GetContent::maxDocumentBytes / (1024 * 1024)));
        const QString cutShort = QStringLiteral("could not be read to the end (%1). Copy it to "
                                                "another folder or disk and open the copy.");
        // Read and decoded in pieces: a large text is then never in memory as
        // its bytes and its text at once.
        TextFile::Utf8Reader reader;
        QByteArray piece(int(std::clamp<qint64>(file.size() + 1, 4096, 1 << 20)),
                         Qt::Uninitialized);
        for (;;) {
            const qint64 got = file.read(piece.data(), piece.size());
            if (got < 0)
                return failure(path, cutShort.arg(file.errorString()));
            if (got == 0)
                break;
            reader.add(piece.constData(), int(got));
        }
        piece = QByteArray();
        QString text;
        if (!reader.finish(text)) {
            // Only the whole bytes say where the first bad sequence is.
            if (!file.seek(0))
                return failure(path, cutShort.arg(file.errorString()));
            const QByteArray bytes = file.readAll();
            if (file.error() != QFileDevice::NoError)
                return failure(path, cutShort.arg(file.errorString()));
            const QString decodeError = TextFile::decodeUtf8(bytes).error;
            return {QString(),
                    QStringLiteral("UnicodeDecodeError: %1 is not UTF-8 text (%2). Save it as "
                                   "UTF-8 (in most editors: Save As, encoding UTF-8) and open it "
                                   "again.")
                        .arg(nameOf(path), decodeError)};
        }
        toLfOnly(text);
        return {text, QString()};
    });
}

// ---------------------------------------------------------------- Word

const QLatin1String wordNs("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QLatin1String wordStrictNs("http://purl.oclc.org/ooxml/wordprocessingml/main");
const QLatin1String compatibilityNs("http://schemas.openxmlformats.org/markup-compatibility/2006");
const QLatin1String relationshipsNs("http://schemas.openxmlformats.org/package/2006/relationships");
const QString defaultMainPart = QStringLiteral("word/document.xml");

bool isWord(const QXmlStreamReader &xml)
{
    const QStringRef ns = xml.namespaceUri();
    return ns == wordNs || ns == wordStrictNs;
}

QString xmlError(const QString &part, const QXmlStreamReader &xml)
{
    return QStringLiteral("is damaged: its %1 is not well-formed XML (%2, line %3, column %4).")
               .arg(part, xml.errorString())
               .arg(xml.lineNumber())
               .arg(xml.columnNumber())
        + resaveDocx;
}

// Word never writes a document type declaration, and expanding its entities
// is how a small part grows without bound, so one is refused outright.
QString dtdError(const QString &part)
{
    return QStringLiteral("was not read: its %1 has a document type declaration, which a Word "
                          "document never holds.")
               .arg(part)
        + resaveDocx;
}

// Reads one part of the package into memory. found is false when the package
// has no such part; error is set when it has one that cannot be read.
bool readPart(QuaZip &zip, const QString &part, qint64 maxSize, QByteArray &bytes, bool &found,
              QString &error)
{
    found = false;
    if (!zip.setCurrentFile(part, QuaZip::csInsensitive) || !zip.hasCurrentFile()) {
        if (zip.getZipError() != UNZ_OK)
            error = QStringLiteral("is damaged: its zip package could not be searched for %1.")
                        .arg(part)
                + resaveDocx;
        return zip.getZipError() == UNZ_OK;
    }
    found = true;
    const QString tooLarge = QStringLiteral("was not read: its %1 is larger than %2 MB once "
                                            "uncompressed. Split the document into smaller ones "
                                            "and open those.")
                                 .arg(part)
                                 .arg(maxSize / (1024 * 1024.0), 0, 'g', 4);
    const QString encrypted = QStringLiteral("cannot be unpacked: its %1 is encrypted (the "
                                             "document has a password) or uses a compression "
                                             "that is not supported. Save it again without a "
                                             "password as an ordinary Word document (.docx) and "
                                             "open that.")
                                  .arg(part);
    QuaZipFileInfo64 info;
    if (!zip.getCurrentFileInfo(&info)) {
        error = QStringLiteral("is damaged: the zip entry of %1 cannot be read.").arg(part)
            + resaveDocx;
        return false;
    }
    if (info.uncompressedSize > quint64(maxSize)) {
        error = tooLarge;
        return false;
    }
    // Told apart here: an encrypted entry would only fail to inflate later.
    if (info.isEncrypted()) {
        error = encrypted;
        return false;
    }
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly)) {
        error = encrypted;
        return false;
    }
    // The declared size may lie, so the limit also holds while inflating.
    constexpr qint64 chunk = 1 << 20;
    bytes.clear();
    while (true) {
        const qint64 before = bytes.size();
        bytes.resize(int(before + chunk));
        const qint64 got = file.read(bytes.data() + before, chunk);
        if (got < 0) {
            error = QStringLiteral("is damaged: its %1 cannot be unpacked from the zip package.")
                        .arg(part)
                + resaveDocx;
            return false;
        }
        bytes.resize(int(before + got));
        if (bytes.size() > maxSize) {
            error = tooLarge;
            return false;
        }
        if (got == 0)
            break;
    }
    file.close();
    if (file.getZipError() != UNZ_OK) {
        error = QStringLiteral("is damaged: its %1 does not match its checksum in the zip "
                               "package.")
                    .arg(part)
            + resaveDocx;
        return false;
    }
    return true;
}

// The main document part named by the package relationships; Word normally
// uses word/document.xml, but some writers choose another name.
QString mainPartName(QuaZip &zip, qint64 maxSize)
{
    QByteArray rels;
    bool found = false;
    QString ignored;
    if (!readPart(zip, QStringLiteral("_rels/.rels"), maxSize, rels, found, ignored) || !found)
        return defaultMainPart;
    QXmlStreamReader xml(rels);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD)
            return defaultMainPart;
        if (token != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Relationship")
            || xml.namespaceUri() != relationshipsNs)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (!attributes.value(QLatin1String("Type")).endsWith(QLatin1String("/officeDocument"))
            || attributes.value(QLatin1String("TargetMode")) == QLatin1String("External"))
            continue;
        QString target = QUrl::fromPercentEncoding(
            attributes.value(QLatin1String("Target")).toString().toUtf8());
        while (target.startsWith(QLatin1Char('/')))
            target.remove(0, 1);
        target = QDir::cleanPath(target);
        if (target.isEmpty() || target == QLatin1String(".")
            || target.startsWith(QLatin1String("../")))
            return defaultMainPart;
        return target;
    }
    return defaultMainPart;
}

// Collects the text of the body's own paragraphs. Text boxes, deleted and
// moved-away text and the fallback copy of alternate content are nested inside
// paragraphs and are skipped whole; tables, notes, headers and footers are not
// paragraphs of the body and are never entered.
DocumentText bodyParagraphs(const QString &path, const QByteArray &bytes, const QString &part)
{
    enum Kind : char { Other, Document, Body, Paragraph, Run, Text };
    QVector<Kind> open;
    int skipFrom = -1;
    int paragraphs = 0;
    QString content;
    content.reserve(bytes.size() / 4);

    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            return failure(path, dtdError(part));
        case QXmlStreamReader::StartElement: {
            const Kind parent = open.isEmpty() ? Other : open.last();
            const QStringRef name = xml.name();
            Kind kind = Other;
            if (skipFrom >= 0) {
                // Inside a skipped element nothing counts.
            } else if (open.isEmpty()) {
                if (!isWord(xml) || name != QLatin1String("document"))
                    return failure(path,
                                   QStringLiteral("is not a Word document (.docx): its %1 holds "
                                                  "no Word text.")
                                           .arg(part)
                                       + resaveDocx);
                kind = Document;
            } else if (parent == Document) {
                if (isWord(xml) && name == QLatin1String("body"))
                    kind = Body;
                else
                    skipFrom = open.size();
            } else if (parent == Body) {
                if (isWord(xml) && name == QLatin1String("p")) {
                    kind = Paragraph;
                    if (paragraphs++ > 0)
                        content += QLatin1Char('\n');
                } else {
                    skipFrom = open.size();
                }
            } else if (xml.namespaceUri() == compatibilityNs) {
                if (name == QLatin1String("Fallback"))
                    skipFrom = open.size();
            } else if (isWord(xml)) {
                if (name == QLatin1String("r")) {
                    kind = Run;
                } else if (parent == Run) {
                    if (name == QLatin1String("t"))
                        kind = Text;
                    else if (name == QLatin1String("tab") || name == QLatin1String("ptab"))
                        content += QLatin1Char('\t');
                    else if (name == QLatin1String("br") || name == QLatin1String("cr"))
                        content += QLatin1Char('\n');
                    else if (name == QLatin1String("noBreakHyphen"))
                        content += QLatin1Char('-');
                } else if (name == QLatin1String("txbxContent") || name == QLatin1String("del")
                           || name == QLatin1String("moveFrom") || name == QLatin1String("pPr")
                           || name == QLatin1String("tbl")) {
                    skipFrom = open.size();
                }
            }
            open.append(kind);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.removeLast();
            if (skipFrom == open.size())
                skipFrom = -1;
            break;
        case QXmlStreamReader::Characters:
            if (skipFrom < 0 && !open.isEmpty() && open.last() == Text)
                content += xml.text();
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return failure(path, xmlError(part, xml));
    toLfOnly(content);
    return {content, QString()};
}

// ---------------------------------------------------------------- PDF

// Poppler reports problems through one process-wide callback; each reading
// thread collects them while it works on a document, and they are otherwise
// dropped rather than printed.
thread_local QStringList *popplerMessages = nullptr;

void collectPopplerMessage(const QString &message, const QVariant &)
{
    if (popplerMessages)
        popplerMessages->append(message);
}

class PopplerMessages
{
public:
    PopplerMessages()
        : m_previous(popplerMessages)
    {
        static const bool installed = [] {
            Poppler::setDebugErrorFunction(collectPopplerMessage, QVariant());
            return true;
        }();
        Q_UNUSED(installed);
        popplerMessages = &m_messages;
    }
    ~PopplerMessages() { popplerMessages = m_previous; }
    PopplerMessages(const PopplerMessages &) = delete;
    PopplerMessages &operator=(const PopplerMessages &) = delete;

    // The latest report, which names what finally went wrong, without
    // Poppler's "Error (offset): " prefix; the reports are then used up.
    QString takeReason(const QString &fallback)
    {
        if (m_messages.isEmpty())
            return fallback;
        static const QRegularExpression prefix(
            QStringLiteral("^\\s*Errors?(\\s*\\(-?\\d+\\))?:\\s*"));
        QString last = m_messages.last();
        m_messages.clear();
        last.remove(prefix);
        return last.simplified();
    }

private:
    QStringList m_messages;
    QStringList *m_previous;
};

// Ligature glyphs would make "ﬁrst" a word of its own; Poppler hands them
// over as they are whenever the font maps them to one character.
void expandLigatures(QString &text)
{
    static const char *const expansions[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (c >= 0xFB00 && c <= 0xFB06) {
            const QLatin1String expansion(expansions[c - 0xFB00]);
            text.replace(i, 1, expansion);
            i += expansion.size() - 1;
        }
    }
}

// The page's words in the reading order of Poppler's layout analysis
// (columns one after the other), one line of text per line of the page.
QString pageText(const Poppler::Page &page)
{
    struct Boxes
    {
        QList<Poppler::TextBox *> list;
        ~Boxes() { qDeleteAll(list); }
    } boxes {page.textList()};
    QString text;
    for (int i = 0; i < boxes.list.size(); ++i) {
        const Poppler::TextBox *box = boxes.list.at(i);
        text += box->text();
        const bool sameLine = box->nextWord() && box->nextWord() == boxes.list.value(i + 1);
        if (!sameLine)
            text += QLatin1Char('\n');
        else if (box->hasSpaceAfter())
            text += QLatin1Char(' ');
    }
    expandLigatures(text);
    toLfOnly(text);
    return text;
}

DocumentText readPdf(const QString &path)
{
    const QString unreadable = unreadableReason(path);
    if (!unreadable.isEmpty())
        return failure(path, unreadable);

    PopplerMessages messages;
    const std::unique_ptr<Poppler::Document> document(Poppler::Document::load(path));
    if (!document)
        return failure(path,
                       QStringLiteral("is not a PDF document, or is damaged beyond repair "
                                      "(%1).")
                               .arg(messages.takeReason(QStringLiteral("no reason given")))
                           + resavePdf);
    if (document->isLocked())
        return failure(path,
                       QStringLiteral("is protected by a password. Save a copy without the "
                                      "password in a PDF program and open that."));
    if (!document->okToCopy())
        return failure(path,
                       QStringLiteral("does not allow its text to be copied (its "
                                      "permissions forbid text extraction). Ask its author "
                                      "for a copy that allows it, or save its text as a "
                                      ".txt file and open that."));

    // Poppler mends what it can and reports it; only a page that it cannot
    // give at all counts as failed, with the latest report as the reason.
    QString content;
    QStringList errors;
    const int pages = document->numPages();
    for (int i = 0; i < pages; ++i) {
        const auto pageFailed = [&](const QString &reason) {
            errors << exceptionPrefix
                    + QStringLiteral("page %1 of %2 could not be read (%3); the other pages "
                                     "were.")
                          .arg(i + 1)
                          .arg(nameOf(path), reason)
                    + resavePdf;
        };
        // A page that fails costs that page only.
        try {
            const std::unique_ptr<Poppler::Page> page(document->page(i));
            if (!page) {
                pageFailed(messages.takeReason(QStringLiteral("no reason given")));
                continue;
            }
            const QString text = pageText(*page);
            content += text;
            content += QLatin1Char('\f');
        } catch (const std::exception &e) {
            pageFailed(QString::fromLocal8Bit(e.what()));
        }
    }
    return {content, errors.join(QLatin1Char('\n'))};
}

} // namespace

// ---------------------------------------------------------------- public

namespace GetContent {

QString extension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QString();
    for (int i = 0; i < dot; ++i) {
        if (name.at(i) != QLatin1Char('.'))
            return name.mid(dot);
    }
    return QString();
}

DocumentText readDocx(const QString &path, qint64 maxPartSize)
{
    return guarded(path, [&]() -> DocumentText {
        const QString unreadable = unreadableReason(path);
        if (!unreadable.isEmpty())
            return failure(path, unreadable);
        QuaZip zip(path);
        if (!zip.open(QuaZip::mdUnzip))
            return failure(path,
                           QStringLiteral("is not a Word document (.docx): it is not the "
                                          "zip package that every .docx file is. It may be "
                                          "damaged, or an older .doc or another kind of "
                                          "file renamed to .docx.")
                               + resaveDocx);
        const QString part = mainPartName(zip, maxPartSize);
        QByteArray bytes;
        bool found = false;
        QString error;
        if (!readPart(zip, part, maxPartSize, bytes, found, error))
            return failure(path, error);
        if (!found)
            return failure(path,
                           QStringLiteral("is not a Word document (.docx): the package has "
                                          "no %1.")
                                   .arg(part)
                               + resaveDocx);
        return bodyParagraphs(path, bytes, part);
    });
}

} // namespace GetContent

DocumentText convert_docx_to_txt(const QString &path)
{
    return GetContent::readDocx(path, GetContent::maxDocumentBytes);
}

DocumentText convert_pdf_to_txt(const QString &pdf_path)
{
    return guarded(pdf_path, [&] { return readPdf(pdf_path); });
}

DocumentText get_content(const QString &doc_path, const QString &encoding)
{
    Q_UNUSED(encoding);
    const QString extension = GetContent::extension(doc_path).toLower();
    // Accents stored decomposed would otherwise split words in two; a text
    // file is composed as it is read.
    if (extension == QLatin1String(".txt"))
        return readPlainText(doc_path);
    DocumentText document;
    if (extension == QLatin1String(".docx"))
        document = convert_docx_to_txt(doc_path);
    else if (extension == QLatin1String(".pdf"))
        document = convert_pdf_to_txt(doc_path);
    document.content = TextFile::composed(document.content);
    return document;
}
