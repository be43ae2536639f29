// SPDX-License-Identifier: GPL-3.0-or-later
#include "LongRows.h"

#include <QDir>
#include <QTemporaryFile>
#include <algorithm>
#include <unistd.h>
#include <vector>

namespace {

using Row = LongRows::Row;

// The rows go to and come from the disk this many at a time.
constexpr int chunkRows = 1 << 16;

// A file in the temporary folder that has no name: whatever ends the run,
// a signal or a crash, the system takes it back.
std::unique_ptr<QFile> nameless(QString &error)
{
    auto file = std::make_unique<QTemporaryFile>(
        QDir(QDir::tempPath()).filePath(QStringLiteral("lexoria-rows-XXXXXX")));
    if (!file->open()) {
        error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(QDir::tempPath()),
                                             file->errorString());
        return nullptr;
    }
    ::unlink(QFile::encodeName(file->fileName()).constData());
    // The name is already gone, so the destructor has nothing to remove; the data lasts as long as
    // the QFile keeps its descriptor open.
    file->setAutoRemove(false);
    return file;
}

// Names the folder and not the file, which has no name left to show.
QString failure(const QFile &file)
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(QDir::tempPath()),
                                        file.errorString());
}

// Writes the rows as the raw bytes of their memory, for this same process to read back. write()
// may take fewer bytes than asked, so the loop goes on from where it stopped; a write of 0 bytes
// counts as a failure, or the loop could spin for ever. No rows is a success.
bool writeRows(QFile &file, const QVector<Row> &rows)
{
    const char *data = reinterpret_cast<const char *>(rows.constData());
    qint64 left = qint64(rows.size()) * qint64(sizeof(Row));
    while (left > 0) {
        const qint64 written = file.write(data, left);
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// Up to `count` rows; fewer only at the end of the file, -1 on failure.
qint64 readRows(QFile &file, Row *rows, qint64 count)
{
    char *data = reinterpret_cast<char *>(rows);
    const qint64 wanted = count * qint64(sizeof(Row));
    qint64 got = 0;
    while (got < wanted) {
        const qint64 read = file.read(data + got, wanted - got);
        if (read < 0)
            return -1;
        if (read == 0)
            break;
        got += read;
    }
    // Bytes that do not make up a whole row are not counted: 30 bytes read are 2 rows of 12.
    return got / qint64(sizeof(Row));
}

} // namespace

LongRows::LongRows(qint64 sliceRows)
    : m_sliceRows(std::max<qint64>(1, sliceRows))
{
    m_buffer.reserve(chunkRows);
}

// Defined here because QFile is only declared in the header, and the unique_ptr needs the whole
// type to delete it.
LongRows::~LongRows() = default;

void LongRows::add(quint32 key, quint32 fileNo, quint32 freq)
{
    if (!m_error.isEmpty())
        return;
    // Keys may come in any order: a first key of 5 makes the list 6 long, with a count of 0 for
    // keys 0 to 4.
    if (m_rowsOf.size() <= int(key))
        m_rowsOf.resize(int(key) + 1);
    // These counts let forEach() plan the slices and size its memory before it reads any row.
    ++m_rowsOf[int(key)];
    m_buffer.append({key, fileNo, freq});
    // The result is not looked at here: a failure stays in m_error, which the next add() and
    // forEach() check.
    if (m_buffer.size() == chunkRows)
        flush();
}

// Appends the buffered rows to the file and returns whether all has gone well so far. The file is
// made at the first flush that has rows, so an object given none leaves the disk alone.
bool LongRows::flush()
{
    if (!m_error.isEmpty())
        return false;
    if (m_buffer.isEmpty())
        return true;
    if (!m_file)
        m_file = nameless(m_error);
    if (m_file && !writeRows(*m_file, m_buffer))
        m_error = failure(*m_file);
    // The rows are dropped after a failure too; m_error then stops later calls, so an incomplete
    // file is not read as a whole one.
    m_buffer.clear();
    return m_error.isEmpty();
}

// Works in three steps: plans slices from the row counts, deals the rows into one file per slice
// in a single pass, then loads each slice and puts it in order. The values in `placeOf` must lie
// between 0 and its size less one, as they index the counts.
Outcome LongRows::forEach(const QVector<int> &placeOf,
                          const std::function<bool(int place, const Row &row)> &visit)
{
    if (!flush())
        return m_error;
    // After a flush without error, no file means that there are no rows to give: none were added,
    // or an earlier call used them up.
    if (!m_file)
        return QString();
    const int places = placeOf.size();
    if (m_rowsOf.size() > places)
        return QStringLiteral("a row belongs to none of the %1 keys listed").arg(places);
    // Turns the counts by key into counts by place; keys that share a place are added up.
    QVector<qint64> rowsAt(places);
    for (int key = 0; key < m_rowsOf.size(); ++key)
        rowsAt[placeOf.at(key)] += m_rowsOf.at(key);

    // Consecutive places, as many as a slice holds; a place never splits.
    QVector<int> firstPlace {0};
    QVector<qint64> sliceSize {0};
    for (int place = 0; place < places; ++place) {
        // With a limit of 10 and places of 4, 5, 3, 20 and 1 rows, the slices hold 9, 3, 20 and 1.
        // The test for a slice above 0 keeps a place larger than the limit from leaving an empty
        // slice before it.
        if (sliceSize.last() > 0 && sliceSize.last() + rowsAt.at(place) > m_sliceRows) {
            firstPlace << place;
            sliceSize << 0;
        }
        sliceSize.last() += rowsAt.at(place);
    }
    // The closing entry lets slice s be read as the places from firstPlace[s] up to, not
    // including, firstPlace[s + 1].
    firstPlace << places;
    const int slices = sliceSize.size();

    QString error;
    std::vector<std::unique_ptr<QFile>> parts;
    // A single slice needs no dealing out: the file itself serves as the one part.
    if (slices == 1) {
        parts.push_back(std::move(m_file));
    } else {
        QVector<int> sliceOfPlace(places);
        for (int s = 0; s < slices; ++s)
            std::fill(sliceOfPlace.begin() + firstPlace.at(s),
                      sliceOfPlace.begin() + firstPlace.at(s + 1), s);
        QVector<QVector<Row>> pending(slices);
        for (int s = 0; s < slices; ++s) {
            parts.push_back(nameless(error));
            if (!parts.back())
                return error;
        }
        // Each slice's buffer is small, so that many slices fit in memory.
        const int pendingRows = std::max(1024, chunkRows / slices);
        QVector<Row> chunk(chunkRows);
        // Writing left the file at its end, so it is read from the start again.
        if (!m_file->seek(0))
            return failure(*m_file);
        for (;;) {
            const qint64 read = readRows(*m_file, chunk.data(), chunkRows);
            if (read < 0)
                return failure(*m_file);
            if (read == 0)
                break;
            for (qint64 r = 0; r < read; ++r) {
                const Row &row = chunk.at(int(r));
                const int s = sliceOfPlace.at(placeOf.at(int(row.key)));
                pending[s].append(row);
                // With 16 slices a buffer goes out at 65536 / 16 = 4096 rows; from 64 slices on,
                // at 1024.
                if (pending[s].size() >= pendingRows) {
                    if (!writeRows(*parts[size_t(s)], pending[s]))
                        return failure(*parts[size_t(s)]);
                    pending[s].clear();
                }
            }
        }
        // What is left in the buffers goes out now; without this the parts would hold fewer rows
        // than sliceSize says.
        for (int s = 0; s < slices; ++s) {
            if (!writeRows(*parts[size_t(s)], pending[s]))
                return failure(*parts[size_t(s)]);
        }
        // The parts hold every row now, so the undivided file gives its disk space back before the
        // sorting.
        m_file.reset();
    }

    QVector<Row> rows;
    QVector<Row> ordered;
    for (int s = 0; s < slices; ++s) {
        QFile &part = *parts[size_t(s)];
        rows.resize(int(sliceSize.at(s)));
        // The size is known from the counts, so a short read is a failure too, not just the end of
        // the file.
        if (!part.seek(0) || readRows(part, rows.data(), rows.size()) != rows.size())
            return QStringLiteral("the rows could not be read back: %1").arg(failure(part));
        // The slice is in memory, so its file can go at once.
        parts[size_t(s)].reset();

        // Counted into place, then each place's rows by text.
        const int first = firstPlace.at(s);
        const int end = firstPlace.at(s + 1);
        // Running totals: places of 2, 0 and 3 rows give 0, 2, 2, 5, so the third place takes the
        // positions 2 to 4.
        QVector<int> start(end - first + 1);
        for (int place = first; place < end; ++place)
            start[place - first + 1] = start.at(place - first) + int(rowsAt.at(place));
        // A copy moves on as rows are placed, since `start` is needed afterwards as the bounds of
        // each place.
        QVector<int> next = start;
        ordered.resize(rows.size());
        for (const Row &row : qAsConst(rows))
            ordered[next[placeOf.at(int(row.key)) - first]++] = row;
        const auto byText = [](const Row &a, const Row &b) { return a.fileNo < b.fileNo; };
        for (int place = first; place < end; ++place) {
            Row *begin = ordered.data() + start.at(place - first);
            Row *stop = ordered.data() + start.at(place - first + 1);
            // Rows added text by text in ascending order are already sorted within a place, as
            // dealing and counting both keep the order of arrival; the check then spares the sort.
            if (!std::is_sorted(begin, stop, byText))
                std::sort(begin, stop, byText);
            for (const Row *row = begin; row != stop; ++row) {
                // Stopping is not an error, so the answer is the same empty text as after a full
                // run; the remaining parts go with the vector.
                if (!visit(place, *row))
                    return QString();
            }
        }
    }
    return QString();
}
