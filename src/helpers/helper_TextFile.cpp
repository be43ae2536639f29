// SPDX-License-Identifier: GPL-3.0-or-later
#include "helper_TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

namespace TextFile {

namespace {

// Offset of the first byte that starts an ill-formed sequence (the codec only
// says that there is one).
int firstInvalidUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const int n = bytes.size();
    int i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        int extra = 0;
        unsigned int cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return i;
        }
        if (i + extra >= n)
            return i;
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return i;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        const bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
        if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        i += extra + 1;
    }
    return qMax(0, n - 1);
}

// Why bytes look like UTF-16, or an empty text. UTF-16 text in a Latin
// script is mostly valid UTF-8, a NUL byte before or after each letter, and
// would otherwise be read as letters one by one.
// The bytes that utf16Sign looks at.
constexpr int headBytes = 65536;

QString utf16Sign(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("it is UTF-16 text, as its byte-order mark says");
    const int n = qMin(int(bytes.size()), headBytes) & ~1;
    int nulAtEven = 0;
    int nulAtOdd = 0;
    for (int i = 0; i < n; i += 2) {
        nulAtEven += bytes.at(i) == '\0';
        nulAtOdd += bytes.at(i + 1) == '\0';
    }
    // A quarter of the pairs with a NUL on one side is no text in UTF-8.
    const int pairs = n / 2;
    if (pairs > 0 && qMax(nulAtEven, nulAtOdd) * 4 >= pairs)
        return QStringLiteral("it looks like UTF-16 text without a byte-order mark: a zero "
                              "byte in %1 of its first %2 byte pairs")
            .arg(qMax(nulAtEven, nulAtOdd))
            .arg(pairs);
    return QString();
}

} // namespace

Result<QString> decodeUtf8(const QByteArray &bytes)
{
    const QString utf16 = utf16Sign(bytes);
    if (!utf16.isEmpty())
        return Outcome(utf16);
    QTextCodec *codec = QTextCodec::codecForName("UTF-8");
    // The codec would drop a mark itself and the check below a second one.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QString text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0) {
        const int offset = firstInvalidUtf8(bytes);
        return Outcome(QStringLiteral("invalid UTF-8 byte 0x%1 at position %2")
                           .arg(static_cast<uchar>(offset < bytes.size() ? bytes.at(offset) : 0), 2,
                                16, QLatin1Char('0'))
                           .arg(offset));
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

Result<QString> readUtf8File(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return Outcome(QStringLiteral("No such file: %1").arg(path));
    if (info.isDir())
        return Outcome(QStringLiteral("Is a directory: %1").arg(path));
    // A pipe or a device would block the read or never end.
    if (!info.isFile())
        return Outcome(
            QStringLiteral("Not a regular file (a pipe, a socket or a device): %1").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Outcome(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    Result<QString> decoded = decodeUtf8(bytes);
    if (!decoded)
        return Outcome(QStringLiteral("%1 is not valid UTF-8: %2").arg(path, decoded.error));
    return decoded;
}

Utf8Reader::Utf8Reader()
    // The codec would drop a mark itself and decodeUtf8 a second one.
    : m_state(QTextCodec::IgnoreHeader)
{ }

void Utf8Reader::add(const char *bytes, int size)
{
    static QTextCodec *const codec = QTextCodec::codecForName("UTF-8");
    if (m_head.size() < headBytes)
        m_head.append(bytes, qMin(size, headBytes - int(m_head.size())));
    const int before = m_pending.size();
    m_pending += codec->toUnicode(bytes, size, &m_state);
    if (!m_started && !m_pending.isEmpty()) {
        m_started = true;
        if (m_pending.startsWith(QChar(0xFEFF)))
            m_pending.remove(0, 1);
    }
    // No character combines with an ASCII one before it, nor is reordered
    // across it, so the text composes piece by piece up to the last one. The
    // text before this piece has none but maybe its first character.
    int cut = m_pending.size();
    while (cut > qMin(before, m_pending.size()) && m_pending.at(cut - 1).unicode() >= 0x80)
        --cut;
    if (cut > 1 && m_pending.at(cut - 1).unicode() < 0x80) {
        --cut;
        m_text += composed(m_pending.left(cut));
        m_pending.remove(0, cut);
    }
}

bool Utf8Reader::finish(QString &text)
{
    if (m_state.invalidChars > 0 || m_state.remainingChars > 0 || !utf16Sign(m_head).isEmpty())
        return false;
    m_text += composed(m_pending);
    m_pending = QString();
    m_text.squeeze();
    text = std::move(m_text);
    m_text = QString();
    return true;
}

QString composed(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

QString stem(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return name;
    // Leading dots do not start an extension.
    for (int i = 0; i < dot; ++i) {
        if (name.at(i) != QLatin1Char('.'))
            return name.left(dot);
    }
    return name;
}

} // namespace TextFile
