// SPDX-License-Identifier: GPL-3.0-or-later
#include "widget_CoverageCharts.h"

#include "Levels.h"

#include "widget_CoverageViewers.h"

#include "StatsTableModel.h"
#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QSvgGenerator>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QHorizontalStackedBarSeries>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <climits>
#include <cmath>

using namespace QtCharts;

namespace {

constexpr int barHeight = 18;
// A text's name needs its line and the axis's padding above and below, or
// the chart shows "…" in its place.
constexpr int labelPadding = 16;
// Painters and images stop at 32767 pixels: many texts get thinner bars.
constexpr int maxChartHeight = 30000;
constexpr int chartMargin = 170;
// One entry of a legend drawn as a column.
constexpr int legendLine = 22;
// Longer names are shortened in the middle, where names of one series
// differ least often; narrow enough that the chart does not cut them again.
constexpr int maxNameWidth = 180;
// With more lists than this the coverage chart numbers them: their names
// would not fit under it, and show when the pointer rests on a point.
constexpr int namedLists = 8;

QString elided(const QFont &font, const QString &name)
{
    return QFontMetrics(font).elidedText(name, Qt::ElideMiddle, maxNameWidth);
}

bool darkDesktop()
{
    return CoverageViewers::desktopTheme() == QLatin1String("dark");
}

// The coverage panel's colours in the "List Words" mode: the lists' palette,
// green for ignored words, the neutral colour for words in no list.
QList<QColor> levelColors(int lists)
{
    QList<QColor> colors;
    for (const QString &c : CoverageViewers::colorPalette(lists))
        colors << QColor(c);
    colors << QColor(QStringLiteral("green"))
           << QColor(CoverageViewers::neutralColorForTheme(CoverageViewers::desktopTheme()));
    return colors;
}

QChart *newChart(const QString &title)
{
    auto *chart = new QChart;
    chart->setTheme(darkDesktop() ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignTop);
    return chart;
}

// Marks the labels drawn over the coverage line's points.
constexpr int pointLabelKey = 0;
const QString pointLabelMark = QStringLiteral("pointLabel");

// Qt Charts writes a point's label with up to six significant digits, so
// that 81.10 would read "81.1" beside "76.56": the labels are drawn here, each
// with two decimals as every share is shown, above its point.
void labelPoints(QChart *chart, QLineSeries *series)
{
    QVector<QGraphicsSimpleTextItem *> labels;
    for (const QPointF &point : series->pointsVector()) {
        auto *label
            = new QGraphicsSimpleTextItem(QStringLiteral("%1%").arg(point.y(), 0, 'f', 2), chart);
        label->setData(pointLabelKey, pointLabelMark);
        label->setFont(series->pointLabelsFont());
        label->setBrush(series->pointLabelsColor());
        // Over the line and its points, and free to stand over the plot's
        // edges.
        label->setZValue(1000);
        labels << label;
    }
    const auto place = [chart, series, labels] {
        for (int i = 0; i < labels.size(); ++i) {
            const QPointF at = chart->mapToPosition(series->at(i), series);
            const QRectF box = labels.at(i)->boundingRect();
            labels.at(i)->setPos(at.x() - box.width() / 2, at.y() - box.height() - 4);
        }
    };
    QObject::connect(chart, &QChart::plotAreaChanged, chart, place);
    place();
}

QLineSeries *thresholdLine(int percent, double from, double to)
{
    auto *line = new QLineSeries;
    line->setName(QStringLiteral("%1%").arg(percent));
    line->append(from, percent);
    line->append(to, percent);
    QPen pen(percent == 95 ? QColor(QStringLiteral("darkorange")) : QColor(QStringLiteral("red")));
    pen.setStyle(Qt::DashLine);
    pen.setWidth(2);
    line->setPen(pen);
    return line;
}

QChart *coverageChartOf(const CoverageCharts::Data &data)
{
    const LevelScheme levels(data.listNames.size());
    const int lists = levels.lists();
    QChart *chart
        = newChart(QStringLiteral("Corpus coverage by level (ignored words counted as known)"));
    if (lists == 0 || data.total.size() != levels.tokenLevels()) {
        chart->setTitle(lists == 0 ? QStringLiteral("No level lists: no coverage by level")
                            : data.texts.isEmpty()
                            ? QStringLiteral("No texts profiled: press \"Update Statistics\" "
                                             "to draw the coverage by level")
                            : QStringLiteral("No tokens: no coverage by level"));
        return chart;
    }
    auto *known = new QLineSeries;
    known->setName(QStringLiteral("Tokens known with lists 1 to k"));
    known->setPointsVisible(true);
    const bool exact = data.totalTokens.size() == levels.tokenLevels();
    qint64 allTokens = 0;
    for (const qint64 count : data.totalTokens)
        allTokens += count;
    double running = data.total.at(levels.ignore());
    qint64 runningTokens = exact ? data.totalTokens.at(levels.ignore()) : 0;
    double lowest = 100;
    for (int k = 0; k < lists; ++k) {
        running += data.total.at(k);
        double y = std::min(100.0, running);
        if (exact && allTokens > 0) {
            runningTokens += data.totalTokens.at(k);
            y = std::round(double(runningTokens) * 10000.0 / double(allTokens)) / 100.0;
        }
        known->append(LevelScheme::shown(k), y);
        lowest = std::min(lowest, y);
    }
    QPen pen(QColor(QStringLiteral("steelblue")));
    pen.setWidth(3);
    known->setPen(pen);
    chart->addSeries(known);
    chart->addSeries(thresholdLine(95, 0.5, lists + 0.5));
    chart->addSeries(thresholdLine(98, 0.5, lists + 0.5));

    auto *x = new QCategoryAxis;
    x->setTitleText(QStringLiteral("Level lists, counted from list 1"));
    x->setStartValue(0.5);
    for (int k = 0; k < lists; ++k) {
        QString label = lists > namedLists ? QString::number(LevelScheme::shown(k))
                                           : elided(x->labelsFont(), data.listNames.at(k));
        // Category labels must differ, also once shortened.
        while (x->categoriesLabels().contains(label))
            label += QLatin1Char(' ');
        // List k's point stands at x = shown(k); its category ends half-way to the next.
        x->append(label, LevelScheme::shown(k) + 0.5);
    }
    QObject::connect(
        known, &QLineSeries::hovered, known,
        [names = data.listNames](const QPointF &point, bool state) {
            const int k = LevelScheme::fromShown(qRound(point.x()));
            if (state && k >= 0 && k < names.size())
                QToolTip::showText(
                    QCursor::pos(),
                    QStringLiteral("%1: %2%").arg(names.at(k)).arg(point.y(), 0, 'f', 2));
            else
                QToolTip::hideText();
        });
    x->setRange(0.5, lists + 0.5);
    auto *y = new QValueAxis;
    y->setTitleText(QStringLiteral("Tokens known (%)"));
    const double bottom = std::max(0.0, std::floor((std::min(lowest, 95.0) - 5) / 10) * 10);
    y->setRange(bottom, 100);
    y->setTickCount(int((100 - bottom) / 10) + 1);
    y->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries *s : chart->series()) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    labelPoints(chart, known);
    return chart;
}

