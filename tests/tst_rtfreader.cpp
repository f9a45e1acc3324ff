// The RTF reader on small inline documents: text and code pages, character
// and paragraph formats, lists, tables, pictures, fields, and hostile input.
#include <QtTest>
#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include "docdump.h"
#include "rtf/kept.h"
#include "rtf/listlabels.h"
#include "rtf/picture.h"
#include "rtf/rtf.h"
#include "rtf/paraborders.h"
#include "rtf/fields.h"
#include "rtf/paraflow.h"
#include "testutil.h"

namespace {

QTextDocument *load(const QByteArray &rtf)
{
    auto *doc = new QTextDocument;
    const rtf::Result r = rtf::read(rtf, *doc);
    if (!r)
        qWarning() << "read failed:" << r.message;
    return doc;
}

// The character format at the first character of `needle`, as a short line.
QString charSignature(const QTextDocument &doc, const QString &needle)
{
    const QTextCursor found = doc.find(needle);
    if (found.isNull())
        return QStringLiteral("<not found>");
    QTextCursor c(const_cast<QTextDocument *>(&doc));
    c.setPosition(found.selectionStart() + 1);
    const QTextCharFormat f = c.charFormat();
    QStringList s;
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty())
        s << families.first();
    if (f.hasProperty(QTextFormat::FontPointSize))
        s << QString::number(f.fontPointSize()) + QStringLiteral("pt");
    if (f.fontWeight() >= QFont::Bold)
        s << QStringLiteral("b");
    if (f.fontItalic())
        s << QStringLiteral("i");
    if (f.underlineStyle() != QTextCharFormat::NoUnderline)
        s << QStringLiteral("u%1").arg(int(f.underlineStyle()));
    if (f.hasProperty(rtf::UnderlineKindProperty))
        s << QStringLiteral("kind%1").arg(f.intProperty(rtf::UnderlineKindProperty));
    if (f.fontStrikeOut())
        s << (f.boolProperty(rtf::DoubleStrikeProperty) ? QStringLiteral("s2") : QStringLiteral("s"));
    if (f.foreground().style() != Qt::NoBrush)
        s << QStringLiteral("fg") + f.foreground().color().name();
    if (f.background().style() != Qt::NoBrush)
        s << QStringLiteral("bg") + f.background().color().name();
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        s << QStringLiteral("sup");
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        s << QStringLiteral("sub");
    if (f.fontCapitalization() == QFont::AllUppercase)
        s << QStringLiteral("caps");
    if (f.fontCapitalization() == QFont::SmallCaps)
        s << QStringLiteral("scaps");
    if (f.isAnchor())
        s << QStringLiteral("href=") + f.anchorHref();
    return s.join(QLatin1Char(' '));
}

// The paragraph format of the block holding `needle`.
QString blockSignature(const QTextDocument &doc, const QString &needle)
{
    const QTextCursor found = doc.find(needle);
    if (found.isNull())
        return QStringLiteral("<not found>");
    const QTextBlockFormat f = found.block().blockFormat();
    QStringList s;
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    s << (a & Qt::AlignJustify ? QStringLiteral("justify")
          : a & Qt::AlignHCenter ? QStringLiteral("center")
          : a & Qt::AlignRight ? QStringLiteral("right")
                               : QStringLiteral("left"));
    auto length = [&](const char *name, qreal v) {
        if (v != 0)
            s << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(v);
    };
    length("li", f.leftMargin());
    length("ri", f.rightMargin());
    length("fi", f.textIndent());
    length("sb", f.topMargin());
    length("sa", f.bottomMargin());
    if (f.lineHeightType() != QTextBlockFormat::SingleHeight)
        s << QStringLiteral("lh%1=%2").arg(f.lineHeightType()).arg(f.lineHeight());
    for (const QTextOption::Tab &t : f.tabPositions())
        s << QStringLiteral("tab%1@%2").arg(t.type).arg(t.position);
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        s << QStringLiteral("pagebreak");
    if (f.background().style() != Qt::NoBrush)
        s << QStringLiteral("shade=") + f.background().color().name();
    const rtf::ParagraphBorders borders = rtf::paragraphBorders(f);
    for (int i = 0; i < 4; ++i) {
        const rtf::BorderSide &b = borders.sides[i];
        if (b.present)
            s << QStringLiteral("border-%1=%2:%3:%4:%5")
                     .arg(QLatin1Char("tlbr"[i])).arg(b.style).arg(b.width)
                     .arg(b.color.isValid() ? b.color.name() : QStringLiteral("auto")).arg(b.space);
    }
    return s.join(QLatin1Char(' '));
}

QByteArray hex(const QByteArray &bytes)
{
    return bytes.toHex();
}

QByteArray pngBytes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

QByteArray jpegBytes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return data;
}

QList<QTextImageFormat> images(const QTextDocument &doc)
{
    QList<QTextImageFormat> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                out << it.fragment().charFormat().toImageFormat();
    return out;
}

QList<QTextTable *> tables(QTextFrame *frame)
{
    QList<QTextTable *> out;
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *t = qobject_cast<QTextTable *>(child))
            out << t;
        out << tables(child);
    }
    return out;
}

} // namespace

class TstRtfReader : public QObject {
    Q_OBJECT
private slots:
    void text_data();
    void text();
    void charFormat_data();
    void charFormat();
    void textKindFonts_data();
    void textKindFonts();
    void blockFormat_data();
    void blockFormat();
    void pageBreaks_data();
    void pageBreaks();
    void oldStyleListsJoin();
    void listTableLists();
    void longListsStayLinear();
    void simpleTable();
    void rowWithoutIntbl();
    void lastCellOfALongTable();
    void nestedTables();
    void nestedTableGrid();
    void mergedCells();
    void cellVerticalAlignment();
    void cellPadding();
    void rowsDefinedAfterTheirCells();
    void cellSpacing_data();
    void cellSpacing();
    void cellBorders();
    void columnWidths_data();
    void columnWidths();
    void tableDepthIsBounded();
    void columnsAreBounded();
    void runsPerParagraphAreBounded();
    void pictures_data();
    void pictures();
    void pictureNamesAreOurs();
    void embeddedObjects_data();
    void frames_data();
    void frames();
    void textBoxes_data();
    void textBoxes();
    void sections();
    void embeddedObjects();
    void hyperlinks();
    void keptFields_data();
    void keptFields();
    void keptFieldInstructions();
    void formFieldShownSize_data();
    void formFieldShownSize();
    void linkTargets_data();
    void linkTargets();
    void hiddenText();
    void keptGroups_data();
    void keptGroups();
    void languagesKeepRunsApart();
    void marks_data();
    void marks();
    void notes_data();
    void notes();
    void paragraphMark_data();
    void paragraphMark();
    void hostile_data();
    void hostile();
    void undoAndModified();
    void cancelByProgress();
};

void TstRtfReader::text_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    // Code pages through \ansicpg, every one the corpus uses.
    // SYMBOL fields: the character where the result is empty (or missing),
    // the result where there is one; any other field keeps its empty result
    // as a mark that shows nothing.
    QTest::newRow("SYMBOL fields")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251 <{\\field{\\*\\fldinst SYMBOL 0x20AC \\\\u}{\\fldrslt }}"
                      "{\\field{\\*\\fldinst SYMBOL 192 \\\\f \"Arial\"}}{\\field{\\*\\fldinst SYMBOL 65}{\\fldrslt X}}"
                      "{\\field{\\*\\fldinst SYMBOL 0}{\\fldrslt }}{\\field{\\*\\fldinst SYMBOLS 65}{\\fldrslt }}"
                      "{\\field{\\*\\fldinst PAGE}{\\fldrslt }}{\\v{\\field{\\*\\fldinst SYMBOL 66}{\\fldrslt }}}>}")
        << QStringLiteral(u"<€АX\uFFFC\uFFFC\uFFFC>");
    // The page number is one object character where it stood; one in a
    // destination the reader does not know is none (the group is kept,
    // one object character that shows nothing, see keptHere).
    QTest::newRow("page number") << QByteArray("{\\rtf1 Page \\chpgn  of{\\*\\x\\chpgn}\\par}")
                                 << QStringLiteral(u"Page \uFFFC of\uFFFC\n");
    QTest::newRow("cp1250") << QByteArray("{\\rtf1\\ansi\\ansicpg1250 \\'8elu\\'9dou\\'e8k\\'fd}") << QStringLiteral(u"Žluťoučký");
    QTest::newRow("cp1251") << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}") << QStringLiteral(u"Привет");
    QTest::newRow("cp1252") << QByteArray("{\\rtf1\\ansi\\ansicpg1252 Gr\\'fc\\'dfe \\'80}") << QStringLiteral(u"Grüße €");
    QTest::newRow("cp1253") << QByteArray("{\\rtf1\\ansi\\ansicpg1253 \\'c1\\'eb\\'f6\\'e1}") << QStringLiteral(u"Αλφα");
    QTest::newRow("cp1254") << QByteArray("{\\rtf1\\ansi\\ansicpg1254 I\\'fe\\'fdk \\'f0}") << QStringLiteral(u"Işık ğ");
    QTest::newRow("cp1255") << QByteArray("{\\rtf1\\ansi\\ansicpg1255 \\'f9\\'ec\\'e5\\'ed}") << QStringLiteral(u"שלום");
    QTest::newRow("cp1256") << QByteArray("{\\rtf1\\ansi\\ansicpg1256 \\'d3\\'e1\\'c7\\'e3}") << QStringLiteral(u"سلام");
    QTest::newRow("cp1257") << QByteArray("{\\rtf1\\ansi\\ansicpg1257 \\'c0\\'feuolas}") << QStringLiteral(u"Ąžuolas");
    QTest::newRow("cp1258") << QByteArray("{\\rtf1\\ansi\\ansicpg1258 \\'d0\\'e0}") << QStringLiteral(u"Đà");
    QTest::newRow("cp874") << QByteArray("{\\rtf1\\ansi\\ansicpg874 \\'c0\\'d2\\'c9\\'d2}") << QStringLiteral(u"ภาษา");
    QTest::newRow("cp932") << QByteArray("{\\rtf1\\ansi\\ansicpg932 \\'93\\'fa\\'96\\'7b\\'8c\\'ea}") << QStringLiteral(u"日本語");
    QTest::newRow("cp936") << QByteArray("{\\rtf1\\ansi\\ansicpg936 \\'d6\\'d0\\'ce\\'c4}") << QStringLiteral(u"中文");
    QTest::newRow("cp949") << QByteArray("{\\rtf1\\ansi\\ansicpg949 \\'c7\\'d1\\'b1\\'b9\\'be\\'ee}") << QStringLiteral(u"한국어");
    QTest::newRow("cp950 raw trail byte") << QByteArray("{\\rtf1\\ansi\\ansicpg950 \\'a4\\'a4\\'a4\\'e5\\'a6r}") << QStringLiteral(u"中文字");
    QTest::newRow("cp437") << QByteArray("{\\rtf1\\ansi\\ansicpg437 \\'80\\'b3\\'b1}") << QStringLiteral(u"Ç│▒");
    QTest::newRow("cp10000") << QByteArray("{\\rtf1\\ansi\\ansicpg10000 Caf\\'8e\\'a5}") << QStringLiteral(u"Café•");
    QTest::newRow("cp10007") << QByteArray("{\\rtf1\\ansi\\ansicpg10007 \\'8c\\'ee\\'f1\\'ea\\'e2\\'e0}") << QStringLiteral(u"Москва");
    QTest::newRow("cp65001") << QByteArray("{\\rtf1\\ansi\\ansicpg65001 \\'d0\\'af \xd0\xaf}") << QStringLiteral(u"Я Я");
    QTest::newRow("\\mac default") << QByteArray("{\\rtf1\\mac \\'8e}") << QStringLiteral(u"é");
    QTest::newRow("\\pc default") << QByteArray("{\\rtf1\\pc \\'80}") << QStringLiteral(u"Ç");
    QTest::newRow("\\ansi default") << QByteArray("{\\rtf1\\ansi \\'e9}") << QStringLiteral(u"é");
    // The document's code page, wherever it is named, is that of the text
    // after it, in the groups around its word too.
    QTest::newRow("\\mac in a group") << QByteArray("{\\rtf1{\\mac}\\'8e{\\'8e}}") << QStringLiteral(u"éé");
    QTest::newRow("\\ansicpg in a group") << QByteArray("{\\rtf1 {{\\ansicpg1251}\\'c0}\\'c0}") << QStringLiteral(u"АА");
    QTest::newRow("raw 8-bit text") << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \xcf\xf0\xe8}") << QStringLiteral(u"При");
    // The font's \fcharset decides over \ansicpg.
    QTest::newRow("fcharset204 under 1252")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset204 Arial Cyr;}}"
                      "\\f1\\'cf\\'f0\\f0\\'cf}")
        << QStringLiteral(u"ПрÏ");
    QTest::newRow("fcharset scoped by group")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset161 G;}}\\f0\\'e1{\\f1\\'e1}\\'e1}")
        << QStringLiteral(u"áαá");
    QTest::newRow("fcharset1 means ansicpg")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset1 X;}}\\f0\\'c0}") << QStringLiteral(u"А");
    QTest::newRow("cpg beats fcharset")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0\\cpg1251 X;}}\\f0\\'c0}") << QStringLiteral(u"А");
    QTest::newRow("fcharset128 double-byte")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0\\'83\\'41\\'83\\\\}")
        << QStringLiteral(u"アソ");
    QTest::newRow("cp932 half-width katakana are single bytes")
        << QByteArray("{\\rtf1\\ansi\\ansicpg932 \\'ba\\'dd\\'c4\\'db\\'b0\\'d9 \\'b6\\'de\\'82\\'a0}")
        << QStringLiteral(u"ｺﾝﾄﾛｰﾙ ｶﾞあ");
    QTest::newRow("lead byte cut off by a control word")
        << QByteArray("{\\rtf1\\ansi\\ansicpg932 \\'93\\par x}") << QStringLiteral(u"\uFFFD\nx");
    QTest::newRow("symbol charset keeps bytes")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset2 Marlett;}}\\f0\\'b7a}") << QStringLiteral(u"·a");
    // Symbol and Wingdings (by name, whatever their character set) show the
    // characters they draw at the codes, given as bytes or as private use.
    QTest::newRow("Symbol's codes as what it draws")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset2 Symbol;}}\\f0\\'b7a\\u61543?\\'80}")
        << QStringLiteral(u"\u2022\u03B1\u03B3\u0080");
    QTest::newRow("Wingdings without its character set")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}{\\f1 Wingdings;}}\\f1 J\\'fc\\f0 J}") << QStringLiteral(u"\u263A\u2714J");

    // \u, \uc.
    QTest::newRow("\\u with fallback") << QByteArray("{\\rtf1 a\\u1071?b}") << QStringLiteral(u"aЯb");
    QTest::newRow("\\u negative") << QByteArray("{\\rtf1 \\u-3913?\\u-1?}") << QStringLiteral(u"\uF0B7\uFFFF");
    QTest::newRow("surrogate pair") << QByteArray("{\\rtf1 \\u-10179?\\u-8704?}") << QString::fromUcs4(U"\U0001F600");
    QTest::newRow("lone high surrogate") << QByteArray("{\\rtf1 \\u55357?x}") << QStringLiteral(u"\uFFFDx");
    QTest::newRow("lone low surrogate") << QByteArray("{\\rtf1 x\\u56832?}") << QStringLiteral(u"x\uFFFD");
    QTest::newRow("uc0") << QByteArray("{\\rtf1\\uc0 \\u1071 b}") << QStringLiteral(u"Яb");
    QTest::newRow("uc2 with hex fallback") << QByteArray("{\\rtf1\\uc2 \\u26085\\'93\\'fax}") << QStringLiteral(u"日x");
    QTest::newRow("fallback counts a control word as one")
        << QByteArray("{\\rtf1\\uc2 \\u1071\\emdash ?x}") << QStringLiteral(u"Яx");
    QTest::newRow("uc is per group")
        << QByteArray("{\\rtf1\\uc1 {\\uc3 \\u1071abcd}\\u1071ab}") << QStringLiteral(u"ЯdЯb");
    QTest::newRow("fallback ends with the group")
        << QByteArray("{\\rtf1\\uc4 {\\u1071ab}cd}") << QStringLiteral(u"Яcd");
    QTest::newRow("invalid hex in fallback") << QByteArray("{\\rtf1\nx\\u345\\'3?x\n\\par}") << QStringLiteral(u"xřx\n");

    // Special characters and breaks.
    QTest::newRow("specials")
        << QByteArray("{\\rtf1 \\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet\\~\\-\\_}")
        << QStringLiteral(u"—–‘’“”•\u00A0\u00AD\u2011");
    QTest::newRow("escaped characters") << QByteArray("{\\rtf1 \\\\\\{\\}}") << QStringLiteral(u"\\{}");
    QTest::newRow("line and tab") << QByteArray("{\\rtf1 a\\line b\\tab c}") << QStringLiteral(u"a\u2028b\tc");
    QTest::newRow("par and line ends") << QByteArray("{\\rtf1 a\\par\r\nb\\\r\nc}") << QStringLiteral(u"a\nb\nc");
    QTest::newRow("spaces after words") << QByteArray("{\\rtf1 \\b  two}") << QStringLiteral(u" two");

    // What is not shown.
    // Hidden text is kept as one object character per run (see hiddenText).
    QTest::newRow("hidden text") << QByteArray("{\\rtf1 a{\\v hidden}b\\v c\\v0 d}") << QStringLiteral(u"a\uFFFCb\uFFFCd");
    // A destination the reader does not know shows nothing: it is kept
    // where it stands, as one object character (see keptHere).
    QTest::newRow("unknown \\* destination") << QByteArray("{\\rtf1 a{\\*\\foo {nested} x}b}") << QStringLiteral(u"a\uFFFCb");
    QTest::newRow("\\* inside a group is noise")
        << QByteArray("{\\rtf1 a{\\i0\\*\\cs7\\b fox}{x\\*\\foo y} \\*\\bar z\\{\\*\\baz w{\r\n\\*\\qux v}}")
        << QStringLiteral(u"afoxxy z{w\uFFFC");
    QTest::newRow("unknown plain word") << QByteArray("{\\rtf1 a\\foo42 b}") << QStringLiteral(u"ab");
    QTest::newRow("a section ends its last paragraph") << QByteArray("{\\rtf1 a\\par\\sect b\\sect c}")
                                                   << QStringLiteral("a\nb\nc");
    // A section ends in an empty paragraph after its table only where it
    // holds nothing else (Qt's block in front of a table shows as "").
    QTest::newRow("a section ends with a table")
        << QByteArray("{\\rtf1 x\\par\\trowd\\cellx1000\\pard\\intbl a\\cell\\row\\pard\\sect b}") << QStringLiteral("x\na\nb");
    QTest::newRow("a section ends right after a table's last row")
        << QByteArray("{\\rtf1 x\\par\\trowd\\cellx1000\\pard\\intbl a\\cell\\row \\sect\\sectd\\pard b}") << QStringLiteral("x\na\nb");
    QTest::newRow("a section of a table alone")
        << QByteArray("{\\rtf1\\trowd\\cellx1000\\pard\\intbl a\\cell\\row\\pard\\sect b}") << QStringLiteral("\na\n\nb");
    QTest::newRow("a cell mark in no table") << QByteArray("{\\rtf1 a\\cell b\\cell}") << QStringLiteral("ab");
    QTest::newRow("a page break before a section's end")
        << QByteArray("{\\rtf1 x\\par\\page\\sect b}") << QStringLiteral("x\n\nb");
    QTest::newRow("info, header, footnote")
        << QByteArray("{\\rtf1{\\info{\\title T}}{\\header H}{\\footerl F}a{\\footnote N}b{\\*\\annotation A}}")
        << QStringLiteral(u"a\uFFFCb\uFFFC");
    QTest::newRow("stylesheet and tables") << QByteArray("{\\rtf1{\\stylesheet{\\s1 Heading;}}{\\colortbl;\\red1\\green2\\blue3;}x}")
                                            << QStringLiteral(u"x");
    QTest::newRow("list outside the list table")
        << QByteArray("{\\rtf1 a{\\list{\\listlevel{\\leveltext \\'02\\'00.;}}{\\listname L;}\\listid5}b}") << QStringLiteral(u"a\uFFFCb");
    QTest::newRow("pntext and listtext") << QByteArray("{\\rtf1{\\pntext 1.\\tab}{\\listtext \\'b7\\tab}x}") << QStringLiteral(u"x");
    QTest::newRow("bin payload skipped") << QByteArray("{\\rtf1 a{\\*\\shprslt\\bin6 }{\\par}b}") << QStringLiteral(u"ab");
    QTest::newRow("bin in the body") << QByteArray("{\\rtf1 a\\bin3 xyzb}") << QStringLiteral(u"ab");
    QTest::newRow("object shows its result")
        << QByteArray("{\\rtf1 a{\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 0102}{\\result r}}b}") << QStringLiteral(u"arb");
    QTest::newRow("text box read where it is anchored")
        << QByteArray("{\\rtf1 {\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt \\pard Box\\par}}"
                      "{\\shprslt{\\*\\do\\dptxbx{\\dptxbxtext Box\\par}}}}After"
                      "{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv {\\pict\\pngblip 00}}}{\\shptxt caption\\par}}}}")
        << QStringLiteral(u"Box\nAfter\uFFFC");
    QTest::newRow("a shape that shows nothing, a group of shapes: an object each")
        << QByteArray("{\\rtf1 a{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 1}}}{\\shprslt{\\*\\do\\dprect}}}b"
                      "{\\shpgrp{\\*\\shpinst{\\shp{\\*\\shpinst{\\shptxt in\\par}}}}}c}")
        << QStringLiteral(u"a\uFFFCb\uFFFCc");
    QTest::newRow("shape words in a picture's data are noise")
        << QByteArray("{\\rtf1 a{\\pict\\pngblip 00\\shp12 00\\do 00\\shpgrp 00}b}") << QStringLiteral(u"a\uFFFCb");
    QTest::newRow("upr reads ud") << QByteArray("{\\rtf1 {\\upr{ansi}{\\*\\ud{uni\\u1071?}}}}") << QStringLiteral(u"uniЯ");
    QTest::newRow("nonshppict") << QByteArray("{\\rtf1 a{\\nonshppict old}b}") << QStringLiteral(u"ab");
    QTest::newRow("nonesttables") << QByteArray("{\\rtf1 a{\\nonesttables x\\par}b}") << QStringLiteral(u"ab");
    QTest::newRow("field result") << QByteArray("{\\rtf1 {\\field{\\*\\fldinst DATE \\\\@ \"d\"}{\\fldrslt 1 May}}}") << QStringLiteral(u"1 May");
    QTest::newRow("after the document") << QByteArray("{\\rtf1 a}trailing{b}") << QStringLiteral(u"a");

    // Long body text is decoded in stretches of 64 KiB of input: an escape
    // cut by a stretch's end, line ends, NULs, broken escapes and groups
    // inside the text read as they do anywhere else.
    for (int shift = 0; shift < 4; ++shift) {
        const QByteArray head = "{\\rtf1\\ansi\\ansicpg1251 " + QByteArray(shift, 'a');
        QByteArray rtf = head;
        QString expected(shift, u'a');
        while (rtf.size() < 140000) {
            static const char chunk[] = "\\'e0\\'c1x\r\n\\'ff\0 ";
            rtf.append(chunk, sizeof chunk - 1);
            expected += QStringLiteral(u"аБxя ");
        }
        rtf += "\\'e\\'zz{\\'e2}\\'e3}";
        expected += QStringLiteral(u"вг");
        QTest::newRow(qPrintable(QStringLiteral("long escaped text, shifted %1").arg(shift))) << rtf << expected;
    }
}

