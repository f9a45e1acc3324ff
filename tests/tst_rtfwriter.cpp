#include <QtTest>
#include <QBuffer>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <functional>

#include "docdump.h"
#include "testutil.h"
#include "rtf/rtf.h"
#include "rtf/paraborders.h"
#include "rtf/tablegrid.h"
#include "rtf/writer_text.h"

using Builder = std::function<void(QTextCursor &)>;
Q_DECLARE_METATYPE(Builder)
using Edit = std::function<void(QTextDocument &)>;
Q_DECLARE_METATYPE(Edit)

namespace {

QTextCharFormat charFormat(const std::function<void(QTextCharFormat &)> &set)
{
    QTextCharFormat f;
    set(f);
    return f;
}

QTextBlockFormat blockFormat(const std::function<void(QTextBlockFormat &)> &set)
{
    QTextBlockFormat f;
    set(f);
    return f;
}

// A character a SYMBOL field stood for, as the reader makes it.
QTextCharFormat symbolCharacter()
{
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Wingdings")});
    f.setFontPointSize(10);
    f.setProperty(rtf::SymbolFieldProperty, QStringLiteral("SYMBOL 39 \\f \"Wingdings\" \\s 10"));
    f.setProperty(rtf::SymbolFieldTextSizeProperty, 12.0);
    return f;
}

void build(QTextDocument &doc, const Builder &builder)
{
    QTextCursor cursor(&doc);
    builder(cursor);
}

bool isSevenBit(const QByteArray &bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

// The paragraph, cell and row ends of written RTF, and its row definitions,
// in order: "par trowd cell row".
QString marks(QByteArray rtf)
{
    rtf.replace("{\\nonesttables\\par}", "");   // the fallback after a nested row
    static const QRegularExpression word(QStringLiteral("\\\\(par|cell|nestcell|row|nestrow|trowd)(?![a-z])"));
    QStringList out;
    for (const QRegularExpressionMatch &m : word.globalMatch(QString::fromLatin1(rtf)))
        out << m.captured(1);
    return out.join(QLatin1Char(' '));
}

QImage testImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setPixel(0, 0, qRgb(0, 0, 255));
    return image;
}

} // namespace

class TstRtfWriter : public QObject {
    Q_OBJECT
private slots:
    void keptGroupsNameTheirFontsAndColours();
    void lineEnds_data();
    void lineEnds();
    void roundTrip_data();
    void roundTrip();
    void keptFields_data();
    void keptFields();
    void tableWordsAsRead_data();
    void tableWordsAsRead();
    void exactBytes_data();
    void exactBytes();
    void structure_data();
    void structure();
    void paragraphMarks_data();
    void paragraphMarks();
    void linesStayShort();
    void emptyDocument();
    void symbolCharsetAsRead();
    void tableLeadBlocks_data();
    void tableLeadBlocks();
    void picturesAsRead_data();
    void picturesAsRead();
    void framesAndTextBoxes_data();
    void framesAndTextBoxes();
    void resizedPictureKeepsItsBytes();
    void tableWiderThanARow();
};

// A line ended after a control word delimits it with a space; after a
// brace the writer put after the word (a group it opened, one it closed)
// there is none to delimit, and a space there would be text of the group.
void TstRtfWriter::lineEnds_data()
{
    QTest::addColumn<QByteArray>("written");   // since the control word
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("after a word") << QByteArray() << QByteArray("\\b \r\n");
    QTest::newRow("after a group opened") << QByteArray("{\\fldrslt{") << QByteArray("\\b{\\fldrslt{\r\n");
    QTest::newRow("after a group closed") << QByteArray("{\\v}") << QByteArray("\\b{\\v}\r\n");
}

void TstRtfWriter::lineEnds()
{
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, line);
    QByteArray out = "\\b";
    rtf::TextEncoder text(out);
    text.needDelimiter();
    out += written;
    text.newline();
    QCOMPARE(out, line);
}

