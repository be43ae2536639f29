// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QModelIndexList>
#include <QString>
#include <QVariant>
#include <functional>

namespace CopyBlock {

// The selected cells as a block of tab-separated text under a header line:
// the block spans the smallest to the largest selected row and column; cells
// and header entries that are not selected stay empty. Ends in "\n".
// Returns an empty optional-like null string when nothing is selected.
QString text(const QModelIndexList &selected, const std::function<QString(int column)> &header,
             const std::function<QString(const QModelIndex &)> &cell);

} // namespace CopyBlock