// Texts reaching 98 % with fewer lists first, those not reaching it last;
// equal ones by name.
QVector<const CoverageCharts::Text *> barOrder(const QVector<CoverageCharts::Text> &texts)
{
    QVector<const CoverageCharts::Text *> order;
    order.reserve(texts.size());
    for (const CoverageCharts::Text &t : texts)
        order << &t;
    std::stable_sort(order.begin(), order.end(), [](const auto *a, const auto *b) {
        const int ka = a->lists_for_98.value_or(INT_MAX);
        const int kb = b->lists_for_98.value_or(INT_MAX);
        if (ka != kb)
            return ka < kb;
        return a->name.compare(b->name, Qt::CaseInsensitive) < 0;
    });
    return order;
}

// The axis that names the bars (categories: bottom bar first). A name needs
// a row of its own, or the axis shows "…" in its place, and a chart stops at
// maxChartHeight: with more texts than fit, every k-th bar is named, on a
// value axis whose labels stand beside their bars, and each bar's tooltip
// still names its text.
QAbstractAxis *namesAxis(const QStringList &categories, int row)
{
    const int bars = categories.size();
    const int every = int(std::ceil(double(bars) * row / (maxChartHeight - chartMargin)));
    if (every <= 1) {
        auto *axis = new QBarCategoryAxis;
        axis->append(categories);
        return axis;
    }
    auto *axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setGridLineVisible(false);
    axis->setStartValue(-0.5);
    // Counted from the top bar, the first text, so that it is named.
    for (int bar = (bars - 1) % every; bar < bars; bar += every)
        axis->append(categories.at(bar), bar);
    axis->setRange(-0.5, bars - 0.5);
    return axis;
}

