// SPDX-License-Identifier: GPL-3.0-or-later
#include "ListFileReader.h"

#include "TesselLayout.h"
#include "helper_TextFile.h"

#include <QSet>

namespace ListFileReader {

// Turns the text of level lists, master lists and ignore lists into lookup structures. Level and
// master lists are composed, converted from the tree layout if needed, split into lines and then
// into tab-separated fields, the first being the headword; ignore lists skip the layout step and
// hold one word per line. widen then joins a parsed level list with a parsed master list. Nothing
// is kept between calls.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    int start = 0;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            lines.append(text.mid(start, i - start));
            // CR LF counts as one line end; without the skip it would yield an extra empty line.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    // A final line end adds no empty line: "a\nb\n" gives two lines, just as "a\nb" does.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QStringList lineFields(const QString &line, bool foldCase)
{
    int end = line.size();
    // Only the end is trimmed, so trailing tabs make no empty fields.
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    if (end == 0)
        return {};
    QString trimmed = line.left(end);
    if (foldCase)
        trimmed = trimmed.toLower();
    return trimmed.split(QLatin1Char('\t'));
}

namespace {

// Lists in the tree layout are read as the rows they stand for.
// In normalisation form C, as the texts are read.
QString asRows(const QString &text)
{
    const QString nfc = TextFile::composed(text);
    return detect_tessel(nfc) ? convert_tessel(nfc) : nfc;
}

} // namespace

FormMap parseLevelList(const QString &text, bool foldCase)
{
    FormMap map;
    for (const QString &line : splitLines(asRows(text))) {
        const QStringList fields = lineFields(line, foldCase);
        if (fields.isEmpty())
            continue;
        const QString &headword = fields.first();
        // The headword is among the fields and so maps to itself. A form on two lines takes the
        // later headword.
        for (const QString &form : fields)
            map.set(form, headword);
    }
    return map;
}

MasterList parseMasterList(const QString &text)
{
    MasterList master;
    QHash<QString, QSet<QString>> seen;
    for (const QString &line : splitLines(asRows(text))) {
        const QStringList fields = lineFields(line, false);
        if (fields.isEmpty())
            continue;
        const QString &headword = fields.first();
        QStringList &family = master.families[headword];
        QSet<QString> &members = seen[headword];
        for (const QString &form : fields) {
            // The last line wins here, yet a form stays in the family of every headword that
            // listed it.
            master.memberToHeadword.insert(form, headword);
            if (!members.contains(form)) {
                members.insert(form);
                family.append(form);
            }
        }
    }
    return master;
}

QStringList ignoreWords(const QString &text, bool foldCase)
{
    const QString nfc = TextFile::composed(text);
    const QString source = foldCase ? nfc.toLower() : nfc;
    QStringList words;
    for (const QString &piece : splitLines(source)) {
        const QString word = piece.trimmed();
        if (!word.isEmpty())
            words.append(word);
    }
    return words;
}

FormMap widen(const FormMap &list, const MasterList &master)
{
    FormMap widened;
    for (const QString &form : list.forms()) {
        // Set first, so a form unknown to the master list keeps its own headword. If "goes" is its
        // own headword here but belongs to "go" in the master list, the loop below remaps it to
        // "go" and adds its relatives.
        widened.set(form, list.headword(form));
        const auto member = master.memberToHeadword.constFind(form);
        if (member == master.memberToHeadword.constEnd())
            continue;
        const QString &masterHeadword = member.value();
        for (const QString &relative : master.families.value(masterHeadword))
            widened.set(relative, masterHeadword);
    }
    return widened;
}

} // namespace ListFileReader
