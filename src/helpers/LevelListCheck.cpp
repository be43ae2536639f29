// SPDX-License-Identifier: GPL-3.0-or-later
#include "LevelListCheck.h"

#include "Levels.h"
#include "ListFileReader.h"
#include "TesselLayout.h"
#include "helper_TextFile.h"
#include "helper_get_content.h"

#include <algorithm>

namespace LevelListCheck {

// Finds word forms that stand in more than one level list, first as the files are written, then
// after the master list has widened them. find_duplicates() reads each path through
// get_headword_to_member_mapping() and gathers forms across the lists, while
// find_master_duplicates() parses the same paths with ListFileReader and compares list counts
// before and after widening. check() runs both and joins their warnings. A list's position in
// file_paths decides its level, so the order of the paths matters.
QString report_file_read_error(const QString &file_path, const QString &file_read_error)
{
    return file_path + QLatin1Char('\n') + file_read_error;
}

Result<Families> get_headword_to_member_mapping(const QString &file_path,
                                                const ProfileSettings &settings)
{
    Families families;
    if (file_path.isEmpty())
        return families;
    const DocumentText doc = get_content(file_path);
    if (!doc.succeeded())
        return Outcome(report_file_read_error(file_path, doc.error));
    // Text that detect_tessel() recognises is converted before it is split, because the loop below
    // takes each line for one whole family.
    const QString text = detect_tessel(doc.content) ? convert_tessel(doc.content) : doc.content;

    // Every single CR or LF ends a line; the empty line between CR and LF is skipped below.
    int start = 0;
    const int n = text.size();
    // The index runs up to n itself so that the end of the text closes a last line without a line
    // break: in "a\nb" position 1 ends "a" and position 3 ends "b".
    for (int i = 0; i <= n; ++i) {
        if (i < n && text.at(i) != QLatin1Char('\n') && text.at(i) != QLatin1Char('\r'))
            continue;
        // Trimming also removes tabs at both ends, so the first field of a line that is not empty
        // is never empty: "\tgo\tgoes" has the headword "go".
        const QString line = text.mid(start, i - start).trimmed();
        start = i + 1;
        if (line.isEmpty())
            continue;
        QStringList fields = line.split(QLatin1Char('\t'));
        // Lower-casing comes before the headword is taken and duplicates are dropped, so "Go\tgo"
        // becomes one form under "go".
        if (settings.ignoreCase()) {
            for (QString &field : fields)
                field = field.toLower();
        }
        // Taken before the sort below, after which the headword can stand anywhere among the
        // fields.
        const QString headword = fields.first();
        // An empty field (two tabs in a row) is no word form.
        fields.removeAll(QString());
        fields.removeDuplicates();
        std::sort(fields.begin(), fields.end());
        // This test has to precede the insert, which would make it false for each new headword and
        // leave headwords empty.
        if (!families.members.contains(headword))
            families.headwords << headword;
        families.members.insert(headword, fields);
    }
    return families;
}

Result<QList<Duplicate>> find_duplicates(const QStringList &file_paths,
                                         const ProfileSettings &settings)
{
    Outcome outcome;
    QStringList order;
    QHash<QString, Duplicate> forms;
    for (int i = 0; i < file_paths.size(); ++i) {
        const Result<Families> read = get_headword_to_member_mapping(file_paths.at(i), settings);
        if (!read)
            outcome.warnings << read.error;
        for (const QString &headword : read.value.headwords) {
            const QString label
                = QStringLiteral("%1 [L%2]").arg(headword).arg(LevelScheme::shown(i));
            for (const QString &form : read.value.members.value(headword)) {
                auto it = forms.find(form);
                // The hash has no order of its own, so order records each form when it is first
                // met.
                if (it == forms.end()) {
                    order << form;
                    it = forms.insert(form, Duplicate {form, {}, {}});
                }
                // One list can hold a form in two families. It then gets two labels but counts as
                // one list, so the size test below counts lists and not families.
                if (!it->lists.contains(LevelScheme::shown(i)))
                    it->lists << LevelScheme::shown(i);
                if (!it->labels.contains(label))
                    it->labels << label;
            }
        }
    }
    QList<Duplicate> duplicates;
    for (const QString &form : qAsConst(order)) {
        Duplicate d = forms.value(form);
        if (d.lists.size() < 2)
            continue;
        std::sort(d.lists.begin(), d.lists.end());
        duplicates << d;
    }
    return {duplicates, outcome};
}

Result<QList<Duplicate>> find_master_duplicates(const QStringList &file_paths,
                                                const ProfileSettings &settings)
{
    const QString &master_path = settings.masterList();
    QList<Duplicate> duplicates;
    if (master_path.isEmpty())
        return duplicates;
    const Result<QString> masterText = TextFile::readUtf8File(master_path);
    // An unreadable master list becomes a warning on an otherwise successful result, so check()
    // can still give the duplicates found as written.
    if (!masterText) {
        Outcome outcome;
        outcome.warnings << report_file_read_error(master_path, masterText.error);
        return {duplicates, outcome};
    }
    const MasterList master = ListFileReader::parseMasterList(masterText.value);
    QStringList order;
    QHash<QString, Duplicate> widened;
    QHash<QString, int> writtenLists;
    for (int i = 0; i < file_paths.size(); ++i) {
        const Result<QString> text = TextFile::readUtf8File(file_paths.at(i));
        // Skipping keeps i moving, so the lists after an unreadable one keep their own level
        // numbers.
        if (!text)
            continue;
        const FormMap written = ListFileReader::parseLevelList(text.value, settings.ignoreCase());
        // Counted with the same parser that feeds the widening, so that both counts of a form rest
        // on one reading of the file.
        for (const QString &form : written.forms())
            ++writtenLists[form];
        const FormMap forms = ListFileReader::widen(written, master);
        for (const QString &form : forms.forms()) {
            auto it = widened.find(form);
            if (it == widened.end()) {
                order << form;
                it = widened.insert(form, Duplicate {form, {}, {}});
            }
            // Added without a check for repeats, unlike in find_duplicates(): the count is right
            // as long as forms() names each form once per list.
            it->lists << LevelScheme::shown(i);
            const QString label
                = QStringLiteral("%1 [L%2]").arg(forms.headword(form)).arg(LevelScheme::shown(i));
            if (!it->labels.contains(label))
                it->labels << label;
        }
    }
    for (const QString &form : qAsConst(order)) {
        const Duplicate &d = widened[form];
        // Keeps a form only if widening raised its number of lists. Written in lists 1 and 2 and
        // still in two, it fails 2 > 2 and is left to find_duplicates(); spread to a third list,
        // it passes with 3 > 2.
        if (d.lists.size() > 1 && d.lists.size() > writtenLists.value(form))
            duplicates << d;
    }
    return duplicates;
}

Result<Duplicates> check(const QStringList &file_paths, const ProfileSettings &settings)
{
    const Result<QList<Duplicate>> written = find_duplicates(file_paths, settings);
    const Result<QList<Duplicate>> throughMaster = find_master_duplicates(file_paths, settings);
    Outcome outcome;
    outcome.warnings << written.warnings << throughMaster.warnings;
    return {Duplicates {written.value, throughMaster.value}, outcome};
}

} // namespace LevelListCheck
