// SPDX-License-Identifier: GPL-3.0-or-later
// A whole book from a double-click to the coloured text in the editor.
#include "BenchCommon.h"
#include "CreateLevelColorsTable.h"
#include "CreateLevelListTable.h"
#include "CreateProfileTable.h"
#include "FileHashTableManager.h"
#include "Settings.h"
#include "SqliteConnection.h"
#include "widget_FileProfiler.h"
#include "widget_TextEditor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

// Times the opening of one text in the profiler widget, up to the first painted screen and up to
// the finished document, then a font size step. Every run uses a new database and a new widget, so
// no run profits from an earlier one. The work proceeds through the event loop: progress signals
// set a flag, and two waiting loops process events until the document has text and then until the
// end is reported.
int Bench::editorScenario(const QStringList &args)
{
    const Options o = parse(args);
    applyListOptions(o);
    for (int run = 0; run < o.runs; ++run) {
        QTemporaryDir dir;
        SqliteConnection db(dir.filePath(QStringLiteral("bench.db")));
        Bench::buildEngineTables(db);

        FileProfiler profiler(db);
        profiler.resize(1000, 700);
        profiler.show();
        auto *editor = profiler.findChild<TextEditor *>(QStringLiteral("textEditor"));
        bool ended = false;
        // Latches the end: after a 100 or a 0, later values such as 40 cannot clear it. Counting 0
        // as an end keeps the loops from waiting for a 100 that does not come.
        QObject::connect(&profiler, &FileProfiler::signalProgress, &profiler,
                         [&ended](int value) { ended = ended || value == 100 || value == 0; });
        QElapsedTimer timer;
        timer.start();
        profiler.add_file_to_profile(0, o.text);
        // The first screen: the editor holds text, and it has been painted.
        while (profiler.document().isEmpty() && !ended && timer.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // repaint() paints at once, unlike update(), so the painting falls inside the measured
        // time.
        editor->textEdit->viewport()->repaint();
        const double firstScreen = timer.nsecsElapsed() / 1e9;
        // The timer has not been restarted, so the 120000 ms limit covers both loops together.
        while (!ended && timer.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The whole document, shown and painted.
        editor->textEdit->viewport()->repaint();
        // Counted from the same start as first_screen_s and therefore includes it.
        const double total = timer.nsecsElapsed() / 1e9;

        timer.restart();
        editor->change_text_edit_font_size(1);
        const double fontStep = timer.nsecsElapsed() / 1e9;

        // Fetched after the last measurement; the rows' token_count values are summed to give the
        // size of the text, so rows of 700, 200 and 100 report 1000 tokens.
        const Rows stats
            = CreateProfileTable(db).get_coverage_stats(ProfileSettings::fromStore(), o.text).rows;
        qint64 tokens = 0;
        for (const Row &r : stats)
            tokens += r.value(QStringLiteral("token_count")).toLongLong();

        QJsonObject out;
        out.insert("scenario", "editor");
        out.insert("tokens", double(tokens));
        out.insert("first_screen_s", firstScreen);
        out.insert("total_s", total);
        out.insert("font_size_s", fontStep);
        out.insert("peak_rss_mb", peakRssMb());
        printJson(out);
    }
    return 0;
}
