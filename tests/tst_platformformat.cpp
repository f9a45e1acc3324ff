// The formatting controls (colour box, size box), the size conversion and the
// formatting operations on a text edit.
#include "platform/colorbox.h"
#include "platform/error.h"
#include "platform/formatting.h"
#include "platform/sizecombobox.h"
#include "platform/strtoint.h"
#include "rtf/rtf.h"

#include "docdump.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <climits>

using namespace platform;

namespace {

QStringList spyTexts(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toString();
    return out;
}

// Types `keys` into `w`: '\b' is Backspace, '\n' Enter, anything else the
// character itself.
void type(QWidget *w, const QString &keys)
{
    for (QChar c : keys) {
        if (c == u'\b')
            QTest::keyClick(w, Qt::Key_Backspace);
        else if (c == u'\n')
            QTest::keyClick(w, Qt::Key_Return);
        else
            QTest::keyClick(w, c.toLatin1());
    }
}

QTextCharFormat formatAt(QTextEdit &edit, int position)
{
    QTextCursor c(edit.document());
    c.setPosition(position + 1);   // the format of the character before the cursor
    return c.charFormat();
}

void select(QTextEdit &edit, int from, int to)
{
    QTextCursor c = edit.textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    edit.setTextCursor(c);
}

QTextBlock blockNo(QTextEdit &edit, int n)
{
    return edit.document()->findBlockByNumber(n);
}

} // namespace

class TestPlatformFormat : public QObject {
    Q_OBJECT
private slots:
    void strToInt_data();
    void strToInt();

    void sizeBoxInitialState();
    void sizeBoxTyping_data();
    void sizeBoxTyping();
    void sizeBoxKeysThroughTheBox();
    void sizeBoxEnterAddsNothing();
    void sizeBoxChoiceAndPaste();
    void sizeBoxLosingTheFocusChoosesNothing();

    void colorBoxEntries();
    void colorBoxUserChoices_data();
    void colorBoxUserChoices();
    void colorBoxSearchInOpenList();
    void colorBoxSystemColours_data();
    void colorBoxSystemColours();

    void styleSetReplaces_data();
    void styleSetReplaces();
    void insertionPointFormats_data();
    void insertionPointFormats();
    void fontSizeClamped_data();
    void fontSizeClamped();
    void automaticColour();
    void applyFontOrderAndBase();
    void alignmentOfTouchedParagraphs();
    void bullets();
    void bulletsJoinAndConvert();
    void wordWrapScrollBars();
    void formatsSurviveRtf();
};

// ---------------------------------------------------------------- strToInt

void TestPlatformFormat::strToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    QTest::newRow("decimal") << "12" << true << 12;
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("leading zeros") << "0000000000012" << true << 12;
    QTest::newRow("plus") << "+7" << true << 7;
    QTest::newRow("minus") << "-5" << true << -5;
    QTest::newRow("minus zero") << "-0" << true << 0;
    QTest::newRow("max") << "2147483647" << true << INT_MAX;
    QTest::newRow("min") << "-2147483648" << true << INT_MIN;
    QTest::newRow("leading spaces") << "   14" << true << 14;
    QTest::newRow("spaces then sign") << "  -3" << true << -3;
    QTest::newRow("dollar") << "$FF" << true << 255;
    QTest::newRow("lower x") << "x1f" << true << 31;
    QTest::newRow("upper X") << "X10" << true << 16;
    QTest::newRow("0x") << "0x7FFFFFFF" << true << INT_MAX;
    QTest::newRow("0X") << "0Xa" << true << 10;
    QTest::newRow("hex wraps to -1") << "0xFFFFFFFF" << true << -1;
    QTest::newRow("hex wraps to min") << "$80000000" << true << INT_MIN;
    QTest::newRow("spaces then hex") << " $10" << true << 16;

    QTest::newRow("overflow") << "2147483648" << false << 0;
    QTest::newRow("underflow") << "-2147483649" << false << 0;
    QTest::newRow("huge") << "99999999999999999999999" << false << 0;
    QTest::newRow("nine hex digits") << "$100000000" << false << 0;
    QTest::newRow("nine hex digits, leading zero") << "$0FFFFFFFF" << false << 0;
    QTest::newRow("signed hex") << "-$10" << false << 0;
    QTest::newRow("plus hex") << "+0x10" << false << 0;
    QTest::newRow("prefix alone") << "$" << false << 0;
    QTest::newRow("0x alone") << "0x" << false << 0;
    QTest::newRow("bad hex digit") << "$FG" << false << 0;
    QTest::newRow("trailing space") << "12 " << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("spaces only") << "   " << false << 0;
    QTest::newRow("sign alone") << "+" << false << 0;
    QTest::newRow("minus alone") << "-" << false << 0;
    QTest::newRow("letter after") << "12a" << false << 0;
    QTest::newRow("letter") << "a" << false << 0;
    QTest::newRow("tab before") << "\t12" << false << 0;
    QTest::newRow("double sign") << "--1" << false << 0;
    QTest::newRow("decimal point") << "1.5" << false << 0;
    QTest::newRow("arabic-indic digit") << QString(QChar(0x0663)) << false << 0;
}

