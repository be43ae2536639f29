// SPDX-License-Identifier: GPL-3.0-or-later
#include "widget_ConcordanceView.h"

#include "ConcordanceModel.h"
#include "SqliteConnection.h"
#include "TableExport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Each column shortened where it says least: a name in the middle, the left
// context at its far end, the right context at its end.
class ElideDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // A table view has one elide mode for all its cells; setting it on the option of each cell
    // gives every column its own. The base class fills in the rest of the option from the model.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        switch (index.column()) {
        case ConcordanceModel::TextColumn:
            option->textElideMode = Qt::ElideMiddle;
            break;
        case ConcordanceModel::LeftColumn:
            // The words next to the keyword stand at the right end of this column, so the dots go
            // to the left and the near words stay readable.
            option->textElideMode = Qt::ElideLeft;
            break;
        default:
            option->textElideMode = Qt::ElideRight;
            break;
        }
    }
};

struct SortChoice
{
    const char *label;
    Concordance::SortKey key;
};
// In the order of the sort box. The first entry is selected from the start, and the model is not
// told of it because the box is filled before its signal is connected: the model's own initial key
// has to be the same one.
constexpr SortChoice sortChoices[] = {
    {"Text", Concordance::SortKey::Text},
    {"1st word left", Concordance::SortKey::Left1},
    {"2nd word left", Concordance::SortKey::Left2},
    {"Keyword", Concordance::SortKey::Keyword},
    {"1st word right", Concordance::SortKey::Right1},
    {"2nd word right", Concordance::SortKey::Right2},
};

} // namespace

ConcordanceView::ConcordanceView(SqliteConnection &con, QWidget *parent)
    : QWidget(parent)
    , con(con)
    , m_model(new ConcordanceModel(this))
    , checkBoxFamily(new QCheckBox(QStringLiteral("Every form of its headword"), this))
    , comboBoxSort(new QComboBox(this))
    , comboBoxText(new QComboBox(this))
    , pushButtonTsv(new QPushButton(QStringLiteral("Save as TSV"), this))
    , pushButtonWorkbook(new QPushButton(QStringLiteral("Save as Workbook"), this))
    , labelCount(new QLabel(this))
    , labelLeftOut(new QLabel(this))
    , tableView(new QTableView(this))
{
    checkBoxFamily->setObjectName(QStringLiteral("checkBoxConcordanceFamily"));
    comboBoxSort->setObjectName(QStringLiteral("comboBoxConcordanceSort"));
    comboBoxText->setObjectName(QStringLiteral("comboBoxConcordanceText"));
    pushButtonTsv->setObjectName(QStringLiteral("pushButtonConcordanceTsv"));
    pushButtonWorkbook->setObjectName(QStringLiteral("pushButtonConcordanceWorkbook"));
    labelCount->setObjectName(QStringLiteral("labelConcordanceCount"));
    labelLeftOut->setObjectName(QStringLiteral("labelConcordanceLeftOut"));
    tableView->setObjectName(QStringLiteral("tableViewConcordance"));

    // The key travels as the item's data and is cast back when the user chooses, so the entries
    // can be reordered without touching the handler.
    for (const SortChoice &choice : sortChoices)
        comboBoxSort->addItem(QString::fromLatin1(choice.label), int(choice.key));
    // Sized for about 20 characters whatever the box holds, so that a long file name does not
    // widen the row of controls.
    comboBoxText->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    comboBoxText->setMinimumContentsLength(20);
    labelLeftOut->setWordWrap(true);
    labelLeftOut->hide();

    tableView->setModel(m_model);
    tableView->setItemDelegate(new ElideDelegate(tableView));
    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->setWordWrap(false);
    tableView->verticalHeader()->hide();
    // Rows of one height need no measuring of tens of thousands of lines.
    tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tableView->verticalHeader()->setDefaultSectionSize(tableView->fontMetrics().height() + 6);
    QHeaderView *header = tableView->horizontalHeader();
    // The two context columns share the width the others leave; the keyword and level columns
    // follow their contents.
    header->setSectionResizeMode(ConcordanceModel::LeftColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(ConcordanceModel::RightColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(ConcordanceModel::KeywordColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ConcordanceModel::LevelColumn, QHeaderView::ResizeToContents);
    // Bounds the rows measured for the columns sized to their contents, which would otherwise cost
    // more with a long result.
    header->setResizeContentsPrecision(200);
    tableView->setColumnWidth(ConcordanceModel::TextColumn,
                              tableView->fontMetrics().averageCharWidth() * 18);
    // Resizing the window or another column also changes the stretched ones, so the context length
    // is fitted again here. Other sections have no influence on it.
    connect(header, &QHeaderView::sectionResized, this, [this](int section) {
        if (section == ConcordanceModel::LeftColumn || section == ConcordanceModel::RightColumn)
            fitContext();
    });

    auto *controls = new QHBoxLayout;
    controls->addWidget(checkBoxFamily);
    controls->addWidget(new QLabel(QStringLiteral("Sort by:"), this));
    controls->addWidget(comboBoxSort);
    controls->addWidget(new QLabel(QStringLiteral("Text:"), this));
    controls->addWidget(comboBoxText);
    controls->addStretch(1);
    controls->addWidget(pushButtonTsv);
    controls->addWidget(pushButtonWorkbook);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(labelCount);
    layout->addWidget(labelLeftOut);
    layout->addWidget(tableView, 1);

    connect(checkBoxFamily, &QCheckBox::toggled, this, &ConcordanceView::rerun);
    connect(comboBoxSort, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        m_model->setSortKey(Concordance::SortKey(comboBoxSort->currentData().toInt()));
    });
    connect(comboBoxText, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        // The item's data is -1 for all texts or an index into the result's texts. The filter is
        // set first because showCount() counts the lines the model then shows.
        m_model->setTextFilter(comboBoxText->currentData().toInt());
        showCount();
    });
    connect(tableView, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { openRow(index.row()); });
    // The view chooses no path: it only names the file type, and saveTsv() or saveWorkbook()
    // writes once called with one.
    connect(pushButtonTsv, &QPushButton::clicked, this,
            [this] { emit signalExport(QStringLiteral("tsv")); });
    connect(pushButtonWorkbook, &QPushButton::clicked, this,
            [this] { emit signalExport(QStringLiteral("xlsx")); });
    // There is nothing to save before the first result; from then on showCount() switches both
    // buttons by the number of lines shown.
    pushButtonTsv->setEnabled(false);
    pushButtonWorkbook->setEnabled(false);
}

