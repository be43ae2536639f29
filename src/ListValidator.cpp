// SPDX-License-Identifier: GPL-3.0-or-later
#include "ListValidator.h"

#include "LevelListCheck.h"
#include "MessageBoxScroll.h"
#include "ProfileSettings.h"
#include "TableWidgetCopyContents.h"
#include "TesselLayout.h"
#include "widget_ValidateDialog.h"

#include <QLabel>
#include <QMessageBox>
#include <QWidget>

using LevelListCheck::Duplicate;

// Compares level lists on request and leads the user through the outcome in modal boxes. The check
// yields two sets of shared forms, those written in several lists and those that meet through the
// master list, and each fills its own table. Nothing is kept between runs.
ListValidator::ListValidator(QObject *parent)
    : QObject(parent)
{ }

QWidget *ListValidator::parentWidget() const
{
    // Null when there is no parent or it is not a widget; the boxes then open without an owner.
    return qobject_cast<QWidget *>(parent());
}

bool ListValidator::detect_tessel(const QString &content)
{
    // The leading :: reaches the global function; without it the call would find this member and
    // recurse endlessly.
    return ::detect_tessel(content);
}

QString ListValidator::convert_tessel(const QString &content)
{
    return ::convert_tessel(content);
}

void ListValidator::validate_level_lists(const QStringList &file_paths)
{
    const Result<LevelListCheck::Duplicates> found
        = LevelListCheck::check(file_paths, ProfileSettings::fromStore());
    const QList<Duplicate> &duplicates = found.value.written;
    const QList<Duplicate> &throughMaster = found.value.throughMaster;

    // There is no return here: the findings for the lists that could be read still follow.
    if (!found.warnings.isEmpty()) {
        MessageBoxScroll(parentWidget(), QStringLiteral("Warning"),
                         QStringLiteral("These level lists could not be read and were left out "
                                        "of the check:"),
                         found.warnings.join(QLatin1String("\n\n")));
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
    const auto fill = [](TableWidgetCopyContents *table, const QList<Duplicate> &forms) {
        // Sorting stays off until the rows are in, because a sorted Qt table moves rows while
        // their cells are being set.
        table->setSortingEnabled(false);
        QList<QVariantList> rows;
        int id = 0;
        for (const Duplicate &d : forms) {
            QStringList lists;
            for (int list : d.lists)
                lists << QString::number(list);
            // Numbering starts at 1 in each table; a form in lists 0 and 2 shows "0, 2" in the
            // last column.
            rows << QVariantList {QString::number(++id), d.form, d.labels.join(QLatin1String(", ")),
                                  lists.join(QLatin1String(", "))};
        }
        table->addDictTuples(rows);
        table->resizeColumnsToContents();
        table->setSortingEnabled(true);
    };
    fill(dialog.tableWidget, duplicates);
    fill(dialog.masterTableWidget, throughMaster);
    dialog.showTables(!duplicates.isEmpty(), !throughMaster.isEmpty());
    dialog.fitRows(15);
    dialog.exec();
}
