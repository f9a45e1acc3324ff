// The flat picture button, the textured panel and the texture decoder.
#include <QtTest>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/panel.h"
#include "platform/resources.h"
#include "platform/speedbutton.h"
#include "platform/texture.h"

using platform::Panel;
using platform::SpeedButton;

namespace {

// A white window holding one 23 by 22 button at (10, 10).
struct ButtonWindow {
    // The button is a child of this window and is destroyed with it. The destructor body runs
    // before members are destroyed, so the spy is deleted while the button it watches still
    // exists.
    QWidget window;
    SpeedButton *button;
    QSignalSpy *clicks;

    // The white background matters to the pixel tests: white at a corner of the button means that
    // the button drew nothing there.
    ButtonWindow()
    {
        window.resize(200, 100);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        button = new SpeedButton(&window);
        button->setGeometry(10, 10, 23, 22);
        button->setPicture(QStringLiteral(":/buttons/white-square.svg"));
        clicks = new QSignalSpy(button, &SpeedButton::clicked);
        window.show();
    }
    ~ButtonWindow() { delete clicks; }
};

// The bounding box of the black pixels inside the image's one-pixel border.
QRect blackBox(const QImage &image)
{
    // Starts null, and uniting a null rectangle with a pixel gives just that pixel. With no dark
    // pixel it stays null, which callers see as isEmpty().
    QRect box;
    // The outermost pixels are skipped because the button draws its edge there, and a dark edge
    // would stretch the box to the whole button. In a 23 by 22 image the scan covers x 1 to 21 and
    // y 1 to 20.
    for (int y = 1; y < image.height() - 1; ++y)
        for (int x = 1; x < image.width() - 1; ++x)
            if (qGray(image.pixel(x, y)) < 60)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Forces the alpha byte to 255, so that a pixel compares equal to QColor::rgb(), which is always
// opaque, whatever alpha the grabbed image holds.
QRgb rgb(const QImage &image, int x, int y)
{
    return image.pixel(x, y) | 0xff000000u;
}

// Adds up the absolute red, green and blue differences row by row. Equal columns give 0; black
// against white gives 765 for each row.
int columnDifference(const QImage &image, int a, int b)
{
    int sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb p = image.pixel(a, y), q = image.pixel(b, y);
        sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
    }
    return sum;
}

} // namespace

// The button tests send events or render the widget and then read pixels or count signals; the
// panel tests compare grabbed pixels with the shared texture. The exact positions used follow from
// the sizes and places set in each test.
class TestPlatformWidgets : public QObject {
    Q_OBJECT
private slots:
    void clicks_data();
    void clicks();
    void mouseMovedWhileHeldOutside();
    void takesNoFocus();
    void edgesAndShift();
    void crispAtWholePixelRatios_data();
    void crispAtWholePixelRatios();
    void bitmapBottomLeftColourIsTransparent();
    void wideCaptionIsCondensedNotCut();
    void accessibleName();

    void programIcon();
    void textureDecodes();
    void badJpegGivesNullImage_data();
    void badJpegGivesNullImage();
    void missingFileGivesNullImage();

    void picturesShowTextureFromTheirOwnCorner();
    void picturesLieBeneathOtherChildren();
    void panelWithoutTextureShowsPlainFace();
    void captionShowsOnlyBeyondThePictures_data();
    void captionShowsOnlyBeyondThePictures();
};

void TestPlatformWidgets::clicks_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("expected");
    QTest::newRow("press and release over it") << "click" << 1;
    QTest::newRow("release outside it") << "release-outside" << 0;
    // A double click holds two presses and two releases, and each pair has to count as a click of
    // its own.
    QTest::newRow("double click") << "double" << 2;
    QTest::newRow("right button") << "right" << 0;
}

