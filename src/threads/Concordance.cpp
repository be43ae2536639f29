// SPDX-License-Identifier: GPL-3.0-or-later
#include "Concordance.h"

#include "FileHashTableManager.h"
#include "Levels.h"
#include "NaturalOrder.h"
#include "SqliteConnection.h"
#include "TableExport.h"
#include "helper_get_content.h"

#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <sqlite3.h>

namespace Concordance {

namespace {

QString idKey(const QVariant &id)
{
    return id.toString();
}

// The profile changes through this connection only: its rows by INSERT,
// UPDATE and DELETE, which SQLite counts, and the table made anew, which
// changes the connection's table definitions.
quint64 profileVersion(SqliteConnection &db)
{
    const quint64 changes = quint64(sqlite3_total_changes64(db.handle()));
    return (changes << 20) ^ db.levelListsVersion();
}

// Code-point order of UTF-16 text: surrogates sort after the rest of the
// basic plane, where their code points lie.
int codePointCompare(const QString &a, const QString &b)
{
    const int n = std::min(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        ushort x = a.at(i).unicode();
        ushort y = b.at(i).unicode();
        if (x == y)
            continue;
        const auto fixed = [](ushort u) -> uint {
            return u >= 0xD800 && u < 0xE000 ? uint(u) + 0x2000
                                             : (u >= 0xE000 ? uint(u) - 0x800 : u);
        };
        return fixed(x) < fixed(y) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QString oneLine(QString text)
{
    for (QChar &c : text)
        if (c.isSpace() || c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return text;
}

} // namespace

int Corpus::Interned::number(const char *data, int bytes)
{
    const auto it = numbers.constFind(QByteArray::fromRawData(data, bytes));
    if (it != numbers.constEnd())
        return *it;
    numbers.insert(QByteArray(data, bytes), texts.size());
    texts << QString::fromUtf8(data, bytes);
    return texts.size() - 1;
}

namespace {

// The UTF-16 units of valid UTF-8: one for each byte that starts a
// character, two for a character beyond the basic plane.
int utf16Units(const char *data, int bytes)
{
    int units = 0;
    for (int i = 0; i < bytes; ++i) {
        const auto c = uchar(data[i]);
        units += (c & 0xC0) != 0x80;
        units += c >= 0xF0;
    }
    return units;
}

} // namespace

Corpus::Corpus(SqliteConnection &db)
{
    if (!db.tableExists(QStringLiteral("profile")))
        return;
    read(db,
         QStringLiteral("SELECT file_id, file_offset, token, token_lc, headword, level, token_ws "
                        "FROM profile"),
         QVariant());
}

// Reads the rows of every text, or of the text `fileId` in offset order.
// Rows come in the order they were written: a text's rows together and by
// offset. A text that does not come so is read again on its own, in order.
// Each text's characters are gathered as UTF-8 and decoded once.
void Corpus::read(SqliteConnection &db, const QString &sql, const QVariant &fileId)
{
    struct Gathered
    {
        QByteArray utf8;
        int units = 0;
        bool outOfOrder = false;
    };
    QHash<int, Gathered> gathered;
    {
        Statement st(db,
                     fileId.isValid()
                         ? sql + QStringLiteral(" WHERE file_id = ? ORDER BY file_offset")
                         : sql);
        if (fileId.isValid())
            st.bind(1, fileId);
        int current = -1;
        Gathered *text = nullptr;
        QVariant currentId;
        while (st.step()) {
            const QVariant id = st.column(0);
            if (current < 0 || id != currentId) {
                currentId = id;
                const QString key = idKey(id);
                current = m_textIds.value(key, -1);
                if (current < 0) {
                    current = m_texts.size();
                    m_textIds.insert(key, current);
                    m_texts.append(Text {id, QString(), {}});
                    text = &gathered[current];
                } else {
                    // Seen before: its rows are apart, unless this reads it alone.
                    text = &gathered[current];
                    text->outOfOrder = !fileId.isValid();
                }
            }
            if (text->outOfOrder)
                continue;
            QVector<Token> &tokens = m_texts[current].tokens;
            const qint64 offset = st.columnInt64(1);
            if (!tokens.isEmpty() && tokens.constLast().offset >= offset) {
                text->outOfOrder = true;
                continue;
            }
            const Statement::Utf8Text token = st.columnUtf8Text(2);
            const int tokenUnits = utf16Units(token.data, token.bytes);
            if (LevelScheme::isTokenRow(offset)) {
                const Statement::Utf8Text form = st.columnUtf8Text(3);
                const Statement::Utf8Text headword = st.columnUtf8Text(4);
                tokens.append(Token {
                    text->units, tokenUnits, int(offset), m_forms.number(form.data, form.bytes),
                    headword.data ? m_headwords.number(headword.data, headword.bytes) : -1,
                    int(st.columnOptionalInt64(5).value_or(0))});
            }
            const Statement::Utf8Text separator = st.columnUtf8Text(6);
            text->utf8.append(token.data, token.bytes);
            text->utf8.append(separator.data, separator.bytes);
            text->units += tokenUnits + utf16Units(separator.data, separator.bytes);
        }
    }
    for (auto it = gathered.begin(); it != gathered.end(); ++it) {
        Text &text = m_texts[it.key()];
        if (it->outOfOrder && !fileId.isValid()) {
            text.tokens.clear();
            read(db, sql, text.fileId);
            continue;
        }
        text.characters = QString::fromUtf8(it->utf8);
        it->utf8.clear();
        // A token stored as UTF-16 with a lone surrogate reads back as bytes
        // that decode to other units: its places would be wrong, so it has none.
        if (text.characters.size() != it->units)
            text.tokens.clear();
    }
}

std::shared_ptr<const Corpus> Corpus::of(SqliteConnection &db)
{
    return db.cached<Corpus>(QByteArrayLiteral("concordance"), profileVersion(db),
                             [&db] { return Corpus(db); });
}

int Corpus::textOf(const QVariant &id) const
{
    return m_textIds.value(idKey(id), -1);
}

bool Corpus::unchanged(int text, const QString &path) const
{
    const QFileInfo info(path);
    const qint64 size = info.size();
    const QDateTime modified = info.lastModified();
    {
        std::lock_guard<std::mutex> lock(m_files->mutex);
        const auto it = m_files->seen.constFind(path);
        if (it != m_files->seen.constEnd() && it->size == size && it->modified == modified)
            return it->same;
    }
    const DocumentText document = get_content(path);
    const bool same = document.succeeded() && document.content == m_texts.at(text).characters;
    std::lock_guard<std::mutex> lock(m_files->mutex);
    m_files->seen.insert(path, Seen {size, modified, same});
    return same;
}

int Result::textsWithLines() const
{
    int texts = 0;
    int last = -1;
    for (const Line &line : lines) {
        if (line.text != last)
            ++texts;
        last = line.text;
    }
    return texts;
}

Result find(SqliteConnection &db, const Request &request)
{
    Result result;
    result.request = request;
    result.corpus = Corpus::of(db);
    const Corpus &corpus = *result.corpus;
    result.form = request.word.toLower();

    // The first row of a path in the registry is its id, as every lookup takes it.
    QHash<QString, QVariant> ids;
    if (db.tableExists(QStringLiteral("file_ids"))) {
        for (const Row &row : FileHashTableManager(db).get_file_file_id_pairs()) {
            const QString path = row.value(QStringLiteral("file_path")).toString();
            if (!ids.contains(path))
                ids.insert(path, row.value(QStringLiteral("file_id")));
        }
    }

    const int form = corpus.formNumber(result.form);
    // The family of a form is its rows' headword; a form not in the texts is
    // looked up as a headword itself (as the headword table names it), or is
    // its own, as it would be there.
    int headword = -1;
    if (request.scope == Scope::Family) {
        for (const Corpus::Text &text : form >= 0 ? corpus.texts() : QVector<Corpus::Text>()) {
            for (const Corpus::Token &token : text.tokens) {
                if (token.form == form) {
                    headword = token.headword;
                    break;
                }
            }
            if (headword >= 0)
                break;
        }
        if (headword < 0)
            headword = corpus.headwordNumber(request.word);
        if (headword < 0)
            headword = corpus.headwordNumber(result.form);
        result.headword = headword >= 0 ? corpus.headwords().at(headword) : result.form;
    }

    const QStringList paths = NaturalOrder::sorted(request.texts);
    for (const QString &path : paths) {
        const auto id = ids.constFind(path);
        const int t = id == ids.constEnd() ? -1 : corpus.textOf(*id);
        if (t < 0) {
            result.notProfiled << path;
            continue;
        }
        result.texts << path;
        result.corpusTexts << t;
    }
    if (request.scope == Scope::Form ? form < 0 : headword < 0)
        return result;

    QVector<Line> lines;
    for (int shown = 0; shown < result.texts.size(); ++shown) {
        const QVector<Corpus::Token> &tokens
            = corpus.texts().at(result.corpusTexts.at(shown)).tokens;
        for (int i = 0; i < tokens.size(); ++i) {
            const Corpus::Token &token = tokens.at(i);
            if (request.scope == Scope::Form ? token.form == form : token.headword == headword)
                lines.append(Line {shown, i});
        }
    }
    // A file changed since it was profiled would show another text's words
    // around the keyword: it is named instead.
    QSet<int> changed;
    int last = -1;
    for (const Line &line : std::as_const(lines)) {
        if (line.text == last)
            continue;
        last = line.text;
        if (!corpus.unchanged(result.corpusTexts.at(line.text), result.texts.at(line.text))) {
            changed.insert(line.text);
            result.changed << result.texts.at(line.text);
        }
    }
    if (changed.isEmpty()) {
        result.lines = std::move(lines);
    } else {
        for (const Line &line : std::as_const(lines))
            if (!changed.contains(line.text))
                result.lines.append(line);
    }
    return result;
}

QVector<int> order(const Result &result, SortKey key)
{
    const int n = result.lines.size();
    QVector<int> indexes(n);
    for (int i = 0; i < n; ++i)
        indexes[i] = i;
    if (key == SortKey::Text)
        return indexes;

    // The word k tokens from the keyword (0 is the keyword), as compared.
    const auto wordAt = [&result](const Line &line, int k) -> QString {
        const Corpus::Text &text = result.textOf(line);
        const int i = line.token + k;
        if (i < 0 || i >= text.tokens.size())
            return QString();
        const Corpus::Token &token = text.tokens.at(i);
        if (result.request.ignoreCase)
            return result.corpus->forms().at(token.form);
        return text.characters.mid(token.start, token.length);
    };
    int first = 0;
    int second = 0;
    switch (key) {
    case SortKey::Text:
        break;
    case SortKey::Left1:
        first = -1, second = -2;
        break;
    case SortKey::Left2:
        first = -2, second = -1;
        break;
    case SortKey::Keyword:
        first = 0, second = 1;
        break;
    case SortKey::Right1:
        first = 1, second = 2;
        break;
    case SortKey::Right2:
        first = 2, second = 1;
        break;
    }
    // Each distinct word is compared once, by its rank.
    QHash<QString, int> numbers;
    QStringList words;
    QVector<int> keys(2 * n);
    for (int i = 0; i < n; ++i) {
        const Line &line = result.lines.at(i);
        for (int j = 0; j < 2; ++j) {
            const QString word = wordAt(line, j == 0 ? first : second);
            auto it = numbers.constFind(word);
            if (it == numbers.constEnd()) {
                it = numbers.insert(word, words.size());
                words << word;
            }
            keys[2 * i + j] = *it;
        }
    }
    QVector<int> byWord(words.size());
    for (int w = 0; w < words.size(); ++w)
        byWord[w] = w;
    std::sort(byWord.begin(), byWord.end(),
              [&words](int a, int b) { return codePointCompare(words.at(a), words.at(b)) < 0; });
    QVector<int> rank(words.size());
    for (int r = 0; r < byWord.size(); ++r)
        rank[byWord.at(r)] = r;
    for (int &k : keys)
        k = rank.at(k);
    // The lines are in text order already: a stable sort keeps it for ties.
    std::stable_sort(indexes.begin(), indexes.end(), [&keys](int a, int b) {
        if (keys.at(2 * a) != keys.at(2 * b))
            return keys.at(2 * a) < keys.at(2 * b);
        return keys.at(2 * a + 1) < keys.at(2 * b + 1);
    });
    return indexes;
}

QString leftContext(const Result &result, const Line &line, int width)
{
    const Corpus::Token &token = result.tokenOf(line);
    const int from = std::max(0, token.start - std::max(0, width));
    return oneLine(result.textOf(line).characters.mid(from, token.start - from));
}

QString keyword(const Result &result, const Line &line)
{
    const Corpus::Token &token = result.tokenOf(line);
    return oneLine(result.textOf(line).characters.mid(token.start, token.length));
}

QString rightContext(const Result &result, const Line &line, int width)
{
    const Corpus::Token &token = result.tokenOf(line);
    return oneLine(
        result.textOf(line).characters.mid(token.start + token.length, std::max(0, width)));
}

qint64 shownLevel(const Result &result, const Line &line)
{
    return LevelScheme::shown(result.tokenOf(line).level);
}

QList<QStringList> rows(const Result &result, const std::optional<QVector<int>> &lines)
{
    QList<QStringList> out;
    out.reserve((lines ? lines->size() : result.lines.size()) + 1);
    out << QStringList {QStringLiteral("File"),  QStringLiteral("Token"),
                        QStringLiteral("Left"),  QStringLiteral("Keyword"),
                        QStringLiteral("Right"), QStringLiteral("Level")};
    const auto add = [&](const Line &line) {
        out << QStringList {
            result.texts.at(line.text), QString::number(result.tokenOf(line).offset),
            leftContext(result, line),  keyword(result, line),
            rightContext(result, line), QString::number(shownLevel(result, line))};
    };
    if (lines) {
        for (const int i : *lines)
            add(result.lines.at(i));
    } else {
        for (const Line &line : result.lines)
            add(line);
    }
    return out;
}

QVector<bool> textColumns()
{
    return {true, false, true, true, true, false};
}

TableExport::Sheet sheet(const Result &result, const std::optional<QVector<int>> &lines)
{
    // A workbook leaves each row's first cell out, as it does the tables' row ids.
    TableExport::Sheet out;
    out.title = QStringLiteral("Concordance");
    for (QStringList row : rows(result, lines)) {
        row.prepend(QString());
        out.rows << row;
    }
    out.textColumns = QVector<bool> {false} + textColumns();
    return out;
}

Outcome writeTsv(const QString &path, const Result &result,
                 const std::optional<QVector<int>> &lines)
{
    return TableExport::writeTsv(path, rows(result, lines));
}

QString countText(int lines, int texts)
{
    if (lines == 0)
        return QStringLiteral("no occurrences");
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return QStringLiteral("%1 %2 in %3 %4")
        .arg(english.toString(lines),
             lines == 1 ? QStringLiteral("occurrence") : QStringLiteral("occurrences"),
             english.toString(texts),
             texts == 1 ? QStringLiteral("text") : QStringLiteral("texts"));
}

} // namespace Concordance
