// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Outcome.h"

#include <QString>
#include <QVector>
#include <QtGlobal>
#include <functional>
#include <memory>

class QFile;

// The rows of a long file, one per key (a type or headword) and text, kept
// on disk in the order they come and read back in the file's order: by the
// key's place in its list, then by file_no. However large the corpus, memory
// holds one slice of the rows at a time: the rows are dealt out into a file
// per slice of the places, then each slice is put in order in memory, in
// time that grows with the rows and not faster.
class LongRows
{
public:
    struct Row
    {
        quint32 key;
        quint32 fileNo;
        quint32 freq; // one text's tokens of one key
    };

    // `sliceRows`: the rows a slice holds, unless one key alone has more.
    explicit LongRows(qint64 sliceRows = qint64(1) << 22);
    ~LongRows();
    LongRows(const LongRows &) = delete;
    LongRows &operator=(const LongRows &) = delete;

    // Keys are numbered from 0, each key at most once per text.
    void add(quint32 key, quint32 fileNo, quint32 freq);
    // The first failure to store the rows, or an empty text; add() does
    // nothing after one.
    Outcome error() const { return m_error; }

    // Gives `visit` every row, ordered by placeOf[key], then by file_no,
    // once: the rows are gone after. Stops early when `visit` returns false.
    // Returns an empty text, or the reason the rows could not be stored or
    // read back.
    Outcome forEach(const QVector<int> &placeOf,
                    const std::function<bool(int place, const Row &row)> &visit);

private:
    bool flush();

    qint64 m_sliceRows;
    std::unique_ptr<QFile> m_file;
    QVector<Row> m_buffer;
    QVector<qint64> m_rowsOf; // by key
    QString m_error;
};
