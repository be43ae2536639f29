// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Outcome.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QXmlStreamWriter;
class QuaZip;
class QuaZipFile;

// A zip package of XML parts built in memory, as Office documents are.
// Each part is written through a QXmlStreamWriter whose output is compressed
// as it goes, so that a large part never stands in memory uncompressed.
class XmlPackage
{
public:
    XmlPackage();
    ~XmlPackage();

    // Hands the part's writer to write, which should call flush() now and
    // then between elements (after each paragraph or row): it passes on what
    // has been written once that has grown large, and returns false once
    // writing has failed. Once a part has failed, or the package could not
    // be started, every later part fails with that first reason.
    using PartWriter = std::function<void(QXmlStreamWriter &, const std::function<bool()> &flush)>;
    Outcome addPart(const QString &name, const PartWriter &write);
    // The same for a part whose markup the caller writes itself, as UTF-8,
    // declaration included: for parts of millions of elements, where a
    // stream writer's checks per element cost seconds.
    using RawPartWriter = std::function<void(QByteArray &, const std::function<bool()> &flush)>;
    Outcome addRawPart(const QString &name, const RawPartWriter &write);

    // The package's bytes; fails with the first reason once anything failed.
    Result<QByteArray> finish();

private:
    // Opens a new part of the package for writing; fails when the zip refuses it.
    Outcome openPart(QuaZipFile &part, const QString &name);
    // Closes a part; fails when it was not written whole (`written` false)
    // or the zip reports an error.
    Outcome closePart(QuaZipFile &part, const QString &name, bool written);
    // Keeps the first failure, which every later call gives again.
    Outcome failed(const Outcome &outcome);

    QByteArray m_bytes;
    QBuffer m_out;
    std::unique_ptr<QuaZip> m_zip;
    Outcome m_failure;
    // Written markup is handed on in pieces of about this many characters.
    static constexpr int flushChars = 1 << 19;
};

// Opens the package's `[Content_Types].xml`: the Types element and the two
// defaults every Office package has (relationships and plain XML); the
// caller adds its overrides and closes the element.
void startContentTypes(QXmlStreamWriter &xml);

// Whether XML can hold the UTF-16 unit as it is; surrogates are judged in
// pairs by the caller, and U+FFFE and U+FFFF never.
inline bool xmlAllowsUnit(ushort u)
{
    return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xFFFD);
}

// The text without what XML cannot hold: control characters other than tab,
// line feed and carriage return, lone surrogates, U+FFFE and U+FFFF.
QString xmlSafeText(const QString &text);
