// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Outcome.h"
#include "Settings.h"

#include <QObject>
#include <QString>
#include <QStringList>

class IniReader;

// Reads a settings file into the settings store. A file that cannot be read,
// or holds a missing or bad value, is reported through signalWarning and the
// default settings file is read instead; should that fail too, the keys a
// settings file sets go back to their built-in values. Never more than one
// fallback. Lists the file names that are not there are reported in one
// warning. Whoever reports success listens for warnings first.
class LoadConfig : public QObject
{
    Q_OBJECT
public:
    // An empty config_file reads the default settings file.
    explicit LoadConfig(const QString &config_file = QString(), QObject *parent = nullptr);

    void load_config();

    // The non-hidden regular files of folder, as the system lists them; none
    // when the folder cannot be listed.
    static QStringList folder_files(const QString &folder);

    QString config_file;
    // The resource folder's config_default.ini unless changed.
    QString default_config_file;

signals:
    void signalWarning(const QString &text);

public:
    // A list the file names that is not there: its key as the file spells
    // it, the path, and why it cannot serve.
    struct MissingList
    {
        QString key;
        QString path;
        QString reason;
    };

    // Sets the store key by key in the order of the settings table; at the first
    // failure stops with its reason, leaving the earlier keys set. No
    // fallback: for callers that stop at a bad file. A list or folder of
    // lists that is not there means none in the store; the result names
    // each such list.
    static Result<QList<MissingList>> read_into_store(const QString &path);

    // The keys a settings file sets, with the lists its folders fill.
    static Settings::Keys read_keys();

private:
    static Outcome read_key(const IniReader &ini, const Settings::KeyInfo &key,
                            QList<MissingList> &missing);
    static void restore_built_in_values();
};

// Writes the settings store to a settings file that load_config reads back,
// every key of the settings table that a file holds, in the table's order,
// replacing any file at path. The highlight mode and the tab are passed in
// because they are the window's current ones, not the store's. Fails with
// the system's reason when the file cannot be written.
Outcome write_config(const QString &path, bool show_levels, int default_tab);
