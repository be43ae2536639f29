// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Outcome.h"

#include <QByteArray>
#include <QString>
#include <QTextCodec>

namespace TextFile {

// Decodes UTF-8, refusing invalid sequences instead of replacing them, and
// refusing UTF-16 (with or without its mark), which is mostly valid UTF-8.
// A leading byte-order mark is dropped. A failure says why.
Result<QString> decodeUtf8(const QByteArray &bytes);

// Decodes UTF-8 that comes in pieces into text in normalisation form C: the
// same text as decodeUtf8 and then composed() of all the bytes, but a large
// file is never held as bytes and text at once, nor as two texts.
class Utf8Reader
{
public:
    Utf8Reader();
    // The next piece; a sequence may be cut between two pieces.
    void add(const char *bytes, int size);
    // False when the bytes were not all valid UTF-8, or look like UTF-16
    // (decodeUtf8 then tells why); otherwise the whole text. Called once,
    // after the last piece.
    bool finish(QString &text);

private:
    QTextCodec::ConverterState m_state;
    // The first bytes, which tell UTF-16 text from UTF-8.
    QByteArray m_head;
    QString m_text;
    // Decoded but not yet composed: what follows the last character that
    // nothing before it can combine with.
    QString m_pending;
    bool m_started = false;
};

// Reads a whole UTF-8 file. A failure is a sentence naming the reason.
Result<QString> readUtf8File(const QString &path);

// The text in Unicode normalisation form C: "e" followed by a combining acute
// becomes "é", so that the same words give the same tokens and match the same
// list entries however the program that wrote them encoded accents.
QString composed(const QString &text);

// The path's last component without its last extension ("a.b.txt" gives "a.b",
// ".hidden" stays ".hidden").
QString stem(const QString &path);

} // namespace TextFile