void TestPlatformFormat::strToInt()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    if (valid) {
        QCOMPARE(platform::strToInt(text), value);
        return;
    }
    try {
        platform::strToInt(text);
        QFAIL("no error");
    } catch (const Error &e) {
        QCOMPARE(e.message(), "'" + text + "' is not a valid integer value");
    }
}

// ---------------------------------------------------------------- size box

void TestPlatformFormat::sizeBoxInitialState()
{
    SizeComboBox box;
    const QStringList expected{"6", "7", "8", "9", "10", "12", "14", "18", "20", "22", "24",
                               "30", "38", "40", "42", "45", "48", "50", "52", "54", "62", "72"};
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    QCOMPARE(items, expected);
    QCOMPARE(box.currentIndex(), -1);
    QCOMPARE(box.currentText(), QStringLiteral("12"));
    QVERIFY(box.isEditable());
    QCOMPARE(box.maxVisibleItems(), 8);
    QCOMPARE(box.size(), QSize(41, 21));
    QVERIFY(!box.lineEdit()->completer());

    QSignalSpy spy(&box, &SizeComboBox::sizeTextChanged);
    box.setEditText(QStringLiteral("20"));   // the program's own change
    QCOMPARE(spy.count(), 0);
}

void TestPlatformFormat::sizeBoxTyping_data()
{
    QTest::addColumn<QString>("start");       // the field's text before
    QTest::addColumn<int>("caret");           // -1: whole text selected
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");

    QTest::newRow("1 completes to 10") << "12" << -1 << "1" << QStringList{"10"} << "10" << "0";
    QTest::newRow("1 then 4") << "12" << -1 << "14" << QStringList{"10", "14"} << "14" << "";
    QTest::newRow("1 then 5") << "12" << -1 << "15" << QStringList{"10", "15"} << "15" << "";
    QTest::newRow("first entry in list order") << "12" << -1 << "4" << QStringList{"40"} << "40" << "0";
    QTest::newRow("4 then 5") << "12" << -1 << "45" << QStringList{"40", "45"} << "45" << "";
    QTest::newRow("a whole entry") << "12" << -1 << "7" << QStringList{"7"} << "7" << "";
    QTest::newRow("completion on an empty field") << "" << 0 << "3" << QStringList{"30"} << "30" << "0";
    QTest::newRow("typed after the text") << "1" << 1 << "8" << QStringList{"18"} << "18" << "";
    QTest::newRow("no completion in the middle") << "12" << 1 << "4" << QStringList{"142"} << "142" << "";
    QTest::newRow("letter") << "12" << -1 << "a" << QStringList{"a"} << "a" << "";
    QTest::newRow("Backspace twice") << "12" << 2 << "\b\b" << QStringList{"1", ""} << "" << "";
    QTest::newRow("Backspace at the start") << "12" << 0 << "\b" << QStringList{"12"} << "12" << "";
    QTest::newRow("Backspace on an empty field") << "" << 0 << "\b\b" << QStringList{"", ""} << "" << "";
    QTest::newRow("Backspace takes the completed tail") << "12" << -1 << "1\b" << QStringList{"10", "1"} << "1" << "";
    QTest::newRow("Backspace then typing completes again") << "12" << 2 << "\b\b6" << QStringList{"1", "", "6"} << "6" << "";
}

void TestPlatformFormat::sizeBoxTyping()
{
    QFETCH(QString, start);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QStringList, emitted);
    QFETCH(QString, text);
    QFETCH(QString, selected);

    SizeComboBox box;
    box.setEditText(start);
    QLineEdit *field = box.lineEdit();
    if (caret < 0)
        field->selectAll();
    else
        field->setCursorPosition(caret);
    QSignalSpy spy(&box, &SizeComboBox::sizeTextChanged);
    type(field, keys);
    QCOMPARE(spyTexts(spy), emitted);
    QCOMPARE(field->text(), text);
    QCOMPARE(field->selectedText(), selected);
    QCOMPARE(box.count(), 22);
}

