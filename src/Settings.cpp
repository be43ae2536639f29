// SPDX-License-Identifier: GPL-3.0-or-later
#include "Settings.h"

#include "SettingsStore.h"
#include "helper_GetBaseNames.h"

#include <algorithm>
#include <type_traits>

namespace Settings {

// An absolute path is not built here: GetBaseNames turns the relative name into the place where
// the program's resource files lie.
QString defaultResourcePath(const QString &relative)
{
    return GetBaseNames().get_resource_path(relative);
}

QString defaultUserDataPath(const QString &relative)
{
    return GetBaseNames().get_user_data_path(relative);
}

// There are three lists, as many as the pairs of defaultLevelColorPairs, and their order is part
// of the default value: a reordered list compares as different, so a Change would report
// LEVEL_LISTS.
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

// The enumerator, the name and the variable of a key, spelt once.
#define LEXORIA_KEY(k) Key::k, #k, &k

// The variables in Settings.h are initialised through initial(), which calls this while statics
// are still being set up, so the table is a function-local static. A row holds the variable's
// address and a function for its default, never a value read from the variable, which may not be
// constructed yet. The order of the rows matters too: settings files follow it, and SettingsStore
// matches its snapshot to it by position.
const QVector<KeyInfo> &keys()
{
    // Built on first use: the variables' own initial values come from here.
    static const QVector<KeyInfo> table {
        {LEXORIA_KEY(SYSTEM_FONT_NAME), [] { return Value(QStringLiteral("Calibri")); },
         Encoding::Text},
        {LEXORIA_KEY(SYSTEM_FONT_SIZE), [] { return Value(12); }, Encoding::WholeNumber},
        {LEXORIA_KEY(TOKEN_DEFINITION), [] { return Value(QStringLiteral("[\\p{L}]+")); },
         Encoding::Text, nullptr, std::nullopt, false,
         Figure {6, "token_definition", "token_definition", false, "the token definition"}},
        {LEXORIA_KEY(IGNORE_CASE), [] { return Value(true); }, Encoding::Boolean, nullptr,
         std::nullopt, false,
         Figure {5, "ignore_case", "case_sensitive", true, "the case setting"}},
        {LEXORIA_KEY(TARGET_FILES_FOLDER), [] { return Value(QString()); }, Encoding::Folder,
         "lists/tar_files", Key::TARGET_FILES_PATHS},
        {LEXORIA_KEY(LEVEL_LISTS_FOLDER), [] { return Value(QString()); }, Encoding::Folder,
         "lists/ref_lists", Key::LEVEL_LISTS, true},
        {LEXORIA_KEY(IGNORE_LIST_PATH),
         [] { return Value(defaultResourcePath(QStringLiteral("lists/ignore_list.txt"))); },
         Encoding::ListFile, "lists/ignore_list.txt", std::nullopt, true,
         Figure {3, "ignore_list", "ignore_list", false, "the ignore words"}},
        {LEXORIA_KEY(IGNORE_LIST_EXTRAS), [] { return Value(QSet<QString>()); }, Encoding::WordSet,
         nullptr, std::nullopt, false,
         Figure {4, "ignore_words", "ignore_list_extras", false, "the ignore words"}},
        {LEXORIA_KEY(MASTER_LIST),
         [] { return Value(defaultResourcePath(QStringLiteral("lists/master_list.txt"))); },
         Encoding::ListFile, "lists/master_list.txt", std::nullopt, true,
         Figure {2, "master_list", "master_list", false, "the level lists"}},
        {LEXORIA_KEY(SHOW_LEVELS), [] { return Value(false); }, Encoding::Boolean},
        {LEXORIA_KEY(DEFAULT_TAB), [] { return Value(0); }, Encoding::WholeNumber},
        {LEXORIA_KEY(TESSEL_FORMAT), [] { return Value(QStringLiteral("auto")); }, Encoding::Fixed},

        {LEXORIA_KEY(DB_PATH),
         [] { return Value(defaultUserDataPath(QStringLiteral("database.db"))); }},
        {LEXORIA_KEY(TARGET_FILES_PATHS), [] { return Value(QStringList()); }},
        {LEXORIA_KEY(LEVEL_LISTS), [] { return Value(defaultLevelLists()); }, Encoding::None,
         nullptr, std::nullopt, false,
         Figure {1, "level_lists", "level_lists", false, "the level lists"}},
        {LEXORIA_KEY(IGNORE_LIST), [] { return Value(QSet<QString>()); }},
        {LEXORIA_KEY(level_color_pairs), [] { return Value(defaultLevelColorPairs()); }},
        {LEXORIA_KEY(DEFAULT_SETTING_ROW), [] { return Value(std::optional<int>()); }},
    };
    return table;
}

#undef LEXORIA_KEY

// Every enumerator of Key needs a row in keys(). The search is linear, and the assertion that the
// row was found is compiled out when QT_NO_DEBUG is defined, so a new key and its row must be
// added together. The reference stays valid, since the table is static.
const KeyInfo &info(Key key)
{
    const QVector<KeyInfo> &all = keys();
    const auto found = std::find_if(all.cbegin(), all.cend(),
                                    [key](const KeyInfo &row) { return row.key == key; });
    Q_ASSERT(found != all.cend());
    return *found;
}

// Visits the pointer of the key's row and copies what it points at, so the result does not follow
// later assignments.
Value value(Key key)
{
    return std::visit([](auto *variable) { return Value(*variable); }, info(key).variable);
}

// The Value must hold exactly the variable's type, as nothing is converted: an int given for
// IGNORE_CASE makes std::get throw std::bad_variant_access. The assignment itself tells nobody;
// listeners hear of it only if it is made inside a SettingsStore::Change.
void setValue(Key key, const Value &value)
{
    std::visit(
        [&value](auto *variable) {
            *variable = std::get<std::remove_pointer_t<decltype(variable)>>(value);
        },
        info(key).variable);
}

Value defaultValue(Key key)
{
    return info(key).defaultValue();
}

// Collects pointers to the rows that have a figure and sorts those, which leaves the table's own
// order alone. TOKEN_DEFINITION comes before LEVEL_LISTS in the table, but their orders 6 and 1
// put LEVEL_LISTS first and TOKEN_DEFINITION last here. Two keys must not share an order, since
// std::sort does not keep equal elements in place.
QVector<Key> figureKeys()
{
    QVector<const KeyInfo *> rows;
    for (const KeyInfo &row : keys()) {
        if (row.figure)
            rows << &row;
    }
    std::sort(rows.begin(), rows.end(), [](const KeyInfo *a, const KeyInfo *b) {
        return a->figure->order < b->figure->order;
    });
    QVector<Key> figures;
    for (const KeyInfo *row : rows)
        figures << row->key;
    return figures;
}

// False for an empty set. Only the key's own row counts: LEVEL_LISTS_FOLDER alone gives false,
// while LEVEL_LISTS, which that folder fills, gives true.
bool changesFigures(const Keys &changed)
{
    return std::any_of(changed.cbegin(), changed.cend(),
                       [](Key key) { return info(key).figure.has_value(); });
}

void restoreDefaults()
{
    // Must stay a named object ahead of the loop: it takes the old values now and reports the
    // differences when the function returns.
    const SettingsStore::Change change;
    for (const KeyInfo &row : keys())
        setValue(row.key, row.defaultValue());
}

} // namespace Settings
