// Styles and character marks in the reader: the style sheet as the base under
// direct formatting, destinations marked with \*, raised and lowered text,
// letter spacing and width; each read, and read again after a write.
#include <QtTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "rtf/rtf.h"
#include "testutil.h"

namespace {

// The character format at the first character of `needle`, then " | " and
// its block's format, as a short line.
QString signature(const QTextDocument &doc, const QString &needle)
{
    // find() ignores case by default and returns the first match, so in a row that looks up "x",
    // no other x or X may stand before the one meant.
    const QTextCursor found = doc.find(needle);
    if (found.isNull())
        return QStringLiteral("<not found>");
    // A cursor can be made only on a non-const document, hence the cast; this one just reads
    // formats and edits nothing.
    QTextCursor c(const_cast<QTextDocument *>(&doc));
    // charFormat() gives the format of the character before the cursor, so the cursor has to stand
    // one past the start of the match. At the start itself it would report the preceding
    // character, such as the y in "y{\\cs10 x}".
    c.setPosition(found.selectionStart() + 1);
    const QTextCharFormat f = c.charFormat();
    QStringList s;
    // With no font set the family is left out, which is why rows without a font table expect a
    // line that begins with "12pt". Of several families the first is shown.
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty())
        s << families.first();
    // An unset size reads as 0 and would show as "0pt". The "12pt" expected where the RTF names no
    // size therefore means that the reader has set that size on the text itself.
    s << QString::number(f.fontPointSize()) + QStringLiteral("pt");
    if (f.fontWeight() >= QFont::Bold)
        s << QStringLiteral("b");
    if (f.fontItalic())
        s << QStringLiteral("i");
    // The number is Qt's enum value, so a plain single underline shows as u1.
    if (f.underlineStyle() != QTextCharFormat::NoUnderline)
        s << QStringLiteral("u%1").arg(int(f.underlineStyle()));
    if (f.underlineColor().isValid())
        s << QStringLiteral("ulc") + f.underlineColor().name();
    if (f.foreground().style() != Qt::NoBrush)
        s << QStringLiteral("fg") + f.foreground().color().name();
    // The offset is a percentage of the font size, positive for raised text and negative for
    // lowered text. Four significant digits keep rounding out of the compared string.
    if (f.baselineOffset() != 0)
        s << QStringLiteral("up=") + QString::number(f.baselineOffset(), 'g', 4);
    if (f.fontLetterSpacingType() == QFont::AbsoluteSpacing && f.fontLetterSpacing() != 0)
        s << QStringLiteral("sp=") + QString::number(f.fontLetterSpacing());
    // This tests whether the property is there, not its value: a width explicitly set to 100 would
    // show as "scale=100". Normal width has to be read as no property at all.
    if (f.hasProperty(QTextFormat::FontStretch))
        s << QStringLiteral("scale=%1").arg(f.fontStretch());
    if (f.fontCapitalization() == QFont::AllUppercase)
        s << QStringLiteral("caps");
    if (f.fontCapitalization() == QFont::SmallCaps)
        s << QStringLiteral("scaps");
    if (f.isAnchor())
        s << QStringLiteral("href=") + f.anchorHref();
    const QTextBlockFormat b = found.block().blockFormat();
    // alignment() can carry vertical flags too; the mask leaves the horizontal part. Of that part
    // only centring is told apart, so right-aligned and justified text also show as "left".
    const Qt::Alignment a = b.alignment() & Qt::AlignHorizontal_Mask;
    s << QStringLiteral("|") << (a & Qt::AlignHCenter ? QStringLiteral("center") : QStringLiteral("left"));
    // Lengths here are in pixels at 96 to the inch, that is, twips divided by 15: \\li720 gives
    // 48, \\fi-360 gives -24 and \\sb240 gives 16. Zero values are left out of the line.
    if (b.leftMargin() != 0)
        s << QStringLiteral("li=%1").arg(b.leftMargin());
    if (b.textIndent() != 0)
        s << QStringLiteral("fi=%1").arg(b.textIndent());
    if (b.topMargin() != 0)
        s << QStringLiteral("sb=%1").arg(b.topMargin());
    // The type is Qt's enum value, where 1 is a right tab, so \\tqr\\tx720 shows as "tab1@48". A
    // stop held twice would be shown twice.
    for (const QTextOption::Tab &t : b.tabPositions())
        s << QStringLiteral("tab%1@%2").arg(t.type).arg(t.position);
    return s.join(QLatin1Char(' '));
}

