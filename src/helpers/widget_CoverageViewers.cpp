// SPDX-License-Identifier: GPL-3.0-or-later
#include "widget_CoverageViewers.h"

#include "CoverageThresholds.h"

#include "ListWidgetDragDrop.h"
#include "TableWidgetCopyContents.h"
#include "widget_CoverageContentDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Builds a panel of coverage rows: one for each level list, plus fixed rows for the total, the
// ignored words and the words in no list. The set of lists lives in a LevelLists object; adding,
// dropping or closing files changes only that object, whose changed signal rebuilds the list rows.
// fill_coverage then hands each row its percentage and its words, and show_total sums the checked
// rows. A row's colour follows from two flags, in or out and enabled or disabled, which together
// pick one of the four state names below. Rows report clicks and colour changes by signal, and the
// panel passes them on or recomputes its total.
const QString InEnabled = QStringLiteral("in_enabled");
const QString InDisabled = QStringLiteral("in_disabled");
const QString OutEnabled = QStringLiteral("out_enabled");
const QString OutDisabled = QStringLiteral("out_disabled");

QString extensionOf(const QString &path)
{
    return ListWidgetDragDrop::extensionOf(path);
}

// A progress bar paints at once when its value changes, so a panel filled
// row by row would show some rows new and the total old whenever the window
// is slow to come back (a book being written): the panel paints once, whole.
class PaintWhole
{
public:
    // Remembers whether updates were on instead of assuming so, which makes nesting work:
    // fill_coverage holds one guard while reset_all makes a second, and the inner one restores
    // "off", so painting resumes only when the outer one ends.
    explicit PaintWhole(QWidget *panel)
        : m_panel(panel)
        , m_enabled(panel->updatesEnabled())
    {
        m_panel->setUpdatesEnabled(false);
    }
    ~PaintWhole() { m_panel->setUpdatesEnabled(m_enabled); }
    // A copy would restore the panel a second time, possibly while the first guard still has to
    // hold it still.
    PaintWhole(const PaintWhole &) = delete;
    PaintWhole &operator=(const PaintWhole &) = delete;

private:
    // Not owned; the panel has to outlive the guard, whose destructor calls it.
    QWidget *m_panel;
    bool m_enabled;
};

// The extension is cut off by its length, so "words.txt" with the extension ".txt" gives "words".
// Where extensionOf returns an empty string the whole file name stays.
QString nameWithoutExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const QString extension = extensionOf(path);
    return name.left(name.size() - extension.size());
}

// Channels run from 0.0 to 1.0 and each becomes two hex digits, padded with a zero: 0.7 * 255 is
// 178.5, cut to 178, written "b2".
QString colorText(double r, double g, double b)
{
    // Truncation, not rounding, is what the documented palette holds.
    auto channel = [](double c) {
        return QStringLiteral("%1").arg(static_cast<int>(c * 255.0), 2, 16, QLatin1Char('0'));
    };
    return QLatin1Char('#') + channel(r) + channel(g) + channel(b);
}

} // namespace

// ---------------------------------------------------------------- MyColorLabel

MyColorLabel::MyColorLabel(bool allowColorChange, QWidget *parent)
    : QLabel(parent)
    , m_allowColorChange(allowColorChange)
{ }

// The label does not recolour itself. It only emits the chosen name, and the row that owns it
// stores the colour and restyles the swatch through setColor.
void MyColorLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // A press dragged off the swatch and released elsewhere is no click on it.
    if (!m_allowColorChange || !rect().contains(event->pos()))
        return;
    const QColor start(m_currentColor);
    // A hook, when set, supplies the colour in place of the modal dialog, so no window opens.
    const QColor chosen = colorDialogHook ? colorDialogHook(start) : QColorDialog::getColor(start);
    // A cancelled dialog keeps the colour the row had.
    if (chosen.isValid())
        emit signalColorChanged(chosen.name());
}

// ---------------------------------------------------------------- CoverageViewer

