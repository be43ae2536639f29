// SPDX-License-Identifier: GPL-3.0-or-later
#include "GetFileProfile.h"

#include "FileHashTableManager.h"

#include <QElapsedTimer>
#include <thread>

GetFileProfile::GetFileProfile(SqliteConnection &db, QObject *parent)
    : EngineObject(db, parent)
{
    static const int rowsType = qRegisterMetaType<Rows>("Rows");
    Q_UNUSED(rowsType)
}

QString GetFileProfile::get_select_sql()
{
    return QStringLiteral("SELECT file_offset, level, token, token_ws FROM profile "
                          "WHERE file_id = ? ORDER BY file_offset");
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
void appendEscaped(QByteArray &out, const char *text, int length)
{
    int start = 0;
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        const char *replacement = c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : nullptr;
        if (!replacement)
            continue;
        out.append(text + start, i - start);
        out.append(replacement);
        start = i + 1;
    }
    out.append(text + start, length - start);
}

} // namespace

namespace {

// The tags of each level, joined in memory: level_colors is a few rows.
QVector<QPair<QByteArray, QByteArray>> readTags(SqliteConnection &db, QHash<qint64, int> &tagOfLevel)
{
    QVector<QPair<QByteArray, QByteArray>> tags;
    Statement st(db, QStringLiteral("SELECT level, pre_tag, post_tag FROM level_colors"));
    while (st.step()) {
        const qint64 level = st.columnInt64(0);
        if (!tagOfLevel.contains(level)) {
            tagOfLevel.insert(level, tags.size());
            tags.append({st.columnText(1).toUtf8(), st.columnText(2).toUtf8()});
        }
    }
    return tags;
}

// Calls visit(tag, token, tokenBytes, ws, wsBytes) for every row of the text
// that has tags, in offset order. A text's rows are written in one
// transaction in offset order, so rowid order is offset order; should that
// ever not hold, the rows are read again sorted by offset.
template<typename Visit, typename Restart>
void visitRows(SqliteConnection &db, const QVariant &file_id, const QHash<qint64, int> &tagOfLevel,
               Visit visit, Restart restart)
{
    for (const bool sorted : {false, true}) {
        Statement st(db, sorted ? GetFileProfile::get_select_sql()
                                : QStringLiteral("SELECT file_offset, level, token, token_ws "
                                                 "FROM profile WHERE file_id = ? ORDER BY rowid"));
        st.bind(1, file_id);
        restart();
        qint64 expected = 0;
        bool inOrder = true;
        while (st.step()) {
            if (!sorted && st.columnInt64(0) != expected++) {
                inOrder = false;
                break;
            }
            if (st.columnIsNull(1))
                continue;
            const auto tag = tagOfLevel.constFind(st.columnInt64(1));
            if (tag == tagOfLevel.constEnd())
                continue;
            visit(tag.value(), st.columnUtf8(2), st.columnBytes(2), st.columnUtf8(3), st.columnBytes(3));
        }
        if (inOrder)
            return;
    }
}

// One entry: the level's tags around the escaped token, then the escaped
// separator. The buffer is reused so that each entry costs a single decode.
QString entryText(QByteArray &buffer, const QPair<QByteArray, QByteArray> &tag, const char *token,
                  int tokenBytes, const char *ws, int wsBytes)
{
    buffer.clear();
    buffer += tag.first;
    appendEscaped(buffer, token, tokenBytes);
    buffer += tag.second;
    appendEscaped(buffer, ws, wsBytes);
    return QString::fromUtf8(buffer);
}

std::shared_ptr<const QStringList> entryNames()
{
    return std::make_shared<const QStringList>(QStringList{QStringLiteral("entry")});
}

} // namespace

void GetFileProfile::appendEntries(Rows &rows, const RawRendering &raw)
{
    const auto names = entryNames();
    rows.reserve(rows.size() + raw.pieces.size());
    QByteArray buffer;
    for (const RawRendering::Piece &p : raw.pieces) {
        const char *token = raw.text.constData() + p.start;
        rows.append(Row(names, QVariant(entryText(buffer, raw.tags.at(p.tag), token, p.tokenBytes,
                                                  token + p.tokenBytes, p.wsBytes))));
    }
}

Rows GetFileProfile::render(const QVariant &file_id)
{
    // Straight from the rows to the entries, in one pass.
    QHash<qint64, int> tagOfLevel;
    const auto tags = readTags(m_db, tagOfLevel);
    const auto names = entryNames();
    Rows rows;
    QByteArray buffer;
    visitRows(
        m_db, file_id, tagOfLevel,
        [&](int tag, const char *token, int tokenBytes, const char *ws, int wsBytes) {
            rows.append(Row(names, QVariant(entryText(buffer, tags.at(tag), token, tokenBytes, ws,
                                                      wsBytes))));
        },
        [&rows] { rows.clear(); });
    return rows;
}

Rows GetFileProfile::renderAlongside(const QVariant &file_id)
{
    QHash<qint64, int> tagOfLevel;
    const auto tags = readTags(m_db, tagOfLevel);
    RawSource source;
    QObject *document = nullptr;
    std::thread builder([this, &source, &document] { document = documentBuilder(source); });

    // The rows go to the builder in parts while they are read; should they
    // have to be read a second time, in offset order, the builder gets no
    // more and the viewer uses the entries instead.
    constexpr int partSize = 32768;
    QVector<std::shared_ptr<const RawRendering>> parts;
    auto part = std::make_shared<RawRendering>();
    part->tags = tags;
    bool streaming = true;
    try {
        visitRows(
            m_db, file_id, tagOfLevel,
            [&](int tag, const char *token, int tokenBytes, const char *ws, int wsBytes) {
                part->pieces.append({part->text.size(), tokenBytes, wsBytes, tag});
                part->text.append(token, tokenBytes);
                part->text.append(ws, wsBytes);
                if (part->pieces.size() >= partSize) {
                    if (streaming)
                        source.push(part);
                    parts.append(part);
                    part = std::make_shared<RawRendering>();
                    part->tags = tags;
                }
            },
            [&] {
                if (!parts.isEmpty() || !part->pieces.isEmpty()) {
                    streaming = false;
                    source.close();
                }
                parts.clear();
                part = std::make_shared<RawRendering>();
                part->tags = tags;
            });
    } catch (...) {
        source.close();
        builder.join();
        if (document)
            document->deleteLater();
        throw;
    }
    if (streaming)
        source.push(part);
    parts.append(part);
    source.close();

    Rows rows;
    for (const auto &p : parts)
        appendEntries(rows, *p);
    builder.join();
    if (document && streaming)
        emit signalDocument(document);
    else if (document)
        document->deleteLater();
    return rows;
}

void GetFileProfile::start(const QString &file_path)
{
    emit signalProgress(0);
    QElapsedTimer timer;
    timer.start();
    try {
        if (const auto id = FileHashTableManager(m_db).get_existing_file_id(file_path)) {
            if (!documentBuilder) {
                emit signalResults(QVariant::fromValue(render(*id)));
            } else {
                emit signalResults(QVariant::fromValue(renderAlongside(*id)));
            }
        }
    } catch (const SqliteError &e) {
        emit signalWarning(e.text());
    }
    emit signalTime(QStringLiteral("Time taken: "), timer.nsecsElapsed() / 1e9);
    emit signalProgress(100);
    emit signalFinished();
}
