// The About window: modal, always at the same place, closed only by its button.
#include <QtTest>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "Unit2.h"
#include "platform/panel.h"
#include "testutil.h"

namespace {

// Shows `form` modally and runs `act` on it once it is up; returns exec()'s
// result, or -1 when `act` left it open (it is then closed for it).
int showAndDo(TForm2 *form, std::function<void(TForm2 *)> act)
{
    bool ran = false;
    QTimer guard;   // closes the window when `act` did not
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, form, [form] { form->done(-1); });
    testutil::whenModal([&](QWidget *modal) {
        ran = true;
        if (modal == form && QTest::qWaitForWindowActive(form))
            act(form);
        guard.start(200);
    });
    const int result = form->exec();
    return ran ? result : -2;
}

// Presses `key` on whatever holds the focus, as the keyboard would.
void pressKey(Qt::Key key)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, key);
}

} // namespace

class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void window();
    void texts_data();
    void texts();
    void rules_data();
    void rules();
    void texturePictures();
    void onlyTheButtonTakesFocus();
    void modalAtItsPlaceWhereverTheParentIs();
    void closes_data();
    void closes();
    void escapeDoesNothing();
    void hiddenAndShownAgainUnchanged();

private:
    QWidget *m_frame = nullptr;
};

void TestAbout::initTestCase()
{
    // A stand-in for the frame window, somewhere else on the screen.
    m_frame = new QWidget;
    m_frame->setGeometry(500, 300, 400, 300);
    m_frame->show();
    Form2 = new TForm2(m_frame);
    QVERIFY(Form2->isHidden());
    // Its labels are sized to their texts when it is first shown.
    Form2->show();
    Form2->hide();
}

void TestAbout::window()
{
    QCOMPARE(Form2->windowTitle(), QStringLiteral("About"));
    const Qt::WindowFlags flags = Form2->windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    QVERIFY(!(flags & Qt::WindowSystemMenuHint));
    QVERIFY(!(flags & Qt::WindowMinMaxButtonsHint));
    QCOMPARE(Form2->minimumSize(), QSize(255, 256));
    QCOMPARE(Form2->maximumSize(), QSize(255, 256));
    QCOMPARE(Form2->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(Form2->font().pointSize(), 8);
    QVERIFY(Form2->isModal());
}

void TestAbout::texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixelSize");   // -1: the window's 8 points
    QTest::addColumn<bool>("underline");
    QTest::addColumn<QColor>("colour");   // invalid: the default text colour

    const QColor none;
    QTest::newRow("Label1") << "Label1" << QPoint(32, 8) << QStringLiteral("О Pelinor 6") << 24 << false << QColor(0x80, 0x80, 0x80);
    QTest::newRow("Label2") << "Label2" << QPoint(56, 56) << QStringLiteral("Автор: Команда Pelinor") << -1 << false << none;
    QTest::newRow("Label3") << "Label3" << QPoint(104, 80) << QStringLiteral("Связь") << -1 << false << none;
    QTest::newRow("Label4") << "Label4" << QPoint(24, 104) << QStringLiteral("Сайт: https://pelinor.example.org") << 15 << true
                            << QColor(0, 0, 0x80);
    QTest::newRow("Label5") << "Label5" << QPoint(40, 128) << QStringLiteral("E-mail: team@pelinor.example.org") << 15 << true
                            << QColor(0, 0, 0x80);
}

void TestAbout::texts()
{
    QFETCH(QString, name);
    QFETCH(QPoint, place);
    QFETCH(QString, text);
    QFETCH(int, pixelSize);
    QFETCH(bool, underline);
    QFETCH(QColor, colour);
    auto *label = Form2->findChild<QLabel *>(name);
    QVERIFY(label);
    QCOMPARE(label->pos(), place);
    QCOMPARE(label->text(), text);
    QVERIFY(label->font().bold());
    QCOMPARE(label->font().underline(), underline);
    if (pixelSize > 0)
        QCOMPARE(label->font().pixelSize(), pixelSize);
    else
        QCOMPARE(label->font().pointSize(), 8);
    if (colour.isValid())
        QCOMPARE(label->palette().color(QPalette::WindowText), colour);
    // Plain text: no link to follow, nothing to select.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->textInteractionFlags(), Qt::NoTextInteraction);
    QVERIFY(!label->autoFillBackground());
    // Sized to its text and inside the window.
    QCOMPARE(label->size(), label->sizeHint());
    QVERIFY(label->geometry().right() < Form2->width());
}

void TestAbout::rules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::newRow("Bevel1") << "Bevel1" << QRect(8, 48, 233, 1);
    QTest::newRow("Bevel2") << "Bevel2" << QRect(8, 72, 225, 1);
    QTest::newRow("Bevel3") << "Bevel3" << QRect(16, 152, 209, 1);
}

