// SPDX-License-Identifier: GPL-3.0-or-later
#include "InternalError.h"
#include "MainWindow.h"
#include "Settings.h"
#include "WorkingDatabase.h"
#include "helper_GetBaseNames.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QIcon>
#include <QLocale>
#include <QMessageBox>
#include <QOperatingSystemVersion>
#include <QStyle>
#include <QStyleFactory>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>

namespace {

// The platform's preferred interface font; on Linux the desktop's own stays.
QFont chooseDefaultFont()
{
    // Starting from the application's font keeps its size and weight; the branches below replace
    // only the family. The font database needs a running QApplication, so this is called after the
    // application object is built.
    QFont font = QApplication::font();
#if defined(Q_OS_WIN)
    const QStringList families = QFontDatabase().families();
    // The fallback when neither family in the loop is installed.
    font.setFamily(font.defaultFamily());
    // The order is the preference, and the first installed family wins: with only Calibri present,
    // the first pass finds nothing and the second sets Calibri.
    for (const QString &family : {QStringLiteral("Segoe UI"), QStringLiteral("Calibri")}) {
        if (families.contains(family)) {
            font.setFamily(family);
            break;
        }
    }
    QApplication::setFont(font);
#elif defined(Q_OS_MACOS)
    if (QOperatingSystemVersion::current()
        >= QOperatingSystemVersion(QOperatingSystemVersion::MacOS, 10, 9))
        QFont::insertSubstitution(QStringLiteral(".Lucida Grande UI"),
                                  QStringLiteral("Lucida Grande"));
    font.setFamily(QFontDatabase().families().contains(QStringLiteral("Lucida Grande"))
                       ? QStringLiteral("Lucida Grande")
                       : font.defaultFamily());
    QApplication::setFont(font);
#endif
    return font;
}

// Builds the application, then the database connection, then the window, which takes the
// connection over. The application is returned in every case; a null window means that the user
// has already been told why. `argc` is a reference because QApplication keeps it for its whole
// life and removes the options it handles, so it must be the caller's own variable.
template <class Window>
std::pair<std::unique_ptr<QApplication>, std::unique_ptr<Window>>
setupMain(int &argc, char **argv, const QString &org_name, const QString &org_domain,
          const QString &app_name, const QString &icon_resource, const QString &version,
          const QString &releaseDate, const QString &releaseYear, const QString &description,
          bool override_default_font = true)
{
    auto app = std::make_unique<QApplication>(argc, argv);
    // The names are set before the database path is asked for, as Qt derives per-user locations
    // from them.
    QApplication::setOrganizationName(org_name);
    QApplication::setOrganizationDomain(org_domain);
    QApplication::setApplicationName(app_name);
    QApplication::setApplicationVersion(version);
    // An installed build keeps the working database in the user's data
    // folder, which is named after the application.
    Settings::DB_PATH = GetBaseNames().working_database_path();
#if defined(Q_OS_LINUX)
    // `create` returns null when the style is not available, and the default style then stays.
    // QApplication takes ownership of the style.
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Cleanlooks")))
        QApplication::setStyle(style);
#endif
    const QFont font = chooseDefaultFont();
    if (override_default_font) {
        // A font given in pixels has no point size of its own: take the one
        // it comes out at.
        const int points = font.pointSize() > 0 ? font.pointSize() : QFontInfo(font).pointSize();
        // With a family of Arial at 10 points this gives " * {font-family: 'Arial';font-size:
        // 10pt;}", which applies to every widget.
        app->setStyleSheet(
            QStringLiteral(" * {")
            + QStringLiteral("font-family: '%1';font-size: %2pt;").arg(font.family()).arg(points)
            + QStringLiteral("}"));
    }

    // Opened before the window exists, since the window's constructor takes the connection.
    WorkingDatabase::Opened opened = WorkingDatabase::open(Settings::DB_PATH);
    if (opened.inUse) {
        // A second window would rebuild the tables under the first one.
        QMessageBox::warning(nullptr, app_name,
                             QStringLiteral("%1 is already running with the working database:\n%2"
                                            "\n\nUse the open window, or close it and start "
                                            "%1 again.")
                                 .arg(app_name, QDir::toNativeSeparators(Settings::DB_PATH)));
        return {std::move(app), nullptr};
    }
    // Declared after `app`, so on any way out the window is destroyed first: widgets must not
    // outlive the QApplication.
    std::unique_ptr<Window> window;
    try {
        if (opened)
            window = std::make_unique<Window>(std::move(opened.value));
    } catch (const SqliteError &e) {
        // The constructor's error takes the place of the one from opening, so the message below
        // serves both failures.
        opened.error = e.text();
    }
    if (!window) {
        // Nothing works without the shared connection: say where it failed.
        QMessageBox::critical(nullptr, app_name,
                              QStringLiteral("The working database could not be opened or created:"
                                             "\n%1\n\n%2")
                                  .arg(Settings::DB_PATH, opened.error));
        return {std::move(app), nullptr};
    }

    // The window is already usable here, so an exception is only printed and the window is still
    // returned.
    try {
        window->setCopyright(releaseYear);
        window->setReleaseDate(QStringLiteral("%1, %2").arg(releaseDate, releaseYear));
        window->setInitialDescription(description);
        window->setWindowIcon(QIcon(window->getBaseNames.get_resource_path(icon_resource)));
        window->setWindowTitle(app_name);
        window->show();
    } catch (const std::exception &e) {
        InternalError::print(QString::fromStdString(e.what()));
    }
    // The pair destroys its members in reverse, window before application, so this order matters.
    return {std::move(app), std::move(window)};
}

// Answers --version and --help before the application object exists, so
// that neither needs a display; every other argument goes to the toolkit.
bool answeredFromCommandLine(int argc, char **argv)
{
    // Starts at 1 to pass over the program's name. The first match decides: "--help --version"
    // prints only the help.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("lexoria %s\n", LEXORIA_VERSION);
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: lexoria [QT_OPTION]...\n"
                        "Opens Lexoria's window, a lexical profiler for texts and graded word "
                        "lists.\n\n"
                        "  --version  shows the version and exits\n"
                        "  --help     shows this help and exits\n\n"
                        "Other options are Qt's own (for example -platform offscreen).\n"
                        "See lexoria(1) and lexoria-batch(1).\n");
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (answeredFromCommandLine(argc, argv))
        return 0;
    // The release date is set with the version, in the build.
    const QDate released = QDate::fromString(QStringLiteral(LEXORIA_RELEASE_DATE), Qt::ISODate);
    // The C locale keeps the month name in English whatever the user's language: 2024-03-05 gives
    // "March 5" and "2024", which setupMain joins as "March 5, 2024".
    auto [app, window] = setupMain<App::MainWindow>(
        argc, argv, QStringLiteral("Quillmark"), QStringLiteral("quillmark.org"),
        QStringLiteral("Lexoria"), QStringLiteral("icons/Lexoria.png"),
        QStringLiteral(LEXORIA_VERSION), QLocale::c().toString(released, QStringLiteral("MMMM d")),
        QString::number(released.year()),
        QStringLiteral("This application generates a lexical profile of target texts."));
    // Exit status 2 covers both a database in use and one that could not be opened; 0 is for an
    // answered option.
    if (!window)
        return 2;
    QApplication::setAttribute(Qt::AA_DisableWindowContextHelpButton);
    return app->exec();
}
