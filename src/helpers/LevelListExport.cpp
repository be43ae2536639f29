// SPDX-License-Identifier: GPL-3.0-or-later
#include "LevelListExport.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>

namespace LevelListExport {

// Turns rows of word families into the names and texts of files, one per list, and leaves the
// writing to the caller. listFiles() groups the rows by list number, lays out their lines and gets
// each file name from safeFileName(), adding a number where two names clash.
QString safeFileName(const QString &listName)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QString name = listName;
    for (QChar &c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c))
            c = QLatin1Char('_');
    }
    if (name.isEmpty())
        name = QStringLiteral("_");
    // Comes after the replacements above: "../a" is ".._a" by now and becomes "_._a".
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    // Windows refuses these names whatever extension follows.
    static const QRegularExpression device(
        QStringLiteral("^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    // The whole name, or the part before its first dot, must match: "con.old" becomes "_con.old",
    // while "console" stays.
    if (device.match(name).hasMatch())
        name.prepend(QLatin1Char('_'));
    return name + QStringLiteral(".txt");
}

QList<ListFile> listFiles(const Rows &families, Layout layout)
{
    // Families come grouped by list, in ascending list number.
    QMap<qint64, ListFile> byList;
    QMap<qint64, QStringList> entries;
    for (const Row &family : families) {
        const qint64 id = family.value(QStringLiteral("list_id")).toLongLong();
        const QString headword = family.value(QStringLiteral("headword")).toString();
        const QString members = family.value(QStringLiteral("members")).toString();
        if (!byList.contains(id))
            byList.insert(id, {id, family.value(QStringLiteral("list_name")).toString(), {}, {}});
        QStringList &lines = entries[id];
        if (layout == Layout::Rows) {
            lines << headword + QLatin1Char('\t') + members;
            continue;
        }
        lines << headword;
        const QStringList forms = members.split(QLatin1Char('\t'));
        // A family with a single form gets its headword line alone. Members "go\tgoes" give the
        // lines "go", "\tgo" and "\tgoes".
        if (forms.size() >= 2)
            lines << QLatin1Char('\t') + forms.join(QStringLiteral("\n\t"));
    }

    QList<ListFile> files;
    QSet<QString> taken;
    for (ListFile file : byList) {
        const QString base = safeFileName(file.listName);
        file.fileName = base;
        // Tries numbers until one is free, as a list may itself be named "a (2)". chopped(4) takes
        // off the ".txt" that safeFileName() added.
        for (int n = 2; taken.contains(file.fileName.toLower()); ++n)
            file.fileName = base.chopped(4) + QStringLiteral(" (%1).txt").arg(n);
        taken.insert(file.fileName.toLower());
        file.text = entries.value(file.listId).join(QLatin1Char('\n')) + QLatin1Char('\n');
        files << file;
    }
    return files;
}

} // namespace LevelListExport
