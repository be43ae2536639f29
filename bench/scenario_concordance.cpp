// SPDX-License-Identifier: GPL-3.0-or-later
// A concordance as the window makes it: the texts profiled, then every
// line of a word found, shown, and sorted on the word to its right.
#include "BenchCommon.h"
#include "Concordance.h"
#include "ConcordanceModel.h"
#include "DBManager.h"
#include "ProfileSettings.h"
#include "Settings.h"
#include "SqliteConnection.h"
#include "helper_get_content.h"
#include "widget_ConcordanceView.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Times a word search over one or more profiled texts, from the query to painted lines. Each run
// fills a new database, shows an empty view, then measures the first display, a re-sort, the bare
// search and a repeated display. The view is shown before the first measurement, so creating the
// window counts in neither time nor memory growth. This helper reads the memory resident now,
// which can fall again, whereas peakRssMb() reports the highest value reached.
double rssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Until the view has painted the lines it shows.
void paint(QWidget &view)
{
    view.repaint();
    QApplication::processEvents();
}

} // namespace

int Bench::concordanceScenario(const QStringList &given)
{
    // Works on a copy because --word must be taken out before parse(), which rejects options it
    // does not know.
    QStringList args = given;
    QString word = QStringLiteral("the");
    if (const int at = args.indexOf(QStringLiteral("--word")); at >= 0) {
        if (at + 1 >= args.size())
            usage(QStringLiteral("--word needs a value"));
        word = args.at(at + 1);
        // Both removals use the same index: once the option is gone, its value has moved into that
        // place. From "--text a.txt --word dog", index 2 is removed twice and "--text a.txt"
        // remains.
        args.removeAt(at);
        args.removeAt(at);
    }
    const Options o = parse(args, false);
    // --texts wins over --text. With neither, the list holds one empty string, so constFirst() is
    // valid and the next check catches the case.
    const QStringList texts = o.texts.isEmpty() ? QStringList {o.text} : o.texts;
    if (texts.constFirst().isEmpty())
        usage(QStringLiteral("--text or --texts is required"));
    applyListOptions(o);

    for (int run = 0; run < o.runs; ++run) {
        QTemporaryDir dir;
        SqliteConnection db(dir.filePath(QStringLiteral("bench.db")));
        // Must precede buildEngineTables(), which registers these paths; the loop below then asks
        // for their ids.
        Settings::TARGET_FILES_PATHS = texts;
        buildEngineTables(db);
        DBManager manager(db);
        for (const QString &path : texts) {
            const DocumentText text = get_content(path);
            if (!text.error.isEmpty())
                usage(text.error);
            manager.add_file_to_db_profile_table(ProfileSettings::fromStore(),
                                                 manager.get_user_file_id(path), text.content);
        }

        ConcordanceView view(db);
        view.resize(1200, 700);
        view.show();
        QApplication::processEvents();
        // Baseline for rss_growth_mb, taken after profiling and after the empty view has been
        // shown.
        const double before = rssMb();
        QElapsedTimer timer;

        // The first time, the profile is read; the second, it is kept.
        timer.start();
        view.show_concordance(word, Concordance::Scope::Form, texts, !o.caseSensitive);
        paint(view);
        const double firstLines = timer.nsecsElapsed() / 1e9;
        // Kept to compare with the direct search at the end of the run.
        const int lines = view.model().rowCount();

        timer.restart();
        // Goes through the combo box so that the view sorts as it does for a user's choice. This
        // relies on the object name and on the items standing in the order of the SortKey values.
        view.findChild<QComboBox *>(QStringLiteral("comboBoxConcordanceSort"))
            ->setCurrentIndex(int(Concordance::SortKey::Right1));
        paint(view);
        const double sortRight = timer.nsecsElapsed() / 1e9;

        timer.restart();
        // Calls the search without the view, which separates its cost from filling and painting
        // the table.
        const Concordance::Result again
            = Concordance::find(db, {word, Concordance::Scope::Form, texts, !o.caseSensitive});
        const double findWarm = timer.nsecsElapsed() / 1e9;

        timer.restart();
        view.show_concordance(word, Concordance::Scope::Form, texts, !o.caseSensitive);
        paint(view);
        const double firstLinesWarm = timer.nsecsElapsed() / 1e9;

        QJsonObject out;
        out.insert("scenario", "concordance");
        out.insert("lines", lines);
        out.insert("texts", texts.size());
        out.insert("first_lines_s", firstLines);
        out.insert("sorted_right_s", sortRight);
        out.insert("find_kept_s", findWarm);
        out.insert("first_lines_kept_s", firstLinesWarm);
        // A signed difference: it is negative if the process has given memory back since the
        // baseline.
        out.insert("rss_growth_mb", rssMb() - before);
        out.insert("peak_rss_mb", peakRssMb());
        printJson(out);
        // Checked after printing, so the figures are already out when a mismatch ends the process
        // with status 2.
        if (again.lines.size() != lines)
            usage(QStringLiteral("the second concordance differs"));
    }
    return 0;
}
