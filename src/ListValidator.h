// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

// The window's level-list validation: runs LevelListCheck and shows what it
// found. Its parent is the window, over which its boxes open.
class ListValidator : public QObject
{
    Q_OBJECT
public:
    explicit ListValidator(QObject *parent = nullptr);

    static bool detect_tessel(const QString &content);
    static QString convert_tessel(const QString &content);

    // Runs the check and shows the result: an information box when the lists
    // are disjoint, with and without the master list's families, otherwise
    // the result dialog, whose second table holds the forms shared through
    // the master list. Lists that could not be read are named in one warning
    // before that.
    void validate_level_lists(const QStringList &file_paths);

private:
    QWidget *parentWidget() const;
};
