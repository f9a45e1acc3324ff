// Draws Windows metafiles (.wmf, .emf) into PNG files with the editor's
// player, for the contact sheets and for looking at a file by hand:
//
//     metafile-png [--width PIXELS] IN.wmf|IN.emf OUT.png
//
// The picture is drawn on white at its own size at 96 dpi (or PIXELS wide,
// its proportions kept). Exits 1 with one line on stderr where it cannot.
#include "metafile/metafile.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int width = 0;
    if (args.size() >= 2 && args[0] == QLatin1String("--width")) {
        width = args[1].toInt();
        args = args.mid(2);
    }
    if (args.size() != 2) {
        std::fputs("usage: metafile-png [--width PIXELS] IN.wmf|IN.emf OUT.png\n", stderr);
        return 1;
    }
    QFile in(args[0]);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "metafile-png: cannot read %s\n", qPrintable(args[0]));
        return 1;
    }
    const QByteArray data = in.readAll();
    const metafile::Kind kind = args[0].endsWith(QLatin1String(".emf"), Qt::CaseInsensitive) ? metafile::Kind::Emf : metafile::Kind::Wmf;
    const metafile::Picture picture = metafile::Picture::fromData(data, kind);
    if (picture.isNull()) {
        std::fprintf(stderr, "metafile-png: %s: %s\n", qPrintable(args[0]), qPrintable(picture.result().error));
        return 1;
    }
    QSizeF size = picture.naturalSize() * 96 / 2540;
    if (size.isEmpty())   // a WMF without a placeable header: its window at 1440 units an inch
        size = QSizeF(std::abs(picture.bounds().width()), std::abs(picture.bounds().height())) * 96 / 1440;
    if (width > 0)
        size = QSizeF(width, width * size.height() / size.width());
    QImage image(size.toSize().expandedTo(QSize(1, 1)).boundedTo(QSize(8000, 8000)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    picture.draw(painter, QRectF(QPointF(0, 0), image.size()));
    painter.end();
    if (!image.save(args[1], "PNG")) {
        std::fprintf(stderr, "metafile-png: cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
