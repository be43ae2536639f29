// SPDX-License-Identifier: GPL-3.0-or-later
#include "CreateLevelListTable.h"

#include "Levels.h"
#include "helper_TextFile.h"

#include <QMap>
#include <algorithm>
#include <utility>

// Builds `level_lists` from the level list files and the ignored words, and reads it back as a
// flat list of types or grouped into families. start() loads the master list first, because
// add_level_list_to_db() widens each list's families from it, and creates the table before
// anything is inserted. A list's position in the settings is its `list_id`, and the ignored words
// take the number after the last list. Files that can't be read become warnings and the rebuild
// goes on. Both readers rely on rowid order, so the order of insertion shows in their results.
CreateLevelListTable::CreateLevelListTable(SqliteConnection &db, ProfileSettings settings,
                                           QObject *parent)
    : EngineObject(db, parent)
    , m_settings(std::move(settings))
{ }

Outcome CreateLevelListTable::start()
{
    Report report(this);
    // All lists or none: a full disk midway leaves the previous table whole.
    Transaction tx(m_db);
    Outcome outcome = create_master_mappings();
    create_db_level_lists_table();
    const QStringList &lists = m_settings.levelLists();
    // The index is stored as `list_id`, so the order of the lists in the settings decides their
    // levels.
    for (int i = 0; i < lists.size(); ++i)
        outcome.warnings << add_level_list_to_db(i, lists.at(i)).warnings;
    add_ignore_list_to_level_lists_table();
    tx.commit();
    // An owner that runs the rebuild on a worker thread gets no return
    // value; it hears of the warnings, before signalFinished, through this.
    for (const QString &warning : qAsConst(outcome.warnings))
        emit signalWarning(warning);
    return outcome;
}

Outcome CreateLevelListTable::create_master_mappings()
{
    Outcome outcome;
    // Cleared before any early return, so that a second run with no master list, or one that can't
    // be read, doesn't widen with the families of the run before.
    m_master.clear();
    const QString &master = m_settings.masterList();
    // Having no master list is a normal setting and gives no warning; the lists are then stored as
    // parsed.
    if (master.isEmpty())
        return outcome;
    const Result<QString> text = TextFile::readUtf8File(master);
    if (!text) {
        outcome.warnings << QStringLiteral("The master list \"%1\" could not be read and widens "
                                           "no families.\n%2")
                                .arg(master, text.error);
        return outcome;
    }
    m_master = ListFileReader::parseMasterList(text.value);
    return outcome;
}

// `pos` may be NULL and both inserts in this class leave it so; the remaining columns must have a
// value. The inserts go by position, so a change in the column order here has to be made in them
// too.
void CreateLevelListTable::create_db_level_lists_table()
{
    Transaction tx(m_db);
    m_db.exec(QStringLiteral("DROP TABLE IF EXISTS level_lists"));
    m_db.exec(QStringLiteral("CREATE TABLE level_lists (type TEXT NOT NULL, pos TEXT, "
                             "headword TEXT NOT NULL, list_id INTEGER NOT NULL, "
                             "list_name TEXT NOT NULL, list_path TEXT NOT NULL)"));
    tx.commit();
}

Outcome CreateLevelListTable::add_level_list_to_db(int level_list_id,
                                                   const QString &level_list_path)
{
    Outcome outcome;
    const Result<QString> text = TextFile::readUtf8File(level_list_path);
    if (!text) {
        // The list keeps its level number so that levels stay aligned with the colours.
        outcome.warnings << QStringLiteral("The level list \"%1\" could not be read; level %2 "
                                           "stays empty.\n%3")
                                .arg(level_list_path)
                                .arg(LevelScheme::shown(level_list_id))
                                .arg(text.error);
        return outcome;
    }
    FormMap forms = ListFileReader::parseLevelList(text.value, m_settings.ignoreCase());
    if (!m_master.isEmpty())
        forms = ListFileReader::widen(forms, m_master);

    const QString listName = TextFile::stem(level_list_path);
    Transaction tx(m_db);
    // Six columns but five placeholders: `pos` is a literal NULL, so binding 2 is the headword and
    // binding 3 the list number.
    Statement insert(m_db, QStringLiteral("INSERT INTO level_lists VALUES (?, NULL, ?, ?, ?, ?)"));
    for (const QString &form : forms.forms()) {
        insert.bindText(1, form);
        insert.bindText(2, forms.headword(form));
        insert.bindInt64(3, level_list_id);
        insert.bindText(4, listName);
        insert.bindText(5, level_list_path);
        insert.step();
        insert.reset();
    }
    tx.commit();
    return outcome;
}

