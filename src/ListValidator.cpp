// SPDX-License-Identifier: GPL-3.0-or-later
#include "ListValidator.h"

#include "Levels.h"
#include "ListFileReader.h"
#include "MessageBoxScroll.h"
#include "Settings.h"
#include "TableWidgetCopyContents.h"
#include "TesselLayout.h"
#include "helper_TextFile.h"
#include "helper_get_content.h"
#include "widget_ValidateDialog.h"

#include <QLabel>
#include <QMessageBox>
#include <QSet>
#include <QWidget>
#include <algorithm>

ListValidator::ListValidator(QObject *parent)
    : QObject(parent)
{ }

QWidget *ListValidator::parentWidget() const
{
    return qobject_cast<QWidget *>(parent());
}

bool ListValidator::detect_tessel(const QString &content)
{
    return ::detect_tessel(content);
}

QString ListValidator::convert_tessel(const QString &content)
{
    return ::convert_tessel(content);
}

ListValidator::Families ListValidator::get_headword_to_member_mapping(const QString &file_path)
{
    Families families;
    if (file_path.isEmpty())
        return families;
    const DocumentText doc = get_content(file_path);
    if (!doc.error.isEmpty()) {
        report_file_read_error(file_path, doc.error);
        return families;
    }
    const QString text = detect_tessel(doc.content) ? convert_tessel(doc.content) : doc.content;

    // Every single CR or LF ends a line; the empty line between CR and LF is skipped below.
    int start = 0;
    const int n = text.size();
    for (int i = 0; i <= n; ++i) {
        if (i < n && text.at(i) != QLatin1Char('\n') && text.at(i) != QLatin1Char('\r'))
            continue;
        const QString line = text.mid(start, i - start).trimmed();
        start = i + 1;
        if (line.isEmpty())
            continue;
        QStringList fields = line.split(QLatin1Char('\t'));
        if (Settings::IGNORE_CASE) {
            for (QString &field : fields)
                field = field.toLower();
        }
        const QString headword = fields.first();
        // An empty field (two tabs in a row) is no word form.
        fields.removeAll(QString());
        fields.removeDuplicates();
        std::sort(fields.begin(), fields.end());
        if (!families.members.contains(headword))
            families.headwords << headword;
        families.members.insert(headword, fields);
    }
    return families;
}

QList<ListValidator::Duplicate> ListValidator::find_duplicates(const QStringList &file_paths)
{
    QStringList order;
    QHash<QString, Duplicate> forms;
    for (int i = 0; i < file_paths.size(); ++i) {
        const Families families = get_headword_to_member_mapping(file_paths.at(i));
        for (const QString &headword : families.headwords) {
            const QString label
                = QStringLiteral("%1 [L%2]").arg(headword).arg(LevelScheme::shown(i));
            for (const QString &form : families.members.value(headword)) {
                auto it = forms.find(form);
                if (it == forms.end()) {
                    order << form;
                    it = forms.insert(form, Duplicate {form, {}, {}});
                }
                if (!it->lists.contains(LevelScheme::shown(i)))
                    it->lists << LevelScheme::shown(i);
                if (!it->labels.contains(label))
                    it->labels << label;
            }
        }
    }
    QList<Duplicate> duplicates;
    for (const QString &form : qAsConst(order)) {
        Duplicate d = forms.value(form);
        if (d.lists.size() < 2)
            continue;
        std::sort(d.lists.begin(), d.lists.end());
        duplicates << d;
    }
    return duplicates;
}

QList<ListValidator::Duplicate> ListValidator::find_master_duplicates(const QStringList &file_paths,
                                                                      const QString &master_path)
{
    QList<Duplicate> duplicates;
    if (master_path.isEmpty())
        return duplicates;
    QString text;
    QString error;
    if (!TextFile::readUtf8File(master_path, text, error)) {
        report_file_read_error(master_path, error);
        return duplicates;
    }
    const MasterList master = ListFileReader::parseMasterList(text);
    QStringList order;
    QHash<QString, Duplicate> widened;
    QHash<QString, int> writtenLists;
    for (int i = 0; i < file_paths.size(); ++i) {
        // Unreadable lists are reported by the check as written.
        if (!TextFile::readUtf8File(file_paths.at(i), text, error))
            continue;
        const FormMap written = ListFileReader::parseLevelList(text, Settings::IGNORE_CASE);
        for (const QString &form : written.forms())
            ++writtenLists[form];
        const FormMap forms = ListFileReader::widen(written, master);
        for (const QString &form : forms.forms()) {
            auto it = widened.find(form);
            if (it == widened.end()) {
                order << form;
                it = widened.insert(form, Duplicate {form, {}, {}});
            }
            it->lists << LevelScheme::shown(i);
            const QString label
                = QStringLiteral("%1 [L%2]").arg(forms.headword(form)).arg(LevelScheme::shown(i));
            if (!it->labels.contains(label))
                it->labels << label;
        }
    }
    for (const QString &form : qAsConst(order)) {
        const Duplicate &d = widened[form];
        if (d.lists.size() > 1 && d.lists.size() > writtenLists.value(form))
            duplicates << d;
    }
    return duplicates;
}

void ListValidator::report_file_read_error(const QString &file_path, const QString &file_read_error)
{
    m_readErrors << file_path + QLatin1Char('\n') + file_read_error;
}

void ListValidator::validate_level_lists(const QStringList &file_paths)
{
    m_readErrors.clear();
    const QList<Duplicate> duplicates = find_duplicates(file_paths);
    const QList<Duplicate> throughMaster
        = find_master_duplicates(file_paths, Settings::MASTER_LIST);

    if (!m_readErrors.isEmpty()) {
        MessageBoxScroll(parentWidget(), QStringLiteral("Warning"),
                         QStringLiteral("These level lists could not be read and were left out "
                                        "of the check:"),
                         m_readErrors.join(QLatin1String("\n\n")));
    }

    if (duplicates.isEmpty() && throughMaster.isEmpty()) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Validation results"),
                        QStringLiteral("All level lists are correct."));
        box.setInformativeText(QStringLiteral("No duplicates were found in the reference lists."));
        box.exec();
        return;
    }

    ValidateDialog dialog(parentWidget());
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog.setMinimumSize(400, 200);
    dialog.resize(576, 324);
    const auto fill = [](TableWidgetCopyContents *table, const QList<Duplicate> &found) {
        table->setSortingEnabled(false);
        QList<QVariantList> rows;
        int id = 0;
        for (const Duplicate &d : found) {
            QStringList lists;
            for (int list : d.lists)
                lists << QString::number(list);
            rows << QVariantList {QString::number(++id), d.form, d.labels.join(QLatin1String(", ")),
                                  lists.join(QLatin1String(", "))};
        }
        table->addDictTuples(rows);
        table->resizeColumnsToContents();
        table->setSortingEnabled(true);
    };
    fill(dialog.tableWidget, duplicates);
    fill(dialog.masterTableWidget, throughMaster);
    dialog.writtenLabel->setVisible(duplicates.isEmpty());
    dialog.tableWidget->setVisible(!duplicates.isEmpty());
    dialog.masterLabel->setVisible(!throughMaster.isEmpty());
    dialog.masterTableWidget->setVisible(!throughMaster.isEmpty());
    dialog.fitRows(15);
    dialog.exec();
}
