// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandKinds.h"

// Turns the text forms of the command kinds into enum values and back. Each kind's text is written
// once, in a textOf switch; the reverse functions hand kindOf the kinds they accept and it
// compares the text with what textOf gives for each, so the two directions cannot drift apart.
Q_LOGGING_CATEGORY(lcCommands, "lexoria.commands")

namespace {

// The match is exact, case included: "xlsx" is tried against "tsv", then "xlsx", and gives Xlsx,
// while "XLSX" is logged and gives nullopt, which callers must test.
template <typename Kind>
std::optional<Kind> kindOf(const QString &text, std::initializer_list<Kind> kinds,
                           QString (*name)(Kind), const char *what)
{
    for (const Kind kind : kinds) {
        if (text == name(kind))
            return kind;
    }
    qCWarning(lcCommands) << "no" << what << "is named" << text;
    return std::nullopt;
}

QString textOf(TextFormat format)
{
    switch (format) {
    case TextFormat::Txt:
        return QStringLiteral("txt");
    case TextFormat::Docx:
        return QStringLiteral("docx");
    }
    // Reached only by a value outside the enumerators; a default label here would silence the
    // compiler's warning about a forgotten kind.
    return QString();
}

QString textOf(StatsFormat format)
{
    switch (format) {
    case StatsFormat::Tsv:
        return QStringLiteral("tsv");
    case StatsFormat::Xlsx:
        return QStringLiteral("xlsx");
    }
    return QString();
}

} // namespace

QString textOf(FileList kind)
{
    switch (kind) {
    case FileList::Target:
        return QStringLiteral("Target");
    case FileList::Reference:
        return QStringLiteral("Reference");
    }
    return QString();
}

QString textOf(SingleList kind)
{
    switch (kind) {
    case SingleList::Ignore:
        return QStringLiteral("Ignore");
    case SingleList::Master:
        return QStringLiteral("Master");
    }
    return QString();
}

std::optional<FileList> fileListOf(const QString &text)
{
    // textOf is overloaded: the kinds in the braces fix Kind, and that picks the overload.
    return kindOf(text, {FileList::Target, FileList::Reference}, &textOf, "list of files");
}

std::optional<SingleList> singleListOf(const QString &text)
{
    return kindOf(text, {SingleList::Ignore, SingleList::Master}, &textOf, "single-file list");
}

std::optional<TextFormat> textFormatOf(const QString &text)
{
    return kindOf(text, {TextFormat::Txt, TextFormat::Docx}, &textOf, "text format");
}

std::optional<StatsFormat> statsFormatOf(const QString &text)
{
    return kindOf(text, {StatsFormat::Tsv, StatsFormat::Xlsx}, &textOf, "table format");
}