void ConcordanceView::show_concordance(const QString &word, Concordance::Scope scope,
                                       const QStringList &texts, bool ignoreCase)
{
    // Setting the box would otherwise emit toggled and run rerun() from in here, looking up the
    // previous word with the new scope before the one asked for.
    const QSignalBlocker blocker(checkBoxFamily);
    checkBoxFamily->setChecked(scope == Concordance::Scope::Family);
    // Takes its own copies: rerun() passes a word and texts that live in the model's result, which
    // setResult() below replaces. Neither parameter may be read after that call.
    Concordance::Request request {word, scope, texts, ignoreCase};
    Concordance::Result result;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        result = Concordance::find(con, request);
        QApplication::restoreOverrideCursor();
    } catch (const SqliteError &e) {
        // Override cursors are stacked, so each way out has to take off exactly the one set above;
        // here it goes before the message box opens.
        QApplication::restoreOverrideCursor();
        QMessageBox::warning(
            this, QStringLiteral("Warning"),
            QStringLiteral("The concordance could not be made:\n%1").arg(e.text()));
        // The model has not been touched, so the lines of the previous lookup stay in the table.
        return;
    }
    // The order matters: fillTexts() reads the new result from the model, and showCount() needs
    // both that result and the refilled text box.
    m_model->setResult(std::move(result));
    fillTexts();
    fitContext();
    showCount();
    QStringList leftOut;
    // The local result has been moved from, so the lists are read back from the model.
    const Concordance::Result &shown = m_model->result();
    if (!shown.changed.isEmpty())
        leftOut << QStringLiteral("Changed since profiling: %1")
                       .arg(shown.changed.join(QStringLiteral(", ")));
    if (!shown.notProfiled.isEmpty())
        leftOut << QStringLiteral("Not profiled, left out: %1")
                       .arg(shown.notProfiled.join(QStringLiteral(", ")));
    labelLeftOut->setText(leftOut.join(QLatin1Char('\n')));
    labelLeftOut->setVisible(!leftOut.isEmpty());
    tableView->scrollToTop();
}

