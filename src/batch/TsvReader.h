// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVector>

// Reads back a file that TableExport's TSV writer (or a shard's) wrote: cells
// split by tabs, rows by line breaks, and a cell that holds a tab, a line
// break or a double quote in double quotes with each inner quote doubled.
// Reads the file a piece at a time, so that a table larger than memory can
// be read.
class TsvReader
{
public:
    explicit TsvReader(const QString &path);
    TsvReader(const TsvReader &) = delete;
    TsvReader &operator=(const TsvReader &) = delete;

    // The next row's cells, as UTF-8 bytes. An empty line, such as the one
    // that ends the writer's files, is no row. False at the end of the file
    // or on a failure, which error() then names.
    bool next(QVector<QByteArray> &cells);
    // The path and what went wrong, or an empty text.
    QString error() const { return m_error; }
    // The line the last row began on, counted from 1.
    qint64 line() const { return m_rowLine; }

private:
    // The next byte without taking it; -1 at the end or on a failure.
    int peek();
    void fail(const QString &reason);

    QFile m_file;
    QByteArray m_buffer;
    int m_pos = 0;
    bool m_atEnd = false;
    qint64 m_line = 1;
    qint64 m_rowLine = 0;
    QString m_error;
};