// The colour key of the bars, one entry a line, as the chart's own legend
// would draw it; each entry's full name is its tooltip.
QWidget *keyOf(const QList<QBarSet *> &sets)
{
    auto *key = new QWidget;
    key->setObjectName(QStringLiteral("widgetChartKey"));
    auto *layout = new QVBoxLayout(key);
    layout->setContentsMargins(6, 6, 6, 6);
    for (QBarSet *set : sets) {
        auto *swatch = new QLabel(key);
        swatch->setFixedSize(14, 14);
        swatch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;")
                                  .arg(set->color().name()));
        auto *name = new QLabel(elided(key->font(), set->label()), key);
        name->setObjectName(QStringLiteral("labelKeyEntry"));
        name->setToolTip(set->label());
        auto *row = new QHBoxLayout;
        row->addWidget(swatch);
        row->addWidget(name);
        row->addStretch();
        layout->addLayout(row);
    }
    layout->addStretch();
    return key;
}

// Draws the view into an image file: SVG for a name ending in .svg, PNG
// otherwise. Returns an error text, empty on success.
QString renderChart(QChartView *view, const QSize &size, const QString &path)
{
    if (QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(view->chart()->title());
        QPainter painter;
        if (!painter.begin(&svg))
            return QStringLiteral("The chart could not be written to\n%1").arg(path);
        view->render(&painter);
        painter.end();
        if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
            return QStringLiteral("The chart could not be written to\n%1").arg(path);
        return QString();
    }
    QImage image(size, QImage::Format_ARGB32);
    image.fill(view->chart()->backgroundBrush().color());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    view->render(&painter);
    painter.end();
    if (!image.save(path, "PNG"))
        return QStringLiteral("The chart could not be written to\n%1").arg(path);
    return QString();
}

} // namespace

CoverageCharts::CoverageCharts(QWidget *parent)
    : QWidget(parent)
    , saveChartFileIOGUI({QStringLiteral(".png"), QStringLiteral(".svg")})
{
    comboBoxChart = new QComboBox(this);
    comboBoxChart->setObjectName(QStringLiteral("comboBoxChart"));
    comboBoxChart->addItems(
        {QStringLiteral("Coverage by Level"), QStringLiteral("Level Profile per Text")});
    pushButtonSaveChart = new QPushButton(QStringLiteral("Save Chart..."), this);
    pushButtonSaveChart->setObjectName(QStringLiteral("pushButtonSaveChart"));

    m_coverageView = new QChartView(newChart(QString()), this);
    m_coverageView->setRenderHint(QPainter::Antialiasing);
    m_textsArea = new QScrollArea(this);
    m_textsArea->setWidgetResizable(true);
    m_textsView = new QChartView(newChart(QString()));
    m_textsArea->setWidget(m_textsView);
    // The key scrolls on its own, only when the lists are too many for it.
    m_keyArea = new QScrollArea(this);
    m_keyArea->setObjectName(QStringLiteral("scrollAreaChartKey"));
    m_keyArea->setWidgetResizable(true);
    m_keyArea->setFrameShape(QFrame::NoFrame);
    m_keyArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_keyArea->hide();
    auto *textsPage = new QWidget(this);
    auto *textsLayout = new QHBoxLayout(textsPage);
    textsLayout->setContentsMargins(0, 0, 0, 0);
    textsLayout->addWidget(m_textsArea, 1);
    textsLayout->addWidget(m_keyArea);
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_coverageView);
    m_stack->addWidget(textsPage);

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Chart:"), this));
    row->addWidget(comboBoxChart);
    row->addWidget(pushButtonSaveChart);
    row->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_stack);

    connect(comboBoxChart, QOverload<int>::of(&QComboBox::currentIndexChanged), m_stack,
            &QStackedWidget::setCurrentIndex);
    connect(pushButtonSaveChart, &QPushButton::clicked, this, &CoverageCharts::saveChartClicked);
}

CoverageCharts::Data CoverageCharts::dataFrom(const StatsTableModel &model)
{
    Data data;
    const int name = model.fieldIndex(QStringLiteral("file_name"));
    const int tokens = model.fieldIndex(QStringLiteral("tokens"));
    const int ignore = model.fieldIndex(QStringLiteral("ignore_per"));
    const int off = model.fieldIndex(QStringLiteral("off_list_per"));
    const int for98 = model.fieldIndex(QStringLiteral("lists_for_98"));
    if (name < 0 || tokens < 0 || ignore < 0 || off < 0 || for98 < 0)
        return data;
    static const QRegularExpression levelColumn(QStringLiteral("^level_(\\d+)_per$"));
    QVector<int> columns;
    for (int c = 0; c < model.columnCount(); ++c) {
        if (levelColumn.match(model.fieldName(c)).hasMatch()) {
            columns << c;
            data.listNames << model.headerData(c, Qt::Horizontal).toString();
        }
    }
    columns << ignore << off;

    data.texts.reserve(model.rowCount());
    for (int r = 0; r < model.rowCount(); ++r) {
        const auto value = [&](int c) { return model.index(r, c).data(); };
        QVector<double> shares;
        shares.reserve(columns.size());
        for (int c : qAsConst(columns))
            shares << value(c).toDouble();
        if (value(name).toString() == QLatin1String("TOTAL") && r == model.rowCount() - 1) {
            if (value(tokens).toLongLong() > 0)
                data.total = shares;
            continue;
        }
        const QVariant k = value(for98);
        data.texts.append({value(name).toString(), shares,
                           k.isNull() ? std::nullopt : std::optional<int>(k.toInt())});
    }
    return data;
}

