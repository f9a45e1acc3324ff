// The metafile pictures of RTF files as the editor opens them: how many each
// file shows, how many of those the player reads and draws (the rest stay
// placeholders), and what the first paint of each costs: the parse and the
// drawing into an image of the size shown, the way the screen's cache does.
//
//   bench_metafiles FILE...        (e.g. the corpus files that hold metafiles)
//
// Figures are printed, never judged.
#include "metafile/metafile.h"
#include "rtf/rtf.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    int shown = 0, drawn = 0, files = 0;
    double openSeconds = 0, paintSeconds = 0;
    std::printf("%-48s %6s %6s %9s %9s\n", "file", "shown", "drawn", "open ms", "paint ms");
    for (const QString &path : app.arguments().mid(1)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        QTextDocument doc;
        QElapsedTimer t;
        t.start();
        if (!rtf::read(bytes, doc))
            continue;
        const double open = t.nsecsElapsed() / 1e6;
        int fileShown = 0, fileDrawn = 0;
        double paint = 0;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                if (!f.isImageFormat())
                    continue;
                const QByteArray type = f.property(rtf::PictureTypeProperty).toByteArray();
                const bool wmf = type.startsWith("wmetafile");
                if (!wmf && type != "emfblip")
                    continue;
                for (int i = 0; i < it.fragment().length(); ++i) {
                    ++fileShown;
                    t.restart();
                    const metafile::Picture p = metafile::Picture::fromData(
                        f.property(rtf::PictureDataProperty).toByteArray(), wmf ? metafile::Kind::Wmf : metafile::Kind::Emf);
                    if (!p.isNull()) {
                        const QTextImageFormat image = f.toImageFormat();
                        QImage into(QSize(qMax(1, int(image.width())), qMax(1, int(image.height()))), QImage::Format_ARGB32_Premultiplied);
                        into.fill(Qt::transparent);
                        QPainter painter(&into);
                        p.draw(painter, QRectF(QPointF(0, 0), into.size()));
                        ++fileDrawn;
                    }
                    paint += t.nsecsElapsed() / 1e6;
                }
            }
        }
        if (!fileShown)
            continue;
        ++files;
        shown += fileShown;
        drawn += fileDrawn;
        openSeconds += open / 1000;
        paintSeconds += paint / 1000;
        std::printf("%-48s %6d %6d %9.1f %9.1f\n", qPrintable(QFileInfo(path).dir().dirName() + '/' + QFileInfo(path).fileName()),
                    fileShown, fileDrawn, open, paint);
    }
    std::printf("%d files: %d metafile pictures shown, %d drawn (before the player: 0), open %.2f s, first paint %.2f s\n",
                files, shown, drawn, openSeconds, paintSeconds);
    return 0;
}
