// SPDX-License-Identifier: GPL-3.0-or-later
#include "CreateIgnoreList.h"

#include "ListFileReader.h"
#include "Settings.h"
#include "helper_TextFile.h"
#include "helper_get_content.h"

Outcome CreateIgnoreList::create_ignore_list()
{
    Settings::IGNORE_LIST.clear();
    const Outcome outcome = add_ignore_words_from_path(Settings::IGNORE_LIST_PATH);
    add_extra_ignore_words();
    return outcome;
}

Outcome CreateIgnoreList::add_ignore_words_from_path(const QString &file_path)
{
    Outcome outcome;
    if (file_path.isEmpty())
        return outcome;
    const DocumentText document = get_content(file_path);
    if (!document.succeeded()) {
        outcome.warnings << file_path + QLatin1Char('\n') + document.error;
        return outcome;
    }
    for (const QString &word : ListFileReader::ignoreWords(document.content, Settings::IGNORE_CASE))
        Settings::IGNORE_LIST.insert(word);
    return outcome;
}

void CreateIgnoreList::add_extra_ignore_words()
{
    for (const QString &word : qAsConst(Settings::IGNORE_LIST_EXTRAS))
        Settings::IGNORE_LIST.insert(TextFile::composed(word));
}
