// SPDX-License-Identifier: GPL-3.0-or-later
#include "IniFile.h"

#include "ListFileReader.h"
#include "helper_TextFile.h"
#include "helper_WriteFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSet>
#include <functional>

namespace {

// References may nest this deep; a key that refers to itself ends here.
constexpr int maxReferenceDepth = 10;
// References expanded for one value; "%(a)s" repeated over keys that expand
// to nothing would otherwise take hours without growing the result.
constexpr int maxReferences = 100000;

int indentOf(const QString &line)
{
    int i = 0;
    while (i < line.size() && line.at(i).isSpace())
        ++i;
    return i;
}

QString rstrip(const QString &text)
{
    int end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

// The name in "%(name)s" at text[from]; empty when the reference is malformed.
QString referenceAt(const QString &text, int from, int &end)
{
    if (!text.midRef(from).startsWith(QLatin1String("%(")))
        return QString();
    const int close = text.indexOf(QLatin1Char(')'), from + 2);
    if (close <= from + 2 || close + 1 >= text.size() || text.at(close + 1) != QLatin1Char('s'))
        return QString();
    end = close + 2;
    return text.mid(from + 2, close - from - 2);
}

QString lineError(int lineNumber, const QString &what)
{
    return QStringLiteral("Line %1: %2").arg(lineNumber).arg(what);
}

} // namespace

Outcome IniReader::readFile(const QString &path)
{
    // Opening a pipe would wait for a writer that may never come.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return QStringLiteral("%1 is not a regular file (a folder, a pipe or a device).").arg(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 cannot be opened: %2").arg(path, file.errorString());
    if (file.size() > maxFileBytes)
        return QStringLiteral("%1 is larger than %2 KB; a settings file is far smaller, so this "
                              "is not one.")
            .arg(path)
            .arg(maxFileBytes / 1024);
    const QByteArray bytes = file.read(maxFileBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > maxFileBytes)
        return QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
    const Outcome read = readBytes(bytes);
    if (!read)
        return Outcome(path + QLatin1String(": ") + read.error);
    return read;
}

Outcome IniReader::readBytes(const QByteArray &bytes)
{
    m_order.clear();
    m_values.clear();
    if (bytes.size() > maxFileBytes)
        return QStringLiteral("larger than %1 KB; a settings file is far smaller, so this is not "
                              "one.")
            .arg(maxFileBytes / 1024);
    // The mark would hide the first section header.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringLiteral("the file begins with a byte-order mark; save it as UTF-8 without "
                              "one.");
    const Result<QString> text = TextFile::decodeUtf8(bytes);
    if (!text)
        return QStringLiteral("the file is not UTF-8 text: %1").arg(text.error);
    return parse(text.value);
}

Outcome IniReader::parse(const QString &text)
{
    m_order.clear();
    m_values.clear();

    enum class Section { None, Default, Other };
    Section section = Section::None;
    QString sectionName;
    QHash<QString, QSet<QString>> seenKeys; // per section name
    QHash<QString, QStringList> defaultLines;
    QString key;
    int indentLevel = 0;

    const QStringList lines = ListFileReader::splitLines(text);
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const int lineNumber = i + 1;
        const QString stripped = line.trimmed();
        if (stripped.startsWith(QLatin1Char('#')) || stripped.startsWith(QLatin1Char(';')))
            continue;
        if (stripped.isEmpty()) {
            // A blank line inside a value is kept; trailing ones go at the end.
            if (section == Section::Default && !key.isEmpty())
                defaultLines[key].append(QString());
            continue;
        }
        const int indent = indentOf(line);
        if (section != Section::None && !key.isEmpty() && indent > indentLevel) {
            if (section == Section::Default)
                defaultLines[key].append(stripped);
            continue;
        }
        indentLevel = indent;

        const int close = stripped.lastIndexOf(QLatin1Char(']'));
        if (stripped.startsWith(QLatin1Char('[')) && close >= 2) {
            sectionName = stripped.mid(1, close - 1);
            section = sectionName == QLatin1String("DEFAULT") ? Section::Default : Section::Other;
            key.clear();
            continue;
        }
        if (section == Section::None)
            return lineError(lineNumber,
                             QStringLiteral("a key line comes before the first "
                                            "section header such as [DEFAULT]."));
        int delimiter = -1;
        for (int j = 0; j < stripped.size(); ++j) {
            if (stripped.at(j) == QLatin1Char('=') || stripped.at(j) == QLatin1Char(':')) {
                delimiter = j;
                break;
            }
        }
        if (delimiter < 0)
            return lineError(lineNumber,
                             QStringLiteral("\"%1\" is neither a comment, a section header nor "
                                            "a line of the form key = value.")
                                 .arg(stripped.left(80)));
        const QString name = rstrip(stripped.left(delimiter)).toLower();
        if (name.isEmpty())
            return lineError(lineNumber,
                             QStringLiteral("the line has no key before its \"%1\".")
                                 .arg(stripped.at(delimiter)));
        QSet<QString> &seen = seenKeys[sectionName];
        if (seen.contains(name))
            return lineError(lineNumber,
                             QStringLiteral("the key \"%1\" occurs twice in section "
                                            "[%2].")
                                 .arg(name.left(80), sectionName.left(80)));
        seen.insert(name);
        key = name;
        if (section == Section::Default) {
            m_order.append(name);
            defaultLines.insert(name, {stripped.mid(delimiter + 1).trimmed()});
        }
    }

    for (auto it = defaultLines.cbegin(); it != defaultLines.cend(); ++it)
        m_values.insert(it.key(), rstrip(it.value().join(QLatin1Char('\n'))));
    return Outcome();
}