// The outer {\\rtf1 group is left open: a row adds its body and the closing brace. The first style
// has no number and so is \\s0. Styles 3 and 4 are based on one another and style 5 on one that is
// not defined, for the rows on broken chains. The colour table begins with an empty entry, so
// \\cf1 is red.
const QByteArray StyledHead =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}{\\f2 Courier New;}}"
    "{\\colortbl;\\red255\\green0\\blue0;}"
    "{\\stylesheet{\\fs20 Normal;}"
    "{\\s1\\sbasedon0\\f1\\fs32\\b\\qc\\sb240\\tqr\\tx720 Heading 1;}"
    "{\\s2\\sbasedon1\\snext0\\i\\fs28 Heading 2;}"
    "{\\*\\cs10\\additive\\cf1\\ul Emphasis;}"
    "{\\*\\cs11\\sbasedon10\\i Strong emphasis;}"
    "{\\s3\\sbasedon4\\b Loop A;}{\\s4\\sbasedon3\\i Loop B;}"
    "{\\s5\\sbasedon99\\fs40 Orphan;}"
    "{\\s6\\li720\\fi-360{\\*\\keycode \\shift\\ctrl n}Keyed;}"
    "{\\*\\ts7\\tsrowd\\fs16 Table grid;}}";

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data supplies.
// The tests share no members: each one builds its own documents, so they can run in any order or
// singly.
class TstRtfStyles : public QObject {
    Q_OBJECT
private slots:
    void formats_data();
    void formats();
    void ignorableDestinations_data();
    void ignorableDestinations();
    void styleOfText_data();
    void styleOfText();
    void writtenSheet_data();
    void writtenSheet();
    void newParagraphKeepsStyle();
};

