// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the screenshots of docs/screenshots/ from the real main window: opens
// the given texts as target files, double-clicks the first one, and saves the
// window in both highlight modes, plus the word table of one coverage row;
// then updates the statistics and saves the text level table and both
// coverage charts, and last the concordance of one word.
// Run under Xvfb; docs/README.md has the command.
#include "ListWidgetDragDrop.h"
#include "MainWindow.h"
#include "Settings.h"
#include "widget_CoverageCharts.h"
#include "widget_CoverageViewers.h"
#include "widget_FileProfiler.h"
#include "widget_StatsViewer.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFont>
#include <QIcon>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <cstdio>

namespace {

bool waitForRendering(App::MainWindow &win)
{
    const bool done = QTest::qWaitFor(
        [&win] { return !win.fileProfiler->isBusy() && win.progressBar->value() == 100; }, 60000);
    // Let the editor lay the new text out before it is grabbed.
    QTest::qWait(300);
    return done;
}

bool doubleClickFirstTarget(App::MainWindow &win)
{
    QListWidget *list = win.listWidgetTarCorpus;
    const QRect rect = list->visualItemRect(list->item(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    return waitForRendering(win);
}

// Selects the first whole-word occurrence of word so that the selection
// panel shows its statistics.
void selectWord(App::MainWindow &win, const QString &word)
{
    auto *edit = win.fileProfiler->findChild<QTextEdit *>(QStringLiteral("textEdit"));
    edit->moveCursor(QTextCursor::Start);
    edit->find(word, QTextDocument::FindWholeWords);
    QTest::qWait(100);
}

bool save(QWidget *widget, const QDir &out, const QString &name)
{
    const QString path = out.filePath(name);
    // Highest zlib level: the screenshots are committed.
    if (!widget->grab().toImage().save(path, "PNG", 0)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // A throw-away database: the developer's working database stays as it is.
    QTemporaryDir scratch;
    Settings::DB_PATH = scratch.filePath(QStringLiteral("database.db"));

    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: make_screenshots OUTPUT_FOLDER TEXT...\n");
        return 2;
    }
    QApplication::setApplicationName(QStringLiteral("Lexoria"));
    QApplication::setApplicationVersion(QStringLiteral("2.2.1"));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    const QDir out(args[1]);
    QDir().mkpath(out.path());

    App::MainWindow win;
    win.setWindowIcon(
        QIcon(win.getBaseNames.get_resource_path(QStringLiteral("icons/Lexoria.png"))));
    win.setWindowTitle(QStringLiteral("Lexoria"));
    win.show();
    if (!QTest::qWaitForWindowExposed(&win))
        return 1;

    win.listWidgetTarCorpus->add_files(args.mid(2));
    win.reflect_user_file_list_changes();
    // Proper names are the usual extra ignore words.
    win.fileProfiler->add_to_ignore_list_extras(QStringLiteral("adam"));
    win.fileProfiler->add_to_ignore_list_extras(QStringLiteral("eden"));

    if (!doubleClickFirstTarget(win))
        return 1;
    selectWord(win, QStringLiteral("firmament"));
    if (!save(&win, out, QStringLiteral("non_list_words.png")))
        return 1;

    win.widgetCoverageViewers->outlist_viewer->show_list();
    QTest::qWait(300);
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible()) {
            if (!save(dialog, out, QStringLiteral("coverage_words.png")))
                return 1;
            dialog->accept();
        }
    }

    QTest::mouseClick(win.radioButtonInLists, Qt::LeftButton);
    if (!waitForRendering(win) || !doubleClickFirstTarget(win))
        return 1;
    selectWord(win, QStringLiteral("divided"));
    if (!save(&win, out, QStringLiteral("list_words.png")))
        return 1;

    // Wide enough for every column of the text level table.
    win.resize(1640, win.height());
    win.tabWidget->setCurrentWidget(win.statsViewer);
    win.statsViewer->findChild<QPushButton *>(QStringLiteral("pushbuttonUpdate"))->click();
    auto *statsTabs = win.statsViewer->findChild<QTabWidget *>(QStringLiteral("tabWidgetStats"));
    statsTabs->setCurrentIndex(win.statsViewer->tableTabCount() - 1);
    QTest::qWait(300);
    if (!save(&win, out, QStringLiteral("text_level_profile.png")))
        return 1;
    statsTabs->setCurrentIndex(win.statsViewer->tableTabCount());
    auto *charts = win.statsViewer->findChild<CoverageCharts *>();
    auto *chooser = charts->findChild<QComboBox *>(QStringLiteral("comboBoxChart"));
    const QStringList names {QStringLiteral("coverage_by_level.png"),
                             QStringLiteral("level_profile_per_text.png")};
    for (int i = 0; i < names.size(); ++i) {
        chooser->setCurrentIndex(i);
        QTest::qWait(300);
        if (!save(&win, out, names[i]))
            return 1;
    }

    // Last, as its panel narrows the window's tabs: every "light" of the
    // texts in context, sorted by the word that follows it.
    win.resize(1400, 860);
    win.tabWidget->setCurrentWidget(win.fileProfiler);
    selectWord(win, QStringLiteral("light"));
    win.fileProfiler->findChild<QPushButton *>(QStringLiteral("pushButtonShowInContext"))->click();
    auto *sort = win.findChild<QComboBox *>(QStringLiteral("comboBoxConcordanceSort"));
    sort->setCurrentIndex(sort->findText(QStringLiteral("1st word right")));
    QTest::qWait(300);
    return save(&win, out, QStringLiteral("concordance.png")) ? 0 : 1;
}
