// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>
#include <variant>

// The process-wide settings store; nothing is saved unless a settings file
// is written on the user's command. The window reads and writes it on the
// GUI thread, the batch program on its main thread, and no other thread
// touches it: the engine is given the settings a figure depends on as one
// value made from the store (ProfileSettings::fromStore), and work on
// another thread holds the copy it was started with.
// Every key is described once, in the table keys(): its variable, its
// default, how a settings file holds it and whether it changes a figure.
// restoreDefaults, the settings files and the statistics stamp and shard
// manifest go through that table, so a key added there reaches them all.
namespace Settings {

using LevelColorPairs = QList<QPair<int, QString>>;

// The keys, named as their variables below.
enum class Key {
    DB_PATH,
    TOKEN_DEFINITION,
    IGNORE_CASE,
    TARGET_FILES_FOLDER,
    TARGET_FILES_PATHS,
    LEVEL_LISTS_FOLDER,
    LEVEL_LISTS,
    MASTER_LIST,
    IGNORE_LIST_PATH,
    IGNORE_LIST_EXTRAS,
    IGNORE_LIST,
    TESSEL_FORMAT,
    SHOW_LEVELS,
    DEFAULT_TAB,
    level_color_pairs,
    SYSTEM_FONT_NAME,
    SYSTEM_FONT_SIZE,
    DEFAULT_SETTING_ROW,
};
using Keys = QSet<Key>;

inline uint qHash(Key key, uint seed = 0)
{
    return ::qHash(static_cast<int>(key), seed);
}

// The value of any key, and where a key's value lives.
using Value = std::variant<bool, int, std::optional<int>, QString, QStringList, QSet<QString>,
                           LevelColorPairs>;
using Variable = std::variant<bool *, int *, std::optional<int> *, QString *, QStringList *,
                              QSet<QString> *, LevelColorPairs *>;

// How a settings file holds a key, written and read.
enum class Encoding {
    None, // not in settings files
    Text, // written unchanged; read with double quotes at both ends removed
    WholeNumber,
    Boolean, // written true or false; read in the forms a settings file allows
    // A JSON string naming a folder; an empty one reads as `fallback`.
    // Reading also puts the folder's files into the key `fills`.
    Folder,
    // A JSON string naming a list file; an empty one reads as `fallback`,
    // one naming nothing as none.
    ListFile,
    WordSet, // a JSON array of texts, sorted
    Fixed, // always its default, as a JSON string; never read
};

// How a key that changes a figure is recorded beside the figures: in the
// statistics stamp, in a shard's manifest, and in the user's words when it
// changed since. Keys with the same words are one change to the user.
struct Figure
{
    int order; // the stamp's and the manifest's order of keys
    const char *stampName;
    const char *manifestName;
    bool negatedInManifest; // the manifest says yes where the value is false
    const char *inWords;
};

struct KeyInfo
{
    Key key;
    const char *name; // the key and its variable; a settings file's key in lower case
    Variable variable;
    Value (*defaultValue)();
    Encoding encoding = Encoding::None;
    const char *fallback = nullptr; // Folder and ListFile: a resource path
    std::optional<Key> fills {}; // Folder: the key of the folder's files
    bool reportMissing = false; // a path that names nothing is reported
    std::optional<Figure> figure {}; // the key changes a figure
};

// Every key, in the order a settings file holds them; the keys no file
// holds come last.
const QVector<KeyInfo> &keys();
const KeyInfo &info(Key key);
Value value(Key key);
void setValue(Key key, const Value &value);
Value defaultValue(Key key);
// The keys that change a figure, in the stamp's and the manifest's order.
QVector<Key> figureKeys();
bool changesFigures(const Keys &keys);

template <typename T> T initial(Key key)
{
    return std::get<T>(defaultValue(key));
}

QString defaultResourcePath(const QString &relative);
// A file the program writes on its own: see GetBaseNames::get_user_data_path.
QString defaultUserDataPath(const QString &relative);
QStringList defaultLevelLists();
LevelColorPairs defaultLevelColorPairs();

inline QString DB_PATH = initial<QString>(Key::DB_PATH);
inline QString TOKEN_DEFINITION = initial<QString>(Key::TOKEN_DEFINITION);
inline bool IGNORE_CASE = initial<bool>(Key::IGNORE_CASE);
inline QString TARGET_FILES_FOLDER = initial<QString>(Key::TARGET_FILES_FOLDER);
inline QStringList TARGET_FILES_PATHS = initial<QStringList>(Key::TARGET_FILES_PATHS);
inline QString LEVEL_LISTS_FOLDER = initial<QString>(Key::LEVEL_LISTS_FOLDER);
inline QStringList LEVEL_LISTS = initial<QStringList>(Key::LEVEL_LISTS);
inline QString MASTER_LIST = initial<QString>(Key::MASTER_LIST);
inline QString IGNORE_LIST_PATH = initial<QString>(Key::IGNORE_LIST_PATH);
inline QSet<QString> IGNORE_LIST_EXTRAS = initial<QSet<QString>>(Key::IGNORE_LIST_EXTRAS);
inline QSet<QString> IGNORE_LIST = initial<QSet<QString>>(Key::IGNORE_LIST);
inline QString TESSEL_FORMAT = initial<QString>(Key::TESSEL_FORMAT);
inline bool SHOW_LEVELS = initial<bool>(Key::SHOW_LEVELS);
inline int DEFAULT_TAB = initial<int>(Key::DEFAULT_TAB);
inline LevelColorPairs level_color_pairs = initial<LevelColorPairs>(Key::level_color_pairs);
inline QString SYSTEM_FONT_NAME = initial<QString>(Key::SYSTEM_FONT_NAME);
inline int SYSTEM_FONT_SIZE = initial<int>(Key::SYSTEM_FONT_SIZE);
inline std::optional<int> DEFAULT_SETTING_ROW
    = initial<std::optional<int>>(Key::DEFAULT_SETTING_ROW);

// Puts every key back to its built-in default, as one change of the store.
void restoreDefaults();

} // namespace Settings
