// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShardManifest.h"

#include "Settings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace ShardManifest {

namespace {

// The lists were read before the run began; one that cannot be read now is
// named without a checksum and so matches no other shard's.
QString listIdentity(const QString &path)
{
    if (path.isEmpty())
        return QString();
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QString name = QFileInfo(path).fileName();
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return name;
    return name + QStringLiteral(" sha256:") + QString::fromLatin1(hash.result().toHex());
}

} // namespace

QList<QStringList> rows(int shard, int shards, int corpusTexts, int sliceTexts)
{
    QList<QStringList> out;
    out << QStringList {QStringLiteral("key"), QStringLiteral("value")};
    out << QStringList {QStringLiteral("format"), QString::fromLatin1(format())};
    out << QStringList {
        QStringLiteral("program"),
        QStringLiteral("lexoria-batch %1").arg(QCoreApplication::applicationVersion())};
    out << QStringList {QStringLiteral("shard"), QString::number(shard)};
    out << QStringList {QStringLiteral("shards"), QString::number(shards)};
    out << QStringList {QStringLiteral("corpus_texts"), QString::number(corpusTexts)};
    out << QStringList {QStringLiteral("slice_texts"), QString::number(sliceTexts)};
    out << QStringList {QStringLiteral("level_lists"),
                        QString::number(Settings::LEVEL_LISTS.size())};
    for (int i = 0; i < Settings::LEVEL_LISTS.size(); ++i)
        out << QStringList {QStringLiteral("level_list_%1").arg(i + 1),
                            listIdentity(Settings::LEVEL_LISTS.at(i))};
    out << QStringList {QStringLiteral("master_list"), listIdentity(Settings::MASTER_LIST)};
    out << QStringList {QStringLiteral("ignore_list"), listIdentity(Settings::IGNORE_LIST_PATH)};
    out << QStringList {QStringLiteral("case_sensitive"),
                        Settings::IGNORE_CASE ? QStringLiteral("no") : QStringLiteral("yes")};
    out << QStringList {QStringLiteral("token_definition"), Settings::TOKEN_DEFINITION};
    return out;
}

} // namespace ShardManifest