CoverageViewer::CoverageViewer(int id, const QString &file_path, bool allow_color_change,
                               QWidget *parent)
    : QWidget(parent)
    , id(id)
    , file_path(file_path)
    , label(nameWithoutExtension(file_path))
    , allow_color_change(allow_color_change)
    , stateColors {{InEnabled, QStringLiteral("green")},
                   {InDisabled, QStringLiteral("blue")},
                   {OutEnabled, QStringLiteral("black")},
                   {OutDisabled, QStringLiteral("red")}}
{
    m_checkBox = new QCheckBox(this);
    m_checkBox->setChecked(true);
    m_nameLabel = new ElideLabel(label, this);
    m_valueLabel = new QLabel(this);
    // A fixed-width font and right alignment keep the digits of the percentages under each other
    // from row to row.
    m_valueLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_colorLabel = new MyColorLabel(allow_color_change, this);
    m_colorLabel->setFixedWidth(15);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setFixedWidth(50);
    m_infoButton = new QPushButton(this);
    m_infoButton->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_checkBox);
    layout->addWidget(m_nameLabel);
    layout->addStretch();
    layout->addWidget(m_valueLabel);
    layout->addStretch();
    layout->addWidget(m_colorLabel);
    layout->addWidget(m_bar);
    layout->addWidget(m_infoButton);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // The colour is applied before the click is reported, so that whoever
    // acts on the click already sees the new colour.
    connect(m_checkBox, &QCheckBox::clicked, this, [this](bool checked) {
        change_status(checked);
        emit viewerClicked();
    });
    // change_state_color already emits colorChanged through setColor; colorChosen follows it and
    // marks the change as one picked by the user, not one caused by a new state.
    connect(m_colorLabel, &MyColorLabel::signalColorChanged, this, [this](const QString &color) {
        change_state_color(color);
        emit colorChosen();
    });
    connect(m_infoButton, &QPushButton::clicked, this, &CoverageViewer::show_list);

    // A starting figure only; the panel sets its rows to 0 right after making them.
    setValue(25);
    setColor();
}

// The exact value is kept for summing, the bar gets whole percents and the label two decimals:
// 33.456 is stored as it is, drawn as 33 and shown as "(33.46%)". Above 100 the bar is held at its
// maximum, because QProgressBar ignores a value outside its range and would keep the old one.
void CoverageViewer::setValue(double value)
{
    m_exactValue = value;
    m_bar->setValue(value > 100 ? 100 : static_cast<int>(std::trunc(value)));
    m_valueLabel->setText(QStringLiteral("(%1%)").arg(QString::number(value, 'f', 2)));
}

// Reads back the rounded figure on the label, dropping "(" in front and "%)" behind: "(12.34%)"
// has 8 characters, so 5 are taken from position 1. Use exactValue for sums.
double CoverageViewer::getValue() const
{
    const QString text = m_valueLabel->text();
    return text.mid(1, text.size() - 3).toDouble();
}

bool CoverageViewer::isChecked() const
{
    return m_checkBox->isChecked();
}

// QCheckBox::clicked is not emitted for a change made in code, so neither is_enabled nor the
// colour follows and viewerClicked stays silent. A caller that needs a new total has to call
// show_total itself.
void CoverageViewer::setChecked(bool checked)
{
    m_checkBox->setChecked(checked);
}

// Hides QWidget::setEnabled and acts on the check box alone; the swatch and the info button of the
// row stay usable.
void CoverageViewer::setEnabled(bool enabled)
{
    m_checkBox->setEnabled(enabled);
}

// The result has to match the keys of stateColors letter for letter, for example "in_disabled" for
// is_in true and is_enabled false.
QString CoverageViewer::get_current_state() const
{
    return QStringLiteral("%1_%2").arg(is_in ? QStringLiteral("in") : QStringLiteral("out"),
                                       is_enabled ? QStringLiteral("enabled")
                                                  : QStringLiteral("disabled"));
}

// Accepts only the four known state names; any other leaves the flags and the colour as they were.
void CoverageViewer::set_current_state_by_name(const QString &state)
{
    if (!stateColors.contains(state))
        return;
    is_in = state.startsWith(QLatin1String("in_"));
    is_enabled = state.endsWith(QLatin1String("_enabled"));
    setColor();
}

