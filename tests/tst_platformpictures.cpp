// Metafile pictures in the text: drawn by the player at the size and crop
// the format gives, on the screen into an image, into a PDF as vectors; a
// metafile the player cannot read stays the grey placeholder.
#include "metafilebuilder.h"
#include "platform/printing.h"
#include "platform/textobjects.h"
#include "rtf/rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextDocument>

using namespace mftest;

namespace {

// A WMF of a red left half and a blue right half.
QByteArray halves()
{
    Wmf f;
    f.window(0, 0, 200, 100).pen(0, 5).select(0).brush(0x0000FF).select(1).rectangle(0, 0, 100, 100);
    f.brush(0xFF0000).select(2).rectangle(100, 0, 200, 100);
    return f.bytes();
}

// The picture alone in a document, 2 x 1 inches (192 x 96 pixels).
QByteArray document(const QByteArray &kind, const QByteArray &data, const QByteArray &words = {})
{
    return "{\\rtf1\\ansi{\\pict\\" + kind + "\\picw5080\\pich2540\\picwgoal2880\\pichgoal1440" + words + " "
        + data.toHex() + "}}";
}

QImage shown(QTextDocument &doc)
{
    platform::registerTextObjects(doc.documentLayout());
    doc.setDocumentMargin(0);
    QImage image(300, 150, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    doc.drawContents(&painter);
    return image;
}

QRgb rgbAt(const QImage &image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

} // namespace

class PlatformPictures : public QObject {
    Q_OBJECT
private slots:
    void drawnOnScreen_data();
    void drawnOnScreen();
    void vectorsInPdf();
    void unreadableStaysPlaceholder();
};

void PlatformPictures::drawnOnScreen_data()
{
    QTest::addColumn<QByteArray>("words");
    QTest::addColumn<QPoint>("red");
    QTest::addColumn<QPoint>("blue");
    QTest::newRow("whole") << QByteArray() << QPoint(40, 48) << QPoint(150, 48);
    // The right inch cropped away: the red half fills what is left.
    QTest::newRow("cropped") << QByteArray("\\piccropr1440") << QPoint(40, 48) << QPoint(-1, -1);
    // Scaled to half its width: the blue half starts at 48 pixels.
    QTest::newRow("scaled") << QByteArray("\\picscalex50") << QPoint(20, 48) << QPoint(70, 48);
}

void PlatformPictures::drawnOnScreen()
{
    QFETCH(QByteArray, words);
    QFETCH(QPoint, red);
    QFETCH(QPoint, blue);
    QTextDocument doc;
    QVERIFY(rtf::read(document("wmetafile8", halves(), words), doc));
    const QImage image = shown(doc);
    QCOMPARE(rgbAt(image, red.x(), red.y()), 0xFF0000u);
    if (blue.x() >= 0)
        QCOMPARE(rgbAt(image, blue.x(), blue.y()), 0x0000FFu);
    else
        QCOMPARE(rgbAt(image, 150, 48), 0xFFFFFFu);   // nothing past the cropped picture
    // Drawn again from the cache, the same.
    QCOMPARE(shown(doc), image);
}

void PlatformPictures::vectorsInPdf()
{
    // A placeholder or a cached image would go into the PDF as an image.
    QTextDocument doc;
    QVERIFY(rtf::read(document("wmetafile8", halves()), doc));
    const QByteArray pdf = platform::pdfOf(doc, QStringLiteral("pictures"));
    QVERIFY(pdf.startsWith("%PDF-"));
    QVERIFY(!pdf.contains("/Subtype /Image"));
    QTextDocument grey;
    QVERIFY(rtf::read(document("wmetafile8", QByteArray("not a metafile")), grey));
    QVERIFY(platform::pdfOf(grey, QStringLiteral("pictures")).contains("/Subtype /Image"));
}

void PlatformPictures::unreadableStaysPlaceholder()
{
    QTextDocument doc;
    QVERIFY(rtf::read(document("emfblip", halves()), doc));   // WMF bytes under the EMF word
    const QImage image = shown(doc);
    const QRgb grey = rgbAt(image, 96, 48);
    QVERIFY2(grey != 0xFFFFFFu && qRed(grey) == qGreen(grey) && qGreen(grey) == qBlue(grey), qPrintable(QString::number(grey, 16)));
}

QTEST_MAIN(PlatformPictures)
#include "tst_platformpictures.moc"
