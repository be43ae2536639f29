// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CreateProfileTable.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <optional>

class SqliteConnection;

// The engine as the file profiler sees it: each call makes a fresh engine
// object on the shared connection, with the settings it is given, and
// returns that object's outcome.
class DBManager : public QObject
{
    Q_OBJECT
public:
    explicit DBManager(SqliteConnection &db, QObject *parent = nullptr)
        : QObject(parent)
        , m_db(db)
    { }

    std::optional<int> get_item_level(const ProfileSettings &settings, const QString &item);
    std::optional<int> get_out_list_id();
    ItemStats get_item_stats(const ProfileSettings &settings, const QString &file_path,
                             const QString &file_item);
    Outcome add_file_to_db_profile_table(const ProfileSettings &settings, const QVariant &file_id,
                                         const QString &file_contents,
                                         RenderingStream *stream = nullptr);
    QStringList get_level_list_types();
    Outcome create_level_lists_table(const ProfileSettings &settings);
    void remove_viewer_inline_data();
    QVariant get_user_file_id(const QString &file_path);

signals:
    // Nothing emits it: each call's outcome carries its warnings.
    void signalWarning(const QString &text);

private:
    SqliteConnection &m_db;
};
