// The metafile player on hand-made files, checked by the pixels it draws:
// shapes through the mapping modes, text, bitmaps, clipping, the saved
// states, and files that are broken or ask for too much.
#include "metafile/metafile.h"
#include "metafilebuilder.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace mftest;
using metafile::Kind;
using metafile::Picture;

namespace {

constexpr quint32 Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000;

QImage render(const QByteArray &data, Kind kind, QSize size = QSize(100, 100))
{
    const Picture p = Picture::fromData(data, kind);
    if (p.isNull())
        qWarning() << "not read:" << p.result().error;
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    p.draw(painter, QRectF(QPointF(0, 0), size));
    return image;
}

QRgb at(const QImage &image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

template<typename Pred>
int countColour(const QImage &image, QRect r, Pred &&pred)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += pred(QColor(image.pixel(x, y)));
    return n;
}

bool bluish(const QColor &c) { return c.blue() > 150 && c.red() < 120 && c.green() < 120; }

// A red left half with no outline, in a window of (x0, y0, w, h) units.
Wmf leftHalf(int x0, int y0, int w, int h)
{
    Wmf f;
    f.window(x0, y0, w, h).brush(Red).select(0).pen(0, 5).select(1);
    f.polygon({{x0, y0}, {x0 + w / 2, y0}, {x0 + w / 2, y0 + h}, {x0, y0 + h}});
    return f;
}

} // namespace

class TestMetafile : public QObject {
    Q_OBJECT
private slots:
    void wmfMapping_data();
    void wmfMapping();
    void wmfLines();
    void wmfText();
    void wmfDibStretched();
    void wmfClipAndSavedStates();
    void emfShapesAndWorldTransform();
    void emfText();
    void emfStretchDiBitsAndAlpha();
    void wmfWithEmbeddedEmf();
    void broken_data();
    void broken();
    void boundedWork_data();
    void boundedWork();
};

// The window maps onto the target whatever its origin, its units or the
// direction of its axes; a placeable header's box does the same.
void TestMetafile::wmfMapping_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("redOnLeft");
    QTest::newRow("window at the origin") << leftHalf(0, 0, 1000, 1000).bytes() << true;
    QTest::newRow("window elsewhere") << leftHalf(-5000, 3000, 200, 40).bytes() << true;
    // A negative width turns the x axis: the polygon's left half lands right.
    Wmf turned;
    turned.window(1000, 0, -1000, 1000).brush(Red).select(0).pen(0, 5).select(1).polygon({{0, 0}, {500, 0}, {500, 1000}, {0, 1000}});
    QTest::newRow("x axis turned") << turned.bytes() << false;
    Wmf placed;
    placed.brush(Red).select(0).pen(0, 5).select(1).polygon({{0, 0}, {720, 0}, {720, 1440}, {0, 1440}});
    QTest::newRow("placeable header") << placed.bytes(true, QRect(0, 0, 1440, 1440)) << true;
}

void TestMetafile::wmfMapping()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, redOnLeft);
    const QImage image = render(data, Kind::Wmf);
    QCOMPARE(at(image, redOnLeft ? 25 : 75, 50), qRgb(255, 0, 0) & 0xFFFFFF);
    QCOMPARE(at(image, redOnLeft ? 75 : 25, 50), 0xFFFFFFu);
}

void TestMetafile::wmfLines()
{
    // A horizontal and a vertical line (boxes of no height or width), a
    // pen 4 units wide, and a dashed one.
    Wmf f;
    f.window(0, 0, 100, 100).pen(Red, 0, 4).select(0);
    f.rec(0x0214, {10, 5}).rec(0x0213, {10, 95});     // y 10, x 5 to 95
    f.rec(0x0214, {5, 50}).rec(0x0213, {95, 50});     // x 50, y 5 to 95
    f.pen(Blue, 1, 0).select(1).raw(0x0325, Le().u16(2).words({5, 80, 95, 80}).b);
    const QImage image = render(f.bytes(), Kind::Wmf);
    QCOMPARE(at(image, 20, 10), 0xFF0000u);
    QCOMPARE(at(image, 50, 30), 0xFF0000u);
    QCOMPARE(at(image, 20, 20), 0xFFFFFFu);
    const int blue = countColour(image, QRect(5, 79, 90, 3), [](const QColor &c) { return c.blue() - c.red() > 60; }), white = countColour(image, QRect(5, 80, 90, 1), [](const QColor &c) { return c == Qt::white; });
    QVERIFY2(blue > 20 && white > 5, qPrintable(QStringLiteral("%1 blue, %2 white").arg(blue).arg(white)));   // dashes
}

