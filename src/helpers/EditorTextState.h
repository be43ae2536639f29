// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QTextDocument;
class QTextEdit;

// What the editor's text is to the user: the name of the file it came from,
// whether it was edited since, and whether it differs from what is on disk.
// Profiling the text keeps nothing: only saving does. It writes the name
// into the editor's header, so that the pseudo path of the editor's own text
// never reaches the user.
class EditorTextState : public QObject
{
    Q_OBJECT
public:
    EditorTextState(QTextEdit *edit, QLabel *nameLabel, QObject *parent = nullptr);

    // A file's text is about to be shown under its name.
    void opened(const QString &name);
    // The editor's document was replaced by a new rendering of its text.
    void profiled();
    // The text was written to a file of this name.
    void saved(const QString &name);
    // The editor was emptied.
    void cleared();
    // The user chose to lose the changes: they are not asked about again,
    // though the header still marks the text as edited.
    void discarded();

    // Runs a change of the program's own (colours, sizes) that leaves the
    // text as it was, so it is neither edited nor unsaved afterwards.
    void keepingState(const std::function<void()> &change);

    // Whether the text was changed by the user and now differs from the
    // file it was opened from or saved to; a text never saved counts as
    // unsaved unless it is empty.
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
    // The editor's plain text as it stands on disk, once known: taken when
    // a file's rendering first arrives, or when the text is saved.
    std::optional<QString> m_diskText;
    bool m_awaitingDiskText = false;
    bool m_edited = false;
    bool m_unsaved = false;
    bool m_empty = true;
    bool m_quiet = false;
};