void TestPlatformWidgets::clicks()
{
    QFETCH(QString, gesture);
    QFETCH(int, expected);
    ButtonWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    // Through the window, as the window system delivers them.
    QWindow *window = w.window.windowHandle();
    // The geometry is in the window's coordinates, which the events sent to the window need. For
    // (10, 10, 23, 22) the centre is (21, 20); the button ends at x 32 and y 31, so the outside
    // point misses it.
    const QPoint centre = w.button->geometry().center();
    const QPoint outside(150, 70);
    if (gesture == "click") {
        QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    } else if (gesture == "release-outside") {
        QTest::mousePress(window, Qt::LeftButton, {}, centre);
        QTest::mouseMove(window, outside);
        QTest::mouseRelease(window, Qt::LeftButton, {}, outside);
    } else if (gesture == "double") {
        QTest::mouseDClick(window, Qt::LeftButton, {}, centre);
    } else if (gesture == "right") {
        QTest::mouseClick(window, Qt::RightButton, {}, centre);
    }
    QCOMPARE(w.clicks->count(), expected);
    // Checked after each gesture, since a release outside or a right click could also leave the
    // button stuck down.
    QVERIFY(!w.button->isDown());
}

void TestPlatformWidgets::mouseMovedWhileHeldOutside()
{
    ButtonWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QWindow *window = w.window.windowHandle();
    QSignalSpy moved(w.button, &SpeedButton::mouseMoved);
    // Starts outside, so that the next move really brings the pointer onto the button.
    QTest::mouseMove(window, QPoint(150, 70));
    QTest::mouseMove(window, QPoint(15, 15));
    QVERIFY(moved.count() >= 1);   // hovering, no button held

    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(15, 15));
    // Drops the hovering moves counted so far; the next check then counts only moves made with the
    // button held.
    moved.clear();
    QTest::mouseMove(window, QPoint(150, 70));   // well outside, still held
    QVERIFY(moved.count() >= 1);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(150, 70));
    QCOMPARE(w.clicks->count(), 0);

    // The release ended the mouse grab, so a move outside no longer belongs to the button and must
    // give no signal.
    moved.clear();
    QTest::mouseMove(window, QPoint(160, 75));   // outside, nothing held
    QCOMPARE(moved.count(), 0);
}

void TestPlatformWidgets::takesNoFocus()
{
    ButtonWindow w;
    auto *edit = new QLineEdit(&w.window);
    edit->setGeometry(50, 50, 100, 20);
    edit->show();
    QApplication::setActiveWindow(&w.window);
    edit->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QCOMPARE(w.button->focusPolicy(), Qt::NoFocus);
    // Sent straight to the button. The line edit had the focus before the click and must still
    // have it afterwards, though the click itself is counted.
    QTest::mouseClick(w.button, Qt::LeftButton, {}, w.button->rect().center());
    QCOMPARE(w.clicks->count(), 1);
    QCOMPARE(QApplication::focusWidget(), edit);
}

void TestPlatformWidgets::edgesAndShift()
{
    ButtonWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    SpeedButton *b = w.button;
    const QColor light = b->palette().color(QPalette::Light);
    const QColor dark = b->palette().color(QPalette::Dark);
    QVERIFY(light != dark);

    // At rest: the picture only, the window's white shows at the corners.
    const auto grab = [&] { return w.window.grab(b->geometry()).toImage(); };
    // Puts the button into its resting state whatever the real pointer is doing; a pointer that
    // happened to be over the window would otherwise add the raised edge.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &leave);
    const QImage rest = grab();
    QCOMPARE(rgb(rest, 0, 0), QColor(Qt::white).rgb());
    QCOMPARE(rgb(rest, rest.width() - 1, rest.height() - 1), QColor(Qt::white).rgb());
    const QRect restBox = blackBox(rest);
    QVERIFY(!restBox.isEmpty());

    // Under the mouse: a raised one-pixel edge.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(15, 15));
    // Sent directly rather than by moving the pointer, so the hover state does not depend on the
    // window system.
    QApplication::sendEvent(b, &enter);
    const QImage hover = grab();
    QCOMPARE(rgb(hover, 0, 0), light.rgb());
    QCOMPARE(rgb(hover, hover.width() - 1, hover.height() - 1), dark.rgb());
    QCOMPARE(rgb(hover, 1, 1), rgb(rest, 1, 1));   // one pixel wide
    // Hovering adds the edge but must not shift the picture; only holding does that.
    QCOMPARE(blackBox(hover), restBox);

    // Held: a sunken edge and the picture one pixel right and down.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    // Grabbed before the release, because the sunken edge and the shift last only while the button
    // is down.
    const QImage held = grab();
    QCOMPARE(rgb(held, 0, 0), dark.rgb());
    QCOMPARE(rgb(held, held.width() - 1, held.height() - 1), light.rgb());
    QCOMPARE(blackBox(held), restBox.translated(1, 1));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
}