// Repeats the last lookup with the scope now ticked. The request kept in the model's result
// supplies the word, texts and case rule; an empty word means that there is no lookup to repeat.
void ConcordanceView::rerun()
{
    const Concordance::Request &request = m_model->result().request;
    if (request.word.isEmpty())
        return;
    show_concordance(request.word,
                     checkBoxFamily->isChecked() ? Concordance::Scope::Family
                                                 : Concordance::Scope::Form,
                     request.texts, request.ignoreCase);
}

void ConcordanceView::fillTexts()
{
    // Clearing and refilling change the current index, which would run the filter handler halfway:
    // an empty box has no data, toInt() makes that 0, and the model would be filtered on its first
    // text.
    const QSignalBlocker blocker(comboBoxText);
    comboBoxText->clear();
    comboBoxText->addItem(QStringLiteral("All texts"), -1);
    const Concordance::Result &result = m_model->result();
    int last = -1;
    // Compares each line only with the one before, so it relies on the lines of one text standing
    // together. Lines of texts 0, 0, 2 give entries for 0 and 2, and text 1, without lines, gets
    // none; the order 0, 2, 0 would list text 0 twice.
    for (const Concordance::Line &line : result.lines) {
        if (line.text == last)
            continue;
        last = line.text;
        const QString &path = result.texts.at(line.text);
        comboBoxText->addItem(QFileInfo(path).fileName(), line.text);
        // Files of the same name in different folders look alike in the list; the full path in the
        // tooltip tells them apart.
        comboBoxText->setItemData(comboBoxText->count() - 1, path, Qt::ToolTipRole);
    }
}

QString ConcordanceView::countText() const
{
    return labelCount->text();
}

void ConcordanceView::showCount()
{
    const Concordance::Result &result = m_model->result();
    const int lines = m_model->shownLines().size();
    // With one text chosen the count is 1, or 0 if no line is shown; with all texts (-1) the
    // result counts those that have lines.
    const int texts
        = comboBoxText->currentData().toInt() >= 0 ? (lines > 0 ? 1 : 0) : result.textsWithLines();
    const QString what = result.headword
        ? QStringLiteral("\"%1\" (every form of %2)").arg(result.form, *result.headword)
        : QStringLiteral("\"%1\"").arg(result.form);
    // Both values go into one arg() call, which fills the markers in a single pass. Chained calls
    // would also replace a marker such as %2 inside the word looked up.
    labelCount->setText(QStringLiteral("%1: %2").arg(what, Concordance::countText(lines, texts)));
    pushButtonTsv->setEnabled(lines > 0);
    pushButtonWorkbook->setEnabled(lines > 0);
}

// Turns the narrower context column's width into a number of characters for the model. Columns of
// 640 and 600 pixels with characters 8 wide give 600 / 8 = 75. The result is never under 10, even
// for a column squeezed to nothing, and the character width is at least 1 so that the division
// holds.
void ConcordanceView::fitContext()
{
    const int charWidth = std::max(1, tableView->fontMetrics().averageCharWidth());
    const QHeaderView *header = tableView->horizontalHeader();
    const int pixels = std::min(header->sectionSize(ConcordanceModel::LeftColumn),
                                header->sectionSize(ConcordanceModel::RightColumn));
    m_model->setContextWidth(std::max(10, pixels / charWidth));
}

void ConcordanceView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitContext();
}

void ConcordanceView::openRow(int row)
{
    // lineAt() is reached only with a row the model has.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const Concordance::Line &line = m_model->lineAt(row);
    const Concordance::Result &result = m_model->result();
    // The line itself leads to its token, whose start and length mark the occurrence; the line's
    // text index gives the path to open.
    const Concordance::Corpus::Token &token = result.tokenOf(line);
    emit signalOpenOccurrence(result.texts.at(line.text), token.start, token.length);
}

Outcome ConcordanceView::saveTsv(const QString &path) const
{
    // Nothing is looked up again: the result in the model is written with the lines that the
    // current filter and sort leave. A failure goes back to the caller in the Outcome, without a
    // message from here.
    return Concordance::writeTsv(path, m_model->result(), m_model->shownLines());
}

Outcome ConcordanceView::saveWorkbook(const QString &path) const
{
    // The workbook gets a single sheet, made from the same result and shown lines as the TSV file.
    return TableExport::writeWorkbook(
        path, {Concordance::sheet(m_model->result(), m_model->shownLines())});
}
