// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "EngineObject.h"
#include "SqliteConnection.h"

#include <QMap>
#include <QStringList>
#include <QVariant>
#include <optional>

struct CoverageStats
{
    QMap<int, double> coverage; // level -> percentage of the text's tokens
    Rows rows;                  // level, token, token_count
};

struct ItemStats
{
    qint64 total_tokens = 0;
    qint64 count = 0;
    std::optional<int> level;
};

// The token table `profile`: one leading row and one row per token of each text.
class CreateProfileTable : public EngineObject
{
    Q_OBJECT
public:
    using EngineObject::EngineObject;

    void initialize_table();
    void create_db_profile_table();
    // Returns false (after a warning) when the token definition is unusable;
    // the tables are then left as they were.
    bool add_file_to_db_profile_table(const QVariant &file_id, const QString &file_contents);
    void delete_entry_from_profile_table(const QVariant &file_id);
    void delete_entries(const QStringList &paths);
    std::optional<int> get_item_level(const QString &item);
    ItemStats get_item_stats(const QString &file_path, const QString &file_item);
    CoverageStats get_coverage_stats(const QString &file_path);

signals:
    void signalWarning(const QVariant &warning);
    void signalResults(const QVariant &results);

private:
    QString tokenColumn() const;
    std::optional<qint64> levelDefault();
};