// A run's language is no format Qt shows, but runs of two languages stay two
// (a save writes each with its own), runs of one are one; a style keeps its
// language and its paragraph flow, and gives the flow to its paragraphs.
void TstRtfReader::languagesKeepRunsApart()
{
    QTextDocument doc;
    QVERIFY(rtf::read("{\\rtf1{\\stylesheet{\\s1\\lang1049\\keepn Russian;}}"
                      "\\pard\\s1\\lang1049 a\\lang1033 b\\noproof\\noproof0 c\\langfe1041 d\\par}", doc));
    QStringList runs;
    for (QTextBlock::iterator it = doc.begin().begin(); !it.atEnd(); ++it)
        runs << it.fragment().text() + QLatin1Char('=') + it.fragment().charFormat().stringProperty(rtf::CharKeptWordsProperty);
    QCOMPARE(runs, (QStringList{"a=\\lang1049", "bc=\\lang1033", "d=\\lang1033\\langfe1041"}));
    const QVector<rtf::KeptStyle> styles = rtf::keptStyles(doc.rootFrame()->frameFormat().property(rtf::StyleSheetProperty));
    QCOMPARE(styles.size(), 1);
    QCOMPARE(styles[0].words, QByteArray("\\lang1049\\keepn"));
    QByteArray flow;
    rtf::flowWords(doc.begin().blockFormat().intProperty(rtf::ParagraphFlowProperty), 0, flow);
    QCOMPARE(flow, QByteArray("\\keepn"));
}

// A mark that shows nothing is one object character where it stood, in the
// format of the text around it, that keeps its group (made portable); a
// destination word that does not open its group makes none.
void TstRtfReader::marks_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("runs");   // each run: its text, or [the mark's group] and " b" where bold
    QTest::newRow("a bookmark's start and end, in the formats around")
        << QByteArray("{\\rtf1 a{\\*\\bkmkstart R}b{\\b c{\\*\\bkmkend R}}d\\par}")
        << QStringList{"a", "[{\\*\\bkmkstart R}]", "b", "c b", "[{\\*\\bkmkend R}] b", "d"};
    QTest::newRow("an annotation's range, a protected range, a list tag")
        << QByteArray("{\\rtf1{\\*\\atrfstart 7}a{\\*\\atrfend 7}{\\*\\protstart FF}b{\\*\\protend FF}{\\*\\listtag0}\\par}")
        << QStringList{"[{\\*\\atrfstart 7}]", "a", "[{\\*\\atrfend 7}]", "[{\\*\\protstart FF}]", "b",
                       "[{\\*\\protend FF}]", "[{\\*\\listtag0}]"};
    QTest::newRow("a name in the file's code page, as Unicode")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251 {\\*\\bkmkstart \\'e0}x\\par}")
        << QStringList{"[{\\*\\bkmkstart \\u1072?}]", "x"};
    QTest::newRow("the current date and time") << QByteArray("{\\rtf1 a\\chdate{\\b\\chtime}\\par}")
                                               << QStringList{"a", "[{\\chdate}]", "[{\\chtime}] b"};
    QTest::newRow("a bookmark word that does not open its group")
        << QByteArray("{\\rtf1 a{x\\bkmkstart R}b\\par}") << QStringList{"axb"};
}

void TstRtfReader::marks()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, runs);
    QTextDocument doc;
    QVERIFY(rtf::read(rtf, doc));
    QStringList got;
    for (QTextBlock::iterator it = doc.begin().begin(); !it.atEnd(); ++it) {
        const QTextCharFormat f = it.fragment().charFormat();
        const QString bold = f.fontWeight() >= QFont::Bold ? QStringLiteral(" b") : QString();
        if (f.objectType() == rtf::MarkObject) {
            for (int i = 0; i < it.fragment().length(); ++i)
                got << QLatin1Char('[') + QString::fromLatin1(f.property(rtf::MarkRtfProperty).toByteArray()) + QLatin1Char(']') + bold;
        } else {
            got << it.fragment().text() + bold;
        }
    }
    QCOMPARE(got, runs);
}

// What the document cannot show is kept as its RTF, on the root frame.
void TstRtfReader::keptGroups_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<int>("property");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray info = "{\\info{\\title T}{\\author \\u1048?}}";
    QTest::newRow("info") << "{\\rtf1" + info + "x}" << int(rtf::DocumentGroupsProperty) << info;
    // Before the first paragraph every setting the reader takes no meaning
    // from, once each, in the order read; after it the page set-up words
    // and the document's own (\\deftab, \\viewscale ...) not kept yet, and
    // nothing else; a later section's are its own.
    QTest::newRow("the document's settings, once each, in order")
        << QByteArray("{\\rtf1\\viewkind4\\paperw11906\\paperh16838\\deftab709\\margl1417\\viewkind1\\landscape\\sectd"
                      "\\pgwsxn11906\\pard\\newword3 x\\margl1\\margr9\\deftab1\\viewscale5\\sect\\pgwsxn5\\margt7 y}")
        << int(rtf::PageSetupProperty)
        << QByteArray("\\viewkind4\\paperw11906\\paperh16838\\deftab709\\margl1417\\landscape\\sectd\\pgwsxn11906\\margr9"
                      "\\viewscale5");
    // Word writes {\\mmathPr ...} without \\*: its words are the group's,
    // which other readers take for a destination.
    QTest::newRow("the words of a group inside the document's are no settings")
        << QByteArray("{\\rtf1\\viewkind4{\\mmathPr\\mmathFont34}{\\unknownword3}\\deftab709 x}") << int(rtf::PageSetupProperty)
        << QByteArray("\\viewkind4\\deftab709");
    QTest::newRow("a setting naming a font, by the font's name")
        << QByteArray("{\\rtf1\\stshfdbch3\\adeff9{\\fonttbl{\\f3 MS Mincho;}}\\deflang1049 x}") << int(rtf::PageSetupProperty)
        << "\\stshfdbch" + QByteArray::number(rtf::keptFontParam(QStringLiteral("MS Mincho"))) + "\\deflang1049";
    QTest::newRow("the numbering of the notes")
        << QByteArray("{\\rtf1\\fet2\\ftnstart3\\ftnnalc\\aftnnruc\\aftnstart2 x{\\footnote\\ftnalt y}}")
        << int(rtf::PageSetupProperty) << QByteArray("\\fet2\\ftnstart3\\ftnnalc\\aftnnruc\\aftnstart2");
    QTest::newRow("headers and footers, one of each kind")
        << QByteArray("{\\rtf1{\\header \\pard H\\par}{\\footerl {\\b F}}x\\sect{\\header later}y}")
        << int(rtf::HeaderFooterProperty) << QByteArray("{\\header \\pard H\\par}{\\footerl {\\b F}}");
    QTest::newRow("a double-byte header kept as characters")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}{\\header \\f0\\'83\\'5d\\'83\\'8b\\'82\\'cc}x}")
        << int(rtf::HeaderFooterProperty)
        << "{\\header \\f" + QByteArray::number(rtf::keptFontParam(QStringLiteral("MS Mincho"))) + "\\u12478?\\u12523?\\u12398?}";
    // The saved file has tables of its own: a colour is kept as its value,
    // a list and a style the file does not define go.
    const QByteArray red = QByteArray::number(rtf::keptColourParam(0xff0000));
    QTest::newRow("a header's references to the file's tables")
        << QByteArray("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}{\\header \\pard\\s2\\ls1\\trowd\\clcbpat1\\clbrdrt\\brdrs\\brdrcf1"
                      "\\cellx900\\pard\\intbl\\cbpat1\\cf1 H\\cell\\row}x}")
        << int(rtf::HeaderFooterProperty)
        << "{\\header \\pard\\trowd\\clcbpat" + red + "\\clbrdrt\\brdrs\\brdrcf" + red + "\\cellx900\\pard\\intbl\\cbpat" + red
               + "\\cf" + red + " H\\cell\\row}";
    QTest::newRow("inside a skipped group nothing is kept")
        << QByteArray("{\\rtf1{\\*\\pgdsctbl{\\header H}\\paperw5}x}") << int(rtf::HeaderFooterProperty) << QByteArray();
    QTest::newRow("a group cut off by the end is not kept")
        << QByteArray("{\\rtf1 x{\\header H") << int(rtf::HeaderFooterProperty) << QByteArray();
    // A kept destination counts where it opens its group (after a \\* that does),
    // nowhere else: the text before it is the body's.
    QTest::newRow("info after text in its group is not kept")
        << QByteArray("{\\rtf1{\\b Body \\info{\\title T}}x}") << int(rtf::DocumentGroupsProperty) << QByteArray();
    QTest::newRow("a header after a word in its group is not kept")
        << QByteArray("{\\rtf1{\\b\\header H}x}") << int(rtf::HeaderFooterProperty) << QByteArray();
    QTest::newRow("info after a star of its own is kept")
        << QByteArray("{\\rtf1{\\*\\info{\\title T}}x}") << int(rtf::DocumentGroupsProperty) << QByteArray("{\\*\\info{\\title T}}");
}

