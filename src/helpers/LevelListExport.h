// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SqliteConnection.h"

#include <QList>
#include <QString>

// Level lists and the ignore list as text files, one per list.
namespace LevelListExport {

enum class Layout {
    Rows, // one line per family: the headword, a tab, then every form
    Trees // the headword, then every form on a line of its own after a tab
};

// One file to write: its name in the chosen folder and its whole text.
struct ListFile
{
    qint64 listId;
    QString listName;
    QString fileName;
    QString text;
};

// A file name for a list name that every system accepts and that stays in the
// folder it is joined to: each of / \ : * ? " < > | and each control character
// becomes "_", as does a leading dot (no hidden files, no "." or ".."); an
// empty name is "_"; a name that Windows reserves for a device (CON, NUL,
// COM1 ...) gets a leading "_". Then ".txt" is added.
QString safeFileName(const QString &listName);

// The files of the families that CreateLevelListTable::get_level_list_groups
// returns (columns list_id, list_name, headword, members), one per list in
// ascending list number, each text its entries joined by "\n" plus a final
// "\n". Lists whose file names would clash (compared case-insensitively, as
// some file systems do) get " (2)", " (3)" ... before the extension, so that no
// list replaces another.
QList<ListFile> listFiles(const Rows &families, Layout layout);

} // namespace LevelListExport