// Keys the user types reach the box, which hands them to its field.
void TestPlatformFormat::sizeBoxKeysThroughTheBox()
{
    SizeComboBox box;
    box.show();
    box.setFocus();
    box.lineEdit()->selectAll();
    QSignalSpy spy(&box, &SizeComboBox::sizeTextChanged);
    type(&box, QStringLiteral("14\b\b"));
    QCOMPARE(spyTexts(spy), (QStringList{"10", "14", "1", ""}));
}

void TestPlatformFormat::sizeBoxEnterAddsNothing()
{
    SizeComboBox box;
    box.lineEdit()->selectAll();
    QSignalSpy spy(&box, &SizeComboBox::sizeTextChanged);
    type(box.lineEdit(), QStringLiteral("13\n"));
    type(&box, QStringLiteral("\n"));
    QCOMPARE(box.count(), 22);
    box.lineEdit()->selectAll();
    type(box.lineEdit(), QStringLiteral("14\n"));   // an entry's text: still no choice
    type(&box, QStringLiteral("\n"));
    QCOMPARE(spyTexts(spy), (QStringList{"10", "13", "10", "14"}));
    QCOMPARE(box.count(), 22);
    QCOMPARE(box.currentText(), QStringLiteral("14"));
    QCOMPARE(box.currentIndex(), -1);
}

