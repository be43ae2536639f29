// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace TextFile {

// Decodes UTF-8, refusing invalid sequences instead of replacing them, and
// refusing UTF-16 (with or without its mark), which is mostly valid UTF-8.
// A leading byte-order mark is dropped. Returns false and sets error on failure.
bool decodeUtf8(const QByteArray &bytes, QString &text, QString &error);

// Reads a whole UTF-8 file. On failure, error holds a sentence naming the reason.
bool readUtf8File(const QString &path, QString &text, QString &error);

// The text in Unicode normalisation form C: "e" followed by a combining acute
// becomes "é", so that the same words give the same tokens and match the same
// list entries however the program that wrote them encoded accents.
QString composed(const QString &text);

// The path's last component without its last extension ("a.b.txt" gives "a.b",
// ".hidden" stays ".hidden").
QString stem(const QString &path);

} // namespace TextFile
