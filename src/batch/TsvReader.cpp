// SPDX-License-Identifier: GPL-3.0-or-later
#include "TsvReader.h"

#include <QDir>

// Parses tab-separated rows one at a time from a file read in pieces of up to 1 MiB, hashing each
// piece as it arrives. next() takes its bytes through peek(), which refills the shared buffer once
// m_pos reaches its end. fail() keeps the first error and sets m_atEnd, so that no further piece
// is read for parsing; skipRest() can still hash what remains of the file.
TsvReader::TsvReader(const QString &path)
    : m_file(path)
{
    if (!m_file.open(QIODevice::ReadOnly))
        fail(m_file.errorString());
}

void TsvReader::fail(const QString &reason)
{
    if (m_error.isEmpty())
        m_error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_file.fileName()), reason);
    m_atEnd = true;
}

int TsvReader::peek()
{
    if (m_pos < m_buffer.size())
        return static_cast<unsigned char>(m_buffer.at(m_pos));
    if (m_atEnd)
        return -1;
    m_buffer = m_file.read(1 << 20);
    // Hashed by the piece, before parsing, so the digest may run ahead of the rows returned.
    m_hash.addData(m_buffer);
    m_pos = 0;
    if (m_buffer.isEmpty()) {
        if (m_file.error() != QFileDevice::NoError)
            fail(m_file.errorString());
        m_atEnd = true;
        return -1;
    }
    return static_cast<unsigned char>(m_buffer.at(0));
}

void TsvReader::skipRest()
{
    if (m_file.isOpen()) {
        for (;;) {
            const QByteArray piece = m_file.read(1 << 20);
            if (piece.isEmpty())
                break;
            m_hash.addData(piece);
        }
    }
    m_buffer.clear();
    m_pos = 0;
    m_atEnd = true;
}

bool TsvReader::next(QVector<QByteArray> &cells)
{
    for (;;) {
        cells.clear();
        m_rowLine = m_line;
        if (peek() < 0)
            return false;
        QByteArray cell;
        for (;;) {
            int c = peek();
            if (c == '"' && cell.isEmpty()) {
                // A quoted cell runs to the quote that no second one follows.
                ++m_pos;
                for (;;) {
                    c = peek();
                    if (c < 0) {
                        fail(QStringLiteral("line %1 ends inside a quoted cell").arg(m_rowLine));
                        return false;
                    }
                    ++m_pos;
                    if (c == '"') {
                        if (peek() != '"')
                            break;
                        ++m_pos;
                    } else if (c == '\n') {
                        ++m_line;
                    }
                    cell += char(c);
                }
                c = peek();
                if (c >= 0 && c != '\t' && c != '\n') {
                    fail(QStringLiteral("line %1 has text after a quoted cell").arg(m_line));
                    return false;
                }
            } else if (c >= 0 && c != '\t' && c != '\n') {
                // Up to the next tab or line break, taken at once.
                const int end = m_pos;
                int stop = end;
                while (stop < m_buffer.size() && m_buffer.at(stop) != '\t'
                       && m_buffer.at(stop) != '\n')
                    ++stop;
                cell.append(m_buffer.constData() + end, stop - end);
                m_pos = stop;
                // Back to peek(), as the cell may go on in the next piece. A quote met now is
                // plain text, since cell is no longer empty.
                continue;
            }
            // A read failure looks like the end of the file to peek(); without this check a
            // cut-off row would be returned as whole.
            if (!m_error.isEmpty())
                return false;
            cells.append(cell);
            cell.clear();
            if (c == '\t') {
                ++m_pos;
                continue;
            }
            if (c == '\n') {
                ++m_pos;
                ++m_line;
            }
            break;
        }
        if (cells.size() > 1 || !cells.constFirst().isEmpty())
            return true;
    }
}