QString CoverageViewer::get_color() const
{
    return stateColors.value(get_current_state());
}

// Must be called after any change to the flags or to stateColors, since nothing else restyles the
// row. It emits colorChanged on every call, even when the colour is the same as before.
void CoverageViewer::setColor()
{
    const QString color = get_color();
    // Keeps the colour the dialog opens with equal to the one on show.
    m_colorLabel->setCurrentColor(color);
    m_colorLabel->setStyleSheet(
        QStringLiteral("border-style: ridge; border: 2px solid grey; background-color: %1")
            .arg(color));
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid grey; border-radius: 3px;"
                                        " text-align: center; margin: 0px; }"
                                        " QProgressBar::chunk { background-color: %1;"
                                        " width: 1px; margin: 0px; }")
                             .arg(color));
    emit colorChanged();
}

// Replaces the colour of the current state only. A row recoloured while "in_enabled" still shows
// its old colours in the other three states.
void CoverageViewer::change_state_color(const QString &color)
{
    stateColors[get_current_state()] = color;
    setColor();
}

void CoverageViewer::change_status(bool enabled)
{
    is_enabled = enabled;
    setColor();
}

void CoverageViewer::show_info_button(bool show)
{
    m_infoButton->setVisible(show);
}

void CoverageViewer::setColorLabelWidth(int width)
{
    m_colorLabel->setFixedWidth(width);
}

// Without a size the fonts stay untouched, and the family is then ignored too.
void CoverageViewer::set_label_font_size(std::optional<int> size, const QString &family)
{
    if (!size)
        return;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFamily(family);
    font.setPointSize(*size);
    // The program's style sheet sets a font when a label is first polished;
    // polishing now keeps it from later replacing this one on the rows that
    // were not shown yet, so that old and rebuilt rows share one font.
    m_valueLabel->ensurePolished();
    m_nameLabel->ensurePolished();
    m_valueLabel->setFont(font);
    m_nameLabel->setFont(font);
}

void CoverageViewer::show_list()
{
    if (content.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Warning"), QStringLiteral("No data available."));
        return;
    }
    auto *dialog = new CoverageContentDialog(QFileInfo(file_path).fileName(), this);
    // The dialog is shown without waiting for it, so this function returns while it is open; it
    // has to delete itself on closing or it would stay until the row goes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QList<QVariantList> rows;
    rows.reserve(content.size());
    for (const Entry &entry : content)
        rows.append({entry.first, entry.second});
    dialog->add_rows(rows);
    dialog->resize(768, 432);
    // Modality has to be set before show; Qt does not apply it to a window already visible.
    dialog->setModal(true);
    dialog->show();
}

// ---------------------------------------------------------------- CoverageViewers

