// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatsStamp.h"

#include "Settings.h"
#include "SqliteConnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>

namespace StatsStamp {

namespace {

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

QByteArray toJson(const Inputs &inputs)
{
    const QJsonObject object {
        {QStringLiteral("texts"), toArray(inputs.texts)},
        {QStringLiteral("level_lists"), toArray(inputs.levelLists)},
        {QStringLiteral("master_list"), inputs.masterList},
        {QStringLiteral("ignore_list"), inputs.ignoreListPath},
        {QStringLiteral("ignore_words"), toArray(inputs.ignoreWords)},
        {QStringLiteral("ignore_case"), inputs.ignoreCase},
        {QStringLiteral("token_definition"), inputs.tokenDefinition},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

Inputs fromJson(const QByteArray &json)
{
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    Inputs inputs;
    inputs.texts = fromArray(object.value(QStringLiteral("texts")));
    inputs.levelLists = fromArray(object.value(QStringLiteral("level_lists")));
    inputs.masterList = object.value(QStringLiteral("master_list")).toString();
    inputs.ignoreListPath = object.value(QStringLiteral("ignore_list")).toString();
    inputs.ignoreWords = fromArray(object.value(QStringLiteral("ignore_words")));
    inputs.ignoreCase = object.value(QStringLiteral("ignore_case")).toBool(true);
    inputs.tokenDefinition = object.value(QStringLiteral("token_definition")).toString();
    return inputs;
}

QString joinedInWords(const QStringList &items)
{
    if (items.size() <= 1)
        return items.value(0);
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ")
        + items.last();
}

} // namespace

Inputs Inputs::fromSettings(const QStringList &texts)
{
    Inputs inputs;
    inputs.texts = texts;
    inputs.levelLists = Settings::LEVEL_LISTS;
    inputs.masterList = Settings::MASTER_LIST;
    inputs.ignoreListPath = Settings::IGNORE_LIST_PATH;
    inputs.ignoreWords = Settings::IGNORE_LIST_EXTRAS.values();
    std::sort(inputs.ignoreWords.begin(), inputs.ignoreWords.end());
    inputs.ignoreCase = Settings::IGNORE_CASE;
    inputs.tokenDefinition = Settings::TOKEN_DEFINITION;
    return inputs;
}

void save(SqliteConnection &con, const Stamp &stamp)
{
    con.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
    con.exec(QStringLiteral("CREATE TABLE %1 (built TEXT, texts INTEGER, inputs TEXT)").arg(table));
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
    if (!stamp.built.isValid())
        return std::nullopt;
    return stamp;
}

QStringList changes(const Inputs &then, const Inputs &now)
{
    QStringList changed;
    if (then.texts != now.texts)
        changed << QStringLiteral("the target texts");
    if (then.levelLists != now.levelLists || then.masterList != now.masterList)
        changed << QStringLiteral("the level lists");
    if (then.ignoreListPath != now.ignoreListPath || then.ignoreWords != now.ignoreWords)
        changed << QStringLiteral("the ignore words");
    if (then.ignoreCase != now.ignoreCase)
        changed << QStringLiteral("the case setting");
    if (then.tokenDefinition != now.tokenDefinition)
        changed << QStringLiteral("the token definition");
    return changed;
}

Line describe(const std::optional<Stamp> &stamp, const Inputs &now, bool haveTables)
{
    if (!stamp) {
        if (!haveTables)
            return {QStringLiteral("No statistics yet: press \"Update Statistics\" to build them."),
                    false};
        return {QStringLiteral("These statistics were built by an earlier version and may be "
                               "out of date: press \"Update Statistics\" to rebuild them."),
                true};
    }
    const QLocale locale;
    const QDateTime built = stamp->built.toLocalTime();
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
    text += QStringLiteral(" Out of date: %1 %2 changed since. Press \"Update Statistics\" to "
                           "rebuild them.")
                .arg(what,
                     changed.size() == 1 && !changed.first().endsWith(QLatin1Char('s'))
                         ? QStringLiteral("has")
                         : QStringLiteral("have"));
    return {text, true};
}

} // namespace StatsStamp
