// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to get_content as a file of one format and checks
// that every outcome is content or a prefixed error text.
#include "helper_get_content.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>
#ifdef LEXORIA_FUZZ_PACK_DOCX
#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>
#include <quazip5/quazipnewinfo.h>
#endif

namespace {

struct InputFile
{
    // One file per process, so that parallel jobs do not share it.
    const QString path = QDir::temp().filePath(
        QStringLiteral("lexoria-fuzz-%1" LEXORIA_FUZZ_EXTENSION).arg(getpid()));
    ~InputFile() { QFile::remove(path); }
};

#ifdef LEXORIA_FUZZ_PACK_DOCX
// Mutated zip entries nearly always fail their checksum, so an input whose
// first byte is odd is taken as the main part itself and packed here; the
// XML reader then sees the mutations. Real packages start with 'P', even.
QByteArray pack(const QByteArray &documentXml)
{
    QBuffer buffer;
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        std::abort();
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("word/document.xml")),
                   nullptr, 0, 0 /* stored */))
        std::abort();
    file.write(documentXml);
    file.close();
    zip.close();
    return buffer.data();
}
#endif

bool wellFormedError(const QString &error)
{
    const QStringList lines = error.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1String("Exception: "))
            && !line.startsWith(QLatin1String("UnicodeDecodeError: ")))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const InputFile input;
    QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
#ifdef LEXORIA_FUZZ_PACK_DOCX
    if (!bytes.isEmpty() && (bytes.at(0) & 1))
        bytes = pack(bytes.mid(1));
#endif
    QFile file(input.path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    file.close();

    const DocumentText text = get_content(input.path);
    if (!text.error.isEmpty() && !wellFormedError(text.error))
        std::abort();
    // Only a PDF keeps the text of its good pages beside an error.
    const bool pdf = QLatin1String(LEXORIA_FUZZ_EXTENSION) == QLatin1String(".pdf");
    if (!pdf && !text.error.isEmpty() && !text.content.isEmpty())
        std::abort();
    if (text.content.contains(QLatin1Char('\r')))
        std::abort();
    return 0;
}