// Rows pair a whole RTF file with the line that signature() must give at the first "x". Sizes in
// the RTF are in half points, so \\fs32 is expected as 16pt.
void TstRtfStyles::formats_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");   // at "x"

    const QByteArray h = StyledHead;
    // A run has the character formats its words give over those its
    // styles' bases give, after \\plain or not, and not its styles' own:
    // writers restate those with the run. A paragraph style gives its
    // paragraph formats.
    QTest::newRow("plain gives the document's defaults") << h + "\\pard\\plain x\\par}" << "Arial 12pt | left";
    // The 10pt is \\fs20 of the base, \\s0. The style's own \\f1\\fs32\\b are not given to the
    // run, while its centring, space before and tab are given to the paragraph.
    QTest::newRow("paragraph style") << h + "\\pard\\plain\\s1 x\\par}" << "Arial 10pt | center sb=16 tab1@48";
    QTest::newRow("style's own words restated")
        << h + "\\pard\\plain\\s1\\f1\\fs32\\b x\\par}" << "Times New Roman 16pt b | center sb=16 tab1@48";
    // Style 2's own \\i\\fs28 are left out, but those of its base, style 1, apply: font 1, 16pt
    // and bold. The paragraph formats come down from style 1 as well.
    QTest::newRow("based-on chain") << h + "\\pard\\plain\\s2 x\\par}" << "Times New Roman 16pt b | center sb=16 tab1@48";
    QTest::newRow("direct over style") << h + "\\pard\\plain\\s1\\b0\\fs24\\ql x\\par}" << "Arial 12pt | left sb=16 tab1@48";
    // The direct tab falls on the position that the style already gives, and the two must become a
    // single stop.
    QTest::newRow("restated tab is one stop") << h + "\\pard\\plain\\s1\\tqr\\tx720 x\\par}" << "Arial 10pt | center sb=16 tab1@48";
    // \\plain drops the direct \\f2\\i but does not end the paragraph style, so the size goes back
    // to the 10pt of \\s0 and not to the 12pt default.
    QTest::newRow("plain returns to the style's base") << h + "\\pard\\s1\\f2\\i y\\plain x\\par}" << "Arial 10pt | center sb=16 tab1@48";
    QTest::newRow("no plain under a style") << h + "\\pard\\s1 x\\par}" << "Arial 10pt | center sb=16 tab1@48";
    QTest::newRow("pard returns to the default style")
        << h + "\\pard\\plain\\s1 y\\par\\pard\\plain x\\par}" << "Arial 12pt | left";
    // There is no \\par between y and x, so both are in one paragraph, and the \\pard in the
    // middle decides its alignment. The direct italic and \\fs18 (9pt) are character formats,
    // which \\pard does not touch.
    QTest::newRow("direct formats stay through a change of style")
        << h + "\\pard\\plain\\s1\\i\\fs18 y\\pard x\\par}" << "Arial 9pt i | left";
    QTest::newRow("style given after direct formats") << h + "\\pard\\plain\\i\\s1 x\\par}" << "Arial 10pt i | center sb=16 tab1@48";
    // A paragraph's indents are its own, given before or after its style's
    // number; the style's are the style's (and its base's, \\s0's included).
    QTest::newRow("style's indents are not the paragraph's") << h + "\\pard\\plain\\s6 x\\par}" << "Arial 12pt | left";
    // 720 twips are 48 pixels and -360 are -24. They show because the paragraph states them
    // itself, although the numbers equal the style's.
    QTest::newRow("indents given with the style")
        << h + "\\pard\\plain\\s6\\li720\\fi-360 x\\par}" << "Arial 12pt | left li=48 fi=-24";
    // The style number comes later and its \\li720 must not replace the 360 twips (24 pixels)
    // already given.
    QTest::newRow("indents given before the style") << h + "\\pard\\plain\\li360\\s6 x\\par}" << "Arial 12pt | left li=24";
    QTest::newRow("base's indents under a style's formats")
        << QByteArray("{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\fi720\\li360 Normal;}{\\s1\\qc\\sbasedon0 Heading;}}"
                      "\\pard\\plain\\s1 x\\par}")
        << "Arial 12pt | center";
    // \\pard alone brings in the default style: its \\qc shows, its indents do not.
    QTest::newRow("default style's indents under pard")
        << QByteArray("{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\fi720\\li360\\qc Normal;}}\\pard x\\par}") << "Arial 12pt | center";
    QTest::newRow("character style") << h + "\\pard\\plain\\s1 y{\\cs10 x}\\par}" << "Arial 10pt | center sb=16 tab1@48";
    QTest::newRow("character style ends with its group") << h + "\\pard\\plain {\\cs10\\ul y}x\\par}" << "Arial 12pt | left";
    QTest::newRow("character style's own words restated") << h + "\\pard\\plain {\\cs11\\i\\ul\\cf1 x}\\par}" << "Arial 12pt i u1 fg#ff0000 | left";
    // Style 4's own italic is left out as usual, and its base, style 3, gives the bold. Style 3 is
    // based on 4 again, and the walk has to end there: going round once more would add the italic.
    QTest::newRow("cycle of bases") << h + "\\pard\\plain\\s4 x\\par}" << "Arial 12pt b | left";
    // The style's own \\fs40 is not given to the run, and with base 99 undefined nothing else
    // gives a size, so the 12pt default remains.
    QTest::newRow("missing base") << h + "\\pard\\plain\\s5 x\\par}" << "Arial 12pt | left";
    QTest::newRow("undefined style") << h + "\\pard\\plain\\s77 x\\par}" << "Arial 12pt | left";
    QTest::newRow("table and section styles are not shown") << h + "\\pard\\plain\\ts7\\ds7 x\\par}" << "Arial 12pt | left";
    QTest::newRow("style names are no text") << h + "\\pard\\plain x\\par}" << "Arial 12pt | left";
    QTest::newRow("no style sheet") << QByteArray("{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\plain\\s1 x\\par}") << "Arial 12pt | left";

    // No style sheet and no \\fs here, so the marks below are measured against a 12pt font unless
    // a row sets another size.
    const QByteArray m = "{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}}\\f0";
    QTest::newRow("up") << m + "\\up6 x}" << "Arial 12pt up=25 | left";
    QTest::newRow("up without a parameter") << m + "\\up x}" << "Arial 12pt up=25 | left";
    // 4 half points are 2pt, 20 percent of the 10pt set by \\fs20, and negative because the text
    // goes down.
    QTest::newRow("dn") << m + "\\fs20\\dn4 x}" << "Arial 10pt up=-20 | left";
    QTest::newRow("up0") << m + "\\up6 y\\up0 x}" << "Arial 12pt | left";
    // 4 quarter points are 1pt, or 96/72 = 1.33333 pixels.
    QTest::newRow("expnd in quarter points") << m + "\\expnd4 x}" << "Arial 12pt sp=1.33333 | left";
    // -10 twips are -0.5pt, or -0.666667 pixels; a negative value draws the letters closer
    // together.
    QTest::newRow("expndtw in twips") << m + "\\expndtw-10 x}" << "Arial 12pt sp=-0.666667 | left";
    QTest::newRow("charscalex") << m + "\\charscalex80 x}" << "Arial 12pt scale=80 | left";
    QTest::newRow("charscalex100 is none") << m + "\\charscalex80 y\\charscalex100 x}" << "Arial 12pt | left";
    QTest::newRow("plain ends the marks") << m + "\\up6\\expnd4\\charscalex80 y\\plain x}" << "Arial 12pt | left";
    // A save says which of the two the text has off where its style has the other.
    const QByteArray caps = "{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s1\\caps Shout;}{\\s2\\scaps Quiet;}}";
    // Qt keeps capitalization as one value, so \\caps0 after \\scaps must not clear what \\scaps
    // has just set.
    QTest::newRow("small caps under an all-caps style") << caps + "\\pard\\plain\\s1\\scaps\\caps0 x\\par}" << "Arial 12pt scaps | left";
    // The same in the other direction: \\scaps0 ends small caps and has to leave the all caps set
    // before it.
    QTest::newRow("all caps under a small-caps style") << caps + "\\pard\\plain\\s2\\caps\\scaps0 x\\par}" << "Arial 12pt caps | left";
    QTest::newRow("neither under an all-caps style") << caps + "\\pard\\plain\\s1\\caps0 x\\par}" << "Arial 12pt | left";
    // The colour of the underline: the run's, a style's base's, or the
    // text's where the run takes the base's back.
    const QByteArray lines = "{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                             "{\\stylesheet{\\*\\cs10\\ul\\ulc1 Red line;}{\\*\\cs11\\sbasedon10 Red line too;}}";
    // Colour 0 is the empty entry that the table begins with, so 1 is red and 2 is blue.
    QTest::newRow("underline colour") << lines + "a\\ul\\ulc2 x\\par}" << "Arial 12pt u1 ulc#0000ff | left";
    QTest::newRow("underline colour of a style's base") << lines + "a{\\cs11 x}\\par}" << "Arial 12pt u1 ulc#ff0000 | left";
    QTest::newRow("the text's colour under that style") << lines + "a{\\cs11\\ulc0 x}\\par}" << "Arial 12pt u1 | left";
    QTest::newRow("ulc0 is the text's") << lines + "\\ul\\ulc2 a\\ulc0 x\\par}" << "Arial 12pt u1 | left";
}

