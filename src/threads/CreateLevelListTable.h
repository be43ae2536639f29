// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "EngineObject.h"
#include "ListFileReader.h"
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

    void start();
    QStringList get_level_list_types();
    std::optional<Rows> get_level_list_groups();

    void create_master_mappings();
    void create_db_level_lists_table();
    void add_level_list_to_db(int level_list_id, const QString &level_list_path);
    void add_ignore_list_to_level_lists_table();

signals:
    void signalWarning(const QString &text);

private:
    // Warnings found while the table's transaction is open go out after it
    // ends, so that no message box waits with the database locked.
    void warn(const QString &text);

    MasterList m_master;
    QStringList m_pendingWarnings;
    bool m_deferWarnings = false;
};
