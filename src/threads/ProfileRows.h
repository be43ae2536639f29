// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Levels.h"
#include "SqliteConnection.h"
#include "Tokenizer.h"

#include <QBitArray>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>
#include <vector>

// The `level_lists` row a token takes, in the forms its row is bound in.
struct ListMatch
{
    QVariant pos;
    QByteArray posUtf8;
    QByteArray headword; // UTF-8
    qint64 listId;
};

// Every form of `level_lists` (under the key NOCASE compares it by) and the
// row it takes: among equal forms the row inserted last, so that later lists
// and the ignore words win.
using LevelLookup = QHash<QString, ListMatch>;

// The lookup for the lists as they are now; texts of a corpus are profiled
// one after the other against the same lists, so it is read once for them.
std::shared_ptr<const LevelLookup> levelLookup(SqliteConnection &db);

// One row of `profile` as a text gives it, before it is stored.
struct TextRow
{
    qint64 offset = 0; // `file_offset`: 0 for the leading row, then k for token k
    Tokenizer::Span token {0, 0}; // empty in the leading row
    Tokenizer::Span separator {0, 0}; // the text from the token up to the next one
    QString lower; // the token in lower case
    const ListMatch *match = nullptr; // the token's entry in the lookup, if it has one
    std::optional<qint64> level;
};

// The rows of one text in order, found as they are asked for, so that a
// rendering gets its first rows at once. Row k holds token k and the text up
// to token k+1; row 0 holds the text before the first token. Joined, the
// rows' tokens and separators give the text back.
class ProfileRowSource
{
public:
    // The tokenizer, the text and the lookup must outlive the source.
    // `offList` is the level of a token in no list (the column's default).
    ProfileRowSource(const Tokenizer &tokenizer, const QString &text, const LevelLookup &lookup,
                     std::optional<qint64> offList)
        : m_text(text)
        , m_lookup(lookup)
        , m_offList(offList)
        , m_matches(tokenizer.matches(text))
        , m_more(m_matches.next(m_following))
    { }

    // The next row into `row`; false after the last.
    bool next(TextRow &row)
    {
        // The token after the row is looked for only now, as the row is asked for.
        if (m_offset > 0) {
            if (!m_more)
                return false;
            m_token = m_following;
            m_more = m_matches.next(m_following);
        }
        row.offset = m_offset++;
        row.token = m_token;
        const int separatorStart = m_token.start + m_token.length;
        row.separator
            = {separatorStart, (m_more ? m_following.start : m_text.size()) - separatorStart};
        row.lower = QString(m_text.constData() + m_token.start, m_token.length).toLower();
        const auto match = m_lookup.constFind(row.lower);
        row.match = match != m_lookup.constEnd() ? &match.value() : nullptr;
        row.level = row.offset == 0 ? std::optional<qint64>(LevelScheme::leadingRow)
            : row.match             ? std::optional<qint64>(row.match->listId)
                                    : m_offList;
        return true;
    }

    // After the last row: the tokenizer gave up on the text (its match
    // limit), and the rest of the text after tokensEnd() has no tokens.
    bool gaveUp() const { return m_matches.gaveUp(); }
    // Where the last token found so far ends.
    int tokensEnd() const { return m_token.start + m_token.length; }

private:
    const QString &m_text;
    const LevelLookup &m_lookup;
    const std::optional<qint64> m_offList;
    Tokenizer::Matches m_matches;
    Tokenizer::Span m_token {0, 0};
    Tokenizer::Span m_following {};
    bool m_more;
    qint64 m_offset = 0;
};

// Stores the rows of one text in `profile`, inside the caller's transaction,
// and keeps account of them. The caller has deleted the text's old rows.
//
// The rows are stored many to a statement: one INSERT of 64 rows costs a
// fraction of 64 single ones (the statement's start and end, the search for
// the table's last rowid). So a row is stored a little after it is given,
// and `stored` is told of it then; every row given is stored or skipped by
// finish(). Such a statement is INSERT OR FAIL: a row refused ends it, the
// rows before stay, and SQLite keeps no statement journal for it (inside a
// savepoint, as in the batch, that journal went to a temporary file). The
// rows from the refused one on are then stored one by one, as every row was
// once, so that exactly the rows refused alone are skipped, and the others
// take the rowids they would have had anyway.
class ProfileRowWriter
{
public:
    // The text must outlive the writer; the rows given are rows of it.
    ProfileRowWriter(SqliteConnection &db, const Transaction &tx, const QVariant &fileId,
                     const QString &text);

    // Takes a row to store; `stored(row)` is called for each row once it is
    // stored, in order. A row that SQLite refuses is skipped: its error goes
    // to the standard output and the next rows are still written, unless the
    // refusal took the transaction with it (the rows after it would each be
    // stored on their own beside the old ones, which the rollback brought
    // back); then the error is thrown.
    template <typename Stored> void write(const TextRow &row, Stored &&stored)
    {
        // The bytes of the rows held must stay where they are until stored.
        if (m_utf8Slices && !m_utf8.covers(row.separator.start + row.separator.length))
            flush(stored);
        hold(row);
        if (m_held.size() == groupSizes[0])
            flush(stored);
    }

