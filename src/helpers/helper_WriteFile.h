// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Outcome.h"

#include <QByteArray>
#include <QString>

class QFileDevice;

namespace WriteFile {

// Writes all of bytes to an open file and flushes them. False when the system
// refused part of them; file.errorString() then gives its reason ("No space
// left on device"). A short write alone sets no reason, and QSaveFile commits
// even when its buffer could not be flushed, so every writer goes through here.
bool writeFully(QFileDevice &file, const QByteArray &bytes);

// Replaces the file at path with bytes, through a temporary file in the same
// folder, so that a failed write leaves any earlier file as it was. Returns an
// empty text on success, otherwise the path and the system's reason.
Outcome writeBytes(const QString &path, const QByteArray &bytes);

// As writeBytes, for text in UTF-8 without a byte-order mark, each "\n"
// written as the platform's line ending.
Outcome writeText(const QString &path, const QString &text);

} // namespace WriteFile