bool IniReader::contains(const QString &key) const
{
    return m_values.contains(key.toLower());
}

QString IniReader::rawValue(const QString &key) const
{
    return m_values.value(key.toLower());
}

Result<QString> IniReader::value(const QString &key) const
{
    const QString name = key.toLower();
    const auto it = m_values.constFind(name);
    if (it == m_values.constEnd())
        return Outcome(QStringLiteral("The key %1 is missing from section [DEFAULT].").arg(key));
    QString result;
    int references = 0;
    const std::function<Outcome(const QString &, int)> expand
        = [&](const QString &raw, int depth) -> Outcome {
        if (depth > maxReferenceDepth)
            return QStringLiteral("The references in the value of %1 nest deeper than %2 levels.")
                .arg(key)
                .arg(maxReferenceDepth);
        int i = 0;
        while (i < raw.size()) {
            const int p = raw.indexOf(QLatin1Char('%'), i);
            if (p < 0) {
                result += raw.midRef(i);
                break;
            }
            result += raw.midRef(i, p - i);
            const QChar next = p + 1 < raw.size() ? raw.at(p + 1) : QChar();
            if (next == QLatin1Char('%')) {
                result += QLatin1Char('%');
                i = p + 2;
            } else if (next == QLatin1Char('(')) {
                int end = 0;
                const QString ref = referenceAt(raw, p, end);
                if (ref.isEmpty())
                    return QStringLiteral("The value of %1 holds a malformed reference \"%2\"; "
                                          "write %(name)s, or %% for a percent sign.")
                        .arg(key, raw.mid(p, 40));
                if (++references > maxReferences)
                    return QStringLiteral("The value of %1 holds too many references.").arg(key);
                const auto target = m_values.constFind(ref.toLower());
                if (target == m_values.constEnd())
                    return QStringLiteral("The value of %1 refers to the key %2, which is not in "
                                          "section [DEFAULT].")
                        .arg(key, ref.left(80));
                if (target.value().contains(QLatin1Char('%'))) {
                    const Outcome expanded = expand(target.value(), depth + 1);
                    if (!expanded)
                        return expanded;
                } else {
                    result += target.value();
                }
                i = end;
            } else {
                return QStringLiteral("The value of %1 holds a \"%\" that is followed by neither "
                                      "\"%\" nor \"(\"; write %% for a percent sign.")
                    .arg(key);
            }
            if (result.size() > maxValueLength)
                return QStringLiteral("The value of %1 grows beyond %2 characters through its "
                                      "references.")
                    .arg(key)
                    .arg(maxValueLength);
        }
        return Outcome();
    };
    const Outcome expanded = expand(it.value(), 1);
    if (!expanded)
        return expanded;
    return result;
}

Outcome IniWriter::setValue(const QString &key, const QString &value)
{
    QString rest = value;
    rest.remove(QStringLiteral("%%"));
    QString plain;
    int i = 0;
    while (i < rest.size()) {
        int end = 0;
        if (rest.at(i) == QLatin1Char('%') && !referenceAt(rest, i, end).isEmpty()) {
            i = end;
            continue;
        }
        plain += rest.at(i++);
    }
    const int stray = plain.indexOf(QLatin1Char('%'));
    if (stray >= 0)
        return QStringLiteral("The value of %1 holds a \"%\" that is neither part of \"%%\" nor "
                              "of \"%(name)s\", so it could not be read back: %2")
            .arg(key, value);
    m_entries.append({key.toLower(), value});
    return Outcome();
}

QString IniWriter::text() const
{
    QString out = QStringLiteral("[DEFAULT]\n");
    for (const auto &entry : m_entries) {
        QString value = entry.second;
        value.replace(QLatin1Char('\n'), QLatin1String("\n\t"));
        out += entry.first + QLatin1String(" = ") + value + QLatin1Char('\n');
    }
    out += QLatin1Char('\n');
    return out;
}

Outcome IniWriter::writeFile(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = text().toUtf8();
    if (!WriteFile::writeFully(file, bytes) || !file.commit())
        return file.errorString();
    return Outcome();
}

QString IniWriter::escapePercent(const QString &value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('%'), QLatin1String("%%"));
    return escaped;
}

namespace IniJson {

QString encodeString(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        default:
            if (c.unicode() >= 0x20 && c.unicode() <= 0x7e)
                out += c;
            else
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString encodeStringArray(const QStringList &texts)
{
    QStringList parts;
    for (const QString &text : texts)
        parts << encodeString(text);
    return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
}

std::optional<QString> decodeString(const QString &json)
{
    if (!json.startsWith(QLatin1Char('"')))
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(
        (QLatin1Char('[') + json + QLatin1Char(']')).toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    const QJsonArray array = doc.array();
    if (array.size() != 1 || !array.at(0).isString())
        return std::nullopt;
    return array.at(0).toString();
}

Result<QStringList> decodeStringArray(const QString &json)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Outcome(QStringLiteral("%1 is not valid JSON: %2 at character %3.")
                           .arg(json.left(80), parseError.errorString())
                           .arg(parseError.offset));
    const Outcome notTexts(QStringLiteral("%1 is not a JSON array of texts.").arg(json.left(80)));
    if (!doc.isArray())
        return notTexts;
    QStringList texts;
    for (const QJsonValue &value : doc.array()) {
        if (!value.isString())
            return notTexts;
        texts << value.toString();
    }
    return texts;
}

} // namespace IniJson
