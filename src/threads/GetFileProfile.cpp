// SPDX-License-Identifier: GPL-3.0-or-later
#include "GetFileProfile.h"

#include "FileHashTableManager.h"

#include "RenderingStream.h"

#include <QElapsedTimer>
#include <algorithm>
#include <string>

GetFileProfile::GetFileProfile(SqliteConnection &db, QObject *parent)
    : EngineObject(db, parent)
{
    static const int rowsType = qRegisterMetaType<Rows>("Rows");
    Q_UNUSED(rowsType)
}

QString GetFileProfile::get_select_sql()
{
    // The text's rows are read by their range of rowids where it is known
    // (SqliteConnection::bindTextRows).
    return QStringLiteral("SELECT file_offset, level, token, token_ws FROM profile WHERE ")
        + SqliteConnection::textRowsCondition() + QStringLiteral(" ORDER BY file_offset");
}

QString GetFileProfile::escapeHtml(const QChar *text, int length)
{
    QString out;
    out.reserve(length);
    for (int i = 0; i < length; ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {

// Appends UTF-8 text with the markup-special characters escaped; they are
// ASCII, so the bytes can be scanned directly.
void appendEscaped(std::string &out, const char *text, int length)
{
    int start = 0;
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        const char *replacement = c == '&' ? "&amp;"
            : c == '<'                     ? "&lt;"
            : c == '>'                     ? "&gt;"
                                           : nullptr;
        if (!replacement)
            continue;
        out.append(text + start, i - start);
        out.append(replacement);
        start = i + 1;
    }
    out.append(text + start, length - start);
}

// Calls visit(tag, token, tokenBytes, ws, wsBytes) for every row of the text
// that has tags, in offset order. A text's rows are written in one
// transaction in offset order, so rowid order is offset order; should that
// ever not hold, the rows are read again sorted by offset.
template <typename Visit, typename Restart>
void visitRows(SqliteConnection &db, const QVariant &file_id, const QHash<qint64, int> &tagOfLevel,
               Visit visit, Restart restart)
{
    for (const bool sorted : {false, true}) {
        Statement st(db,
                     sorted ? GetFileProfile::get_select_sql()
                            : QStringLiteral("SELECT file_offset, level, token, token_ws "
                                             "FROM profile WHERE %1 ORDER BY rowid")
                                  .arg(SqliteConnection::textRowsCondition()));
        db.bindTextRows(st, 1, file_id);
        restart();
        qint64 expected = 0;
        bool inOrder = true;
        while (st.step()) {
            if (!sorted && st.columnInt64(0) != expected++) {
                inOrder = false;
                break;
            }
            const std::optional<qint64> level = st.columnOptionalInt64(1);
            if (!level)
                continue;
            const auto tag = tagOfLevel.constFind(*level);
            if (tag == tagOfLevel.constEnd())
                continue;
            const Statement::Utf8Text token = st.columnUtf8Text(2);
            const Statement::Utf8Text ws = st.columnUtf8Text(3);
            visit(tag.value(), token.data, token.bytes, ws.data, ws.bytes);
        }
        if (inOrder)
            return;
    }
}

// One entry: the level's tags around the escaped token, then the escaped
// separator. The buffer keeps its room from entry to entry, so that each
// entry costs a single allocation, its own.
QString entryText(std::string &buffer, const QPair<QByteArray, QByteArray> &tag, const char *token,
                  int tokenBytes, const char *ws, int wsBytes)
{
    buffer.clear();
    buffer.append(tag.first.constData(), tag.first.size());
    appendEscaped(buffer, token, tokenBytes);
    buffer.append(tag.second.constData(), tag.second.size());
    appendEscaped(buffer, ws, wsBytes);
    return QString::fromUtf8(buffer.data(), int(buffer.size()));
}

std::shared_ptr<const QStringList> entryNames()
{
    return std::make_shared<const QStringList>(QStringList {QStringLiteral("entry")});
}

} // namespace

Rows GetFileProfile::render(const QVariant &file_id)
{
    // Straight from the rows to the entries, in one pass.
    const LevelTags levelTags = LevelTags::read(m_db);
    QVector<QPair<QByteArray, QByteArray>> tags;
    for (const auto &tag : levelTags.tags)
        tags.append({tag.first.toUtf8(), tag.second.toUtf8()});
    const auto names = entryNames();
    Rows rows;
    if (const auto range = m_db.profileRows(file_id))
        rows.reserve(int(std::max<qint64>(0, range->last - range->first + 1)));
    std::string buffer;
    visitRows(
        m_db, file_id, levelTags.tagOfLevel,
        [&](int tag, const char *token, int tokenBytes, const char *ws, int wsBytes) {
            rows.append(Row(
                names, QVariant(entryText(buffer, tags.at(tag), token, tokenBytes, ws, wsBytes))));
        },
        [&rows] { rows.clear(); });
    return rows;
}

void GetFileProfile::start(const QString &file_path)
{
    emit signalProgress(0);
    QElapsedTimer timer;
    timer.start();
    try {
        if (const auto id = FileHashTableManager(m_db).get_existing_file_id(file_path)) {
            const bool shownElsewhere = beforeRender && beforeRender();
            emit signalResults(QVariant::fromValue(shownElsewhere ? Rows() : render(*id)));
        }
    } catch (const SqliteError &e) {
        emit signalWarning(e.text());
    }
    emit signalTime(QStringLiteral("Time taken: "), timer.nsecsElapsed() / 1e9);
    emit signalProgress(100);
    emit signalFinished();
}
