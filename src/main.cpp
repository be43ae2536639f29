// SPDX-License-Identifier: GPL-3.0-or-later
#include "CreateLevelColorsTable.h"
#include "CreateLevelListTable.h"
#include "CreateProfileTable.h"
#include "FileHashTableManager.h"
#include "Settings.h"
#include "SqliteConnection.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillmark"));
    QApplication::setOrganizationDomain(QStringLiteral("quillmark.org"));
    QApplication::setApplicationName(QStringLiteral("Lexoria"));
    QApplication::setApplicationVersion(QStringLiteral("2.2.1"));

    std::unique_ptr<SqliteConnection> db;
    try {
        db = std::make_unique<SqliteConnection>(Settings::DB_PATH);
    } catch (const SqliteError &e) {
        QMessageBox::critical(nullptr, QStringLiteral("Lexoria"),
                              QStringLiteral("The working database could not be opened or created:"
                                             "\n%1\n\n%2")
                                  .arg(Settings::DB_PATH, e.text()));
        return 2;
    }

    QMainWindow window;
    const auto warn = [&window](const QString &text) {
        QMessageBox::warning(&window, QStringLiteral("Warning"), text);
    };
    // The colours of the default highlight mode (non-list words) until the
    // coverage panel supplies them.
    const int lists = Settings::LEVEL_LISTS.size();
    Settings::level_color_pairs.clear();
    for (int i = 0; i < lists; ++i)
        Settings::level_color_pairs.append({i, QStringLiteral("black")});
    Settings::level_color_pairs.append({lists, QStringLiteral("green")});
    Settings::level_color_pairs.append({lists + 1, QStringLiteral("orange")});
    try {
        CreateLevelColorsTable(*db).start();
        FileHashTableManager(*db).start();
        CreateLevelListTable levelLists(*db);
        QObject::connect(&levelLists, &CreateLevelListTable::signalWarning, warn);
        levelLists.start();
        CreateProfileTable(*db).initialize_table();
    } catch (const SqliteError &e) {
        warn(QStringLiteral("The working database could not be prepared:\n%1").arg(e.text()));
    }

    window.setWindowTitle(QStringLiteral("Lexoria"));
    window.setCentralWidget(new QLabel(QStringLiteral("Lexoria"), &window));
    window.resize(1344, 756);
    window.show();
    return app.exec();
}
