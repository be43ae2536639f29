// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace WriteFile {

// Replaces the file at path with bytes, through a temporary file in the same
// folder, so that a failed write leaves any earlier file as it was. Returns an
// empty text on success, otherwise the path and the system's reason.
QString writeBytes(const QString &path, const QByteArray &bytes);

// As writeBytes, for text in UTF-8 without a byte-order mark, each "\n"
// written as the platform's line ending.
QString writeText(const QString &path, const QString &text);

} // namespace WriteFile