void TstRtfWriter::roundTrip_data()
{
    QTest::addColumn<Builder>("builder");

    QTest::newRow("cyrillic") << Builder([](QTextCursor &c) {
        c.insertText(QStringLiteral("Привет, мир! Съешь же ещё этих мягких французских булок. Ёё Ўў Її"));
    });
    QTest::newRow("outside 1251 and surrogate pairs") << Builder([](QTextCursor &c) {
        c.insertText(QStringLiteral("中文 ∑ € “quotes” — smile \U0001F600 and \U0001F44D end"));
    });
    QTest::newRow("escapes and special characters") << Builder([](QTextCursor &c) {
        c.insertText(QStringLiteral("back\\slash {braces} tab\there"));
        c.insertText(QString(QChar::LineSeparator) + QStringLiteral("line two"));
        c.insertText(QStringLiteral("no\u00a0break soft\u00adhyphen non\u2011breaking"));
        c.insertText(QStringLiteral(" \\par not a word; \\u1055 neither"));
    });
    QTest::newRow("hidden text") << Builder([](QTextCursor &c) {
        c.insertText(QStringLiteral("seen "));
        QTextCharFormat f;
        f.setObjectType(rtf::HiddenObject);
        f.setFontWeight(QFont::Bold);
        f.setProperty(rtf::HiddenTextProperty, QStringLiteral(u"not {seen}\tЁ") + QChar(QChar::LineSeparator));
        c.insertText(QString(QChar::ObjectReplacementCharacter), f);
        c.insertText(QStringLiteral(" seen"));
    });
    QTest::newRow("page number and SYMBOL field") << Builder([](QTextCursor &c) {
        c.insertText(QStringLiteral("page "));
        QTextCharFormat page;
        page.setObjectType(rtf::PageNumberObject);
        page.setFontWeight(QFont::Bold);
        c.insertText(QString(QChar::ObjectReplacementCharacter), page);
        c.insertText(QStringLiteral(" smile "));
        c.insertText(QStringLiteral("'"), symbolCharacter());
    });
    // Shading (a colour, and a share of a pattern colour) and borders of
    // each style, joined paragraphs and a list item among them.
    QTest::newRow("paragraph shading and borders") << Builder([](QTextCursor &c) {
        QTextBlockFormat shaded;
        shaded.setBackground(QColor(237, 125, 49));
        c.setBlockFormat(shaded);
        c.insertText(QStringLiteral("shaded"));
        QTextBlockFormat pattern;
        pattern.setBackground(rtf::shadingColor(1000, QColor(), QColor()));
        pattern.setProperty(rtf::ParagraphShadingProperty, QVariantList{1000, QColor(), QColor()});
        c.insertBlock(pattern);
        c.insertText(QStringLiteral("ten per cent"));
        const int styles[] = {QTextFrameFormat::BorderStyle_Solid, QTextFrameFormat::BorderStyle_Dotted,
                              QTextFrameFormat::BorderStyle_Dashed, QTextFrameFormat::BorderStyle_Double,
                              QTextFrameFormat::BorderStyle_DotDash, QTextFrameFormat::BorderStyle_DotDotDash,
                              QTextFrameFormat::BorderStyle_Groove, QTextFrameFormat::BorderStyle_Ridge,
                              QTextFrameFormat::BorderStyle_Inset, QTextFrameFormat::BorderStyle_Outset,
                              rtf::BorderStyleSmallDash};
        for (int style : styles) {
            rtf::ParagraphBorders b;
            b.sides[rtf::ParagraphBorders::Top] = {true, 1, style, QColor(), 4};
            b.sides[rtf::ParagraphBorders::Left] = {true, 2, style, QColor(0, 0, 255), 0};
            b.sides[rtf::ParagraphBorders::Right] = {true, 0, style, QColor(255, 0, 0), 8};
            QTextBlockFormat f;
            f.setLeftMargin(24);
            f.setBackground(QColor(217, 226, 243));
            f.setProperty(rtf::ParagraphBordersProperty, rtf::borderProperty(b));
            c.insertBlock(f);
            c.insertText(QStringLiteral("style %1").arg(style));
        }
        c.insertBlock(c.blockFormat());
        c.insertList(QTextListFormat::ListDisc);
        c.insertText(QStringLiteral("an item in the box"));
    });
    QTest::newRow("character formats") << Builder([](QTextCursor &c) {
        c.insertText(QStringLiteral("plain "));
        c.insertText(QStringLiteral("times "), charFormat([](QTextCharFormat &f) { f.setFontFamilies({QStringLiteral("Times New Roman")}); }));
        c.insertText(QStringLiteral("courier "), charFormat([](QTextCharFormat &f) { f.setFontFamilies({QStringLiteral("Courier New")}); }));
        c.insertText(QStringLiteral("日本 text "), charFormat([](QTextCharFormat &f) {
            f.setFontFamilies({QStringLiteral("Century"), QStringLiteral(u"ＭＳ 明朝")});
        }));
        c.insertText(QStringLiteral("big "), charFormat([](QTextCharFormat &f) { f.setFontPointSize(14.5); }));
        c.insertText(QStringLiteral("bold "), charFormat([](QTextCharFormat &f) { f.setFontWeight(QFont::Bold); }));
        c.insertText(QStringLiteral("italic "), charFormat([](QTextCharFormat &f) { f.setFontItalic(true); }));
        for (auto style : {QTextCharFormat::SingleUnderline, QTextCharFormat::DashUnderline, QTextCharFormat::DotLine,
                           QTextCharFormat::DashDotLine, QTextCharFormat::DashDotDotLine, QTextCharFormat::WaveUnderline}) {
            c.insertText(QStringLiteral("under "), charFormat([style](QTextCharFormat &f) { f.setUnderlineStyle(style); }));
        }
        c.insertText(QStringLiteral("strike "), charFormat([](QTextCharFormat &f) { f.setFontStrikeOut(true); }));
        c.insertText(QStringLiteral("double strike "), charFormat([](QTextCharFormat &f) {
            f.setFontStrikeOut(true);
            f.setProperty(rtf::DoubleStrikeProperty, true);
        }));
        const std::pair<QTextCharFormat::UnderlineStyle, rtf::UnderlineKind> kinds[] = {
            {QTextCharFormat::SingleUnderline, rtf::UnderlineDouble},
            {QTextCharFormat::WaveUnderline, rtf::UnderlineDoubleWave},
            {QTextCharFormat::DashUnderline, rtf::UnderlineLongDash}};
        for (const auto &[style, kind] : kinds) {
            c.insertText(QStringLiteral("kind "), charFormat([style = style, kind = kind](QTextCharFormat &f) {
                f.setUnderlineStyle(style);
                f.setProperty(rtf::UnderlineKindProperty, int(kind));
            }));
        }
        c.insertText(QStringLiteral("red "), charFormat([](QTextCharFormat &f) { f.setForeground(QColor(200, 10, 20)); }));
        c.insertText(QStringLiteral("on yellow "), charFormat([](QTextCharFormat &f) { f.setBackground(QColor(255, 255, 0)); }));
        c.insertText(QStringLiteral("up"), charFormat([](QTextCharFormat &f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); }));
        c.insertText(QStringLiteral("down"), charFormat([](QTextCharFormat &f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); }));
        c.insertText(QStringLiteral(" caps"), charFormat([](QTextCharFormat &f) { f.setFontCapitalization(QFont::AllUppercase); }));
        c.insertText(QStringLiteral(" small caps"), charFormat([](QTextCharFormat &f) { f.setFontCapitalization(QFont::SmallCaps); }));
        c.insertText(QStringLiteral(" все сразу"), charFormat([](QTextCharFormat &f) {
            f.setFontFamilies({QStringLiteral("Arial")});
            f.setFontPointSize(20);
            f.setFontWeight(QFont::Bold);
            f.setFontItalic(true);
            f.setFontUnderline(true);
            f.setFontStrikeOut(true);
            f.setForeground(QColor(0, 0, 255));
            f.setBackground(QColor(0, 255, 0));
        }));
    });
    QTest::newRow("paragraph formats") << Builder([](QTextCursor &c) {
        const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify};
        for (Qt::Alignment a : aligns) {
            c.insertBlock(blockFormat([a](QTextBlockFormat &f) { f.setAlignment(a); }));
            c.insertText(QStringLiteral("aligned"));
        }
        c.insertBlock(blockFormat([](QTextBlockFormat &f) {
            f.setLeftMargin(36);
            f.setRightMargin(18);
            f.setTextIndent(-18);
            f.setTopMargin(6);
            f.setBottomMargin(12);
        }));
        c.insertText(QStringLiteral("indents and spacing"));
        c.insertBlock(blockFormat([](QTextBlockFormat &f) { f.setLineHeight(150, QTextBlockFormat::ProportionalHeight); }));
        c.insertText(QStringLiteral("one and a half"));
        c.insertBlock(blockFormat([](QTextBlockFormat &f) { f.setLineHeight(20, QTextBlockFormat::FixedHeight); }));
        c.insertText(QStringLiteral("exactly 20"));
        c.insertBlock(blockFormat([](QTextBlockFormat &f) { f.setLineHeight(14, QTextBlockFormat::MinimumHeight); }));
        c.insertText(QStringLiteral("at least 14"));
        c.insertBlock(blockFormat([](QTextBlockFormat &f) {
            f.setTabPositions({QTextOption::Tab(72, QTextOption::LeftTab), QTextOption::Tab(144, QTextOption::RightTab),
                               QTextOption::Tab(216, QTextOption::CenterTab)});
        }));
        c.insertText(QStringLiteral("a\tb\tc\td"));
        c.insertBlock(blockFormat([](QTextBlockFormat &f) { f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore); }));
        c.insertText(QStringLiteral("new page"));
        c.insertBlock();
        c.insertBlock();
        c.insertText(QStringLiteral("after two empty paragraphs"));
    });
    QTest::newRow("lists") << Builder([](QTextCursor &c) {
        c.insertText(QStringLiteral("before"));
        c.insertBlock();
        QTextList *bullets = c.createList(QTextListFormat::ListDisc);
        c.insertText(QStringLiteral("пункт один"));
        c.insertBlock();
        c.insertText(QStringLiteral("пункт два"));
        QTextListFormat nested;
        nested.setStyle(QTextListFormat::ListLowerAlpha);
        nested.setIndent(2);
        c.insertList(nested);
        c.insertText(QStringLiteral("nested a"));
        c.insertBlock();
        c.insertText(QStringLiteral("nested b"));
        c.insertBlock();
        bullets->add(c.block());
        c.insertText(QStringLiteral("back to bullets"));
        c.insertBlock(QTextBlockFormat());
        c.insertText(QStringLiteral("between"));
        for (auto style : {QTextListFormat::ListDecimal, QTextListFormat::ListUpperRoman, QTextListFormat::ListLowerRoman,
                           QTextListFormat::ListUpperAlpha}) {
            c.insertBlock(QTextBlockFormat());
            c.createList(style);
            c.insertText(QStringLiteral("first"));
            c.insertBlock();
            c.insertText(QStringLiteral("second"));
        }
        c.insertBlock(QTextBlockFormat());
        c.insertText(QStringLiteral("after"));
    });
    QTest::newRow("table") << Builder([](QTextCursor &c) {
        c.insertText(QStringLiteral("before"));
        QTextTable *t = c.insertTable(2, 3);
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < 3; ++col)
                t->cellAt(r, col).firstCursorPosition().insertText(QStringLiteral("ячейка %1.%2").arg(r).arg(col));
        QTextCursor cell = t->cellAt(1, 2).lastCursorPosition();
        cell.insertBlock();
        cell.insertText(QStringLiteral("second paragraph"), charFormat([](QTextCharFormat &f) { f.setFontWeight(QFont::Bold); }));
        c.movePosition(QTextCursor::End);
        c.insertText(QStringLiteral("after"));
    });
    QTest::newRow("merged cells") << Builder([](QTextCursor &c) {
        QTextTable *t = c.insertTable(3, 3);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                t->cellAt(r, col).firstCursorPosition().insertText(QStringLiteral("%1%2").arg(r).arg(col));
        t->mergeCells(0, 0, 1, 2);
        t->mergeCells(1, 2, 2, 1);
        t->mergeCells(1, 0, 2, 2);
    });
    QTest::newRow("nested table") << Builder([](QTextCursor &c) {
        QTextTable *outer = c.insertTable(2, 2);
        outer->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("outer"));
        QTextCursor inCell = outer->cellAt(0, 1).firstCursorPosition();
        inCell.insertText(QStringLiteral("above"));
        QTextTable *inner = inCell.insertTable(2, 2);
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < 2; ++col)
                inner->cellAt(r, col).firstCursorPosition().insertText(QStringLiteral("inner %1%2").arg(r).arg(col));
        QTextTable *deepest = inner->cellAt(1, 1).lastCursorPosition().insertTable(1, 2);
        deepest->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("deep"));
        outer->cellAt(1, 0).firstCursorPosition().insertText(QStringLiteral("below"));
    });
    QTest::newRow("nested tables of different widths") << Builder([](QTextCursor &c) {
        QTextTable *outer = c.insertTable(1, 1);
        QTextCursor inCell = outer->cellAt(0, 0).firstCursorPosition();
        inCell.insertText(QStringLiteral("three"));
        inCell.insertTable(1, 3)->cellAt(0, 2).firstCursorPosition().insertText(QStringLiteral("c"));
        QTextCursor after = outer->cellAt(0, 0).lastCursorPosition();
        after.insertText(QStringLiteral("two"));
        after.insertTable(1, 2)->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("b"));
    });
    QTest::newRow("png picture") << Builder([](QTextCursor &c) {
        c.document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic")), testImage(8, 6));
        c.insertText(QStringLiteral("see "));
        QTextImageFormat image;
        image.setName(QStringLiteral("pic"));
        image.setWidth(40);
        image.setHeight(30);
        c.insertImage(image);
        c.insertText(QStringLiteral(" and again "));
        c.insertImage(image);
    });
    QTest::newRow("cropped picture") << Builder([](QTextCursor &c) {
        c.document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic")), testImage(8, 6));
        QTextImageFormat image;
        image.setName(QStringLiteral("pic"));
        image.setWidth(40);
        image.setHeight(30);
        image.setProperty(rtf::PictureCropProperty, QVariant::fromValue(QList<int>{100, 20, 0, 60}));
        c.insertImage(image);
    });
    QTest::newRow("table as LibreOffice lays it out") << Builder([](QTextCursor &c) {
        QTextTableFormat tf;
        tf.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 30),
                                      QTextLength(QTextLength::PercentageLength, 70)});
        tf.setAlignment(Qt::AlignHCenter);
        tf.setCellPadding(5.4);
        tf.setHeaderRowCount(1);
        tf.setBorder(0.6);
        tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        tf.setBorderBrush(QColor(Qt::black));
        QTextTable *t = c.insertTable(3, 2, tf);
        t->mergeCells(0, 0, 2, 1);
        QTextTableCellFormat shaded;
        shaded.setBackground(QColor(221, 221, 221));
        shaded.setLeftPadding(2.8);
        t->cellAt(0, 1).setFormat(shaded);
        t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Статья"));
        t->cellAt(2, 1).firstCursorPosition().insertText(QStringLiteral("3200"));
    });
    // Columns of a little over a point keep their widths (a top-level
    // table's as shares of the page, a nested one's as points); one of no
    // width comes back as one of automatic width.
    QTest::newRow("narrow and automatic columns") << Builder([](QTextCursor &c) {
        QTextTableFormat tf;
        tf.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 0.3),
                                      QTextLength(QTextLength::PercentageLength, 30), QTextLength()});
        QTextTable *t = c.insertTable(2, 3, tf);
        t->cellAt(1, 2).firstCursorPosition().insertText(QStringLiteral("c"));
        QTextTableFormat inner;
        inner.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 1.6), QTextLength()});
        QTextCursor inCell = t->cellAt(0, 1).firstCursorPosition();
        inCell.insertTable(1, 2, inner)->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("inner"));
    });
    // Sides of their own in a table with a border: none, black, a colour, inset.
    QTest::newRow("cell borders") << Builder([](QTextCursor &c) {
        QTextTableFormat tf;
        tf.setBorder(1);
        tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        QTextTable *t = c.insertTable(2, 2, tf);
        QTextTableCellFormat open;
        open.setLeftBorderStyle(QTextFrameFormat::BorderStyle_None);
        open.setLeftBorder(0);
        open.setBottomBorder(2);
        open.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        open.setBottomBorderBrush(QColor(Qt::black));
        t->cellAt(0, 1).setFormat(open);
        QTextTableCellFormat drawn;
        drawn.setTopBorder(1.6);
        drawn.setTopBorderStyle(QTextFrameFormat::BorderStyle_Inset);
        drawn.setRightBorder(0.6);
        drawn.setRightBorderStyle(QTextFrameFormat::BorderStyle_DotDash);
        drawn.setRightBorderBrush(QColor(0, 128, 0));
        t->cellAt(1, 0).setFormat(drawn);
        t->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("d"));
    });
    QTest::newRow("link") << Builder([](QTextCursor &c) {
        c.insertText(QStringLiteral("go to "));
        c.insertText(QStringLiteral("ссылка"), charFormat([](QTextCharFormat &f) {
            f.setAnchor(true);
            f.setAnchorHref(QStringLiteral("https://example.org/path?q=1&r=\\x"));
            f.setForeground(QColor(0, 0, 255));
            f.setFontUnderline(true);
        }));
        c.insertText(QStringLiteral(" now "));
        c.insertText(QStringLiteral("second"), charFormat([](QTextCharFormat &f) {
            f.setAnchor(true);
            f.setAnchorHref(QStringLiteral("mailto:a@example.org"));
        }));
    });
    // Quotes and backslashes in a target (one ending in a backslash, one
    // that is a share's path) escaped in the instruction as Word reads it.
    QTest::newRow("link with quotes and backslashes") << Builder([](QTextCursor &c) {
        for (const QString &href : {QStringLiteral(u"C:\\dir\\\"quoted\" name.doc"), QStringLiteral(u"C:\\dir\\"),
                                    QStringLiteral(u"\\\\server\\share\\a.doc")}) {
            c.insertText(QStringLiteral("link "), charFormat([&href](QTextCharFormat &f) {
                f.setAnchor(true);
                f.setAnchorHref(href);
            }));
            c.insertText(QStringLiteral("between "));
        }
    });
    // A family's name goes back as it was: in the page its \\fcharset names
    // where that page has its characters, as \\uN where none has them all.
    QTest::newRow("font names across code pages") << Builder([](QTextCursor &c) {
        for (const QString &family : {QStringLiteral(u"Ариал"), QStringLiteral(u"Caf\u00e9 Sans"), QStringLiteral(u"ＭＳ ゴシック"),
                                      QStringLiteral(u"Ариал \u05d0 \u660e \U0001F600"), QStringLiteral(u"Back\\slash {brace}")}) {
            c.insertText(QStringLiteral("text "), charFormat([&family](QTextCharFormat &f) { f.setFontFamilies({family}); }));
        }
    });
    QTest::newRow("embedded object, scaled picture") << Builder([](QTextCursor &c) {
        c.document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("p")), testImage(4, 3));
        QTextImageFormat image;
        image.setName(QStringLiteral("p"));
        image.setWidth(30);
        image.setHeight(45);
        image.setProperty(rtf::PictureObjectProperty, QByteArray("{\\object\\objemb{\\*\\objclass Paint.Picture}{\\*\\objdata 0105}"));
        c.insertImage(image);
        image.setProperty(rtf::PictureObjectProperty, QVariant());
        image.setProperty(rtf::PictureScaleProperty, QSize(50, 150));
        image.setProperty(rtf::PictureCropProperty, QVariant::fromValue(QList<int>{100, 0, 0, 30}));
        c.insertImage(image);
    });
}

