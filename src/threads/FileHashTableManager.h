// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "EngineObject.h"
#include "SqliteConnection.h"

#include <QHash>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

// The registry of profiled files, `file_ids`.
class FileHashTableManager : public EngineObject
{
    Q_OBJECT
public:
    using EngineObject::EngineObject;

    // The pseudo path of the editor's own text; it is its own id.
    static QString viewerInlineData() { return QStringLiteral("viewer_inline_data"); }

    // The id of a path for this run: a 64-bit hash of the path, moved on to
    // the next free value should two paths ever hash alike.
    static QVariant idForPath(const QString &path);
    // Lets tests force hash collisions.
    static void setHashFunction(std::function<qint64(const QString &)> hash);

    void initialize_table();
    void start();
    QHash<QString, QVariant> add_values_to_db();
    QVariant add_value_to_db(const QString &path);
    // No value for a path not registered, or when the registry is not made
    // yet (that error text goes to the standard output); other database
    // errors are thrown.
    std::optional<QVariant> get_existing_file_id(const QString &path);
    std::optional<QVariant> get_file_id(const QString &path);
    Rows get_file_file_id_pairs();
    void delete_entries(const QStringList &paths);

signals:
    void signalWarning(const QString &text);

private:
    void createTable();
};
