// SPDX-License-Identifier: GPL-3.0-or-later
// Renders one Markdown document of docs/ to an A4 PDF for the Help menu.
// Qt's own Markdown reader and PDF writer are enough, so the build needs no
// document toolchain.
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>
#include <cstdio>

namespace {

// Printing lays the page out with 2 cm margins (QTextDocument::print).
constexpr double kTextWidthMm = 210.0 - 2 * 20.0;

// Shrinks every image wider than the text column to the column's width and
// reports images that do not load, so that a renamed screenshot breaks the
// build instead of leaving an empty frame in the help.
bool fitImages(QTextDocument &doc, qreal columnWidth)
{
    struct Fix
    {
        int position;
        int length;
        QTextImageFormat format;
    };
    QVector<Fix> fixes;
    bool ok = true;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QImage image
                = doc.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
            if (image.isNull()) {
                std::fprintf(stderr, "image not found: %s\n", qPrintable(format.name()));
                ok = false;
                continue;
            }
            // Printing lays out a clone of the document, which keeps added
            // resources but cannot load relative ones itself.
            doc.addResource(QTextDocument::ImageResource, QUrl(format.name()), image);
            if (image.width() <= columnWidth)
                continue;
            format.setWidth(columnWidth);
            format.setHeight(columnWidth * image.height() / image.width());
            fixes.append({fragment.position(), fragment.length(), format});
        }
    }
    for (const Fix &fix : fixes) {
        QTextCursor cursor(&doc);
        cursor.setPosition(fix.position);
        cursor.setPosition(fix.position + fix.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(fix.format);
    }
    return ok;
}

// Repeats a table's heading row on every page it spans and gives the cells
// some room, which the Markdown reader leaves at zero.
void styleTables(QTextDocument &doc)
{
    for (QTextFrame *frame : doc.rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        QTextTableFormat format = table->format();
        format.setHeaderRowCount(1);
        format.setCellPadding(3);
        format.setCellSpacing(0);
        table->setFormat(format);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: make_docs INPUT.md OUTPUT.pdf TITLE\n");
        return 2;
    }
    QFile input(args[1]);
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    const QString markdown = QString::fromUtf8(input.readAll());

    QTextDocument doc;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    doc.setDefaultFont(font);
    // Relative image paths such as screenshots/main.png resolve against the
    // Markdown file's own folder.
    doc.setBaseUrl(QUrl::fromLocalFile(QFileInfo(args[1]).absolutePath() + QLatin1Char('/')));
    doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    doc.setMetaInformation(QTextDocument::DocumentTitle, args[3]);

    // Image widths are in the layout's pixels, which printing maps from the
    // screen's resolution to the page.
    const qreal dpi = QGuiApplication::primaryScreen()
        ? QGuiApplication::primaryScreen()->logicalDotsPerInchX()
        : 96.0;
    if (!fitImages(doc, kTextWidthMm / 25.4 * dpi))
        return 1;
    styleTables(doc);

    QFile::remove(args[2]);
    QPdfWriter writer(args[2]);
    writer.setTitle(args[3]);
    writer.setCreator(QStringLiteral("Lexoria"));
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    doc.print(&writer);
    if (!QFileInfo(args[2]).size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