void TestMetafile::wmfText()
{
    // Text in the Cyrillic code page, 40 units high, at the top left (TA_TOP)
    // and right-aligned (TA_RIGHT) at the same point.
    for (int align : {0, 2}) {
        Wmf f;
        f.window(0, 0, 200, 200).font(-40, "Arial", 204).select(0).rec(0x0209, {0xFF0000 & 0xFFFF, 0xFF}).rec(0x0102, {1});
        f.rec(0x012E, {align}).textOut(100, 50, "\xc6\xc6\xc6");   // ЖЖЖ
        const QImage image = render(f.bytes(), Kind::Wmf);
        const int right = countColour(image, QRect(51, 20, 49, 30), bluish);
        const int left = countColour(image, QRect(0, 20, 49, 30), bluish);
        QVERIFY2(align == 0 ? right > 50 && left == 0 : left > 50 && right == 0,
                 qPrintable(QStringLiteral("align %1: left %2, right %3").arg(align).arg(left).arg(right)));
        QCOMPARE(countColour(image, QRect(0, 0, 100, 22), bluish), 0);   // nothing above the text's top
    }
}

void TestMetafile::wmfDibStretched()
{
    // A 2 x 2 bitmap (red, green over blue, white) stretched over the
    // picture: the bottom-up rows must land the right way up.
    const QByteArray dib = dib24({{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}});
    Wmf f;
    f.window(0, 0, 100, 100);
    f.raw(0x0B41, Le().u32(0x00CC0020).words({2, 2, 0, 0, 100, 100, 0, 0}).bytes(dib).b);
    const QImage image = render(f.bytes(), Kind::Wmf);
    QCOMPARE(at(image, 10, 10), 0xFF0000u);
    QCOMPARE(at(image, 90, 10), 0x00FF00u);
    QCOMPARE(at(image, 10, 90), 0x0000FFu);
    QCOMPARE(at(image, 90, 90), 0xFFFFFFu);
}

void TestMetafile::wmfClipAndSavedStates()
{
    // SAVEDC, a clip to the top left quarter with a hole, a blue brush;
    // the quarter filled. RESTOREDC brings back the red brush and no clip.
    Wmf f;
    f.window(0, 0, 100, 100).brush(Red).select(0).pen(0, 5).select(1).brush(Blue);
    f.rec(0x001E, {});
    f.select(2).rec(0x0416, {50, 50, 0, 0}).rec(0x0415, {30, 30, 20, 20});
    f.rectangle(0, 0, 100, 100);
    f.rec(0x0127, {-1 & 0xFFFF});
    f.rectangle(60, 60, 100, 100);
    const QImage image = render(f.bytes(), Kind::Wmf);
    QCOMPARE(at(image, 10, 10), 0x0000FFu);    // inside the clip
    QCOMPARE(at(image, 25, 25), 0xFFFFFFu);    // the hole
    QCOMPARE(at(image, 75, 25), 0xFFFFFFu);    // outside the clip
    QCOMPARE(at(image, 80, 80), 0xFF0000u);    // after RESTOREDC: red, unclipped
}

void TestMetafile::emfShapesAndWorldTransform()
{
    // A polygon in the top left quarter, then the world scaled by two
    // moved right: the same rectangle fills the right half's bottom. An
    // EMF+ comment between them is skipped.
    Emf f;
    f.brush(1, Red).select(1).nullPen(2).select(2);
    f.polygon16({{0, 0}, {500, 0}, {500, 500}, {0, 500}});
    f.rec(70, Le().u32(8).bytes("EMF+").u32(0x12345678).b);
    f.brush(3, Green).select(3);
    f.rec(36, Le().f32(2).f32(0).f32(0).f32(2).f32(500).f32(500).u32(4).b);
    f.rectangle(0, 0, 250, 250);
    const QImage image = render(f.bytes(QRect(0, 0, 10000, 10000)), Kind::Emf);
    QCOMPARE(at(image, 25, 25), 0xFF0000u);
    QCOMPARE(at(image, 75, 75), 0x00FF00u);
    QCOMPARE(at(image, 75, 25), 0xFFFFFFu);
    QCOMPARE(at(image, 25, 75), 0xFFFFFFu);
    const Picture p = Picture::fromData(f.bytes(QRect(0, 0, 10000, 10000)), Kind::Emf);
    QCOMPARE(p.naturalSize().toSize(), QSize(9999, 9999));
}