void TstRtfWriter::roundTrip()
{
    QFETCH(Builder, builder);
    QTextDocument doc;
    build(doc, builder);

    const QByteArray rtf = rtf::write(doc);
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251\\deff0"));
    QVERIFY(isSevenBit(rtf));

    QTextDocument back;
    const rtf::Result result = rtf::read(rtf, back);
    QVERIFY2(bool(result), qPrintable(result.message));
    // A picture built from an image resource has no bytes of its own until it is read back.
    const QString actual = docdump::withoutPictureBytes(docdump::dump(back));
    const QString expected = docdump::withoutPictureBytes(docdump::dump(doc));
    QVERIFY2(actual == expected, qPrintable(docdump::firstDifference(actual, expected)));

    // What we read back writes the same bytes again.
    const QByteArray again = rtf::write(back);
    QVERIFY2(again == rtf, qPrintable(docdump::firstDifference(QString::fromLatin1(again).replace("\r\n", "\n"),
                                                               QString::fromLatin1(rtf).replace("\r\n", "\n"))));
}

// A kept field goes back as one field group with its instruction as read,
// however many runs and paragraphs its result has; what we write reads
// back as the same fields and writes the same bytes again.
void TstRtfWriter::keptFields_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArrayList>("present");
    QTest::addColumn<int>("fields");   // field groups written
    QTest::newRow("a result over paragraphs, fields in it")
        << QByteArray("{\\field\\fldlock{\\*\\fldinst TOC \\\\o}{\\fldrslt {\\field{\\*\\fldinst HYPERLINK \\\\l \"t1\"}{\\fldrslt a\\tab "
                      "{\\field{\\*\\fldinst PAGEREF t1}{\\fldrslt {\\b 1}}}}}\\par b\\par}}\\pard c")
        << QByteArrayList{"{\\field\\fldlock{\\*\\fldinst{TOC \\\\o}}{\\fldrslt{", "{\\field{\\*\\fldinst{PAGEREF t1}}{\\fldrslt{",
                          "\\par}}}\\pard"}
        << 3;
    QTest::newRow("two alike stay two") << QByteArray("{\\field{\\*\\fldinst MERGEFIELD A}{\\fldrslt x}}{\\field{\\*\\fldinst MERGEFIELD A}{\\fldrslt x}}")
                                        << QByteArrayList{"{\\fldrslt{x}}}"} << 2;
    QTest::newRow("an empty result, a form field's shown state")
        << QByteArray("{\\field{\\*\\fldinst PAGE}{\\fldrslt }}{\\field{\\*\\fldinst FORMCHECKBOX {\\*\\formfield{\\ffres1}}}{\\fldrslt }}")
        << QByteArrayList{"{PAGE}}{\\fldrslt{}}}", "{\\*\\formfield{\\ffres1}}}}{\\fldrslt{}}}"} << 2;
    QTest::newRow("a link with an empty target, one over paragraphs")
        << QByteArray("{\\field{\\*\\fldinst {HYPERLINK \"\"}}{\\fldrslt a}}{\\field{\\*\\fldinst HYPERLINK \"http://e.org/\"}{\\fldrslt b\\par c}}")
        << QByteArrayList{"{HYPERLINK \"\"}", "b\\par"} << 2;
    QTest::newRow("a field in a cell ends in it")
        << QByteArray("\\trowd\\cellx1000\\cellx2000\\pard\\intbl {\\field{\\*\\fldinst SEQ x}{\\fldrslt 1}}\\cell b\\cell\\row")
        << QByteArrayList{"{\\fldrslt{1}}}\\plain\\f0\\fs24\\intbl\\cell"} << 1;
    QTest::newRow("a field a table comes after ends before it")
        << QByteArray("{\\field{\\*\\fldinst REF x}{\\fldrslt a\\par}}\\trowd\\cellx1000\\pard\\intbl b\\cell\\row\\pard c")
        << QByteArrayList{"a\\par}}}"} << 1;
    QTest::newRow("a field around a table holds it whole")
        << QByteArray("{\\field{\\*\\fldinst INCLUDETEXT \"x.rtf\"}{\\fldrslt a\\par \\trowd\\cellx1000\\cellx2000\\pard\\intbl b\\cell "
                      "{\\field{\\*\\fldinst SEQ x}{\\fldrslt 1}}\\cell\\row\\pard d}} e")
        << QByteArrayList{"{\\fldrslt{a\\par", "\\row", "d}}}"} << 2;
}

