// SPDX-License-Identifier: GPL-3.0-or-later
#include "CreateIgnoreList.h"

#include "ListFileReader.h"
#include "helper_TextFile.h"
#include "helper_get_content.h"

#include <utility>

// Collects ignore words in m_words, first from the list file and then from the extra words, and
// settings() returns the given settings with that set put in. create_ignore_list() starts from an
// empty set, while the two add methods only add to what is there.
CreateIgnoreList::CreateIgnoreList(ProfileSettings settings, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
{ }

Outcome CreateIgnoreList::create_ignore_list()
{
    m_words.clear();
    const Outcome outcome = add_ignore_words_from_path(m_settings.ignoreListPath());
    add_extra_ignore_words();
    return outcome;
}

Outcome CreateIgnoreList::add_ignore_words_from_path(const QString &file_path)
{
    Outcome outcome;
    // No path means that no list is used, which is no reason to warn.
    if (file_path.isEmpty())
        return outcome;
    const DocumentText document = get_content(file_path);
    if (!document.succeeded()) {
        outcome.warnings << file_path + QLatin1Char('\n') + document.error;
        return outcome;
    }
    for (const QString &word :
         ListFileReader::ignoreWords(document.content, m_settings.ignoreCase()))
        m_words.insert(word);
    return outcome;
}

void CreateIgnoreList::add_extra_ignore_words()
{
    // A word that is also in the file is kept once, as m_words is a set.
    for (const QString &word : m_settings.ignoreListExtras())
        m_words.insert(TextFile::composed(word));
}

ProfileSettings CreateIgnoreList::settings() const
{
    return m_settings.with(Settings::Key::IGNORE_LIST, m_words);
}
