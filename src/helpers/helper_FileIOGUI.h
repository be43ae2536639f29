// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "helper_FileIO.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The file and folder dialogs of one kind of file: its filters, and the
// folders last opened from and saved to.
class FileIOGUI
{
public:
    enum class DialogKind { OpenFile, OpenFiles, OpenDirectory, SaveFile, ChooseDirectory };

    // What a dialog would be shown with; filter is empty for folder choosers.
    struct DialogRequest
    {
        DialogKind kind;
        QWidget *parent;
        QString caption;
        QString directory;
        QString filter;
        QFileDialog::Options options;
    };

    // When set, stands in for every dialog of this instance: it returns what
    // the user would choose (one path, or several for OpenFiles), or nothing
    // for a cancelled dialog. Tests use it to choose without showing anything.
    using DialogHook = std::function<QStringList(const DialogRequest &)>;

    explicit FileIOGUI(const QStringList &validExtensions = {QStringLiteral(".txt")});

    void set_file_type();

    QString open_file(QWidget *parent, const QString &caption = QStringLiteral("Open file"));
    QStringList open_files(QWidget *parent,
                           const QString &caption = QStringLiteral("Open file(s)"));
    QStringList open_dir(QWidget *parent,
                         const QString &caption = QStringLiteral("Open File Directory"),
                         const QString &fileName = QString());
    QString save_file(QWidget *parent, const QString &caption = QStringLiteral("Save file"),
                      const QString &fileName = QString());
    QString get_directory_name(QWidget *parent,
                               const QString &caption = QStringLiteral("Open File Directory"));

    // Native dialogs on Windows and macOS, Qt's own elsewhere.
    static QFileDialog::Options dialogOptions();

    QStringList validExtensions;
    QStringList filters;
    QString load_directory;
    QString save_directory;
    FileIO fileIO;
    DialogHook dialogHook;

private:
    QStringList choose(DialogKind kind, QWidget *parent, const QString &caption,
                       const QString &directory);
};
