// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the main window as the installed program does and profiles the text
// named on the command line; prints the working database's path and the
// number of tokens given a list level. For the installed-layout check.
#include "MainWindow.h"
#include "Settings.h"
#include "helper_GetBaseNames.h"
#include "widget_FileProfiler.h"

#include <QApplication>
#include <cstdio>
#include <exception>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillmark"));
    QApplication::setOrganizationDomain(QStringLiteral("quillmark.org"));
    QApplication::setApplicationName(QStringLiteral("Lexoria"));
    Settings::DB_PATH = GetBaseNames().working_database_path();
    if (argc < 2)
        return 2;
    try {
        App::MainWindow window;
        window.fileProfiler->add_files_to_profile({QString::fromLocal8Bit(argv[1])});
        const qint64 listed
            = window.con
                  .scalar(
                      QStringLiteral("SELECT COUNT(*) FROM profile WHERE level BETWEEN 0 AND ?"),
                      {Settings::LEVEL_LISTS.size() - 1})
                  .toLongLong();
        std::printf("%s %lld\n", qPrintable(Settings::DB_PATH), listed);
        return listed > 0 ? 0 : 1;
    } catch (const std::exception &e) {
        std::printf("%s\n", e.what());
        return 1;
    }
}
