// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "helper_FileIOGUI.h"

#include <QStringList>
#include <QVector>
#include <QWidget>
#include <optional>

class QComboBox;
class QPushButton;
class QScrollArea;
class StatsTableModel;
class QStackedWidget;

namespace QtCharts {
class QChart;
class QChartView;
} // namespace QtCharts

// The "Coverage Charts" tab of the statistics: the corpus's cumulative
// coverage by level against the 95 % and 98 % thresholds, and one stacked
// bar of level shares per text. Drawn from the text level table, one chart
// shown at a time, and saved as PNG or SVG. The bars' colour key stands
// beside their scrolled chart on screen and inside the chart in a saved image.
class CoverageCharts : public QWidget
{
    Q_OBJECT
public:
    struct Text
    {
        QString name;
        // Per level, in percent: the lists, then ignored, then off-list.
        QVector<double> shares;
        std::optional<int> lists_for_98;
    };
    struct Data
    {
        QStringList listNames;
        QVector<Text> texts;
        // The whole corpus's shares, as for a text; empty without tokens.
        QVector<double> total;
        // The whole corpus's tokens per level, in the order of the shares;
        // empty when not known. The cumulative coverage is taken from these
        // exact counts, so that it is rounded once, not summed from rounded
        // shares.
        QVector<qint64> totalTokens;
    };

    explicit CoverageCharts(QWidget *parent = nullptr);

    // The figures of a model over `stats_text_levels`, its columns found by
    // name; the level columns' header texts name the lists.
    static Data dataFrom(const StatsTableModel &model);
    // Adds the token counts per level of a model over `stats_coverage`
    // (levels counted from 1) to data drawn by dataFrom.
    static void addTokenCounts(Data &data, const StatsTableModel &coverage);
    // Draws both charts anew.
    void setData(const Data &data);

    QtCharts::QChart *coverageChart() const;
    QtCharts::QChart *textsChart() const;
    QtCharts::QChart *shownChart() const;
    // The texts of the bars, top to bottom.
    QStringList barTexts() const { return m_barTexts; }
    // The labels of the coverage line's points, from list 1 on.
    QStringList coverageLabels() const;
    // The entries of the bars' colour key, which stands beside the scrolled
    // chart rather than in it, so that it shows at every scroll position.
    QStringList keyTexts() const;

    // Writes the shown chart to `path`, as SVG for a name ending in .svg and
    // as PNG otherwise; returns an error text, empty on success.
    QString save_chart(const QString &path);

    FileIOGUI saveChartFileIOGUI;

private:
    void saveChartClicked();
    QtCharts::QChartView *shownView() const;

    QComboBox *comboBoxChart;
    QPushButton *pushButtonSaveChart;
    QStackedWidget *m_stack;
    QtCharts::QChartView *m_coverageView;
    QScrollArea *m_textsArea;
    QtCharts::QChartView *m_textsView;
    QScrollArea *m_keyArea;
    QStringList m_barTexts;
};
