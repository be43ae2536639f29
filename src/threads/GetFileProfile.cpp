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
    static const int renderingType = qRegisterMetaType<Rendering>("Rendering");
    Q_UNUSED(renderingType)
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

// The text of the rows, UTF-16 as the editor wants it, written into one
// string that grows by doubling: a whole book's tokens one by one.
class TextBuffer
{
public:
    // Appends UTF-8 text and returns its length in UTF-16 units.
    int append(const char *data, int bytes)
    {
        if (m_used + bytes > m_text.size())
            m_text.resize(std::max(m_used + bytes, 2 * m_text.size() + 4096));
        QChar *out = m_text.data() + m_used;
        int i = 0;
        while (i < bytes && static_cast<unsigned char>(data[i]) < 0x80) {
            out[i] = QLatin1Char(data[i]);
            ++i;
        }
        int length = i;
        if (i < bytes) {
            // Never longer in UTF-16 units than in UTF-8 bytes.
            const QString rest = QString::fromUtf8(data + i, bytes - i);
            std::copy(rest.constBegin(), rest.constEnd(), out + i);
            length += rest.size();
        }
        m_used += length;
        return length;
    }
    int used() const { return m_used; }
    void clear() { m_used = 0; }
    QString take()
    {
        m_text.resize(m_used);
        return std::move(m_text);
    }

private:
    QString m_text;
    int m_used = 0;
};

} // namespace

Rendering GetFileProfile::render(const QVariant &file_id)
{
    // Straight from the rows to the text and its pieces, in one pass.
    auto part = std::make_shared<RenderingPart>();
    part->tags = std::make_shared<const LevelTags>(LevelTags::read(m_db));
    if (const auto range = m_db.profileRows(file_id))
        part->pieces.reserve(int(std::max<qint64>(0, range->last - range->first + 1)));
    TextBuffer text;
    visitRows(
        m_db, file_id, part->tags->tagOfLevel,
        [&](int tag, const char *token, int tokenBytes, const char *ws, int wsBytes) {
            const int start = text.used();
            const int tokenLength = text.append(token, tokenBytes);
            part->pieces.append({start, tokenLength, text.append(ws, wsBytes), tag});
        },
        [&] {
            part->pieces.clear();
            text.clear();
        });
    if (part->pieces.isEmpty())
        return Rendering();
    part->text = text.take();
    return Rendering(std::move(part));
}

void GetFileProfile::start(const QString &file_path)
{
    emit signalProgress(0);
    QElapsedTimer timer;
    timer.start();
    try {
        if (const auto id = FileHashTableManager(m_db).get_existing_file_id(file_path)) {
            const bool shownElsewhere = beforeRender && beforeRender();
            emit signalResults(QVariant::fromValue(shownElsewhere ? Rendering() : render(*id)));
        }
    } catch (const SqliteError &e) {
        emit signalWarning(e.text());
    }
    emit signalTime(QStringLiteral("Time taken: "), timer.nsecsElapsed() / 1e9);
    emit signalProgress(100);
    emit signalFinished();
}