void TestMetafile::emfText()
{
    // EXTTEXTOUTW with its own advances: three characters 300 units apart
    // from x 100 draw glyphs near 100, 400 and 700, and none between.
    Emf f;
    Le font;
    font.u32(1).dwords({-150, 0, 0, 0, 400}).u32(0).u32(0);
    for (QChar c : QStringLiteral("Arial").leftJustified(32, QChar(0)))
        font.u16(c.unicode());
    f.rec(82, font.b).select(1).rec(24, Le().u32(Blue).b).rec(18, Le().u32(1).b).rec(22, Le().u32(24).b);
    const QString s = QStringLiteral("III");
    Le t;
    t.dwords({0, 0, 0, 0}).u32(1).f32(1).f32(1);
    const int offString = 8 + 16 + 12 + 8 + 4 + 4 + 4 + 16 + 4;
    t.dwords({100, 500}).u32(3).u32(offString).u32(0).dwords({0, 0, 0, 0}).u32(offString + 8);
    for (QChar c : s)
        t.u16(c.unicode());
    t.u16(0).dwords({300, 300, 300});
    f.rec(84, t.b);
    const QImage image = render(f.bytes(QRect(0, 0, 10000, 10000)), Kind::Emf);
    QVERIFY(countColour(image, QRect(8, 38, 8, 12), bluish) > 0);
    QVERIFY(countColour(image, QRect(38, 38, 8, 12), bluish) > 0);
    QVERIFY(countColour(image, QRect(68, 38, 8, 12), bluish) > 0);
    QCOMPARE(countColour(image, QRect(20, 30, 14, 25), bluish), 0);
    QCOMPARE(countColour(image, QRect(0, 52, 100, 48), bluish), 0);   // baseline alignment: nothing below
}

void TestMetafile::emfStretchDiBitsAndAlpha()
{
    const QByteArray dib = dib24({{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}});
    const QByteArray info = dib.left(40), bits = dib.mid(40);
    // STRETCHDIBITS of the bitmap's top row only (its lower left origin:
    // y 1) over the top half of the picture.
    Le s;
    s.dwords({0, 0, 0, 0}).dwords({0, 0, 0, 1, 2, 1}).u32(80).u32(40).u32(120).u32(bits.size()).u32(0).u32(0x00CC0020)
        .dwords({1000, 500}).bytes(info).bytes(bits);
    Emf f;
    f.rec(81, s.b);
    const QImage image = render(f.bytes(QRect(0, 0, 10000, 10000)), Kind::Emf);
    QCOMPARE(at(image, 25, 25), 0xFF0000u);
    QCOMPARE(at(image, 75, 25), 0x00FF00u);
    QCOMPARE(at(image, 50, 75), 0xFFFFFFu);
    // ALPHABLEND of a red pixel at constant alpha 128 over white: pink.
    const QByteArray one = dib24({{0xFF0000}});
    Le a;
    a.dwords({0, 0, 0, 0}).dwords({0, 0, 1000, 1000}).u32(0x00800000).dwords({0, 0});
    a.f32(1).f32(0).f32(0).f32(1).f32(0).f32(0).u32(0).u32(0).u32(108).u32(40).u32(148).u32(4).dwords({1, 1});
    a.bytes(one.left(40)).bytes(one.mid(40));
    Emf g;
    g.rec(114, a.b);
    const QImage blended = render(g.bytes(QRect(0, 0, 10000, 10000)), Kind::Emf);
    const QColor c(blended.pixel(50, 50));
    QVERIFY2(c.red() == 255 && c.green() > 100 && c.green() < 155, qPrintable(c.name()));
}