void TstRtfReader::keptGroups()
{
    QFETCH(QByteArray, rtf);
    QFETCH(int, property);
    QFETCH(QByteArray, expected);
    QTextDocument doc;
    QVERIFY(rtf::read(rtf, doc));
    QCOMPARE(doc.rootFrame()->frameFormat().property(property).toByteArray(), expected);
    // The next document read into the same one keeps nothing of it.
    QVERIFY(rtf::read("{\\rtf1 plain}", doc));
    QVERIFY(!doc.rootFrame()->frameFormat().hasProperty(property));
}

// Each section after the first begins at its first paragraph (a table's
// first cell's), which keeps the section's own headers and footers; a save
// writes the breaks there.
void TstRtfReader::sections()
{
    const QByteArray rtf = "{\\rtf1{\\header A}x\\par\\sect\\sectd{\\header B}{\\footer C}y\\par z\\par\\sect w\\par"
                           "\\sect\\trowd\\cellx1000\\intbl t\\cell\\row\\pard v\\par}";
    const auto sectionsOf = [](const QTextDocument &doc) {
        QStringList out;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            out << b.text() + QLatin1Char('=') + QString::number(b.blockFormat().intProperty(rtf::SectionProperty))
                    + QString::fromLatin1(b.blockFormat().property(rtf::SectionRtfProperty).toByteArray());
        return out;
    };
    const QStringList expected{"x=0", "y=1\\sectd{\\header B}{\\footer C}", "z=0", "w=2\\sectd", "t=3\\sectd", "v=0", "=0"};
    QTextDocument doc;
    QVERIFY(bool(rtf::read(rtf, doc)));
    QCOMPARE(sectionsOf(doc), expected);
    QCOMPARE(doc.rootFrame()->frameFormat().property(rtf::HeaderFooterProperty).toByteArray(), QByteArray("{\\header A}"));
    const QByteArray written = rtf::write(doc);
    QCOMPARE(written.count("\\sect"), 6);   // three breaks, three \sectd
    QVERIFY(written.contains("\\sect\\sectd{\\header B}{\\footer C}\\pard"));
    QTextDocument back;
    QVERIFY(bool(rtf::read(written, back)));
    QCOMPARE(sectionsOf(back), expected);
}

// A note is one object character where its reference was, holding its RTF
// (the automatic reference included) and its text.
void TstRtfReader::notes_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("noteRtf");
    QTest::addColumn<QString>("noteText");

    const QByteArray fonts = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Cyr;}}";
    QTest::newRow("LibreOffice's footnote") << fonts + "a{\\super \\chftn{\\*\\footnote \\chftn\\pard\\plain N\\par}} b}"
                                         << QStringLiteral("a\uFFFC b")
                                         << QByteArray("{\\super\\chftn}{\\*\\footnote \\chftn\\pard\\plain N\\par}")
                                         << QStringLiteral("N");
    // Kept as it reads in any document: its bytes as characters, its font
    // by its name, not by this document's font table.
    const QByteArray cyr = "\\f" + QByteArray::number(rtf::keptFontParam(QStringLiteral("Cyr")));
    QTest::newRow("endnote, bytes in its font's code page")
        << fonts + "a{\\super\\chftn}{\\footnote\\ftnalt \\chftn{\\b\\f1\\'c0\\'e1 \\b0\\f1 x}}b}" << QStringLiteral("a\uFFFCb")
        << "{\\super\\chftn}{\\footnote\\ftnalt \\chftn{\\b" + cyr + "\\u1040?\\u1073? \\b0" + cyr + " x}}" << QStringLiteral("Аб x");
    QTest::newRow("fallbacks after \\u stay as they are")
        << fonts + "a{\\footnote\\uc1\\u1040\\'c0 \\uc0\\u1041 ok}}" << QStringLiteral("a\uFFFC")
        << QByteArray("{\\footnote\\uc1\\u1040\\'c0 \\uc0\\u1041 ok}") << QStringLiteral("А Бok");
    QTest::newRow("footnote with a mark of its own") << fonts + "a*{\\footnote * N}}" << QStringLiteral("a*\uFFFC")
                                                  << QByteArray("{\\footnote * N}") << QStringLiteral("* N");
    QTest::newRow("annotation with its author")
        << fonts + "a{\\*\\atnid M}{\\*\\atnauthor Mary}\\chatn{\\*\\annotation{\\*\\atndate 1}\\pard Not so.}b}"
        << QStringLiteral("a\uFFFCb")
        << QByteArray("{\\*\\atnid M}{\\*\\atnauthor Mary}\\chatn{\\*\\annotation{\\*\\atndate 1}\\pard Not so.}")
        << QStringLiteral("Not so.");
    QTest::newRow("footnote in a table cell") << fonts + "\\trowd\\cellx1000\\pard\\intbl a{\\footnote N}\\cell\\row}"
                                           << QStringLiteral("\na\uFFFC\n") << QByteArray("{\\footnote N}") << QStringLiteral("N");
}

void TstRtfReader::notes()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QFETCH(QByteArray, noteRtf);
    QFETCH(QString, noteText);
    QTextDocument doc;
    QVERIFY(rtf::read(rtf, doc));
    QCOMPARE(doc.toPlainText(), text);
    const int at = int(text.indexOf(QChar::ObjectReplacementCharacter));
    QTextCursor c(&doc);
    c.setPosition(at + 1);
    QCOMPARE(c.charFormat().objectType(), int(rtf::NoteObject));
    QCOMPARE(c.charFormat().property(rtf::NoteRtfProperty).toByteArray(), noteRtf);
    QCOMPARE(c.charFormat().stringProperty(rtf::NoteTextProperty), noteText);
    // Written back where it stood, its fonts and colours in the saved
    // file's tables: read again, it is the note it was.
    QTextDocument again;
    QVERIFY(rtf::read(rtf::write(doc), again));
    QTextCursor d(&again);
    d.setPosition(at + 1);
    QCOMPARE(d.charFormat().objectType(), int(rtf::NoteObject));
    QCOMPARE(d.charFormat().property(rtf::NoteRtfProperty).toByteArray(), noteRtf);
}

// A paragraph's mark has the format in effect where the paragraph ends: it
// sets an empty paragraph's height.
void TstRtfReader::paragraphMark_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QList<qreal>>("sizes");   // each block's mark

    QTest::newRow("format at the mark, not at the start")
        << QByteArray("{\\rtf1\\fs40 text\\fs20\\par\\fs30\\par\\plain\\fs16 x}") << QList<qreal>{10, 15, 8};
    QTest::newRow("in table cells")
        << QByteArray("{\\rtf1\\trowd\\cellx1000\\cellx2000\\pard\\intbl\\fs40 a\\fs20\\cell\\fs30\\cell\\row\\pard\\fs16}")
        << QList<qreal>{12, 10, 15, 8};
}

void TstRtfReader::paragraphMark()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QList<qreal>, sizes);
    QTextDocument doc;
    QVERIFY(rtf::read(rtf, doc));
    QList<qreal> marks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        marks << (b.charFormat().fontPointSize() > 0 ? b.charFormat().fontPointSize() : 12);
    QCOMPARE(marks, sizes);
}

void TstRtfReader::text()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QScopedPointer<QTextDocument> doc(load(rtf));
    QCOMPARE(testutil::documentText(*doc), expected);
}

void TstRtfReader::charFormat_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QString>("expected");

    const QByteArray head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
                            "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";
    QTest::newRow("defaults") << head + "x}" << "x" << "Arial 12pt";
    QTest::newRow("font and size") << head + "\\f1\\fs28 x}" << "x" << "Times New Roman 14pt";
    QTest::newRow("bold italic") << head + "\\b\\i x}" << "x" << "Arial 12pt b i";
    QTest::newRow("b0 ends bold") << head + "\\b y\\b0 x}" << "x" << "Arial 12pt";
    QTest::newRow("underline") << head + "\\ul x}" << "x" << "Arial 12pt u1";
    QTest::newRow("ulnone") << head + "\\ul y\\ulnone x}" << "x" << "Arial 12pt";
    // A SYMBOL field with no result shows its character in the field's font
    // and size (Wingdings' candle, which Unicode lacks); what a symbol font
    // draws that Unicode has, as that character, in the text's.
    QTest::newRow("SYMBOL field, font and size")
        << head + "\\fs24 a{\\field{\\*\\fldinst SYMBOL 39 \\\\f \"Wingdings\" \\\\s 10}{\\fldrslt\\f1}}b}" << "'"
        << "Wingdings 10pt";
    QTest::newRow("SYMBOL field, a Wingdings smiling face")
        << head + "a{\\field{\\*\\fldinst SYMBOL 74 \\\\f \"Wingdings\"}{\\fldrslt }}b}" << QStringLiteral(u"\u263A")
        << "Arial 12pt";
    QTest::newRow("SYMBOL field, a symbol font's bullet")
        << head + "\\b a{\\field{\\*\\fldinst{SYMBOL 183 \\\\f \"Symbol\"}}{\\fldrslt }}b}" << QStringLiteral(u"\u2022")
        << "Arial 12pt b";
    QTest::newRow("dotted") << head + "\\uld x}" << "x" << "Arial 12pt u3";
    QTest::newRow("wave") << head + "\\ulwave x}" << "x" << "Arial 12pt u6";
    QTest::newRow("strike") << head + "\\strike x}" << "x" << "Arial 12pt s";
    // Lines Qt draws as others keep what they were.
    QTest::newRow("double underline") << head + "\\uldb x}" << "x" << "Arial 12pt u1 kind1";
    QTest::newRow("double wave") << head + "\\ululdbwave x}" << "x" << "Arial 12pt u6 kind2";
    QTest::newRow("long dashes") << head + "\\ulldash x}" << "x" << "Arial 12pt u2 kind3";
    QTest::newRow("thick long dashes") << head + "\\ulthldash x}" << "x" << "Arial 12pt u2 kind9";
    QTest::newRow("thick dot dash") << head + "\\ulthdashd x}" << "x" << "Arial 12pt u4 kind7";
    QTest::newRow("thick dot dot dash") << head + "\\ulthdashdd x}" << "x" << "Arial 12pt u5 kind8";
    QTest::newRow("thick") << head + "\\ulth x}" << "x" << "Arial 12pt u1 kind4";
    QTest::newRow("thick dotted") << head + "\\ulthd x}" << "x" << "Arial 12pt u3 kind5";
    QTest::newRow("thick dashes") << head + "\\ulthdash x}" << "x" << "Arial 12pt u2 kind6";
    QTest::newRow("heavy wave") << head + "\\ulhwave x}" << "x" << "Arial 12pt u6 kind10";
    QTest::newRow("words only") << head + "\\ulw x}" << "x" << "Arial 12pt u1 kind11";
    QTest::newRow("ul after uldb") << head + "\\uldb y\\ul x}" << "x" << "Arial 12pt u1";
    QTest::newRow("double strike") << head + "\\striked1 x}" << "x" << "Arial 12pt s2";
    QTest::newRow("striked0") << head + "\\striked1 y\\striked0 x}" << "x" << "Arial 12pt";
    QTest::newRow("colour") << head + "\\cf1 x}" << "x" << "Arial 12pt fg#ff0000";
    QTest::newRow("highlight") << head + "\\highlight2 x}" << "x" << "Arial 12pt bg#0000ff";
    QTest::newRow("cb") << head + "\\cb1 x}" << "x" << "Arial 12pt bg#ff0000";
    QTest::newRow("auto colour") << head + "\\cf0 x}" << "x" << "Arial 12pt";
    QTest::newRow("colour index past the table") << head + "\\cf99999 x}" << "x" << "Arial 12pt";
    QTest::newRow("super") << head + "\\super x}" << "x" << "Arial 12pt sup";
    QTest::newRow("sub") << head + "\\sub x}" << "x" << "Arial 12pt sub";
    QTest::newRow("nosupersub") << head + "\\sub y\\nosupersub x}" << "x" << "Arial 12pt";
    QTest::newRow("caps") << head + "\\caps x}" << "x" << "Arial 12pt caps";
    QTest::newRow("small caps") << head + "\\scaps x}" << "x" << "Arial 12pt scaps";
    // All caps and small caps are switches of their own; all caps shows where both are on.
    QTest::newRow("caps0 leaves small caps") << head + "\\scaps\\caps0 x}" << "x" << "Arial 12pt scaps";
    QTest::newRow("scaps0 leaves all caps") << head + "\\caps\\scaps0 x}" << "x" << "Arial 12pt caps";
    QTest::newRow("all caps over small caps") << head + "\\caps\\scaps x}" << "x" << "Arial 12pt caps";
    QTest::newRow("small caps after caps0") << head + "\\scaps\\caps y\\caps0 x}" << "x" << "Arial 12pt scaps";
    QTest::newRow("group restores") << head + "{\\b\\cf1 y}x}" << "x" << "Arial 12pt";
    QTest::newRow("plain resets") << head + "\\b\\i\\f1\\fs40 y\\plain x}" << "x" << "Arial 12pt";
    QTest::newRow("unknown font") << head + "\\f7 x}" << "x" << "12pt";
    QTest::newRow("size bounded") << head + "\\fs99999999 x}" << "x" << "Arial 1638pt";
    QTest::newRow("font name in its code page")
        << QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset204 \\'c0\\'f0\\'e8\\'e0\\'eb;}}x}") << "x" << QStringLiteral(u"Ариал 12pt");
    // \\uN in a name is its character (its fallback skipped), whatever the
    // font's page; the bytes around it are in that page.
    QTest::newRow("font name as \\u")
        << QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset204 \\u26126?\\u26397?;}}x}") << "x" << QStringLiteral(u"明朝 12pt");
    QTest::newRow("font name's bytes around \\u")
        << QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset204 \\'c0\\u1488\\'3f\\'c1;}}x}") << "x"
        << QStringLiteral(u"А\u05d0Б 12pt");
    QTest::newRow("font name's \\uc2 fallback")
        << QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\uc2 A\\u1488\\'3f;B;}}x}") << "x" << QStringLiteral(u"A\u05d0B 12pt");
    QTest::newRow("font name ends at a \\u semicolon")
        << QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial\\u59?Bold;}}x}") << "x" << QStringLiteral(u"Arial 12pt");
    // Without \\deff the document has no default font: text before any \\f
    // names none, and \\plain returns to none.
    QTest::newRow("no default font") << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}x}") << "x" << "12pt";
    QTest::newRow("text before the font table") << QByteArray("{\\rtf1\\ansi\\deff0 x{\\fonttbl{\\f0 Arial;}}y}") << "x" << "12pt";
    QTest::newRow("text after the font table") << QByteArray("{\\rtf1\\ansi\\deff0 x{\\fonttbl{\\f0 Arial;}}y}") << "y" << "Arial 12pt";
    QTest::newRow("text before deff") << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}x\\deff0 y}") << "x" << "12pt";
    QTest::newRow("text after deff") << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}x\\deff0 y}") << "y" << "Arial 12pt";
    QTest::newRow("no default font after plain")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times;}}\\f1 y\\plain x}") << "x" << "12pt";
    QTest::newRow("font classification and other name are no part of the name")
        << QByteArray("{\\rtf1\\deff0{\\fonttbl{\\f0{\\panose 02020603050405020304}Times{\\falt Tms};}}x}") << "x" << "Times 12pt";
    QTest::newRow("font entries without groups")
        << QByteArray("{\\rtf1{\\fonttbl\\f0\\fnil Alpha;\\f1\\fnil Beta;}\\f1 x}") << "x" << "Beta 12pt";
}

void TstRtfReader::charFormat()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, needle);
    QFETCH(QString, expected);
    QScopedPointer<QTextDocument> doc(load(rtf));
    QCOMPARE(charSignature(*doc, needle), expected);
}