CoverageViewers::CoverageViewers(QWidget *parent, const QStringList &paths,
                                 const QStringList &extensions)
    : QWidget(parent)
{
    validExtensions = ListWidgetDragDrop::bothCases(extensions);
    setAcceptDrops(true);
    // Has to be known before the rows are made, as they take it for the states that carry no
    // colour of their own.
    neutral_color = neutralColorForTheme(desktopTheme());

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setWidgetResizable(true);
    auto *content = new QWidget(m_scrollArea);
    m_rowsLayout = new QVBoxLayout(content);
    m_rowsLayout->setContentsMargins(11, 11, 11, 11);
    m_rowsLayout->setSpacing(0);
    m_scrollArea->setWidget(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollArea);

    // Made as a child of the panel, which is how setLevelLists later tells its own object from one
    // handed in.
    m_lists = new LevelLists(paths, this);
    connect(m_lists, &LevelLists::changed, this, &CoverageViewers::listsChanged);
    const QString &n = neutral_color;

    total_viewer = new CoverageViewer(CoverageViewer::totalRowId, QStringLiteral("Total Coverage"),
                                      false, content);
    // Same colour in all four states, so the total never changes colour; the next call applies it,
    // because setStateColors only fills the table.
    setStateColors(total_viewer, n, n, n, n);
    total_viewer->set_current_state_by_name(InEnabled);
    total_viewer->checkBox()->hide();
    total_viewer->setValue(0);

    ignore_viewer = new CoverageViewer(CoverageViewer::ignoredRowId, QStringLiteral("ignored"),
                                       true, content);
    const QString green = QStringLiteral("green");
    setStateColors(ignore_viewer, green, green, green, green);
    ignore_viewer->setValue(0);
    ignore_viewer->setChecked(true);

    m_thresholdsLabel = new QLabel(content);
    m_thresholdsLabel->setObjectName(QStringLiteral("labelCoverageThresholds"));
    m_thresholdsLabel->setWordWrap(true);
    m_thresholdsLabel->setTextFormat(Qt::RichText);
    m_thresholdsLabel->setToolTip(CoverageThresholds::explanation());

    outlist_viewer = new CoverageViewer(CoverageViewer::offListRowId,
                                        QStringLiteral("not in lists"), true, content);
    const QString orange = QStringLiteral("orange");
    setStateColors(outlist_viewer, n, n, orange, orange);
    outlist_viewer->setValue(0);
    outlist_viewer->setChecked(false);
    // The row cannot be ticked, in keeping with show_total, which never adds the share of words in
    // no list.
    outlist_viewer->setEnabled(false);

    for (CoverageViewer *viewer : {ignore_viewer, outlist_viewer}) {
        connect(viewer, &CoverageViewer::colorChanged, this, &CoverageViewers::viewerColorChanged);
        connect(viewer, &CoverageViewer::colorChosen, this, &CoverageViewers::viewerColorChosen);
    }

    // The total, ignored and off-list rows and the thresholds label must exist by now, because
    // this call lays them out and sets the total.
    create_reflist_viewers(m_lists->paths());
    toggle_colors(is_in);
    // A click on these rows only renews the total; unlike the list rows, they do not pass
    // viewerClicked on.
    for (CoverageViewer *viewer : {ignore_viewer, outlist_viewer})
        connect(viewer, &CoverageViewer::viewerClicked, this, &CoverageViewers::show_total);
    show_viewers();
}

// Judges by the window background: lightness runs from 0 to 255, and below 128 counts as dark. An
// invalid colour gives an empty string, which neutralColorForTheme treats like a light theme and
// answers with black.
QString CoverageViewers::desktopTheme()
{
    const QColor window = QApplication::palette().color(QPalette::Window);
    if (!window.isValid())
        return QString();
    return window.lightness() < 128 ? QStringLiteral("dark") : QStringLiteral("light");
}

QString CoverageViewers::neutralColorForTheme(const QString &theme)
{
    return theme.toLower() == QLatin1String("dark") ? QStringLiteral("white")
                                                    : QStringLiteral("black");
}

// Spreads count hues evenly round the colour circle and converts each from HSV to RGB with fixed
// saturation and brightness. For 3 lists the hues fall at the start of sectors 0, 2 and 4, giving
// "#ff6666", "#66ff66" and "#6666ff". A count of 0 skips the loop, so nothing is divided by zero.
QStringList CoverageViewers::colorPalette(int count)
{
    QStringList colors;
    const double s = 0.6;
    const double v = 1.0;
    for (int i = 0; i < count; ++i) {
        const double h = static_cast<double>(i) / count;
        const int sector = static_cast<int>(h * 6.0);
        const double f = h * 6.0 - sector;
        const double p = v * (1.0 - s);
        const double q = v * (1.0 - s * f);
        const double t = v * (1.0 - s * (1.0 - f));
        switch (sector % 6) {
        case 0:
            colors << colorText(v, t, p);
            break;
        case 1:
            colors << colorText(q, v, p);
            break;
        case 2:
            colors << colorText(p, v, t);
            break;
        case 3:
            colors << colorText(p, q, v);
            break;
        case 4:
            colors << colorText(t, p, v);
            break;
        default:
            colors << colorText(v, p, q);
            break;
        }
    }
    return colors;
}

// Writes the table without repainting; the caller has to follow with setColor, toggle_colors or
// set_current_state_by_name.
void CoverageViewers::setStateColors(CoverageViewer *viewer, const QString &inEnabled,
                                     const QString &inDisabled, const QString &outEnabled,
                                     const QString &outDisabled)
{
    viewer->stateColors[InEnabled] = inEnabled;
    viewer->stateColors[InDisabled] = inDisabled;
    viewer->stateColors[OutEnabled] = outEnabled;
    viewer->stateColors[OutDisabled] = outDisabled;
}

