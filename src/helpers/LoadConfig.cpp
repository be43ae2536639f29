// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoadConfig.h"

#include "IniFile.h"
#include "Settings.h"
#include "helper_GetBaseNames.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

namespace {

QString stripQuotes(const QString &value)
{
    int start = 0;
    int end = value.size();
    while (start < end && value.at(start) == QLatin1Char('"'))
        ++start;
    while (end > start && value.at(end - 1) == QLatin1Char('"'))
        --end;
    return value.mid(start, end - start);
}

// Values the writer wrote as JSON strings are decoded, so that escaped
// characters come back; hand-written unquoted or non-JSON values keep their
// text with any quotes at both ends removed.
QString pathValue(const QString &value)
{
    return IniJson::decodeString(value).value_or(stripQuotes(value));
}

std::optional<bool> toBool(const QString &value)
{
    const QString v = value.toLower();
    if (v == QLatin1String("1") || v == QLatin1String("yes") || v == QLatin1String("true")
        || v == QLatin1String("on"))
        return true;
    if (v == QLatin1String("0") || v == QLatin1String("no") || v == QLatin1String("false")
        || v == QLatin1String("off"))
        return false;
    return std::nullopt;
}

std::optional<int> toInt(const QString &value)
{
    const QString v = value.trimmed();
    int i = 0;
    if (i < v.size() && (v.at(i) == QLatin1Char('+') || v.at(i) == QLatin1Char('-')))
        ++i;
    if (i == v.size())
        return std::nullopt;
    for (int j = i; j < v.size(); ++j) {
        if (v.at(j) < QLatin1Char('0') || v.at(j) > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const int result = v.toInt(&ok);
    return ok ? std::optional<int>(result) : std::nullopt;
}

// One key's value from the reader, with interpolation, or the reason there is none.
Result<bool> booleanOf(const IniReader &ini, const char *key)
{
    const Result<QString> text = ini.value(QLatin1String(key));
    if (!text)
        return text;
    if (const std::optional<bool> flag = toBool(text.value))
        return *flag;
    return Outcome(QStringLiteral("The value \"%1\" of %2 is not a boolean; write True or False.")
                       .arg(text.value.left(80), QLatin1String(key)));
}

Result<int> integerOf(const IniReader &ini, const char *key)
{
    const Result<QString> text = ini.value(QLatin1String(key));
    if (!text)
        return text;
    if (const std::optional<int> number = toInt(text.value))
        return *number;
    return Outcome(QStringLiteral("The value \"%1\" of %2 is not a whole number.")
                       .arg(text.value.left(80), QLatin1String(key)));
}

QString resourcePath(const QString &relative)
{
    return GetBaseNames().get_resource_path(relative);
}

// An empty path falls back to the resource file; a path to nothing means
// none, and is noted under key.
QString existingOrNone(const QString &path, const QString &fallback, const char *key,
                       QList<LoadConfig::MissingList> &missing)
{
    const QString chosen = path.isEmpty() ? resourcePath(fallback) : path;
    const QFileInfo info(chosen);
    if (info.exists() && !info.isDir())
        return chosen;
    missing.append({QLatin1String(key), chosen,
                    info.exists() ? QStringLiteral("is a folder, not a list file")
                                  : QStringLiteral("does not exist")});
    return QString();
}

} // namespace

LoadConfig::LoadConfig(const QString &config_file, QObject *parent)
    : QObject(parent)
    , default_config_file(resourcePath(QStringLiteral("config_default.ini")))
{
    this->config_file = config_file.isEmpty() ? default_config_file : config_file;
}

QStringList LoadConfig::folder_files(const QString &folder)
{
    QStringList files;
    if (folder.isEmpty())
        return files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.fileName().startsWith(QLatin1Char('.')) && info.isFile())
            files << QDir(folder).filePath(info.fileName());
    }
    return files;
}

