// SPDX-License-Identifier: GPL-3.0-or-later
#include "Settings.h"

#include "helper_GetBaseNames.h"

namespace Settings {

QString defaultResourcePath(const QString &relative)
{
    return GetBaseNames().get_resource_path(relative);
}

QString defaultUserDataPath(const QString &relative)
{
    return GetBaseNames().get_user_data_path(relative);
}

QStringList defaultLevelLists()
{
    return {defaultResourcePath(QStringLiteral("lists/ref_lists/1_gsl_1st_1000.txt")),
            defaultResourcePath(QStringLiteral("lists/ref_lists/2_gsl_2nd_1000.txt")),
            defaultResourcePath(QStringLiteral("lists/ref_lists/3_awl_570.txt"))};
}

LevelColorPairs defaultLevelColorPairs()
{
    return {{0, QStringLiteral("red")}, {1, QStringLiteral("blue")}, {2, QStringLiteral("green")}};
}

void restoreDefaults()
{
    DB_PATH = defaultUserDataPath(QStringLiteral("database.db"));
    TOKEN_DEFINITION = QStringLiteral("[\\p{L}]+");
    IGNORE_CASE = true;
    TARGET_FILES_FOLDER.clear();
    TARGET_FILES_PATHS.clear();
    LEVEL_LISTS_FOLDER.clear();
    LEVEL_LISTS = defaultLevelLists();
    MASTER_LIST = defaultResourcePath(QStringLiteral("lists/master_list.txt"));
    IGNORE_LIST_PATH = defaultResourcePath(QStringLiteral("lists/ignore_list.txt"));
    IGNORE_LIST_EXTRAS.clear();
    IGNORE_LIST.clear();
    TESSEL_FORMAT = QStringLiteral("auto");
    SHOW_LEVELS = false;
    DEFAULT_TAB = 0;
    level_color_pairs = defaultLevelColorPairs();
    SYSTEM_FONT_NAME = QStringLiteral("Calibri");
    SYSTEM_FONT_SIZE = 12;
    DEFAULT_SETTING_ROW.reset();
}

} // namespace Settings
