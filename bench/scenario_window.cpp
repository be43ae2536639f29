// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: start-up with the lists of the options, and, with a text,
// one switch of the highlight mode while the whole text is shown.
#include "BenchCommon.h"
#include "ListWidgetDragDrop.h"
#include "MainWindow.h"
#include "Settings.h"
#include "widget_FileProfiler.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Runs the event loop until the file profiler reports the end of a fetch
// and the rendering it brought is on screen.
void waitForRendering(FileProfiler *profiler)
{
    QEventLoop loop;
    QObject::connect(profiler, &FileProfiler::signalProgress, &loop, [&loop](int value) {
        if (value == 100)
            loop.quit();
    });
    loop.exec();
    QCoreApplication::processEvents();
}

} // namespace

int Bench::windowScenario(const QStringList &args)
{
    const Options o = parse(args, false);
    for (int run = 0; run < o.runs; ++run) {
        applyListOptions(o);
        QTemporaryDir dir;
        Settings::DB_PATH = dir.filePath(QStringLiteral("bench.db"));

        QElapsedTimer timer;
        timer.start();
        App::MainWindow window;
        window.show();
        QCoreApplication::processEvents();
        const double startup = timer.nsecsElapsed() / 1e9;

        QJsonObject out;
        out.insert("scenario", "window");
        out.insert("startup_s", startup);
        if (!o.text.isEmpty()) {
            window.listWidgetTarCorpus->add_files({o.text});
            window.listWidgetTarCorpus->setCurrentRow(0);
            window.fileProfiler->add_file_to_profile(0, o.text);
            waitForRendering(window.fileProfiler);
            // Switches the mode once the editor has laid the shown text out
            // (it does so in steps while the window is idle; a user reaches
            // the radio buttons with the text settled).
            const auto toggle = [&window, &timer] {
                const QTextDocument &shown = window.fileProfiler->document();
                shown.documentLayout()->blockBoundingRect(shown.lastBlock());
                QCoreApplication::processEvents();
                timer.restart();
                QRadioButton *other = window.radioButtonInLists->isChecked()
                    ? window.radioButtonOutLists
                    : window.radioButtonInLists;
                other->click();
                waitForRendering(window.fileProfiler);
                return timer.nsecsElapsed() / 1e9;
            };
            out.insert("toggle_s", toggle());
            // The second switch also replaces the rows the first one wrote.
            out.insert("toggle_again_s", toggle());
            out.insert("chars", double(window.fileProfiler->document().characterCount()));
        }
        out.insert("peak_rss_mb", peakRssMb());
        printJson(out);
    }
    return 0;
}
