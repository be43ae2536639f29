// SPDX-License-Identifier: GPL-3.0-or-later
#include "GetFileProfile.h"

#include "FileHashTableManager.h"

#include <QElapsedTimer>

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

Rows GetFileProfile::render(const QVariant &file_id)
{
    // The tags of each level, joined in memory: level_colors is a few rows.
    QHash<qint64, QPair<QByteArray, QByteArray>> tags;
    {
        Statement st(m_db, QStringLiteral("SELECT level, pre_tag, post_tag FROM level_colors"));
        while (st.step()) {
            const qint64 level = st.columnInt64(0);
            if (!tags.contains(level))
                tags.insert(level, {st.columnText(1).toUtf8(), st.columnText(2).toUtf8()});
        }
    }
    const auto names = std::make_shared<const QStringList>(QStringList{QStringLiteral("entry")});
    Rows rows;
    // A text's rows are written in one transaction in offset order, so rowid
    // order is offset order; should that ever not hold, sort by offset.
    for (const bool sorted : {false, true}) {
        Statement st(m_db, sorted ? get_select_sql()
                                  : QStringLiteral("SELECT file_offset, level, token, token_ws "
                                                   "FROM profile WHERE file_id = ? ORDER BY rowid"));
        st.bind(1, file_id);
        rows.clear();
        qint64 expected = 0;
        bool inOrder = true;
        QByteArray buffer;
        while (st.step()) {
            if (!sorted && st.columnInt64(0) != expected++) {
                inOrder = false;
                break;
            }
            const auto tag = tags.constFind(st.columnInt64(1));
            if (tag == tags.constEnd() || st.columnIsNull(1))
                continue;
            // One buffer for all entries: each entry costs a single decode.
            buffer.clear();
            buffer += tag->first;
            appendEscaped(buffer, st.columnUtf8(2), st.columnBytes(2));
            buffer += tag->second;
            appendEscaped(buffer, st.columnUtf8(3), st.columnBytes(3));
            rows.append(Row(names, QVariant(QString::fromUtf8(buffer))));
        }
        if (inOrder)
            break;
    }
    return rows;
}

void GetFileProfile::start(const QString &file_path)
{
    emit signalProgress(0);
    QElapsedTimer timer;
    timer.start();
    try {
        if (const auto id = FileHashTableManager(m_db).get_existing_file_id(file_path))
            emit signalResults(QVariant::fromValue(render(*id)));
    } catch (const SqliteError &e) {
        emit signalWarning(e.text());
    }
    emit signalTime(QStringLiteral("Time taken: "), timer.nsecsElapsed() / 1e9);
    emit signalProgress(100);
    emit signalFinished();
}
