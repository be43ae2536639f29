// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QListWidget>
#include <QStringList>

class QMimeData;

// The list of target files: full paths kept in natural order without
// duplicates, one row per file showing its name. Rows dragged within the list
// reorder the paths in step, so row i always stands for entry i.
class ListWidgetDragDrop : public QListWidget
{
    Q_OBJECT
public:
    explicit ListWidgetDragDrop(QWidget *parent = nullptr,
                                const QStringList &extensions = {QStringLiteral(".txt")});

    void setValidExtensions(const QStringList &extensions);
    QStringList validExtensions() const { return m_validExtensions; }

    void add_files(const QStringList &paths);
    void removeFiles();
    void remove_all_files();

    QStringList get_file_names() const { return m_fileNames; }
    int getFileCount() const { return m_fileNames.size(); }
    QStringList getDisplayNames() const;
    int get_id_for_file_name(const QString &path) const { return m_fileNames.indexOf(path); }
    QStringList getSelectedItems() const;
    QStringList getSelectedDisplayItems() const;
    QList<int> getSelectedRows() const;
    static QStringList naturalSort(const QStringList &texts);

    // Shared with the list panel, which accepts list files the same way.
    // The last dot of the file name and what follows, unless that dot is
    // the first or the last character.
    static QString extensionOf(const QString &path);
    // Each extension as given and in upper case, without duplicates, sorted.
    static QStringList bothCases(const QStringList &extensions);
    // The local paths of dropped URLs; a URL that is not a local file gives "".
    static QStringList localPaths(const QMimeData *data);

signals:
    void signalFileListChanged();
    void signalItemsRemoved(const QStringList &paths);
    void signalWarning(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void showContextMenu(const QPoint &pos);
    void rebuildRows();

    QStringList m_fileNames;
    QStringList m_validExtensions;
};