void TestPlatformWidgets::crispAtWholePixelRatios_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QSize>("size");
    QTest::newRow("1x, toolbar") << 1.0 << QSize(23, 22);
    QTest::newRow("1x, symbol panel") << 1.0 << QSize(17, 17);
    QTest::newRow("2x, toolbar") << 2.0 << QSize(23, 22);
    QTest::newRow("2x, symbol panel") << 2.0 << QSize(17, 17);
}

// A picture drawn on whole pixels stays black and white: a blurred or
// half-pixel placement would leave greys.
void TestPlatformWidgets::crispAtWholePixelRatios()
{
    QFETCH(qreal, ratio);
    QFETCH(QSize, size);
    SpeedButton b;
    b.resize(size);
    b.setPicture(QStringLiteral(":/buttons/white-square.svg"));
    // The pixmap has device pixels, 46 by 44 for the toolbar button at 2x, while the ratio set
    // next keeps the drawing in the button's own 23 by 22 units.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::white);
    // DrawChildren alone leaves out the widget's background, so the white fill stays behind the
    // picture and any grey must come from the picture itself.
    b.render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    const QImage image = pixmap.toImage();
    const QRect box = blackBox(image);
    // The black part is 7 by 11 units, so 14 by 22 device pixels at 2x. A picture scaled up from
    // 1x could match this size; the loop below also rejects blurred edges.
    QCOMPARE(box.size(), QSize(7, 11) * ratio);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            QVERIFY2(grey == 0 || grey == 255, qPrintable(QString("grey %1 at %2,%3").arg(grey).arg(x).arg(y)));
        }
}

void TestPlatformWidgets::bitmapBottomLeftColourIsTransparent()
{
    QTemporaryDir dir;
    QImage bitmap(8, 8, QImage::Format_RGB32);
    bitmap.fill(Qt::red);
    // The bottom left pixel, (0, 7), stays red and so names the transparent colour. The blue pixel
    // is there to show that the picture was drawn at all.
    bitmap.setPixelColor(3, 3, Qt::blue);
    const QString path = dir.filePath("picture.png");
    // PNG keeps the colours exact, which the comparisons with pure red and pure blue rely on.
    QVERIFY(bitmap.save(path));

    ButtonWindow w;
    w.button->setPicture(path);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w.button, &leave);
    const QImage image = w.window.grab(w.button->geometry()).toImage();
    bool blue = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QVERIFY2(rgb(image, x, y) != QColor(Qt::red).rgb(), "the key colour was drawn");
            blue |= rgb(image, x, y) == QColor(Qt::blue).rgb();
        }
    QVERIFY(blue);
}

void TestPlatformWidgets::wideCaptionIsCondensedNotCut()
{
    SpeedButton b;
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(14);   // wider than the button at its natural width
    b.setFont(font);
    b.resize(17, 17);
    b.setCaption(QStringLiteral(")>("));
    QPixmap pixmap(b.size());
    pixmap.fill(Qt::white);
    b.render(&pixmap);
    const QImage image = pixmap.toImage();
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    // Condensed text still has to fill more than half of the 17 columns; a caption squeezed to
    // almost nothing fails here.
    QVERIFY(ink.width() > 8);
    // QRect::right() is the last column inside the box, so the ink must lie within columns 1 to 15
    // and leave one free on either side. Ink touching column 0 or 16 counts as cut.
    QVERIFY2(ink.left() > 0 && ink.right() < 16, "the caption runs off the button");
}

