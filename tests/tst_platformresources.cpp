// The program icon and the icons that are made when first drawn: what they
// draw at each size and mode, and that building them waits until then.
#include <QtTest>

#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QProxyStyle>
#include <QStyleOption>
#include <QToolButton>

#include <memory>

#include "platform/application.h"
#include "platform/resources.h"

namespace {

QRgb opaque(const QImage &image, double x, double y)
{
    return image.pixel(int(x), int(y)) | 0xff000000u;
}

} // namespace

class TestPlatformResources : public QObject {
    Q_OBJECT
private slots:
    void programIconAtEachSize_data();
    void programIconAtEachSize();
    void programIconIsSquareAndScalable();
    void programIconModes();
    void deferredIconIsMadeOnceWhenFirstUsed();
    void extensionButtonIcons_data();
    void extensionButtonIcons();
    void narrowMenuBarShowsItsExtensionButton();
};

void TestPlatformResources::programIconAtEachSize_data()
{
    QTest::addColumn<int>("side");
    for (int side : {16, 24, 32, 48, 64, 128})
        QTest::addRow("%d", side) << side;
}

// 32 pixels is the hand-drawn picture, every other size the drawing; both
// show the white page on the grey bevelled square.
void TestPlatformResources::programIconAtEachSize()
{
    QFETCH(int, side);
    const QImage icon = platform::programIcon().pixmap(side, side).toImage();
    QCOMPARE(icon.size(), QSize(side, side));
    const double unit = side / 32.0;
    QCOMPARE(opaque(icon, 22 * unit, 24.5 * unit), QColor(Qt::white).rgb()); // the page
    QCOMPARE(opaque(icon, 0, 0), QColor(Qt::white).rgb());                   // the bevel's light edge
    QVERIFY(qGray(icon.pixel(side - 1, side - 1)) < 100);                    // and its dark one
    QVERIFY(qGray(icon.pixel(int(4 * unit), side / 2)) < 230);              // the grey square
}

void TestPlatformResources::programIconIsSquareAndScalable()
{
    const QIcon icon = platform::programIcon();
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.actualSize(QSize(64, 32)), QSize(32, 32));
    QCOMPARE(icon.pixmap(QSize(64, 32)).size(), QSize(32, 32));
    QCOMPARE(icon.pixmap(QSize(20, 50)).size(), QSize(20, 20));
    // No fixed sizes: a platform that wants the window icon at several sizes
    // asks for each and gets it drawn at that size.
    QVERIFY(icon.availableSizes().isEmpty());
}

void TestPlatformResources::programIconModes()
{
    const QIcon icon = platform::programIcon();
    for (int side : {16, 32}) {
        const QImage normal = icon.pixmap(side, side).toImage();
        const QImage disabled = icon.pixmap(QSize(side, side), QIcon::Disabled).toImage();
        QCOMPARE(disabled.size(), normal.size());
        QVERIFY2(disabled != normal, "the disabled icon looks like the normal one");
    }
    // Copies share what was drawn, and draw the same.
    const QIcon copy = icon;
    QCOMPARE(copy.pixmap(48, 48).toImage(), icon.pixmap(48, 48).toImage());
}

void TestPlatformResources::deferredIconIsMadeOnceWhenFirstUsed()
{
    auto made = std::make_shared<int>(0);
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    const QIcon icon = platform::deferredIcon([made, picture] {
        ++*made;
        return QIcon(picture);
    });
    QIcon copy = icon;
    QCOMPARE(*made, 0);

    QCOMPARE(copy.pixmap(16, 16).toImage(), picture.toImage());
    QCOMPARE(*made, 1);
    QCOMPARE(icon.actualSize(QSize(32, 32)), QSize(16, 16));
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(16, 16)});
    QImage painted(20, 20, QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    {
        QPainter p(&painted);
        icon.paint(&p, QRect(2, 2, 16, 16));
    }
    QCOMPARE(painted.pixel(2, 2), QColor(Qt::red).rgb());
    QCOMPARE(painted.pixel(19, 19), 0u);
    QCOMPARE(*made, 1);

    const QIcon nothing = platform::deferredIcon([] { return QIcon(); });
    QVERIFY(nothing.isNull());
    QVERIFY(nothing.pixmap(16, 16).isNull());
}

void TestPlatformResources::extensionButtonIcons_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("direction");   // -1: no style option, the application's
    for (int which : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton})
        for (int direction : {-1, int(Qt::LeftToRight), int(Qt::RightToLeft)})
            QTest::addRow("%s %d", which == QStyle::SP_ToolBarHorizontalExtensionButton ? "horizontal" : "vertical",
                          direction)
                << which << direction;
}

// The application's style makes them late, and they draw what the platform's
// style draws.
void TestPlatformResources::extensionButtonIcons()
{
    QFETCH(int, which);
    QFETCH(int, direction);
    QStyleOption option;
    if (direction >= 0)
        option.direction = Qt::LayoutDirection(direction);
    const QStyleOption *given = direction >= 0 ? &option : nullptr;
    const auto icon = QStyle::StandardPixmap(which);
    auto *style = qobject_cast<QProxyStyle *>(QApplication::style());
    QVERIFY(style);
    const QIcon expected = style->baseStyle()->standardIcon(icon, given, nullptr);
    const QIcon actual = QApplication::style()->standardIcon(icon, given, nullptr);
    QVERIFY(!expected.isNull());
    QCOMPARE(actual.availableSizes(), expected.availableSizes());
    for (int side : {8, 16, 32})
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            QCOMPARE(actual.actualSize(QSize(side, side), mode), expected.actualSize(QSize(side, side), mode));
            QCOMPARE(actual.pixmap(QSize(side, side), mode).toImage(), expected.pixmap(QSize(side, side), mode).toImage());
        }
}

void TestPlatformResources::narrowMenuBarShowsItsExtensionButton()
{
    QMainWindow window;
    for (const char *title : {"&Файл", "Пр&авка", "Текс&т", "Помощь", "&Окно"})
        window.menuBar()->addMenu(QString::fromUtf8(title));
    window.setCentralWidget(new QWidget);
    window.resize(150, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *extension = window.menuBar()->findChild<QToolButton *>();
    QVERIFY(extension);
    QTRY_VERIFY(extension->isVisible());
    QVERIFY(!extension->icon().isNull());
    const QImage button = extension->grab().toImage();
    bool drawn = false;   // the arrows are darker than the button's face
    for (int y = 0; y < button.height() && !drawn; ++y)
        for (int x = 0; x < button.width() && !drawn; ++x)
            drawn = qGray(button.pixel(x, y)) < 100;
    QVERIFY(drawn);
}

int main(int argc, char **argv)
{
    platform::Application app(argc, argv);
    TestPlatformResources test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platformresources.moc"
