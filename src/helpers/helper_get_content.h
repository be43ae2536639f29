// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

// The text of a document and the reason it could not be read; an empty error
// means success. Callers treat any error as a failed read, even when some
// content came back (a PDF whose pages partly failed). This pair is the
// readers' form of an Outcome: the text, with the reason beside it.
struct DocumentText
{
    bool succeeded() const { return error.isEmpty(); }

    QString content;
    QString error;
};

// Chooses the reader by the lower-cased last extension of the path: ".txt",
// ".docx" or ".pdf". Any other extension, none, or an empty path gives an empty
// content and no error. Text files are read as UTF-8 with an optional
// byte-order mark whatever the encoding says (no caller passes another one).
// Every reader returns LF line ends only.
DocumentText get_content(const QString &doc_path,
                         const QString &encoding = QStringLiteral("utf-8-sig"));

// The body's own paragraphs joined with "\n"; tables, text boxes, headers,
// footers, notes and comments are left out.
DocumentText convert_docx_to_txt(const QString &path);

// The text of every page in reading order, each page followed by a form feed.
// A page that fails adds one line to the error and the other pages still count.
DocumentText convert_pdf_to_txt(const QString &pdf_path);

namespace GetContent {

// A text file, or a part of a Word package once uncompressed, larger than this
// is refused rather than read into memory (a zip bomb would otherwise fill it).
constexpr qint64 maxDocumentBytes = 200 * 1024 * 1024;

// convert_docx_to_txt with another size limit.
DocumentText readDocx(const QString &path, qint64 maxPartSize);

// The extension as the readers see it: from the last dot of the file name on,
// with the name's leading dots not starting one (".txt" has none).
QString extension(const QString &path);

} // namespace GetContent