void TstRtfReader::textKindFonts_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("families");

    // f1 single-byte, f2 a Japanese font in code page 932.
    const QByteArray head = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset0 Century;}"
                            "{\\f2\\fcharset128 MS Mincho;}{\\f3\\fcharset0 Lucida;}}"
                            "{\\stylesheet{\\s1 \\hich\\af1\\dbch\\af2\\loch\\f1 Japanese;}}";
    QTest::newRow("double-byte run") << head + "\\loch\\af1\\hich\\af1\\dbch\\f2 \\'82\\'b1}" << QStringLiteral(u"こ")
                                     << "Century+MS Mincho";
    QTest::newRow("single-byte run") << head + "\\hich\\af1\\dbch\\af2\\loch\\f1 Hi}" << "Hi" << "Century+MS Mincho";
    QTest::newRow("the last single-byte kind named") << head + "\\loch\\af2\\hich\\af3\\dbch\\f2 \\'82\\'b1}"
                                                     << QStringLiteral(u"こ") << "Lucida+MS Mincho";
    QTest::newRow("dbch font alone") << head + "\\dbch\\f2 \\'82\\'b1}" << QStringLiteral(u"こ") << "Arial+MS Mincho";
    QTest::newRow("one font for both") << head + "\\loch\\af2\\dbch\\f2 \\'82\\'b1}" << QStringLiteral(u"こ") << "MS Mincho";
    QTest::newRow("no Far-East font for double-byte text") << head + "\\hich\\af3\\dbch\\af1\\loch\\f3 Hi}" << "Hi" << "Lucida";
    QTest::newRow("not the style's fonts") << head + "\\plain\\s1 Hi}" << "Hi" << "Arial";
    QTest::newRow("right-to-left font not shown") << head + "\\rtlch\\af3\\ltrch\\af3 Hi}" << "Hi" << "Arial";
    QTest::newRow("plain forgets it") << head + "\\dbch\\f2 \\'82\\'b1\\plain\\f1 Hi}" << QStringLiteral(u"こHi")
                                      << "Century";
    QTest::newRow("f after plain is single-byte") << head + "\\dbch\\plain\\f1 Hi}" << "Hi" << "Century";
}

// \loch, \hich and \dbch with \af: the single-byte text's font first, the
// double-byte text's second; bytes in the code page of the kind of text.
void TstRtfReader::textKindFonts()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QFETCH(QString, families);
    QScopedPointer<QTextDocument> doc(load(body));
    QCOMPARE(doc->toPlainText(), text);
    QTextCursor c(doc.data());
    c.setPosition(doc->characterCount() - 1);
    QCOMPARE(c.charFormat().fontFamilies().toStringList().join(QLatin1Char('+')), families);
}

void TstRtfReader::blockFormat_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QByteArray("{\\rtf1 x\\par}") << "left";
    QTest::newRow("right") << QByteArray("{\\rtf1\\qr x\\par}") << "right";
    QTest::newRow("centre") << QByteArray("{\\rtf1\\qc x\\par}") << "center";
    QTest::newRow("justify") << QByteArray("{\\rtf1\\qj x\\par}") << "justify";
    QTest::newRow("pard resets") << QByteArray("{\\rtf1\\qc\\li720 y\\par\\pard x\\par}") << "left";
    QTest::newRow("indents") << QByteArray("{\\rtf1\\li720\\ri360\\fi-240 x\\par}") << "left li=48 ri=24 fi=-16";
    QTest::newRow("spacing") << QByteArray("{\\rtf1\\sb120\\sa60 x\\par}") << "left sb=8 sa=4";
    QTest::newRow("line spacing multiple") << QByteArray("{\\rtf1\\sl360\\slmult1 x\\par}") << "left lh1=150";
    QTest::newRow("line spacing at least") << QByteArray("{\\rtf1\\sl280\\slmult0 x\\par}") << "left lh3=18.6667";
    QTest::newRow("line spacing exact") << QByteArray("{\\rtf1\\sl-300\\slmult0 x\\par}") << "left lh2=20";
    QTest::newRow("tabs") << QByteArray("{\\rtf1\\tx720\\tqr\\tx1440\\tqc\\tx2880 x\\par}") << "left tab0@48 tab1@96 tab2@192";
    // In the order of their places (as Qt's layout looks them up), one a place.
    QTest::newRow("tabs out of order") << QByteArray("{\\rtf1\\tqc\\tx2880\\tx720\\tqr\\tx1440\\tx720 x\\par}")
                                       << "left tab0@48 tab1@96 tab2@192";
    QTest::newRow("pagebb") << QByteArray("{\\rtf1 y\\par\\pagebb x\\par}") << "left pagebreak";
    QTest::newRow("page") << QByteArray("{\\rtf1 y\\page x\\par}") << "left pagebreak";
    QTest::newRow("page before par") << QByteArray("{\\rtf1 y\\par\\page x\\par}") << "left pagebreak";
    QTest::newRow("format given late") << QByteArray("{\\rtf1 x\\qc\\par}") << "center";
    QTest::newRow("group scoped") << QByteArray("{\\rtf1 {\\qc y\\par}x\\par}") << "left";
    // A group that closes after some of the paragraph's text leaves the
    // paragraph its formats, until a word of the paragraph's own.
    QTest::newRow("group closed after text") << QByteArray("{\\rtf1\\qr{\\qc\\li720 x}\\par}") << "center li=48";
    QTest::newRow("group closed after text, text after it") << QByteArray("{\\rtf1\\qr{\\qc x}{\\b }\\par}") << "center";
    QTest::newRow("group closed before text") << QByteArray("{\\rtf1\\qr{\\qc}x\\par}") << "right";
    QTest::newRow("group closed after text, then a word") << QByteArray("{\\rtf1{\\qc\\li720 x}\\qr\\par}") << "right";
    QTest::newRow("group closed, the next paragraph") << QByteArray("{\\rtf1\\qr{\\qc y}\\par x\\par}") << "right";
    QTest::newRow("paragraph begun in the group") << QByteArray("{\\rtf1{\\qc y\\par x}\\par}") << "center";
    // What makes the paragraph's block before its end (a picture, a table
    // after it) still leaves it the format it ends with; so does a line end
    // inside its text, which splits it.
    QTest::newRow("late after a picture")
        << QByteArray("{\\rtf1\\qc y\\par\\pard x{\\pict\\wmetafile8\\picw10\\pich10 0102}\\qr\\par}") << "right";
    QTest::newRow("late before a table")
        << QByteArray("{\\rtf1\\qc y\\par\\pard x\\qr\\par\\trowd\\cellx1000\\intbl c\\cell\\row\\pard z\\par}") << "right";
    QTest::newRow("late after a line end byte") << QByteArray("{\\rtf1\\qc y\\par\\pard x\\'0aw\\qr\\par}") << "right";
    QTest::newRow("huge indents bounded") << QByteArray("{\\rtf1\\li99999999999 x\\par}") << "left li=2112";
    // Shading: a share of the pattern colour over the background, one colour.
    const QByteArray colors = "{\\colortbl;\\red255\\green0\\blue0;\\red255\\green255\\blue255;\\red0\\green0\\blue255;}";
    QTest::newRow("shading") << QByteArray("{\\rtf1" + colors + "\\cbpat1 x\\par}") << "left shade=#ff0000";
    QTest::newRow("shading, automatic colour") << QByteArray("{\\rtf1" + colors + "\\cbpat0 x\\par}") << "left";
    QTest::newRow("shading share of a pattern")
        << QByteArray("{\\rtf1" + colors + "\\cbpat2\\cfpat3\\shading2500 x\\par}") << "left shade=#bfbfff";
    QTest::newRow("shading share alone: black over white")
        << QByteArray("{\\rtf1" + colors + "\\shading1000 x\\par}") << "left shade=#e6e6e6";
    QTest::newRow("shading ends with pard") << QByteArray("{\\rtf1" + colors + "\\cbpat1 y\\par\\pard x\\par}") << "left";
    // Borders: each side with the words after it, \\box all four.
    QTest::newRow("box") << QByteArray("{\\rtf1\\box\\brdrs\\brdrw15\\brsp60 x\\par}")
                         << "left border-t=3:1:auto:4 border-l=3:1:auto:4 border-b=3:1:auto:4 border-r=3:1:auto:4";
    QTest::newRow("sides of their own")
        << QByteArray("{\\rtf1" + colors + "\\brdrt\\brdrdb\\brdrw30\\brdrcf3 \\brdrb\\brdrdot x\\par}")
        << "left border-t=4:2:#0000ff:0 border-b=1:0:auto:0";
    QTest::newRow("a side named again starts afresh")
        << QByteArray("{\\rtf1\\brdrb\\brdrs\\brdrw30\\brsp45\\brdrb\\brdrdash x\\par}") << "left border-b=2:0:auto:0";
    QTest::newRow("sides with no style have none")
        << QByteArray("{\\rtf1\\brdrt\\brdrl\\brdrb\\brdrr\\brdrbtw\\brdrbar x\\par}") << "left";
    QTest::newRow("between and bar borders are not kept")
        << QByteArray("{\\rtf1\\brdrb\\brdrs\\brdrbtw\\brdrdb\\brdrw60 x\\par}") << "left border-b=3:0:auto:0";
    QTest::newRow("border words after a cell's side are the cell's")
        << QByteArray("{\\rtf1\\brdrb\\brdrs\\trowd\\clbrdrt\\brdrdb\\brdrw40\\cellx1000\\intbl c\\cell\\row"
                      "\\pard\\brdrb\\brdrs\\brdrw15 x\\par}")
        << "left border-b=3:1:auto:0";
    QTest::newRow("a style's border")
        << QByteArray("{\\rtf1{\\stylesheet{\\s1\\brdrb\\brdrs\\brdrw30\\brsp60 Boxed;}}\\pard\\s1 x\\par}")
        << "left border-b=3:2:auto:4";
    QTest::newRow("border ends with pard") << QByteArray("{\\rtf1\\box\\brdrs y\\par\\pard x\\par}") << "left";
    QTest::newRow("huge border words bounded")
        << QByteArray("{\\rtf1\\brdrb\\brdrs\\brdrw99999999\\brsp99999999 x\\par}") << "left border-b=3:17:auto:96";
}

void TstRtfReader::blockFormat()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QScopedPointer<QTextDocument> doc(load(rtf));
    QCOMPARE(blockSignature(*doc, QStringLiteral("x")), expected);
}

void TstRtfReader::pageBreaks_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("blocks");   // each block's text, "^" before it where a page starts there

    QTest::newRow("in a paragraph: the rest starts the page") << QByteArray("{\\rtf1 y\\page x\\par z}") << "y|^x|z";
    QTest::newRow("after text, before the mark") << QByteArray("{\\rtf1 y\\page\\par x}") << "y|^|x";
    QTest::newRow("first in a paragraph with text") << QByteArray("{\\rtf1 y\\par\\page x\\par z}") << "y|^x|z";
    // The mark after the break stays on the page before, with the break.
    QTest::newRow("alone in a paragraph") << QByteArray("{\\rtf1 y\\par\\page\\par x\\par z}") << "y||^x|z";
    QTest::newRow("alone, the next paragraph empty") << QByteArray("{\\rtf1 y\\par\\page\\par\\par x}") << "y||^|x";
    // Each further break in a paragraph with no text ends the paragraph so
    // far, and the next starts a page (LibreOffice's reading).
    QTest::newRow("two alone in a paragraph") << QByteArray("{\\rtf1 y\\par\\page\\page\\par x\\par z}") << "y||^|x|z";
    QTest::newRow("three alone in a paragraph") << QByteArray("{\\rtf1 y\\par\\page\\page\\page\\par x}") << "y||^|^|x";
    QTest::newRow("two, then text") << QByteArray("{\\rtf1 y\\par\\page\\page x\\par z}") << "y||^x|z";
    QTest::newRow("two after text") << QByteArray("{\\rtf1 y\\page\\page\\par x}") << "y|^|^|x";
    // A paragraph after one whose break waits starts that page, and its own
    // break waits in turn.
    QTest::newRow("alone in two paragraphs in a row")
        << QByteArray("{\\rtf1 y\\par\\page\\par\\page\\par x\\par z}") << "y||^|^x|z";
}

void TstRtfReader::pageBreaks()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, blocks);
    QScopedPointer<QTextDocument> doc(load(rtf));
    QStringList actual;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const bool breaks = b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
        actual << (breaks ? QStringLiteral("^") : QString()) + b.text();
    }
    QCOMPARE(actual.join(QLatin1Char('|')), blocks);
}

void TstRtfReader::oldStyleListsJoin()
{
    QScopedPointer<QTextDocument> doc(load(
        "{\\rtf1{\\fonttbl{\\f1\\fcharset2 Symbol;}}"
        "{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}\\fi-360\\li720 one\\par"
        "{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}\\fi-360\\li720 two\\par"
        "{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}\\fi-360\\li720 three\\par"
        "\\pard plain\\par"
        "{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart1{\\pntxta .}}first\\par"
        "{\\pntext 2.\\tab}{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart1{\\pntxta .}}second\\par"
        "\\pard end}"));
    QCOMPARE(testutil::documentText(*doc), QStringLiteral("one\ntwo\nthree\nplain\nfirst\nsecond\nend"));
    QTextBlock b = doc->begin();
    QTextList *bullets = b.textList();
    QVERIFY(bullets);
    QCOMPARE(bullets->format().style(), QTextListFormat::ListDisc);
    QCOMPARE(bullets->count(), 3);
    QCOMPARE(b.next().next().textList(), bullets);
    QVERIFY(!doc->findBlockByNumber(3).textList());
    QTextList *numbers = doc->findBlockByNumber(4).textList();
    QVERIFY(numbers);
    QVERIFY(numbers != bullets);
    QCOMPARE(numbers->format().style(), QTextListFormat::ListUpperRoman);
    QCOMPARE(numbers->count(), 2);
    QVERIFY(!doc->lastBlock().textList());
}

void TstRtfReader::listTableLists()
{
    QScopedPointer<QTextDocument> doc(load(
        "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}"
        "{\\*\\listtable"
        "{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}\\li720}{\\listlevel\\levelnfc4{\\leveltext\\'02\\'01);}}\\listid7}"
        "{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}\\listid8}"
        "{\\list{\\listlevel\\levelnfc255{\\leveltext\\'00;}}\\listid9}}"
        "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid8\\listoverridecount0\\ls2}{\\listoverride\\listid9\\listoverridecount0\\ls3}}"
        "\\pard\\ls1\\ilvl0 a\\par"
        "\\pard\\ls1\\ilvl1 a1\\par"
        "\\pard\\ls1\\ilvl1 a2\\par"
        "\\pard\\ls1\\ilvl0 b\\par"
        "\\pard\\ls2 n1\\par"
        "\\pard\\ls2 n2\\par"
        "\\pard\\ls3 none\\par"
        "\\pard\\ls2 n3\\par}"));
    auto list = [&](int block) { return doc->findBlockByNumber(block).textList(); };
    QVERIFY(list(0));
    QCOMPARE(list(0)->format().style(), QTextListFormat::ListDisc);
    QCOMPARE(list(0)->format().intProperty(rtf::ListLevelProperty), 0);
    // The level-0 items stay one list across their sub-items.
    QCOMPARE(list(3), list(0));
    QCOMPARE(list(0)->count(), 2);
    QVERIFY(list(1));
    QCOMPARE(list(1)->format().style(), QTextListFormat::ListLowerAlpha);
    QCOMPARE(list(1)->format().intProperty(rtf::ListLevelProperty), 1);
    QCOMPARE(list(2), list(1));
    QCOMPARE(list(4)->format().style(), QTextListFormat::ListDecimal);
    QCOMPARE(list(5), list(4));
    QVERIFY(!list(6));   // \levelnfc255: no number, no bullet
    QVERIFY(list(7));
    QVERIFY(list(7) != list(4));
}

void TstRtfReader::longListsStayLinear()
{
    // Every item in a list, and no QTextList growing without bound (Qt's
    // cost of adding to a list grows with its length).
    QByteArray rtf = "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc23}\\listid1}}"
                     "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}";
    const int items = 20000;
    for (int i = 0; i < items; ++i)
        rtf += "\\pard\\ls1 item\\par";
    rtf += "}";
    QScopedPointer<QTextDocument> doc(load(rtf));
    QSet<QTextList *> lists;
    int inList = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (QTextList *l = b.textList()) {
            ++inList;
            lists.insert(l);
            QVERIFY(l->count() <= 1024);
        }
    }
    QCOMPARE(inList, items);
    QVERIFY(lists.size() < items / 10);
}

