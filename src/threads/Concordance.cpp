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

QString fromColumn(const Statement &st, int i)
{
    const Statement::Utf8Text text = st.columnUtf8Text(i);
    return text.data ? QString::fromUtf8(text.data, text.bytes) : QString();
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

Corpus::Corpus(SqliteConnection &db)
{
    if (!db.tableExists(QStringLiteral("profile")))
        return;
    const auto addText = [this](const QVariant &id) {
        m_textIds.insert(idKey(id), m_texts.size());
        m_texts.append(Text {id, QString(), {}});
        return m_texts.size() - 1;
    };
    const auto number = [](QHash<QString, int> &numbers, QStringList &texts, const QString &t) {
        auto it = numbers.constFind(t);
        if (it != numbers.constEnd())
            return *it;
        numbers.insert(t, texts.size());
        texts.append(t);
        return int(texts.size() - 1);
    };
    // Rows come in the order they were written: a text's rows together and
    // by offset. A text that does not is read again on its own, in order.
    QSet<int> outOfOrder;
    const auto addRow = [&](int t, const Statement &st, bool checkOrder) {
        Text &text = m_texts[t];
        const qint64 offset = st.columnInt64(1);
        if (checkOrder && !text.tokens.isEmpty() && text.tokens.constLast().offset >= offset) {
            outOfOrder.insert(t);
            return;
        }
        const QString token = fromColumn(st, 2);
        if (LevelScheme::isTokenRow(offset)) {
            const int form = number(m_forms, m_formTexts, fromColumn(st, 3));
            const int headword
                = st.columnIsNull(4) ? -1 : number(m_headwords, m_headwordTexts, fromColumn(st, 4));
            text.tokens.append(Token {int(text.characters.size()), int(token.size()), offset, form,
                                      headword, st.columnOptionalInt64(5).value_or(0)});
        }
        text.characters += token;
        text.characters += fromColumn(st, 6);
    };
    const QString columns = QStringLiteral(
        "SELECT file_id, file_offset, token, token_lc, headword, level, token_ws FROM profile");
    {
        Statement st(db, columns);
        int current = -1;
        QString currentKey;
        while (st.step()) {
            const QVariant id = st.column(0);
            const QString key = idKey(id);
            if (current < 0 || key != currentKey) {
                currentKey = key;
                current = m_textIds.value(key, -1);
                if (current < 0)
                    current = addText(id);
                else
                    outOfOrder.insert(current);
            }
            if (!outOfOrder.contains(current))
                addRow(current, st, true);
        }
    }
    for (const int t : std::as_const(outOfOrder)) {
        Text &text = m_texts[t];
        text.characters.clear();
        text.tokens.clear();
        Statement st(db, columns + QStringLiteral(" WHERE file_id = ? ORDER BY file_offset"));
        st.bind(1, text.fileId);
        while (st.step())
            addRow(t, st, false);
    }
    m_formPlaces.resize(m_formTexts.size());
    m_headwordPlaces.resize(m_headwordTexts.size());
    for (int t = 0; t < m_texts.size(); ++t) {
        const QVector<Token> &tokens = m_texts.at(t).tokens;
        for (int i = 0; i < tokens.size(); ++i) {
            m_formPlaces[tokens.at(i).form].append({t, i});
            if (tokens.at(i).headword >= 0)
                m_headwordPlaces[tokens.at(i).headword].append({t, i});
        }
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
    const QVector<QPair<int, int>> *places = nullptr;
    if (request.scope == Scope::Form) {
        if (form >= 0)
            places = &corpus.formPlaces(form);
    } else {
        // A form's rows all carry its headword; a form not in the texts is
        // its own headword, as it would be there.
        std::optional<QString> headword;
        if (form >= 0 && !corpus.formPlaces(form).isEmpty()) {
            const auto [t, i] = corpus.formPlaces(form).constFirst();
            const int h = corpus.texts().at(t).tokens.at(i).headword;
            if (h >= 0)
                headword = corpus.headwords().at(h);
        }
        result.headword = headword.value_or(result.form);
        const int h = corpus.headwordNumber(*result.headword);
        if (h >= 0)
            places = &corpus.headwordPlaces(h);
    }

    const QStringList paths = NaturalOrder::sorted(request.texts);
    QHash<int, int> shownOf; // corpus text to its index in result.texts
    for (const QString &path : paths) {
        const auto id = ids.constFind(path);
        const int t = id == ids.constEnd() ? -1 : corpus.textOf(*id);
        if (t < 0) {
            result.notProfiled << path;
            continue;
        }
        shownOf.insert(t, result.texts.size());
        result.texts << path;
        result.corpusTexts << t;
    }
    if (!places)
        return result;

    QVector<Line> lines;
    lines.reserve(places->size());
    for (const auto &[t, i] : *places) {
        const auto shown = shownOf.constFind(t);
        if (shown != shownOf.constEnd())
            lines.append(Line {*shown, i});
    }
    std::sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) {
        return a.text != b.text ? a.text < b.text : a.token < b.token;
    });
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
