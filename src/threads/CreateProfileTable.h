// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "EngineObject.h"
#include "Outcome.h"
#include "ProfileSettings.h"
#include "SqliteConnection.h"

#include <QHash>
#include <QMap>
#include <QPair>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

struct RenderingStream;

struct CoverageStats
{
    QMap<int, double> coverage; // level -> percentage of the text's tokens
    Rows rows; // level, token, token_count
};

// Counts the rows of one text (those after the leading row) into its
// coverage figures.
class CoverageCounter
{
public:
    // A row's level (none for NULL) and its token as the statistics compare
    // it (lower case when case is ignored).
    void add(const std::optional<qint64> &level, const QString &token);
    // The same for a row whose type is known by a key of its own (an entry
    // of a lookup that lives as long as the counter): a whole book's rows
    // are then counted without hashing a string per row. A type is counted
    // always by its key or always by its text, never both.
    void add(const void *typeKey, const std::optional<qint64> &level, const QString &token);
    CoverageStats result() const;

private:
    int newType(const std::optional<qint64> &level, const QString &token);

    struct Type
    {
        QVariant level;
        QString token;
        qint64 count;
    };
    QVector<Type> m_types;
    QHash<QPair<qint64, QString>, int> m_typeIndex;
    QHash<const void *, int> m_keyIndex;
    qint64 m_total = 0;
};

struct ItemStats
{
    qint64 total_tokens = 0;
    qint64 count = 0;
    std::optional<int> level;
};

// The token table `profile`: one leading row and one row per token of each
// text. A text is written, and the table read, with the settings each call
// is given: those the level tables were built with.
class CreateProfileTable : public EngineObject
{
    Q_OBJECT
public:
    using EngineObject::EngineObject;

    void initialize_table();
    void create_db_profile_table();
    // Fails, with the reason, when the token definition is unusable; the
    // tables are then left as they were. With a stream, the rendering of
    // the rows is handed to it while they are written; it is closed on return.
    // A row that cannot be stored is skipped (its error text goes to the
    // standard output) and the rest are written; the text is then profiled
    // in part, which a warning says, and the stream is not complete.
    Outcome add_file_to_db_profile_table(const ProfileSettings &settings, const QVariant &file_id,
                                         const QString &file_contents,
                                         RenderingStream *stream = nullptr);
    void delete_entry_from_profile_table(const QVariant &file_id);
    void delete_entries(const QStringList &paths);
    // A word as the settings compare it: lower case when they ignore case.
    std::optional<int> get_item_level(const ProfileSettings &settings, const QString &item);
    ItemStats get_item_stats(const ProfileSettings &settings, const QString &file_path,
                             const QString &file_item);
    CoverageStats get_coverage_stats(const ProfileSettings &settings, const QString &file_path);

signals:
    // Nothing emits it: a call's outcome carries its warnings.
    void signalWarning(const QVariant &warning);
    void signalResults(const QVariant &results);

private:
    static QString tokenColumn(const ProfileSettings &settings);
    std::optional<qint64> levelDefault();
    // Deletes a text's rows, inside the caller's transaction.
    void deleteTextRows(const QVariant &file_id);
};
