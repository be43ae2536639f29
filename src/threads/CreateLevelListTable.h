// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "EngineObject.h"
#include "ListFileReader.h"
#include "Outcome.h"
#include "SqliteConnection.h"

#include <QStringList>
#include <optional>

// Rebuilds `level_lists`: every form of every level list (widened by the
// master list), then the words of the ignore set.
class CreateLevelListTable : public EngineObject
{
    Q_OBJECT
public:
    using EngineObject::EngineObject;

    // Warns of each list that cannot be read: a level list keeps its level
    // and stays empty, a master list widens no families. A caller on this
    // thread takes the warnings from the outcome; they are also emitted, for
    // an owner that runs the rebuild on a worker thread.
    Outcome start();
    QStringList get_level_list_types();
    std::optional<Rows> get_level_list_groups();

    Outcome create_master_mappings();
    void create_db_level_lists_table();
    Outcome add_level_list_to_db(int level_list_id, const QString &level_list_path);
    void add_ignore_list_to_level_lists_table();

signals:
    // For a rebuild on a worker thread; see start.
    void signalWarning(const QString &text);

private:
    MasterList m_master;
};