void TestPlatformFormat::sizeBoxChoiceAndPaste()
{
    SizeComboBox box;
    box.show();
    box.setFocus();
    QSignalSpy spy(&box, &SizeComboBox::sizeTextChanged);

    QTest::keyClick(&box, Qt::Key_Down);   // no entry selected: the first one
    QCOMPARE(spyTexts(spy), QStringList{"6"});

    box.showPopup();
    QAbstractItemView *list = box.view();
    QTRY_VERIFY(list->isVisible());
    const QRect item = list->visualRect(list->model()->index(4, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    QCOMPARE(spyTexts(spy), (QStringList{"6", "10"}));
    QCOMPARE(box.currentText(), QStringLiteral("10"));

    QApplication::clipboard()->setText(QStringLiteral("24"));
    box.lineEdit()->selectAll();
    QTest::keyClick(box.lineEdit(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(spyTexts(spy), (QStringList{"6", "10", "24"}));
}

// Opening the list takes the focus from the field, as does Tab: Qt's box
// would then pick the entry matching the field's text and report it chosen.
void TestPlatformFormat::sizeBoxLosingTheFocusChoosesNothing()
{
    QWidget window;
    auto *box = new SizeComboBox(&window);
    auto *other = new QLineEdit(&window);
    other->move(0, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    box->lineEdit()->setFocus();
    QTRY_VERIFY(box->lineEdit()->hasFocus());
    QSignalSpy spy(box, &SizeComboBox::sizeTextChanged);

    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    QTest::keyClick(box->view(), Qt::Key_Escape);
    QTRY_VERIFY(!box->view()->isVisible());
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    box->lineEdit()->setFocus();
    type(box->lineEdit(), QStringLiteral("\b"));   // "1": a text no entry has; back to "12" by hand
    box->lineEdit()->setText(QStringLiteral("14"));
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(spyTexts(spy), QStringList{"1"});
    QCOMPARE(box->currentIndex(), -1);
}

// ---------------------------------------------------------------- colour box

void TestPlatformFormat::colorBoxEntries()
{
    ColorBox box;
    const QStringList expected{
        "clBlack", "clMaroon", "clGreen", "clOlive", "clNavy", "clPurple", "clTeal", "clGray",
        "clSilver", "clRed", "clLime", "clYellow", "clBlue", "clFuchsia", "clAqua", "clWhite",
        "clMoneyGreen", "clSkyBlue", "clCream", "clMedGray",
        "clActiveBorder", "clActiveCaption", "clAppWorkSpace", "clBackground", "clBtnFace",
        "clBtnHighlight", "clBtnShadow", "clBtnText", "clCaptionText", "clGradientActiveCaption",
        "clGradientInactiveCaption", "clGrayText", "clHighlight", "clHighlightText",
        "clInactiveBorder", "clInactiveCaption", "clInactiveCaptionText", "clInfoBk", "clInfoText",
        "clMenu", "clMenuText", "clScrollBar", "cl3DDkShadow", "cl3DLight", "clWindow",
        "clWindowFrame", "clWindowText"};
    QStringList names;
    for (int i = 0; i < box.count(); ++i)
        names << box.itemText(i);
    QCOMPARE(names, expected);

    const QList<QRgb> fixed{
        qRgb(0, 0, 0), qRgb(128, 0, 0), qRgb(0, 128, 0), qRgb(128, 128, 0), qRgb(0, 0, 128),
        qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(128, 128, 128), qRgb(192, 192, 192),
        qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 0), qRgb(0, 0, 255), qRgb(255, 0, 255),
        qRgb(0, 255, 255), qRgb(255, 255, 255), qRgb(192, 220, 192), qRgb(166, 202, 240),
        qRgb(255, 251, 240), qRgb(160, 160, 164)};
    for (int i = 0; i < fixed.size(); ++i)
        QCOMPARE(box.color(i).rgb(), fixed.at(i));

    QCOMPARE(box.currentIndex(), 0);
    QCOMPARE(box.currentColor(), QColor(Qt::black));
    QVERIFY(!box.isEditable());
    QCOMPARE(box.maxVisibleItems(), 8);
    QCOMPARE(box.size(), QSize(38, 22));
    QCOMPARE(box.view()->sizeHintForRow(0), 16);

    QSignalSpy spy(&box, &ColorBox::colorChosen);
    box.setCurrentIndex(9);   // the program's selection
    QCOMPARE(spy.count(), 0);
}

void TestPlatformFormat::colorBoxUserChoices_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("keys");   // names of keys, or text to type after "type:"
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("chosen");

    QTest::newRow("Down") << 0 << "Down" << "clMaroon" << true;
    QTest::newRow("Up at the top") << 0 << "Up" << "clBlack" << false;
    QTest::newRow("End") << 0 << "End" << "clWindowText" << true;
    QTest::newRow("Home") << 5 << "Home" << "clBlack" << true;
    QTest::newRow("PageDown") << 0 << "PageDown" << "clMaroon" << true;
    QTest::newRow("search") << 0 << "type:clR" << "clRed" << true;
    QTest::newRow("search, lower case") << 0 << "type:clsk" << "clSkyBlue" << true;
    QTest::newRow("search by a longer prefix") << 0 << "type:clGradientI" << "clGradientInactiveCaption" << true;
}

void TestPlatformFormat::colorBoxUserChoices()
{
    QFETCH(int, start);
    QFETCH(QString, keys);
    QFETCH(QString, entry);
    QFETCH(bool, chosen);

    // Whatever the desktop's key interval, the box's search uses its own: with
    // the application's 1 ms, keys 20 ms apart would each start a new search.
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(1);

    ColorBox box;
    box.setCurrentIndex(start);
    box.show();
    box.setFocus();
    QSignalSpy spy(&box, &ColorBox::colorChosen);
    if (keys.startsWith("type:")) {
        for (QChar c : keys.mid(5)) {
            QTest::keyClick(&box, c.toLatin1());
            QTest::qWait(20);
        }
    } else {
        static const QHash<QString, Qt::Key> named{{"Down", Qt::Key_Down}, {"Up", Qt::Key_Up},
            {"End", Qt::Key_End}, {"Home", Qt::Key_Home}, {"PageDown", Qt::Key_PageDown}};
        QTest::keyClick(&box, named.value(keys));
    }
    const int intervalAfter = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(interval);

    QCOMPARE(intervalAfter, 1);   // the application's own is left alone
    QCOMPARE(box.currentText(), entry);
    // A search reports each entry it passes on the way, one signal per change.
    QCOMPARE(!spy.isEmpty(), chosen);
    if (chosen)
        QCOMPARE(spy.last().at(0).value<QColor>(), box.currentColor());
}

void TestPlatformFormat::colorBoxSearchInOpenList()
{
    ColorBox box;
    box.show();
    box.setFocus();
    QSignalSpy spy(&box, &ColorBox::colorChosen);

    box.showPopup();
    QAbstractItemView *list = box.view();
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(list->viewport()->height() / list->sizeHintForRow(0), 8);   // eight at a time, scrolling
    QVERIFY(list->verticalScrollBar()->isVisible());
    QTest::keyClicks(list, QStringLiteral("clY"));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(box.currentText(), QStringLiteral("clYellow"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<QColor>(), QColor(255, 255, 0));

    // Clicking the entry already chosen is no change, also after the program
    // chose it.
    box.setCurrentIndex(3);
    box.showPopup();
    QTRY_VERIFY(list->isVisible());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->currentIndex()).center());
    QCOMPARE(box.currentText(), QStringLiteral("clOlive"));
    QCOMPARE(spy.count(), 1);
}

void TestPlatformFormat::colorBoxSystemColours_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");   // QPalette::ColorRole; -1: automatic

    QTest::newRow("clBtnFace") << "clBtnFace" << int(QPalette::Button);
    QTest::newRow("clHighlight") << "clHighlight" << int(QPalette::Highlight);
    QTest::newRow("clHighlightText") << "clHighlightText" << int(QPalette::HighlightedText);
    QTest::newRow("clInfoBk") << "clInfoBk" << int(QPalette::ToolTipBase);
    QTest::newRow("clWindow") << "clWindow" << int(QPalette::Base);
    QTest::newRow("clBtnText") << "clBtnText" << int(QPalette::ButtonText);
    QTest::newRow("cl3DDkShadow") << "cl3DDkShadow" << int(QPalette::Shadow);
    QTest::newRow("clWindowText") << "clWindowText" << -1;
}

// System colours are looked up when the user chooses them, so a palette
// changed after the box was made counts.
void TestPlatformFormat::colorBoxSystemColours()
{
    QFETCH(QString, name);
    QFETCH(int, role);

    ColorBox box;
    box.show();
    box.setFocus();
    const QPalette saved = QApplication::palette();
    QPalette p = saved;
    for (int r = 0; r < QPalette::NColorRoles; ++r) {
        if (r != QPalette::NoRole)
            p.setColor(QPalette::ColorRole(r), QColor::fromHsv((r * 37) % 360, 200, 50 + r * 7));
    }
    QApplication::setPalette(p);

    QSignalSpy spy(&box, &ColorBox::colorChosen);
    const int index = box.findText(name);
    QVERIFY(index > 0);
    box.setCurrentIndex(index - 1);
    QTest::keyClick(&box, Qt::Key_Down);
    QApplication::setPalette(saved);

    QCOMPARE(spy.count(), 1);
    const QColor chosen = spy.at(0).at(0).value<QColor>();
    if (role < 0)
        QVERIFY(!chosen.isValid());
    else
        QCOMPARE(chosen, p.color(QPalette::Active, QPalette::ColorRole(role)));
}

// ---------------------------------------------------------------- formatting

void TestPlatformFormat::styleSetReplaces_data()
{
    QTest::addColumn<QString>("before");   // letters b, i, u, s
    QTest::addColumn<QString>("applied");
    QTest::addColumn<int>("times");

    QTest::newRow("bold on bold italic") << "bi" << "b" << 1;
    QTest::newRow("bold twice") << "" << "b" << 2;
    QTest::newRow("italic on bold underline") << "bu" << "i" << 1;
    QTest::newRow("underline on struck italic") << "is" << "u" << 1;
    QTest::newRow("the font dialog's full set") << "b" << "ius" << 1;
    QTest::newRow("the font dialog's empty set") << "bius" << "" << 1;
}

void TestPlatformFormat::styleSetReplaces()
{
    QFETCH(QString, before);
    QFETCH(QString, applied);
    QFETCH(int, times);

    QTextEdit edit;
    QTextCharFormat f;
    f.setFontWeight(before.contains('b') ? QFont::Bold : QFont::Normal);
    f.setFontItalic(before.contains('i'));
    f.setFontUnderline(before.contains('u'));
    f.setFontStrikeOut(before.contains('s'));
    QTextCursor(edit.document()).insertText(QStringLiteral("text"), f);
    edit.selectAll();
    for (int i = 0; i < times; ++i)
        setStyleSet(&edit, applied.contains('b'), applied.contains('i'), applied.contains('u'), applied.contains('s'));

    for (int pos : {0, 3}) {
        const QTextCharFormat got = formatAt(edit, pos);
        QCOMPARE(got.fontWeight() == QFont::Bold, applied.contains('b'));
        QCOMPARE(got.fontItalic(), applied.contains('i'));
        QCOMPARE(got.fontUnderline(), applied.contains('u'));
        QCOMPARE(got.fontStrikeOut(), applied.contains('s'));
    }
}

void TestPlatformFormat::insertionPointFormats_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("style") << "style";
    QTest::newRow("colour") << "colour";
    QTest::newRow("size") << "size";
    QTest::newRow("font") << "font";
}

