// SPDX-License-Identifier: GPL-3.0-or-later
// Writing results: a statistics table of N rows as a workbook and as
// tab-separated text, and a whole book, coloured in the editor, as DOCX.
#include "BenchCommon.h"
#include "CreateLevelColorsTable.h"
#include "CreateLevelListTable.h"
#include "CreateProfileTable.h"
#include "DocxWriter.h"
#include "FileHashTableManager.h"
#include "SqliteConnection.h"
#include "StatsWorkbook.h"
#include "TableExport.h"
#include "widget_FileProfiler.h"
#include "widget_StatsViewer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextDocument>

namespace {

// A table shaped like the type statistics: words, headwords, levels, counts,
// shares and per-file counts, with a row_id first.
QList<QStringList> statsRows(int n)
{
    QList<QStringList> rows;
    rows.reserve(n + 1);
    // The header fixes the column order; the ten values of each row below must follow it.
    rows << QStringList {"row_id", "type",        "headword",    "level",       "frequency",
                         "range",  "file_1_freq", "file_2_freq", "file_3_freq", "share"};
    // Values depend only on i and n, so every execution writes the same table. For n = 100000, i =
    // 12 gives row_id 13, word12, head4, level 3, frequency 99988, range 1, file counts 5, 1 and
    // 12, and share 0.99988. Three neighbouring words share a headword. With n = 0 the body is
    // skipped, so the division by n never meets a zero.
    for (int i = 0; i < n; ++i) {
        const QString word = QStringLiteral("word%1").arg(i);
        rows << QStringList {QString::number(i + 1),
                             word,
                             QStringLiteral("head%1").arg(i / 3),
                             QString::number(i % 5 + 1),
                             QString::number(n - i),
                             QString::number(i % 3 + 1),
                             QString::number(i % 7),
                             QString::number(i % 11),
                             QString::number(i % 13),
                             QString::number(double(n - i) / n, 'g', 6)};
    }
    return rows;
}

// "Save All Stats Tables (.xlsx)" on a corpus: the texts profiled and the
// statistics built as "Update Statistics" does, then the workbook written
// from the statistics tabs as the window saves it.
int corpusWorkbook(const Bench::Options &o)
{
    // Once for all runs: the settings stay the same while each run builds its own database from
    // them.
    Bench::applyListOptions(o);
    for (int run = 0; run < o.runs; ++run) {
        QTemporaryDir dir;
        SqliteConnection db(dir.filePath(QStringLiteral("bench.db")));
        Bench::buildEngineTables(db);
        FileProfiler profiler(db);
        StatsViewer viewer(db);
        // Profiling comes first because the statistics are computed from the profile, and the
        // workbook is then written from the tabs that update_stats() filled.
        profiler.add_files_to_profile(o.texts);
        viewer.update_stats();

        const QString path = dir.filePath(QStringLiteral("results.xlsx"));
        // Counts how often the writer reports progress. The callback returns true each time, so it
        // never asks the writer to stop.
        qint64 told = 0;
        QElapsedTimer timer;
        timer.start();
        const QString error = StatsWorkbook::write(db, path, viewer.tabTexts(), viewer.tableViews(),
                                                   [&told](qint64, qint64) {
                                                       ++told;
                                                       return true;
                                                   })
                                  .error;
        // Taken before the error check, so only the writing is timed.
        const double xlsx = timer.nsecsElapsed() / 1e9;
        if (!error.isEmpty())
            Bench::usage(error);

        QJsonObject out;
        out.insert("scenario", "export");
        out.insert("texts", o.texts.size());
        out.insert("xlsx_s", xlsx);
        // Megabytes of 1000000 bytes, unlike the memory figures, which divide kB by 1024.
        out.insert("xlsx_mb", QFileInfo(path).size() / 1e6);
        out.insert("progress_calls", told);
        out.insert("peak_rss_mb", Bench::peakRssMb());
        Bench::printJson(out);
    }
    return 0;
}

} // namespace

// Chooses between two benchmarks. With --texts, the statistics of a corpus are written by
// corpusWorkbook(); otherwise a generated table is written in two formats and the text of --text
// as DOCX. The two forms do not mix: --rows is removed only in the second, so parse() rejects it
// beside --texts.
int Bench::exportScenario(const QStringList &arguments)
{
    QStringList args = arguments;
    if (args.contains(QStringLiteral("--texts")))
        return corpusWorkbook(parse(args, false));
    int rowCount = 100000;
    const int rowsAt = args.indexOf(QStringLiteral("--rows"));
    if (rowsAt >= 0) {
        if (rowsAt + 1 >= args.size())
            usage(QStringLiteral("--rows needs a value"));
        // Text that is no number and negative values become 0, which leaves a table with just its
        // header.
        rowCount = qMax(0, args.at(rowsAt + 1).toInt());
        // Removes the option and its value, since parse() does not know --rows. In "--rows 500
        // --text b.txt" the range covers indexes 0 and 1, and "--text b.txt" remains.
        args.erase(args.begin() + rowsAt, args.begin() + rowsAt + 2);
    }
    const Options o = parse(args);
    applyListOptions(o);
    // Built once, outside the timings, so every run and both formats write the same rows.
    const QList<QStringList> rows = statsRows(rowCount);

    for (int run = 0; run < o.runs; ++run) {
        QTemporaryDir dir;
        QElapsedTimer timer;

        timer.start();
        const QString xlsxError = TableExport::writeWorkbook(dir.filePath("results.xlsx"),
                                                             {{"Input File Type Stats", rows}})
                                      .error;
        const double xlsx = timer.nsecsElapsed() / 1e9;
        if (!xlsxError.isEmpty())
            usage(xlsxError);

        timer.restart();
        const QString tsvError = TableExport::writeTsv(dir.filePath("results.tsv"), rows).error;
        const double tsv = timer.nsecsElapsed() / 1e9;
        if (!tsvError.isEmpty())
            usage(tsvError);

        // Opened after the two table exports, which work from memory and need no database.
        SqliteConnection db(dir.filePath(QStringLiteral("bench.db")));
        Bench::buildEngineTables(db);
        FileProfiler profiler(db);
        QEventLoop loop;
        // Connected before the file is added so that early reports are not missed. The loop is
        // also the context object, so the connection ends when it is destroyed.
        QObject::connect(&profiler, &FileProfiler::signalProgress, &loop, [&loop](int value) {
            if (value == 100)
                loop.quit();
        });
        profiler.add_file_to_profile(0, o.text);
        loop.exec();
        // Restarted merely to limit the wait below to 120000 ms; the restart before the DOCX
        // export keeps this wait out of docx_s.
        timer.restart();
        // Reported progress alone does not show that the editor holds the text, so events are
        // processed until the document has content. Slices of at most 50 ms let the limit be
        // checked regularly.
        while (profiler.document().isEmpty() && timer.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

        const QString docxPath = dir.filePath(QStringLiteral("text.docx"));
        timer.restart();
        // Exports the document held by the profiler, so the colours applied in the editor are part
        // of the work measured.
        const QString docxError = DocxWriter::write(profiler.document(), docxPath).error;
        const double docx = timer.nsecsElapsed() / 1e9;
        if (!docxError.isEmpty())
            usage(docxError);

        QJsonObject out;
        out.insert("scenario", "export");
        out.insert("rows", rowCount);
        out.insert("xlsx_s", xlsx);
        out.insert("tsv_s", tsv);
        out.insert("docx_s", docx);
        out.insert("docx_mb", QFileInfo(docxPath).size() / 1e6);
        out.insert("peak_rss_mb", peakRssMb());
        printJson(out);
    }
    return 0;
}
