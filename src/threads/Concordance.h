// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Outcome.h"
#include "TableExport.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <mutex>
#include <optional>

class SqliteConnection;

// Every occurrence of a word in the profiled target texts, each with the
// text around it: a keyword-in-context list. The lines come from the rows of
// `profile`, so a word has exactly as many lines as the type table counts
// for it (or the headword table, for its family): the same tokens, the same
// lower-case forms, the same ignore list. The window shows them and the
// batch program can write them; both take the rows and the file from here.
namespace Concordance {

// The occurrences of the one lower-case form, or of every form of its headword.
enum class Scope { Form, Family };

// What the lines are sorted on first; ties go by text, then token number.
enum class SortKey { Text, Left1, Left2, Keyword, Right1, Right2 };

// The characters of context on each side in the files written, and about
// as many as the view shows.
constexpr int contextWidth = 60;

// The profile read once: every profiled text as its characters (its rows
// joined) and its tokens with their place in them. Kept per connection until
// the profile changes; made the first time a concordance is asked for, so
// that profiling pays nothing for it.
class Corpus
{
public:
    struct Token
    {
        int start; // in the text's characters
        int length;
        int offset; // `file_offset`, the token number
        int form; // `token_lc`, a number of forms()
        int headword; // a number of headwords(), or -1 for none
        int level;
    };
    struct Text
    {
        QVariant fileId;
        QString characters;
        QVector<Token> tokens; // by offset
    };

    static std::shared_ptr<const Corpus> of(SqliteConnection &db);

    const QVector<Text> &texts() const { return m_texts; }
    // The text whose `file_id` is id, or -1.
    int textOf(const QVariant &id) const;
    // The number of a form or a headword, or -1 when no token has it.
    int formNumber(const QString &form) const { return m_forms.numbers.value(form.toUtf8(), -1); }
    int headwordNumber(const QString &headword) const
    {
        return m_headwords.numbers.value(headword.toUtf8(), -1);
    }
    const QStringList &forms() const { return m_forms.texts; }
    const QStringList &headwords() const { return m_headwords.texts; }

    // Whether the file at path still holds the text profiled as text t. The
    // file is read once for each size and modification time it is seen with.
    bool unchanged(int text, const QString &path) const;

private:
    explicit Corpus(SqliteConnection &db);

    struct Interned
    {
        QHash<QByteArray, int> numbers;
        QStringList texts;
        int number(const char *data, int bytes);
    };
    void read(SqliteConnection &db, const QString &sql, const QVariant &fileId);

    QVector<Text> m_texts;
    QHash<QString, int> m_textIds; // the id's text form to a number of m_texts
    Interned m_forms;
    Interned m_headwords;

    struct Seen
    {
        qint64 size;
        QDateTime modified;
        bool same;
    };
    // What the files were found to hold; the corpus is shared between
    // threads and otherwise never changes.
    struct Files
    {
        std::mutex mutex;
        QHash<QString, Seen> seen;
    };
    std::shared_ptr<Files> m_files = std::make_shared<Files>();
};

// What to look for.
struct Request
{
    QString word;
    Scope scope = Scope::Form;
    // The target texts, each path once.
    QStringList texts;
    // Words compare as spelled, or after lower-casing when true.
    bool ignoreCase = true;
};

struct Line
{
    int text; // in Result::texts
    int token; // index into the text's tokens
};

// The concordance of a word: its lines in text order, with the texts they
// come from and the target texts left out.
struct Result
{
    std::shared_ptr<const Corpus> corpus;
    Request request;
    // The lower-case forms looked for (one, or the family's).
    QString form;
    std::optional<QString> headword;
    // The texts that hold lines or could, in the one order of texts; the
    // index of each in corpusTexts.
    QStringList texts;
    QVector<int> corpusTexts;
    QVector<Line> lines;
    // Target texts with no rows in the profile.
    QStringList notProfiled;
    // Target texts whose file no longer holds the text that was profiled:
    // their lines would show the wrong context, so they have none.
    QStringList changed;

    const Corpus::Text &textOf(const Line &line) const
    {
        return corpus->texts().at(corpusTexts.at(line.text));
    }
    const Corpus::Token &tokenOf(const Line &line) const
    {
        return textOf(line).tokens.at(line.token);
    }
    // The number of texts with at least one line.
    int textsWithLines() const;
};

// The lines of the request's word over the texts. Throws SqliteError when
// the profile cannot be read.
Result find(SqliteConnection &db, const Request &request);

// The lines' indexes in the order of the key: its word (a missing word
// first), the next word on the same side, then text and token number.
// Words compare by code point, lower-cased when the request ignores case.
QVector<int> order(const Result &result, SortKey key);

// The text on either side of a line, at most `width` characters, on one
// line (line breaks and tabs as spaces), never beyond its own text.
QString leftContext(const Result &result, const Line &line, int width = contextWidth);
QString keyword(const Result &result, const Line &line);
QString rightContext(const Result &result, const Line &line, int width = contextWidth);
// The level as the type table shows it.
qint64 shownLevel(const Result &result, const Line &line);

// The rows of the file: a header, then file name, token number, left,
// keyword, right and level of each line, in the order given (all lines in
// text order when none is).
QList<QStringList> rows(const Result &result, const std::optional<QVector<int>> &lines = {});
// The file's columns that hold text whatever they read as.
QVector<bool> textColumns();
// rows() as a workbook's sheet.
TableExport::Sheet sheet(const Result &result, const std::optional<QVector<int>> &lines = {});
// Writes rows() as tab-separated text to path; the window's export and the
// batch program write the same bytes for the same word.
Outcome writeTsv(const QString &path, const Result &result,
                 const std::optional<QVector<int>> &lines = {});

// The count line: "1,203 occurrences in 57 texts", or "no occurrences".
QString countText(int lines, int texts);

} // namespace Concordance