QList<CoverageViewer *> CoverageViewers::allViewers() const
{
    return QList<CoverageViewer *> {total_viewer} + reflist_viewers
        + QList<CoverageViewer *> {ignore_viewer, outlist_viewer};
}

// Replaces all list rows, so ticks, figures, words and colours picked by the user are lost and
// have to be filled in again. Hues depend on the number of lists: the second row is "#66ff66"
// among 3 lists but "#b2ff66" among 4.
void CoverageViewers::create_reflist_viewers(const QStringList &paths)
{
    total_viewer->setValue(0);
    // Old rows may be the sender of the signal that led here, so they are
    // deleted once control is back in the event loop.
    for (CoverageViewer *old : qAsConst(reflist_viewers)) {
        // The old row lives on until the event loop runs; cutting its signals stops it from acting
        // on the panel in the meantime.
        disconnect(old, nullptr, this, nullptr);
        old->hide();
        old->deleteLater();
    }
    reflist_viewers.clear();

    QWidget *content = m_scrollArea->widget();
    const QStringList palette = colorPalette(paths.size());
    const QString &n = neutral_color;
    for (int i = 0; i < paths.size(); ++i) {
        auto *viewer = new CoverageViewer(i, paths.at(i), true, content);
        // Two lists of one name from different folders differ only here.
        viewer->nameLabel()->setFullToolTip(paths.at(i));
        // Recomputing the total before the panel reports the click keeps the
        // order the owner relies on.
        connect(viewer, &CoverageViewer::viewerClicked, this, &CoverageViewers::show_total);
        connect(viewer, &CoverageViewer::viewerClicked, this, &CoverageViewers::viewerClicked);
        connect(viewer, &CoverageViewer::colorChanged, this, &CoverageViewers::viewerColorChanged);
        connect(viewer, &CoverageViewer::colorChosen, this, &CoverageViewers::viewerColorChosen);
        setStateColors(viewer, palette.at(i), n, n, QStringLiteral("red"));
        // Already emits colorChanged, before the row is in reflist_viewers. The toggle_colors call
        // after the loop emits it again, when the list of rows is complete.
        viewer->setColor();
        viewer->setValue(0);
        viewer->setChecked(true);
        reflist_viewers.append(viewer);
    }
    toggle_colors(is_in);
    show_viewers();
    show_total();
    for (CoverageViewer *viewer : allViewers())
        viewer->set_label_font_size(Settings::SYSTEM_FONT_SIZE, Settings::SYSTEM_FONT_NAME);
}

// Empties the layout and adds everything again in display order. Deleting a layout item does not
// delete its widget, which still belongs to the content widget, so the fixed rows survive the
// rebuild.
void CoverageViewers::show_viewers()
{
    while (QLayoutItem *item = m_rowsLayout->takeAt(0))
        delete item;
    m_rowsLayout->addWidget(total_viewer);
    m_rowsLayout->addSpacing(12);
    for (CoverageViewer *viewer : qAsConst(reflist_viewers))
        m_rowsLayout->addWidget(viewer);
    m_rowsLayout->addSpacing(12);
    m_rowsLayout->addWidget(ignore_viewer);
    m_rowsLayout->addWidget(outlist_viewer);
    m_rowsLayout->addSpacing(12);
    m_rowsLayout->addWidget(m_thresholdsLabel);
    m_rowsLayout->addStretch();
}

// Passes the in or out flag to every row but the total, which stays in the state set by the
// constructor. It also runs after a rebuild, since new rows do not know the panel's flag yet.
void CoverageViewers::toggle_colors(bool in)
{
    is_in = in;
    for (CoverageViewer *viewer :
         reflist_viewers + QList<CoverageViewer *> {ignore_viewer, outlist_viewer}) {
        viewer->is_in = in;
        viewer->setColor();
    }
}

