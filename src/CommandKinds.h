// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <optional>

// The kinds the window's commands take. Their text forms ("Target", "xlsx")
// are the commands' public interface; they are turned into these values where
// they come in, so that a switch without a default lets the compiler find a
// kind that a command forgets. A text that names no kind the command takes
// is a programming error: it is logged and the command does nothing.

// The lists of several files: the texts and the level lists.
enum class FileList { Target, Reference };
// The lists of one file.
enum class SingleList { Ignore, Master };
// What the editor's text is saved as.
enum class TextFormat { Txt, Docx };
// What the statistics tables are saved as.
enum class StatsFormat { Tsv, Xlsx };

std::optional<FileList> fileListOf(const QString &text);
std::optional<SingleList> singleListOf(const QString &text);
std::optional<TextFormat> textFormatOf(const QString &text);
std::optional<StatsFormat> statsFormatOf(const QString &text);
QString textOf(FileList kind);
QString textOf(SingleList kind);

Q_DECLARE_LOGGING_CATEGORY(lcCommands)
