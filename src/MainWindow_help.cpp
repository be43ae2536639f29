// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace App {

// Opens the bundled help documents in the system's own viewer and shows the About box. The three
// document slots hand their path to open_document, which reports each failure it detects as a
// warning that names the file, so that the user can open it by hand. Windows goes through
// QDesktopServices; other systems run an opener program and judge by its exit status.
void MainWindow::open_document(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        show_warning(QStringLiteral("The document could not be found:\n%1").arg(path));
        return;
    }
#if defined(Q_OS_WIN)
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        show_warning(
            QStringLiteral("No program could be started to open the document:\n%1").arg(path));
#else
#if defined(Q_OS_MACOS)
    const QString opener = QStringLiteral("open");
#else
    const QString opener = QStringLiteral("xdg-open");
#endif
    // Looks the opener up in PATH first, so that a missing program gets a message that says what
    // to install.
    if (QStandardPaths::findExecutable(opener).isEmpty()) {
        show_warning(QStringLiteral("The document could not be opened because the program \"%1\" "
                                    "was not found. Install it, or open this file yourself:\n%2")
                         .arg(opener, path));
        return;
    }
#if !defined(Q_OS_MACOS)
    // xdg-open may report success without opening anything (a text-mode
    // browser as the last resort, a desktop's own opener): without a program
    // for the document's type, say so instead of doing nothing.
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) {
        const QString type = QMimeDatabase().mimeTypeForFile(path).name();
        // The query blocks the window for at most ten seconds. Only a normal exit with status 0
        // and empty output counts as "no program set"; after a timeout or an error the answer is
        // unknown, and the opener is tried anyway.
        QProcess query;
        query.start(QStringLiteral("xdg-mime"),
                    {QStringLiteral("query"), QStringLiteral("default"), type});
        if (query.waitForFinished(10000) && query.exitStatus() == QProcess::NormalExit
            && query.exitCode() == 0 && query.readAllStandardOutput().trimmed().isEmpty()) {
            show_warning(QStringLiteral("No program is set to open %1 documents (%2) on this "
                                        "system. Install a viewer for them, or open this file "
                                        "yourself:\n%3")
                             .arg(QFileInfo(path).suffix().toUpper(), type, path));
            return;
        }
    }
#endif
    // The path is one argument, never passed through a shell.
    const int code = QProcess::execute(opener, {path});
    // QProcess::execute waits for the opener to end and returns -2 if it could not be started and
    // -1 if it crashed. Positive values are the opener's own exit status.
    if (code < 0)
        show_warning(QStringLiteral("The program \"%1\" could not be run to open the document:\n%2")
                         .arg(opener, path));
    else if (code > 0)
        // xdg-open found no program for the file type (or that program failed).
        show_warning(QStringLiteral("No program to show PDF documents could be started (\"%1\" "
                                    "ended with status %2). Install a PDF viewer, or open this "
                                    "file yourself:\n%3")
                         .arg(opener)
                         .arg(code)
                         .arg(path));
#endif
}

void MainWindow::helpHelp()
{
    open_document(helpFile);
}

void MainWindow::helpLicense()
{
    open_document(licenseFile);
}

void MainWindow::helpVersionHistory()
{
    open_document(versionHistoryFile);
}

void MainWindow::helpAbout()
{
    const QString name = QApplication::applicationName();
    // The box shows this text as HTML, so each inserted value is escaped: an "&" in the
    // description becomes "&amp;" and can't be read as markup. The title below is plain text and
    // takes the name as it is.
    const QString text
        = QStringLiteral("<b>%1</b> version %2<p>Released on %3</p>"
                         "<p>Copyright &copy; %4 Quillmark. Free software under the GNU General "
                         "Public License, version 3 or later.</p><p>%5</p>")
              .arg(name.toHtmlEscaped(), QApplication::applicationVersion().toHtmlEscaped(),
                   releaseDate.toHtmlEscaped(), copyrightYear.toHtmlEscaped(),
                   description.toHtmlEscaped());
    QMessageBox::about(this, QStringLiteral("About %1").arg(name), text);
}

} // namespace App