void CoverageCharts::addTokenCounts(Data &data, const StatsTableModel &coverage)
{
    const int level = coverage.fieldIndex(QStringLiteral("level"));
    const int tokens = coverage.fieldIndex(QStringLiteral("tokens"));
    const int levels = LevelScheme(data.listNames.size()).tokenLevels();
    data.totalTokens.clear();
    if (level < 0 || tokens < 0 || data.total.size() != levels)
        return;
    QVector<qint64> counts(levels, 0);
    for (int r = 0; r < coverage.rowCount(); ++r) {
        bool isLevel = false;
        // The total row's level is empty.
        const int shown = coverage.index(r, level).data().toInt(&isLevel);
        if (!isLevel)
            continue;
        const int at = LevelScheme::fromShown(shown);
        if (at < 0 || at >= levels)
            return;
        counts[at] += coverage.index(r, tokens).data().toLongLong();
    }
    data.totalTokens = counts;
}

void CoverageCharts::setData(const Data &data)
{
    QChart *oldCoverage = m_coverageView->chart();
    m_coverageView->setChart(coverageChartOf(data));
    delete oldCoverage;

    const LevelScheme levels(data.listNames.size());
    const int lists = levels.lists();
    QChart *chart
        = newChart(QStringLiteral("Level profile per text, by the lists needed for 98% coverage"));
    m_barTexts.clear();
    int row = barHeight;
    if (data.texts.isEmpty()) {
        chart->setTitle(QStringLiteral("No texts: no level profiles"));
    } else {
        const auto order = barOrder(data.texts);
        const QFont labelsFont = QBarCategoryAxis().labelsFont();
        row = std::max(barHeight, QFontMetrics(labelsFont).height() + labelPadding);
        // Bars are drawn from the bottom up: the first text goes last. Two
        // texts of one name in different folders need categories of their own.
        QStringList categories;
        QStringList tips;
        QHash<QString, int> seen;
        for (const Text *t : order) {
            const int n = ++seen[t->name];
            const QString name = n == 1 ? t->name : QStringLiteral("%1 (%2)").arg(t->name).arg(n);
            m_barTexts << name;
            QString label = elided(labelsFont, name);
            if (t->lists_for_98)
                label += QStringLiteral("  [98%: %1]").arg(*t->lists_for_98);
            // Elided labels of different names may still be equal.
            while (categories.contains(label))
                label += QLatin1Char(' ');
            categories.prepend(label);
            tips.prepend(name);
        }
        const QList<QColor> colors = levelColors(lists);
        auto *series = new QHorizontalStackedBarSeries;
        series->setBarWidth(0.8);
        for (int level = 0; level < levels.tokenLevels(); ++level) {
            const QString setName = levels.kindOf(level) == LevelScheme::Kind::List
                ? data.listNames.at(level)
                : levels.kindOf(level) == LevelScheme::Kind::Ignore
                ? QStringLiteral("ignored")
                : QStringLiteral("not in lists");
            auto *set = new QBarSet(setName);
            QList<qreal> values;
            values.reserve(order.size());
            for (int i = order.size() - 1; i >= 0; --i)
                values << order.at(i)->shares.value(level);
            set->append(values);
            set->setColor(colors.at(level));
            set->setBorderColor(colors.at(level));
            series->append(set);
        }
        chart->addSeries(series);
        connect(series, &QHorizontalStackedBarSeries::hovered, this,
                [tips](bool status, int index, QBarSet *set) {
                    if (!status) {
                        QToolTip::hideText();
                        return;
                    }
                    QToolTip::showText(QCursor::pos(),
                                       QStringLiteral("%1\n%2: %3%")
                                           .arg(tips.value(index), set->label())
                                           .arg(set->at(index), 0, 'f', 2));
                });
        QAbstractAxis *y = namesAxis(categories, row);
        auto *x = new QValueAxis;
        x->setRange(0, 100);
        x->setLabelFormat(QStringLiteral("%d"));
        x->setTitleText(QStringLiteral("Share of the text's tokens (%)"));
        chart->addAxis(y, Qt::AlignLeft);
        chart->addAxis(x, Qt::AlignBottom);
        series->attachAxis(y);
        series->attachAxis(x);
    }
    // One bar's height per text, and room for the legend's column: a few
    // texts get bars of their usual thickness, many scroll.
    const int bars = row * std::max(1, int(data.texts.size()));
    const int plot = std::max(bars, legendLine * levels.tokenLevels());
    const int height = std::min(maxChartHeight, chartMargin + plot);
    if (auto *series = chart->series().isEmpty()
            ? nullptr
            : qobject_cast<QHorizontalStackedBarSeries *>(chart->series().first()))
        series->setBarWidth(std::min(0.8, 0.8 * bars / plot));
    chart->legend()->setAlignment(Qt::AlignRight);
    // In a chart taller than the view the legend would stand halfway down,
    // out of sight at both ends: on screen the key beside the chart takes
    // its place, and a saved image, seen whole, shows the legend.
    chart->legend()->setVisible(false);
    QList<QBarSet *> sets;
    if (auto *series = chart->series().isEmpty()
            ? nullptr
            : qobject_cast<QHorizontalStackedBarSeries *>(chart->series().first()))
        sets = series->barSets();
    QWidget *key = keyOf(sets);
    m_keyArea->setWidget(key);
    m_keyArea->setFixedWidth(key->sizeHint().width()
                             + m_keyArea->verticalScrollBar()->sizeHint().width());
    m_keyArea->setVisible(!sets.isEmpty());
    QChart *oldTexts = m_textsView->chart();
    m_textsView->setChart(chart);
    delete oldTexts;
    m_textsView->setFixedHeight(height);
}