// With nothing selected a change applies to the text typed next, and the
// text around keeps its format.
void TestPlatformFormat::insertionPointFormats()
{
    QFETCH(QString, operation);
    QTextEdit edit;
    edit.setPlainText(QStringLiteral("abcd"));
    select(edit, 2, 2);
    QFont font(QStringLiteral("Serif"), 20);
    font.setItalic(true);
    if (operation == "style")
        setStyleSet(&edit, true, false, false, false);
    else if (operation == "colour")
        setTextColor(&edit, Qt::red);
    else if (operation == "size")
        setFontSize(&edit, 30);
    else
        applyFont(&edit, font, Qt::blue);
    QTest::keyClicks(&edit, QStringLiteral("X"));

    QCOMPARE(edit.toPlainText(), QStringLiteral("abXcd"));
    const QTextCharFormat typed = formatAt(edit, 2);
    const QTextCharFormat before = formatAt(edit, 1);
    const QTextCharFormat after = formatAt(edit, 3);
    if (operation == "style") {
        QCOMPARE(typed.fontWeight(), int(QFont::Bold));
        QVERIFY(before.fontWeight() != QFont::Bold && after.fontWeight() != QFont::Bold);
    } else if (operation == "colour") {
        QCOMPARE(typed.foreground().color(), QColor(Qt::red));
        QVERIFY(!before.hasProperty(QTextFormat::ForegroundBrush) && !after.hasProperty(QTextFormat::ForegroundBrush));
    } else if (operation == "size") {
        QCOMPARE(typed.fontPointSize(), 30.0);
        QVERIFY(!before.hasProperty(QTextFormat::FontPointSize) && !after.hasProperty(QTextFormat::FontPointSize));
    } else {
        QCOMPARE(typed.fontFamilies().toStringList().value(0), QStringLiteral("Serif"));
        QCOMPARE(typed.fontPointSize(), 20.0);
        QVERIFY(typed.fontItalic());
        QCOMPARE(typed.foreground().color(), QColor(Qt::blue));
        QVERIFY(!after.fontItalic() && !after.hasProperty(QTextFormat::FontPointSize));
    }
}

