// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Outcome.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <QVector>

// Reads back a file that TableExport's TSV writer (or a shard's) wrote: cells
// split by tabs, rows by line breaks, and a cell that holds a tab, a line
// break or a double quote in double quotes with each inner quote doubled.
// Reads the file a piece at a time, so that a table larger than memory can
// be read, and hashes the bytes it reads, so that what was read can be
// checked against a checksum taken when the file was written.
class TsvReader
{
public:
    explicit TsvReader(const QString &path);
    TsvReader(const TsvReader &) = delete;
    TsvReader &operator=(const TsvReader &) = delete;

    // The next row's cells, as UTF-8 bytes. An empty line, such as the one
    // that ends the writer's files, is no row. False at the end of the file
    // or on a failure, which outcome() then holds.
    bool next(QVector<QByteArray> &cells);
    // How the reading went so far: failed (the path and what went wrong)
    // once next() has met a failure. A reader pulled row by row says so
    // once, at its end, rather than in a value with each row.
    Outcome outcome() const { return Outcome(m_error); }
    // The line the last row began on, counted from 1.
    qint64 line() const { return m_rowLine; }
    // The SHA-256 of the bytes read, in hexadecimal: the file's once next()
    // has returned false without an error.
    QByteArray sha256() const { return m_hash.result().toHex(); }
    // Reads the rest of the file into sha256() without parsing it, after
    // next() has failed, so that the bytes can still be compared.
    void skipRest();
    // The open file's descriptor, -1 when it could not be opened.
    int handle() const { return m_file.handle(); }

private:
    // The next byte without taking it; -1 at the end or on a failure.
    int peek();
    void fail(const QString &reason);

    QFile m_file;
    QCryptographicHash m_hash {QCryptographicHash::Sha256};
    QByteArray m_buffer;
    int m_pos = 0;
    bool m_atEnd = false;
    qint64 m_line = 1;
    qint64 m_rowLine = 0;
    QString m_error;
};
