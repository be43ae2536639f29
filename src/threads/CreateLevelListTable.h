// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "EngineObject.h"
#include "ListFileReader.h"
#include "Outcome.h"
#include "ProfileSettings.h"
#include "SqliteConnection.h"

#include <QStringList>
#include <optional>

// Rebuilds `level_lists` from the settings it is given: every form of every
// level list (widened by the master list), in their case setting, then their
// ignore words.
class CreateLevelListTable : public EngineObject
{
    Q_OBJECT
public:
    CreateLevelListTable(SqliteConnection &db, ProfileSettings settings, QObject *parent = nullptr);

    // Warns of each list that cannot be read: a level list keeps its level
    // and stays empty, a master list widens no families. A caller on this
    // thread takes the warnings from the outcome; they are also emitted, for
    // an owner that runs the rebuild on a worker thread.
    Outcome start();

    // What `level_lists` holds now, whatever it was built from.
    static QStringList get_level_list_types(SqliteConnection &db);
    static std::optional<Rows> get_level_list_groups(SqliteConnection &db);

    Outcome create_master_mappings();
    void create_db_level_lists_table();
    Outcome add_level_list_to_db(int level_list_id, const QString &level_list_path);
    void add_ignore_list_to_level_lists_table();

signals:
    // For a rebuild on a worker thread; see start.
    void signalWarning(const QString &text);

private:
    const ProfileSettings m_settings;
    MasterList m_master;
};