void TstRtfReader::simpleTable()
{
    QScopedPointer<QTextDocument> doc(load(
        "{\\rtf1 before\\par"
        "\\trowd\\cellx1440\\cellx4320\\pard\\intbl a\\cell b\\cell\\row"
        "\\trowd\\cellx1440\\cellx4320\\pard\\intbl c\\par c2\\cell d\\cell\\row"
        "\\pard after\\par}"));
    const QList<QTextTable *> all = tables(doc->rootFrame());
    QCOMPARE(all.size(), 1);
    QTextTable *t = all.first();
    QCOMPARE(t->rows(), 2);
    QCOMPARE(t->columns(), 2);
    auto cellText = [&](int r, int c) {
        QTextCursor cur = t->cellAt(r, c).firstCursorPosition();
        cur.setPosition(t->cellAt(r, c).lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return cur.selectedText();
    };
    QCOMPARE(cellText(0, 0), QStringLiteral("a"));
    QCOMPARE(cellText(0, 1), QStringLiteral("b"));
    QCOMPARE(cellText(1, 0), QStringLiteral("c\u2029c2"));
    QCOMPARE(cellText(1, 1), QStringLiteral("d"));
    const QVector<QTextLength> widths = t->format().columnWidthConstraints();
    // Shares of the page's text width (RTF's default page: 8640 twips).
    QCOMPARE(widths.size(), 2);
    QCOMPARE(widths.at(0).type(), QTextLength::PercentageLength);
    QCOMPARE(widths.at(0).rawValue(), 1440 * 100.0 / 8640);
    QCOMPARE(widths.at(1).rawValue(), 2880 * 100.0 / 8640);
    // No empty paragraph between "before" and the table.
    QCOMPARE(doc->begin().text(), QStringLiteral("before"));
    QVERIFY(QTextCursor(doc->begin().next()).currentTable());
    QCOMPARE(doc->lastBlock().previous().text(), QStringLiteral("after"));
}

void TstRtfReader::rowWithoutIntbl()
{
    QScopedPointer<QTextDocument> doc(load("{\\rtf1\\trowd\\cellx1000\\cellx2000 one\\cell two\\cell\\row after}"));
    const QList<QTextTable *> all = tables(doc->rootFrame());
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first()->columns(), 2);
    QCOMPARE(all.first()->cellAt(0, 1).firstCursorPosition().block().text(), QStringLiteral("two"));
    QCOMPARE(doc->lastBlock().text(), QStringLiteral("after"));
    QVERIFY(!QTextCursor(doc->lastBlock()).currentTable());
}

void TstRtfReader::nestedTables()
{
    QScopedPointer<QTextDocument> doc(load(
        "{\\rtf1\\trowd\\cellx5000\\cellx9000"
        "\\pard\\intbl\\itap1 outer\\par"
        "\\pard\\intbl\\itap2 i1\\nestcell i2\\nestcell{\\*\\nesttableprops\\trowd\\cellx2000\\cellx4000\\nestrow}"
        "{\\nonesttables fallback\\par}"
        "\\pard\\intbl\\itap2 i3\\nestcell i4\\nestcell{\\*\\nesttableprops\\trowd\\cellx2000\\cellx4000\\nestrow}"
        "\\pard\\intbl\\itap1 tail\\cell second\\cell\\row"
        "\\pard out\\par}"));
    QTextTable *outer = nullptr;
    for (QTextFrame *f : doc->rootFrame()->childFrames())
        outer = qobject_cast<QTextTable *>(f);
    QVERIFY(outer);
    QCOMPARE(outer->rows(), 1);
    QCOMPARE(outer->columns(), 2);
    const QList<QTextTable *> inner = tables(outer);
    QCOMPARE(inner.size(), 1);
    QCOMPARE(inner.first()->rows(), 2);
    QCOMPARE(inner.first()->columns(), 2);
    QCOMPARE(inner.first()->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("i4"));
    // The inner table sits in the outer's first cell, between its paragraphs.
    QCOMPARE(outer->cellAt(inner.first()->firstPosition()).column(), 0);
    QCOMPARE(outer->cellAt(0, 1).firstCursorPosition().block().text(), QStringLiteral("second"));
    QVERIFY(!testutil::documentText(*doc).contains(QLatin1String("fallback")));
    QVERIFY(testutil::documentText(*doc).contains(QLatin1String("tail")));

    // A row written inside its own {\\*\\nesttableprops}, cells and all.
    QScopedPointer<QTextDocument> inside(load(
        "{\\rtf1\\trowd\\cellx5000\\pard\\intbl\\itap2{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000"
        "\\itap2 p\\nestcell{\\b q}\\nestcell\\nestrow}\\itap1 r\\cell\\row\\pard out}"));
    const QList<QTextTable *> all = tables(inside->rootFrame());
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[1]->columns(), 2);
    QCOMPARE(all[1]->cellAt(0, 1).firstCursorPosition().block().text(), QStringLiteral("q"));
    QCOMPARE(all[0]->cellAt(0, 0).lastCursorPosition().block().text(), QStringLiteral("r"));
    QCOMPARE(inside->lastBlock().text(), QStringLiteral("out"));
}

// A nested row's definition comes after its cells; the table's columns are
// still its rows' cell edges, at every level, and they survive a save.
void TstRtfReader::nestedTableGrid()
{
    const QByteArray rtf =
        "{\\rtf1\\trowd\\cellx4000\\cellx8000\\pard\\intbl top\\par"
        "\\pard\\intbl\\itap2 wide\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\cellx4000\\nestrow}"
        "{\\nonesttables\\par}"
        "\\pard\\intbl\\itap2 a\\nestcell b\\nestcell"
        "\\pard\\intbl\\itap3 x\\nestcell y\\nestcell{\\*\\nesttableprops\\trowd\\cellx600\\cellx1800\\nestrow}"
        "\\pard\\intbl\\itap3 z\\nestcell{\\*\\nesttableprops\\trowd\\cellx1800\\nestrow}"
        "\\pard\\intbl\\itap2 c\\nestcell{\\*\\nesttableprops\\trowd\\cellx500\\cellx1000\\cellx4000\\nestrow}"
        "\\pard\\intbl end\\cell\\pard\\intbl\\itap2 one\\nestcell two\\nestcell three\\nestcell"
        "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}"
        "\\pard\\intbl last\\cell\\row\\pard after\\par}";
    QScopedPointer<QTextDocument> doc(load(rtf));
    QScopedPointer<QTextDocument> again(load(rtf::write(*doc)));
    for (QTextDocument *d : {doc.data(), again.data()}) {
        const QList<QTextTable *> all = tables(d->rootFrame());   // outer, inner, innermost, inner
        QCOMPARE(all.size(), 4);
        QCOMPARE(all[0]->columns(), 2);
        // The first inner table: 500, 1000 and 4000 make three columns.
        QTextTable *t = all[1];
        QCOMPARE(t->rows(), 2);
        QCOMPARE(t->columns(), 3);
        QCOMPARE(t->cellAt(0, 0).columnSpan(), 2);
        QCOMPARE(t->cellAt(0, 0).firstCursorPosition().block().text(), QStringLiteral("wide"));
        QCOMPARE(t->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("b"));
        QCOMPARE(t->cellAt(1, 2).lastCursorPosition().block().text(), QStringLiteral("c"));
        const QList<QTextLength> widths = t->format().columnWidthConstraints();
        QCOMPARE(widths.size(), 3);
        QCOMPARE(widths[0].rawValue(), 500 / rtf::TwipsPerUnit);
        QCOMPARE(widths[1].rawValue(), 500 / rtf::TwipsPerUnit);
        QCOMPARE(widths[2].rawValue(), 3000 / rtf::TwipsPerUnit);
        // The third level has its own grid: 600 and 1800.
        QTextTable *third = all[2];
        QCOMPARE(t->cellAt(third->firstPosition()).column(), 2);
        QCOMPARE(third->columns(), 2);
        QCOMPARE(third->cellAt(1, 0).columnSpan(), 2);
        QCOMPARE(third->cellAt(1, 0).firstCursorPosition().block().text(), QStringLiteral("z"));
        // A row whose definition has fewer cells than it has: cell by cell.
        QTextTable *last = all[3];
        QCOMPARE(all[0]->cellAt(last->firstPosition()).column(), 1);
        QCOMPARE(last->columns(), 3);
        QCOMPARE(last->cellAt(0, 2).firstCursorPosition().block().text(), QStringLiteral("three"));
    }
}

void TstRtfReader::mergedCells()
{
    QScopedPointer<QTextDocument> doc(load(
        "{\\rtf1"
        "\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\cellx3000\\pard\\intbl wide\\cell\\cell c\\cell\\row"
        "\\trowd\\cellx1000\\clvmgf\\cellx2000\\cellx3000\\pard\\intbl d\\cell tall\\cell f\\cell\\row"
        "\\trowd\\cellx1000\\clvmrg\\cellx2000\\cellx3000\\pard\\intbl g\\cell\\cell i\\cell\\row"
        "\\pard end}"));
    const QList<QTextTable *> all = tables(doc->rootFrame());
    QCOMPARE(all.size(), 1);
    QTextTable *t = all.first();
    QCOMPARE(t->rows(), 3);
    QCOMPARE(t->columns(), 3);
    QCOMPARE(t->cellAt(0, 0).columnSpan(), 2);
    QCOMPARE(t->cellAt(0, 2).firstCursorPosition().block().text(), QStringLiteral("c"));
    QCOMPARE(t->cellAt(1, 1).rowSpan(), 2);
    QCOMPARE(t->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("tall"));
    QCOMPARE(t->cellAt(2, 2).firstCursorPosition().block().text(), QStringLiteral("i"));
}

// Top is where a cell's text starts anyway: a cell that says so keeps no
// alignment, and so its first paragraph's mark (which holds the cell's
// format) reads as any other.
void TstRtfReader::cellVerticalAlignment()
{
    QScopedPointer<QTextDocument> doc(load(
        "{\\rtf1\\trowd\\clvertalc\\clvertalt\\cellx1000\\clvertalc\\cellx2000\\clvertalb\\cellx3000"
        "\\pard\\intbl a\\cell b\\cell c\\cell\\row\\pard end}"));
    const QList<QTextTable *> all = tables(doc->rootFrame());
    QCOMPARE(all.size(), 1);
    QTextTable *t = all.first();
    QVERIFY(!t->cellAt(0, 0).format().hasProperty(QTextFormat::TextVerticalAlignment));
    QCOMPARE(t->cellAt(0, 1).format().verticalAlignment(), QTextCharFormat::AlignMiddle);
    QCOMPARE(t->cellAt(0, 2).format().verticalAlignment(), QTextCharFormat::AlignBottom);
}

// The table grows by more than a row at a time as it is read and the rows
// it did not use go at its end: the last cell, empty, keeps its own format
// (as do empty cells in the rows before it).
// \\trgaph is the room left and right of a cell's text; above and below it a
// cell has only what \\clpadt and \\clpadb give.
void TstRtfReader::cellPadding()
{
    QScopedPointer<QTextDocument> doc(
        load("{\\rtf1\\trowd\\trgaph108\\cellx1440\\clpadt60\\clpadft3\\cellx2880\\pard\\intbl a\\cell b\\cell\\row\\pard x}"));
    QTextTable *t = tables(doc->rootFrame()).value(0);
    QVERIFY(t);
    QCOMPARE(t->format().cellPadding(), 108 / rtf::TwipsPerUnit);
    // What Qt lays out: the cell's own padding, else the table's.
    auto shown = [&](int column, int property) {
        const QTextTableCellFormat f = t->cellAt(0, column).format().toTableCellFormat();
        return f.hasProperty(property) ? f.doubleProperty(property) : t->format().cellPadding();
    };
    QCOMPARE(shown(0, QTextFormat::TableCellTopPadding), 0.0);
    QCOMPARE(shown(0, QTextFormat::TableCellBottomPadding), 0.0);
    QCOMPARE(shown(0, QTextFormat::TableCellLeftPadding), 108 / rtf::TwipsPerUnit);
    QCOMPARE(shown(1, QTextFormat::TableCellTopPadding), 60 / rtf::TwipsPerUnit);
    QCOMPARE(shown(1, QTextFormat::TableCellBottomPadding), 0.0);
}

void TstRtfReader::lastCellOfALongTable()
{
    const QByteArray row = "\\pard\\intbl y\\cell\\pard\\intbl\\ri90\\cell\\row ";
    for (int rows : {1, 17, 40}) {
        QScopedPointer<QTextDocument> doc(load("{\\rtf1\\trowd\\cellx1000\\cellx2000 " + row.repeated(rows) + "\\pard\\par}"));
        const QList<QTextTable *> all = tables(doc->rootFrame());
        QCOMPARE(all.size(), 1);
        QTextTable *t = all.first();
        QCOMPARE(t->rows(), rows);
        for (int r = 0; r < rows; ++r)
            QCOMPARE(t->cellAt(r, 1).lastCursorPosition().blockFormat().rightMargin(), 90 / rtf::TwipsPerUnit);
    }
}

void TstRtfReader::rowsDefinedAfterTheirCells()
{
    // Each row's definition comes after its cells (and a destination in a
    // cell holds a \\trowd of no row of this table).
    QScopedPointer<QTextDocument> doc(load(
        "{\\rtf1\\trowd\\cellx3000\\pard\\intbl wide\\cell\\trowd\\cellx3000\\row"
        "\\pard\\intbl{b}\\cell c{\\*\\nesttableprops\\trowd\\cellx500\\nestrow}\\cell\\trowd\\cellx1000\\cellx3000\\row"
        "\\pard\\intbl d\\cell\\trowd\\cellx3000\\row\\pard after\\par}"));
    const QList<QTextTable *> all = tables(doc->rootFrame());
    QCOMPARE(all.size(), 1);
    QTextTable *t = all.first();
    QCOMPARE(t->rows(), 3);
    QCOMPARE(t->columns(), 2);
    QCOMPARE(t->cellAt(0, 0).columnSpan(), 2);
    QCOMPARE(t->cellAt(1, 0).firstCursorPosition().block().text(), QStringLiteral("b"));
    QCOMPARE(t->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("c"));
    QCOMPARE(t->cellAt(2, 0).columnSpan(), 2);

    // A table whose first row has no definition of its own before its cells
    // is not laid out by the table before it.
    QScopedPointer<QTextDocument> two(load(
        "{\\rtf1\\trowd\\cellx3000\\pard\\intbl x\\cell\\row\\pard between\\par"
        "\\pard\\intbl a\\cell b\\cell\\trowd\\cellx1000\\cellx3000\\row\\pard after\\par}"));
    const QList<QTextTable *> both = tables(two->rootFrame());
    QCOMPARE(both.size(), 2);
    QCOMPARE(both.last()->columns(), 2);
    QCOMPARE(both.last()->cellAt(0, 1).firstCursorPosition().block().text(), QStringLiteral("b"));

    // A definition with fewer cells than its row is no layout of the row.
    QScopedPointer<QTextDocument> three(load(
        "{\\rtf1\\pard\\intbl a\\cell b\\cell c\\cell\\trowd\\cellx1000\\cellx2000\\row\\pard after\\par}"));
    const QList<QTextTable *> one = tables(three->rootFrame());
    QCOMPARE(one.size(), 1);
    QCOMPARE(one.first()->columns(), 3);
    QCOMPARE(one.first()->cellAt(0, 2).firstCursorPosition().block().text(), QStringLiteral("c"));
}

void TstRtfReader::cellSpacing_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<qreal>("spacing");   // points; 0 for cells that touch (collapsed borders)

    QTest::newRow("in twips") << QByteArray("{\\rtf1\\trowd\\trspdl60\\trspdfl3\\cellx1000\\pard\\intbl a\\cell\\row}") << 3.0;
    QTest::newRow("without its unit") << QByteArray("{\\rtf1\\trowd\\trspdl60\\cellx1000\\pard\\intbl a\\cell\\row}") << 0.0;
    QTest::newRow("nested") << QByteArray("{\\rtf1\\trowd\\cellx5000\\pard\\intbl\\itap2 n\\nestcell"
                                         "{\\*\\nesttableprops\\trowd\\trspdl60\\trspdfl3\\cellx4000\\nestrow}\\pard\\intbl b\\cell\\row}")
                            << 3.0;
}

void TstRtfReader::cellSpacing()
{
    QFETCH(QByteArray, rtf);
    QFETCH(qreal, spacing);
    QScopedPointer<QTextDocument> doc(load(rtf));
    const QList<QTextTable *> all = tables(doc->rootFrame());
    QVERIFY(!all.isEmpty());
    const QTextTableFormat tf = all.last()->format();
    QCOMPARE(tf.cellSpacing(), spacing * rtf::UnitsPerPoint);
    QCOMPARE(tf.borderCollapse(), spacing == 0);
}