void TestPlatformFormat::fontSizeClamped_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("stored");
    QTest::newRow("ordinary") << 14 << 14;
    QTest::newRow("zero") << 0 << 1;
    QTest::newRow("negative") << -5 << 1;
    QTest::newRow("INT_MIN") << INT_MIN << 1;
    QTest::newRow("largest") << 1638 << 1638;
    QTest::newRow("huge") << 100000 << 1638;
    QTest::newRow("INT_MAX") << INT_MAX << 1638;
}

void TestPlatformFormat::fontSizeClamped()
{
    QFETCH(int, points);
    QFETCH(int, stored);
    QTextEdit edit;
    edit.resize(300, 200);
    edit.setPlainText(QStringLiteral("some words to lay out"));
    edit.selectAll();
    edit.show();
    setFontSize(&edit, points);
    QCOMPARE(formatAt(edit, 0).fontPointSize(), qreal(stored));
    // The layout copes: the document gets a size and the edit paints.
    QVERIFY(edit.document()->size().height() > 0);
    edit.viewport()->grab();
}

void TestPlatformFormat::automaticColour()
{
    QTextEdit edit;
    QTextCursor c(edit.document());
    QTextCharFormat red;
    red.setForeground(QColor(Qt::red));
    red.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("one"), red);
    c.insertBlock(QTextBlockFormat(), red);
    c.insertBlock(QTextBlockFormat(), red);   // an empty paragraph between
    c.insertText(QStringLiteral("three"), red);

    edit.selectAll();
    setTextColor(&edit, QColor());
    const QTextDocument *doc = edit.document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QVERIFY(b == doc->begin() || !b.charFormat().hasProperty(QTextFormat::ForegroundBrush));
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QVERIFY(!it.fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush));
            QCOMPARE(it.fragment().charFormat().fontWeight(), int(QFont::Bold));   // the rest stays
        }
    }
    // Typed into the empty paragraph, text is automatic too.
    select(edit, 4, 4);
    QTest::keyClicks(&edit, QStringLiteral("two"));
    QVERIFY(!formatAt(edit, 4).hasProperty(QTextFormat::ForegroundBrush));

    // The insertion point: the colour chosen before goes away.
    setTextColor(&edit, Qt::green);
    setTextColor(&edit, QColor());
    QVERIFY(!edit.currentCharFormat().hasProperty(QTextFormat::ForegroundBrush));

    // The font dialog without a colour turns coloured text automatic.
    edit.selectAll();
    setTextColor(&edit, Qt::blue);
    applyFont(&edit, baseFontForDialog(), QColor());
    QVERIFY(!formatAt(edit, 0).hasProperty(QTextFormat::ForegroundBrush));
    QVERIFY(!formatAt(edit, 8).hasProperty(QTextFormat::ForegroundBrush));
}