void TstRtfWriter::keptFields()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArrayList, present);
    QFETCH(int, fields);
    QTextDocument doc;
    QVERIFY(bool(rtf::read("{\\rtf1\\ansi " + body + "}", doc)));
    const QByteArray rtf = rtf::write(doc);
    for (const QByteArray &p : present)
        QVERIFY2(rtf.contains(p), (p + " missing in:\n" + rtf).constData());
    QCOMPARE(int(rtf.count("{\\field")), fields);

    QTextDocument back;
    QVERIFY(bool(rtf::read(rtf, back)));
    QCOMPARE(testutil::fieldRuns(back), testutil::fieldRuns(doc));
    QCOMPARE(docdump::dump(back), docdump::dump(doc));
    QCOMPARE(rtf::write(back), rtf);
}

// A row's and a cell's words the table does not show go back in the row's
// definition as read (colours by the saved table's numbers); the row's
// index words are the table's; an edit of the table keeps what still holds.
// The saved copy read and saved again is the same.
void TstRtfWriter::tableWordsAsRead_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QByteArrayList>("present");
    QTest::addColumn<QByteArrayList>("absent");

    const Edit none;
    const QByteArray colours = "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";
    const QByteArray word = colours
        + "\\trowd\\irow0\\irowband0\\ts11\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw10\\brdrcf2 \\trftsWidth1"
          "\\trautofit1\\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddfr3\\tblind0\\tblindtype3\\clvertalt\\clbrdrt\\brdrtbl"
          "\\clbrdrl\\brdrnone\\cltxlrtb\\clftsWidth3\\clwWidth4000\\clpadt0\\clpadft3\\clpadfb3\\clshdrawnil\\clcbpatraw1"
          "\\cellx3892\\clftsWidth3\\clwWidth2000\\clNoWrap\\cellx5892\\pard\\intbl a\\cell b\\cell\\row"
          "\\trowd\\irow1\\irowband1\\lastrow\\ts11\\trgaph108\\trleft-108\\trrh300\\trkeep\\cellx3892\\cellx5892"
          "\\pard\\intbl c\\cell d\\cell\\row\\pard e\\par";
    QTest::newRow("a row's and its cells' words") << word << none
        << QByteArrayList{"\\trowd\\trgaph108\\trleft-108\\irow0\\irowband0\\ts11\\trbrdrt\\brdrs\\brdrw10\\brdrcf1"
                          "\\trftsWidth1\\trautofit1\\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddfr3\\tblind0\\tblindtype3"
                          "\\clbrdrt\\brdrtbl\\clbrdrl\\brdrnone\\clpadt0\\clpadft3\\clpadfb3\\clftsWidth3\\clwWidth4000"
                          "\\clshdrawnil\\clcbpatraw2\\cellx3892\r\n\\clftsWidth3\\clwWidth2000\\clNoWrap\\cellx5892",
                          "\\trowd\\trgaph108\\trleft-108\\irow1\\irowband1\\lastrow\\ts11\\trrh300\\trkeep\\cellx3892"}
        << QByteArrayList{};
    QTest::newRow("rows numbered by the table") << QByteArray(
        "\\trowd\\irow4\\irowband4\\trhdr\\cellx1000\\pard\\intbl a\\cell\\row"
        "\\trowd\\irow9\\irowband9\\lastrow\\cellx1000\\pard\\intbl b\\cell\\row"
        "\\trowd\\irow2\\irowband2\\cellx1000\\pard\\intbl c\\cell\\row") << none
        << QByteArrayList{"\\trhdr\\irow0\\irowband-1\\cellx", "\\irow1\\irowband0\\cellx", "\\irow2\\irowband1\\lastrow\\cellx"}
        << QByteArrayList{"\\irow9"};
    QTest::newRow("a row defined after its cells")
        << QByteArray("\\pard\\intbl a\\cell\\trowd\\trpaddl55\\trpaddfl3\\clNoWrap\\cellx2000\\row") << none
        << QByteArrayList{"\\trpaddl55\\trpaddfl3\\clNoWrap\\cellx"} << QByteArrayList{};
    QTest::newRow("a nested row's words") << QByteArray(
        "\\trowd\\cellx5000\\pard\\intbl\\itap2 n\\nestcell{\\*\\nesttableprops\\trowd\\trpaddl77\\trpaddfl3"
        "\\clftsWidth3\\clwWidth900\\cellx4000\\nestrow}{\\nonesttables\\par}\\cell\\row") << none
        << QByteArrayList{"{\\*\\nesttableprops\\trowd\\trgaph30\\trleft-30\\trpaddl77\\trpaddfl3\\clftsWidth3\\clwWidth900\\cellx"}
        << QByteArrayList{};
    // A row Qt adds between two copies the cells' formats of the row after
    // it, and has that row's words; one added at the end has none. The rows
    // are numbered as they are now, and the last says it is.
    QTest::newRow("rows added") << word << Edit([](QTextDocument &doc) {
        QTextTable *t = qobject_cast<QTextTable *>(doc.rootFrame()->childFrames().value(0));
        QVERIFY(t);
        t->insertRows(1, 1);
        t->appendRows(1);
    }) << QByteArrayList{"\\irow1\\irowband1\\ts11\\trrh300\\trkeep\\cellx3892",
                         "\\irow2\\irowband2\\ts11\\trrh300\\trkeep\\cellx3892",
                         "\\trowd\\trgaph108\\trleft-108\\lastrow\\clpadt108"}
       << QByteArrayList{"\\irowband2\\lastrow"};
    // A column removed: the cells' preferred widths would not add up, and
    // \cellx alone says how wide a cell is; the rest of their words stay.
    QTest::newRow("a column removed") << word << Edit([](QTextDocument &doc) {
        QTextTable *t = qobject_cast<QTextTable *>(doc.rootFrame()->childFrames().value(0));
        QVERIFY(t);
        t->removeColumns(1, 1);
    }) << QByteArrayList{"\\tblindtype3\\clbrdrt\\brdrtbl\\clbrdrl\\brdrnone\\clpadt0\\clpadft3\\clpadfb3\\clshdrawnil\\clcbpatraw2\\cellx"}
       << QByteArrayList{"\\clwWidth", "\\clftsWidth3", "\\clNoWrap"};
}

void TstRtfWriter::tableWordsAsRead()
{
    QFETCH(QByteArray, body);
    QFETCH(Edit, edit);
    QFETCH(QByteArrayList, present);
    QFETCH(QByteArrayList, absent);
    QTextDocument doc;
    QVERIFY(bool(rtf::read("{\\rtf1\\ansi " + body + "}", doc)));
    if (edit)
        edit(doc);
    if (QTest::currentTestFailed())
        return;
    const QByteArray rtf = rtf::write(doc);
    for (const QByteArray &p : present)
        QVERIFY2(rtf.contains(p), (p + " missing in:\n" + rtf).constData());
    for (const QByteArray &a : absent)
        QVERIFY2(!rtf.contains(a), (a + " written in:\n" + rtf).constData());

    QTextDocument back;
    QVERIFY(bool(rtf::read(rtf, back)));
    if (!edit)   // an edited table's columns are those read only once read again
        QCOMPARE(docdump::dump(back), docdump::dump(doc));
    QCOMPARE(rtf::write(back), rtf);
}

void TstRtfWriter::exactBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("cyrillic with 1251 fallback") << QStringLiteral("ПЁя") << QByteArray("\\u1055\\'cf\\u1025\\'a8\\u1103\\'ff");
    QTest::newRow("euro sign is in 1251") << QStringLiteral("€") << QByteArray("\\u8364\\'88");
    QTest::newRow("no 1251 byte") << QStringLiteral("中") << QByteArray("\\u20013?");
    QTest::newRow("above 32767 is negative") << QStringLiteral("\uff01") << QByteArray("\\u-255?");
    QTest::newRow("surrogate pair") << QStringLiteral("\U0001F600") << QByteArray("\\u-10179?\\u-8704?");
    QTest::newRow("braces and backslash") << QStringLiteral("{a\\b}") << QByteArray("\\{a\\\\b\\}");
    QTest::newRow("tab and line") << QStringLiteral("a\tb") + QChar(QChar::LineSeparator) + QStringLiteral("c")
                                  << QByteArray("a\\tab b\\line c");
    QTest::newRow("special spaces and hyphens") << QStringLiteral("a\u00a0b\u00adc\u2011d") << QByteArray("a\\~b\\-c\\_d");
}

void TstRtfWriter::exactBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QTextDocument doc;
    QTextCursor(&doc).insertText(text);
    const QByteArray rtf = rtf::write(doc);
    QVERIFY2(rtf.contains(expected), rtf.constData());
}

