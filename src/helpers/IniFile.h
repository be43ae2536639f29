// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Outcome.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

// The settings files' INI dialect. Only the [DEFAULT] section is kept; other
// sections are checked for syntax and otherwise ignored. Keys are compared
// without regard to case (they are stored in lower case).
class IniReader
{
public:
    // Larger files are refused: a settings file holds a dozen short lines,
    // and reading megabytes would freeze the window.
    static constexpr qint64 maxFileBytes = 1024 * 1024;
    // A value grown beyond this by "%(key)s" references is refused, so that
    // nested references cannot multiply a small file into gigabytes.
    static constexpr int maxValueLength = 1024 * 1024;

    // Reads a UTF-8 file. Fails with a sentence when the file cannot be
    // read, is too large, is not UTF-8, begins with a byte-order mark or
    // breaks the syntax.
    Outcome readFile(const QString &path);
    // The same for the bytes of a file.
    Outcome readBytes(const QByteArray &bytes);
    // The same for text already decoded.
    Outcome parse(const QString &text);

    bool contains(const QString &key) const;
    // The key's value of [DEFAULT] as written, continuation lines joined with
    // line feeds; empty when absent.
    QString rawValue(const QString &key) const;
    // The value with "%%" made one "%" and "%(name)s" replaced by the value
    // of name (itself expanded). Fails when the key is missing, a "%" stands
    // alone, a reference names no key, or references nest too deep.
    Result<QString> value(const QString &key) const;

    QStringList keys() const { return m_order; }

private:
    QStringList m_order;
    QHash<QString, QString> m_values;
};

// Writes one [DEFAULT] section in the form the reader reads back.
class IniWriter
{
public:
    // Refuses (fails) a value holding a "%" that is neither part of "%%"
    // nor of "%(name)s"; the reader would not read it back.
    Outcome setValue(const QString &key, const QString &value);

    // "[DEFAULT]", one "key = value" line per key in the order set (keys in
    // lower case, line breaks in values continued with a tab), an empty line.
    QString text() const;
    // Replaces the file at path as a whole. Fails with the system's reason.
    Outcome writeFile(const QString &path) const;

    // A literal value in the escaped form the reader turns back into it.
    static QString escapePercent(const QString &value);

private:
    QList<QPair<QString, QString>> m_entries;
};

namespace IniJson {

// A JSON string as Python's default encoder writes it: ASCII only, non-ASCII
// as \u escapes in lower-case hex (surrogate pairs beyond U+FFFF).
QString encodeString(const QString &text);
// JSON array of strings, elements separated by ", ".
QString encodeStringArray(const QStringList &texts);
// Decodes a value that is exactly one JSON string; no value otherwise.
std::optional<QString> decodeString(const QString &json);
// Decodes a JSON array whose elements are all strings; fails otherwise.
Result<QStringList> decodeStringArray(const QString &json);

} // namespace IniJson