void TestAbout::rules()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    auto *rule = Form2->findChild<QWidget *>(name);
    QVERIFY(rule);
    QCOMPARE(rule->geometry(), place);
    const QImage image = rule->grab().toImage();
    const QRgb shadow = rule->palette().color(QPalette::Dark).rgb();
    const QRgb highlight = rule->palette().color(QPalette::Light).rgb();
    QCOMPARE(image.pixel(0, 0) | 0xff000000u, shadow);
    for (int x = 1; x < image.width(); ++x)
        QCOMPARE(image.pixel(x, 0) | 0xff000000u, highlight);
}

void TestAbout::texturePictures()
{
    const QPoint places[] = {{0, 0}, {128, 0}, {0, 128}, {128, 128}};
    for (int i = 0; i < 4; ++i) {
        auto *picture = Form2->findChild<QWidget *>(QStringLiteral("Image%1").arg(i + 1));
        QVERIFY(picture);
        QCOMPARE(picture->geometry(), QRect(places[i], QSize(129, 129)));
    }
    // The texture shows through the transparent labels, here where the
    // wrapped text leaves Label6's box empty.
    const QPoint blank(236, 220);
    QVERIFY(Form2->Label6->geometry().contains(blank));
    const QImage window = Form2->grab().toImage();
    const QImage texture = Form2->Image4->grab().toImage();
    QCOMPARE(window.pixel(blank), texture.pixel(blank - QPoint(128, 128)));
}

void TestAbout::onlyTheButtonTakesFocus()
{
    auto *button = Form2->findChild<QPushButton *>(QStringLiteral("BitBtn1"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("&Выход"));
    QCOMPARE(button->geometry(), QRect(160, 224, 75, 25));
    QVERIFY(!button->icon().isNull());
    for (QWidget *child : Form2->findChildren<QWidget *>())
        if (child != button)
            QVERIFY2(child->focusPolicy() == Qt::NoFocus, qPrintable(child->objectName()));

    auto *label6 = Form2->findChild<QLabel *>(QStringLiteral("Label6"));
    QVERIFY(label6);
    QVERIFY(label6->wordWrap());
    QCOMPARE(label6->geometry(), QRect(40, 152, 201, 73));
    QVERIFY(label6->text().startsWith(
        QStringLiteral("Последняя и финальная версия текстового редактора Pelinor. Понимает форматы DOC , RTF, TXT.")));
}

void TestAbout::modalAtItsPlaceWhereverTheParentIs()
{
    QPoint position;
    bool modal = false;
    QWidget *focus = nullptr;
    const int result = showAndDo(Form2, [&](TForm2 *form) {
        position = form->pos();
        modal = QApplication::activeModalWidget() == form;
        focus = QApplication::focusWidget();
        QVERIFY(!m_frame->isEnabled() || QApplication::activeModalWidget() == form);
        form->BitBtn1->click();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(modal);
    QCOMPARE(position, QPoint(204, 128));
    QCOMPARE(focus, Form2->BitBtn1);
}

void TestAbout::closes_data()
{
    QTest::addColumn<int>("key");   // 0: a mouse click on the button
    QTest::newRow("click") << 0;
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void TestAbout::closes()
{
    QFETCH(int, key);
    const int result = showAndDo(Form2, [key](TForm2 *form) {
        if (key == 0)
            QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        else
            pressKey(Qt::Key(key));
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(Form2->isHidden());
}

void TestAbout::escapeDoesNothing()
{
    bool stillOpen = false;
    const int result = showAndDo(Form2, [&stillOpen](TForm2 *form) {
        pressKey(Qt::Key_Escape);
        QTest::keyClick(form, Qt::Key_Escape);
        stillOpen = form->isVisible();
    });
    QVERIFY(stillOpen);
    QCOMPARE(result, -1);   // closed by the helper's time-out, not by Esc
}

void TestAbout::hiddenAndShownAgainUnchanged()
{
    QPointer<TForm2> form = Form2;
    const QString before = Form2->Label6->text();
    for (int i = 0; i < 2; ++i) {
        QPoint position;
        const int result = showAndDo(Form2, [&position](TForm2 *f) {
            position = f->pos();
            f->BitBtn1->click();
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(position, QPoint(204, 128));
        QCoreApplication::processEvents();
        QVERIFY(form);   // hidden, never destroyed
        QVERIFY(form->isHidden());
        QCOMPARE(form->Label6->text(), before);
        m_frame->move(100 + 300 * i, 50);   // the frame moves between showings
    }
}

PELINOR_APP_TEST_MAIN(TestAbout)
#include "tst_about.moc"
