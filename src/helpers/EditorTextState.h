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
// whether it differs from that file, and whether that difference would be
// lost unasked. Profiling the text keeps nothing: only saving does. It
// writes the name into the editor's header, marked "(edited)" exactly while
// the text differs from the file, so that the pseudo path of the editor's
// own text never reaches the user.
class EditorTextState : public QObject
{
    Q_OBJECT
public:
    EditorTextState(QTextEdit *edit, QLabel *nameLabel, QObject *parent = nullptr);

    // A file's text is about to be shown under its name.
    void opened(const QString &name);
    // The editor shows the start of the text being profiled (its first
    // screen) until the whole replaces it (profiled) or the previous
    // document comes back (firstScreenDropped).
    void firstScreenShown();
    void firstScreenDropped();
    // The editor's document was replaced by the whole text, coloured or not,
    // as it was before any change typed into a first screen is made again.
    // `shown`, when given, is that text as QTextDocument::toPlainText gives
    // it, already at hand: reading it again from a whole book costs a pass.
    void profiled(const QString *shown = nullptr);
    // The text was written to a file of this name.
    void saved(const QString &name);
    // The editor was emptied.
    void cleared();
    // The user chose to lose the changes: they are not asked about again
    // until the text changes once more, though the header still marks the
    // text as edited.
    void discarded();

    // Runs a change of the program's own (colours, sizes) that leaves the
    // text as it was, so it is neither edited nor unsaved afterwards.
    void keepingState(const std::function<void()> &change);
    // Whether such a change is running.
    bool isKeepingState() const { return m_quiet; }

    // Whether the text differs from the file it was opened from or saved
    // to, and the user did not choose to lose that; a text never saved
    // counts as unsaved once changed, unless it is empty.
    bool hasUnsavedChanges() const;
    // Whether the text differs from the file it came from.
    bool isEdited() const;
    // The header's text: the file's name, marked when edited.
    QString displayName() const;

    // The name shown for a text typed or pasted without a file.
    static QString untitledName();
    // A document's character as QTextDocument::toPlainText gives it (a
    // cursor's selected text keeps paragraph separators and no-break spaces).
    static QChar plainChar(QChar c);

private:
    // Whether a document's text differs from a reference text, kept up to
    // date from the document's changes at a cost that grows with the part
    // changed, not with the text: what lies before the first change and
    // after the last is known to agree, and only what lies between is
    // compared, from its ends inwards.
    class Difference
    {
    public:
        // The document's text, which is this one, is the reference.
        void reset(const QString &text);
        // Compares the document's text with the reference once, whole.
        void reset(const QString &text, const QString &reference);
        // After the document's change (QTextDocument::contentsChange).
        void changed(QTextDocument &document, int from, int removed, int added);
        bool differs() const { return m_length != m_reference.size() || m_same < m_length; }

    private:
        void narrow(QTextDocument &document);

        QString m_reference; // as QTextDocument::toPlainText gives it
        int m_length = 0; // the document's, without its last block's end
        // The characters known to agree at the start and at the end; m_same
        // is their sum, never more than m_length.
        int m_head = 0;
        int m_tail = 0;
        int m_same = 0;
    };

    void watch(QTextDocument *document);
    void contentsChanged(int from, int removed, int added);
    void markClean();
    void showName();

    QTextEdit *m_edit;
    QLabel *m_label;
    QPointer<QTextDocument> m_watched;
    QString m_name;
    // The text is compared with the file's once known: taken when a file's
    // text first arrives whole, or when the text is saved. Until then, and
    // for a text without a file, only whether the user changed it counts.
    std::optional<QString> m_diskText;
    Difference m_difference;
    bool m_awaitingDiskText = false;
    // While a first screen shows, it is compared with itself as it came,
    // and whether the text differed before it came is kept beside.
    bool m_inFirstScreen = false;
    bool m_differedBefore = false;
    bool m_changed = false;
    bool m_discarded = false;
    bool m_empty = true;
    bool m_quiet = false;
};
