// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Outcome.h"

#include <QString>
#include <QStringList>

// The texts a run profiles, found and checked before any work is done.
struct BatchTexts
{
    QStringList paths; // in the order given, each once
    // Each text's path relative to the folder given that holds it (the file
    // name for a text given itself): what names it on any machine that holds
    // the same corpus elsewhere.
    QStringList relativePaths;
    // Subfolders that could not be listed, each "path: reason"; their texts
    // are missing from the tables.
    QStringList unlistedFolders;
    // Links to folders met in the folders walked, which the window does not
    // follow either; their texts are missing from the tables.
    QStringList folderLinks;
};

// The extensions of the documents the program reads, lower case.
QStringList batchDocumentExtensions();

// The texts of the files and folders given, folders walked as opening a folder
// in the window walks them; or why the run must not start: a path given that
// is not there, not a folder nor a document the program reads, a folder that
// cannot be listed, or no text at all.
Result<BatchTexts> collectBatchTexts(const QStringList &inputs);