// Each side of a cell shows what its definition gives and no border where it
// gives none, whatever border the table has of its own; the row's \\trbrdr
// words draw no cell's side.
void TstRtfReader::cellBorders()
{
    const QByteArray rtf = "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}"
                           "\\trowd\\trbrdrt\\brdrs\\brdrw40\\trbrdrl\\brdrs\\brdrw40"
                           "\\clbrdrt\\brdrs\\brdrw15\\clbrdrb\\brdrdb\\brdrcf1\\clbrdrr\\brdrtbl\\cellx2000"
                           "\\clbrdrl\\brdrdot\\brdrw30\\cellx4000\\cellx6000\\pard\\intbl a\\cell b\\cell c\\cell\\row"
                           "\\trowd\\clbrdrt\\brdrinset\\brdrw15\\cellx2000\\pard\\intbl d\\cell\\row\\pard end}";
    QScopedPointer<QTextDocument> doc(load(rtf));
    const QList<QTextTable *> all = tables(doc->rootFrame());
    QCOMPARE(all.size(), 1);
    QTextTable *t = all.first();
    QCOMPARE(t->columns(), 3);
    // The table's own border is its first cell's top one.
    QCOMPARE(t->format().border(), 1.0);
    // Per side (top, left, bottom, right): width:style:colour, "none", or
    // "?" where the cell says nothing (and so would show the table's).
    auto sides = [&](int r, int c) {
        const QTextTableCellFormat f = t->cellAt(r, c).format().toTableCellFormat();
        const int props[4][3] = {
            {QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle, QTextFormat::TableCellTopBorderBrush},
            {QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderStyle, QTextFormat::TableCellLeftBorderBrush},
            {QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle,
             QTextFormat::TableCellBottomBorderBrush},
            {QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderStyle,
             QTextFormat::TableCellRightBorderBrush},
        };
        QStringList out;
        for (const auto &p : props) {
            if (!f.hasProperty(p[1]))
                out << QStringLiteral("?");
            else if (f.intProperty(p[1]) == QTextFrameFormat::BorderStyle_None)
                out << QStringLiteral("none");
            else
                out << QStringLiteral("%1:%2:%3").arg(f.doubleProperty(p[0])).arg(f.intProperty(p[1]))
                           .arg(docdump::detail::color(f.brushProperty(p[2])));
        }
        return out.join(QLatin1Char(' '));
    };
    // No \\brdrcf: the automatic colour, no brush; no \\brdrw: 0.75 pt (a unit).
    QCOMPARE(sides(0, 0), QStringLiteral("1:3:auto none 1:4:#ff0000 none"));
    QCOMPARE(sides(0, 1), QStringLiteral("none 2:1:auto none none"));
    QCOMPARE(sides(0, 2), QStringLiteral("none none none none"));
    QCOMPARE(sides(1, 0), QStringLiteral("1:9:auto none none none"));
    // The grid's column the second row has no cell for.
    QCOMPARE(sides(1, 2), QStringLiteral("none none none none"));

    QScopedPointer<QTextDocument> again(load(rtf::write(*doc)));
    const QString a = docdump::dump(*again), e = docdump::dump(*doc);
    QVERIFY2(a == e, qPrintable(docdump::firstDifference(a, e)));

    // A table whose first cell has no top border has none of its own.
    QScopedPointer<QTextDocument> plain(
        load("{\\rtf1\\trowd\\clbrdrb\\brdrs\\cellx2000\\pard\\intbl a\\cell\\row\\pard end}"));
    QCOMPARE(tables(plain->rootFrame()).first()->format().border(), 0.0);
}

void TstRtfReader::columnWidths_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("widths");   // per column: type:value (per cent of 8640 twips), or auto

    // \\clftsWidth1: the cell's width is automatic, its \\cellx where it was laid out.
    QTest::newRow("defined before its cells")
        << QByteArray("{\\rtf1\\trowd\\cellx1000\\clftsWidth1\\cellx3000\\cellx3030"
                      "\\pard\\intbl a\\cell b\\cell c\\cell\\row\\pard end}")
        << "2:11.57,auto(2:23.15),2:0.35";
    // A definition after the cells with fewer cells than they are lays the
    // row out cell by cell; the cells past it have no width.
    QTest::newRow("defined after more cells")
        << QByteArray("{\\rtf1\\pard\\intbl a\\cell b\\cell c\\cell d\\cell"
                      "\\trowd\\cellx1000\\clftsWidth1\\cellx3000\\cellx3030\\row\\pard end}")
        << "2:11.57,auto(2:23.15),2:0.35,auto(0:0)";
    // A column narrower than the edges a reader tells apart is as narrow as
    // it can be and still come back.
    QTest::newRow("a cell of no width, defined after more cells")
        << QByteArray("{\\rtf1\\pard\\intbl a\\cell b\\cell c\\cell\\trowd\\cellx1000\\cellx1005\\row\\pard end}")
        << "2:11.57,2:0.24,auto(0:0)";
}

// A table's columns are as wide however its rows come (defined before their
// cells or after), and come back so through a save.
void TstRtfReader::columnWidths()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, widths);
    QScopedPointer<QTextDocument> doc(load(rtf));
    const QList<QTextTable *> all = tables(doc->rootFrame());
    QCOMPARE(all.size(), 1);
    const QTextTableFormat tf = all.first()->format();
    const QList<QTextLength> constraints = tf.columnWidthConstraints();
    const QList<int> automatic = tf.property(rtf::TableAutoColumnsProperty).value<QList<int>>();
    QStringList actual;
    for (int c = 0; c < all.first()->columns(); ++c) {
        const QTextLength w = constraints.value(c);
        const QString width = QStringLiteral("%1:%2").arg(int(w.type())).arg(docdump::detail::num(w.rawValue()));
        actual << (automatic.contains(c) || w.type() == QTextLength::VariableLength
                       ? QStringLiteral("auto(%1)").arg(width) : width);
    }
    QCOMPARE(actual.join(QLatin1Char(',')), widths);

    QScopedPointer<QTextDocument> again(load(rtf::write(*doc)));
    const QString a = docdump::dump(*again), e = docdump::dump(*doc);
    QVERIFY2(a == e, qPrintable(docdump::firstDifference(a, e)));
}

void TstRtfReader::tableDepthIsBounded()
{
    QScopedPointer<QTextDocument> doc(load("{\\rtf1\\intbl\\itap100000 deep\\nestcell\\nestrow\\pard\\itap0 out}"));
    const QList<QTextTable *> all = tables(doc->rootFrame());
    QCOMPARE(all.size(), 5);
    QCOMPARE(doc->lastBlock().text(), QStringLiteral("out"));
    QVERIFY(testutil::documentText(*doc).contains(QLatin1String("deep")));
}

void TstRtfReader::columnsAreBounded()
{
    QByteArray rtf = "{\\rtf1\\trowd";
    for (int i = 1; i <= 500; ++i)
        rtf += "\\cellx" + QByteArray::number(i * 100);
    rtf += "\\pard\\intbl ";
    for (int i = 0; i < 500; ++i)
        rtf += "x\\cell ";
    rtf += "\\row}";
    QScopedPointer<QTextDocument> doc(load(rtf));
    const QList<QTextTable *> all = tables(doc->rootFrame());
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first()->columns(), 64);
    // The overflow stays in the last cell, a paragraph for each cell.
    const QTextTableCell last = all.first()->cellAt(0, 63);
    QCOMPARE(doc->findBlock(last.lastPosition()).blockNumber() - doc->findBlock(last.firstPosition()).blockNumber() + 1,
             500 - 63);
    QCOMPARE(testutil::documentText(*doc).count(QLatin1Char('x')), 500);
}

// Past its 65 536th run a paragraph's text goes on in the last run's format;
// the next paragraph has its formats again.
void TstRtfReader::runsPerParagraphAreBounded()
{
    QByteArray rtf = "{\\rtf1 ";
    for (int i = 0; i < 20000; ++i)
        rtf += "\\b x\\b0 y";
    for (int i = 0; i < 20000; ++i)
        rtf += "\\b x\\b0 y{\\v h}";   // a hidden run is a run too
    rtf += "\\par y\\b z}";
    QScopedPointer<QTextDocument> doc(load(rtf));
    const QTextBlock first = doc->firstBlock();
    QCOMPARE(first.text().remove(QChar::ObjectReplacementCharacter), QStringLiteral("xy").repeated(40000));
    int runs = 0;
    for (auto it = first.begin(); !it.atEnd(); ++it)
        ++runs;
    QCOMPARE(runs, 65537);
    const QTextBlock next = first.next();
    QCOMPARE(next.text(), QStringLiteral("yz"));
    QTextCursor at(next);
    at.setPosition(next.position() + 2);
    QCOMPARE(at.charFormat().fontWeight(), int(QFont::Bold));
}

// A positioned paragraph keeps its frame's words, one of each kind, and a
// paragraph that only says how text wraps has no frame.
void TstRtfReader::frames_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("frames");   // per paragraph: its frame words, "-" none
    QTest::newRow("position, size, anchors")
        << QByteArray("{\\rtf1\\pard\\pvpg\\phpg\\posx939\\posy2714\\absh-450\\absw10080\\wrapdefault a\\par\\pard b}")
        << QStringList{"\\pvpg\\phpg\\posx939\\posy2714\\absh-450\\absw10080\\wrapdefault", "-"};
    QTest::newRow("paragraphs of one frame, and a later word of a kind in place of the first")
        << QByteArray("{\\rtf1\\pard\\phmrg\\posx100\\posxc\\posyb\\dxfrtext180 a\\par b\\par\\pard c}")
        << QStringList{"\\phmrg\\posxc\\posyb\\dxfrtext180", "\\phmrg\\posxc\\posyb\\dxfrtext180", "-"};
    QTest::newRow("wrap and text flow alone place nothing")
        << QByteArray("{\\rtf1\\pard\\wrapdefault\\nowrap\\frmtxlrtb a\\par\\pard\\wrapdefault\\dropcapli3\\dropcapt1 b}")
        << QStringList{"-", "\\dropcapli3\\dropcapt1"};
    QTest::newRow("a style's frame")
        << QByteArray("{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\pvpara\\posy0\\absw2000 Framed;}}\\pard\\s1 a\\par\\pard b}")
        << QStringList{"\\pvpara\\posy0\\absw2000", "-"};
}

void TstRtfReader::frames()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, frames);
    QScopedPointer<QTextDocument> doc(load(rtf));
    QStringList got;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QByteArray words = b.blockFormat().property(rtf::ParagraphFrameProperty).toByteArray();
        got << (words.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(words));
    }
    QCOMPARE(got, frames);
}

// A text box's paragraphs are the document's where its shape is anchored,
// and keep the shape: its RTF before the text box's text and after it.
void TstRtfReader::textBoxes_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("blocks");   // per paragraph: its text, and "#N" the text box it is of
    QTest::addColumn<QByteArrayList>("kept");  // the first text box's shape before and after its text
    const QByteArray shape = "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright2000\\shpbottom500{\\sp{\\sn shapeType}{\\sv 202}}";
    QTest::newRow("a text box of two paragraphs, and its result")
        << "{\\rtf1 " + shape + "{\\shptxt \\pard one\\par two\\par}}{\\shprslt{\\*\\do\\dptxbx{\\dptxbxtext one\\par two\\par}}}}after}"
        << QStringList{"one #1", "two #1", "after"}
        << QByteArrayList{shape + "{\\shptxt", "}}{\\shprslt{\\*\\do\\dptxbx{\\dptxbxtext one\\par two\\par}}}}"};
    QTest::newRow("text before it in its paragraph, and a last paragraph without \\par")
        << "{\\rtf1 before" + shape + "{\\shptxt inside}}}after}"
        << QStringList{"before", "inside #1", "after"} << QByteArrayList{shape + "{\\shptxt", "}}}"};
    QTest::newRow("two text boxes, one after the other")
        << "{\\rtf1 " + shape + "{\\shptxt a\\par}}}" + shape + "{\\shptxt b\\par}}}c}"
        << QStringList{"a #1", "b #2", "c"} << QByteArrayList{shape + "{\\shptxt", "}}}"};
    QTest::newRow("an older drawing object's text box")
        << QByteArray("{\\rtf1 x\\par{\\*\\do\\dobxcolumn\\dptxbx{\\dptxbxtext\\pard in\\par}\\dpx10\\dpxsize300}y}")
        << QStringList{"x", "in #1", "y"} << QByteArrayList{"{\\*\\do\\dobxcolumn\\dptxbx{\\dptxbxtext", "}\\dpx10\\dpxsize300}"};
    QTest::newRow("in a table's cell")
        << "{\\rtf1\\trowd\\cellx2000\\cellx4000\\pard\\intbl " + shape + "{\\shptxt \\pard\\intbl C\\par}}}A\\cell B\\cell\\row\\pard z}"
        << QStringList{"", "C #1", "A", "B", "z"} << QByteArrayList{shape + "{\\shptxt", "}}}"};
    // A shape that also shows its picture after its text box: both are the
    // document's, and the text box keeps the shape, the picture in it.
    QTest::newRow("a text box with a picture")
        << "{\\rtf1 " + shape + "{\\shptxt cap\\par}{\\sp{\\sn pib}{\\sv {\\pict\\pngblip 00}}}}}z}"
        << QStringList{"cap #1", u"\uFFFCz"_qs}
        << QByteArrayList{shape + "{\\shptxt", "}{\\sp{\\sn pib}{\\sv {\\pict\\pngblip 00}}}}}"};
    // Not kept: a text box cut off by the end of the input.
    QTest::newRow("cut off") << "{\\rtf1 " + shape + "{\\shptxt cut\\par more" << QStringList{"cut", "more", ""} << QByteArrayList{};
}

void TstRtfReader::textBoxes()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, blocks);
    QFETCH(QByteArrayList, kept);
    QScopedPointer<QTextDocument> doc(load(rtf));
    QStringList got, text;
    QByteArrayList first;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QVariantList shape = b.blockFormat().property(rtf::ShapeTextProperty).toList();
        got << b.text() + (shape.size() == 4 ? QStringLiteral(" #%1").arg(shape[0].toInt()) : QString());
        if (shape.size() == 4 && shape[0].toInt() == 1) {
            if (first.isEmpty())
                first = {shape[1].toByteArray(), shape[2].toByteArray(), shape[3].toString().toUtf8()};
            text << b.text();
        }
    }
    QCOMPARE(got, blocks);
    // With the text as read, its paragraphs joined by line ends.
    if (!kept.isEmpty())
        kept << text.join(QLatin1Char('\n')).toUtf8();
    QCOMPARE(first, kept);
}