// The position of a list row is its level number; the ignored and off-list rows go in under their
// own ids, and the total is left out.
Settings::LevelColorPairs CoverageViewers::get_level_color_pairs() const
{
    Settings::LevelColorPairs pairs;
    for (int i = 0; i < reflist_viewers.size(); ++i)
        pairs.append({i, reflist_viewers.at(i)->get_color()});
    pairs.append({get_ignore_list_id(), ignore_viewer->get_color()});
    pairs.append({get_out_list_id(), outlist_viewer->get_color()});
    return pairs;
}

// Returns null for a level that has no row of its own, so callers have to test the result. Levels
// are judged against the present number of list rows.
CoverageViewer *CoverageViewers::viewerOfLevel(qint64 level) const
{
    switch (LevelScheme(reflist_viewers.size()).kindOf(level)) {
    case LevelScheme::Kind::List:
        return reflist_viewers.at(int(level));
    case LevelScheme::Kind::Ignore:
        return ignore_viewer;
    case LevelScheme::Kind::OffList:
        return outlist_viewer;
    case LevelScheme::Kind::LeadingRow:
    case LevelScheme::Kind::Unknown:
        break;
    }
    return nullptr;
}

// Levels missing from the map keep their former figure, so a caller with a complete new set has to
// reset first, as fill_coverage does.
void CoverageViewers::add_values(const QMap<int, double> &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (CoverageViewer *viewer = viewerOfLevel(it.key()))
            viewer->setValue(it.value());
    }
    show_total();
}

// Adds the checked list rows and the ignored row if checked; the off-list row is never part of the
// sum. It must run after any change to a value or a tick.
void CoverageViewers::show_total()
{
    // The exact shares are summed and the sum is rounded once: summing the
    // rounded figures would be off by a hundredth or more.
    double total = 0;
    for (const CoverageViewer *viewer : qAsConst(reflist_viewers)) {
        if (viewer->isChecked())
            total += viewer->exactValue();
    }
    if (ignore_viewer->isChecked())
        total += ignore_viewer->exactValue();
    total_viewer->setValue(total);
}

void CoverageViewers::reset_content()
{
    for (CoverageViewer *viewer : allViewers())
        viewer->content.clear();
}

void CoverageViewers::reset_values()
{
    for (CoverageViewer *viewer : allViewers())
        viewer->setValue(0);
    showThresholds(QString());
}

// The line is split at "; " and each part becomes an unbreakable span, joined by plain spaces: "A
// 1; B 2" gives the spans "A 1;" and "B 2" with one place to wrap. Each part is escaped before the
// tags go round it, because the label shows rich text.
void CoverageViewers::showThresholds(const QString &line)
{
    m_thresholdsText = line;
    // A narrow panel wraps the line between its two thresholds only, never
    // inside one ("lists 1–2" parted at the dash reads as two figures). Qt's
    // nowrap keeps the spaces; a word joiner keeps the dash to its figure.
    QStringList parts = line.split(QStringLiteral("; "));
    for (int i = 0; i < parts.size(); ++i) {
        const QString tail = i + 1 < parts.size() ? QStringLiteral(";") : QString();
        parts[i] = QStringLiteral("<span style=\"white-space: nowrap\">%1</span>")
                       .arg((parts.at(i) + tail)
                                .toHtmlEscaped()
                                .replace(QChar(0x2013), QStringLiteral("\u2013\u2060")));
    }
    m_thresholdsLabel->setText(line.isEmpty() ? QString() : parts.join(QLatin1Char(' ')));
}

void CoverageViewers::reset_all()
{
    const PaintWhole whole(this);
    reset_content();
    reset_values();
}

