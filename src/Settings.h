// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// The process-wide settings store; nothing is saved unless a settings file
// is written on the user's command. The window writes it on the GUI thread.
// The profile writer also reads it (the case setting, the token definition)
// on the thread that writes a text, so the window refuses to change the
// settings while a text is written; the batch program reads it on its main
// thread.
namespace Settings {

using LevelColorPairs = QList<QPair<int, QString>>;

QString defaultResourcePath(const QString &relative);
// A file the program writes on its own: see GetBaseNames::get_user_data_path.
QString defaultUserDataPath(const QString &relative);
QStringList defaultLevelLists();
LevelColorPairs defaultLevelColorPairs();

inline QString DB_PATH = defaultUserDataPath(QStringLiteral("database.db"));
inline QString TOKEN_DEFINITION = QStringLiteral("[\\p{L}]+");
inline bool IGNORE_CASE = true;
inline QString TARGET_FILES_FOLDER;
inline QStringList TARGET_FILES_PATHS;
inline QString LEVEL_LISTS_FOLDER;
inline QStringList LEVEL_LISTS = defaultLevelLists();
inline QString MASTER_LIST = defaultResourcePath(QStringLiteral("lists/master_list.txt"));
inline QString IGNORE_LIST_PATH = defaultResourcePath(QStringLiteral("lists/ignore_list.txt"));
inline QSet<QString> IGNORE_LIST_EXTRAS;
inline QSet<QString> IGNORE_LIST;
inline QString TESSEL_FORMAT = QStringLiteral("auto");
inline bool SHOW_LEVELS = false;
inline int DEFAULT_TAB = 0;
inline LevelColorPairs level_color_pairs = defaultLevelColorPairs();
inline QString SYSTEM_FONT_NAME = QStringLiteral("Calibri");
inline int SYSTEM_FONT_SIZE = 12;
inline std::optional<int> DEFAULT_SETTING_ROW;

// Puts every key back to its built-in default.
void restoreDefaults();

} // namespace Settings
