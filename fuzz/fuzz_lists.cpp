// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the readers of level lists, master lists and
// ignore lists, as the level-table builder uses them, and checks what comes
// out: every form is one field (the empty word is a form of its own), every
// headword is a form of its map, folded lists hold no capitals (forms that a
// master list adds keep theirs), ignore words are trimmed and not empty.
#include "ListFileReader.h"
#include "helper_TextFile.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool isField(const QString &text)
{
    return !text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r'));
}

void checkForms(const FormMap &forms, bool mustBeFolded)
{
    for (const QString &form : forms.forms()) {
        if (!isField(form) || !forms.contains(forms.headword(form)))
            std::abort();
        if (mustBeFolded && form != form.toLower())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the case folding; the rest is the file.
    const bool foldCase = data[0] & 1;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1));
    const Result<QString> decoded = TextFile::decodeUtf8(bytes);
    if (!decoded) {
        if (decoded.error.isEmpty())
            std::abort();
        return 0;
    }
    const QString &text = decoded.value;
    const FormMap level = ListFileReader::parseLevelList(text, foldCase);
    checkForms(level, foldCase);
    const MasterList master = ListFileReader::parseMasterList(text);
    for (auto it = master.memberToHeadword.cbegin(); it != master.memberToHeadword.cend(); ++it) {
        if (!isField(it.key()) || !isField(it.value()) || !master.families.contains(it.value()))
            std::abort();
    }
    checkForms(ListFileReader::widen(level, master), false);
    for (const QString &word : ListFileReader::ignoreWords(text, foldCase)) {
        if (word.isEmpty() || word != word.trimmed())
            std::abort();
    }
    return 0;
}
