// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SqliteConnection.h"

#include <QByteArray>
#include <QHash>
#include <QVariant>
#include <QVector>
#include <memory>

// Every row of `profile` read in one pass, with the texts of the rows turned
// into small numbers: the statistics count in memory what a GROUP BY per
// table would sort on disk.
class ProfileScan
{
public:
    static constexpr int none = -1;

    struct Entry
    {
        int form; // `token_lc`, as a number of form()
        int headword; // `headword`, a number of headword(), or none for NULL
        int pos; // `pos`, a number of its own, or none for NULL
        bool hasLevel;
        qint64 level;
        int file; // `file_id`, as a number of fileId()
        qint64 fileOffset;
    };

    // The rows as they are now, or as lent by a Shared scan meanwhile.
    static std::shared_ptr<const ProfileScan> of(SqliteConnection &db);

    // Lends one reading of the rows to every ProfileScan::of on the
    // connection while it lives: the builders of one update read the table
    // once. The rows must not change meanwhile. Inside another Shared, the
    // reading already lent goes on serving.
    class Shared
    {
    public:
        explicit Shared(SqliteConnection &db);

    private:
        SqliteConnection::Lending<const ProfileScan> m_lending;
    };

    // In the table's order.
    const QVector<Entry> &entries() const { return m_entries; }
    const QByteArray &form(int i) const { return m_forms.texts.at(i); }
    const QByteArray &headword(int i) const { return m_headwords.texts.at(i); }
    const QByteArray &pos(int i) const { return m_posTags.texts.at(i); }
    int formCount() const { return m_forms.texts.size(); }
    int headwordCount() const { return m_headwords.texts.size(); }
    int posCount() const { return m_posTags.texts.size(); }
    int fileCount() const { return m_fileIds.size(); }
    // Whether each text's rows come in one run, as profiling writes them:
    // then "not seen in this text yet" needs only a mark per number.
    bool textsTogether() const { return m_textsTogether; }
    // The `file_id` a file number stands for: an integer, or the editor's
    // pseudo path, which is its own id.
    QVariant fileId(int file) const { return m_fileIds.at(file); }
    // The number of a `file_id` value, or none when no row has it.
    int fileNumber(const QVariant &id) const { return m_files.numbers.value(idKey(id), none); }

private:
    explicit ProfileScan(SqliteConnection &db);

    struct Interned
    {
        QHash<QByteArray, int> numbers;
        QVector<QByteArray> texts;
        int number(const char *data, int bytes);
    };
    QVector<Entry> m_entries;
    Interned m_forms;
    Interned m_headwords;
    Interned m_posTags;
    Interned m_files;
    QVector<QVariant> m_fileIds;
    bool m_textsTogether = true;

    // Values of different storage classes never compare equal in SQL.
    static QByteArray idKey(const QVariant &id);
};

// The key under which SQLite's NOCASE collation compares a text: ASCII
// letters folded, every other byte as it is.
QByteArray nocaseKey(const QByteArray &utf8);