void TstRtfWriter::structure_data()
{
    QTest::addColumn<Builder>("builder");
    QTest::addColumn<QByteArrayList>("present");

    QTest::newRow("paragraphs") << Builder([](QTextCursor &c) {
        c.insertText(QStringLiteral("one"));
        c.insertBlock();
        c.insertText(QStringLiteral("two"));
    }) << QByteArrayList{"one\\par", "\\fonttbl", "\\fcharset204", "{\\colortbl;"};
    QTest::newRow("empty paragraph keeps its mark's size") << Builder([](QTextCursor &c) {
        c.insertText(QStringLiteral("small"));
        c.insertBlock(QTextBlockFormat(), charFormat([](QTextCharFormat &f) { f.setFontPointSize(20); }));
        c.insertBlock(QTextBlockFormat(), QTextCharFormat());
        c.insertText(QStringLiteral("after"));
    }) << QByteArrayList{"\\fs40\\par"};
    QTest::newRow("colours") << Builder([](QTextCursor &c) {
        c.insertText(QStringLiteral("red"), charFormat([](QTextCharFormat &f) { f.setForeground(QColor(255, 0, 0)); }));
    }) << QByteArrayList{"{\\colortbl;\\red255\\green0\\blue0;}", "\\cf1 red"};
    // What a paragraph keeps as read gives way to what the editor has made
    // of it since: an alignment given after Cocoa's natural one, a tab stop
    // moved from the place of its leader.
    QTest::newRow("kept words under an edited paragraph") << Builder([](QTextCursor &c) {
        QTextBlockFormat f;
        f.setAlignment(Qt::AlignHCenter);
        f.setProperty(rtf::ParagraphKeptWordsProperty, QStringLiteral("\\qnatural\\pardirnatural"));
        f.setTabPositions({QTextOption::Tab(1000 / rtf::TwipsPerUnit, QTextOption::LeftTab)});
        f.setProperty(rtf::ParagraphTabLeadersProperty, QStringLiteral("\\tldot\\tx2000\\tlul\\tb3000"));
        c.setBlockFormat(f);
        c.insertText(QStringLiteral("edited"));
    }) << QByteArrayList{"\\qc\\tx1000\\tlul\\tb3000\\pardirnatural\\plain"};
    QTest::newRow("shading as a share of a pattern colour") << Builder([](QTextCursor &c) {
        QTextBlockFormat f;
        f.setBackground(rtf::shadingColor(2500, Qt::blue, Qt::white));
        f.setProperty(rtf::ParagraphShadingProperty, QVariantList{2500, QColor(Qt::blue), QColor(Qt::white)});
        c.setBlockFormat(f);
        c.insertText(QStringLiteral("shaded"));
    }) << QByteArrayList{"{\\colortbl;\\red255\\green255\\blue255;\\red0\\green0\\blue255;}", "\\cbpat1\\cfpat2\\shading2500"};
    // A background changed since: the pattern and its colours are gone.
    QTest::newRow("shading changed since it was read") << Builder([](QTextCursor &c) {
        QTextBlockFormat f;
        f.setBackground(QColor(0, 255, 0));
        f.setProperty(rtf::ParagraphShadingProperty, QVariantList{2500, QColor(Qt::blue), QColor(Qt::white)});
        c.setBlockFormat(f);
        c.insertText(QStringLiteral("shaded"));
    }) << QByteArrayList{"{\\colortbl;\\red0\\green255\\blue0;}", "\\cbpat1"};
    QTest::newRow("paragraph border") << Builder([](QTextCursor &c) {
        rtf::ParagraphBorders b;
        b.sides[rtf::ParagraphBorders::Top] = {true, 2, QTextFrameFormat::BorderStyle_Double, QColor(255, 0, 0), 4};
        b.sides[rtf::ParagraphBorders::Bottom] = {true, 0, rtf::BorderStyleSmallDash, QColor(), 0};
        QTextBlockFormat f;
        f.setProperty(rtf::ParagraphBordersProperty, rtf::borderProperty(b));
        c.setBlockFormat(f);
        c.insertText(QStringLiteral("boxed"));
    }) << QByteArrayList{"{\\colortbl;\\red255\\green0\\blue0;}", "\\brdrt\\brdrdb\\brdrw30\\brsp60\\brdrcf1\\brdrb\\brdrdashsm"};
    QTest::newRow("page number") << Builder([](QTextCursor &c) {
        QTextCharFormat page;
        page.setObjectType(rtf::PageNumberObject);
        c.insertText(QStringLiteral("p."));
        c.insertText(QString(2, QChar::ObjectReplacementCharacter), page);
    }) << QByteArrayList{"\\fs18\\chpgn\\chpgn}"};
    // The character goes back as its field, the result empty as read, the
    // instruction in the text's size and a text font; text typed in its
    // format (here after it) as text.
    QTest::newRow("SYMBOL field") << Builder([](QTextCursor &c) {
        c.insertText(QStringLiteral("'x'"), symbolCharacter());
    }) << QByteArrayList{"{\\field{\\*\\fldinst{\\f0\\fs24 SYMBOL 39 \\\\f \"Wingdings\" \\\\s 10}}{\\fldrslt }}x"
                         "{\\field{\\*\\fldinst{\\f0\\fs24 SYMBOL 39 \\\\f \"Wingdings\" \\\\s 10}}{\\fldrslt }}\\plain"};
    QTest::newRow("underline changed since it was read as double") << Builder([](QTextCursor &c) {
        c.insertText(QStringLiteral("x"), charFormat([](QTextCharFormat &f) {
            f.setUnderlineStyle(QTextCharFormat::WaveUnderline);
            f.setProperty(rtf::UnderlineKindProperty, int(rtf::UnderlineDouble));
        }));
    }) << QByteArrayList{"\\ulwave x"};
    QTest::newRow("font of double-byte text") << Builder([](QTextCursor &c) {
        c.insertText(QStringLiteral(u"日本"), charFormat([](QTextCharFormat &f) {
            f.setFontFamilies({QStringLiteral("Century"), QStringLiteral("MS Mincho")});
        }));
    }) << QByteArrayList{"{\\f1\\fnil\\fcharset204 Century;}", "{\\f2\\fnil\\fcharset128 MS Mincho;}",
                         "\\plain\\hich\\af1\\dbch\\af2\\loch\\f1\\fs"};
    QTest::newRow("list") << Builder([](QTextCursor &c) {
        c.createList(QTextListFormat::ListDecimal);
        c.insertText(QStringLiteral("x"));
        c.insertBlock();
        c.insertText(QStringLiteral("y"));
    }) << QByteArrayList{"\\listtable", "\\listoverridetable", "\\ls1\\ilvl0", "{\\listtext", "2.\\tab}"};
    QTest::newRow("nested table") << Builder([](QTextCursor &c) {
        QTextTable *t = c.insertTable(1, 2);
        t->cellAt(0, 1).firstCursorPosition().insertTable(1, 1);
    }) << QByteArrayList{"\\trowd", "\\cellx", "\\intbl", "\\cell", "\\row", "\\itap2", "\\nestcell", "\\nesttableprops", "\\nestrow"};
    // A merge is one wide cell where other rows have the edges it covers.
    QTest::newRow("merge as a wide cell") << Builder([](QTextCursor &c) {
        QTextTableFormat tf;
        tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 96), QTextLength(QTextLength::FixedLength, 96)});
        tf.setCellPadding(0);
        tf.setCellSpacing(0);
        tf.setBorder(0);
        c.insertTable(2, 2, tf)->mergeCells(0, 0, 1, 2);
    }) << QByteArrayList{"\\trowd\\trgaph0\\trleft0\\cellx2880\r\n\\pard", "\\trleft0\\cellx1440\r\n\\cellx2880\r\n"};
    QTest::newRow("merge over an edge no row has") << Builder([](QTextCursor &c) {
        QTextTable *t = c.insertTable(2, 3);
        t->mergeCells(0, 0, 1, 2);
        t->mergeCells(1, 0, 1, 2);
    }) << QByteArrayList{"\\clmgf", "\\clmrg"};
    QTest::newRow("picture") << Builder([](QTextCursor &c) {
        c.document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("p")), testImage(3, 2));
        c.insertImage(QStringLiteral("p"));
    }) << QByteArrayList{"{\\pict\\pngblip\\picw3\\pich2\\picwgoal", "89504e47"};
    QTest::newRow("link") << Builder([](QTextCursor &c) {
        c.insertText(QStringLiteral("here"), charFormat([](QTextCharFormat &f) {
            f.setAnchor(true);
            f.setAnchorHref(QStringLiteral("http://e.org/\"x\""));
        }));
    }) << QByteArrayList{"{\\field{\\*\\fldinst{HYPERLINK \"http://e.org/\\\\\"x\\\\\"\"}}{\\fldrslt{", "here}}}"};
    QTest::newRow("kept document groups where they stood") << Builder([](QTextCursor &c) {
        QTextFrameFormat root = c.document()->rootFrame()->frameFormat();
        root.setProperty(rtf::DocumentGroupsProperty, QByteArray("{\\info{\\title T}}"));
        root.setProperty(rtf::PageSetupProperty, QByteArray("\\paperw11906\\margl1417\\margr850\\landscape"));
        root.setProperty(rtf::HeaderFooterProperty, QByteArray("{\\header \\pard\\plain H\\par}"));
        c.document()->rootFrame()->setFrameFormat(root);
        c.insertText(QStringLiteral("body"));
    }) << QByteArrayList{"{\\*\\generator Pelinor;}{\\info{\\title T}}", "\\paperw11906\\margl1417\\margr850\\landscape\\uc1",
                         "{\\header \\pard\\plain H\\par}\\pard"};
    QTest::newRow("note at its reference") << Builder([](QTextCursor &c) {
        c.insertText(QStringLiteral("a"));
        QTextCharFormat note;
        note.setObjectType(rtf::NoteObject);
        note.setProperty(rtf::NoteRtfProperty, QByteArray("{\\super\\chftn}{\\*\\footnote \\chftn\\pard\\plain x}"));
        c.insertText(QString(QChar::ObjectReplacementCharacter), note);
        c.insertText(QStringLiteral("b"), QTextCharFormat());
    }) << QByteArrayList{"{\\super\\chftn}{\\*\\footnote \\chftn\\pard\\plain x}\\plain\\f0\\fs18 b"};
    QTest::newRow("table grid, alignment, header row, cell formats") << Builder([](QTextCursor &c) {
        QTextTableFormat tf;
        tf.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 25),
                                      QTextLength(QTextLength::PercentageLength, 75)});
        tf.setCellPadding(7.2);
        tf.setLeftMargin(7.2);
        tf.setAlignment(Qt::AlignHCenter);
        tf.setHeaderRowCount(1);
        tf.setBorder(0);
        QTextTable *t = c.insertTable(2, 2, tf);
        QTextTableCellFormat cf;
        cf.setLeftPadding(5);
        cf.setBackground(QColor(221, 221, 221));
        cf.setTopBorder(2);
        cf.setTopBorderStyle(QTextFrameFormat::BorderStyle_Dashed);
        cf.setTopBorderBrush(QColor(255, 0, 0));
        t->cellAt(0, 1).setFormat(cf);
    }) << QByteArrayList{"\\trowd\\trgaph108\\trleft0\\trqc\\trhdr"
                         "\\trspdl30\\trspdt30\\trspdb30\\trspdr30\\trspdfl3\\trspdft3\\trspdfb3\\trspdfr3"
                         "\\clpadt108\\clpadft3\\clpadb108\\clpadfb3\\cellx2160\r\n"
                         "\\clbrdrt\\brdrdash\\brdrw30\\brdrcf1\\clpadt108\\clpadft3\\clpadl75\\clpadfl3\\clpadb108\\clpadfb3"
                         "\\clcbpat2\\cellx8640",
                         "\\trowd\\trgaph108\\trleft0\\trqc\\trspdl30"};
    QTest::newRow("fixed column widths") << Builder([](QTextCursor &c) {
        QTextTableFormat tf;
        tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 96), QTextLength(QTextLength::FixedLength, 192)});
        tf.setCellPadding(0);
        c.insertTable(1, 2, tf);
    }) << QByteArrayList{"\\cellx1440\r\n", "\\cellx4320\r\n"};
    QTest::newRow("picture keeps its crop") << Builder([](QTextCursor &c) {
        c.document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("p")), testImage(4, 3));
        QTextImageFormat image;
        image.setName(QStringLiteral("p"));
        image.setWidth(40);
        image.setHeight(30);
        image.setProperty(rtf::PictureCropProperty, QVariant::fromValue(QList<int>{100, 0, 0, 50}));
        c.insertImage(image);
    }) << QByteArrayList{"\\picw4\\pich3\\picwgoal700\\pichgoal500\\piccropl100\\piccropb50"};
    QTest::newRow("an empty picture frame goes back as its shape") << Builder([](QTextCursor &c) {
        c.document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("p")), testImage(4, 3));
        QTextImageFormat image;
        image.setName(QStringLiteral("p"));
        image.setProperty(rtf::PictureShapeProperty, QByteArray("{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv }}}}"));
        c.insertText(QStringLiteral("a"));
        c.insertImage(image);
        c.insertText(QStringLiteral("b"));
    }) << QByteArrayList{"\r\n{{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv }}}}}\r\n\\plain\\f0\\fs18 b}"};
    // A scale stays one (the goal and the crop before it); an object's
    // picture goes back as the object's result.
    QTest::newRow("picture keeps its scale and its object") << Builder([](QTextCursor &c) {
        c.document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("p")), testImage(4, 3));
        QTextImageFormat image;
        image.setName(QStringLiteral("p"));
        image.setWidth(40);
        image.setHeight(30);
        image.setProperty(rtf::PictureCropProperty, QVariant::fromValue(QList<int>{100, 0, 0, 60}));
        image.setProperty(rtf::PictureScaleProperty, QSize(50, 200));
        image.setProperty(rtf::PictureObjectProperty, QByteArray("{\\object\\objemb{\\*\\objdata 0105}"));
        c.insertImage(image);
    }) << QByteArrayList{"{\\object\\objemb{\\*\\objdata 0105}{\\result{\\pict\\pngblip\\picw4\\pich3"
                         "\\picscalex50\\picscaley200\\picwgoal1400\\pichgoal255\\piccropl200\\piccropb30\r\n89504e47",
                         "ae426082}}}"};
}

