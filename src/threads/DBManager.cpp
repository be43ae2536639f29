// SPDX-License-Identifier: GPL-3.0-or-later
#include "DBManager.h"

#include "CreateLevelColorsTable.h"
#include "CreateLevelListTable.h"
#include "FileHashTableManager.h"

// Forwards the file profiler's requests to short-lived engine objects, so the connection behind
// m_db is the only state the calls share. Settings travel with each request, and results come
// straight from the table classes. Only removing the viewer's own text and looking up a user
// file's id combine several steps here.
std::optional<int> DBManager::get_item_level(const ProfileSettings &settings, const QString &item)
{
    return CreateProfileTable(m_db).get_item_level(settings, item);
}

std::optional<int> DBManager::get_out_list_id()
{
    return CreateLevelColorsTable(m_db).get_out_list_id();
}

ItemStats DBManager::get_item_stats(const ProfileSettings &settings, const QString &file_path,
                                    const QString &file_item)
{
    return CreateProfileTable(m_db).get_item_stats(settings, file_path, file_item);
}

Outcome DBManager::add_file_to_db_profile_table(const ProfileSettings &settings,
                                                const QVariant &file_id,
                                                const QString &file_contents,
                                                RenderingStream *stream)
{
    return CreateProfileTable(m_db).add_file_to_db_profile_table(settings, file_id, file_contents,
                                                                 stream);
}

QStringList DBManager::get_level_list_types()
{
    return CreateLevelListTable::get_level_list_types(m_db);
}

Outcome DBManager::create_level_lists_table(const ProfileSettings &settings)
{
    return CreateLevelListTable(m_db, settings).start();
}

void DBManager::remove_viewer_inline_data()
{
    const QStringList inline_data {FileHashTableManager::viewerInlineData()};
    // The registry row goes last: if deleting the profile rows throws, the path is still
    // registered.
    CreateProfileTable(m_db).delete_entries(inline_data);
    FileHashTableManager(m_db).delete_entries(inline_data);
}

QVariant DBManager::get_user_file_id(const QString &file_path)
{
    FileHashTableManager registry(m_db);
    // Asking first keeps a path to one row, because add_value_to_db inserts without checking. A
    // registered path therefore gets the id stored in the database, not a newly computed one.
    if (const auto id = registry.get_existing_file_id(file_path))
        return *id;
    return registry.add_value_to_db(file_path);
}