void TstRtfStyles::formats()
{
    // The local variable rtf does not get in the way of the namespace: before :: the compiler
    // looks up only namespaces and types, so rtf::read(rtf, doc) means both.
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QTextDocument doc;
    QVERIFY(rtf::read(rtf, doc));
    QCOMPARE(signature(doc, QStringLiteral("x")), expected);
    // What was read is written so that it reads back the same.
    QTextDocument again;
    QVERIFY(rtf::read(rtf::write(doc), again));
    QCOMPARE(signature(again, QStringLiteral("x")), expected);
}

// \\* tells a reader to skip a group whose destination it does not know. Rows put it before
// destinations that the reader must still read as usual, and before words whose whole group must
// leave no text behind.
void TstRtfStyles::ignorableDestinations_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");   // at "x"

    QTest::newRow("fldrslt") << QByteArray("{\\rtf1 a{\\field{\\*\\fldinst HYPERLINK \"http://e.org/\"}{\\*\\fldrslt x}}b}")
                             << "axb" << "12pt href=http://e.org/ | left";
    QTest::newRow("field") << QByteArray("{\\rtf1 a{\\*\\field{\\*\\fldinst HYPERLINK \"http://e.org/\"}{\\fldrslt x}}b}")
                           << "axb" << "12pt href=http://e.org/ | left";
    QTest::newRow("fonttbl") << QByteArray("{\\rtf1{\\*\\fonttbl{\\f0 Arial;}}\\f0 x}") << "x" << "Arial 12pt | left";
    QTest::newRow("colortbl") << QByteArray("{\\rtf1{\\*\\colortbl;\\red255\\green0\\blue0;}\\cf1 x}") << "x" << "12pt fg#ff0000 | left";
    QTest::newRow("stylesheet") << QByteArray("{\\rtf1{\\*\\stylesheet{\\s1\\qc Centred;}}\\s1 x}") << "x" << "12pt | center";
    // The picture takes one object replacement character in the text, and the x after the group
    // must not be taken into the picture's data.
    QTest::newRow("pict") << QByteArray("{\\rtf1 {\\*\\pict\\wmetafile8\\picw10\\pich10 0102}x}")
                          << QString(QChar::ObjectReplacementCharacter) + "x" << "12pt | left";
    // Of an object the result is shown; the bytes in its \\objdata must not turn up as text.
    QTest::newRow("object result") << QByteArray("{\\rtf1 {\\object{\\*\\objdata 01}{\\*\\result x}}}") << "x" << "12pt | left";
    QTest::newRow("upr") << QByteArray("{\\rtf1 {\\*\\upr{ansi}{\\*\\ud{x}}}}") << "x" << "12pt | left";
    QTest::newRow("unknown destination") << QByteArray("{\\rtf1 {\\*\\unknownthing hidden}x}") << "x" << "12pt | left";
    // \\b is known to the reader but opens no destination, so after \\* the group is skipped like
    // an unknown one, and its bold must not reach the x.
    QTest::newRow("known word that is no destination") << QByteArray("{\\rtf1 {\\*\\b hidden}x}") << "x" << "12pt | left";
    QTest::newRow("skipped destination") << QByteArray("{\\rtf1 {\\*\\comment hidden}x}") << "x" << "12pt | left";
}

