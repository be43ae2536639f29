// SPDX-License-Identifier: GPL-3.0-or-later
#include "DocxWriter.h"

#include "helper_WriteFile.h"

#include "XmlPackage.h"

#include <QFont>
#include <QHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QXmlStreamWriter>
#include <functional>

namespace DocxWriter {

namespace {

// Turns a text document into the bytes of a Word package. package() adds the content types, two
// relationship parts, the styles and the document body, each through a function that writes XML to
// a stream. The body goes through Writer, which joins the fragments of each block into runs of one
// RunFormat and writes their text, tabs and breaks. write() hands the finished bytes to WriteFile,
// and only if the package was made.
const QString wordNs
    = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString relNs
    = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString officeRelNs
    = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// What a run carries of a fragment's character format.
struct RunFormat
{
    QString color; // RRGGBB, empty for the default colour
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const RunFormat &o) const
    {
        return color == o.color && bold == o.bold && italic == o.italic && underline == o.underline;
    }
    bool operator!=(const RunFormat &o) const { return !(*this == o); }
    bool isPlain() const { return color.isEmpty() && !bold && !italic && !underline; }
    // True for a plain format as well, since color is not looked at. Underlining, unlike colour,
    // would show on a blank.
    bool colorOnly() const { return !bold && !italic && !underline; }
};

RunFormat runFormat(const QTextCharFormat &format)
{
    RunFormat run;
    const QBrush brush = format.foreground();
    // Without a brush the text has no colour of its own and color stays empty. Otherwise name()
    // gives "#1a2b3c", which becomes "1A2B3C".
    if (brush.style() != Qt::NoBrush)
        run.color = brush.color().name().mid(1).toUpper();
    // A run is either bold or not, so each weight above normal, such as demi-bold, becomes bold.
    run.bold = format.fontWeight() > QFont::Normal;
    run.italic = format.fontItalic();
    run.underline = format.fontUnderline();
    return run;
}

// A character that goes into a run's text as it is: XML can hold it and it
// is neither a tab, a line break nor an object placeholder. Surrogates are
// looked at in pairs by the caller.
bool ordinary(ushort u)
{
    // Surrogates, 0xD800 to 0xDFFF, fall in neither range, which leaves them to run(). 0xFFFC is
    // the character Qt puts in the text for an image or other object.
    return (u >= 0x20 && u < 0xD800 && u != 0x2028 && u != 0x2029)
        || (u >= 0xE000 && xmlAllowsUnit(u) && u != 0xFFFC);
}

// Spaces and tabs, which show no colour.
bool blank(const QString &text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QChar::Nbsp)
            return false;
    }
    return true;
}

// Writes the blocks of one document to a stream that must outlive it. m_formats is keyed by the
// document's own format indexes, so a Writer must not be used for a second document.
class Writer
{
public:
    explicit Writer(QXmlStreamWriter &xml)
        : m_xml(xml)
    { }

    // Writes one run holding text, which may span several fragments.
    void run(const RunFormat &format, const QString &text)
    {
        // paragraph() gets here with no text when a block's first fragment is not plain, or when
        // the block is empty; no run is written then.
        if (text.isEmpty())
            return;
        m_xml.writeStartElement(QStringLiteral("w:r"));
        // The properties have to come before the text in a run, and the schema fixes their order
        // too: bold, italic, colour, underline.
        if (!format.isPlain()) {
            m_xml.writeStartElement(QStringLiteral("w:rPr"));
            if (format.bold)
                m_xml.writeEmptyElement(QStringLiteral("w:b"));
            if (format.italic)
                m_xml.writeEmptyElement(QStringLiteral("w:i"));
            if (!format.color.isEmpty()) {
                m_xml.writeEmptyElement(QStringLiteral("w:color"));
                m_xml.writeAttribute(QStringLiteral("w:val"), format.color);
            }
            if (format.underline) {
                m_xml.writeEmptyElement(QStringLiteral("w:u"));
                m_xml.writeAttribute(QStringLiteral("w:val"), QStringLiteral("single"));
            }
            m_xml.writeEndElement();
        }
        const int n = text.size();
        // The first character not yet written. Ordinary text is passed over and written in one
        // piece when a special character or the end comes: "ab\tcd" gives the text "ab", a tab
        // element and the text "cd".
        int start = 0;
        for (int i = 0; i < n; ++i) {
            const ushort u = text.at(i).unicode();
            if (ordinary(u))
                continue;
            // A whole pair stays in the current piece, and both its units are passed over. A
            // surrogate without its partner goes on below and is dropped.
            if (QChar::isHighSurrogate(u) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
                ++i;
                continue;
            }
            writeText(text.mid(start, i - start));
            start = i + 1;
            if (u == '\t')
                m_xml.writeEmptyElement(QStringLiteral("w:tab"));
            else if (u == 0x2028 || u == 0x2029 || u == '\n')
                m_xml.writeEmptyElement(QStringLiteral("w:br"));
            // Anything else here is a control character, a lone surrogate, a
            // non-character or an object placeholder: dropped.
        }
        // This is empty when the text ended in a special character; writeText() then adds nothing.
        writeText(text.mid(start));
        m_xml.writeEndElement();
    }