// Stores each ignored word as its own headword, so that get_level_list_groups() gives it a family
// with one member. The fixed name stands in for both the list name and the path, as these words
// come from the settings and not from a level list file.
void CreateLevelListTable::add_ignore_list_to_level_lists_table()
{
    const QString ignoreName = QStringLiteral("ignore_list");
    // The set has no order; sorting keeps the table the same from run to run.
    QStringList words = m_settings.ignoreList().values();
    std::sort(words.begin(), words.end());
    Transaction tx(m_db);
    Statement insert(m_db, QStringLiteral("INSERT INTO level_lists VALUES (?, NULL, ?, ?, ?, ?)"));
    for (const QString &word : words) {
        insert.bindText(1, word);
        insert.bindText(2, word);
        // One past the last list's index: with three lists numbered 0 to 2, the ignored words get
        // 3; with no lists they get 0.
        insert.bindInt64(3, m_settings.levelLists().size());
        insert.bindText(4, ignoreName);
        insert.bindText(5, ignoreName);
        insert.step();
        insert.reset();
    }
    tx.commit();
}

// Gives the types in insertion order, repeats included: a type found in two lists appears twice. A
// missing table gives an empty list, the same as an empty table.
QStringList CreateLevelListTable::get_level_list_types(SqliteConnection &db)
{
    QStringList types;
    if (!db.tableExists(QStringLiteral("level_lists")))
        return types;
    Statement st(db, QStringLiteral("SELECT type FROM level_lists ORDER BY rowid"));
    while (st.step())
        types.append(st.columnText(0));
    return types;
}

// Gathers the rows into one family per list and headword, then sorts the families and turns each
// into a row. There is no value both when the table is missing and when it is empty.
std::optional<Rows> CreateLevelListTable::get_level_list_groups(SqliteConnection &db)
{
    if (!db.tableExists(QStringLiteral("level_lists")))
        return std::nullopt;

    struct Family
    {
        qint64 listId;
        QString listName;
        QString headword;
        QByteArray headwordUtf8;
        QStringList members;
    };
    // Members keep insertion order, which GROUP_CONCAT does not promise.
    QVector<Family> families;
    // Maps list and headword to a position in `families`; a pointer could dangle when the vector
    // grows. As the list is part of the key, a headword found in two lists makes two families.
    QHash<QPair<qint64, QString>, int> index;
    Statement st(db,
                 QStringLiteral("SELECT type, headword, list_id, list_name FROM level_lists "
                                "ORDER BY rowid"));
    while (st.step()) {
        const qint64 listId = st.columnInt64(2);
        const QString headword = st.columnText(1);
        const auto key = qMakePair(listId, headword);
        auto it = index.find(key);
        // The first row of a family creates it, and later ones only add a member: "walk" and then
        // "walks", both under headword "walk" in list 0, give one family with the members "walk",
        // "walks".
        if (it == index.end()) {
            it = index.insert(key, families.size());
            families.append({listId, st.columnText(3), headword, headword.toUtf8(), {}});
        }
        families[it.value()].members.append(st.columnText(0));
    }
    if (families.isEmpty())
        return std::nullopt;

    // Headwords in ascending binary (UTF-8 byte) order, as SQLite sorts text.
    std::stable_sort(families.begin(), families.end(), [](const Family &a, const Family &b) {
        if (a.listId != b.listId)
            return a.listId < b.listId;
        // Byte order puts capitals before small letters, so "Zoo" comes before "apple".
        return a.headwordUtf8 < b.headwordUtf8;
    });
    // One shared list of column names serves all the rows, instead of a copy for each family.
    const auto names = std::make_shared<const QStringList>(
        QStringList {QStringLiteral("list_id"), QStringLiteral("list_name"),
                     QStringLiteral("headword"), QStringLiteral("members")});
    Rows rows;
    rows.reserve(families.size());
    for (const Family &f : families)
        rows.append(
            Row(names,
                {QVariant(f.listId), f.listName, f.headword, f.members.join(QLatin1Char('\t'))}));
    return rows;
}