    // Stores the rows still held, then tells the connection where the rows
    // written lie; before the commit.
    template <typename Stored> void finish(Stored &&stored)
    {
        flush(stored);
        recordRange();
    }

    qint64 written() const { return m_written; }
    qint64 skipped() const { return m_skipped; }
    // The error of the first row skipped.
    QString firstError() const { return m_firstError; }

private:
    // The statements' sizes, largest first; the last stores one row.
    static constexpr int groupSizes[] = {64, 8, 1};
    static constexpr int groupKinds = int(sizeof(groupSizes) / sizeof(groupSizes[0]));

    // A text value as it is bound: UTF-8 bytes or UTF-16 characters that
    // live until the row is stored, or none.
    struct Text
    {
        const void *data = nullptr;
        int size = 0; // bytes, or characters in UTF-16
        enum class Form { None, Utf8, Utf16 } form = Form::None;
    };
    // A row's values. Most tokens are lower case already, and most
    // headwords are the lower-case token: a `lower` of none is the token
    // itself, a `headword` of none the lower-case form, and only what
    // differs is bound (see insertSql); a `pos` of none is NULL.
    struct HeldRow
    {
        TextRow row; // keeps the lower-case form alive
        Text token, lower, pos, headword, separator;
    };

    template <typename Stored> void flush(Stored &stored)
    {
        const int held = m_held.size();
        storeHeld();
        for (int i = 0; i < held; ++i) {
            if (m_heldStored.testBit(i))
                stored(m_held.at(i).row);
        }
        m_held.clear();
    }

    void hold(const TextRow &row);
    void holdUtf8Slices(HeldRow &held);
    void holdUtf16(HeldRow &held);
    // Stores the rows held, marking in m_heldStored those stored.
    void storeHeld();
    // Stores rows [first, first + count) of those held with the statement of
    // that many rows; returns how many of them, from the first on, it stored.
    int storeGroup(Statement &insert, int first, int count);
    void storeOne(int index);
    // Binds the values that differ from the token of row `k` of a statement
    // of many rows, all of whose values were cleared.
    void bindGroupRow(Statement &insert, int k, const HeldRow &held);
    void bindText(Statement &insert, int index, const Text &text);
    // Rows [first, first + count) of those held are stored, the last with `lastRowid`.
    void noteStored(int first, int count, qint64 lastRowid);
    // The largest rowid in `profile`.
    qint64 tableLastRowid();
    void recordRange();

    // The UTF-8 form of stretches of a text, for stretches that only move
    // on. It is made a window at a time, so that a large text is not held
    // twice. The text has no lone surrogates, so a pair is four bytes.
    class Utf8Window
    {
    public:
        explicit Utf8Window(const QString &text)
            : m_text(reinterpret_cast<const ushort *>(text.constData()))
            , m_size(text.size())
        { }
        // Whether the window holds the text up to `end` now.
        bool covers(int end) const { return end <= m_last; }
        // The bytes of [start, end) stay where they are until a later call
        // asks for more than the window holds.
        void cover(int start, int end);
        // The bytes from a covered position on; positions only grow.
        const char *at(int position)
        {
            for (; m_position < position; ++m_position) {
                const ushort c = m_text[m_position];
                m_offset += c < 0x80            ? 1
                    : c < 0x800                 ? 2
                    : QChar::isHighSurrogate(c) ? 4
                    : QChar::isLowSurrogate(c)  ? 0
                                                : 3;
            }
            return m_bytes.constData() + m_offset;
        }

    private:
        static constexpr int windowSize = 1 << 20;
        const ushort *m_text;
        const int m_size;
        QByteArray m_bytes;
        int m_last = 0;
        int m_position = 0;
        qsizetype m_offset = 0;
    };

    SqliteConnection &m_db;
    const Transaction &m_tx;
    const QVariant m_fileId;
    const QChar *m_text;
    // One statement per size in groupSizes.
    std::vector<std::unique_ptr<Statement>> m_inserts;
    // The rows' text is bound as slices of the whole text in UTF-8, which
    // spares SQLite a conversion per value; a text with broken surrogate
    // pairs is bound as it is, so that it is stored exactly as before.
    const bool m_utf8Slices;
    Utf8Window m_utf8;
    QVector<HeldRow> m_held;
    QBitArray m_heldStored;
    // The largest rowid in `profile` after the rows stored so far, once asked.
    std::optional<qint64> m_tableLast;
    qint64 m_written = 0;
    qint64 m_skipped = 0;
    QString m_firstError;
    SqliteConnection::RowRange m_range {0, -1};
};
