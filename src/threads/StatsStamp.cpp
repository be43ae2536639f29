// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatsStamp.h"

#include "SqliteConnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>

namespace StatsStamp {

namespace {

// Keeps one row that records when the statistics were built, from how many texts and with which
// inputs, and turns it into a line for the user. Saving writes the inputs as a JSON object keyed
// by each setting's stamp name, and loading walks the same key list, so both directions must agree
// on names and types. The loaded inputs are then compared with the current ones, and the
// differences supply the words that say what is out of date.
const QString table = QStringLiteral("stats_update");

QJsonArray toArray(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

QStringList fromArray(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list << item.toString();
    return list;
}

// A setting as the stamp has always held it: lists and word sets as arrays
// (the words sorted), paths and texts as strings, flags as booleans.
QJsonValue toJsonValue(const Settings::Value &value)
{
    if (const auto *list = std::get_if<QStringList>(&value))
        return toArray(*list);
    if (const auto *words = std::get_if<QSet<QString>>(&value)) {
        QStringList sorted = words->values();
        // QSet iterates in no fixed order, so without the sort two equal sets could be written as
        // different JSON.
        std::sort(sorted.begin(), sorted.end());
        return toArray(sorted);
    }
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    if (const auto *flag = std::get_if<bool>(&value))
        return *flag;
    if (const auto *number = std::get_if<int>(&value))
        return *number;
    // Reached by a value that holds none of the types above; it is written as JSON null.
    return QJsonValue();
}

// Read back in the type of the key's default; a flag or a number missing
// from the stamp reads as its default, anything else as empty.
Settings::Value fromJsonValue(const QJsonValue &json, const Settings::Value &byDefault)
{
    if (std::holds_alternative<QStringList>(byDefault))
        return fromArray(json);
    if (std::holds_alternative<QSet<QString>>(byDefault)) {
        const QStringList words = fromArray(json);
        return QSet<QString>(words.cbegin(), words.cend());
    }
    if (std::holds_alternative<QString>(byDefault))
        return json.toString();
    // The fallback also covers a stored value of another type: with a default of true, the string
    // "false" reads as true.
    if (const auto *flag = std::get_if<bool>(&byDefault))
        return json.toBool(*flag);
    if (const auto *number = std::get_if<int>(&byDefault))
        return json.toInt(*number);
    return byDefault;
}

QByteArray toJson(const Inputs &inputs)
{
    QJsonObject object {{QStringLiteral("texts"), toArray(inputs.texts)}};
    // Every key listed needs a `figure`, since it is followed without a check, and a stamp name of
    // its own, since a repeated name would overwrite the earlier entry.
    for (const Settings::Key key : ProfileSettings::keys())
        object.insert(QLatin1String(Settings::info(key).figure->stampName),
                      toJsonValue(inputs.settings.value(key)));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

Inputs fromJson(const QByteArray &json)
{
    // Text that does not parse as a JSON object gives an empty one, so each setting is then read
    // as missing instead of the load failing.
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    Inputs inputs;
    inputs.texts = fromArray(object.value(QStringLiteral("texts")));
    for (const Settings::Key key : ProfileSettings::keys())
        inputs.settings = inputs.settings.with(
            key,
            fromJsonValue(object.value(QLatin1String(Settings::info(key).figure->stampName)),
                          Settings::defaultValue(key)));
    return inputs;
}

// Joins the items as a sentence would: "a", "b", "c" become "a, b and c", a single item stays as
// it is, and an empty list gives an empty string.
QString joinedInWords(const QStringList &items)
{
    if (items.size() <= 1)
        return items.value(0);
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ")
        + items.last();
}

} // namespace

void save(SqliteConnection &con, const Stamp &stamp)
{
    // Making the table anew leaves exactly one row, and the columns expected below even if the old
    // table had others.
    con.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
    con.exec(QStringLiteral("CREATE TABLE %1 (built TEXT, texts INTEGER, inputs TEXT)").arg(table));
    // The time is stored in UTC, so it still names the same moment if the time zone changes before
    // it is shown.
    con.query(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?)").arg(table),
              {stamp.built.toUTC().toString(Qt::ISODate), stamp.textCount,
               QString::fromUtf8(toJson(stamp.inputs))});
}

std::optional<Stamp> load(SqliteConnection &con)
{
    if (!con.tableExists(table))
        return std::nullopt;
    const Rows rows = con.query(QStringLiteral("SELECT built, texts, inputs FROM %1").arg(table));
    if (rows.isEmpty())
        return std::nullopt;
    Stamp stamp;
    stamp.built = QDateTime::fromString(rows.first().at(0).toString(), Qt::ISODate);
    stamp.textCount = rows.first().at(1).toInt();
    stamp.inputs = fromJson(rows.first().at(2).toString().toUtf8());
    // A time that does not parse makes the whole stamp count as absent, so `describe` uses its
    // wording for tables without one.
    if (!stamp.built.isValid())
        return std::nullopt;
    return stamp;
}

QStringList changes(const Inputs &then, const Inputs &now)
{
    QStringList changed;
    // Lists are compared position by position, so the same paths in another order count as a
    // change.
    if (then.texts != now.texts)
        changed << QStringLiteral("the target texts");
    for (const Settings::Key key : ProfileSettings::keys()) {
        const QString words = QLatin1String(Settings::info(key).figure->inWords);
        // Settings may share one wording: if two of them changed, the shared words are still
        // listed once.
        if (then.settings.value(key) != now.settings.value(key) && !changed.contains(words))
            changed << words;
    }
    return changed;
}

Line describe(const std::optional<Stamp> &stamp, const Inputs &now, bool haveTables)
{
    if (!stamp) {
        // With no stamp there is nothing to compare: tables that hold rows are reported as out of
        // date, while having none is not.
        if (!haveTables)
            return {QStringLiteral("No statistics yet: press \"Update Statistics\" to build them."),
                    false};
        return {QStringLiteral("These statistics were built by an earlier version and may be "
                               "out of date: press \"Update Statistics\" to rebuild them."),
                true};
    }
    const QLocale locale;
    const QDateTime built = stamp->built.toLocalTime();
    // Each further `arg` fills the lowest marker left: date and time take %1 and %2 together, then
    // the count takes %3 and the noun %4.
    QString text
        = QStringLiteral("Built on %1 at %2 from %3 %4.")
              .arg(locale.toString(built.date(), QLocale::ShortFormat),
                   locale.toString(built.time(), QLocale::ShortFormat))
              .arg(stamp->textCount)
              .arg(stamp->textCount == 1 ? QStringLiteral("text") : QStringLiteral("texts"));
    const QStringList changed = changes(stamp->inputs, now);
    if (changed.isEmpty())
        return {text, false};
    QString what = joinedInWords(changed);
    // The verb follows the wording as well as the count: "the target texts" alone ends in s and
    // takes "have", as two or more changes do.
    text += QStringLiteral(" Out of date: %1 %2 changed since. Press \"Update Statistics\" to "
                           "rebuild them.")
                .arg(what,
                     changed.size() == 1 && !changed.first().endsWith(QLatin1Char('s'))
                         ? QStringLiteral("has")
                         : QStringLiteral("have"));
    return {text, true};
}

} // namespace StatsStamp