// A WMF that carries its picture as an EMF too, in MFCOMMENT escapes (two
// pieces here), is drawn from the EMF; pieces that do not add up leave the
// WMF's own records.
void TestMetafile::wmfWithEmbeddedEmf()
{
    Emf e;
    e.brush(1, Red).select(1).rectangle(0, 0, 1000, 1000);
    const QByteArray emf = e.bytes(QRect(0, 0, 10000, 10000));
    auto pieces = [&](int lastRemaining) {
        Wmf f;
        f.window(0, 0, 100, 100).brush(Blue).select(0).rectangle(0, 0, 100, 100);
        const int half = int(emf.size() / 2);
        for (int i = 0; i < 2; ++i) {
            const QByteArray piece = i ? emf.mid(half) : emf.left(half);
            const int remaining = i ? lastRemaining : int(emf.size()) - half;
            Le esc;
            esc.u16(0x000F).u16(34 + int(piece.size())).u32(0x43464D57).u32(1).u32(0x10000).u16(0).u32(0).u32(2)
                .u32(piece.size()).u32(remaining).u32(emf.size()).bytes(piece);
            f.raw(0x0626, esc.b);
        }
        return f.bytes();
    };
    QCOMPARE(at(render(pieces(0), Kind::Wmf), 50, 50), 0xFF0000u);
    QCOMPARE(at(render(pieces(7), Kind::Wmf), 50, 50), 0x0000FFu);
}

void TestMetafile::broken_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("kind");
    const QByteArray wmf = leftHalf(0, 0, 100, 100).bytes();
    const QByteArray emf = Emf().rectangle(0, 0, 10, 10).bytes(QRect(0, 0, 1000, 1000));
    QTest::newRow("wmf empty") << QByteArray() << int(Kind::Wmf);
    QTest::newRow("wmf header cut") << wmf.left(12) << int(Kind::Wmf);
    QTest::newRow("wmf record cut") << wmf.left(wmf.size() - 14) << int(Kind::Wmf);
    QByteArray zero = wmf;   // the first record's size 0 would loop on itself
    zero.replace(18, 4, QByteArray(4, '\0'));
    QTest::newRow("wmf record of size 0") << zero << int(Kind::Wmf);
    QTest::newRow("wmf without a size") << Wmf().rectangle(0, 0, 1, 1).bytes() << int(Kind::Wmf);
    QTest::newRow("emf empty") << QByteArray() << int(Kind::Emf);
    QTest::newRow("emf header cut") << emf.left(60) << int(Kind::Emf);
    QTest::newRow("emf record cut") << emf.left(emf.size() - 10) << int(Kind::Emf);
    QByteArray emfZero = emf;
    emfZero.replace(88 + 4, 4, QByteArray(4, '\0'));
    QTest::newRow("emf record of size 0") << emfZero << int(Kind::Emf);
    QTest::newRow("emf as wmf") << emf << int(Kind::Wmf);
    QTest::newRow("wmf as emf") << wmf << int(Kind::Emf);
}

void TestMetafile::broken()
{
    QFETCH(QByteArray, data);
    QFETCH(int, kind);
    const Picture p = Picture::fromData(data, Kind(kind));
    QVERIFY(p.isNull());
    QVERIFY(!p.result().error.isEmpty());
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    p.draw(painter, QRectF(0, 0, 10, 10));   // draws nothing, and returns
    QCOMPARE(image.pixel(5, 5), qRgb(255, 255, 255));
}