void TestPlatformFormat::applyFontOrderAndBase()
{
    const QFont base = baseFontForDialog();
    QCOMPARE(base.family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(base.pointSize(), 8);
    QVERIFY(!base.bold() && !base.italic() && !base.underline() && !base.strikeOut());

    QTextEdit edit;
    edit.setPlainText(QStringLiteral("text"));
    edit.selectAll();
    setStyleSet(&edit, true, true, false, false);
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPointSizeF(13.6);
    font.setUnderline(true);
    font.setStrikeOut(true);
    applyFont(&edit, font, Qt::darkGreen);
    const QTextCharFormat f = formatAt(edit, 1);
    QCOMPARE(f.fontFamilies().toStringList(), QStringList{"DejaVu Serif"});
    QCOMPARE(f.fontPointSize(), 14.0);   // whole points
    QVERIFY(f.fontWeight() != QFont::Bold && !f.fontItalic());
    QVERIFY(f.fontUnderline() && f.fontStrikeOut());
    QCOMPARE(f.foreground().color(), QColor(Qt::darkGreen));

    // One undo step takes the whole font back.
    edit.undo();
    QVERIFY(formatAt(edit, 1).fontItalic());
    QVERIFY(!formatAt(edit, 1).hasProperty(QTextFormat::FontFamilies));
}

void TestPlatformFormat::alignmentOfTouchedParagraphs()
{
    QTextEdit edit;
    edit.setPlainText(QStringLiteral("one\ntwo\nthree"));
    select(edit, 2, 5);   // from inside "one" into "two"
    setParagraphAlignment(&edit, Qt::AlignRight);
    QCOMPARE(blockNo(edit, 0).blockFormat().alignment(), Qt::AlignRight);
    QCOMPARE(blockNo(edit, 1).blockFormat().alignment(), Qt::AlignRight);
    QVERIFY(!blockNo(edit, 2).blockFormat().hasProperty(QTextFormat::BlockAlignment));

    select(edit, 9, 9);   // the caret alone: its paragraph
    setParagraphAlignment(&edit, Qt::AlignHCenter);
    QCOMPARE(blockNo(edit, 2).blockFormat().alignment(), Qt::AlignHCenter);
    QCOMPARE(blockNo(edit, 1).blockFormat().alignment(), Qt::AlignRight);
}

void TestPlatformFormat::bullets()
{
    QTextEdit edit;
    edit.setPlainText(QStringLiteral("one\ntwo\nthree\nfour"));
    QTextBlockFormat hanging = blockNo(edit, 1).blockFormat();
    hanging.setLeftMargin(36);
    hanging.setTextIndent(-18);   // a hanging paragraph: its lines start together once bulleted
    QTextCursor(blockNo(edit, 1)).setBlockFormat(hanging);

    select(edit, 1, 10);   // "one" to "three"
    for (int click = 0; click < 2; ++click) {   // a second click keeps everything
        setBullets(&edit);
        QTextList *list = blockNo(edit, 0).textList();
        QVERIFY(list);
        QCOMPARE(list->format().style(), QTextListFormat::ListDisc);
        QCOMPARE(list->count(), 3);
        QCOMPARE(blockNo(edit, 1).textList(), list);
        QCOMPARE(blockNo(edit, 2).textList(), list);
        QVERIFY(!blockNo(edit, 3).textList());
        for (int n = 0; n < 3; ++n)
            QVERIFY(bulletIndent(blockNo(edit, n)) >= MinBulletIndentPoints * rtf::UnitsPerPoint);
        QCOMPARE(blockNo(edit, 1).blockFormat().leftMargin(), 36.0);
        QCOMPARE(blockNo(edit, 1).blockFormat().textIndent(), 0.0);
    }

    removeBullets(&edit);
    for (int n = 0; n < 3; ++n) {
        QVERIFY(!blockNo(edit, n).textList());
        QCOMPARE(bulletIndent(blockNo(edit, n)), 0.0);
        QCOMPARE(blockNo(edit, n).blockFormat().indent(), 0);
    }

    // One undo step per click.
    edit.undo();
    QVERIFY(blockNo(edit, 0).textList());
}

void TestPlatformFormat::bulletsJoinAndConvert()
{
    QTextEdit edit;
    edit.document()->setIndentWidth(4);   // a narrow room: the list's level goes up
    edit.setPlainText(QStringLiteral("a\nb\nc\nd\ne"));
    select(edit, 0, 0);
    setBullets(&edit);
    QTextList *bulleted = blockNo(edit, 0).textList();
    QCOMPARE(bulleted->format().indent(), 4);   // 10 points are 13.3 units
    QCOMPARE(bulletIndent(blockNo(edit, 0)), 16.0);

    // A numbered paragraph becomes bulleted.
    QTextListFormat numbers;
    numbers.setStyle(QTextListFormat::ListDecimal);
    numbers.setIndent(1);
    QTextCursor(blockNo(edit, 2)).createList(numbers);
    // A paragraph of another bulleted list keeps its own.
    QTextListFormat squares;
    squares.setStyle(QTextListFormat::ListSquare);
    squares.setIndent(4);
    QTextList *other = QTextCursor(blockNo(edit, 3)).createList(squares);

    select(edit, 2, 8);   // "b" to "e": "b" and "c" join the list just above, "e" the squares
    setBullets(&edit);
    for (int n = 0; n < 3; ++n)
        QCOMPARE(blockNo(edit, n).textList(), bulleted);
    QCOMPARE(blockNo(edit, 3).textList(), other);
    QCOMPARE(blockNo(edit, 4).textList(), other);
    QCOMPARE(other->format().style(), QTextListFormat::ListSquare);
    QCOMPARE(other->format().indent(), 4);
    QCOMPARE(blockNo(edit, 2).blockFormat().indent(), 0);
}

void TestPlatformFormat::wordWrapScrollBars()
{
    QWidget window;
    QTextEdit edit(&window);
    edit.setFixedSize(200, 100);
    window.show();
    edit.setFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    setWordWrap(&edit, true);

    auto settle = [] { QCoreApplication::processEvents(); };
    auto bars = [&] {
        settle();
        return QString("%1%2").arg(edit.horizontalScrollBar()->isVisible() ? "H" : "-",
                                   edit.verticalScrollBar()->isVisible() ? "V" : "-");
    };

    edit.setPlainText(QStringLiteral("short"));
    for (bool modified : {false, true}) {
        edit.document()->setModified(modified);
        setWordWrap(&edit, false);
        QCOMPARE(bars(), QStringLiteral("--"));
        QVERIFY(!wordWrap(&edit));
        setWordWrap(&edit, true);
        QCOMPARE(bars(), QStringLiteral("--"));
        QVERIFY(wordWrap(&edit));
        QCOMPARE(edit.document()->isModified(), modified);
    }

    const QString longLine = QStringLiteral("word ").repeated(60);
    edit.setPlainText(longLine);
    QCOMPARE(bars(), QStringLiteral("-V"));   // wrapped into more lines than fit
    setWordWrap(&edit, false);
    QCOMPARE(bars(), QStringLiteral("H-"));   // one long line
    setWordWrap(&edit, true);
    QCOMPARE(bars(), QStringLiteral("-V"));

    edit.setPlainText(QStringLiteral("line\n").repeated(30) + longLine);
    setWordWrap(&edit, false);
    QCOMPARE(bars(), QStringLiteral("HV"));
    QCOMPARE(edit.toPlainText(), QStringLiteral("line\n").repeated(30) + longLine);
    QVERIFY(edit.hasFocus());
}

// What these operations make of a document, the RTF engine writes and reads
// back unchanged.
void TestPlatformFormat::formatsSurviveRtf()
{
    QTextEdit edit;
    edit.setPlainText(QStringLiteral("Обычный жирный красный\nсправа\nпо центру\nпервый пункт\nвторой пункт\nкрупно"));
    auto run = [&](int from, int to, auto operation) {
        select(edit, from, to);
        operation();
    };
    run(8, 14, [&] { setStyleSet(&edit, true, false, false, false); });
    run(15, 22, [&] { setTextColor(&edit, QColor(128, 0, 0)); setStyleSet(&edit, false, true, true, true); });
    run(0, 7, [&] { applyFont(&edit, QFont(QStringLiteral("DejaVu Serif"), 14), QColor()); });
    const int right = blockNo(edit, 1).position();
    run(right, right, [&] { setParagraphAlignment(&edit, Qt::AlignRight); });
    const int centre = blockNo(edit, 2).position();
    run(centre, centre, [&] { setParagraphAlignment(&edit, Qt::AlignHCenter); });
    run(blockNo(edit, 3).position(), blockNo(edit, 4).position() + 2, [&] { setBullets(&edit); });
    const int big = blockNo(edit, 5).position();
    run(big, big + 6, [&] { setFontSize(&edit, 100000); });

    const QByteArray bytes = rtf::write(*edit.document());
    QTextDocument back;
    QVERIFY(rtf::read(bytes, back));
    QCOMPARE(docdump::dump(back), docdump::dump(*edit.document()));
}

QTEST_MAIN(TestPlatformFormat)
#include "tst_platformformat.moc"
