// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The tree layout of a family list: a headword on a line of its own, then
// its forms on lines that begin with a tab (as "Export Level List(s) as
// Tree(s)" writes it). The rest of the program reads the row layout: one
// family per line, fields separated by tabs, headword first.

// Whether any line of content begins with a tab.
bool detect_tessel(const QString &content);

// The same families in the row layout, lines separated by "\n". A line that
// does not begin with a blank starts a family (its own tab-separated fields
// first); every following indented line adds its fields to it. Indented lines
// before the first headword line each make a family of their own, so that no
// word is lost. Blank lines are skipped.
QString convert_tessel(const QString &content);
