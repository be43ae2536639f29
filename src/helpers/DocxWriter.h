// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Outcome.h"

#include <QByteArray>
#include <QString>

class QTextDocument;

// A rich-text document as a Word package (.docx): one paragraph per block,
// one run per stretch of equal character format (colour, bold, italic,
// underline), tabs and line breaks as Word's own, spaces kept. Plain spaces and
// tabs between words of one colour join their run, since they show no colour:
// a coloured book then needs far fewer runs. Characters that XML cannot hold
// are dropped; images and tables are not carried over, their text is.
namespace DocxWriter {

// The package's bytes, or the reason there are none.
Result<QByteArray> package(const QTextDocument &document);

// Writes the package to path, replacing any file there only once the whole
// package is written. A failed outcome says why the package could not be
// made, or names the path and the reason it could not be written.
Outcome write(const QTextDocument &document, const QString &path);

} // namespace DocxWriter
