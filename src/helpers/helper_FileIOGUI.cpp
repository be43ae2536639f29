// SPDX-License-Identifier: GPL-3.0-or-later
#include "helper_FileIOGUI.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Runs every file and folder dialog through choose, which reports a choice as a list of paths and
// a cancelled dialog as an empty one. The public methods check that list and then remember where
// the user went: load_directory for opening and for choosing folders, save_directory for saving,
// both starting at the home folder. The filters are derived from validExtensions, so set_file_type
// has to run again after that list changes.
QString joinPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator()))
        return folder + name;
    return folder + QDir::separator() + name;
}

// The folder that holds path, when it exists.
bool existingParent(const QString &path, QString &folder)
{
    // Only the parent has to exist, so the name of a file not yet written works too:
    // "/home/a/new.txt" gives "/home/a". On failure folder is left as it was, which lets callers
    // ignore the result and keep their earlier folder.
    const QFileInfo parent(QFileInfo(path).absolutePath());
    if (!parent.isDir())
        return false;
    folder = parent.filePath();
    return true;
}

// Pairs an entry of validExtensions with the filter text a dialog shows. ".valid_documents" is a
// key for the combined filter, not an ending that its patterns match.
const struct
{
    const char *extension;
    const char *filter;
} filterTable[] = {
    {".valid_documents", "All Documents (*.txt *.TXT *.pdf *.PDF *.docx *.DOCX)"},
    {".txt", "Text Documents (*.txt *.TXT)"},
    {".pdf", "PDF Documents (*.pdf *.PDF)"},
    {".docx", "Word Documents (*.docx *.DOCX)"},
    {".zip", "ZIP Files (*.zip *.ZIP)"},
    {".html", "HTML Files (*.html *.HTML)"},
    {".ini", "Config Files (*.ini *.INI)"},
    {".tsv", "Table Files (*.tsv *.TSV)"},
    {".xlsx", "Excel Files (*.xlsx *.XLSX)"},
    {".png", "PNG Images (*.png *.PNG)"},
    {".svg", "SVG Images (*.svg *.SVG)"},
};

} // namespace

// ---------------------------------------------------------------- FileIOGUI

FileIOGUI::FileIOGUI(const QStringList &validExtensions)
    : validExtensions(validExtensions)
    , load_directory(QDir::homePath())
    , save_directory(QDir::homePath())
{
    set_file_type();
}

void FileIOGUI::set_file_type()
{
    // Cleared first, so that a repeated call does not add the same filters twice.
    filters.clear();
    // Filters follow the order of validExtensions. The comparison is exact, so ".TXT" finds no
    // row, and an entry without a row adds nothing; the catch-all below keeps the list from ever
    // being empty.
    for (const QString &extension : qAsConst(validExtensions)) {
        for (const auto &row : filterTable) {
            if (extension == QLatin1String(row.extension))
                filters << QString::fromLatin1(row.filter);
        }
    }
    filters << QStringLiteral("All Files (*.*)");
}

QFileDialog::Options FileIOGUI::dialogOptions()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return {};
#else
    return QFileDialog::DontUseNativeDialog;
#endif
}

QStringList FileIOGUI::choose(DialogKind kind, QWidget *parent, const QString &caption,
                              const QString &directory)
{
    const bool folders = kind == DialogKind::OpenDirectory || kind == DialogKind::ChooseDirectory;
    // Filled in before the hook is asked, so that a hook sees the same values the real dialog
    // would get. QFileDialog expects ";;" between filters.
    DialogRequest request {kind,
                           parent,
                           caption,
                           directory,
                           folders ? QString() : filters.join(QStringLiteral(";;")),
                           dialogOptions()
                               | (folders ? QFileDialog::ShowDirsOnly : QFileDialog::Options())};
    if (dialogHook)
        return dialogHook(request);

    QString chosen;
    switch (kind) {
    case DialogKind::OpenFile:
        chosen = QFileDialog::getOpenFileName(parent, caption, directory, request.filter, nullptr,
                                              request.options);
        break;
    case DialogKind::OpenFiles:
        return QFileDialog::getOpenFileNames(parent, caption, directory, request.filter, nullptr,
                                             request.options);
    case DialogKind::SaveFile:
        chosen = QFileDialog::getSaveFileName(parent, caption, directory, request.filter, nullptr,
                                              request.options);
        break;
    case DialogKind::OpenDirectory:
    case DialogKind::ChooseDirectory:
        chosen = QFileDialog::getExistingDirectory(parent, caption, directory, request.options);
        break;
    }
    // Qt returns an empty string for a cancelled dialog. It becomes an empty list here, not a list
    // holding one empty path, so that cancelling looks the same for every kind.
    return chosen.isEmpty() ? QStringList() : QStringList {chosen};
}

QString FileIOGUI::open_file(QWidget *parent, const QString &caption)
{
    // value(0) gives an empty string when the list is empty, where first() must not be called.
    const QString path = choose(DialogKind::OpenFile, parent, caption, load_directory).value(0);
    if (!path.isEmpty())
        existingParent(path, load_directory);
    return path;
}

QStringList FileIOGUI::open_files(QWidget *parent, const QString &caption)
{
    QStringList paths = choose(DialogKind::OpenFiles, parent, caption, load_directory);
    // Empty entries go before the emptiness test, so that first() below is a real path.
    paths.removeAll(QString());
    if (paths.isEmpty())
        return {};
    paths = fileIO.natural_sort(paths);
    // After sorting, the first path alone decides which folder is remembered.
    existingParent(paths.first(), load_directory);
    return paths;
}

QStringList FileIOGUI::open_dir(QWidget *parent, const QString &caption, const QString &fileName)
{
    Q_UNUSED(fileName);
    const QString folder = choose(DialogKind::OpenDirectory, parent, caption, QString()).value(0);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    load_directory = folder;
    // An empty result can also mean a folder without matching files; unlike a cancelled dialog,
    // that has already moved load_directory.
    return fileIO.documentsInFolder(folder, validExtensions);
}

QString FileIOGUI::save_file(QWidget *parent, const QString &caption, const QString &fileName)
{
    // With save_directory "/home/a", the name "b.txt" proposes "/home/a/b.txt", an absolute name
    // is proposed as it stands, and no name opens the folder itself.
    QString start = save_directory;
    if (QDir::isAbsolutePath(fileName))
        start = fileName;
    else if (!fileName.isEmpty())
        start = joinPath(save_directory, fileName);
    const QString path = choose(DialogKind::SaveFile, parent, caption, start).value(0);
    if (!path.isEmpty())
        existingParent(path, save_directory);
    return path;
}

QString FileIOGUI::get_directory_name(QWidget *parent, const QString &caption)
{
    const QString folder
        = choose(DialogKind::ChooseDirectory, parent, caption, load_directory).value(0);
    // Checked before load_directory changes, so a cancelled dialog or a path that is no folder
    // leaves the last good one in place.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return QString();
    load_directory = folder;
    return folder;
}