    // Gathers the text of neighbouring fragments while their format stays the same, and writes it
    // as one run when the format changes. A block without text still gives an empty paragraph,
    // which keeps blank lines.
    void paragraph(const QTextBlock &block)
    {
        m_xml.writeStartElement(QStringLiteral("w:p"));
        RunFormat current;
        QString text;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const RunFormat &format = formatOf(fragment);
            const QString piece = fragment.text();
            // A plain blank does not end a run that has colour only: red "big", plain " " and red
            // "cat" become one red run "big cat". After a bold or underlined word the same space
            // starts a run of its own.
            if (format != current && !(format.isPlain() && current.colorOnly() && blank(piece))) {
                run(current, text);
                text.clear();
                current = format;
            }
            text += piece;
        }
        // No change of format follows the last stretch, so it is written here.
        run(current, text);
        m_xml.writeEndElement();
    }

private:
    // A book has a handful of formats and a million fragments.
    const RunFormat &formatOf(const QTextFragment &fragment)
    {
        // Qt numbers the distinct formats of a document, so equal indexes mean equal formats and
        // runFormat() is needed once for each.
        const int index = fragment.charFormatIndex();
        auto it = m_formats.find(index);
        if (it == m_formats.end())
            it = m_formats.insert(index, runFormat(fragment.charFormat()));
        return it.value();
    }

    void writeText(const QString &piece)
    {
        if (piece.isEmpty())
            return;
        // Word trims spaces at the ends of a text and merges inner ones unless
        // told to keep them; most runs are single words and need no telling.
        if (!piece.front().isSpace() && !piece.back().isSpace()
            && !piece.contains(QLatin1String("  "))) {
            m_xml.writeTextElement(m_t, piece);
            return;
        }
        m_xml.writeStartElement(m_t);
        m_xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        m_xml.writeCharacters(piece);
        m_xml.writeEndElement();
    }

    QXmlStreamWriter &m_xml;
    QHash<int, RunFormat> m_formats;
    // Kept as a member so that the name is not built again for each piece of text.
    const QString m_t = QStringLiteral("w:t");
};

void contentTypes(QXmlStreamWriter &xml)
{
    // This leaves the root element open for the two overrides; the writeEndElement() at the end
    // closes it.
    startContentTypes(xml);
    const QString wordml = QStringLiteral("application/vnd.openxmlformats-officedocument."
                                          "wordprocessingml.");
    xml.writeEmptyElement(QStringLiteral("Override"));
    // Part names here are absolute paths within the package, with a leading slash, unlike the
    // names given to addPart().
    xml.writeAttribute(QStringLiteral("PartName"), QStringLiteral("/word/document.xml"));
    xml.writeAttribute(QStringLiteral("ContentType"), wordml + QStringLiteral("document.main+xml"));
    xml.writeEmptyElement(QStringLiteral("Override"));
    xml.writeAttribute(QStringLiteral("PartName"), QStringLiteral("/word/styles.xml"));
    xml.writeAttribute(QStringLiteral("ContentType"), wordml + QStringLiteral("styles+xml"));
    xml.writeEndElement();
}

// Writes a relationship part with a single entry. Ids need to be unique only within their own
// part, so both parts can use rId1. The target is relative to the folder of the part that the
// relationships belong to: "styles.xml" for word/document.xml means word/styles.xml.
void relationship(QXmlStreamWriter &xml, const QString &type, const QString &target)
{
    // Declared before the element is started, so that the declaration lands on the root.
    xml.writeDefaultNamespace(relNs);
    xml.writeStartElement(QStringLiteral("Relationships"));
    xml.writeEmptyElement(QStringLiteral("Relationship"));
    xml.writeAttribute(QStringLiteral("Id"), QStringLiteral("rId1"));
    xml.writeAttribute(QStringLiteral("Type"), officeRelNs + QLatin1Char('/') + type);
    xml.writeAttribute(QStringLiteral("Target"), target);
    xml.writeEndElement();
}

