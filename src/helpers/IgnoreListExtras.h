// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ProfileSettings.h"

#include <QString>
#include <QStringList>

// The user's extra ignore words, kept in the settings store
// (Settings::IGNORE_LIST_EXTRAS, a set), which sorted, add and remove read
// and change on the thread that owns the store. The file profiler shows them
// and rebuilds the ignore tables after each change; the rules of what is
// added live here, without widgets.
namespace IgnoreListExtras {

// Every extra word, sorted by code point, as the list shows them.
QStringList sorted();
// Adds a word; a word already there changes nothing.
void add(const QString &word);
void remove(const QString &word);
// The distinct tokens of a text (the settings' token definition), lower-cased
// when the settings ignore case, sorted by code point.
QStringList tokensOf(const QString &text, const ProfileSettings &settings);
// Adds the tokens of pasted text that are not among `listed` (the types of
// the level lists, ignore words included).
void addUnlisted(const QString &text, const QStringList &listed, const ProfileSettings &settings);

} // namespace IgnoreListExtras
