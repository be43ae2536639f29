// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchInputs.h"

#include "helper_FileIO.h"
#include "helper_get_content.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// Turns the files and folders given into one list of texts without repeats, or into the reason the
// run cannot start. Every input is checked first, so a bad one ends the call before the walk
// begins. The walk then fills the lists of one BatchTexts, and two callbacks note the subfolders
// and links it passed over.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Why input cannot be one of the run's texts or folders, or an empty text.
QString inputProblem(const QString &input)
{
    const QFileInfo info(input);
    if (!info.exists())
        return QStringLiteral("\"%1\" does not exist.").arg(native(input));
    if (info.isDir()) {
        const QString problem = FileIO::listingProblem(input);
        if (!problem.isEmpty())
            return QStringLiteral("the folder \"%1\" cannot be read: %2.")
                .arg(native(input), problem);
        return QString();
    }
    if (!info.isFile())
        return QStringLiteral("\"%1\" is not a regular file (a pipe, a socket or a device).")
            .arg(native(input));
    // Compared whatever the case, so NOTES.TXT is accepted like notes.txt.
    if (!batchDocumentExtensions().contains(GetContent::extension(input), Qt::CaseInsensitive))
        return QStringLiteral("\"%1\" is not a .txt, .docx or .pdf file.").arg(native(input));
    return QString();
}

} // namespace

QStringList batchDocumentExtensions()
{
    return {QStringLiteral(".txt"), QStringLiteral(".pdf"), QStringLiteral(".docx")};
}

Result<BatchTexts> collectBatchTexts(const QStringList &inputs)
{
    for (const QString &input : inputs) {
        const QString problem = inputProblem(input);
        if (!problem.isEmpty())
            return Outcome(problem);
    }
    BatchTexts texts;
    QSet<QString> seen;
    const auto unlisted = [&texts](const QString &folder, const QString &reason) {
        texts.unlistedFolders << QStringLiteral("%1: %2").arg(native(folder), reason);
    };
    const auto folderLink
        = [&texts](const QString &link) { texts.folderLinks << QDir::cleanPath(link); };
    for (const QString &input : inputs) {
        const QFileInfo info(input);
        const QStringList found = info.isDir()
            ? FileIO().documentsInFolder(info.absoluteFilePath(), batchDocumentExtensions(),
                                         unlisted, folderLink)
            : QStringList {info.absoluteFilePath()};
        // With the folder /c/a given, /c/a/b/x.txt gets the relative path b/x.txt; given itself,
        // the same file gets x.txt.
        const QDir base = info.isDir() ? QDir(info.absoluteFilePath()) : info.absoluteDir();
        for (const QString &path : found) {
            const QString clean = QDir::cleanPath(path);
            // A file given itself and again through its folder counts once, with the relative path
            // of the input that came first. Both lists grow together, so an index means the same
            // text in each.
            if (!seen.contains(clean)) {
                seen.insert(clean);
                texts.paths << clean;
                texts.relativePaths << base.relativeFilePath(clean);
            }
        }
    }
    // A file given itself is always listed, so this is reached only with folders, or with no input
    // at all.
    if (texts.paths.isEmpty())
        return Outcome(QStringLiteral("the folders given hold no .txt, .docx or .pdf file."));
    return texts;
}
