// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The few internal errors the program writes to the standard output: an
// insert that fails while a text is profiled, a lookup on a missing file
// registry, a failure while the main window gets its title at start. They go
// through here and nowhere else; every other failure is thrown or returned.
namespace InternalError {

void print(const QString &text);

} // namespace InternalError