void TestPlatformWidgets::accessibleName()
{
    // The status text serves as the name while there is no hint. A hint set later replaces it and
    // becomes the tool tip as well.
    SpeedButton b;
    b.setStatusText(QStringLiteral("Сохранить"));
    QCOMPARE(b.accessibleName(), QStringLiteral("Сохранить"));
    b.setHint(QStringLiteral("Открыть..."));
    QCOMPARE(b.accessibleName(), QStringLiteral("Открыть..."));
    QCOMPARE(b.toolTip(), QStringLiteral("Открыть..."));
}

void TestPlatformWidgets::programIcon()
{
    const QImage icon = platform::programIcon().pixmap(32, 32).toImage();
    QCOMPARE(icon.size(), QSize(32, 32));
    QCOMPARE(rgb(icon, 12, 26), QColor(Qt::white).rgb());   // the page
    QCOMPARE(rgb(icon, 0, 0), QColor(Qt::white).rgb());     // the bevel's light edge
    QVERIFY(qGray(icon.pixel(31, 31)) < 100);                // and its dark one
    QVERIFY(qGray(icon.pixel(4, 16)) < 230);                 // the grey square
}

void TestPlatformWidgets::textureDecodes()
{
    const QImage &texture = platform::texture();
    QCOMPARE(texture.size(), QSize(128, 128));

    QFile file(QStringLiteral(":/texture.jpg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.contains("\xff\xc0"));    // baseline frame
    QVERIFY(!bytes.contains("\xff\xc2"));   // no progressive frame

    // Light, and seamless: the wrap-around seam differs no more than
    // neighbouring columns inside the picture do.
    QVERIFY(qGray(texture.pixel(64, 64)) > 150);
    int interior = 0;
    // Takes the largest step between neighbours over all 127 pairs, as the measure of what the
    // picture's own grain allows.
    for (int x = 0; x + 1 < texture.width(); ++x)
        interior = qMax(interior, columnDifference(texture, x, x + 1));
    // When the texture is tiled, column 127 lies next to column 0 of the following tile.
    QVERIFY(columnDifference(texture, 127, 0) <= interior);
    // A quarter turn makes rows into columns, so the same function can compare the top and bottom
    // edges.
    const QImage turned = texture.transformed(QTransform().rotate(90));
    int interiorRows = 0;
    for (int x = 0; x + 1 < turned.width(); ++x)
        interiorRows = qMax(interiorRows, columnDifference(turned, x, x + 1));
    QVERIFY(columnDifference(turned, 127, 0) <= interiorRows);
}

void TestPlatformWidgets::badJpegGivesNullImage_data()
{
    QFile file(QStringLiteral(":/texture.jpg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    // A copy that detaches at its first write, so the good bytes remain whole for the rows below.
    // The first 200 bytes are kept and every seventh byte after them is changed.
    QByteArray scrambled = good;
    for (qsizetype i = 200; i < scrambled.size(); i += 7)
        scrambled[i] = char(scrambled[i] ^ 0x5a);

    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a jpeg") << QByteArray("GIF89a this is no texture");
    QTest::newRow("header only") << good.left(100);
    QTest::newRow("truncated") << good.left(good.size() / 2);
    QTest::newRow("scrambled scan") << scrambled;
}

void TestPlatformWidgets::badJpegGivesNullImage()
{
    QFETCH(QByteArray, bytes);
    // Damaged data must give no image at all; a picture decoded in part, as from the truncated
    // row, fails too.
    QVERIFY(platform::decodeJpeg(bytes).isNull());
}

void TestPlatformWidgets::missingFileGivesNullImage()
{
    QTemporaryDir dir;
    QVERIFY(platform::loadJpeg(dir.filePath("no-such-texture.jpg")).isNull());
}

void TestPlatformWidgets::picturesShowTextureFromTheirOwnCorner()
{
    const QImage &texture = platform::texture();
    Panel panel;
    panel.resize(900, 25);
    // A panel pixel shows the texture at its own position minus the picture's corner. At (125, 5)
    // the second picture, placed at (120, -64), gives texture pixel (5, 69). That picture ends at
    // x 248, so x 400 is plain panel.
    panel.addTexturePictures({{-8, 0}, {120, -64}}, QSize(129, 105), texture);
    const QImage image = panel.grab().toImage();
    QCOMPARE(image.pixel(10, 10), texture.pixel(18, 10));
    QCOMPARE(image.pixel(0, 0), texture.pixel(8, 0));   // over the bevel too
    QCOMPARE(image.pixel(125, 5), texture.pixel(5, 69));
    // Beyond the pictures the plain face shows.
    QCOMPARE(rgb(image, 400, 12), panel.palette().color(QPalette::Window).rgb());
}

void TestPlatformWidgets::picturesLieBeneathOtherChildren()
{
    const QImage &texture = platform::texture();
    Panel panel;
    panel.resize(100, 25);
    // Made before the pictures, so by Qt's usual stacking they would cover it. Red at (70, 10)
    // shows that they were put beneath it.
    auto *button = new QWidget(&panel);
    button->setGeometry(60, 2, 20, 20);
    button->setAutoFillBackground(true);
    QPalette palette = button->palette();
    palette.setColor(QPalette::Window, Qt::red);
    button->setPalette(palette);
    panel.addTexturePictures({{0, 0}, {10, 0}}, QSize(90, 25), texture);
    const QImage image = panel.grab().toImage();
    QCOMPARE(rgb(image, 70, 10), QColor(Qt::red).rgb());
    // Both pictures cover this point. The later one, at x 10, gives texture column 5; the earlier
    // one would give column 15.
    QCOMPARE(image.pixel(15, 5), texture.pixel(5, 5));   // the later picture on top
}

void TestPlatformWidgets::panelWithoutTextureShowsPlainFace()
{
    Panel panel;
    panel.setBevel(Panel::Bevel::RaisedLowered);
    panel.resize(300, 25);
    // A null texture still yields one picture for each place, but they must draw nothing: (50, 12)
    // lies inside the first one and yet shows the panel's face.
    const auto pictures = panel.addTexturePictures({{-8, 0}, {120, -64}}, QSize(129, 105), QImage());
    QCOMPARE(pictures.size(), 2);
    const QImage image = panel.grab().toImage();
    const QPalette &p = panel.palette();
    QCOMPARE(rgb(image, 50, 12), p.color(QPalette::Window).rgb());
    QCOMPARE(rgb(image, 0, 0), p.color(QPalette::Light).rgb());     // raised outside
    QCOMPARE(rgb(image, 299, 24), p.color(QPalette::Dark).rgb());
    QCOMPARE(rgb(image, 1, 1), p.color(QPalette::Dark).rgb());     // lowered inside
    QCOMPARE(rgb(image, 298, 23), p.color(QPalette::Light).rgb());
}

void TestPlatformWidgets::captionShowsOnlyBeyondThePictures_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("visible");
    QTest::newRow("centre under the pictures") << 1000 << false;
    QTest::newRow("centre beyond them") << 1900 << true;
}

void TestPlatformWidgets::captionShowsOnlyBeyondThePictures()
{
    QFETCH(int, width);
    QFETCH(bool, visible);
    Panel panel;
    panel.setCaption(QStringLiteral("Panel1"));
    panel.resize(width, 25);
    QList<QPoint> places;
    // Gives seven places, from -8 to 760, since the next, 888, is past the limit. At 129 pixels
    // wide they overlap by one column and reach x 888.
    for (int left = -8; left < 887; left += 128)
        places << QPoint(left, -64);
    panel.addTexturePictures(places, QSize(129, 105), platform::texture());
    // An 80 pixel strip around the centre, where the caption is looked for. At width 1000 it spans
    // x 460 to 539, under the pictures; at 1900 it spans 910 to 989, past their end. The two outer
    // rows at top and bottom are left out, so that a bevel is not taken for text.
    const QImage image = panel.grab(QRect(width / 2 - 40, 2, 80, 21)).toImage();
    bool text = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            text |= qGray(image.pixel(x, y)) < 100;
    QCOMPARE(text, visible);
}

QTEST_MAIN(TestPlatformWidgets)
#include "tst_platformwidgets.moc"
