// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

// Checks that level lists are disjoint: every word form that stands in more
// than one list file is reported. Reads the files as written; the master
// list, the ignore list and the level tables play no part.
class ListValidator : public QObject
{
    Q_OBJECT
public:
    explicit ListValidator(QObject *parent = nullptr);

    // One list's families: each headword with the sorted distinct fields of
    // its line (headword included), headwords in order of first appearance; a
    // later line with the same headword replaces the family.
    struct Families
    {
        QStringList headwords;
        QHash<QString, QStringList> members;
    };

    // A form found in more than one list.
    struct Duplicate
    {
        QString form;
        QStringList labels; // "headword [Ln]", each once
        QList<int> lists; // list positions plus 1, ascending
    };

    // Reads the list; an empty path or an unreadable file gives no families
    // (the latter also goes to report_file_read_error).
    Families get_headword_to_member_mapping(const QString &file_path);
    static bool detect_tessel(const QString &content);
    static QString convert_tessel(const QString &content);

    // The duplicate forms across the lists, in the order first met.
    QList<Duplicate> find_duplicates(const QStringList &file_paths);

    // The forms that the master list's families put into more lists than the
    // files as written hold them in, and so into more than one list: the
    // lists read as the level tables read them, widened by the master list.
    // Each label names the family (after widening) that holds the form.
    QList<Duplicate> find_master_duplicates(const QStringList &file_paths,
                                            const QString &master_path);

    // Runs the check and shows the result: an information box when the lists
    // are disjoint, with and without the master list's families, otherwise
    // the result dialog, whose second table holds the forms shared through
    // the master list. Lists that could not be read
    // are named in one warning before that.
    void validate_level_lists(const QStringList &file_paths);

    // Keeps the path and the error for the warning that follows the check.
    void report_file_read_error(const QString &file_path, const QString &file_read_error);

    QStringList read_errors() const { return m_readErrors; }

private:
    QWidget *parentWidget() const;

    QStringList m_readErrors;
};