Result<QList<LoadConfig::MissingList>> LoadConfig::read_into_store(const QString &path)
{
    IniReader ini;
    const Outcome read = ini.readFile(path);
    if (!read)
        return read;
    QList<MissingList> missing;

    const Result<QString> fontName = ini.value(QStringLiteral("SYSTEM_FONT_NAME"));
    if (!fontName)
        return fontName;
    Settings::SYSTEM_FONT_NAME = stripQuotes(fontName.value);
    const Result<int> fontSize = integerOf(ini, "SYSTEM_FONT_SIZE");
    if (!fontSize)
        return fontSize;
    Settings::SYSTEM_FONT_SIZE = fontSize.value;
    const Result<QString> tokens = ini.value(QStringLiteral("TOKEN_DEFINITION"));
    if (!tokens)
        return tokens;
    Settings::TOKEN_DEFINITION = stripQuotes(tokens.value);
    const Result<bool> ignoreCase = booleanOf(ini, "IGNORE_CASE");
    if (!ignoreCase)
        return ignoreCase;
    Settings::IGNORE_CASE = ignoreCase.value;

    const Result<QString> targets = ini.value(QStringLiteral("TARGET_FILES_FOLDER"));
    if (!targets)
        return targets;
    Settings::TARGET_FILES_FOLDER = pathValue(targets.value);
    if (Settings::TARGET_FILES_FOLDER.isEmpty())
        Settings::TARGET_FILES_FOLDER = resourcePath(QStringLiteral("lists/tar_files"));
    Settings::TARGET_FILES_PATHS = folder_files(Settings::TARGET_FILES_FOLDER);

    const Result<QString> lists = ini.value(QStringLiteral("LEVEL_LISTS_FOLDER"));
    if (!lists)
        return lists;
    Settings::LEVEL_LISTS_FOLDER = pathValue(lists.value);
    if (Settings::LEVEL_LISTS_FOLDER.isEmpty())
        Settings::LEVEL_LISTS_FOLDER = resourcePath(QStringLiteral("lists/ref_lists"));
    Settings::LEVEL_LISTS = folder_files(Settings::LEVEL_LISTS_FOLDER);
    const QFileInfo listsFolder(Settings::LEVEL_LISTS_FOLDER);
    if (!listsFolder.isDir())
        missing.append({QStringLiteral("level_lists_folder"), Settings::LEVEL_LISTS_FOLDER,
                        listsFolder.exists() ? QStringLiteral("is not a folder")
                                             : QStringLiteral("does not exist")});

    const Result<QString> ignoreList = ini.value(QStringLiteral("IGNORE_LIST_PATH"));
    if (!ignoreList)
        return ignoreList;
    Settings::IGNORE_LIST_PATH
        = existingOrNone(pathValue(ignoreList.value), QStringLiteral("lists/ignore_list.txt"),
                         "ignore_list_path", missing);

    const Result<QString> extrasText = ini.value(QStringLiteral("IGNORE_LIST_EXTRAS"));
    if (!extrasText)
        return extrasText;
    const Result<QStringList> extras = IniJson::decodeStringArray(stripQuotes(extrasText.value));
    if (!extras)
        return Outcome(QStringLiteral("IGNORE_LIST_EXTRAS: %1").arg(extras.error));
    Settings::IGNORE_LIST_EXTRAS = QSet<QString>(extras.value.cbegin(), extras.value.cend());

    const Result<QString> master = ini.value(QStringLiteral("MASTER_LIST"));
    if (!master)
        return master;
    Settings::MASTER_LIST = existingOrNone(
        pathValue(master.value), QStringLiteral("lists/master_list.txt"), "master_list", missing);

    // A master or ignore list kept in the level lists' folder is that list
    // only: the folder's other files are the level lists.
    const auto sameFile = [](const QString &a, const QString &b) {
        return !b.isEmpty()
            && (a == b || QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath());
    };
    Settings::LEVEL_LISTS.erase(
        std::remove_if(Settings::LEVEL_LISTS.begin(), Settings::LEVEL_LISTS.end(),
                       [&](const QString &list) {
                           return sameFile(list, Settings::MASTER_LIST)
                               || sameFile(list, Settings::IGNORE_LIST_PATH);
                       }),
        Settings::LEVEL_LISTS.end());

    const Result<bool> showLevels = booleanOf(ini, "SHOW_LEVELS");
    if (!showLevels)
        return showLevels;
    Settings::SHOW_LEVELS = showLevels.value;
    const Result<int> tab = integerOf(ini, "DEFAULT_TAB");
    if (!tab)
        return tab;
    Settings::DEFAULT_TAB = tab.value;
    return missing;
}

