// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "EngineObject.h"
#include "RenderingStream.h"
#include "SqliteConnection.h"

#include <QMetaType>
#include <QVariant>
#include <QVector>

#include <functional>

Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(Rows)

// The coloured rendering of one profiled text. Meant to run on a worker
// thread: the caller moves it there and calls start() when the thread starts.
class GetFileProfile : public EngineObject
{
    Q_OBJECT
public:
    explicit GetFileProfile(SqliteConnection &db, QObject *parent = nullptr);

    // The rendering query; its values are bound by SqliteConnection::bindTextRows.
    static QString get_select_sql();
    // Markup-special characters of the text are escaped so that the rich
    // text shows exactly what the file holds.
    static QString escapeHtml(const QChar *text, int length);

    // The entries of one registered text.
    Rendering render(const QVariant &file_id);

    // When set, called on the worker thread before the entries are built:
    // work that has to be done before the rendering is shown can finish there
    // instead of on the receiver's thread. Returning true says the receiver
    // already has the text in another form (laid out while its rows were
    // written), so the results are sent without entries instead of reading
    // the whole text again.
    std::function<bool()> beforeRender;

public slots:
    // Emits signalResults with a Rendering, one record per row, each with
    // the column `entry`, in text order; nothing for an unregistered path.
    void start(const QString &file_path);

signals:
    void signalWarning(const QVariant &warning);
    void signalResults(const QVariant &results);
};
