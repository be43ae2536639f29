// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QLabel;
class QTextDocument;
class QTextEdit;

// What the editor's text is to the user: the name of the file it came from,
// whether it was edited since, and whether it holds changes not yet opened,
// profiled or saved. It writes the name into the editor's header, so that
// the pseudo path of the editor's own text never reaches the user.
class EditorTextState : public QObject
{
    Q_OBJECT
public:
    EditorTextState(QTextEdit *edit, QLabel *nameLabel, QObject *parent = nullptr);

    // A file's text is about to be shown under its name.
    void opened(const QString &name);
    // The editor's document was replaced by a new rendering of its text;
    // `unsaved`: its changes still count as not saved (a profile the user
    // did not ask for, as for new colours).
    void profiled(bool unsaved = false);
    // The text was written to a file of this name.
    void saved(const QString &name);
    // The editor was emptied.
    void cleared();

    // Runs a change of the program's own (colours, sizes) that leaves the
    // text as it was, so it is neither edited nor unsaved afterwards.
    void keepingState(const std::function<void()> &change);

    // Whether the text differs from what was last opened, profiled or saved.
    bool hasUnsavedChanges() const;
    // Whether the text differs from the file it came from.
    bool isEdited() const { return m_edited; }
    // The header's text: the file's name, marked when edited.
    QString displayName() const;

    // The name shown for a text typed or pasted without a file.
    static QString untitledName();

private:
    void watch(QTextDocument *document);
    void markClean();
    void showName();

    QTextEdit *m_edit;
    QLabel *m_label;
    QPointer<QTextDocument> m_watched;
    QString m_name;
    bool m_edited = false;
    bool m_empty = true;
    bool m_quiet = false;
};