QStringList CoverageCharts::keyTexts() const
{
    QStringList texts;
    if (m_keyArea->widget()) {
        for (const QLabel *label :
             m_keyArea->widget()->findChildren<QLabel *>(QStringLiteral("labelKeyEntry")))
            texts << label->toolTip();
    }
    return texts;
}

QStringList CoverageCharts::coverageLabels() const
{
    QStringList texts;
    for (const QGraphicsItem *item : coverageChart()->childItems()) {
        if (item->data(pointLabelKey) == pointLabelMark)
            texts << static_cast<const QGraphicsSimpleTextItem *>(item)->text();
    }
    return texts;
}

QChart *CoverageCharts::coverageChart() const
{
    return m_coverageView->chart();
}

QChart *CoverageCharts::textsChart() const
{
    return m_textsView->chart();
}

QChartView *CoverageCharts::shownView() const
{
    return comboBoxChart->currentIndex() == 0 ? m_coverageView : m_textsView;
}

QChart *CoverageCharts::shownChart() const
{
    return shownView()->chart();
}

QString CoverageCharts::save_chart(const QString &path)
{
    QChartView *view = shownView();
    // A chart on a tab never shown has no size yet.
    if (!view->isVisible())
        view->resize(std::max(view->width(), 1000), std::max(view->minimumHeight(), 600));
    const QSize size = view->size();
    // The bars' legend, hidden on screen for the key beside them, belongs in
    // the image; laid out now, as rendering does not wait for the layout.
    QLegend *legend = view->chart()->legend();
    const bool legendHidden = view == m_textsView && !legend->isVisible();
    if (legendHidden) {
        legend->setVisible(true);
        view->chart()->layout()->activate();
    }
    const QString error = renderChart(view, size, path);
    if (legendHidden) {
        legend->setVisible(false);
        view->chart()->layout()->activate();
    }
    return error;
}

void CoverageCharts::saveChartClicked()
{
    const QString fileName = comboBoxChart->currentIndex() == 0
        ? QStringLiteral("coverage_by_level.png")
        : QStringLiteral("level_profile_per_text.png");
    QString path = saveChartFileIOGUI.save_file(this, QStringLiteral("Save Chart"), fileName);
    if (path.isEmpty())
        return;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty())
        path += QStringLiteral(".png");
    else if (suffix != QLatin1String("png") && suffix != QLatin1String("svg")) {
        QMessageBox::warning(this, QStringLiteral("Warning"),
                             QStringLiteral("Charts are saved as PNG or SVG images: choose a file "
                                            "name ending in .png or .svg."));
        return;
    }
    const QString error = save_chart(path);
    if (!error.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Warning"), error);
}
