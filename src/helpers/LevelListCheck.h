// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Outcome.h"
#include "ProfileSettings.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Whether level lists are disjoint: every word form that stands in more than
// one list file, read as written in the case setting of the settings given.
// Their master list's part is checked apart; the ignore list and the level
// tables play none. Reads files and shows
// nothing: a list that cannot be read is a warning of the outcome, given as
// its path, a line feed and the reader's error, and contributes no forms.
namespace LevelListCheck {

// One list's families: each headword with the sorted distinct fields of its
// line (headword included), headwords in order of first appearance; a later
// line with the same headword replaces the family.
struct Families
{
    QStringList headwords;
    QHash<QString, QStringList> members;
};

// A form found in more than one list.
struct Duplicate
{
    QString form;
    QStringList labels; // "headword [Ln]", each once
    QList<int> lists; // list positions plus 1, ascending
};

struct Duplicates
{
    // In more than one list as the files are written.
    QList<Duplicate> written;
    // Put into more lists by the master list's families than the files as
    // written hold them in, and so into more than one.
    QList<Duplicate> throughMaster;
};

// The warning that names a list the check could not read.
QString report_file_read_error(const QString &file_path, const QString &file_read_error);

// Reads one list as the check reads it; an empty path gives no families, an
// unreadable file none either, and fails with report_file_read_error's text.
Result<Families> get_headword_to_member_mapping(const QString &file_path,
                                                const ProfileSettings &settings);

// The forms in more than one list as written, in the order first met; each
// unreadable list warns.
Result<QList<Duplicate>> find_duplicates(const QStringList &file_paths,
                                         const ProfileSettings &settings);

// The forms that the settings' master list's families put into more lists
// than the files as written hold them in: the lists read as the level tables
// read them, widened by the master list. Each label names the family (after
// widening) that holds the form. An unreadable master list warns; an
// unreadable level list is left out without a warning of its own, since
// find_duplicates gives one.
Result<QList<Duplicate>> find_master_duplicates(const QStringList &file_paths,
                                                const ProfileSettings &settings);

// Both checks, with each unreadable list warned of once.
Result<Duplicates> check(const QStringList &file_paths, const ProfileSettings &settings);

} // namespace LevelListCheck
