// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Concordance.h"
#include "Outcome.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class ConcordanceModel;
class SqliteConnection;

// Every occurrence of a word over the target texts, one line each, aligned
// on the keyword: sorted on the text or the words around it, filtered by
// text, and saved as a file. A double-click asks for the text to be opened
// at that occurrence.
class ConcordanceView : public QWidget
{
    Q_OBJECT
public:
    explicit ConcordanceView(SqliteConnection &con, QWidget *parent = nullptr);

    // Looks the word up over the texts (each path once) and shows its lines.
    void show_concordance(const QString &word, Concordance::Scope scope, const QStringList &texts,
                          bool ignoreCase);
    const ConcordanceModel &model() const { return *m_model; }
    // The lines shown, in the order shown, as a file of their own.
    Outcome saveTsv(const QString &path) const;
    Outcome saveWorkbook(const QString &path) const;
    QString countText() const;

signals:
    // The occurrence at `start` (`length` characters) of the text at path.
    void signalOpenOccurrence(const QString &path, int start, int length);
    void signalExport(const QString &fileType);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rerun();
    void fillTexts();
    void showCount();
    void fitContext();
    void openRow(int row);

    SqliteConnection &con;
    ConcordanceModel *m_model;
    QCheckBox *checkBoxFamily;
    QComboBox *comboBoxSort;
    QComboBox *comboBoxText;
    QPushButton *pushButtonTsv;
    QPushButton *pushButtonWorkbook;
    QLabel *labelCount;
    QLabel *labelLeftOut;
    QTableView *tableView;
};
