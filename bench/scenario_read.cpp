// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a whole document: the time from the path to the plain text.
#include "BenchCommon.h"
#include "helper_get_content.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <cstdio>

// Times get_content() on one file per run and reports the seconds with the number of characters
// obtained. The format is checked before the first run and a wrong one ends in usage() with status
// 2, while a failed read prints its error and returns 1.
int Bench::readScenario(const QStringList &args)
{
    const Options o = parse(args);
    // Drops the leading dot and the case, so ".PDF" becomes "pdf".
    const QString format = GetContent::extension(o.text).mid(1).toLower();
    if (format != QLatin1String("txt") && format != QLatin1String("docx")
        && format != QLatin1String("pdf"))
        usage(QStringLiteral("read needs a .txt, .docx or .pdf file"));

    for (int run = 0; run < o.runs; ++run) {
        QElapsedTimer t;
        t.start();
        const DocumentText document = get_content(o.text);
        // Taken before the error is examined, so the figure covers the read alone.
        const double seconds = t.nsecsElapsed() / 1e9;
        if (!document.error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(document.error));
            return 1;
        }
        QJsonObject out;
        out.insert("scenario", "read");
        out.insert("format", format);
        out.insert("chars", double(document.content.size()));
        out.insert("read_s", seconds);
        printJson(out);
    }
    return 0;
}
