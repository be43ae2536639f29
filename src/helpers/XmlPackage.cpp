// SPDX-License-Identifier: GPL-3.0-or-later
#include "XmlPackage.h"

#include <QDateTime>
#include <QXmlStreamWriter>
#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>
#include <quazip5/quazipnewinfo.h>
#include <zlib.h>

namespace {

// The fastest deflate level: office markup is repetitive enough that slower
// levels gain little and cost seconds on a book.
constexpr int compressionLevel = 1;

} // namespace

void startContentTypes(QXmlStreamWriter &xml)
{
    // Written before the first element is started, so the stream writer puts the declaration on
    // Types, and the elements inside it share the namespace.
    xml.writeDefaultNamespace(
        QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types"));
    xml.writeStartElement(QStringLiteral("Types"));
    // An empty element needs no end tag, so Types is still the open element when this returns.
    xml.writeEmptyElement(QStringLiteral("Default"));
    xml.writeAttribute(QStringLiteral("Extension"), QStringLiteral("rels"));
    xml.writeAttribute(QStringLiteral("ContentType"),
                       QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
    xml.writeEmptyElement(QStringLiteral("Default"));
    xml.writeAttribute(QStringLiteral("Extension"), QStringLiteral("xml"));
    xml.writeAttribute(QStringLiteral("ContentType"), QStringLiteral("application/xml"));
}

// The buffer works on m_bytes and the zip on the buffer, so the members must stay declared in that
// order. They are destroyed in reverse, which lets the zip go while its buffer still exists.
XmlPackage::XmlPackage()
    : m_out(&m_bytes)
    , m_zip(std::make_unique<QuaZip>(&m_out))
{
    if (!m_zip->open(QuaZip::mdCreate))
        m_failure = QStringLiteral("The package could not be started (zip error %1).")
                        .arg(m_zip->getZipError());
}

// Defined here because std::unique_ptr needs the complete QuaZip to delete it, and the header only
// declares that class.
XmlPackage::~XmlPackage() = default;

Outcome XmlPackage::failed(const Outcome &outcome)
{
    if (m_failure.succeeded())
        m_failure = outcome;
    return m_failure;
}

Outcome XmlPackage::openPart(QuaZipFile &part, const QString &name)
{
    QuaZipNewInfo info(name);
    // The zip format's first day, as office suites write it: the same
    // tables give the same bytes whenever, and by whichever path, they are
    // saved.
    info.dateTime = QDateTime(QDate(1980, 1, 1), QTime(0, 0));
    // Without this, unzip tools would extract the parts unreadable.
    info.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (part.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, compressionLevel))
        return Outcome();
    return failed(
        QStringLiteral("%1 could not be added (zip error %2).").arg(name).arg(part.getZipError()));
}

Outcome XmlPackage::closePart(QuaZipFile &part, const QString &name, bool written)
{
    // Closing can still write compressed data and fail, so the error is read only afterwards.
    part.close();
    if (written && part.getZipError() == ZIP_OK)
        return Outcome();
    return failed(QStringLiteral("%1 could not be written (zip error %2).")
                      .arg(name)
                      .arg(part.getZipError()));
}

Outcome XmlPackage::addPart(const QString &name, const PartWriter &write)
{
    if (!m_failure)
        return m_failure;
    QuaZipFile part(m_zip.get());
    const Outcome opened = openPart(part, name);
    if (!opened)
        return opened;
    // The writer appends to a text, which is handed on in UTF-8 once it has
    // grown: cheaper than a device write for every element.
    QString chunk;
    QXmlStreamWriter xml(&chunk);
    bool ok = true;
    const auto handOn = [&]() {
        const QByteArray bytes = chunk.toUtf8();
        // A short write counts as a failure. Nothing sets ok back to true, so the part fails even
        // if the writer ignores what flush returns.
        if (!bytes.isEmpty() && part.write(bytes) != bytes.size())
            ok = false;
        // The stream writer holds a pointer to this very text, so it is emptied in place.
        chunk.truncate(0);
    };
    const std::function<bool()> flush = [&]() {
        // Below 524288 characters (1 << 19) nothing is handed on, so calling flush after each row
        // costs little; it still reports an earlier failure.
        if (chunk.size() >= flushChars)
            handOn();
        return ok;
    };
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    write(xml, flush);
    xml.writeEndDocument();
    // Hands on what is left below the threshold. Without it the end of a part, or the whole of a
    // small one, would be missing.
    handOn();
    return closePart(part, name, ok);
}

Outcome XmlPackage::addRawPart(const QString &name, const RawPartWriter &write)
{
    if (!m_failure)
        return m_failure;
    QuaZipFile part(m_zip.get());
    const Outcome opened = openPart(part, name);
    if (!opened)
        return opened;
    QByteArray chunk;
    // The extra quarter, 655360 bytes in all, leaves room for what is appended between two flush
    // calls before the array has to grow.
    chunk.reserve(flushChars + flushChars / 4);
    bool ok = true;
    const auto handOn = [&]() {
        if (!chunk.isEmpty() && part.write(chunk) != chunk.size())
            ok = false;
        chunk.resize(0);
    };
    const std::function<bool()> flush = [&]() {
        if (chunk.size() >= flushChars)
            handOn();
        return ok;
    };
    write(chunk, flush);
    handOn();
    return closePart(part, name, ok);
}

Result<QByteArray> XmlPackage::finish()
{
    // Closing writes the zip's central directory, so m_bytes is a complete package only after
    // this, and no part can be added later.
    m_zip->close();
    if (!m_failure)
        return m_failure;
    if (m_zip->getZipError() != ZIP_OK)
        return failed(QStringLiteral("The package could not be finished (zip error %1).")
                          .arg(m_zip->getZipError()));
    return m_bytes;
}

QString xmlSafeText(const QString &text)
{
    const int n = text.size();
    int i = 0;
    // Most texts need no change: find the first unit that does.
    for (; i < n; ++i) {
        const ushort u = text.at(i).unicode();
        // This one range test passes most ordinary text; the tests below are for control
        // characters, surrogates and the units above them.
        if (u >= 0x20 && u < 0xD800)
            continue;
        // A whole pair, such as 0xD83D 0xDE00, is stepped over as one character. A high half at
        // the end of the text or without its low half goes on to the test below.
        if (QChar::isHighSurrogate(u) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        // xmlAllowsUnit lets the surrogate range through, so a lone half needs the second test.
        if (!xmlAllowsUnit(u) || QChar::isSurrogate(u))
            break;
    }
    if (i == n)
        return text;
    // Everything before i has passed. For "a", 0x01, "b" the scan stops at i = 1, safe starts as
    // "a", the loop skips 0x01, and the result is "ab".
    QString safe = text.left(i);
    for (; i < n; ++i) {
        const ushort u = text.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            safe += text.at(i);
            safe += text.at(++i);
        } else if (xmlAllowsUnit(u) && !QChar::isSurrogate(u)) {
            safe += text.at(i);
        }
    }
    return safe;
}
