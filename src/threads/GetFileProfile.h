// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "EngineObject.h"
#include "SqliteConnection.h"

#include <QMetaType>
#include <QVariant>
#include <QVector>
#include "HandOver.h"

#include <functional>
#include <memory>

Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(Rows)

// A text's rows as read for its rendering: the UTF-8 text of every token and
// separator in one buffer, and for each row its level's tags.
struct RawRendering
{
    struct Piece
    {
        qsizetype start;
        int tokenBytes;
        int wsBytes;
        int tag;
    };
    QVector<QPair<QByteArray, QByteArray>> tags; // pre_tag, post_tag
    QVector<Piece> pieces;
    QByteArray text;
};

// The parts of a rendering, handed from the thread that reads them to one
// that uses them while the reading goes on.
using RawSource = HandOver<std::shared_ptr<const RawRendering>>;

// The coloured rendering of one profiled text. Meant to run on a worker
// thread: the caller moves it there and calls start() when the thread starts.
class GetFileProfile : public EngineObject
{
    Q_OBJECT
public:
    explicit GetFileProfile(SqliteConnection &db, QObject *parent = nullptr);

    static QString get_select_sql();
    // Markup-special characters of the text are escaped so that the rich
    // text shows exactly what the file holds.
    static QString escapeHtml(const QChar *text, int length);

    // The entries of one registered text.
    Rows render(const QVariant &file_id);
    static void appendEntries(Rows &rows, const RawRendering &raw);
    // The entries, with documentBuilder given the rows at the same time.
    Rows renderAlongside(const QVariant &file_id);

    // When set, called on a thread of its own with the rows in parts as they
    // are read: a viewer can lay out its own form of the rendering at the
    // same time. What it returns is handed on with signalDocument, just
    // before signalResults.
    std::function<QObject *(RawSource &)> documentBuilder;

public slots:
    // Emits signalResults with one record per row, each with the column
    // `entry`, in text order; nothing for an unregistered path.
    void start(const QString &file_path);

signals:
    void signalWarning(const QVariant &warning);
    void signalResults(const QVariant &results);
    void signalDocument(QObject *document);
};
