// List labels computed from the document: numbers in each level's format,
// templates with prefixes, suffixes and several levels, start values, and
// counting across levels and across paragraphs outside the list.
#include "rtf/listlabels.h"
#include "rtf/rtf.h"

#include <QFile>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

using namespace rtf;

// Checks the text, counting, formatting and placement of list labels, and what a save keeps of
// them. The small functions formatNumber, expandLevelText and placeText are tested directly with
// rows of values. The other tests make a QTextDocument, either with a cursor or by reading RTF,
// and many pass its blocks through labels(), which counts them in document order. Many of the
// tests that start from RTF also write the document, read the result into a second one and check
// that too, so the reader, the writer and the label counter are held to the same expectations.
// Tests share no state, as each builds its own documents.
Q_DECLARE_METATYPE(QList<int>)

namespace {

// A numbering described compactly: one template per level, one format per level.
struct Numbering {
    // Every level built from this struct carries this id, which is what ties separate QTextLists
    // into one numbering.
    int id;
    // The index is the level, counted from 0, while the placeholders count from 1: "%2" in any
    // template is the number of level 1. A level with no entry here gets "%1.".
    QStringList templates;
    // The index is the level. The whole list is given to every level's definition, because a
    // deeper label can show the numbers of the levels above it. Left empty, the numbers show as
    // decimals.
    QList<int> formats;
    // First number of each level, by level. A level with no entry starts at 1: with {2}, the first
    // label of "%1.%2." is "2.1.".
    QList<int> starts;
};

// Builds a document from items "L:text" (L the level, '-' for a paragraph
// outside lists) of `numbering`, keeping one QTextList per level.
void build(QTextDocument &doc, const Numbering &n, const QStringList &items)
{
    // A new document already holds one empty paragraph, so the first item is written into it and
    // only later items insert a block. Otherwise every label would sit one paragraph too far down.
    QTextCursor cursor(&doc);
    QHash<int, QTextList *> lists;
    bool first = true;
    for (const QString &item : items) {
        // The fresh block format matters: insertBlock() without one copies the current paragraph's
        // format, list membership included, and a "-" paragraph would then stay in the list before
        // it.
        if (!first)
            cursor.insertBlock(QTextBlockFormat());
        first = false;
        if (item.startsWith(QLatin1Char('-'))) {
            cursor.insertText(item.mid(1));
            continue;
        }
        // The level is a single digit and the text begins after the colon, so "3:f" gives level 3
        // and the text "f".
        const int level = item.left(1).toInt();
        cursor.insertText(item.mid(2));
        // A reference into the hash: an unknown level gets a null entry here, and the assignment
        // from createList() below fills that same entry. Nothing may be inserted into the hash in
        // between, since that could move the entry.
        QTextList *&list = lists[level];
        // One QTextList serves a level for the whole document, even under different parents. A
        // restart such as "2.1." after "1.2." must therefore come from the label counter, not from
        // a new list.
        if (list) {
            list->add(cursor.block());
            continue;
        }
        ListLevelDef def;
        def.id = n.id;
        def.level = level;
        def.levelText = n.templates.value(level, QStringLiteral("%1."));
        // The full lists of formats and starts go into each level, not just that level's own
        // entry, so that "%1.%2." can format and start both of its numbers.
        def.numberFormats = n.formats;
        def.starts = n.starts;
        QTextListFormat format;
        def.apply(format);
        list = cursor.createList(format);
    }
}

// Gives one entry per paragraph, empty where there is no label, so an index in the result is also
// a block number. A single ListNumbering serves the whole walk, as the counts have to carry from
// block to block.
QStringList labels(const QTextDocument &doc)
{
    ListNumbering numbering(&doc);
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        out << numbering.label(b);
    return out;
}

// The labels of a document read from RTF, one per paragraph.
QStringList readLabels(const QByteArray &rtf, QTextDocument &doc)
{
    // A failed read becomes a one-entry list, so the caller's comparison fails and shows this text
    // instead of a puzzling set of empty labels.
    if (!rtf::read(rtf, doc))
        return {QStringLiteral("(not read)")};
    return labels(doc);
}

// A document with a list table of these levels ("nfc|leveltext|levelnumbers|
// other words") and this body.
QByteArray withListTable(const QStringList &levels, const QByteArray &body, const QByteArray &overrides = {})
{
    // Tests depend on these tables: \f1 is the Symbol font, \f2 the sans font, and \cf1 the red of
    // 200, because the lone semicolon that opens the colour table is entry 0, the automatic
    // colour.
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}{\\f1 Symbol;}{\\f2 Liberation Sans;}}"
                     "{\\colortbl;\\red200\\green0\\blue0;}{\\*\\listtable{\\list";
    for (const QString &level : levels) {
        // Missing fields become empty strings, and the level text itself can't contain "|". For
        // "0|\'02\'00.|\'01|" the level has a text of two characters (\'02), the number of level 0
        // (\'00) and a full stop, and \'01 says the number is the first character. The closing
        // semicolons are added here.
        const QStringList f = level.split(QLatin1Char('|'));
        rtf += "{\\listlevel\\levelnfc" + f.value(0).toLatin1() + "{\\leveltext " + f.value(1).toLatin1()
            + ";}{\\levelnumbers" + f.value(2).toLatin1() + ";}" + f.value(3).toLatin1() + "}";
    }
    // The list always has id 7 and is reached through \ls1. Overrides passed in must name \listid7
    // as well and take another \ls number, as "\ls2" does in the restart row.
    rtf += "\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}"
        + overrides + "}" + body + "}";
    return rtf;
}