void TstRtfStyles::ignorableDestinations()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QTextDocument doc;
    QVERIFY(rtf::read(rtf, doc));
    // The whole text is compared, so words leaking out of a skipped group fail here even where the
    // x itself has the right format.
    QCOMPARE(testutil::documentText(doc), text);
    QCOMPARE(signature(doc, QStringLiteral("x")), expected);
}

namespace {

// The paragraph and character style at the first character of `needle`, -1 for none.
std::pair<int, int> styleAt(const QTextDocument &doc, const QString &needle)
{
    const QTextCursor found = doc.find(needle);
    // -2 stands for text that was not found, so a lost run cannot pass for a run with no style,
    // which is -1.
    if (found.isNull())
        return {-2, -2};
    QTextCursor c(const_cast<QTextDocument *>(&doc));
    c.setPosition(found.selectionStart() + 1);
    const QTextBlockFormat b = c.blockFormat();
    const QTextCharFormat f = c.charFormat();
    // intProperty() returns 0 for a missing property, and 0 is also the number of the default
    // style. hasProperty() keeps the two apart.
    return {b.hasProperty(rtf::ParagraphStyleProperty) ? b.intProperty(rtf::ParagraphStyleProperty) : -1,
            f.hasProperty(rtf::CharStyleProperty) ? f.intProperty(rtf::CharStyleProperty) : -1};
}

} // namespace