// Resets everything, sets the shares, then sorts the words into rows. With counts of 50 at level
// 0, 5 ignored and 10 without a level, it returns 65: list 0 holds 50, the ignored row 5, and the
// last 10 appear only under the total. The shares come from the coverage map and are not worked
// out from these counts.
qint64 CoverageViewers::fill_coverage(const QMap<int, double> &coverage, const Rows &rows)
{
    const PaintWhole whole(this);
    reset_all();
    add_values(coverage);
    const LevelScheme levels(reflist_viewers.size());
    qint64 tokens = 0;
    // Exact counts per level, for the thresholds.
    QVector<qint64> listTokens(levels.lists(), 0);
    qint64 ignoredTokens = 0;
    for (const Row &row : rows) {
        const CoverageViewer::Entry entry {row.value(QStringLiteral("token")).toString(),
                                           row.value(QStringLiteral("token_count")).toLongLong()};
        tokens += entry.second;
        total_viewer->content.append(entry);
        // A row without a level counts in the total only, as in the figures.
        const QVariant level = row.value(QStringLiteral("level"));
        if (level.isNull())
            continue;
        const LevelScheme::Kind kind = levels.kindOf(level.toLongLong());
        if (kind == LevelScheme::Kind::List)
            listTokens[level.toInt()] += entry.second;
        else if (kind == LevelScheme::Kind::Ignore)
            ignoredTokens += entry.second;
        if (CoverageViewer *viewer = viewerOfLevel(level.toLongLong()))
            viewer->content.append(entry);
    }
    using namespace CoverageThresholds;
    // The same counts are measured against two targets, adequate and comfortable. Off-list words
    // are in neither listTokens nor ignoredTokens but do weigh in the token total.
    showThresholds(summary(lists_for(listTokens, ignoredTokens, tokens, adequate),
                           lists_for(listTokens, ignoredTokens, tokens, comfortable), tokens));
    return tokens;
}

QString CoverageViewers::filesNotAddedMessage(const QStringList &paths)
{
    const QString what = paths.size() == 1
        ? QStringLiteral("This file was not added as a level list.")
        : QStringLiteral("These %1 files were not added as level lists.").arg(paths.size());
    return what
        + QStringLiteral(" Level lists are read as plain text, so only .txt files can be used: "
                         "save a list as plain text (UTF-8, one family per line, its forms "
                         "separated by tabs) and add the .txt file.");
}

// Only an object that is a child of the panel is deleted; one handed in stays with its owner and
// is merely disconnected. The rows are rebuilt at once, but signalFileListChanged is not emitted.
void CoverageViewers::setLevelLists(LevelLists *lists)
{
    if (m_lists->parent() == this)
        delete m_lists;
    else
        disconnect(m_lists, nullptr, this, nullptr);
    m_lists = lists;
    connect(m_lists, &LevelLists::changed, this, &CoverageViewers::listsChanged);
    create_reflist_viewers(m_lists->paths());
}

// Rows are rebuilt before the signal goes out, so receivers find the new ones in place.
void CoverageViewers::listsChanged()
{
    create_reflist_viewers(m_lists->paths());
    emit signalFileListChanged();
}

void CoverageViewers::append_files(const QStringList &paths)
{
    QStringList added;
    QStringList notAdded;
    for (const QString &path : paths) {
        // An exact, case-sensitive comparison, so validExtensions has to hold each accepted
        // spelling. Empty paths are dropped without a report.
        if (validExtensions.contains(extensionOf(path)))
            added << path;
        else if (!path.isEmpty())
            notAdded << path;
    }
    m_lists->append(added);
    if (!notAdded.isEmpty())
        emit signalFilesNotAdded(notAdded);
}

// Removes the lists whose box is not ticked and keeps the ticked ones. The paths are gathered
// first because the removal can lead, through listsChanged, to the rows being replaced.
void CoverageViewers::close_files()
{
    QStringList unchecked;
    for (const CoverageViewer *viewer : qAsConst(reflist_viewers)) {
        if (!viewer->isChecked())
            unchecked << viewer->file_path;
    }
    m_lists->remove(unchecked);
}

void CoverageViewers::close_all_files()
{
    m_lists->clear();
}

void CoverageViewers::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QWidget::dragEnterEvent(event);
}

void CoverageViewers::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QWidget::dragMoveEvent(event);
}

// Dropped files take the way of append_files, so those with an unsuitable extension are reported
// through signalFilesNotAdded.
void CoverageViewers::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls()) {
        QWidget::dropEvent(event);
        return;
    }
    const QStringList paths = ListWidgetDragDrop::localPaths(event->mimeData());
    event->acceptProposedAction();
    append_files(paths);
}
