// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Outcome.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>

class SqliteConnection;
class Statement;

namespace CorpusTables {
class Counts;
}

// The per-text tables a run keeps in place of the whole profile: each text's
// tokens are counted by form, headword and level as soon as it is profiled,
// and its profile rows may then go. The corpus tables are made from these
// (CorpusTables), in this run or, from the files of several runs, by any SQL
// engine (scripts/merge-sql).
//   texts       one row per text: file_no (its place in the one order of
//               texts, NaturalOrder), order_no (the order it was profiled
//               in, which is file_no's), name, path, its row of "Input
//               File Stats", and the SHA-256 of its file in a shard (NULL
//               elsewhere, where nothing compares it)
//   text_levels tokens per text and level
//   forms       tokens per text, form, headword and level, with the place of
//               the first of them in the text
//   levels      every level: its kind (list, ignore, off), list name and the
//               list's counts of "Level List Stats"
namespace ShardTables {

// The tables' names, which are also their files' names without ".tsv".
QStringList names();

// Drops and creates the tables.
void create(SqliteConnection &db);

// One text's tokens of one form, headword and level, and the place of the
// first of them in the text (its row after the text's leading row).
struct Form
{
    QByteArray type;
    std::optional<QByteArray> headword;
    std::optional<qint64> level;
    qint64 firstPos = 0;
    qint64 freq = 0;
    int nextOfType = -1; // the text's next form of the same type
};

// Counts the texts one after another into the tables, with its statements
// prepared once for all of them. Given `counts`, a text's counts by form go
// there instead of into `forms`.
class TextCounter
{
public:
    explicit TextCounter(SqliteConnection &db, CorpusTables::Counts *counts = nullptr);
    ~TextCounter();
    TextCounter(const TextCounter &) = delete;
    TextCounter &operator=(const TextCounter &) = delete;

    // Where the next text's rows of `profile` will begin.
    qint64 lastRow();
    // The rows of `profile` after `afterRowid` are those of one text, the
    // last one profiled (none for a text that could not be read).
    void add(qint64 afterRowid, int fileNo, int orderNo, const QString &name, const QString &path);

    // The same for rows read elsewhere: begin(), then row() for each of the
    // text's token rows in its order (`place` counting them on), then end().
    // The texts given may borrow their bytes: they are copied when kept.
    void begin();
    void row(qint64 place, const QByteArray &type, const std::optional<QByteArray> &pos,
             const std::optional<QByteArray> &headword, std::optional<qint64> level);
    void end(int fileNo, int orderNo, const QString &name, const QString &path);
    // From now on the texts given to row() own their bytes (none borrows
    // them) and stay as they are: they are shared where kept, not copied.
    void shareTexts() { m_shareTexts = true; }

private:
    std::unique_ptr<Statement> m_last;
    std::unique_ptr<Statement> m_rows;
    std::unique_ptr<Statement> m_text;
    std::unique_ptr<Statement> m_levels;
    std::unique_ptr<Statement> m_forms;
    CorpusTables::Counts *m_counts;
    // One text's forms in the order of their first tokens, and the first
    // form of each type; kept to spare allocations.
    QVector<Form> m_textForms;
    QHash<QByteArray, int> m_formsOfType;
    // Tokens by level, a missing level first as SQL sorts it.
    QMap<qint64, qint64> m_tokensByLevel;
    QSet<QByteArray> m_posTags;
    qint64 m_tokens = 0;
    bool m_shareTexts = false;
};

// The levels of the lists loaded now.
void addLevels(SqliteConnection &db);

// Writes every table as TABLE.tsv into `folder`, a header line first, row by
// row. Returns an empty text or the path and the system's reason.
Outcome writeTsv(SqliteConnection &db, const QString &folder);

} // namespace ShardTables