// A file that can't be opened gives an empty array, so the trouble shows up in the caller's
// comparison of labels and not here.
QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(PELINOR_TEST_DATA "/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot named before the suffix, which then runs once per row. The names in addColumn() and
// QFETCH() must match, and so must their types.
class TestListLabels : public QObject {
    Q_OBJECT
private slots:
    void numbers_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("decimal") << 12 << int(Decimal) << "12";
        // 1994 is M, CM, XC and IV, so this one number covers three subtractive pairs.
        QTest::newRow("upper roman") << 1994 << int(UpperRoman) << "MCMXCIV";
        QTest::newRow("lower roman") << 4 << int(LowerRoman) << "iv";
        QTest::newRow("upper letter") << 3 << int(UpperLetter) << "C";
        QTest::newRow("lower letter past z") << 27 << int(LowerLetter) << "aa";
        // A number too large for letters is shown in digits, which keeps a label from growing
        // without end.
        QTest::newRow("letters stop growing") << 100000 << int(LowerLetter) << "100000";
        QTest::newRow("ordinal") << 22 << int(Ordinal) << "22nd";
        // The teens take "th" whatever their last digit: 13 ends in 3 but isn't "13rd", while 22
        // above follows its last digit.
        QTest::newRow("ordinal teen") << 13 << int(Ordinal) << "13th";
        QTest::newRow("leading zero") << 7 << int(DecimalZero) << "07";
        // Roman numerals have no zero, so the digit is shown instead of an empty label.
        QTest::newRow("roman zero falls back") << 0 << int(LowerRoman) << "0";
        // A bullet format gives no text for its number; the visible character comes from the level
        // text.
        QTest::newRow("bullet shows no number") << 5 << int(Bullet) << "";
    }
    void numbers()
    {
        QFETCH(int, number);
        QFETCH(int, format);
        QFETCH(QString, text);
        QCOMPARE(formatNumber(number, format), text);
    }

    // In these rows the first entry of numbers and formats belongs to "%1", the second to "%2",
    // and so on. Entries the template doesn't mention have no effect on the label.
    void templates_data()
    {
        QTest::addColumn<QString>("levelText");
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QList<int>>("formats");
        QTest::addColumn<QString>("label");
        QTest::newRow("suffix") << "%1." << QList<int>{3} << QList<int>{Decimal} << "3.";
        // "%2" picks the second number, 2, and the second format, so it becomes "b"; the 1 of the
        // level above is passed but not shown.
        QTest::newRow("letter and parenthesis") << "%2)" << QList<int>{1, 2} << QList<int>{Decimal, LowerLetter} << "b)";
        QTest::newRow("prefix and suffix") << "(%3)" << QList<int>{1, 1, 4}
                                           << QList<int>{Decimal, LowerLetter, LowerRoman} << "(iv)";
        // With no formats given, each number is written in decimal.
        QTest::newRow("three levels") << "%1.%2.%3" << QList<int>{2, 3, 1} << QList<int>{} << "2.3.1";
        QTest::newRow("upper level in its own format") << "%1-%2" << QList<int>{3, 2}
                                                       << QList<int>{UpperRoman, Decimal} << "III-2";
        QTest::newRow("words around") << "Chapter %1:" << QList<int>{5} << QList<int>{} << "Chapter 5:";
        // A doubled percent sign stands for one, so "%1%%" with 9 gives "9%".
        QTest::newRow("percent sign") << "%1%%" << QList<int>{9} << QList<int>{} << "9%";
        // A percent sign at the very end has no digit after it and stays as it is; the expansion
        // must not look past the end of the text.
        QTest::newRow("trailing percent") << "x%" << QList<int>{} << QList<int>{} << "x%";
        QTest::newRow("bullet") << QString(QChar(0x2022)) << QList<int>{1} << QList<int>{Bullet}
                                << QString(QChar(0x2022));
    }
    void templates()
    {
        QFETCH(QString, levelText);
        QFETCH(QList<int>, numbers);
        QFETCH(QList<int>, formats);
        QFETCH(QString, label);
        QCOMPARE(expandLevelText(levelText, numbers, formats), label);
    }

    // Each row gives a numbering, its items in the notation of build(), and the label expected for
    // each item in the same order.
    void counting_data()
    {
        QTest::addColumn<QStringList>("templates");
        QTest::addColumn<QList<int>>("formats");
        QTest::addColumn<QList<int>>("starts");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("labels");
        const QStringList outline{"%1.", "%1.%2.", "%3)", "(%4)"};
        const QList<int> outlineFormats{Decimal, Decimal, LowerLetter, LowerRoman};
        // Covers both directions of counting. Going deeper starts the lower level at its first
        // number; coming back up to "2." resets the levels below, so the last item is "2.1." and
        // not "2.3.".
        QTest::newRow("outline")
            << outline << outlineFormats << QList<int>{}
            << QStringList{"0:a", "1:b", "1:c", "2:d", "2:e", "3:f", "3:g", "0:h", "1:i"}
            << QStringList{"1.", "1.1.", "1.2.", "a)", "b)", "(i)", "(ii)", "2.", "2.1."};
        QTest::newRow("paragraphs between items keep the count")
            << outline << outlineFormats << QList<int>{}
            << QStringList{"0:a", "-note", "0:b", "1:c", "-note", "1:d"}
            << QStringList{"1.", "", "2.", "2.1.", "", "2.2."};
        // A restarted level goes back to its own start value, not to 1: after "6." the second
        // level shows 3 again, giving "6.3.".
        QTest::newRow("start values")
            << QStringList{"%1.", "%1.%2."} << QList<int>{} << QList<int>{5, 3}
            << QStringList{"0:a", "1:b", "1:c", "0:d", "1:e"}
            << QStringList{"5.", "5.3.", "5.4.", "6.", "6.3."};
        // Items of level 1 come before any of level 0. They show the start of the level above, 2,
        // without using it up, so the first real item of level 0 is still "2." and not "3.".
        QTest::newRow("a deeper level first shows its parents' starts")
            << outline << outlineFormats << QList<int>{2}
            << QStringList{"1:a", "1:b", "0:c"} << QStringList{"2.1.", "2.2.", "2."};
    }
    void counting()
    {
        QFETCH(QStringList, templates);
        QFETCH(QList<int>, formats);
        QFETCH(QList<int>, starts);
        QFETCH(QStringList, items);
        QFETCH(QStringList, labels);
        QTextDocument doc;
        build(doc, Numbering{1, templates, formats, starts}, items);
        // The leading colons are needed because QFETCH has made a local variable called labels
        // that hides the function.
        QCOMPARE(::labels(doc), labels);
    }

    // The reader builds labels from the list table's templates and from
    // old-style numbering.
    void read_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QStringList>("labels");
        // Four levels, with formats decimal, decimal, lower letter and lower roman (0, 0, 4 and 2
        // in \levelnfc). Inside the level text a byte such as \'02 after the length is the number
        // of that level, counted from 0, so "\'02\'02)" is a two-character label showing level 2.
        const QStringList outline{"0|\\'02\\'00.|\\'01|", "0|\\'04\\'00.\\'01.|\\'01\\'03|",
                                  "4|\\'02\\'02)|\\'01|", "2|\\'03(\\'03)|\\'02|"};
        // The expected labels end with an empty one, as in the other rows whose body ends in \par:
        // the last \par opens one more, empty paragraph.
        QTest::newRow("outline")
            << withListTable(outline, "\\pard\\ls1\\ilvl0 a\\par\\pard\\ls1\\ilvl1 b\\par\\pard\\ls1\\ilvl2 c\\par"
                                      "\\pard\\ls1\\ilvl3 d\\par\\pard\\ls1\\ilvl3 e\\par\\pard\\ls1\\ilvl1 f\\par")
            << QStringList{"1.", "1.1.", "a)", "(i)", "(ii)", "1.2.", ""};
        // \levelstartat3 with upper letters begins at "C". The plain paragraph between the items
        // has no label and doesn't disturb the count, so "D" follows.
        QTest::newRow("start at, and a paragraph between")
            << withListTable({"3|\\'02\\'00)|\\'01|\\levelstartat3"},
                             "\\pard\\ls1 a\\par\\pard plain\\par\\pard\\ls1 b\\par")
            << QStringList{"C)", "", "D)", ""};
        // \ls2 points to the same list 7 but sets its own start, so its first item is "5." where a
        // plain continuation would give "3.".
        QTest::newRow("override restarts the count")
            << withListTable({"0|\\'02\\'00.|\\'01|"},
                             "\\pard\\ls1 a\\par\\pard\\ls1 b\\par\\pard\\ls2 c\\par\\pard\\ls2 d\\par",
                             "{\\listoverride\\listid7\\listoverridecount1{\\lfolevel\\listoverridestartat"
                             "\\levelstartat5}\\ls2}")
            << QStringList{"1.", "2.", "5.", "6.", ""};
        // The length byte is 9: five characters for "Step " with its space, one for the number,
        // and three for " of". The number is therefore the sixth character, which is the \'06 in
        // the level numbers.
        QTest::newRow("words around the number")
            << withListTable({"0|\\'09Step \\'00 of|\\'06|"}, "\\pard\\ls1 a\\par")
            << QStringList{"Step 1 of", ""};
        QTest::newRow("unicode bullet")
            << withListTable({"23|\\'01\\u8226 ?||"}, "\\pard\\ls1 a\\par")
            << QStringList{QString(QChar(0x2022)), ""};
        // Byte B7 is a middle dot in the Western code page and becomes a bullet only through the
        // level's font, Symbol. That font has no character set in this table, so its name has to
        // be enough.
        QTest::newRow("symbol font bullet")
            << withListTable({"23|\\'01\\'b7||\\f1"}, "\\pard\\ls1 a\\par")
            << QStringList{QString(QChar(0x2022)), ""};
        // The label has two characters, but the first is a number in bullet format, which shows as
        // nothing, so only the bullet remains.
        QTest::newRow("symbol font bullet after an empty number")
            << withListTable({"23|\\'02\\'00\\'b7|\\'01|\\f1"}, "\\pard\\ls1 a\\par")
            << QStringList{QString(QChar(0x2022)), ""};
        // \ls0 normally means no list. Here the override table defines it, and the definition
        // wins; the next row has the same word without a table and gets no label.
        QTest::newRow("an \\ls0 the overrides define")
            << QByteArray("{\\rtf1\\ansi{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}"
                          "{\\levelnumbers\\'01;}}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1"
                          "\\listoverridecount0\\ls0}}\\pard\\ls0 a\\par\\pard\\ls0 b\\par}")
            << QStringList{"1.", "2.", ""};
        QTest::newRow("an \\ls0 is no list otherwise")
            << QByteArray("{\\rtf1\\ansi \\pard\\ls0 a\\par}") << QStringList{"", ""};
        // With neither a list table nor a label in the file, the item is still shown as a list
        // item, with a bullet.
        QTest::newRow("an \\ls without a list: a bullet")
            << QByteArray("{\\rtf1\\ansi \\pard\\ls4 a\\par}") << QStringList{QString(QChar(0x2022)), ""};
        // With a label of the file's own beside it, that label, counting on
        // while the file's labels do.
        QTest::newRow("an \\ls without a list: the file's label")
            << QByteArray("{\\rtf1\\ansi{\\listtext\\b 10.\\tab}\\pard\\ls4 a\\par{\\listtext 11.\\tab}\\pard\\ls4 b\\par"
                          "{\\listtext 1.\\tab}\\pard\\ls4 c\\par\\pard d\\par{\\listtext\\'a7 2%\\tab}\\pard\\ls4 e\\par}")
            << QStringList{"10.", "11.", "1.", "", QStringLiteral("\u00a7 2%"), ""};
        // The bullet given to the unlabelled paragraph neither uses up a number nor breaks the
        // series, so the third item is still "2.".
        QTest::newRow("an \\ls without a list: its labels count apart from its bullets")
            << QByteArray("{\\rtf1\\ansi{\\listtext 1.\\tab}\\pard\\ls4 a\\par\\pard\\ls4 b\\par{\\listtext 2.\\tab}\\pard\\ls4 c\\par}")
            << QStringList{"1.", QString(QChar(0x2022)), "2.", ""};
        // Labels that don't advance are kept word for word, so "(a)" can appear twice. A \listtext
        // with nothing but a tab counts as no label and falls back to the bullet.
        QTest::newRow("an \\ls without a list: words for labels")
            << QByteArray("{\\rtf1\\ansi{\\listtext (a) }\\pard\\ls4 a\\par{\\listtext (a) }\\pard\\ls4 b\\par"
                          "{\\listtext (b) }\\pard\\ls4 c\\par{\\listtext\\tab}\\pard\\ls4 d\\par}")
            << QStringList{"(a)", "(a)", "(b)", QString(QChar(0x2022)), ""};
        // The label is worked out from the \pn group and not taken from \pntext, which says "3)"
        // here. Start 3 in lower letters is "c". The second item repeats \pnstart3, yet counts on
        // to "d", since it has the same numbering as the paragraph before it.
        QTest::newRow("old form: start, text before and after")
            << QByteArray("{\\rtf1\\ansi{\\pntext 3)}{\\*\\pn\\pnlvlbody\\pnlcltr\\pnstart3{\\pntxtb (}{\\pntxta )}}"
                          "a\\par{\\*\\pn\\pnlvlbody\\pnlcltr\\pnstart3{\\pntxtb (}{\\pntxta )}}b\\par\\pard c\\par"
                          "{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}d\\par}")
            << QStringList{"(c)", "(d)", "", "1.", ""};
        // The numbering belongs to the paragraph even though its group closes before \par. The
        // next paragraph has no \pn of its own and gets no label.
        QTest::newRow("old form in a group that closes before the paragraph ends")
            << QByteArray("{\\rtf1\\ansi{{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}a}\\par b\\par}")
            << QStringList{"1.", "", ""};
        // Unlike numbering through \ls, where a paragraph in between keeps the count, old-style
        // numbering ends at a plain paragraph, so the last item is "1." again.
        QTest::newRow("old form starts again after a paragraph")
            << QByteArray("{\\rtf1\\ansi{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}a\\par{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}b\\par"
                          "\\pard c\\par{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}d\\par}")
            << QStringList{"1.", "2.", "", "1.", ""};
        QTest::newRow("old form bullet in Symbol")
            << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f1\\fnil\\fcharset2 Symbol;}}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb \\'b7}}"
                          "a\\par}")
            << QStringList{QString(QChar(0x2022)), ""};
        // Its text is in its own font's code page, not the paragraph's.
        QTest::newRow("old form bullet in Symbol after double-byte text")
            << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f1\\fcharset134 SimSun;}{\\f3\\fnil\\fcharset2 Symbol;}}\\f1"
                          "{\\*\\pn\\pnlvlblt\\pnf3{\\pntxtb\\'b7}}a\\par}")
            << QStringList{QString(QChar(0x2022)), ""};
        // \pnlvl counts from 1, so \pnlvl1 is the top level. The second level has no text after
        // its number, hence "1" without a full stop, and the top level carries on at "II." after
        // it.
        QTest::newRow("old form outline counts across levels")
            << QByteArray("{\\rtf1\\ansi{\\*\\pn\\pnlvl1\\pnucrm{\\pntxta .}}a\\par{\\*\\pn\\pnlvl2\\pndec}b\\par"
                          "{\\*\\pn\\pnlvl1\\pnucrm{\\pntxta .}}c\\par}")
            << QStringList{"I.", "1", "II.", ""};
        // \pnprev: the label of the level above, then the level's own.
        QTest::newRow("old form outline with the level above's label")
            << QByteArray("{\\rtf1\\ansi{\\*\\pn\\pnlvl1\\pnucrm{\\pntxta .}}a\\par{\\*\\pn\\pnlvl2\\pndec\\pnprev1}b\\par"
                          "{\\*\\pn\\pnlvl3\\pnlcltr\\pnprev1{\\pntxtb -}}c\\par{\\*\\pn\\pnlvl2\\pndec\\pnprev1}d\\par}")
            << QStringList{"I.", "I.1", "I.1-a", "I.2", ""};
        // \levellegal: every number of the label in digits, its own too.
        QTest::newRow("legal numbering")
            << withListTable({"1|\\'02\\'00.|\\'01|", "3|\\'03\\'00.\\'01|\\'01\\'03|\\levellegal1",
                              "3|\\'03\\'00.\\'02|\\'01\\'03|"},
                             "\\pard\\ls1\\ilvl0 a\\par\\pard\\ls1\\ilvl1 b\\par\\pard\\ls1\\ilvl1 c\\par"
                             "\\pard\\ls1\\ilvl2 d\\par")
            << QStringList{"I.", "1.1", "1.2", "I.A", ""};
        // \levelnorestart: the level counts on after an item above it.
        QTest::newRow("level that does not restart")
            << withListTable({"0|\\'02\\'00.|\\'01|", "4|\\'02\\'01)|\\'01|\\levelnorestart1",
                              "2|\\'02\\'02)|\\'01|"},
                             "\\pard\\ls1\\ilvl0 a\\par\\pard\\ls1\\ilvl1 b\\par\\pard\\ls1\\ilvl2 c\\par"
                             "\\pard\\ls1\\ilvl0 d\\par\\pard\\ls1\\ilvl1 e\\par\\pard\\ls1\\ilvl2 f\\par")
            << QStringList{"1.", "a)", "i)", "2.", "b)", "i)", ""};
    }
    void read()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QStringList, labels);
        QTextDocument doc;
        QCOMPARE(readLabels(rtf, doc), labels);
        // Written and read again, the labels stay.
        QTextDocument back;
        QStringList again = readLabels(rtf::write(doc), back);
        // The expected list is cut to the number of paragraphs read back, so a missing final
        // paragraph doesn't fail the row. A surplus paragraph does, since the lists then differ in
        // length.
        QCOMPARE(again, labels.mid(0, again.size()));
    }

    // Items whose \\ls named no list go back naming none, with their labels
    // beside them: other readers see them as they saw the file.
    void unlistedWrittenUnlisted()
    {
        // Neither \ls23 nor \ls24 has a definition. The first item has a label of its own in the
        // file and the second has none, and the two are saved in different ways.
        QTextDocument doc;
        QVERIFY(bool(rtf::read(QByteArray("{\\rtf1\\ansi{\\listtext 10.\\tab}\\pard\\ls23 a\\par\\pard\\ls24 b\\par}"), doc)));
        const QByteArray written = rtf::write(doc);
        // The item gets a new \ls number, but its label goes beside it as text, so a reader that
        // finds no list for \ls1 can still show "10.".
        QVERIFY(written.contains("\\ls1\\ilvl0{\\listtext\\pard\\plain\\f0\\fs24 10.\\tab}"));
        // No override may define list 1: that is what leaves the \ls1 above pointing at nothing,
        // as \ls23 did in the source.
        QVERIFY(!written.contains("\\listoverride\\listid1\\"));
        QVERIFY(written.contains("\\listoverride\\listid2\\listoverridecount0\\ls2}"));   // the bullet's own list
        QTextDocument back;
        QVERIFY(bool(rtf::read(written, back)));
        QCOMPARE(back.firstBlock().textList()->format().boolProperty(ListUnlistedProperty), true);
        // The second item was saved with a real list behind its bullet, so on reading it counts as
        // listed, unlike the first.
        QCOMPARE(back.firstBlock().next().textList()->format().boolProperty(ListUnlistedProperty), false);
    }

    // A picture bullet keeps its picture and a level its label's alignment
    // through a save: the file's \\listpicture group and \\leveljc.
    void pictureBulletAndAlignmentKept()
    {
        const QByteArray pict = "{\\pict{\\*\\picprop{\\sp{\\sn shapeType}{\\sv 75}}}\\picw4\\pich4\\pngblip 89504e47}";
        // The picture comes in two forms, \shppict and the older \nonshppict. Only the first is
        // expected back. \levelpicture0 on the first level refers to this picture by its position,
        // counted from 0.
        const QByteArray rtf = "{\\rtf1\\ansi{\\*\\listtable{\\*\\listpicture{\\*\\shppict" + pict
            + "}{\\nonshppict{\\pict\\wmetafile8 01}}}{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}\\levelpicture0}"
              "{\\listlevel\\levelnfc2\\leveljc2{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}}\\listid5}}"
              "{\\*\\listoverridetable{\\listoverride\\listid5\\ls1}}\\pard\\ls1 a\\par\\pard\\ls1\\ilvl1 b\\par}";
        QTextDocument doc;
        QVERIFY(bool(rtf::read(rtf, doc)));
        // Run on the document as read and again after the save, so both meet the same
        // expectations. A failed QCOMPARE returns from the lambda only; the test is marked as
        // failed but goes on with the lines after the call.
        const auto check = [&pict](const QTextDocument &d) {
            const ListLevelDef first = ListLevelDef::from(d.firstBlock().textList()->format());
            const ListLevelDef second = ListLevelDef::from(d.firstBlock().next().textList()->format());
            QCOMPARE(first.picture, pict);
            QCOMPARE(first.levelText, QString(QChar(0x2022)));
            QCOMPARE(first.align, 0);
            // The second level has no \levelpicture, so it must not pick up the picture that the
            // list table holds for the first.
            QVERIFY(second.picture.isEmpty());
            QCOMPARE(second.align, 2);
        };
        check(doc);
        const QByteArray written = rtf::write(doc);
        // The double closing brace directly after the \shppict group shows that no \nonshppict
        // copy follows it, and the picture bytes must be the ones that were read.
        QVERIFY(written.contains("{\\*\\listpicture\r\n{\\*\\shppict" + pict + "}}"));
        QVERIFY(written.contains("\\levelpicture0"));
        // The alignment is written twice, in \leveljc and in \leveljcn, with the same value.
        QVERIFY(written.contains("\\leveljc2\\leveljcn2"));
        QTextDocument back;
        QVERIFY(bool(rtf::read(written, back)));
        check(back);
    }

    // A bullet in a symbol font shows as the Unicode character it looks like,
    // and is written back as the file had it (its character, its font's name
    // and character set), so other readers see what they saw in the original;
    // an override's own level definition counts over the list's.
    void symbolLabelWrittenAsRead_data()
    {
        QTest::addColumn<QByteArray>("fonts");
        QTest::addColumn<QByteArray>("level");
        QTest::addColumn<QByteArray>("override");
        // The label as displayed, after the symbol character has been turned into its Unicode
        // look-alike.
        QTest::addColumn<QString>("shown");
        // The character as the file had it, before that change; the definition has to remember it
        // for the save.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("written");   // the font table entry and \leveltext saved
        const QByteArray symbol = "{\\f3\\froman\\fcharset2 Symbol;}";
        QTest::newRow("Symbol bullet as \\u")
            << symbol << QByteArray("\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}{\\levelnumbers;}\\f3") << QByteArray()
            << QString(QChar(0x2022)) << QString(QChar(0xF0B7)) << QByteArray("\\fcharset2 Symbol;|\\'01\\u-3913");
        QTest::newRow("Wingdings check mark")
            << QByteArray("{\\f4\\fnil\\fcharset2 Wingdings;}")
            << QByteArray("\\levelnfc23{\\leveltext\\'01\\'fc;}{\\levelnumbers;}\\f4") << QByteArray()
            << QString(QChar(0x2714)) << QString(QChar(0xFC)) << QByteArray("\\fcharset2 Wingdings;|\\'01\\u252");
        // With character set 0 the font is recognised by its name. The character set is saved as 0
        // too, not corrected to 2.
        QTest::newRow("Symbol in a Western character set")
            << QByteArray("{\\f3\\froman\\fcharset0 Symbol;}")
            << QByteArray("\\levelnfc23{\\leveltext\\'01\\'b7;}{\\levelnumbers;}\\f3") << QByteArray()
            << QString(QChar(0x2022)) << QString(QChar(0xB7)) << QByteArray("\\fcharset0 Symbol;|\\'01\\u183");
        // LibreOffice 6 names the bullet's font for double-byte text only,
        // after an \\f its font table lacks.
        QTest::newRow("Symbol as the level's double-byte font")
            << QByteArray("{\\f3\\froman\\fcharset0 Symbol;}")
            << QByteArray("\\levelnfc23{\\leveltext\\'01\\u61623 ?;}{\\levelnumbers;}\\f15\\b0\\dbch\\af3") << QByteArray()
            << QString(QChar(0x2022)) << QString(QChar(0xF0B7)) << QByteArray("\\fcharset0 Symbol;|\\'01\\u-3913");
        // -3984 + 65536 = 61552, which is F070; its low byte, 70, is the letter p, and Symbol
        // draws a Greek pi there.
        QTest::newRow("Symbol letter")
            << symbol << QByteArray("\\levelnfc23{\\leveltext\\'01\\u-3984 ?;}{\\levelnumbers;}\\f3") << QByteArray()
            << QString(QChar(0x3C0)) << QString(QChar(0xF070)) << QByteArray("\\fcharset2 Symbol;|\\'01\\u-3984");
        QTest::newRow("Wingdings arrow")
            << QByteArray("{\\f4\\fnil\\fcharset2 Wingdings;}")
            << QByteArray("\\levelnfc23{\\leveltext\\'01\\'d8;}{\\levelnumbers;}\\f4") << QByteArray()
            << QString(QChar(0x27A2)) << QString(QChar(0xD8)) << QByteArray("\\fcharset2 Wingdings;|\\'01\\u216");
        // The list's own level is a plain asterisk and the override replaces it with a Symbol
        // bullet. Both the label shown and the level saved must come from the override.
        QTest::newRow("the override's own level")
            << symbol << QByteArray("\\levelnfc23{\\leveltext\\'01*;}{\\levelnumbers;}")
            << QByteArray("{\\lfolevel\\listoverrideformat{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}"
                          "{\\levelnumbers;}\\f3}}")
            << QString(QChar(0x2022)) << QString(QChar(0xF0B7)) << QByteArray("\\fcharset2 Symbol;|\\'01\\u-3913");
    }
    void symbolLabelWrittenAsRead()
    {
        QFETCH(QByteArray, fonts);
        QFETCH(QByteArray, level);
        QFETCH(QByteArray, override);
        QFETCH(QString, shown);
        QFETCH(QString, source);
        QFETCH(QByteArray, written);
        // The level goes in without a \levelnfc of its own, so each row must supply it. The
        // override count is 1 only when the row has an override, to agree with the \lfolevel group
        // that follows.
        const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Liberation Serif;}"
            + fonts + "}{\\*\\listtable{\\list{\\listlevel" + level + "}\\listid9}}{\\*\\listoverridetable"
            "{\\listoverride\\listid9\\listoverridecount" + QByteArray(override.isEmpty() ? "0" : "1") + override
            + "\\ls1}}\\pard\\ls1 a\\par\\pard\\ls1 b\\par}";
        QTextDocument doc;
        QCOMPARE(readLabels(rtf, doc), (QStringList{shown, shown, ""}));
        const ListLevelDef def = ListLevelDef::from(doc.begin().textList()->format());
        QCOMPARE(def.sourceText, source);
        QVERIFY(def.labelFormat.fontFamilies().toStringList().isEmpty());   // shown without the font

        const QByteArray out = rtf::write(doc);
        // The row's two expectations, split at "|": the font table entry, and the start of the
        // level text including its length byte.
        const QList<QByteArray> parts = written.split('|');
        QVERIFY2(out.contains(parts.at(0)), out.constData());
        QVERIFY2(out.contains("{\\leveltext" + parts.at(1)), out.constData());
        QTextDocument back;
        QCOMPARE(readLabels(out, back), (QStringList{shown, shown, ""}));
        const ListLevelDef again = ListLevelDef::from(back.begin().textList()->format());
        QCOMPARE(again.sourceText, def.sourceText);
        QCOMPARE(again.sourceFont, def.sourceFont);
        QCOMPARE(again.sourceCharset, def.sourceCharset);

        // A label changed in the editor is written as it shows now.
        ListLevelDef changed = def;
        // Only the visible text changes; the remembered source character and font are still in the
        // definition. The writer has to notice that they no longer match, or it would save the old
        // bullet.
        changed.levelText = QStringLiteral("-");
        // format() returns a copy, so the change reaches the document only through setFormat()
        // below.
        QTextListFormat lf = doc.begin().textList()->format();
        changed.apply(lf);
        doc.begin().textList()->setFormat(lf);
        const QByteArray edited = rtf::write(doc);
        QVERIFY2(edited.contains("{\\leveltext\\'01-;}"), edited.constData());
        // Nothing uses the symbol font any more, so its entry must be gone from the font table as
        // well.
        QVERIFY2(!edited.contains(parts.at(0)), edited.constData());
    }

    // LibreOffice's own list: headings, an outline of "1.", "1.1.", "a)",
    // "(i)" and bullets, with the items' indents.
    void libreOfficeReport()
    {
        QTextDocument doc;
        const QStringList got = readLabels(fixture("lists-report.rtf"), doc);
        const QString bullet(QChar(0x2022)), circle(QChar(0x25E6));
        // Headings and plain paragraphs appear as empty labels, which keeps the positions usable
        // as block numbers: "1." is block 3 and "1.1." is block 4, the two looked up below.
        QCOMPARE(got, (QStringList{"", "", "", "1.", "1.1.", "1.2.", "a)", "b)", "(i)", "(ii)", "(iii)", "(iv)",
                                   "2.", "2.1.", "2.2.", "2.3.", "3.", "", bullet, circle, bullet, ""}));
        const QTextBlock second = doc.findBlockByNumber(4);   // 1.1. at \li1080\fi-576
        // Lengths in the document are in units of 1/96 inch, and 15 twips make one: 1080 / 15 = 72
        // and -576 / 15 = -38.4.
        QCOMPARE(second.blockFormat().leftMargin(), 72.0);
        QCOMPARE(second.blockFormat().doubleProperty(ListLabelIndentProperty), -38.4);
        // The first-line indent is kept for the label alone. If it were also the paragraph's text
        // indent, the first line of text would be shifted as well.
        QCOMPARE(second.blockFormat().textIndent(), 0.0);
        // The first item's label has its own size, not the heading's before it.
        const QTextCharFormat label = labelCharFormat(doc.findBlockByNumber(3));
        QCOMPARE(label.fontPointSize(), 12.0);
        QVERIFY(label.fontWeight() < QFont::DemiBold);
    }

    // AbiWord's outline: each sub-list an \ls of its own over the one list,
    // counting with it as LibreOffice counts (the \sect after the last \par
    // makes no paragraph).
    void abiWordOutline()
    {
        QTextDocument doc;
        const QString bullet(QChar(0x2022));
        QCOMPARE(readLabels(fixture("lists-abiword.rtf"), doc),
                 (QStringList{"", "", "1.", "1.1.", "1.2.", "2.", "2.1.", "2.2.", "2.3.", "3.", bullet, bullet, "", "", ""}));
    }

    // A level's own font, size, weight and colour make its label's format.
    void levelFormat()
    {
        QTextDocument doc;
        // The heading's size (\fs40) and the item's own (\fs24) both differ from the level's
        // \fs20, so a label that took its format from the wrong place would show. RTF sizes are in
        // half points, hence 10 below.
        const QByteArray rtf = withListTable({"0|\\'02\\'00.|\\'01|\\f2\\fs20\\b\\cf1"},
                                             "\\pard\\fs40\\b0 Heading\\par\\pard\\ls1\\fs24 a\\par");
        QCOMPARE(readLabels(rtf, doc), (QStringList{"", "1.", ""}));
        const QTextCharFormat label = labelCharFormat(doc.findBlockByNumber(1));
        QCOMPARE(label.fontFamilies().toStringList().value(0), QStringLiteral("Liberation Sans"));
        QCOMPARE(label.fontPointSize(), 10.0);
        QCOMPARE(label.fontWeight(), int(QFont::Bold));
        QCOMPARE(label.foreground().color(), QColor(200, 0, 0));
    }

    // What the writer writes reads back with every label property.
    void writeAndReadBack()
    {
        QTextDocument doc;
        QTextCursor cursor(&doc);
        // Appends a paragraph with its indents and puts it into the list that matches its
        // definition, or into a new one.
        auto item = [&](const ListLevelDef &def, qreal left, qreal label, const QString &text) {
            if (!doc.isEmpty())
                cursor.insertBlock(QTextBlockFormat());
            QTextBlockFormat bf;
            bf.setLeftMargin(left);
            bf.setProperty(ListLabelIndentProperty, label);
            bf.setProperty(QTextFormat::ListStyle, int(QTextListFormat::ListStyleUndefined));
            cursor.setBlockFormat(bf);
            cursor.insertText(text);
            QTextListFormat lf;
            def.apply(lf);
            // Looks for a list with an equal format and joins it, so "four" ends up in the same
            // QTextList as "one". This relies on equal definitions giving equal formats. The new
            // paragraph isn't in a list yet and can't match itself.
            for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
                if (b.textList() && b.textList()->format() == lf) {
                    b.textList()->add(cursor.block());
                    return;
                }
            }
            cursor.createList(lf);
        };
        ListLevelDef top;
        top.id = 3;
        top.levelText = QStringLiteral("Part %1:");
        top.numberFormats = {UpperRoman, LowerLetter};
        // The first level starts at 4 and the second at 2, so the first labels are "IV" and "b"; a
        // start value lost in the save would show at once.
        top.starts = {4, 2};
        top.follow = FollowSpace;
        top.labelFormat.setFontWeight(QFont::Bold);
        top.labelFormat.setFontPointSize(14);
        // The copy keeps the id, formats and starts, which both levels must share to count as one
        // numbering. Only what differs is set below.
        ListLevelDef sub = top;
        sub.level = 1;
        sub.levelText = QStringLiteral("%1.%2)");
        sub.follow = FollowNothing;
        // Clears the bold and the 14 points copied from the top level before the italic is set, so
        // a format leaking between levels would be caught.
        sub.labelFormat = QTextCharFormat();
        sub.labelFormat.setFontItalic(true);
        item(top, 36, -18, QStringLiteral("one"));
        item(sub, 72, -36, QStringLiteral("two"));
        item(sub, 72, -36, QStringLiteral("three"));
        item(top, 36, -18, QStringLiteral("four"));
        QCOMPARE(labels(doc), (QStringList{"Part IV:", "IV.b)", "IV.c)", "Part V:"}));

        QTextDocument back;
        QCOMPARE(readLabels(rtf::write(doc), back), (QStringList{"Part IV:", "IV.b)", "IV.c)", "Part V:"}));
        for (int i = 0; i < 4; ++i) {
            const QTextBlock a = doc.findBlockByNumber(i), b = back.findBlockByNumber(i);
            const ListLevelDef da = ListLevelDef::from(a.textList()->format());
            const ListLevelDef db = ListLevelDef::from(b.textList()->format());
            QCOMPARE(db.level, da.level);
            QCOMPARE(db.levelText, da.levelText);
            // The lists read back may cover more levels than the two defined here, so only the
            // first two entries are compared.
            QCOMPARE(db.numberFormats.mid(0, 2), da.numberFormats);
            QCOMPARE(db.starts.mid(0, 2), da.starts);
            QCOMPARE(db.follow, da.follow);
            QCOMPARE(db.labelFormat.fontWeight(), da.labelFormat.fontWeight());
            QCOMPARE(db.labelFormat.fontPointSize(), da.labelFormat.fontPointSize());
            QCOMPARE(db.labelFormat.fontItalic(), da.labelFormat.fontItalic());
            QCOMPARE(b.blockFormat().leftMargin(), a.blockFormat().leftMargin());
            QCOMPARE(b.blockFormat().doubleProperty(ListLabelIndentProperty),
                     a.blockFormat().doubleProperty(ListLabelIndentProperty));
        }
    }

    // Two numberings interleaved count apart; a list of Qt's own has no label here.
    void numberingsCountApart()
    {
        QTextDocument doc;
        QTextCursor cursor(&doc);
        auto item = [&](int id, const QString &text) {
            if (!doc.isEmpty())
                cursor.insertBlock(QTextBlockFormat());
            cursor.insertText(text);
            QTextListFormat format;
            // Id 0 stands for a list made by Qt alone, with a style but no definition; it must
            // give an empty label.
            if (id) {
                ListLevelDef def;
                def.id = id;
                def.levelText = id == 1 ? QStringLiteral("%1.") : QStringLiteral("%1)");
                def.numberFormats = {id == 1 ? Decimal : UpperLetter};
                def.apply(format);
            } else {
                format.setStyle(QTextListFormat::ListDecimal);
            }
            // Every item gets a QTextList of its own, even with the same id. That "c" is still
            // "2." shows that counting goes by the numbering's id and not by the list object.
            cursor.createList(format);
        };
        item(1, "a");
        item(2, "b");
        item(1, "c");
        item(0, "d");
        item(2, "e");
        QCOMPARE(labels(doc), (QStringList{"1.", "A)", "2.", "", "B)"}));
    }

    // Labels follow edits once invalidated from the block changed on,
    // wherever that falls between the points the counters are kept at.
    void invalidate_data()
    {
        QTest::addColumn<int>("removed");
        // The rows depend on where the counter keeps its points: 255 and 256 are meant to fall on
        // either side of one. If that spacing changes, these numbers have to change with it.
        QTest::newRow("first") << 0;
        QTest::newRow("before a kept point") << 255;
        QTest::newRow("on a kept point") << 256;
        QTest::newRow("far on") << 700;
    }
    void invalidate()
    {
        QFETCH(int, removed);
        QStringList items;
        // Two items of level 0, then one of level 1, over and over: "1.", "2.", "2.1.", "3." and
        // so on. 266 of the 800 items are at level 1, which leaves 534 at level 0, so the last
        // label is "534.".
        for (int i = 0; i < 800; ++i)
            items << (i % 3 == 2 ? QStringLiteral("1:x") : QStringLiteral("0:x"));
        QTextDocument doc;
        build(doc, Numbering{1, {"%1.", "%1.%2."}, {}, {}}, items);
        ListNumbering numbering(&doc);
        // Asking for the last label makes the counter run through the whole document before the
        // edit. Without that there would be no stored counts to go stale and the test would prove
        // little.
        QCOMPARE(numbering.label(doc.lastBlock()), labels(doc).last());   // counted to the end
        QTextCursor cursor(doc.findBlockByNumber(removed));
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();   // the item goes, its text joins the next
        // Must come after the edit and name the first block affected; counts stored before that
        // block remain usable.
        numbering.invalidate(removed);
        QStringList got;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            got << numbering.label(b);
        // The kept counter is compared with labels(), which counts the edited document from
        // scratch with a new one.
        QCOMPARE(got, labels(doc));
    }

    // A level's definition survives the trip through a list format.
    void levelDefinitionRoundTrip()
    {
        ListLevelDef def;
        def.id = 7;
        def.level = 2;
        def.levelText = QStringLiteral("(%3)");
        def.numberFormats = {Decimal, LowerLetter, LowerRoman};
        def.starts = {1, 1, 4};
        def.follow = FollowSpace;
        def.labelFormat.setFontWeight(QFont::Bold);
        def.labelFormat.setFontPointSize(9);
        def.align = 2;
        def.picture = "{\\pict\\pngblip 00}";
        QTextListFormat format;
        def.apply(format);
        // Qt's own list style follows the format of the definition's own level: entry 2 of the
        // formats is lower roman.
        QCOMPARE(format.style(), QTextListFormat::ListLowerRoman);
        // A new QTextListFormat has an indent of 1, which Qt would add to the paragraph's margin.
        // The definition sets it to 0, as the margins carry the whole indent.
        QCOMPARE(format.indent(), 0);
        const ListLevelDef back = ListLevelDef::from(format);
        QCOMPARE(back.id, 7);
        QCOMPARE(back.level, 2);
        QCOMPARE(back.levelText, def.levelText);
        QCOMPARE(back.numberFormats, def.numberFormats);
        QCOMPARE(back.starts, def.starts);
        QCOMPARE(back.follow, int(FollowSpace));
        QCOMPARE(back.labelFormat.fontWeight(), int(QFont::Bold));
        QCOMPARE(back.labelFormat.fontPointSize(), 9.0);
        QCOMPARE(back.align, 2);
        QCOMPARE(back.picture, def.picture);
        // Equal definitions make equal formats, so a document shares them.
        QTextListFormat again;
        def.apply(again);
        QVERIFY(again == format);
    }

    // A level's indents go back as the list table gave them, not as its
    // first item has them; an item that gives none of its own takes its
    // level's and names none when saved, one that gives its own keeps them
    // (with its right indent, so that no reader takes them for unset).
    void indentsKept_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Two values per item, so {48, -48, 48, -24} describes two items. They are twips divided
        // by 15: \li720 is 48 and \fi-360 is -24.
        QTest::addColumn<QList<qreal>>("lefts");    // each item's left margin, then its label's indent
        QTest::addColumn<QByteArrayList>("words");  // each item's saved paragraph words before its \ls
        QTest::newRow("no indents of its own")
            << QByteArray("\\pard\\ls1 a\\par") << QList<qreal>{48, -24} << QByteArrayList{"\\pard\\ql"};
        // Only the first item has indents of its own, \fi-720 giving -48. The \pard before the
        // second clears them, so that item falls back to the level's -24 and is saved without
        // indent words.
        QTest::newRow("its own, the level's left")
            << QByteArray("\\pard\\li720\\fi-720\\ls1 a\\par\\pard\\ls1 b\\par") << QList<qreal>{48, -48, 48, -24}
            << QByteArrayList{"\\pard\\ql\\li720\\ri0\\fi-720", "\\pard\\ql"};
        QTest::newRow("first item of a section")
            << QByteArray("\\pard\\ls1 a\\sect\\pard\\li1440\\fi-300\\ls1 b\\par") << QList<qreal>{48, -24, 96, -20}
            << QByteArrayList{"\\pard\\ql", "\\pard\\ql\\li1440\\ri0\\fi-300"};
        // \li and \fi make both indents the item's own; \lin alone only the
        // left one, the first line stays its level's (in a cell too).
        QTest::newRow("its own left as \\li")
            << QByteArray("\\pard\\ls1\\li0 a\\par\\pard\\ls1\\li1440 b\\par") << QList<qreal>{0, 0, 96, 0}
            << QByteArrayList{"\\pard\\ql\\ri0\\li0", "\\pard\\ql\\li1440\\ri0"};
        QTest::newRow("its own left as \\lin, the level's first line")
            << QByteArray("\\pard\\ls1\\lin0 a\\par\\pard\\ls1\\lin1440 b\\par") << QList<qreal>{0, -24, 96, -24}
            << QByteArrayList{"\\pard\\ql\\ri0\\li0\\fi-360", "\\pard\\ql\\li1440\\ri0\\fi-360"};
        QTest::newRow("its own left as \\lin in a cell")
            << QByteArray("\\trowd\\cellx3000\\pard\\intbl\\ls1\\rin0\\lin0 a\\cell\\row\\pard\\par")
            << QList<qreal>{0, -24} << QByteArrayList{"\\pard\\intbl\\ql\\ri0\\li0\\fi-360"};
    }
    void indentsKept()
    {
        QFETCH(QByteArray, body);
        QFETCH(QList<qreal>, lefts);
        QFETCH(QByteArrayList, words);
        const auto itemIndents = [](const QTextDocument &d) {
            QList<qreal> out;
            for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
                if (b.textList())
                    out << b.blockFormat().leftMargin() << b.blockFormat().doubleProperty(ListLabelIndentProperty);
            }
            return out;
        };
        QTextDocument doc;
        // Every row uses this one level, with a left indent of 720 and a first line of -360, so an
        // item without indents shows 48 and -24.
        QVERIFY(bool(rtf::read(withListTable({"0|\\'02\\'00.|\\'01|\\fi-360\\li720"}, body), doc)));
        QCOMPARE(itemIndents(doc), lefts);
        const QByteArray written = rtf::write(doc);
        // The level keeps its own indents in the saved table even when its first item has
        // different ones.
        QVERIFY(written.contains("{\\levelnumbers\\'01;}\\fi-360\\li720}"));
        int from = 0;
        for (const QByteArray &w : words) {
            // The expected words must stand directly before \ls1, so any extra indent word in
            // between makes the search fail. Each search starts after the previous hit, which
            // checks the items in order and stops one paragraph from matching twice.
            from = written.indexOf(w + "\\ls1\\ilvl0{\\listtext", from);
            QVERIFY2(from >= 0, w.constData());
            ++from;
        }
        QTextDocument back;
        QVERIFY(bool(rtf::read(written, back)));
        QCOMPARE(itemIndents(back), lefts);
    }

    // The expected value is where the text starts, measured from the left margin: 0 is at the
    // margin and a negative value is left of it. The label itself starts at the left margin plus
    // the label indent, 36 - 18 = 18 in the hanging rows.
    void placement_data()
    {
        QTest::addColumn<qreal>("leftMargin");
        QTest::addColumn<qreal>("labelIndent");
        QTest::addColumn<qreal>("labelWidth");
        QTest::addColumn<int>("follow");
        QTest::addColumn<qreal>("tab");   // one tab stop of the paragraph's own, 0 none
        QTest::addColumn<qreal>("text");
        // The label ends at 18 + 10 = 28, and the next place to stop is the hanging indent at 36,
        // so the text starts at the margin.
        QTest::newRow("hanging indent is the stop") << 36.0 << -18.0 << 10.0 << int(FollowTab) << 0.0 << 0.0;
        // The label ends at 18 + 30 = 48, past the hang. The tab goes on to the next default stop,
        // 72, which is 36 beyond the margin.
        QTest::newRow("label wider than the hang") << 36.0 << -18.0 << 30.0 << int(FollowTab) << 0.0 << 36.0;
        // The label ends at 23, and the paragraph's own stop at 27 comes before the hang at 36,
        // giving 27 - 36 = -9.
        QTest::newRow("own tab stop first") << 36.0 << -18.0 << 5.0 << int(FollowTab) << 27.0 << -9.0;
        QTest::newRow("no hang: next default stop") << 0.0 << 0.0 << 10.0 << int(FollowTab) << 0.0 << 36.0;
        // A space follows in place of a tab: 18 + 10 + 3 = 31, which is 5 short of the margin. In
        // the next row nothing is added, so the text starts at 28, or -8.
        QTest::newRow("space") << 36.0 << -18.0 << 10.0 << int(FollowSpace) << 0.0 << -5.0;
        QTest::newRow("nothing") << 36.0 << -18.0 << 10.0 << int(FollowNothing) << 0.0 << -8.0;
    }
    void placement()
    {
        QFETCH(qreal, leftMargin);
        QFETCH(qreal, labelIndent);
        QFETCH(qreal, labelWidth);
        QFETCH(int, follow);
        QFETCH(qreal, tab);
        QFETCH(qreal, text);
        QList<QTextOption::Tab> tabs;
        if (tab > 0)
            tabs.append(QTextOption::Tab(tab, QTextOption::LeftTab));
        // The last two arguments are the distance between default tab stops, 36, and the width of
        // a space, 3; the expected values above are worked out from them.
        QCOMPARE(placeText(leftMargin, labelIndent, labelWidth, follow, tabs, 36.0, 3.0), text);
    }
};

QTEST_MAIN(TestListLabels)
#include "tst_rtflistlabels.moc"
