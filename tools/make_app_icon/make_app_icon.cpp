// SPDX-License-Identifier: GPL-3.0-or-later
// Draws Lexoria's window icon: an "L"-shaped pair of axes with three bars of
// decreasing length, one per default level list, in the coverage panel's
// colours for three lists. Drawn here so that the icon is our own and needs
// no committed binary.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

QImage drawIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Every measure below is on a 256-unit grid, so the icon scales.
    painter.scale(size / 256.0, size / 256.0);

    QPainterPath tile;
    tile.addRoundedRect(QRectF(8, 8, 240, 240), 44, 44);
    QLinearGradient background(0, 8, 0, 248);
    background.setColorAt(0, QColor(0x2f, 0x4a, 0x6e));
    background.setColorAt(1, QColor(0x1b, 0x2b, 0x42));
    painter.fillPath(tile, background);

    const QColor bars[]
        = {QColor(0xff, 0x66, 0x66), QColor(0x66, 0xff, 0x66), QColor(0x66, 0x66, 0xff)};
    const qreal lengths[] = {148, 108, 68};
    for (int i = 0; i < 3; ++i) {
        QPainterPath bar;
        bar.addRoundedRect(QRectF(80, 52 + i * 46, lengths[i], 32), 8, 8);
        painter.fillPath(bar, bars[i]);
    }

    // The "L": a vertical stroke from which the bars grow and a base line.
    QPainterPath letter;
    letter.addRoundedRect(QRectF(48, 40, 22, 176), 6, 6);
    letter.addRoundedRect(QRectF(48, 194, 168, 22), 6, 6);
    letter.setFillRule(Qt::WindingFill);
    painter.fillPath(letter.simplified(), QColor(0xf4, 0xf1, 0xe8));
    painter.end();
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The desktop's icon theme wants the icon at several sizes beside the
    // window's 256 pixels.
    const int size = args.size() == 3 ? args[2].toInt() : 256;
    if (args.size() < 2 || args.size() > 3 || size < 16 || size > 1024) {
        std::fprintf(stderr, "usage: make_app_icon TARGET.png [SIZE]\n");
        return 2;
    }
    QDir().mkpath(QFileInfo(args[1]).absolutePath());
    if (!drawIcon(size).save(args[1], "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
