// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProfileScan.h"

#include "SqliteConnection.h"

#include <cstring>
#include <sqlite3.h>

namespace {
// Reads the whole profile table into compact entries whose texts and file ids are replaced by
// small numbers. The constructor does all the reading: it steps through the rows, has each text
// numbered by an Interned table and notes whether the rows of a file come in one run. Callers get
// a finished scan through of(), which first asks the connection for one lent under this key and
// builds its own otherwise; a Shared object arranges the lending. File ids go through idKey() both
// here and in fileNumber(), so a change to that key affects storing and lookup alike.
const QByteArray lentKey("profile scan");
}

// Numbers start at 0 in order of first sight, so a number is also the text's index in texts:
// "the", "cat", "the" give 0, 1, 0.
int ProfileScan::Interned::number(const char *data, int bytes)
{
    // Looked up without a copy; only a new text is stored.
    const QByteArray probe = QByteArray::fromRawData(data ? data : "", bytes);
    const auto found = numbers.constFind(probe);
    if (found != numbers.constEnd())
        return found.value();
    // A deep copy, because the probe only points at the caller's bytes. Those of a statement's
    // column are gone after the next step, and a stored probe would leave a dangling key.
    const QByteArray text(data ? data : "", bytes);
    const int n = texts.size();
    texts.append(text);
    numbers.insert(text, n);
    return n;
}

ProfileScan::ProfileScan(SqliteConnection &db)
{
    Statement st(db,
                 QStringLiteral("SELECT token_lc, headword, pos, level, file_id, file_offset "
                                "FROM profile"));
    m_entries.reserve(db.scalar(QStringLiteral("SELECT COUNT(*) FROM profile")).toInt());
    Entry e {};
    bool lastIsInteger = false;
    qint64 lastId = 0;
    int lastFile = none;
    // Most headwords are the form itself (every off-list word, every list
    // headword): their number is kept per form, sparing a lookup.
    QVector<int> headwordOfForm;
    while (st.step()) {
        const Statement::Utf8Text formText = st.columnUtf8Text(0);
        const char *form = formText.data;
        const int formBytes = formText.bytes;
        e.form = m_forms.number(form, formBytes);
        const Statement::Utf8Text headwordText = st.columnUtf8Text(1);
        if (!headwordText.data) {
            e.headword = none;
        } else {
            const char *headword = headwordText.data;
            const int headwordBytes = headwordText.bytes;
            if (headwordBytes == formBytes && std::memcmp(headword, form, formBytes) == 0) {
                // Only forms equal to their headword need a slot, so the vector may lag behind by
                // several numbers: form 5 with size 3 appends slots 3, 4 and 5.
                while (e.form >= headwordOfForm.size())
                    headwordOfForm.append(none);
                int &known = headwordOfForm[e.form];
                if (known == none)
                    known = m_headwords.number(headword, headwordBytes);
                e.headword = known;
            } else {
                e.headword = m_headwords.number(headword, headwordBytes);
            }
        }
        const Statement::Utf8Text pos = st.columnUtf8Text(2);
        e.pos = pos.data ? m_posTags.number(pos.data, pos.bytes) : none;
        const std::optional<qint64> level = st.columnOptionalInt64(3);
        e.hasLevel = level.has_value();
        e.level = level.value_or(0);
        // A text's rows come together: its id is looked up once per run.
        // One call for the id's storage class and value.
        sqlite3_value *idValue = sqlite3_column_value(st.handle(), 4);
        const std::optional<qint64> integerId = sqlite3_value_type(idValue) == SQLITE_INTEGER
            ? std::optional(sqlite3_value_int64(idValue))
            : std::nullopt;
        // The flag is needed because lastId is also 0 before the first row and after an id that is
        // no integer; without it a real id 0 would match there.
        if (integerId && lastIsInteger && *integerId == lastId) {
            e.file = lastFile;
        } else {
            const QVariant id = st.column(4);
            const QByteArray key = idKey(id);
            const int before = m_files.texts.size();
            e.file = m_files.number(key.constData(), key.size());
            // A number equal to the old count is new, so m_fileIds grows in step and fileId(n)
            // finds its id at index n. A known number other than the last row's means a file has
            // come back: ids 1, 1, 2, 1 give files 0, 0, 1, 0, and the last row clears the flag.
            // Ids that are no integers come here on every row, hence the comparison with lastFile.
            if (e.file == before)
                m_fileIds.append(id);
            else if (e.file != lastFile)
                m_textsTogether = false;
            lastIsInteger = integerId.has_value();
            lastId = integerId.value_or(0);
            lastFile = e.file;
        }
        e.fileOffset = st.columnInt64(5);
        m_entries.append(e);
    }
}

// The leading letter keeps the classes apart, so integer 5 and text "5" differ. Integers are
// widened to 64 bits first, so an int 5 and a qint64 5 give the same key.
QByteArray ProfileScan::idKey(const QVariant &id)
{
    if (!id.isValid() || id.isNull())
        return QByteArrayLiteral("n");
    switch (static_cast<QMetaType::Type>(id.type())) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt: {
        const qint64 value = id.toLongLong();
        return QByteArrayLiteral("i")
            + QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
    }
    case QMetaType::Double: {
        const double value = id.toDouble();
        return QByteArrayLiteral("r")
            + QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
    }
    case QMetaType::QByteArray:
        return QByteArrayLiteral("b") + id.toByteArray();
    default:
        return QByteArrayLiteral("t") + id.toString().toUtf8();
    }
}

std::shared_ptr<const ProfileScan> ProfileScan::of(SqliteConnection &db)
{
    if (auto lent = db.lent<ProfileScan>(lentKey))
        return lent;
    // A plain new, since std::make_shared cannot reach the private constructor.
    return std::shared_ptr<const ProfileScan>(new ProfileScan(db));
}

ProfileScan::Shared::Shared(SqliteConnection &db)
    : m_lending(db, lentKey,
                [&db] { return std::shared_ptr<const ProfileScan>(new ProfileScan(db)); })
{ }

QByteArray nocaseKey(const QByteArray &utf8)
{
    QByteArray key = utf8;
    for (char &c : key) {
        // Bytes of a multi-byte UTF-8 character are 0x80 or above and never fall in this range, so
        // "CAFÉ" becomes "cafÉ".
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return key;
}