// The expected numbers are those of the RTF as read, and they must be the same after a save: the
// writer may not renumber styles.
void TstRtfStyles::styleOfText_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<int>("paragraphStyle");   // at "x"
    QTest::addColumn<int>("charStyle");

    const QByteArray h = StyledHead;
    QTest::newRow("paragraph style") << h + "\\pard\\plain\\s2 x\\par}" << 2 << -1;
    QTest::newRow("character style") << h + "\\pard\\plain\\s1 y{\\cs11 x}\\par}" << 1 << 11;
    // \\plain ends the character style inside the group, before its closing brace. The paragraph
    // names no style and so has the default one, 0.
    QTest::newRow("plain ends the character style") << h + "\\pard\\plain {\\cs10 y\\plain x}\\par}" << 0 << -1;
    QTest::newRow("pard returns to the default style") << h + "\\pard\\plain\\s1 y\\par\\pard x\\par}" << 0 << -1;
    // An undefined paragraph style falls back to 0, but there is no default character style, so an
    // undefined one becomes none.
    QTest::newRow("an undefined style is the default one") << h + "\\pard\\plain\\s77{\\cs78 x}\\par}" << 0 << -1;
    // \\ts7 is defined in the sheet, but as a table style; it must not replace the paragraph's
    // \\s1.
    QTest::newRow("table styles are none") << h + "\\pard\\plain\\s1\\ts7 x\\par}" << 1 << -1;
    // Without a sheet there is no default style either, so the paragraph has none instead of 0.
    QTest::newRow("no style sheet") << QByteArray("{\\rtf1\\pard\\s1{\\cs10 x}\\par}") << -1 << -1;
}

// Each paragraph and run keeps the style it was given, through a save too.
void TstRtfStyles::styleOfText()
{
    QFETCH(QByteArray, rtf);
    QFETCH(int, paragraphStyle);
    QFETCH(int, charStyle);
    QTextDocument doc;
    QVERIFY(rtf::read(rtf, doc));
    // Compared as a pair, so a failure in either number fails the row.
    const std::pair<int, int> expected{paragraphStyle, charStyle};
    QCOMPARE(styleAt(doc, QStringLiteral("x")), expected);
    QTextDocument again;
    QVERIFY(rtf::read(rtf::write(doc), again));
    QCOMPARE(styleAt(again, QStringLiteral("x")), expected);
}

// Rows list pieces that the saved file must contain and pieces that it must not. The pieces fix
// the order of words in a written style: number, the style's own formats, base and next style,
// then the name. Where a number is the writer's choice the piece stops short of it, as "{\\s1\\f"
// does before the font number.
void TstRtfStyles::writtenSheet_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    QTest::newRow("paragraph and character styles")
        << StyledHead + "\\pard\\plain\\s2 y{\\cs11 x}\\par}"
        << QStringList{"{\\s0\\fs20 Normal;}", "{\\s1\\f", "\\b\\qc\\sb240\\tqr\\tx720\\sbasedon0 Heading 1;}",
                       "{\\s2\\i\\fs28\\sbasedon1\\snext0 Heading 2;}", "{\\*\\cs10\\cf1\\ul\\additive Emphasis;}",
                       "{\\*\\cs11\\i\\sbasedon10 Strong emphasis;}", "\\pard\\s2\\q", "\\plain\\cs11\\f"}
        << QStringList{"Table grid", "keycode"};
    // A style's own words are written: those of its base come from the base.
    QTest::newRow("a name in the file's code page")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\stylesheet{\\s1\\b L\\'e9gende;}}\\pard\\s1 x\\par}")
        << QStringList{"{\\s1\\b L\\u233?gende;}"} << QStringList{};
    QTest::newRow("a name as \\u")
        << QByteArray("{\\rtf1{\\stylesheet{\\s1\\uc1\\u1047?\\u1072?;}}\\pard\\s1 x\\par}")
        << QStringList{"\\u1047\\'c7\\u1072\\'e0;}"} << QStringList{};
    // A heading whose style is bold, its run written by Word without \\b
    // after \\plain: not bold, and saved so.
    QTest::newRow("a bold style's run written without bold")
        << QByteArray("{\\rtf1\\deff0{\\fonttbl{\\f0 Calibri;}}{\\stylesheet{\\fs22 Normal;}{\\s2\\b\\fs26\\cf1 heading 2;}}"
                      "\\pard\\plain \\ltrpar\\s2 \\fs26\\loch\\af0 {\\loch\\f0 Heading 2}\\par}")
        << QStringList{"\\pard\\s2", "\\fs26\\b0 Heading 2"} << QStringList{"\\fs26\\b "};
    // A style's font for right-to-left text is kept (LibreOffice keeps a
    // run's own font under a character style only where the style names one).
    QTest::newRow("a character style's right-to-left font")
        << QByteArray("{\\rtf1\\deff0{\\fonttbl{\\f0 Calibri;}{\\f1 Times New Roman;}}"
                      "{\\stylesheet{\\*\\cs15 \\additive \\rtlch\\fcs1 \\af1 \\ltrch\\fcs0 \\ul Hyperlink;}}"
                      "\\pard {\\cs15\\ul\\loch\\f0 x}\\par}")
        << QStringList{"{\\f1\\froman\\fcharset204 Times New Roman;}", "{\\*\\cs15\\rtlch\\af1\\ltrch\\ul\\additive Hyperlink;}"}
        << QStringList{};
    // What a style gives and the text has not is said.
    QTest::newRow("not bold under a bold style")
        << StyledHead + "\\pard\\plain\\s1\\b0\\ql\\sb0 x\\par}" << QStringList{"\\b0", "\\sb0"} << QStringList{};
    // Small caps is not said off under an all-caps style: some readers take
    // \\scaps0 for the end of all caps too.
    QTest::newRow("all caps and its end under an all-caps style")
        << QByteArray("{\\rtf1{\\stylesheet{\\s1\\caps Shout;}}\\pard\\s1\\caps x{\\caps0 y}\\par}")
        << QStringList{"\\caps x", "\\caps0 y"} << QStringList{"\\scaps"};
    // A style's colours are the saved file's: the blue of \\ulc2 is its first.
    QTest::newRow("a style's underline colour")
        << QByteArray("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}{\\stylesheet{\\*\\cs10\\ulc2 Blue line;}}{\\cs10 x}}")
        << QStringList{"{\\colortbl;\\red0\\green0\\blue255;}", "{\\*\\cs10\\ulc1 Blue line;}"} << QStringList{};
    // "\\s1" is matched as a bare piece of text, so any longer word beginning with it would fail
    // the row too. With no style giving bold there is nothing to turn off, hence no \\b0.
    QTest::newRow("no style sheet") << QByteArray("{\\rtf1\\pard\\s1 x\\par}") << QStringList{}
                                    << QStringList{"\\stylesheet", "\\s1", "\\b0"};
}