void TstRtfWriter::structure()
{
    QFETCH(Builder, builder);
    QFETCH(QByteArrayList, present);
    QTextDocument doc;
    build(doc, builder);
    const QByteArray rtf = rtf::write(doc);
    for (const QByteArray &p : present)
        QVERIFY2(rtf.contains(p), (p + " missing in:\n" + rtf).constData());
    // The last paragraph is closed by the document's brace, not by \par.
    QVERIFY2(!rtf.trimmed().endsWith("\\par}"), rtf.constData());
}

// The format in effect at \par is what readers take for the paragraph mark
// (an empty paragraph's height): written where it is not the last run's, and
// read back as it was.
void TstRtfWriter::paragraphMarks_data()
{
    QTest::addColumn<Builder>("builder");
    QTest::addColumn<QByteArrayList>("present");

    const QTextCharFormat normal = charFormat([](QTextCharFormat &f) { f.setFontPointSize(10); });
    const QTextCharFormat big = charFormat([](QTextCharFormat &f) { f.setFontPointSize(20); });
    const QTextCharFormat bigBold = charFormat([](QTextCharFormat &f) {
        f.setFontPointSize(20);
        f.setFontWeight(QFont::Bold);
    });
    const QTextCharFormat raised = charFormat([](QTextCharFormat &f) {
        f.setFontPointSize(10);
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    });
    const QTextCharFormat link = charFormat([](QTextCharFormat &f) {
        f.setFontPointSize(12);
        f.setAnchor(true);
        f.setAnchorHref(QStringLiteral("#target"));
    });

    QTest::newRow("empty paragraph in a larger font") << Builder([=](QTextCursor &c) {
        c.insertText(QStringLiteral("small"), normal);
        c.insertBlock(QTextBlockFormat(), bigBold);
        c.insertBlock(QTextBlockFormat(), normal);
        c.insertText(QStringLiteral("after"), normal);
    }) << QByteArrayList{"\\fs40\\b\\par"};
    QTest::newRow("mark differs from the last run") << Builder([=](QTextCursor &c) {
        c.insertText(QStringLiteral("text"), normal);
        c.setBlockCharFormat(big);
        c.insertBlock(QTextBlockFormat(), normal);
        c.insertText(QStringLiteral("next"), normal);
    }) << QByteArrayList{"text\\plain\\f0\\fs40\\par"};
    QTest::newRow("mark as the last run: nothing more") << Builder([=](QTextCursor &c) {
        c.insertText(QStringLiteral("same"), big);
        c.setBlockCharFormat(big);
        c.insertBlock(QTextBlockFormat(), big);
        c.insertText(QStringLiteral("next"), big);
    }) << QByteArrayList{"same\\par"};
    QTest::newRow("list item") << Builder([=](QTextCursor &c) {
        c.createList(QTextListFormat::ListDisc);
        c.insertText(QStringLiteral("item"), normal);
        c.setBlockCharFormat(big);
        c.insertBlock(QTextBlockFormat(), normal);
        c.insertText(QStringLiteral("plain"), normal);
    }) << QByteArrayList{"item\\plain\\f0\\fs40\\ls1\\ilvl0\\par"};
    QTest::newRow("table cells' paragraphs") << Builder([=](QTextCursor &c) {
        QTextTable *t = c.insertTable(1, 2);
        QTextCursor first = t->cellAt(0, 0).firstCursorPosition();
        first.insertText(QStringLiteral("cell"), normal);
        first.insertBlock(QTextBlockFormat(), big);   // the cell's last paragraph, empty
        // A cell's first paragraph holds the cell's format as its mark's.
        QTextTableCellFormat middle;
        middle.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        t->cellAt(0, 1).setFormat(middle);
        QTextCursor second = t->cellAt(0, 1).firstCursorPosition();
        second.mergeBlockCharFormat(charFormat([](QTextCharFormat &f) { f.setFontPointSize(16); }));
    }) << QByteArrayList{"\\fs40\\intbl\\cell", "\\fs32\\intbl\\cell", "\\cellx4320\r\n\\clvertalc"};
    QTest::newRow("last paragraph of the document") << Builder([=](QTextCursor &c) {
        c.insertText(QStringLiteral("first"), normal);
        c.insertBlock(QTextBlockFormat(), big);
        c.insertText(QStringLiteral("end"), normal);
    }) << QByteArrayList{"end\\plain\\f0\\fs40}"};
    // A script shared by the last run and the mark ends after the \par.
    QTest::newRow("raised mark") << Builder([=](QTextCursor &c) {
        c.insertText(QStringLiteral("E=mc"), normal);
        c.insertText(QStringLiteral("2"), raised);
        c.setBlockCharFormat(raised);
        c.insertBlock(QTextBlockFormat(), normal);
        c.insertText(QStringLiteral("level"), normal);
    }) << QByteArrayList{"2\\par\\nosupersub\\pard"};
    QTest::newRow("mark inside a link") << Builder([=](QTextCursor &c) {
        c.insertText(QStringLiteral("see "), normal);
        c.insertText(QStringLiteral("line1"), link);
        c.setBlockCharFormat(link);
        c.insertBlock(QTextBlockFormat(), normal);
        c.insertText(QStringLiteral("line2"), link);
    }) << QByteArrayList{"line1\\par}}}\\pard"};
    QTest::newRow("empty paragraph inside a link") << Builder([=](QTextCursor &c) {
        c.insertText(QStringLiteral("a"), normal);
        c.insertBlock(QTextBlockFormat(), link);
        c.insertBlock(QTextBlockFormat(), normal);
        c.insertText(QStringLiteral("b"), normal);
    }) << QByteArrayList{"\\plain\\f0\\fs24{\\field{\\*\\fldinst{HYPERLINK \"#target\"}}{\\fldrslt{\\par}}}"};
}

