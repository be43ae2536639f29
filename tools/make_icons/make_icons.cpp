// SPDX-License-Identifier: GPL-3.0-or-later
// Copies the editor's toolbar icons from the Silk set and composes the two
// font-size icons the set lacks: its font icon with a small minus or plus.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <cstdio>

namespace {

bool compose(const QString &font, const QString &target, bool plus)
{
    QImage image(font);
    if (image.isNull())
        return false;
    image = image.convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&image);
    // A badge in the lower right corner, as the Silk set draws its own.
    const QColor badge = plus ? QColor(0x2e, 0x8b, 0x22) : QColor(0xc0, 0x28, 0x1e);
    painter.fillRect(QRect(8, 8, 8, 8), Qt::white);
    painter.fillRect(QRect(9, 11, 6, 2), badge);
    if (plus)
        painter.fillRect(QRect(11, 9, 2, 6), badge);
    painter.end();
    return image.save(target, "PNG");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: make_icons SILK_16x16_FOLDER TARGET_FOLDER\n");
        return 2;
    }
    const QDir silk(args[1]);
    const QDir target(args[2]);
    QDir().mkpath(target.path());
    const QStringList copied {"page_add.png",         "page_save.png",  "cut.png",
                              "page_copy.png",        "page_paste.png", "arrow_undo.png",
                              "arrow_redo.png",       "find.png",       "bullet_arrow_up.png",
                              "bullet_arrow_down.png"};
    for (const QString &name : copied) {
        QFile::remove(target.filePath(name));
        if (!QFile::copy(silk.filePath(name), target.filePath(name))) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(silk.filePath(name)));
            return 1;
        }
    }
    const QString font = silk.filePath(QStringLiteral("font.png"));
    if (!compose(font, target.filePath(QStringLiteral("format_font_size_less.png")), false)
        || !compose(font, target.filePath(QStringLiteral("format_font_size_more.png")), true)) {
        std::fprintf(stderr, "cannot compose the font-size icons from %s\n", qPrintable(font));
        return 1;
    }
    return 0;
}