void TstRtfStyles::writtenSheet()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QTextDocument doc;
    QVERIFY(rtf::read(rtf, doc));
    // Latin-1 maps each byte to one character, so the searches below work on the exact bytes
    // written.
    const QString out = QString::fromLatin1(rtf::write(doc));
    for (const QString &s : present)
        QVERIFY2(out.contains(s), qPrintable(s + QStringLiteral(" not in ") + out));
    // The search knows nothing of RTF words, so a piece must end where the word ends: "\\fs26\\b "
    // has its blank so that it does not match a wanted "\\fs26\\b0".
    for (const QString &s : absent)
        QVERIFY2(!out.contains(s), qPrintable(s + QStringLiteral(" in ") + out));
}

// A paragraph the user starts at the end of a heading is a heading too, as
// a save names it.
void TstRtfStyles::newParagraphKeepsStyle()
{
    QTextDocument doc;
    QVERIFY(rtf::read(StyledHead + "\\pard\\plain\\s1 Title\\par}", doc));
    QTextCursor c = doc.find(QStringLiteral("Title"));
    // find() leaves the match selected, and inserting over a selection replaces it. Clearing it
    // keeps "Title" and leaves the cursor at its end.
    c.clearSelection();
    // insertBlock() without arguments gives the new block the current block and character formats,
    // and the style number goes along as a property of the block format.
    c.insertBlock();
    c.insertText(QStringLiteral("Next"));
    QTextDocument again;
    QVERIFY(rtf::read(rtf::write(doc), again));
    // Checked in the document read back, so the style must have been written for the new
    // paragraph, and the old heading must still have its own.
    QCOMPARE(styleAt(again, QStringLiteral("Next")).first, 1);
    QCOMPARE(styleAt(again, QStringLiteral("Title")).first, 1);
}

// The class is declared in a .cpp file, so moc's output has to be included below. It holds the
// meta-object through which Qt Test finds the slots to run.
QTEST_MAIN(TstRtfStyles)
#include "tst_rtfstyles.moc"
