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

RawRendering GetFileProfile::collect(const QVariant &file_id)
{
    RawRendering raw;
    // The tags of each level, joined in memory: level_colors is a few rows.
    QHash<qint64, int> tagOfLevel;
    {
        Statement st(m_db, QStringLiteral("SELECT level, pre_tag, post_tag FROM level_colors"));
        while (st.step()) {
            const qint64 level = st.columnInt64(0);
            if (!tagOfLevel.contains(level)) {
                tagOfLevel.insert(level, raw.tags.size());
                raw.tags.append({st.columnText(1).toUtf8(), st.columnText(2).toUtf8()});
            }
        }
    }
    // A text's rows are written in one transaction in offset order, so rowid
    // order is offset order; should that ever not hold, sort by offset.
    for (const bool sorted : {false, true}) {
        Statement st(m_db, sorted ? get_select_sql()
                                  : QStringLiteral("SELECT file_offset, level, token, token_ws "
                                                   "FROM profile WHERE file_id = ? ORDER BY rowid"));
        st.bind(1, file_id);
        raw.pieces.clear();
        raw.text.clear();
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
            const int tokenBytes = st.columnBytes(2);
            const int wsBytes = st.columnBytes(3);
            raw.pieces.append({raw.text.size(), tokenBytes, wsBytes, tag.value()});
            raw.text.append(st.columnUtf8(2), tokenBytes);
            raw.text.append(st.columnUtf8(3), wsBytes);
        }
        if (inOrder)
            break;
    }
    return raw;
}

Rows GetFileProfile::entries(const RawRendering &raw)
{
    const auto names = std::make_shared<const QStringList>(QStringList{QStringLiteral("entry")});
    Rows rows;
    rows.reserve(raw.pieces.size());
    // One buffer for all entries: each entry costs a single decode.
    QByteArray buffer;
    for (const RawRendering::Piece &p : raw.pieces) {
        const auto &tag = raw.tags.at(p.tag);
        buffer.clear();
        buffer += tag.first;
        appendEscaped(buffer, raw.text.constData() + p.start, p.tokenBytes);
        buffer += tag.second;
        appendEscaped(buffer, raw.text.constData() + p.start + p.tokenBytes, p.wsBytes);
        rows.append(Row(names, QVariant(QString::fromUtf8(buffer))));
    }
    return rows;
}

Rows GetFileProfile::render(const QVariant &file_id)
{
    return entries(collect(file_id));
}

void GetFileProfile::start(const QString &file_path)
{
    emit signalProgress(0);
    QElapsedTimer timer;
    timer.start();
    try {
        if (const auto id = FileHashTableManager(m_db).get_existing_file_id(file_path)) {
            const RawRendering raw = collect(*id);
            QObject *document = nullptr;
            std::thread builder;
            if (documentBuilder)
                builder = std::thread([this, &raw, &document] { document = documentBuilder(raw); });
            const Rows rows = entries(raw);
            if (builder.joinable())
                builder.join();
            if (document)
                emit signalDocument(document);
            emit signalResults(QVariant::fromValue(rows));
        }
    } catch (const SqliteError &e) {
        emit signalWarning(e.text());
    }
    emit signalTime(QStringLiteral("Time taken: "), timer.nsecsElapsed() / 1e9);
    emit signalProgress(100);
    emit signalFinished();
}