void TstRtfWriter::paragraphMarks()
{
    QFETCH(Builder, builder);
    QFETCH(QByteArrayList, present);
    QTextDocument doc;
    build(doc, builder);
    const QByteArray rtf = rtf::write(doc);
    for (const QByteArray &p : present)
        QVERIFY2(rtf.contains(p), (p + " missing in:\n" + rtf).constData());

    QTextDocument back;
    QVERIFY(bool(rtf::read(rtf, back)));
    const QString actual = docdump::dump(back), expected = docdump::dump(doc);
    QVERIFY2(actual == expected, qPrintable(docdump::firstDifference(actual, expected)));
    QCOMPARE(rtf::write(back), rtf);
}

// A header kept as its RTF names its font and colour by the saved file's
// tables, whatever numbers the file it was read from gave them.
void TstRtfWriter::keptGroupsNameTheirFontsAndColours()
{
    QTextDocument doc;
    QVERIFY(rtf::read(QByteArray("{\\rtf1{\\fonttbl{\\f0 Times;}{\\f5 Arial;}}"
                                 "{\\colortbl;\\red0\\green0\\blue255;\\red255\\green0\\blue0;}"
                                 "{\\header \\f5\\cf2 H\\par}\\f0 body}"),
                      doc));
    const QString out = QString::fromLatin1(rtf::write(doc));
    const QRegularExpressionMatch font = QRegularExpression(QStringLiteral("\\{\\\\f(\\d+)[^;{}]* Arial;\\}")).match(out);
    QVERIFY2(font.hasMatch(), qPrintable(out));
    const qsizetype colours = out.indexOf(QStringLiteral("{\\colortbl;"));
    QVERIFY(colours >= 0);
    const QStringList table = out.mid(colours + 11, out.indexOf(QLatin1Char('}'), colours) - colours - 11).split(QLatin1Char(';'));
    const int red = int(table.indexOf(QStringLiteral("\\red255\\green0\\blue0"))) + 1;
    QVERIFY2(red > 0, qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("{\\header \\f%1\\cf%2 H\\par}").arg(font.captured(1)).arg(red)), qPrintable(out));
}

void TstRtfWriter::linesStayShort()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QString(3000, QChar(0x0416)));   // one long word of Ж
    c.insertBlock();
    c.insertText(QStringLiteral("слово и word ").repeated(400));
    c.insertBlock();
    c.insertText(QString(5000, QLatin1Char('x')));
    const QByteArray rtf = rtf::write(doc);
    for (const QByteArray &line : rtf.split('\n'))
        QVERIFY2(line.size() <= 300, line.left(80).constData());

    QTextDocument back;
    QVERIFY(bool(rtf::read(rtf, back)));
    QCOMPARE(back.toPlainText(), doc.toPlainText());
}

void TstRtfWriter::emptyDocument()
{
    QTextDocument doc;
    const QByteArray rtf = rtf::write(doc);
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251\\deff0"));
    QTextDocument back;
    back.setPlainText(QStringLiteral("old content"));
    QVERIFY(bool(rtf::read(rtf, back)));
    QCOMPARE(back.toPlainText(), QString());
    QCOMPARE(docdump::dump(back), docdump::dump(doc));
}

// A font is written in the symbol character set where it was read in it, and
// only there where it was read at all, whatever its name suggests.
void TstRtfWriter::symbolCharsetAsRead()
{
    QTextDocument doc;
    QVERIFY(bool(rtf::read(QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset222 SymbolMT;}{\\f1\\fcharset2 Zapf Dingbats;}"
                                      "{\\f2\\fcharset0 Arial;}}\\f0 a\\f1 b\\f2 c}"), doc)));
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    QTextCharFormat typed;
    typed.setFontFamilies({QStringLiteral("Wingdings")});
    c.insertText(QStringLiteral("d"), typed);
    const QByteArray rtf = rtf::write(doc);
    QVERIFY2(rtf.contains("\\fcharset2 Zapf Dingbats;"), rtf.constData());
    QVERIFY2(rtf.contains("\\fcharset2 Wingdings;"), rtf.constData());
    QVERIFY2(!rtf.contains("\\fcharset2 SymbolMT;") && rtf.contains("SymbolMT;"), rtf.constData());
    QVERIFY2(!rtf.contains("\\fcharset2 Arial;") && rtf.contains("Arial;"), rtf.constData());
}

void TstRtfWriter::tableLeadBlocks_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("expected");

    const Edit none = [](QTextDocument &) {};
    const QByteArray row = "\\trowd\\cellx1000\\pard\\intbl a\\cell\\row";
    const QByteArray nested = "\\trowd\\cellx5000\\pard\\intbl\\itap2 n\\nestcell{\\*\\nesttableprops\\trowd\\cellx4000\\nestrow}"
                              "{\\nonesttables\\par}\\pard\\intbl b\\cell\\row";
    // Qt's block in front of a table is written only where the file had a
    // paragraph there, or the user has made it one.
    QTest::newRow("table starts the document") << "{\\rtf1" + row + "}" << none << "trowd cell row";
    QTest::newRow("empty paragraph before it") << "{\\rtf1\\par" + row + "}" << none << "par trowd cell row";
    QTest::newRow("two empty paragraphs before it") << "{\\rtf1\\par\\par" + row + "}" << none << "par par trowd cell row";
    QTest::newRow("text typed in front of it") << "{\\rtf1" + row + "}" << Edit([](QTextDocument &doc) {
        QTextCursor(&doc).insertText(QStringLiteral("typed"));
    }) << "par trowd cell row";
    QTest::newRow("a new paragraph in front of it") << "{\\rtf1" + row + "}" << Edit([](QTextDocument &doc) {
        QTextCursor(&doc).insertBlock();
    }) << "par par trowd cell row";
    QTest::newRow("table starts a cell") << "{\\rtf1" + nested + "}" << none << "trowd nestcell trowd nestrow cell trowd row";
    QTest::newRow("empty paragraph before it in the cell")
        << "{\\rtf1\\trowd\\cellx5000\\pard\\intbl\\par" + nested.mid(nested.indexOf("\\pard")) + "}" << none
        << "trowd par nestcell trowd nestrow cell trowd row";
}

// A document read and saved: what goes in front of its tables.
void TstRtfWriter::tableLeadBlocks()
{
    QFETCH(QByteArray, rtf);
    QFETCH(Edit, edit);
    QFETCH(QString, expected);
    QTextDocument doc;
    QVERIFY(bool(rtf::read(rtf, doc)));
    edit(doc);
    const QByteArray saved = rtf::write(doc);
    QCOMPARE(marks(saved), expected);
    // Read again, the document has the shape it had.
    QTextDocument back;
    QVERIFY(bool(rtf::read(saved, back)));
    QCOMPARE(docdump::dump(back), docdump::dump(doc));
}

// A table whose columns' shares of the page add up to more than a row may
// be wide is narrowed to fit: past the farthest edge a reader takes, its last
// columns would run into one and lose their cells at each save.
void TstRtfWriter::tableWiderThanARow()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextTableFormat tf;
    tf.setColumnWidthConstraints(QList<QTextLength>(4, QTextLength(QTextLength::PercentageLength, 1000)));
    QTextTable *t = c.insertTable(1, 4, tf);
    for (int i = 0; i < 4; ++i)
        t->cellAt(0, i).firstCursorPosition().insertText(QString::number(i));
    const QByteArray rtf = rtf::write(doc);
    static const QRegularExpression cellx(QStringLiteral("\\\\cellx(-?\\d+)"));
    QList<int> edges;
    for (const QRegularExpressionMatch &m : cellx.globalMatch(QString::fromLatin1(rtf)))
        edges << m.captured(1).toInt();
    QCOMPARE(edges.size(), 4);
    for (int i = 0; i < edges.size(); ++i) {
        QVERIFY2(edges[i] <= rtf::TableGrid::MaxEdge, rtf.constData());
        QVERIFY2(i == 0 || edges[i] - edges[i - 1] > rtf::TableGrid::Tolerance, rtf.constData());
    }
    QTextDocument back;
    QVERIFY(bool(rtf::read(rtf, back)));
    QTextTable *read = QTextCursor(back.find(QStringLiteral("0"))).currentTable();
    QVERIFY(read);
    QCOMPARE(read->columns(), 4);
    QCOMPARE(read->cellAt(0, 3).firstCursorPosition().block().text(), QStringLiteral("3"));
}