void TstRtfReader::pictures_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<bool>("shown");       // a real image, not a placeholder
    QTest::addColumn<qreal>("width");      // points
    QTest::addColumn<qreal>("height");

    const QByteArray png = hex(pngBytes(40, 20));
    const QByteArray jpeg = hex(jpegBytes(16, 16));
    QTest::newRow("png sized by goal")
        << "{\\rtf1{\\pict\\pngblip\\picw40\\pich20\\picwgoal1200\\pichgoal600 " + png + "}}" << true << 60.0 << 30.0;
    QTest::newRow("png scaled") << "{\\rtf1{\\pict\\pngblip\\picwgoal1200\\pichgoal600\\picscalex50\\picscaley200 " + png + "}}"
                                << true << 30.0 << 60.0;
    QTest::newRow("png natural size") << "{\\rtf1{\\pict\\pngblip " + png + "}}" << true << 30.0 << 15.0;
    // The crop comes off the goal size, the scale applies to the rest.
    QTest::newRow("png cropped and scaled")
        << "{\\rtf1{\\pict\\pngblip\\picwgoal1200\\pichgoal600\\piccropl200\\piccropr200\\piccropb100\\picscalex200 " + png + "}}"
        << true << 80.0 << 25.0;
    QTest::newRow("a crop larger than the picture is none")
        << "{\\rtf1{\\pict\\pngblip\\picwgoal1200\\pichgoal600\\piccropl1200 " + png + "}}" << true << 60.0 << 30.0;
    QTest::newRow("jpeg") << "{\\rtf1{\\pict\\jpegblip\\picwgoal240\\pichgoal240 " + jpeg + "}}" << true << 12.0 << 12.0;
    QTest::newRow("png labelled jpeg") << "{\\rtf1{\\pict\\jpegblip\\picwgoal1200\\pichgoal600 " + png + "}}" << true << 60.0 << 30.0;
    QTest::newRow("gif labelled png") << QByteArray("{\\rtf1{\\pict\\pngblip\\picwgoal400\\pichgoal200 474946383961}}") << false << 20.0 << 10.0;
    QTest::newRow("wmf placeholder") << QByteArray("{\\rtf1{\\pict\\wmetafile8\\picw2540\\pich1270 0100090000}}") << false << 72.0 << 36.0;
    QTest::newRow("emf placeholder of its goal size")
        << QByteArray("{\\rtf1{\\pict\\emfblip\\picw2540\\pich1270\\picwgoal3000\\pichgoal900 0100000084000000}}") << false << 150.0 << 45.0;
    // Raster data is read by its content, whatever word it comes under.
    const QByteArray gif = "47494638396101000100800000ff000000000021f90400000000002c00000000010001000002024401003b";
    QTest::newRow("whole gif labelled png") << "{\\rtf1{\\pict\\pngblip\\picwgoal400\\pichgoal200 " + gif + "}}" << true << 20.0 << 10.0;
    QTest::newRow("gif labelled wmf") << "{\\rtf1{\\pict\\wmetafile8\\picwgoal400\\pichgoal200 " + gif + "}}" << true << 20.0 << 10.0;
    QTest::newRow("jpeg without a blip word") << "{\\rtf1{\\pict\\picwgoal240\\pichgoal240 " + jpeg + "}}" << true << 12.0 << 12.0;
    // A DIB: the info header, then rows of 4 red pixels (BGR, 12 bytes each).
    const QByteArray dib = "28000000040000000200000001001800000000001800000000000000000000000000000000000000"
        + QByteArray("0000ff").repeated(8);
    QTest::newRow("dib") << "{\\rtf1{\\pict\\dibitmap0\\picw4\\pich2\\picwgoal800\\pichgoal400 " + dib + "}}" << true << 40.0 << 20.0;
    QTest::newRow("dib without its palette") << QByteArray("{\\rtf1{\\pict\\dibitmap0\\picwgoal800\\pichgoal400 2800000004000000020000000100080000000000}}")
                                          << false << 40.0 << 20.0;
    QTest::newRow("device-dependent bitmap, 24 bits")
        << "{\\rtf1{\\pict\\wbitmap0\\picw4\\pich2\\wbmbitspixel24\\wbmplanes1\\wbmwidthbytes12 " + QByteArray("0000ff").repeated(8) + "}}"
        << true << 3.0 << 1.5;
    QTest::newRow("device-dependent bitmap, rows short")
        << "{\\rtf1{\\pict\\wbitmap0\\picw4\\pich2\\wbmbitspixel24\\wbmplanes1\\wbmwidthbytes12 " + QByteArray("0000ff").repeated(7) + "}}"
        << false << 3.0 << 1.5;
    QTest::newRow("png alone in nonshppict")
        << "{\\rtf1{\\nonshppict{\\pict\\pngblip\\picwgoal1200\\pichgoal600 " + png + "}}}" << true << 60.0 << 30.0;
    QTest::newRow("png in shppict, wmf twin skipped")
        << "{\\rtf1{\\*\\shppict{\\pict\\pngblip\\picwgoal1200\\pichgoal600 " + png + "}}{\\nonshppict{\\pict\\wmetafile8 0100}}}"
        << true << 60.0 << 30.0;
    QTest::newRow("shape's own picture, its result skipped")
        << "{\\rtf1{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv{\\pict\\pngblip\\picwgoal1200\\pichgoal600 " + png
            + "}}}}{\\shprslt{\\pict\\wmetafile8 0100}}}}"
        << true << 60.0 << 30.0;
    QTest::newRow("shape's picture at the shape's size")
        << "{\\rtf1{\\shp{\\*\\shpinst\\shpleft0\\shptop-1153\\shpright1727\\shpbottom-2{\\sp{\\sn pib}{\\sv{\\pict\\pngblip " + png
            + "}}}}}}"
        << true << 86.35 << 57.55;
    QTest::newRow("picture frame without a picture")
        << QByteArray("{\\rtf1{\\shp{\\*\\shpinst\\shpleft100\\shptop0\\shpright2100\\shpbottom1000{\\sp{\\sn shapeType}{\\sv 75}}"
                      "{\\sp{\\sn pib}{\\sv }}}}}")
        << false << 100.0 << 50.0;
    QTest::newRow("shape without a picture shows its result")
        << "{\\rtf1{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 1}}}{\\shprslt{\\pict\\pngblip\\picwgoal1200\\pichgoal600 " + png + "}}}}"
        << true << 60.0 << 30.0;
    QTest::newRow("png as \\bin") << "{\\rtf1{\\pict\\pngblip\\picwgoal1200\\pichgoal600\\bin" + QByteArray::number(pngBytes(40, 20).size()) + " "
            + pngBytes(40, 20) + "}}"
                                  << true << 60.0 << 30.0;
    QTest::newRow("size clamped") << "{\\rtf1{\\pict\\pngblip\\picwgoal2000000000\\pichgoal-5 " + png + "}}" << true << 4000.0 << 15.0;
    QByteArray broken = pngBytes(40, 20);
    broken[broken.size() - 20] = char(broken.at(broken.size() - 20) ^ 0x55);   // inside the image data: its CRC fails
    QTest::newRow("png with a broken chunk") << "{\\rtf1{\\pict\\pngblip\\picwgoal1200\\pichgoal600 " + hex(broken) + "}}" << false << 60.0 << 30.0;
    QTest::newRow("truncated picture") << QByteArray("{\\rtf1{\\pict\\pngblip\\picwgoal100\\pichgoal100 89504e470d0a") << false << 5.0 << 5.0;
}

void TstRtfReader::pictures()
{
    QFETCH(QByteArray, rtf);
    QFETCH(bool, shown);
    QFETCH(qreal, width);
    QFETCH(qreal, height);
    QScopedPointer<QTextDocument> doc(load(rtf));
    const QList<QTextImageFormat> found = images(*doc);
    QCOMPARE(found.size(), 1);
    const QTextImageFormat f = found.first();
    QCOMPARE(f.width(), width * rtf::UnitsPerPoint);
    QCOMPARE(f.height(), height * rtf::UnitsPerPoint);
    const QVariant resource = doc->resource(QTextDocument::ImageResource, QUrl(f.name()));
    QVERIFY(resource.canConvert<QImage>());
    const QImage image = resource.value<QImage>();
    QVERIFY(!image.isNull());
    QCOMPARE(image == rtf::placeholderImage(), !shown);
    QVERIFY(f.hasProperty(rtf::PictureDataProperty));   // shown or not, its bytes are kept
    if (shown)
        QVERIFY(image.pixelColor(0, 0) == QColor(Qt::red) || image.pixelColor(0, 0).blue() > 200);
}

void TstRtfReader::pictureNamesAreOurs()
{
    // A picture never takes a name from the file, and two loads never share
    // one, so the document has nothing to look up on disk or the network.
    const QByteArray png = hex(pngBytes(4, 4));
    const QByteArray rtf = "{\\rtf1{\\field{\\*\\fldinst INCLUDEPICTURE \"/etc/passwd\" \\\\d}{\\fldrslt{\\pict\\pngblip "
        + png + "}}}{\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn pibName}{\\sv file:///etc/hosts}}}\\pngblip " + png + "}}}";
    QTextDocument one, two;
    QVERIFY(bool(rtf::read(rtf, one)));
    QVERIFY(bool(rtf::read(rtf, two)));
    QStringList names;
    for (const QTextImageFormat &f : images(one) + images(two)) {
        QVERIFY(!f.name().contains(QLatin1String("etc")));
        names << f.name();
    }
    QCOMPARE(names.size(), 4);
    names.removeDuplicates();
    QCOMPARE(names.size(), 4);
}

void TstRtfReader::embeddedObjects_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QByteArrayList>("objects");   // per picture: the object it carries
    QTest::addColumn<QString>("text");

    const QByteArray png = hex(pngBytes(4, 4));
    const QByteArray head = "{\\object\\objemb\\objw80\\objh80{\\*\\objclass Paint.Picture}{\\*\\objdata 01050000}";
    QTest::newRow("picture of the result")
        << "{\\rtf1 a" + head + "{\\result{\\pict\\pngblip " + png + "}}}b}" << QByteArrayList{head} << QStringLiteral("a\uFFFCb");
    QTest::newRow("in shppict, the twin skipped")
        << "{\\rtf1 " + head + "{\\result{\\dn4{\\*\\shppict{\\pict\\pngblip " + png + "}}{\\nonshppict{\\pict\\wmetafile8 0100}}}}}}"
        << QByteArrayList{head} << QStringLiteral("\uFFFC");
    QTest::newRow("only the first picture, none after the object")
        << "{\\rtf1 " + head + "{\\result{\\pict\\pngblip " + png + "}{\\pict\\pngblip " + png + "}}}{\\pict\\pngblip " + png + "}}"
        << QByteArrayList{head, {}, {}} << QStringLiteral("\uFFFC\uFFFC\uFFFC");
    QTest::newRow("a result of text")
        << QByteArray("{\\rtf1 " + head + "{\\result shown}}}") << QByteArrayList{} << QStringLiteral("shown");
    // Written back, the bytes of the header's text read as in the file.
    QTest::newRow("header text portable")
        << "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f1\\fcharset204 Arial;}}\\f1{\\object\\objemb{\\*\\objname \\'c0}{\\result{\\pict\\pngblip "
            + png + "}}}}"
        << QByteArrayList{"{\\object\\objemb{\\*\\objname \\u1040?}"} << QStringLiteral("\uFFFC");
    QTest::newRow("binary data not kept")
        << "{\\rtf1{\\object\\objemb{\\*\\objdata\\bin2 \x01\x02}{\\result{\\pict\\pngblip " + png + "}}}}"
        << QByteArrayList{{}} << QStringLiteral("\uFFFC");
}

// An embedded object shows its result; its picture keeps the object's RTF
// before the result, which a save writes back around it.
void TstRtfReader::embeddedObjects()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QByteArrayList, objects);
    QFETCH(QString, text);
    QScopedPointer<QTextDocument> doc(load(rtf));
    QCOMPARE(doc->toPlainText(), text);
    QByteArrayList found;
    for (const QTextImageFormat &f : images(*doc))
        found << f.property(rtf::PictureObjectProperty).toByteArray();
    QCOMPARE(found, objects);
}

void TstRtfReader::hyperlinks()
{
    QScopedPointer<QTextDocument> doc(load(
        "{\\rtf1 a{\\field{\\*\\fldinst{HYPERLINK \"http://example.org/x\"}}{\\fldrslt{\\ul\\cf1 link}}}b"
        "{\\field{\\*\\fldinst HYPERLINK \\\\l \"mark\"}{\\fldrslt inner}}"
        "{\\field{\\*\\fldinst HYPERLINK \"http://e.org/\"}{\\fldrslt }}"
        "{\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}}"));
    QCOMPARE(testutil::documentText(*doc), QStringLiteral(u"alinkbinner\uFFFC7"));
    QCOMPARE(charSignature(*doc, QStringLiteral("link")), QStringLiteral("12pt u1 href=http://example.org/x"));
    QCOMPARE(charSignature(*doc, QStringLiteral("b")), QStringLiteral("12pt"));
    QCOMPARE(charSignature(*doc, QStringLiteral("inner")), QStringLiteral("12pt href=#mark"));
    QCOMPARE(charSignature(*doc, QStringLiteral("7")), QStringLiteral("12pt"));
}

// Every field of the body is kept on its result's runs: its id (two alike
// stay two), its instruction; a result over paragraphs, fields in results,
// an empty result as a mark, a form field showing its state.
void TstRtfReader::keptFields_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("runs");
    QTest::newRow("two alike stay two") << QByteArray("{\\field{\\*\\fldinst MERGEFIELD A}{\\fldrslt x}}{\\field{\\*\\fldinst MERGEFIELD A}{\\fldrslt y}}z")
                                        << QStringLiteral("x[0 MERGEFIELD]|y[1 MERGEFIELD]|z");
    QTest::newRow("a result over paragraphs, fields in it")
        << QByteArray("{\\field{\\*\\fldinst TOC \\\\o}{\\fldrslt {\\field{\\*\\fldinst HYPERLINK \\\\l \"t1\"}{\\fldrslt a\\tab "
                      "{\\field{\\*\\fldinst PAGEREF t1}{\\fldrslt 1}}}}\\par b\\par}}c")
        << QStringLiteral("a\t[0 TOC>1 HYPERLINK]|1[0 TOC>1 HYPERLINK>2 PAGEREF]\nb[0 TOC]\nc");
    QTest::newRow("through \\plain") << QByteArray("{\\field{\\*\\fldinst REF x}{\\fldrslt \\b a\\plain b}}")
                                     << QStringLiteral("a[0 REF]|b[0 REF]");
    QTest::newRow("empty and missing results") << QByteArray("{\\field{\\*\\fldinst PAGE}{\\fldrslt }}{\\field{\\*\\fldinst INCLUDEPICTURE \"http://e.invalid/a.png\"}}.")
                                               << QStringLiteral(u"\uFFFC[0 PAGE]|\uFFFC[1 INCLUDEPICTURE]|.");
    QTest::newRow("a field in an instruction is the instruction's")
        << QByteArray("{\\field{\\*\\fldinst IF {\\field{\\*\\fldinst MERGEFIELD x}{\\fldrslt 1}} = 1 \"y\"}{\\fldrslt y}}")
        << QStringLiteral("y[0 IF]");
    QTest::newRow("check boxes by state") << QByteArray("{\\field{\\*\\fldinst FORMCHECKBOX {\\*\\formfield{\\fftype1\\ffres25\\ffdefres1}}}{\\fldrslt }}"
                                                        "{\\field{\\*\\fldinst FORMCHECKBOX {\\*\\formfield{\\fftype1\\ffres0\\ffdefres1}}}{\\fldrslt }}"
                                                        "{\\field{\\*\\fldinst FORMCHECKBOX}{\\fldrslt }}")
                                          << QStringLiteral(u"\u2612[0 FORMCHECKBOX]|\u2610[1 FORMCHECKBOX]|\u2610[2 FORMCHECKBOX]");
    QTest::newRow("a drop-down's chosen entry")
        << QByteArray("{\\field{\\*\\fldinst FORMDROPDOWN {\\*\\formfield{\\fftype2\\ffres2{\\*\\ffl a}{\\*\\ffl b}{\\*\\ffl Gr\\u252?n}}}}{\\fldrslt }}"
                      "{\\field{\\*\\fldinst FORMDROPDOWN {\\*\\formfield{\\fftype2\\ffres9{\\*\\ffl a}}}}{\\fldrslt }}")
        << QStringLiteral(u"Gr\u00fcn[0 FORMDROPDOWN]|\uFFFC[1 FORMDROPDOWN]");
    QTest::newRow("a form text and a drop-down with a result show it")
        << QByteArray("{\\field{\\*\\fldinst FORMTEXT {\\*\\formfield{\\fftype0}}}{\\fldrslt Ivan}}"
                      "{\\field{\\*\\fldinst FORMDROPDOWN {\\*\\formfield{\\fftype2\\ffres0{\\*\\ffl a}}}}{\\fldrslt z}}")
        << QStringLiteral("Ivan[0 FORMTEXT]|z[1 FORMDROPDOWN]");
    QTest::newRow("links: empty target, empty result, over paragraphs")
        << QByteArray("{\\field{\\*\\fldinst HYPERLINK \"\"}{\\fldrslt a}}{\\field{\\*\\fldinst HYPERLINK \"http://e.org/\"}{\\fldrslt }}"
                      "{\\field{\\*\\fldinst HYPERLINK \"http://e.org/\"}{\\fldrslt b\\par c}}")
        << QStringLiteral(u"a[0 HYPERLINK]|\uFFFC[1 HYPERLINK]|b[2 HYPERLINK]\nc[2 HYPERLINK]");
    QTest::newRow("a SYMBOL field stands for its character") << QByteArray("{\\field{\\*\\fldinst SYMBOL 65}{\\fldrslt }}")
                                                             << QStringLiteral("A");
    QTest::newRow("hidden") << QByteArray("{\\v{\\field{\\*\\fldinst PAGE}{\\fldrslt }}}x") << QStringLiteral("x");
    QTest::newRow("an instruction outside a field group") << QByteArray("a{\\*\\fldinst PAGE}b{\\field {\\*\\fldinst SEQ}{\\fldrslt 1}}")
                                                          << QStringLiteral("ab|1[0 SEQ]");
}

void TstRtfReader::keptFields()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, runs);
    QScopedPointer<QTextDocument> doc(load("{\\rtf1\\ansi " + body + "}"));
    QCOMPARE(testutil::fieldRuns(*doc), runs);
}

