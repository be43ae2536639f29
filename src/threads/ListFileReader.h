// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Word forms mapped to their headwords, in order of first appearance.
// Setting a form again keeps its place and takes the new headword.
class FormMap
{
public:
    void set(const QString &form, const QString &headword)
    {
        auto it = m_headwords.find(form);
        if (it == m_headwords.end()) {
            m_order.append(form);
            m_headwords.insert(form, headword);
        } else {
            it.value() = headword;
        }
    }
    bool contains(const QString &form) const { return m_headwords.contains(form); }
    QString headword(const QString &form) const { return m_headwords.value(form); }
    const QStringList &forms() const { return m_order; }
    int size() const { return m_order.size(); }
    bool isEmpty() const { return m_order.isEmpty(); }
    void clear()
    {
        m_order.clear();
        m_headwords.clear();
    }

private:
    QStringList m_order;
    QHash<QString, QString> m_headwords;
};

// The families of a master list: member to headword (last line wins), and
// headword to the union of its lines' forms (in order of first appearance).
struct MasterList
{
    QHash<QString, QString> memberToHeadword;
    QHash<QString, QStringList> families;

    bool isEmpty() const { return families.isEmpty(); }
    void clear()
    {
        memberToHeadword.clear();
        families.clear();
    }
};

namespace ListFileReader {

// Splits a text into its lines at LF, CR LF or CR.
QStringList splitLines(const QString &text);

// The fields of one list line, or an empty list for a blank line.
QStringList lineFields(const QString &line, bool foldCase);

// Reads a level-list file's text into its form map. A text in the tree layout
// (detect_tessel) is read as the rows convert_tessel makes of it.
FormMap parseLevelList(const QString &text, bool foldCase);

// Reads a master-list file's text, in either layout; never folds case.
MasterList parseMasterList(const QString &text);

// The words of an ignore-list text: one per line, trimmed, blank lines dropped.
QStringList ignoreWords(const QString &text, bool foldCase);

// Widens a level list's families with the master list.
FormMap widen(const FormMap &list, const MasterList &master);

} // namespace ListFileReader
