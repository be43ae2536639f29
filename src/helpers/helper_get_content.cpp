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
#include <exception>
#include <memory>
#include <new>
#include <poppler-qt5.h>
#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>
#include <quazip5/quazipfileinfo.h>

namespace {

const QString exceptionPrefix = QStringLiteral("Exception: ");

// The system's reason why the file cannot be read, or an empty text.
QString unreadableReason(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("No such file or directory");
    if (info.isDir())
        return QStringLiteral("Is a directory");
    // A pipe or a device would block the read or never end.
    if (!info.isFile())
        return QStringLiteral("Not a regular file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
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

DocumentText failure(const QString &reason)
{
    return {QString(), exceptionPrefix + reason};
}

// Readers must hand back an error text whatever happens inside the libraries
// they call; running out of memory on a hostile file is one such case.
template <typename Reader> DocumentText guarded(Reader reader)
{
    try {
        return reader();
    } catch (const std::bad_alloc &) {
        return failure(QStringLiteral("not enough memory to read the document"));
    } catch (const std::exception &e) {
        return failure(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return failure(QStringLiteral("the document could not be read"));
    }
}

// ---------------------------------------------------------------- text

DocumentText readPlainText(const QString &path)
{
    return guarded([&]() -> DocumentText {
        const QString unreadable = unreadableReason(path);
        if (!unreadable.isEmpty())
            return failure(unreadable);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return failure(file.errorString());
        if (file.size() > GetContent::maxDocumentBytes)
            return failure(QStringLiteral("the file is larger than %1 MB; it was not read")
                               .arg(GetContent::maxDocumentBytes / (1024 * 1024)));
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return failure(file.errorString());
        QString text;
        QString decodeError;
        if (!TextFile::decodeUtf8(bytes, text, decodeError))
            return {QString(), QStringLiteral("UnicodeDecodeError: ") + decodeError};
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
    return QStringLiteral("%1 is not well-formed XML: %2 (line %3, column %4)")
        .arg(part, xml.errorString())
        .arg(xml.lineNumber())
        .arg(xml.columnNumber());
}

// Word never writes a document type declaration, and expanding its entities
// is how a small part grows without bound, so one is refused outright.
QString dtdError(const QString &part)
{
    return QStringLiteral("%1 has a document type declaration, which a Word document never "
                          "holds; it was not read")
        .arg(part);
}

// Reads one part of the package into memory. found is false when the package
// has no such part; error is set when it has one that cannot be read.
bool readPart(QuaZip &zip, const QString &part, qint64 maxSize, QByteArray &bytes, bool &found,
              QString &error)
{
    found = false;
    if (!zip.setCurrentFile(part, QuaZip::csInsensitive) || !zip.hasCurrentFile()) {
        if (zip.getZipError() != UNZ_OK)
            error = QStringLiteral("the zip package is damaged (error %1 while looking for %2)")
                        .arg(zip.getZipError())
                        .arg(part);
        return zip.getZipError() == UNZ_OK;
    }
    found = true;
    const QString tooLarge = QStringLiteral("%1 is larger than %2 MB once uncompressed; it was "
                                            "not read")
                                 .arg(part)
                                 .arg(maxSize / (1024 * 1024.0), 0, 'g', 4);
    QuaZipFileInfo64 info;
    if (!zip.getCurrentFileInfo(&info)) {
        error = QStringLiteral("the zip entry of %1 is damaged").arg(part);
        return false;
    }
    if (info.uncompressedSize > quint64(maxSize)) {
        error = tooLarge;
        return false;
    }
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1 cannot be unpacked (zip error %2; it may be encrypted or use "
                               "an unknown compression)")
                    .arg(part)
                    .arg(file.getZipError());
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
            error = QStringLiteral("%1 cannot be unpacked: the zip package is damaged").arg(part);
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
        error = QStringLiteral("%1 is damaged in the zip package (its checksum does not match)")
                    .arg(part);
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
DocumentText bodyParagraphs(const QByteArray &bytes, const QString &part)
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
            return failure(dtdError(part));
        case QXmlStreamReader::StartElement: {
            const Kind parent = open.isEmpty() ? Other : open.last();
            const QStringRef name = xml.name();
            Kind kind = Other;
            if (skipFrom >= 0) {
                // Inside a skipped element nothing counts.
            } else if (open.isEmpty()) {
                if (!isWord(xml) || name != QLatin1String("document"))
                    return failure(
                        QStringLiteral("%1 is not a WordprocessingML document").arg(part));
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
        return failure(xmlError(part, xml));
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
        return failure(unreadable);

    PopplerMessages messages;
    const std::unique_ptr<Poppler::Document> document(Poppler::Document::load(path));
    if (!document)
        return failure(QStringLiteral("not a PDF document, or damaged beyond repair: %1")
                           .arg(messages.takeReason(QStringLiteral("no reason given"))));
    if (document->isLocked())
        return failure(QStringLiteral("the document is protected by a password"));
    if (!document->okToCopy())
        return failure(QStringLiteral("the document's permissions forbid text extraction"));

    // Poppler mends what it can and reports it; only a page that it cannot
    // give at all counts as failed, with the latest report as the reason.
    QString content;
    QStringList errors;
    const int pages = document->numPages();
    for (int i = 0; i < pages; ++i) {
        const auto pageFailed = [&](const QString &reason) {
            errors << exceptionPrefix
                    + QStringLiteral("page %1 could not be read: %2").arg(i + 1).arg(reason);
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
    return guarded([&]() -> DocumentText {
        const QString unreadable = unreadableReason(path);
        if (!unreadable.isEmpty())
            return failure(unreadable);
        QuaZip zip(path);
        if (!zip.open(QuaZip::mdUnzip))
            return failure(QStringLiteral("not a Word document: the file is not a zip package "
                                          "(zip error %1)")
                               .arg(zip.getZipError()));
        const QString part = mainPartName(zip, maxPartSize);
        QByteArray bytes;
        bool found = false;
        QString error;
        if (!readPart(zip, part, maxPartSize, bytes, found, error))
            return failure(error);
        if (!found)
            return failure(QStringLiteral("not a Word document: the package has no %1").arg(part));
        return bodyParagraphs(bytes, part);
    });
}

} // namespace GetContent

DocumentText convert_docx_to_txt(const QString &path)
{
    return GetContent::readDocx(path, GetContent::maxDocumentBytes);
}

DocumentText convert_pdf_to_txt(const QString &pdf_path)
{
    return guarded([&] { return readPdf(pdf_path); });
}

DocumentText get_content(const QString &doc_path, const QString &encoding)
{
    Q_UNUSED(encoding);
    const QString extension = GetContent::extension(doc_path).toLower();
    if (extension == QLatin1String(".txt"))
        return readPlainText(doc_path);
    if (extension == QLatin1String(".docx"))
        return convert_docx_to_txt(doc_path);
    if (extension == QLatin1String(".pdf"))
        return convert_pdf_to_txt(doc_path);
    return {};
}
