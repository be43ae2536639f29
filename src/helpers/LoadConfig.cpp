// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoadConfig.h"

#include "IniFile.h"
#include "Settings.h"
#include "SettingsStore.h"
#include "helper_GetBaseNames.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

namespace {

// Carries settings between INI files and the Settings store, guided by the table Settings::keys(),
// where each key's encoding decides how its text is read and written. load_config() reads the
// chosen file through read_into_store() and read_key(); if that fails it tries the default file,
// and after that the built-in values. A list file that is missing is no failure: its setting is
// emptied and named in a warning. write_config() goes the other way, so its encodings have to
// match those of read_key().
QString stripQuotes(const QString &value)
{
    int start = 0;
    int end = value.size();
    // Strips every quote at either end, not just one pair. Stopping where start and end meet makes
    // a value of nothing but quotes empty.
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
    // "C:\\a" in quotes is valid JSON and gives C:\a. "C:\a" in quotes is not, as JSON has no \a
    // escape, so only its quotes go and the result is the same.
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
    // No value is distinct from false, so that read_key() can report a misspelt word instead of
    // switching the setting off.
    return std::nullopt;
}

std::optional<int> toInt(const QString &value)
{
    const QString v = value.trimmed();
    int i = 0;
    if (i < v.size() && (v.at(i) == QLatin1Char('+') || v.at(i) == QLatin1Char('-')))
        ++i;
    // Catches an empty text as well as a lone sign.
    if (i == v.size())
        return std::nullopt;
    for (int j = i; j < v.size(); ++j) {
        if (v.at(j) < QLatin1Char('0') || v.at(j) > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    // Only the range is still open here: "+5" gives 5, while "99999999999" does not fit an int and
    // gives no value.
    const int result = v.toInt(&ok);
    return ok ? std::optional<int>(result) : std::nullopt;
}

QString resourcePath(const QString &relative)
{
    return GetBaseNames().get_resource_path(relative);
}

// An empty path falls back to the resource file; a path to nothing means
// none, and is noted under key.
QString existingOrNone(const QString &path, const QString &fallback, const QString &key,
                       QList<LoadConfig::MissingList> &missing)
{
    const QString chosen = path.isEmpty() ? resourcePath(fallback) : path;
    const QFileInfo info(chosen);
    // The fallback is tested like a path from the file, so a resource file that is missing is
    // noted as well.
    if (info.exists() && !info.isDir())
        return chosen;
    missing.append({key, chosen,
                    info.exists() ? QStringLiteral("is a folder, not a list file")
                                  : QStringLiteral("does not exist")});
    return QString();
}

} // namespace

LoadConfig::LoadConfig(const QString &config_file, QObject *parent)
    : QObject(parent)
    , default_config_file(resourcePath(QStringLiteral("config_default.ini")))
{
    // The parameter hides the member of the same name, hence this->. default_config_file is
    // already set by the initializer list.
    this->config_file = config_file.isEmpty() ? default_config_file : config_file;
}

QStringList LoadConfig::folder_files(const QString &folder)
{
    QStringList files;
    // Qt would take an empty path for the current directory and list its files.
    if (folder.isEmpty())
        return files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // The filters above let hidden and system entries through, so names with a leading dot are
        // dropped here, and isFile() drops devices and broken links. Subfolders are not entered,
        // and the files come in no particular order.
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
    // Each key goes into the store as soon as it is read, so a failure midway leaves the earlier
    // ones changed. load_config() relies on the default file or restore_built_in_values() to
    // overwrite them.
    for (const Settings::KeyInfo &key : Settings::keys()) {
        const Outcome set = read_key(ini, key, missing);
        if (!set)
            return set;
    }

    // A master or ignore list kept in the level lists' folder is that list
    // only: the folder's other files are the level lists.
    const auto sameFile = [](const QString &a, const QString &b) {
        // An empty b means that no such list is set and must match nothing. Canonical paths catch
        // one file reached through a link or through "..".
        return !b.isEmpty()
            && (a == b || QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath());
    };
    // Has to follow the loop, because the level lists, the master list and the ignore list must
    // all be set by then, whatever their order in the table.
    Settings::LEVEL_LISTS.erase(
        std::remove_if(Settings::LEVEL_LISTS.begin(), Settings::LEVEL_LISTS.end(),
                       [&](const QString &list) {
                           return sameFile(list, Settings::MASTER_LIST)
                               || sameFile(list, Settings::IGNORE_LIST_PATH);
                       }),
        Settings::LEVEL_LISTS.end());
    return missing;
}

Outcome LoadConfig::read_key(const IniReader &ini, const Settings::KeyInfo &key,
                             QList<MissingList> &missing)
{
    using Settings::Encoding;
    // A Fixed key is written by write_config() but not read back, so editing it in a file has no
    // effect.
    if (key.encoding == Encoding::None || key.encoding == Encoding::Fixed)
        return Outcome();
    const QString name = QLatin1String(key.name);
    const Result<QString> text = ini.value(name);
    // An absent key is a failure as well, so a settings file must hold every key that is read.
    // This also means that a default file read without failure overwrites all that a failed file
    // left behind.
    if (!text)
        return text;
    switch (key.encoding) {
    case Encoding::None:
    case Encoding::Fixed:
        break;
    case Encoding::Text:
        Settings::setValue(key.key, stripQuotes(text.value));
        break;
    case Encoding::WholeNumber: {
        const std::optional<int> number = toInt(text.value);
        // The value is cut to 80 characters to keep the message short.
        if (!number)
            return Outcome(QStringLiteral("The value \"%1\" of %2 is not a whole number.")
                               .arg(text.value.left(80), name));
        Settings::setValue(key.key, *number);
        break;
    }
    case Encoding::Boolean: {
        const std::optional<bool> flag = toBool(text.value);
        if (!flag)
            return Outcome(
                QStringLiteral("The value \"%1\" of %2 is not a boolean; write true or false.")
                    .arg(text.value.left(80), name));
        Settings::setValue(key.key, *flag);
        break;
    }
    case Encoding::Folder: {
        QString folder = pathValue(text.value);
        if (folder.isEmpty())
            folder = resourcePath(QLatin1String(key.fallback));
        Settings::setValue(key.key, folder);
        // The files found replace the whole list stored under the key that this folder fills; a
        // folder that does not exist leaves that list empty.
        if (key.fills)
            Settings::setValue(*key.fills, folder_files(folder));
        const QFileInfo info(folder);
        // Unlike a missing list file, a missing folder keeps its path in the store and is only
        // noted, and that only for keys that ask for it.
        if (key.reportMissing && !info.isDir())
            missing.append({name.toLower(), folder,
                            info.exists() ? QStringLiteral("is not a folder")
                                          : QStringLiteral("does not exist")});
        break;
    }
    case Encoding::ListFile:
        Settings::setValue(key.key,
                           existingOrNone(pathValue(text.value), QLatin1String(key.fallback),
                                          name.toLower(), missing));
        break;
    case Encoding::WordSet: {
        // Quotes around the whole array are removed first. Those of its elements are not touched,
        // as they stand inside the brackets.
        const Result<QStringList> words = IniJson::decodeStringArray(stripQuotes(text.value));
        if (!words)
            return Outcome(QStringLiteral("%1: %2").arg(name, words.error));
        Settings::setValue(key.key, QSet<QString>(words.value.cbegin(), words.value.cend()));
        break;
    }
    }
    return Outcome();
}

void LoadConfig::restore_built_in_values()
{
    // Only the keys a settings file sets; the rest of the store stays.
    const Settings::Keys keys = read_keys();
    for (const Settings::Key key : keys)
        Settings::setValue(key, Settings::defaultValue(key));
}

// Has to skip the same encodings as read_key(); otherwise restore_built_in_values() would reset
// settings that no file sets, or leave some from a half-read file. The lists that folders fill
// belong here, since reading a folder sets them too.
Settings::Keys LoadConfig::read_keys()
{
    Settings::Keys keys;
    for (const Settings::KeyInfo &key : Settings::keys()) {
        if (key.encoding == Settings::Encoding::None || key.encoding == Settings::Encoding::Fixed)
            continue;
        keys.insert(key.key);
        if (key.fills)
            keys.insert(*key.fills);
    }
    return keys;
}

void LoadConfig::load_config()
{
    // Whatever the file and the fallbacks set is one change of the store.
    const SettingsStore::Change change;
    const Result<QList<MissingList>> read = read_into_store(config_file);
    // Success includes the case of missing lists: the file's other settings stand, and one warning
    // names every list that was dropped.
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

    // Absolute paths are compared so that a default file which has just failed is recognised under
    // another spelling and not read again.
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
        // The first error has already been shown, so the second warning gives the default file's
        // own.
        error = fallback.error;
    }
    restore_built_in_values();
    emit signalWarning(QStringLiteral("The default settings file could not be loaded, so the "
                                      "built-in settings are used instead. See the error below.\n")
                       + error);
}

Outcome write_config(const QString &path, bool show_levels, int default_tab)
{
    using Settings::Encoding;
    using Settings::Key;
    // The highlight mode and the tab are the window's, not the store's.
    const QHash<Key, Settings::Value> fromWindow {{Key::SHOW_LEVELS, show_levels},
                                                  {Key::DEFAULT_TAB, default_tab}};
    IniWriter writer;
    for (const Settings::KeyInfo &key : Settings::keys()) {
        // A key in fromWindow takes its value from there; all others come from the store.
        const Settings::Value value = fromWindow.value(key.key, Settings::value(key.key));
        QString text;
        // std::get throws if a value's type does not fit its encoding, so each table entry needs a
        // matching pair, such as Boolean with a bool.
        switch (key.encoding) {
        case Encoding::None:
            // Continues the loop over the keys, so a key without an encoding gets no line in the
            // file.
            continue;
        case Encoding::Text:
            text = std::get<QString>(value);
            break;
        case Encoding::WholeNumber:
            text = QString::number(std::get<int>(value));
            break;
        case Encoding::Boolean:
            text = std::get<bool>(value) ? QStringLiteral("true") : QStringLiteral("false");
            break;
        case Encoding::Folder:
        case Encoding::ListFile:
            text = IniJson::encodeString(std::get<QString>(value));
            break;
        case Encoding::WordSet: {
            QStringList words = std::get<QSet<QString>>(value).values();
            // A QSet has no fixed order; sorting makes equal sets give the same text each time.
            std::sort(words.begin(), words.end());
            text = IniJson::encodeStringArray(words);
            break;
        }
        case Encoding::Fixed:
            // Takes the built-in value and ignores whatever the store holds for this key.
            text = IniJson::encodeString(std::get<QString>(key.defaultValue()));
            break;
        }
        // Every value is literal text: each "%" is written doubled and reads back as one.
        const Outcome set
            = writer.setValue(QLatin1String(key.name), IniWriter::escapePercent(text));
        // Nothing has been written at this point, so a refused value leaves the file at path as it
        // was.
        if (!set)
            return set;
    }
    return writer.writeFile(path);
}