// The document's default font and single-spaced paragraphs without extra
// space between them, so that the text looks as it did in the editor.
void styles(QXmlStreamWriter &xml, const QFont &font)
{
    // The later names are written as plain strings with "w:" in them, so they depend on this
    // declaration and its prefix.
    xml.writeNamespace(wordNs, QStringLiteral("w"));
    xml.writeStartElement(wordNs, QStringLiteral("styles"));
    xml.writeStartElement(QStringLiteral("w:docDefaults"));
    xml.writeStartElement(QStringLiteral("w:rPrDefault"));
    xml.writeStartElement(QStringLiteral("w:rPr"));
    if (!font.family().isEmpty()) {
        xml.writeEmptyElement(QStringLiteral("w:rFonts"));
        // Word picks one of these four by the script of each character; naming the font in only
        // one would leave the others to Word's own choice.
        for (const char *attribute : {"w:ascii", "w:hAnsi", "w:cs", "w:eastAsia"})
            xml.writeAttribute(QLatin1String(attribute), font.family());
    }
    // A font sized in pixels reports -1 here, and the size is then left out. Sizes are stored in
    // half points: 11.5 points become 23.
    if (font.pointSizeF() > 0) {
        const QString halfPoints = QString::number(qRound(font.pointSizeF() * 2));
        xml.writeEmptyElement(QStringLiteral("w:sz"));
        xml.writeAttribute(QStringLiteral("w:val"), halfPoints);
        xml.writeEmptyElement(QStringLiteral("w:szCs"));
        xml.writeAttribute(QStringLiteral("w:val"), halfPoints);
    }
    xml.writeEndElement(); // rPr
    xml.writeEndElement(); // rPrDefault
    xml.writeStartElement(QStringLiteral("w:pPrDefault"));
    xml.writeStartElement(QStringLiteral("w:pPr"));
    xml.writeEmptyElement(QStringLiteral("w:spacing"));
    xml.writeAttribute(QStringLiteral("w:before"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("w:after"), QStringLiteral("0"));
    // With the "auto" rule this counts 240ths of a line, so 240 is single spacing.
    xml.writeAttribute(QStringLiteral("w:line"), QStringLiteral("240"));
    xml.writeAttribute(QStringLiteral("w:lineRule"), QStringLiteral("auto"));
    xml.writeEndElement(); // pPr
    xml.writeEndElement(); // pPrDefault
    xml.writeEndElement(); // docDefaults
    // The default paragraph style. Writer::paragraph() names no style, so its paragraphs take this
    // one.
    xml.writeStartElement(QStringLiteral("w:style"));
    xml.writeAttribute(QStringLiteral("w:type"), QStringLiteral("paragraph"));
    xml.writeAttribute(QStringLiteral("w:default"), QStringLiteral("1"));
    xml.writeAttribute(QStringLiteral("w:styleId"), QStringLiteral("Normal"));
    xml.writeEmptyElement(QStringLiteral("w:name"));
    xml.writeAttribute(QStringLiteral("w:val"), QStringLiteral("Normal"));
    xml.writeEndElement(); // style
    xml.writeEndElement(); // styles
}

} // namespace

Result<QByteArray> package(const QTextDocument &document)
{
    // Adapts a function that needs only the stream to the two-argument form that addPart() calls,
    // for parts small enough to be written without flushing.
    const auto once = [](auto write) {
        return [write](QXmlStreamWriter &xml, const std::function<bool()> &) { write(xml); };
    };
    XmlPackage zip;
    // The chain stops at the first part that cannot be added. Its own value is not needed, since
    // finish() reports the failure.
    zip.addPart(QStringLiteral("[Content_Types].xml"), once(contentTypes))
        && zip.addPart(QStringLiteral("_rels/.rels"), once([](QXmlStreamWriter &xml) {
                           relationship(xml, QStringLiteral("officeDocument"),
                                        QStringLiteral("word/document.xml"));
                       }))
        && zip.addPart(
            QStringLiteral("word/_rels/document.xml.rels"), once([](QXmlStreamWriter &xml) {
                relationship(xml, QStringLiteral("styles"), QStringLiteral("styles.xml"));
            }))
        && zip.addPart(QStringLiteral("word/styles.xml"), once([&document](QXmlStreamWriter &xml) {
                           styles(xml, document.defaultFont());
                       }))
        && zip.addPart(QStringLiteral("word/document.xml"),
                       [&document](QXmlStreamWriter &xml, const std::function<bool()> &flush) {
                           xml.writeNamespace(wordNs, QStringLiteral("w"));
                           xml.writeStartElement(wordNs, QStringLiteral("document"));
                           xml.writeStartElement(QStringLiteral("w:body"));
                           Writer writer(xml);
                           for (QTextBlock block = document.begin(); block.isValid();
                                block = block.next()) {
                               // Flushed after each paragraph. When flush() returns false the part
                               // has failed, so leaving the body and document elements open does
                               // no harm.
                               writer.paragraph(block);
                               if (!flush())
                                   return;
                           }
                           xml.writeEndElement(); // body
                           xml.writeEndElement(); // document
                       });
    // A failed part fails the package too, with the first reason.
    return zip.finish();
}

Outcome write(const QTextDocument &document, const QString &path)
{
    const Result<QByteArray> bytes = package(document);
    // Returns before the path is touched, so a file already there stays as it was.
    if (!bytes)
        return bytes.error;
    return WriteFile::writeBytes(path, bytes.value);
}

} // namespace DocxWriter
