// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class EditorTextState;
class ElideLabel;
class QLabel;
class QTextEdit;
class Toolbar;

// The profiled text with its toolbar and header line. It does no profiling:
// requests and selection changes go to the owner through signals.
class TextEditor : public QWidget
{
    Q_OBJECT
public:
    explicit TextEditor(QWidget *parent = nullptr);

    // Past the last match (for "backward": the first) the search goes on
    // from the other end; the line beside the search box says so, or says
    // that nothing was found, which also clears the selection.
    void search_text_edit(const QString &direction = QStringLiteral("forward"));
    // A step down stops at minimumPointSize.
    void change_text_edit_font_size(int step);
    // Sizes never go below one point.
    void set_text_edit_font_size(int size);

    // The smallest size the smaller-font button goes to: still readable.
    static constexpr int minimumPointSize = 6;

    // The line beside the search box goes blank: the text it spoke of is gone.
    void clearSearchStatus();

    Toolbar *toolbar;
    // The name is shortened in the middle when it does not fit, so that
    // a long one never widens the window; its tooltip is set by the owner.
    ElideLabel *labelTargetFile;
    QLabel *labelTargetFileTokens;
    QTextEdit *textEdit;
    int point_size;
    // The name in the header, and whether the text was edited or is unsaved.
    EditorTextState *textState;

    // The line beside the search box after a search.
    static QString wrappedToTopText() { return QStringLiteral("Search wrapped to the top"); }
    static QString wrappedToBottomText() { return QStringLiteral("Search wrapped to the bottom"); }
    static QString notFoundText() { return QStringLiteral("not found"); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void signalOpenFile();
    void signalSaveFile();
    void signalCreateContextMenu();
    void signalUpdateFileStats();
    // A search found nothing, so nothing is selected.
    void signalNothingFound();
};