void LoadConfig::restore_built_in_values()
{
    // Only the keys a settings file sets; the rest of the store stays.
    const QString dbPath = Settings::DB_PATH;
    const QSet<QString> ignoreSet = Settings::IGNORE_LIST;
    const QString tessel = Settings::TESSEL_FORMAT;
    const Settings::LevelColorPairs colors = Settings::level_color_pairs;
    const std::optional<int> row = Settings::DEFAULT_SETTING_ROW;
    Settings::restoreDefaults();
    Settings::DB_PATH = dbPath;
    Settings::IGNORE_LIST = ignoreSet;
    Settings::TESSEL_FORMAT = tessel;
    Settings::level_color_pairs = colors;
    Settings::DEFAULT_SETTING_ROW = row;
}

void LoadConfig::load_config()
{
    const Result<QList<MissingList>> read = read_into_store(config_file);
    if (read) {
        if (read.value.isEmpty())
            return;
        QStringList lines;
        for (const MissingList &m : read.value)
            lines << QStringLiteral("%1: %2 %3")
                         .arg(m.key, QDir::toNativeSeparators(m.path), m.reason);
        emit signalWarning(QStringLiteral("The settings file names lists that are not there, so "
                                          "they are not used. Choose them again in the settings "
                                          "or correct the file:\n")
                           + lines.join(QLatin1Char('\n')));
        return;
    }

    const bool isDefault = QFileInfo(config_file).absoluteFilePath()
        == QFileInfo(default_config_file).absoluteFilePath();
    QString error = read.error;
    if (!isDefault) {
        emit signalWarning(QStringLiteral("The settings file could not be loaded. The default "
                                          "settings will be used instead. See the error below.\n")
                           + error);
        const Outcome fallback = read_into_store(default_config_file);
        if (fallback)
            return;
        error = fallback.error;
    }
    restore_built_in_values();
    emit signalWarning(QStringLiteral("The default settings file could not be loaded, so the "
                                      "built-in settings are used instead. See the error below.\n")
                       + error);
}

Outcome write_config(const QString &path, bool show_levels, int default_tab)
{
    QStringList extras = Settings::IGNORE_LIST_EXTRAS.values();
    std::sort(extras.begin(), extras.end());
    const QList<QPair<QString, QString>> values {
        {QStringLiteral("SYSTEM_FONT_NAME"), Settings::SYSTEM_FONT_NAME},
        {QStringLiteral("SYSTEM_FONT_SIZE"), QString::number(Settings::SYSTEM_FONT_SIZE)},
        {QStringLiteral("TOKEN_DEFINITION"), Settings::TOKEN_DEFINITION},
        {QStringLiteral("IGNORE_CASE"),
         Settings::IGNORE_CASE ? QStringLiteral("True") : QStringLiteral("False")},
        {QStringLiteral("TARGET_FILES_FOLDER"),
         IniJson::encodeString(Settings::TARGET_FILES_FOLDER)},
        {QStringLiteral("LEVEL_LISTS_FOLDER"), IniJson::encodeString(Settings::LEVEL_LISTS_FOLDER)},
        {QStringLiteral("IGNORE_LIST_PATH"), IniJson::encodeString(Settings::IGNORE_LIST_PATH)},
        {QStringLiteral("IGNORE_LIST_EXTRAS"), IniJson::encodeStringArray(extras)},
        {QStringLiteral("MASTER_LIST"), IniJson::encodeString(Settings::MASTER_LIST)},
        {QStringLiteral("SHOW_LEVELS"),
         show_levels ? QStringLiteral("true") : QStringLiteral("false")},
        {QStringLiteral("DEFAULT_TAB"), QString::number(default_tab)},
        {QStringLiteral("TESSEL_FORMAT"), IniJson::encodeString(QStringLiteral("auto"))},
    };
    IniWriter writer;
    for (const auto &value : values) {
        // Every value is literal text: each "%" is written doubled and reads back as one.
        const Outcome set = writer.setValue(value.first, IniWriter::escapePercent(value.second));
        if (!set)
            return set;
    }
    return writer.writeFile(path);
}
