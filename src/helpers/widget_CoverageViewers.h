// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ElideLabel.h"
#include "LevelLists.h"
#include "Levels.h"
#include "Settings.h"
#include "SqliteConnection.h"

#include <QColor>
#include <QLabel>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The colour swatch of a row; a click opens the colour dialog when allowed.
class MyColorLabel : public QLabel
{
    Q_OBJECT
public:
    explicit MyColorLabel(bool allowColorChange, QWidget *parent = nullptr);

    // The colour the dialog starts from: the row's current colour.
    void setCurrentColor(const QString &color) { m_currentColor = color; }
    QString currentColor() const { return m_currentColor; }

    // Stands in for the colour dialog when set: given the starting colour,
    // returns the chosen colour, or an invalid colour for a cancel. Tests
    // answer the dialog through it.
    static inline std::function<QColor(const QColor &)> colorDialogHook;

signals:
    void signalColorChanged(const QString &color);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_allowColorChange;
    QString m_currentColor;
};

// One row of the coverage panel: a level's name, its share of the text's
// tokens, its colour, and the word types behind the share.
class CoverageViewer : public QWidget
{
    Q_OBJECT
public:
    using Entry = QPair<QString, qint64>;

    CoverageViewer(int id, const QString &file_path, bool allow_color_change = true,
                   QWidget *parent = nullptr);

    void setValue(double value);
    // The value as shown, rounded to two decimals.
    double getValue() const;
    // The value as it was set, before rounding: sums are made of these.
    double exactValue() const { return m_exactValue; }
    bool isChecked() const;
    void setChecked(bool checked = true);
    // The checkbox only: the swatch and the information button stay usable.
    void setEnabled(bool enabled = true);
    QString get_current_state() const;
    void set_current_state_by_name(const QString &state);
    QString get_color() const;
    void setColor();
    void change_state_color(const QString &color);
    void change_status(bool enabled);
    void show_info_button(bool show);
    void setColorLabelWidth(int width);
    void set_label_font_size(std::optional<int> size, const QString &family);
    void show_list();

    QCheckBox *checkBox() const { return m_checkBox; }
    ElideLabel *nameLabel() const { return m_nameLabel; }
    QLabel *valueLabel() const { return m_valueLabel; }
    MyColorLabel *colorLabel() const { return m_colorLabel; }
    QProgressBar *bar() const { return m_bar; }
    QPushButton *infoButton() const { return m_infoButton; }

    // A list's row has its level as id; the rows that stand for no list
    // have ids of their own, apart from every level and the leading row's.
    static constexpr int totalRowId = -2;
    static constexpr int ignoredRowId = -3;
    static constexpr int offListRowId = -4;

    int id;
    QString file_path;
    QString label;
    bool allow_color_change;
    QList<Entry> content;
    QMap<QString, QString> stateColors;
    bool is_in = true;
    bool is_enabled = true;

signals:
    void colorChanged();
    // The user chose a colour in the dialog; colorChanged has been sent.
    void colorChosen();
    void viewerClicked();

private:
    double m_exactValue = 0;
    QCheckBox *m_checkBox;
    ElideLabel *m_nameLabel;
    QLabel *m_valueLabel;
    MyColorLabel *m_colorLabel;
    QProgressBar *m_bar;
    QPushButton *m_infoButton;
};

// The coverage panel: one row per level list in level order, a total row, an
// ignore row and an off-list row. It shows the level lists of a LevelLists,
// its own until it is given the window's, and changes them only through it,
// by the rules of what a level list may be; it is the source of the level
// colours.
class CoverageViewers : public QWidget
{
    Q_OBJECT
public:
    explicit CoverageViewers(QWidget *parent = nullptr, const QStringList &paths = {},
                             const QStringList &extensions = {QStringLiteral(".txt")});

    // Shows the lists kept by `lists` (the window's), which outlives the
    // panel, in place of its own; the rows are made again, and no signal
    // is sent.
    void setLevelLists(LevelLists *lists);

    void append_files(const QStringList &paths);
    void close_files();
    void close_all_files();
    QStringList get_file_paths() const { return m_lists->paths(); }
    int get_number_of_ref_lists() const { return m_lists->count(); }
    LevelScheme levels() const { return LevelScheme(m_lists->count()); }
    int get_ignore_list_id() const { return levels().ignore(); }
    int get_out_list_id() const { return levels().offList(); }
    Settings::LevelColorPairs get_level_color_pairs() const;
    void toggle_colors(bool is_in);
    void add_values(const QMap<int, double> &values);
    void show_total();
    void reset_content();
    void reset_values();
    void reset_all();

    // Shows one profiled text: resets every row, places the per-level shares
    // and puts each word-type row (columns level, token, token_count) in the
    // total row's content and in that of its level's row. Returns the text's
    // token count.
    qint64 fill_coverage(const QMap<int, double> &coverage, const Rows &rows);
    // The line under the figures: the lists the shown text needs for 95 %
    // and 98 % coverage; empty when no text is shown.
    QString thresholdsText() const { return m_thresholdsText; }

    QString neutralColor() const { return neutral_color; }
    QStringList getValidExtensions() const { return validExtensions; }

    // The desktop theme as "light" or "dark", from the lightness of the
    // application palette's window colour; empty when it cannot be told.
    static QString desktopTheme();
    // "white" for a dark theme, "black" for a light or unknown one.
    static QString neutralColorForTheme(const QString &theme);
    // One colour per list, hues spread evenly around the circle.
    static QStringList colorPalette(int count);
    // The warning for paths reported by signalFilesNotAdded; the paths
    // themselves go into the warning's details.
    static QString filesNotAddedMessage(const QStringList &paths);

    bool is_in = false;
    QList<CoverageViewer *> reflist_viewers;
    CoverageViewer *total_viewer;
    CoverageViewer *ignore_viewer;
    CoverageViewer *outlist_viewer;

signals:
    void viewerClicked();
    void viewerColorChanged();
    // A colour chosen by the user, after viewerColorChanged.
    void viewerColorChosen();
    void signalFileListChanged();
    // Paths given to append_files that were not added because they are not
    // plain-text lists (any other extension, a folder, a remote URL).
    void signalFilesNotAdded(const QStringList &paths);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The lists changed: their rows are made again and the change reported.
    void listsChanged();
    void showThresholds(const QString &line);
    void create_reflist_viewers(const QStringList &paths);
    void show_viewers();
    void setStateColors(CoverageViewer *viewer, const QString &inEnabled, const QString &inDisabled,
                        const QString &outEnabled, const QString &outDisabled);
    QList<CoverageViewer *> allViewers() const;
    // The row of a level's tokens; none for the leading row or an unknown level.
    CoverageViewer *viewerOfLevel(qint64 level) const;

    LevelLists *m_lists;
    QStringList validExtensions;
    QString neutral_color;
    QScrollArea *m_scrollArea;
    QVBoxLayout *m_rowsLayout;
    QLabel *m_thresholdsLabel;
    // The line the label shows, as text.
    QString m_thresholdsText;
};