QTEST_MAIN(TstRtfWriter)
// A picture read goes back as it came: the words of its group, its kind and
// its bytes, in the destination it came in; saved again, the same.
void TstRtfWriter::picturesAsRead_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QByteArrayList>("present");

    QImage red(6, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray jpeg, png;
    QBuffer jpegBuffer(&jpeg), pngBuffer(&png);
    jpegBuffer.open(QIODevice::WriteOnly);
    pngBuffer.open(QIODevice::WriteOnly);
    red.save(&jpegBuffer, "JPEG", 50);
    red.save(&pngBuffer, "PNG");
    const QByteArray jpegHex = jpeg.toHex().left(128), pngHex = png.toHex().left(128);
    QTest::newRow("jpeg with its words")
        << "{\\rtf1{\\pict\\picscalex80\\picscaley90\\piccropl30\\picw6\\pich4\\picwgoal900\\pichgoal600\\jpegblip\\bliptag-7{\\*\\blipuid 0a0b}\r\n"
            + jpeg.toHex() + "}}"
        << QByteArrayList{"{\\pict\\picscalex80\\picscaley90\\piccropl30\\picw6\\pich4\\picwgoal900\\pichgoal600\\jpegblip\\bliptag-7{\\*\\blipuid 0a0b}\r\n" + jpegHex};
    QTest::newRow("png given as binary goes as hex")
        << "{\\rtf1{\\pict\\pngblip\\picwgoal90\\pichgoal60\\bin" + QByteArray::number(png.size()) + " " + png + "}}"
        << QByteArrayList{"{\\pict\\pngblip\\picwgoal90\\pichgoal60\r\n" + pngHex};
    QTest::newRow("data without a blip word")
        << QByteArray("{\\rtf1{\\pict\\picw10\\pich10 0102030405}}") << QByteArrayList{"{\\pict\\picw10\\pich10\r\n0102030405}"};
    QTest::newRow("metafile and its stand-in go back as a pair")
        << "{\\rtf1{\\*\\shppict{\\pict\\pngblip\\picwgoal90\\pichgoal60 " + png.toHex() + "}}{\\nonshppict{\\pict\\wmetafile8 0100}}}"
        << QByteArrayList{"{\\*\\shppict{\\pict\\pngblip\\picwgoal90\\pichgoal60\r\n" + pngHex,
                          "}}{\\nonshppict{\\pict\\wmetafile8 0100}}"};
    QTest::newRow("a picture for older readers alone")
        << QByteArray("{\\rtf1{\\nonshppict{\\pict\\wmetafile8\\picw2540\\pich1270 0100090000}}}")
        << QByteArrayList{"{\\nonshppict{\\pict\\wmetafile8\\picw2540\\pich1270\r\n0100090000}}"};
    QTest::newRow("a shape's picture alone")
        << "{\\rtf1{\\*\\shppict{\\pict\\pngblip " + png.toHex() + "}}}" << QByteArrayList{"{\\*\\shppict{\\pict\\pngblip\r\n" + pngHex};
    QTest::newRow("a shape showing its picture stays the shape")
        << "{\\rtf1{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright900\\shpbottom600{\\sp{\\sn pib}{\\sv {\\pict\\pngblip "
            + png.toHex() + "}}}}{\\shprslt{\\pict\\wmetafile8 0100}}}}"
        << QByteArrayList{"{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright900\\shpbottom600{\\sp{\\sn pib}{\\sv {\\pict\\pngblip ",
                          "{\\shprslt{\\pict\\wmetafile8 0100}}}"};
    QTest::newRow("a shape in an object's result keeps the object")
        << "{\\rtf1{\\object\\objemb{\\*\\objdata 0105}{\\result{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv {\\pict\\pngblip "
            + png.toHex() + "}}}}}}}}"
        << QByteArrayList{"{\\object\\objemb{\\*\\objdata 0105}{\\result{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv {\\pict\\pngblip "};
    // Its text box read before its picture is the document's: the shape is not kept besides.
    QTest::newRow("a shape whose text box was read")
        << "{\\rtf1{\\shp{\\*\\shpinst{\\shptxt Box}{\\sp{\\sn pib}{\\sv {\\pict\\pngblip " + png.toHex() + "}}}}}}"
        << QByteArrayList{"Box", "{\\pict\\pngblip\r\n" + pngHex};
}

void TstRtfWriter::picturesAsRead()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QByteArrayList, present);
    QTextDocument doc;
    QVERIFY(bool(rtf::read(rtf, doc)));
    const QByteArray out = rtf::write(doc);
    for (const QByteArray &p : present)
        QVERIFY2(out.contains(p), (p + "\nmissing in:\n" + out).constData());
    QTextDocument back;
    QVERIFY(bool(rtf::read(out, back)));
    QCOMPARE(rtf::write(back), out);
}

// A positioned paragraph's frame words go back on it; a text box's shape
// goes back around its paragraphs, where they stand. A save of the save is
// the same bytes.
void TstRtfWriter::framesAndTextBoxes_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QByteArrayList>("present");   // in this order
    const QByteArray shape = "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright2000\\shpbottom500{\\sp{\\sn shapeType}{\\sv 202}}";
    const QByteArray result = "{\\shprslt{\\*\\do\\dptxbx{\\dptxbxtext one\\par}}}";
    QTest::newRow("each paragraph of a frame")
        << QByteArray("{\\rtf1\\pard\\phmrg\\posx100\\posy50\\absw3000 a\\par b\\par\\pard c}")
        << QByteArrayList{"\\phmrg\\posx100\\posy50\\absw3000", " a\\par", "\\phmrg\\posx100\\posy50\\absw3000", " b\\par",
                          "\\pard\\ql\\plain\\f0\\fs24 c"};
    QTest::newRow("a text box, its result and the text after it")
        << "{\\rtf1 " + shape + "{\\shptxt \\pard one\\par}}" + result + "}after}"
        << QByteArrayList{shape + "{\\shptxt", " one\\par}}" + result + "}", " after"};
    // The text before it in its paragraph and after it stay one paragraph.
    QTest::newRow("anchored in a paragraph's text")
        << "{\\rtf1 before" + shape + "{\\shptxt in\\par}}}after\\par}"
        << QByteArrayList{" before\r\n{" + shape + "{\\shptxt", " in\\par}}}}\r\n\\pard", " after\\par"};
    QTest::newRow("a last paragraph without \\par gets one")
        << "{\\rtf1 " + shape + "{\\shptxt one}}}after}" << QByteArrayList{shape + "{\\shptxt", " one\\par}}}", " after"};
    QTest::newRow("a drawing object's text box")
        << QByteArray("{\\rtf1{\\*\\do\\dptxbx{\\dptxbxtext\\pard in\\par}\\dpx10\\dpxsize300}y}")
        << QByteArrayList{"{\\*\\do\\dptxbx{\\dptxbxtext", " in\\par}\\dpx10\\dpxsize300}", " y"};
    QTest::newRow("in a table's cell")
        << "{\\rtf1\\trowd\\cellx2000\\cellx4000\\pard\\intbl " + shape + "{\\shptxt \\pard\\intbl C\\par}}}A\\cell B\\cell\\row\\pard z}"
        << QByteArrayList{shape + "{\\shptxt", " C\\par}}}", " A\\cell", " B\\cell"};
    // Shapes that show nothing: one object character each, which keeps them.
    QTest::newRow("a rectangle, its result a drawing object")
        << QByteArray("{\\rtf1 a{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 1}}}{\\shprslt{\\*\\do\\dprect\\dpx0}}}b}")
        << QByteArrayList{" a", "{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 1}}}{\\shprslt{\\*\\do\\dprect\\dpx0}}}", "b"};
    QTest::newRow("a group of shapes")
        << QByteArray("{\\rtf1 a{\\shpgrp{\\*\\shpinst{\\shp{\\*\\shpinst{\\shptxt in\\par}}}}}b}")
        << QByteArrayList{" a", "{\\shpgrp{\\*\\shpinst{\\shp{\\*\\shpinst{\\shptxt in\\par}}}}}", "b"};
    QTest::newRow("its fonts and colours in the saved tables")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0 "
                      "{\\shp{\\*\\shpinst{\\sp{\\sn lineColor}{\\sv 255}}{\\shptxt one\\par}}{\\shprslt\\f1\\cf1 old}}z}")
        << QByteArrayList{"{\\f1\\", " Courier New;}", "\\red255\\green0\\blue0;", "{\\shprslt\\f1\\cf1 old}}"};
}

void TstRtfWriter::framesAndTextBoxes()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QByteArrayList, present);
    QTextDocument doc;
    QVERIFY(bool(rtf::read(rtf, doc)));
    const QByteArray out = rtf::write(doc);
    qsizetype at = 0;
    for (const QByteArray &p : present) {
        const qsizetype found = out.indexOf(p, at);
        QVERIFY2(found >= 0, (p + "\nmissing (in order) in:\n" + out).constData());
        at = found + p.size();
    }
    QTextDocument back;
    QVERIFY(bool(rtf::read(out, back)));
    QCOMPARE(rtf::write(back), out);
}

// A picture made larger gets new goal words; its bytes and kind stay.
void TstRtfWriter::resizedPictureKeepsItsBytes()
{
    QTextDocument doc;
    QVERIFY(bool(rtf::read("{\\rtf1{\\pict\\wmetafile8\\picw2540\\pich1270\\picwgoal1440\\pichgoal720\\bliptag5 0100090000}}", doc)));
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    QTextImageFormat f = c.charFormat().toImageFormat();
    QVERIFY(f.isValid());
    f.setWidth(f.width() * 2);
    f.setHeight(f.height() * 2);
    c.setCharFormat(f);
    QVERIFY2(rtf::write(doc).contains("{\\pict\\wmetafile8\\picw2540\\pich1270\\picwgoal2880\\pichgoal1440\r\n0100090000}"),
             rtf::write(doc).constData());
}

#include "tst_rtfwriter.moc"
