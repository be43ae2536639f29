// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShardManifest.h"

#include "helper_FileIO.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace ShardManifest {

namespace {

// The lists were read before the run began; one that cannot be read now is
// named without a checksum and so matches no other shard's.
QString listIdentity(const QString &path)
{
    // No list chosen gives an empty value, whereas a chosen list that cannot be read still gives
    // its file name.
    if (path.isEmpty())
        return QString();
    const QString name = QFileInfo(path).fileName();
    const QByteArray sha = FileIO::sha256(path);
    if (sha.isEmpty())
        return name;
    return name + QStringLiteral(" sha256:") + QString::fromLatin1(sha);
}

// Extra ignore words, in a stable order whatever the set's.
QString wordsIdentity(const QSet<QString> &set)
{
    // Qt seeds its hashes per process, so a QSet's order can differ between runs; unsorted, two
    // shards with equal words could get different checksums.
    QStringList words(set.cbegin(), set.cend());
    std::sort(words.begin(), words.end());
    // The newline between words keeps {"ab", "c"} and {"a", "bc"} apart. An empty set still gets a
    // count of 0 and a checksum, not an empty value.
    return QStringLiteral("%1 words sha256:%2")
        .arg(words.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(words.join(QLatin1Char('\n')).toUtf8(),
                                                          QCryptographicHash::Sha256)
                                     .toHex()));
}

// A setting that changes a figure as rows of the manifest: lists by their
// identities (a list of lists as its count, then one row per list named in
// the singular and numbered from 1), words by their count and checksum,
// flags as yes or no.
QList<QStringList> settingRows(const ProfileSettings &settings, Settings::Key key)
{
    // The key must have a figure entry, since its manifest name and negation flag are read below.
    const Settings::KeyInfo &info = Settings::info(key);
    const QString name = QLatin1String(info.figure->manifestName);
    const Settings::Value value = settings.value(key);
    QList<QStringList> out;
    if (const auto *lists = std::get_if<QStringList>(&value)) {
        out << QStringList {name, QString::number(lists->size())};
        // The name must end in a one-letter plural: a setting named "lists" with two entries gives
        // "lists" 2, then "list_1" and "list_2". The numbers follow the setting's order, so the
        // same lists in another order do not match.
        for (int i = 0; i < lists->size(); ++i)
            out << QStringList {name.chopped(1) + QStringLiteral("_%1").arg(i + 1),
                                listIdentity(lists->at(i))};
    } else if (const auto *words = std::get_if<QSet<QString>>(&value)) {
        out << QStringList {name, wordsIdentity(*words)};
    } else if (const auto *flag = std::get_if<bool>(&value)) {
        // The inequality flips the flag when the manifest's name states the opposite: true with
        // negation gives "no", false with negation gives "yes".
        out << QStringList {name,
                            *flag != info.figure->negatedInManifest ? QStringLiteral("yes")
                                                                    : QStringLiteral("no")};
    } else if (const auto *text = std::get_if<QString>(&value)) {
        out << QStringList {
            name, info.encoding == Settings::Encoding::ListFile ? listIdentity(*text) : *text};
    } else if (const auto *number = std::get_if<int>(&value)) {
        out << QStringList {name, QString::number(*number)};
    }
    return out;
}

} // namespace

QByteArray corpusIdentity(const QStringList &paths, const QStringList &relativePaths,
                          const QVector<int> &order)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const int i : order) {
        // The tab and newline keep the fields apart: without them a text "a1" of 2 bytes and a
        // text "a" of 12 would both add "a12".
        hash.addData(relativePaths.at(i).toUtf8());
        hash.addData("\t", 1);
        hash.addData(QByteArray::number(QFileInfo(paths.at(i)).size()));
        hash.addData("\n", 1);
    }
    return hash.result().toHex();
}

// Keeps the order and any duplicates, because the merge pairs the inputs of two shards by
// position. Relative paths resolve against the current directory at the time of the call.
QVector<Input> inputsOf(const QStringList &given)
{
    QVector<Input> inputs;
    for (const QString &input : given) {
        const QFileInfo info(input);
        // As the texts' paths are cleaned, so that they begin with it.
        inputs.append({info.isDir(), QDir::cleanPath(info.absoluteFilePath())});
    }
    return inputs;
}

// The prefix must stay one that isOwnKey knows, or the row would count as shared.
QByteArray rowsKey(const QString &file)
{
    return "rows:" + file.toUtf8();
}

QByteArray sha256Key(const QString &file)
{
    return "sha256:" + file.toUtf8();
}

bool isOwnKey(const QByteArray &key)
{
    // A key missing here is taken as shared by the whole corpus, so checkShards would refuse
    // shards whose values for it differ. "shards" is left out on purpose of the comparison with
    // "shard": all shards must agree on it.
    return key == "shard" || key == "slice_texts" || key == "skipped_texts" || key == "skipped"
        || key == "input_folder" || key == "input_text" || key.startsWith("rows:")
        || key.startsWith("sha256:");
}

QList<QStringList> rows(const Slice &slice, const QString &folder, const QVector<File> &files)
{
    QList<QStringList> out;
    out << QStringList {QStringLiteral("key"), QStringLiteral("value")};
    out << QStringList {QStringLiteral("format"), QString::fromLatin1(format())};
    out << QStringList {
        QStringLiteral("program"),
        QStringLiteral("lexoria-batch %1").arg(QCoreApplication::applicationVersion())};
    // checkShards reports the first row that differs, so the names and sizes come before the
    // content: a text of another size changes both, and is then reported as a different corpus.
    out << QStringList {QStringLiteral("corpus"),
                        QStringLiteral("sha256:") + QString::fromLatin1(slice.corpus)};
    out << QStringList {QStringLiteral("corpus_content"),
                        QStringLiteral("xxh3-128:") + QString::fromLatin1(slice.content)};
    out << QStringList {QStringLiteral("corpus_texts"), QString::number(slice.corpusTexts)};
    out << QStringList {QStringLiteral("shards"), QString::number(slice.shards)};
    // Shared rows are compared by position, so the keys must come in the same order in every
    // shard.
    for (const Settings::Key key : ProfileSettings::keys())
        out << settingRows(slice.settings, key);
    // The shard's own rows.
    out << QStringList {QStringLiteral("shard"), QString::number(slice.shard)};
    out << QStringList {QStringLiteral("slice_texts"), QString::number(slice.sliceTexts)};
    for (const Input &input : slice.inputs)
        out << QStringList {input.folder ? QStringLiteral("input_folder")
                                         : QStringLiteral("input_text"),
                            QDir::toNativeSeparators(input.path)};
    out << QStringList {QStringLiteral("skipped_texts"), QString::number(slice.skipped.size())};
    for (const QString &path : slice.skipped)
        out << QStringList {QStringLiteral("skipped"), QDir::toNativeSeparators(path)};
    for (const File &file : files) {
        out << QStringList {QString::fromUtf8(rowsKey(file.name)), QString::number(file.rows)};
        // The checksum is taken from the file on disk at this moment, so the file must be fully
        // written before the call. One that cannot be read leaves an empty value, which checkFiles
        // refuses.
        out << QStringList {QString::fromUtf8(sha256Key(file.name)),
                            QString::fromLatin1(FileIO::sha256(QDir(folder).filePath(file.name)))};
    }
    return out;
}

} // namespace ShardManifest