// Files that ask for much: each is drawn (what can be) and returns soon.
void TestMetafile::boundedWork_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("kind");
    {   // a 100 000 x 100 000 window... in 16 bits: the largest there is, and a huge dashed pen
        Wmf f;
        f.window(-32768, -32768, 32767, 32767).pen(Red, 1, 30000).select(0);
        for (int i = 0; i < 2000; ++i)
            f.rec(0x0214, {-32768, -32768}).rec(0x0213, {32767, 32767});
        QTest::newRow("wmf huge extent, long dashed lines") << f.bytes() << int(Kind::Wmf);
    }
    {   // EMF's 32-bit extent: 100 000 x 100 000 units per pixel of the target
        Emf f;
        f.brush(1, Red).select(1);
        f.rec(17, Le().u32(8).b).rec(9, Le().dwords({1, 1}).b).rec(11, Le().dwords({100000, 100000}).b);
        for (int i = 0; i < 2000; ++i)
            f.rec(42, Le().dwords({-100000, -100000, 100000, 100000}).b);
        QTest::newRow("emf huge extent") << f.bytes(QRect(0, 0, 1000, 1000)) << int(Kind::Emf);
    }
    {   // 65 535 objects made, none deleted, the last one used
        Wmf f;
        f.window(0, 0, 100, 100);
        f.maxObjects = 65535;
        for (int i = 0; i < 70000; ++i)
            f.brush(Red);
        f.select(65534).rectangle(0, 0, 50, 50);
        QTest::newRow("wmf huge object count") << f.bytes() << int(Kind::Wmf);
    }
    {   // EMF objects at absurd indices
        Emf f;
        for (quint32 i = 0; i < 1000; ++i)
            f.brush(0xFFFFFFF0u - i * 7919, Red).select(0xFFFFFFF0u - i * 7919);
        QTest::newRow("emf object indices") << f.bytes(QRect(0, 0, 1000, 1000)) << int(Kind::Emf);
    }
    {   // SAVEDC without end, and RESTOREDC far beyond
        Wmf f;
        f.window(0, 0, 100, 100);
        for (int i = 0; i < 100000; ++i)
            f.rec(0x001E, {});
        f.rec(0x0127, {-30000 & 0xFFFF}).rec(0x0127, {30000});
        QTest::newRow("wmf saved states") << f.bytes() << int(Kind::Wmf);
    }
    {   // a million records that each fill the picture
        Wmf f;
        f.window(0, 0, 100, 100).brush(Red).select(0);
        for (int i = 0; i < 1000000; ++i)
            f.rectangle(0, 0, 100, 100);
        QTest::newRow("wmf many records") << f.bytes() << int(Kind::Wmf);
    }
    {   // text squeezed to a thousandth of its height and stretched as far as a font goes
        Wmf f;
        f.window(0, 0, 32000, 32000);
        f.raw(0x02FB, Le().words({-30000, 32000, 0, 0, 400}).bytes(QByteArray(8, '\0')).bytes(QByteArray("Arial").leftJustified(32, '\0')).b);
        f.select(0).rec(0x0209, {0, 0});
        for (int i = 0; i < 200; ++i)
            f.textOut(0, 0, "WWWWWWWWWWWWWWWWWWWW");
        QTest::newRow("wmf text of extreme shape") << f.bytes() << int(Kind::Wmf);
    }
    {   // a DIB that claims to be 30 000 x 30 000 pixels with no bits
        Wmf f;
        f.window(0, 0, 100, 100);
        f.raw(0x0B41, Le().u32(0x00CC0020).words({100, 100, 0, 0, 100, 100, 0, 0}).u32(40).u32(30000).u32(30000).u16(1).u16(32).dwords({0, 0, 0, 0, 0, 0}).b);
        QTest::newRow("wmf bitmap without bits") << f.bytes() << int(Kind::Wmf);
    }
    {   // a 32-bit DIB whose bit fields take every bit, stretched over the picture
        Le d;
        d.u32(40).u32(2).u32(2).u16(1).u16(32).u32(3).dwords({0, 0, 0, 0, 0}).dwords({0xFFFFFFFF, 0xFFFFFFFF, 0x1}).dwords({~0u, 0, 1, 0x80000000u});
        Wmf f;
        f.window(0, 0, 100, 100);
        f.raw(0x0B41, Le().u32(0x00CC0020).words({2, 2, 0, 0, 100, 100, 0, 0}).bytes(d.b).b);
        QTest::newRow("wmf bit fields of 32 bits") << f.bytes() << int(Kind::Wmf);
    }
    {   // a polygon of the most points a record can give, many times
        Wmf f;
        f.window(0, 0, 1000, 1000).brush(Red).select(0);
        Le pts;
        pts.u16(65535);
        for (int i = 0; i < 65535; ++i)
            pts.u16(i % 1000).u16((i * 7) % 1000);
        for (int i = 0; i < 100; ++i)
            f.raw(0x0324, pts.b);
        QTest::newRow("wmf huge polygons") << f.bytes() << int(Kind::Wmf);
    }
}

void TestMetafile::boundedWork()
{
    QFETCH(QByteArray, data);
    QFETCH(int, kind);
    const Picture p = Picture::fromData(data, Kind(kind));
    QVERIFY2(!p.isNull(), qPrintable(p.result().error));
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    p.draw(painter, QRectF(0, 0, 300, 300));
}

QTEST_MAIN(TestMetafile)
#include "tst_metafile.moc"