// The field's own words and its instruction as the file wrote them; what a
// form field shows; a link field's result is also its link.
void TstRtfReader::keptFieldInstructions()
{
    QScopedPointer<QTextDocument> doc(load("{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}{\\f1 Arial;}}"
                                           "{\\field\\fldlock\\flddirty{\\*\\fldinst {\\f1 TOC \\\\o \"1-3\"}}{\\fldrslt a}}"
                                           "{\\field{\\*\\fldinst HYPERLINK \"http://e.org/\" \\\\o \"tip\"}{\\fldrslt b}}"
                                           "{\\field{\\*\\fldinst FORMCHECKBOX {\\*\\formfield{\\ffres1}}}{\\fldrslt }}}"));
    const auto fieldsAt = [&](int position) {
        QTextCursor c(doc.data());
        c.setPosition(position);
        return c.charFormat();
    };
    const QByteArrayList toc = rtf::fieldChain(fieldsAt(1));
    QCOMPARE(toc.size(), 1);
    QVERIFY2(toc.first().startsWith("0 {\\field\\fldlock\\flddirty{\\*\\fldinst {\\f"), toc.first().constData());
    QVERIFY2(toc.first().endsWith(" TOC \\\\o \"1-3\"}}"), toc.first().constData());
    const QTextCharFormat link = fieldsAt(2);
    QCOMPARE(link.anchorHref(), QStringLiteral("http://e.org/"));
    QCOMPARE(rtf::fieldChain(link).value(0), QByteArray("1 {\\field{\\*\\fldinst{HYPERLINK \"http://e.org/\" \\\\o \"tip\"}}"));
    QCOMPARE(fieldsAt(3).stringProperty(rtf::FieldShownProperty), QStringLiteral(u"\u2612"));
}

// A check box shows in the size its field gives (\\ffhps, but under
// \\ffsize0, which sizes it by its text); a save writes the field in the
// text's size, as read, and reading the save shows the box so again.
void TstRtfReader::formFieldShownSize_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<qreal>("points");
    QTest::newRow("a check box in its field's size")
        << QByteArray("{\\field{\\*\\fldinst FORMCHECKBOX {\\*\\formfield{\\fftype1\\ffres25\\ffhps20\\ffdefres1}}}{\\fldrslt }}")
        << QStringLiteral(u"\u2612") << 10.0;
    QTest::newRow("a check box larger than its text")
        << QByteArray("{\\field{\\*\\fldinst FORMCHECKBOX {\\*\\formfield{\\fftype1\\ffres0\\ffhps72}}}{\\fldrslt }}")
        << QStringLiteral(u"\u2610") << 36.0;
    QTest::newRow("\\ffsize0: in its text's size")
        << QByteArray("{\\field{\\*\\fldinst FORMCHECKBOX {\\*\\formfield{\\fftype1\\ffsize0\\ffhps20\\ffres1}}}{\\fldrslt }}")
        << QStringLiteral(u"\u2612") << 20.0;
    QTest::newRow("no size given") << QByteArray("{\\field{\\*\\fldinst FORMCHECKBOX {\\*\\formfield{\\fftype1\\ffres1}}}{\\fldrslt }}")
                                   << QStringLiteral(u"\u2612") << 20.0;
    QTest::newRow("a drop-down's entry in its text's size")
        << QByteArray("{\\field{\\*\\fldinst FORMDROPDOWN {\\*\\formfield{\\fftype2\\ffres1\\ffhps20{\\*\\ffl a}{\\*\\ffl b}}}}{\\fldrslt }}")
        << QStringLiteral("b") << 20.0;
}

void TstRtfReader::formFieldShownSize()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, shown);
    QFETCH(qreal, points);
    const QByteArray source = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs40 a" + field + "b\\par}";
    QScopedPointer<QTextDocument> doc(load(source));
    const auto shownRun = [&](const QTextDocument &d) {
        for (QTextBlock::iterator it = d.begin().begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().hasProperty(rtf::FieldShownProperty))
                return it.fragment();
        return QTextFragment();
    };
    const QTextFragment run = shownRun(*doc);
    QVERIFY(run.isValid());
    QCOMPARE(run.text(), shown);
    QCOMPARE(run.charFormat().fontPointSize(), points);
    QCOMPARE(doc->toPlainText(), QLatin1Char('a') + shown + QStringLiteral("b\n"));

    const QByteArray saved = rtf::write(*doc);
    QVERIFY2(saved.contains("\\fs40{\\field"), saved.constData());
    QVERIFY2(!saved.contains("\\fs20") && !saved.contains("\\fs72"), saved.constData());
    QVERIFY2(saved.contains(field.mid(field.indexOf("{\\*\\formfield"), field.indexOf("{\\fldrslt") - field.indexOf("{\\*\\formfield") - 1)),
             saved.constData());
    QTextDocument back;
    QVERIFY(bool(rtf::read(saved, back)));
    const QTextFragment again = shownRun(back);
    QVERIFY(again.isValid());
    QCOMPARE(again.text(), shown);
    QCOMPARE(again.charFormat().fontPointSize(), points);
    QCOMPARE(rtf::write(back), saved);
}

// A link's target outside ASCII, as our writer, Word, LibreOffice and
// pandoc spell it in the instruction, reads as written and survives a save.
void TstRtfReader::linkTargets_data()
{
    QTest::addColumn<QByteArray>("instruction");
    QTest::addColumn<QString>("target");
    const QString cafe = QStringLiteral(u"https://example.org/caf\u00e9");
    QTest::newRow("\\u with fallback") << QByteArray("HYPERLINK \"https://example.org/caf\\u233?\"") << cafe;
    QTest::newRow("\\uc2") << QByteArray("\\uc2 HYPERLINK \"https://example.org/caf\\u233\\'3f\\'3f\"") << cafe;
    QTest::newRow("\\'hh") << QByteArray("HYPERLINK \"https://example.org/caf\\'e9\"") << cafe;
    QTest::newRow("Cyrillic in its font's code page")
        << QByteArray("\\f1 HYPERLINK \"file:///home/\\'e4\\'ee\\'EA.rtf\"") << QStringLiteral(u"file:///home/\u0434\u043e\u043a.rtf");
    QTest::newRow("Cyrillic as \\u")
        << QByteArray("HYPERLINK \"file:///\\u1076\\'e4\\u1086\\'ee\\u1082\\'ea\"") << QStringLiteral(u"file:///\u0434\u043e\u043a");
    QTest::newRow("outside the BMP") << QByteArray("HYPERLINK \"https://e.org/\\u-10179?\\u-8704?x\"") << QStringLiteral(u"https://e.org/\U0001F600x");
    // In a quoted target \\\\ is a backslash and \\" a quote, as Word writes
    // a path; a backslash before anything else is itself.
    QTest::newRow("Word's path") << QByteArray("HYPERLINK \"..\\\\\\\\..\\\\\\\\Dips\\\\\\\\Dip, Caesar.doc\"")
                                 << QStringLiteral(u"..\\..\\Dips\\Dip, Caesar.doc");
    QTest::newRow("a quote in a quoted target") << QByteArray("HYPERLINK \"a\\\\\"b\\\\\"\"") << QStringLiteral(u"a\"b\"");
    QTest::newRow("a lone backslash") << QByteArray("HYPERLINK \"C:\\\\dir\\\\x.doc\"") << QStringLiteral(u"C:\\dir\\x.doc");
    QTest::newRow("a quote in a word") << QByteArray("HYPERLINK a\"b") << QStringLiteral(u"a\"b");
}

void TstRtfReader::linkTargets()
{
    QFETCH(QByteArray, instruction);
    QFETCH(QString, target);
    QScopedPointer<QTextDocument> doc(load("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial Cyr;}}a{\\field{\\*\\fldinst{"
                                           + instruction + "}}{\\fldrslt link}}b}"));
    const auto href = [](const QTextDocument &d) { return charSignature(d, QStringLiteral("link")).section(QStringLiteral("href="), 1); };
    QCOMPARE(href(*doc), target);
    QTextDocument again;
    QVERIFY(rtf::read(rtf::write(*doc), again));
    QCOMPARE(href(again), target);
}

// Each run of hidden text is one object character, in the run's format, that
// holds the text; the text around it and the paragraphs stay as they are.
void TstRtfReader::hiddenText()
{
    QScopedPointer<QTextDocument> doc(load(
        "{\\rtf1 a{\\b\\v one\\line two}{\\v\\i x}b{\\v}\\par\\v all\\v0\\par"
        "\\trowd\\cellx1000\\pard\\intbl{\\v in cell}c\\cell\\row}"));
    QStringList runs;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            QString run = f.objectType() == rtf::HiddenObject ? QStringLiteral("[%1]").arg(f.stringProperty(rtf::HiddenTextProperty))
                                                                  : it.fragment().text();
            if (f.fontWeight() == QFont::Bold)
                run += QStringLiteral("/b");
            if (f.fontItalic())
                run += QStringLiteral("/i");
            runs << run;
        }
        runs << QStringLiteral("|");
    }
    QCOMPARE(runs.join(QLatin1Char(' ')), QStringLiteral(u"a [one\u2028two]/b [x]/i b | [all] | [in cell] c | |"));
    QCOMPARE(doc->rootFrame()->childFrames().size(), 1);   // the table
}

void TstRtfReader::hostile_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QByteArray("") << QString();
    QTest::newRow("rtf alone") << QByteArray("{\\rtf") << QString();
    QTest::newRow("no version") << QByteArray("{\\rtf x}") << QStringLiteral("x");
    QTest::newRow("unclosed groups") << QByteArray("{\\rtf1 a{\\b b{\\i c") << QStringLiteral("abc");
    QTest::newRow("extra closing braces") << QByteArray("{\\rtf1 a}}}}b") << QStringLiteral("a");
    QTest::newRow("truncated in a word") << QByteArray("{\\rtf1 a\\pa") << QStringLiteral("a");
    QTest::newRow("truncated in hex") << QByteArray("{\\rtf1 a\\'4") << QStringLiteral("a");
    QTest::newRow("truncated after backslash") << QByteArray("{\\rtf1 a\\") << QStringLiteral("a");
    QTest::newRow("NUL bytes") << QByteArray("{\\rtf1 a\0b}\0", 12) << QStringLiteral("ab");
    QTest::newRow("bin past the end") << QByteArray("{\\rtf1 a\\bin999999999 xyz") << QStringLiteral("a");
    QTest::newRow("bin negative") << QByteArray("{\\rtf1 a\\bin-5 b}") << QStringLiteral("ab");
    QTest::newRow("huge font index") << QByteArray("{\\rtf1{\\fonttbl{\\f99999999999 X;}}\\f99999999999 a}") << QStringLiteral("a");
    QTest::newRow("huge \\uc") << QByteArray("{\\rtf1{\\uc999999999 \\u1071 abc\\par d}e}") << QStringLiteral(u"Яe");
    QTest::newRow("\\u out of range") << QByteArray("{\\rtf1 \\u99999999?}") << QStringLiteral(u"\uFFFD");
    QTest::newRow("itap far too deep") << QByteArray("{\\rtf1\\intbl\\itap100000 a\\nestcell\\nestrow}") << QStringLiteral("a");
    QTest::newRow("ilvl and ls far out") << QByteArray("{\\rtf1\\ls999999\\ilvl999999 a\\par}") << QStringLiteral("a");
    QTest::newRow("cell and row outside tables") << QByteArray("{\\rtf1 \\row a\\nestrow\\nestcell b}") << QStringLiteral("a\nb");
    // Numbers at the ends of int for every table a file numbers its entries
    // in: nothing done with them overflows (the sanitizer build checks).
    const QByteArray limits = "{\\rtf1\\deff2147483647{\\fonttbl{\\f2147483647 A;}{\\f-2147483648 B;}}{\\colortbl;\\red1\\green2\\blue3;}"
                              "{\\stylesheet{\\s2147483647\\sbasedon2147483647\\snext-2147483648 S;}{\\*\\cs2147483647\\sbasedon-1 C;}"
                              "{\\*\\cs-2147483648 D;}{\\s-2147483648 E;}}"
                              "{\\*\\listtable{\\list{\\listlevel\\levelnfc2147483647\\levelstartat2147483647{\\leveltext\\'02\\'00.;}"
                              "{\\levelnumbers\\'01;}}\\listid2147483647}}{\\*\\listoverridetable{\\listoverride\\listid2147483647"
                              "\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat2147483647}\\ls2147483647}}"
                              "\\pard\\s2147483647\\ls2147483647\\ilvl2147483647\\f2147483647\\cf2147483647\\highlight-2147483648 x\\par"
                              "{\\cs2147483647\\cf-1 y}{\\cs-2147483648 z}\\par{\\listtext 2147483647.\\tab}\\pard\\ls7 w\\par}";
    QTest::newRow("style, list, font and colour numbers at the limits") << limits << QStringLiteral("x\nyz\nw");

    // Found by fuzzing: the merge deletes the list of the covered cell's
    // only item, which the next item must not use.
    QTest::newRow("list item in a covered cell")
        << QByteArray("{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc23}\\listid1}}"
                      "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
                      "\\trowd\\clvmgf\\cellx1000\\pard\\intbl a\\cell\\row"
                      "\\trowd\\clvmrg\\cellx1000\\pard\\intbl\\ls1 \\cell\\row\\pard\\ls1 b\\par}")
        << QStringLiteral("a\nb");
    QByteArray longDigits = "{\\rtf1\\fs" + QByteArray(100000, '9') + " a}";
    QTest::newRow("100 000 digits") << longDigits << QStringLiteral("a");
    QByteArray longWord = "{\\rtf1\\" + QByteArray(100000, 'x') + " a}";
    QTest::newRow("100 000 letter word") << longWord << QStringLiteral("a");
    QByteArray deep = "{\\rtf1 a" + QByteArray(1000000, '{') + "b" + QByteArray(1000000, '}') + "c}";
    QTest::newRow("1 000 000 nested groups") << deep << QStringLiteral("abc");
    QByteArray deepUnclosed = "{\\rtf1 a" + QByteArray(1000000, '{') + "\\b b";
    QTest::newRow("1 000 000 unclosed groups") << deepUnclosed << QStringLiteral("ab");
    QByteArray deepSkipped = "{\\rtf1 a{\\*\\x" + QByteArray(100000, '{') + "secret" + QByteArray(100000, '}') + "}c}";
    QTest::newRow("deep inside a skipped group") << deepSkipped << QStringLiteral(u"a\uFFFCc");
    QByteArray deepDest = "{\\rtf1 a" + QByteArray(1000, '{') + "{\\*\\x secret}{\\info x}\\b b" + QByteArray(1000, '}') + "c}";
    QTest::newRow("destinations past the depth limit") << deepDest << QStringLiteral("abc");
}

void TstRtfReader::hostile()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QTextDocument doc;
    const rtf::Result r = rtf::read(rtf, doc);
    QVERIFY(bool(r));
    // The text that survives, whatever empty blocks Qt keeps around tables.
    QStringList lines = testutil::documentText(doc).split(QLatin1Char('\n'));
    lines.removeAll(QString());
    QCOMPARE(lines.join(QLatin1Char('\n')), expected);
}

void TstRtfReader::undoAndModified()
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("old"));
    doc.setModified(true);
    QVERIFY(doc.isUndoAvailable());
    QVERIFY(bool(rtf::read("{\\rtf1 new\\par more}", doc)));
    QCOMPARE(testutil::documentText(doc), QStringLiteral("new\nmore"));
    QVERIFY(!doc.isModified());
    QVERIFY(!doc.isUndoAvailable());
    QVERIFY(doc.isUndoRedoEnabled());
    QTextCursor(&doc).insertText(QStringLiteral("x"));
    QVERIFY(doc.isUndoAvailable());
}

void TstRtfReader::cancelByProgress()
{
    QByteArray rtf = "{\\rtf1 ";
    while (rtf.size() < 300000)
        rtf += "some text \\b bold\\b0\\par ";
    rtf += "}";
    struct Seen { int calls = 0; qsizetype last = 0; } seen;
    rtf::ReadOptions options;
    options.context = &seen;
    options.progress = [](qsizetype done, qsizetype total, void *context) {
        auto *s = static_cast<Seen *>(context);
        ++s->calls;
        if (done < s->last || done > total)
            return true;
        s->last = done;
        return s->calls < 2;
    };
    QTextDocument doc;
    const rtf::Result r = rtf::read(rtf, doc, options);
    QCOMPARE(r.status, rtf::Status::Cancelled);
    QCOMPARE(seen.calls, 2);
    QVERIFY(r.offset > 0 && r.offset < rtf.size());
}

QTEST_MAIN(TstRtfReader)
#include "tst_rtfreader.moc"
