// SPDX-License-Identifier: GPL-3.0-or-later
#include "TesselLayout.h"

#include "ListFileReader.h"

#include <QStringList>

bool detect_tessel(const QString &content)
{
    // Line breaks in runs count as one, so the first character after a break
    // is always the start of a real line.
    const int n = content.size();
    bool lineStart = true;
    for (int i = 0; i < n; ++i) {
        const QChar c = content.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            lineStart = true;
            continue;
        }
        if (lineStart && c == QLatin1Char('\t'))
            return true;
        lineStart = false;
    }
    return false;
}

QString convert_tessel(const QString &content)
{
    QStringList rows;
    bool inFamily = false;
    for (const QString &line : ListFileReader::splitLines(content)) {
        const QString fields = line.trimmed();
        if (fields.isEmpty())
            continue;
        const bool indented = line.at(0) == QLatin1Char('\t') || line.at(0) == QLatin1Char(' ');
        if (indented && inFamily) {
            rows.last() += QLatin1Char('\t') + fields;
        } else {
            rows << fields;
            inFamily = !indented;
        }
    }
    return rows.join(QLatin1Char('\n'));
}
