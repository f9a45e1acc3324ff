// A save is a fixed point: every corpus file, and every input of the table
// below, read, written and read again, gives the same document, and that
// document writes the same bytes as the first save. Every picture of a file
// leaves in our copy as it came.
#include <QtTest>
#include <QDirIterator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "docdump.h"
#include "rtf/rtf.h"
#include "rtf/tokenizer.h"
#include "testutil.h"

namespace {

// The pictures of RTF bytes, found in the bytes themselves (not by our
// reader): for each {\pict} group, the destination around it, its blip word
// and its data, sorted, so that two files that hold the same pictures give
// the same list wherever they stand.
QStringList picturesIn(const QByteArray &rtf)
{
    static const QByteArrayList blips{"pngblip", "jpegblip", "emfblip", "wmetafile", "macpict", "dibitmap", "wbitmap"};
    QStringList found;
    rtf::Tokenizer tok(rtf);
    int depth = 0, pictDepth = 0, skipDepth = 0;
    QByteArray lastWord, around, kind, data;
    QByteArrayList groupWords;   // the first word of each open group
    int nibble = -1;
    for (rtf::Token t = tok.next(); t.kind != rtf::Token::End; t = tok.next()) {
        switch (t.kind) {
        case rtf::Token::Open:
            ++depth;
            groupWords.append(QByteArray());
            lastWord = "{";
            break;
        case rtf::Token::Close:
            if (pictDepth > 0 && depth == pictDepth) {
                found << QStringLiteral("%1 %2 %3 bytes %4").arg(QString::fromLatin1(around), QString::fromLatin1(kind))
                             .arg(data.size()).arg(QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex()));
                pictDepth = 0;
            }
            if (skipDepth == depth)
                skipDepth = 0;
            if (!groupWords.isEmpty())
                groupWords.removeLast();
            --depth;
            lastWord.clear();
            break;
        case rtf::Token::Symbol:
            if (t.hex == '*' && lastWord == "{" && pictDepth > 0 && skipDepth == 0)
                skipDepth = depth;
            lastWord = "*";
            break;
        case rtf::Token::Word: {
            const QByteArray name(t.data, t.size);
            if (groupWords.size() && groupWords.last().isEmpty())
                groupWords.last() = name;
            if (name == "pict" && pictDepth == 0) {
                pictDepth = depth;
                around = groupWords.size() > 1 ? groupWords.at(groupWords.size() - 2) : QByteArray();
                if (around != "shppict" && around != "nonshppict")
                    around = "-";
                kind = "-";
                data.clear();
                nibble = -1;
            } else if (pictDepth > 0 && depth == pictDepth && blips.contains(name)) {
                kind = name + (name == "wmetafile" || name == "dibitmap" || name == "wbitmap" ? QByteArray::number(t.param) : "");
            }
            lastWord = name;
            break;
        }
        case rtf::Token::Text:
            if (pictDepth > 0 && skipDepth == 0) {
                for (qsizetype i = 0; i < t.size; ++i) {
                    const int v = QByteArray("0123456789abcdef").indexOf(char(QChar::toLower(uint(uchar(t.data[i])))));
                    if (v < 0)
                        continue;
                    if (nibble < 0) {
                        nibble = v;
                    } else {
                        data.append(char(nibble << 4 | v));
                        nibble = -1;
                    }
                }
            }
            lastWord.clear();
            break;
        case rtf::Token::Bin:
            if (pictDepth > 0 && skipDepth == 0)
                data.append(t.data, t.size);
            break;
        default:
            lastWord.clear();
            break;
        }
    }
    found.sort();
    return found;
}

// The fields of RTF bytes, found in the bytes themselves, in document order:
// each as its own words (\fldlock...) and its instruction's first word, a
// field inside an instruction as well.
QStringList fieldsIn(const QByteArray &rtf)
{
    QStringList found;
    rtf::Tokenizer tok(rtf);
    struct Open {
        int depth;
        QString words;
        int instDepth = 0;
        QString first;
    };
    QList<Open> open;
    int depth = 0;
    for (rtf::Token t = tok.next(); t.kind != rtf::Token::End; t = tok.next()) {
        if (t.kind == rtf::Token::Open) {
            ++depth;
        } else if (t.kind == rtf::Token::Close) {
            if (!open.isEmpty() && open.last().depth == depth)
                found << open.takeLast().words;
            --depth;
        } else if (t.kind == rtf::Token::Word) {
            const QByteArray name(t.data, t.size);
            if (name == "field")
                open.append({depth, QString()});
            else if (!open.isEmpty() && name == "fldinst" && open.last().instDepth == 0)
                open.last().instDepth = depth;
            else if (!open.isEmpty() && depth == open.last().depth && name.startsWith("fld"))
                open.last().words += QLatin1Char('\\') + QString::fromLatin1(name);
        } else if (t.kind == rtf::Token::Text && !open.isEmpty() && open.last().instDepth > 0 && open.last().first.isEmpty()) {
            const QString text = QString::fromLatin1(t.data, t.size).trimmed();
            if (!text.isEmpty()) {
                open.last().first = text.section(QLatin1Char(' '), 0, 0);
                open.last().words += QLatin1Char(' ') + open.last().first;
            }
        }
    }
    return found;
}

// Each piece once in `rtf` (one of under four bytes may stand again), in
// this order.
void checkInOrder(const QByteArray &rtf, const QByteArrayList &pieces)
{
    qsizetype at = 0;
    for (const QByteArray &piece : pieces) {
        const qsizetype found = rtf.indexOf(piece, at);
        QVERIFY2(found >= 0, (piece + " missing (in order) in:\n" + rtf).constData());
        QVERIFY2(rtf.indexOf(piece, found + 1) < 0 || piece.size() < 4, (piece + " twice in:\n" + rtf).constData());
        at = found + piece.size();
    }
}

// The text a document shows: each paragraph's but its object characters
// (kept groups, notes, hidden text show none of their own), ended by a line end.
QString shownText(const QTextDocument &doc)
{
    QString shown;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        shown += b.text().remove(QChar::ObjectReplacementCharacter) + QLatin1Char('\n');
    return shown;
}

// The HTML that RTF bytes encapsulate, found in the bytes themselves: the
// text of each {\*\htmltag} group, and the text outside them that no
// \htmlrtf covers (\par and \line as line ends, \tab as a tab); other
// destinations are no part of it.
QString htmlOf(const QByteArray &rtf)
{
    struct Group {
        bool tag, skip, htmlRtf;
    };
    QList<Group> groups{{false, false, false}};
    QString html;
    rtf::Tokenizer tok(rtf);
    bool star = false, fresh = false;
    int fallback = 0;   // the \u's fallback character still to come (\uc1)
    for (rtf::Token t = tok.next(); t.kind != rtf::Token::End; t = tok.next()) {
        Group &g = groups.last();
        const bool shown = !g.skip && (g.tag || !g.htmlRtf);
        switch (t.kind) {
        case rtf::Token::Open:
            groups.append(g);
            fresh = true;
            star = false;
            continue;
        case rtf::Token::Close:
            if (groups.size() > 1)
                groups.removeLast();
            break;
        case rtf::Token::Symbol:
            if (t.hex == '*' && fresh) {
                star = true;
                continue;
            }
            if (shown && t.hex == '~')
                html += QChar(0xa0);
            else if (shown && (t.hex == '{' || t.hex == '}' || t.hex == '\\'))
                html += QLatin1Char(char(t.hex));
            break;
        case rtf::Token::Word: {
            const QByteArray name(t.data, t.size);
            if (name == "htmltag" && star && fresh) {
                g.tag = true;
            } else if (fresh && (star || name == "fonttbl" || name == "colortbl" || name == "stylesheet"
                                 || name == "info" || name == "listtext" || name == "pntext")) {
                g.skip = true;
            } else if (name == "htmlrtf") {
                g.htmlRtf = !t.hasParam || t.param != 0;
            } else if (shown && (name == "par" || name == "line")) {
                html += QLatin1Char('\n');
            } else if (shown && name == "tab") {
                html += QLatin1Char('\t');
            } else if (name == "u") {
                if (shown)
                    html += QChar(char16_t(t.param));
                fallback = 1;
                fresh = star = false;
                continue;
            }
            break;
        }
        case rtf::Token::Hex:
            if (fallback == 0 && shown)
                html += QChar(uchar(t.hex));
            break;
        case rtf::Token::Text:
            if (shown)
                html += QString::fromLatin1(t.data + fallback, t.size - fallback).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
            break;
        default:
            break;
        }
        fallback = 0;
        fresh = star = false;
    }
    return html;
}

} // namespace

class TstRtfRoundTrip : public QObject {
    Q_OBJECT
private slots:
    void corpus_data();
    void corpus();
    void fixedPoint_data();
    void fixedPoint();
    void pictures_data();
    void pictures();
    void fields_data();
    void fields();
    void editedTextBoxes_data();
    void editedTextBoxes();
    void editedMarks_data();
    void editedMarks();
    void typedIntoSymbolText();
    void shapeFixtures_data();
    void shapeFixtures();
    void keptWords_data();
    void keptWords();
    void keptInPlace_data();
    void keptInPlace();
    void keptHere_data();
    void keptHere();
    void encapsulatedHtml_data();
    void encapsulatedHtml();
};

namespace {

// Read, save, read, save: the two documents equal by their dumps, the two
// saves byte for byte. The first document is left in `first`.
void checkFixedPoint(const QByteArray &input, QTextDocument &first)
{
    const rtf::Result read = rtf::read(input, first);
    // The reader takes every input here: a refusal is a fault, not a row to
    // pass over.
    QVERIFY2(bool(read), qPrintable(QStringLiteral("the reader refuses this input: ") + read.message));

    const QByteArray written = rtf::write(first);
    QVERIFY(std::all_of(written.begin(), written.end(), [](char c) { return uchar(c) < 0x80; }));

    QTextDocument second;
    const rtf::Result again = rtf::read(written, second);
    QVERIFY2(bool(again), qPrintable(again.message));
    const QString a = docdump::dump(second), e = docdump::dump(first);
    QVERIFY2(a == e, qPrintable(docdump::firstDifference(a, e)));

    const QByteArray rewritten = rtf::write(second);
    QVERIFY2(rewritten == written,
             qPrintable(docdump::firstDifference(QString::fromLatin1(rewritten).replace("\r\n", "\n"),
                                                 QString::fromLatin1(written).replace("\r\n", "\n"))));
}

// The paragraphs of a document, each as its text and "#N" where it is of the
// text box N.
QStringList textBoxBlocks(const QTextDocument &doc)
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QVariantList shape = b.blockFormat().property(rtf::ShapeTextProperty).toList();
        out << b.text() + (shape.size() == 4 ? QStringLiteral(" #%1").arg(shape[0].toInt()) : QString());
    }
    return out;
}

} // namespace

// A text box's text edited, then saved: the shape goes back around the text
// as it is now, its result (the old text for readers that know no shapes)
// only while the text is still the text read; the save reads back to the
// document saved.
void TstRtfRoundTrip::editedTextBoxes_data()
{
    QTest::addColumn<QString>("find");          // the text the edit starts at (selected)
    QTest::addColumn<QString>("insert");        // what replaces it ("\n": a new paragraph)
    QTest::addColumn<bool>("resultKept");
    QTest::addColumn<QStringList>("blocks");    // the paragraphs read back from the save
    QTest::newRow("unchanged") << QString() << QString() << true << QStringList{"one #1", "two #1", "after"};
    QTest::newRow("a word of it replaced") << QStringLiteral("one") << QStringLiteral("first") << false
                                           << QStringList{"first #1", "two #1", "after"};
    QTest::newRow("a paragraph added to it") << QStringLiteral("one") << QStringLiteral("one\nnew") << false
                                             << QStringList{"one #1", "new #1", "two #1", "after"};
    QTest::newRow("its text all deleted") << QStringLiteral("one\u2029two") << QString() << false
                                          << QStringList{" #1", "after"};
    QTest::newRow("text typed after it") << QStringLiteral("after") << QStringLiteral("after more") << true
                                         << QStringList{"one #1", "two #1", "after more"};
}

void TstRtfRoundTrip::editedTextBoxes()
{
    QFETCH(QString, find);
    QFETCH(QString, insert);
    QFETCH(bool, resultKept);
    QFETCH(QStringList, blocks);
    const QByteArray result = "{\\shprslt{\\*\\do\\dptxbx{\\dptxbxtext one\\par two\\par}}}";
    QTextDocument doc;
    QVERIFY(bool(rtf::read("{\\rtf1 {\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt \\pard one\\par two\\par}}"
                           + result + "}after}", doc)));
    if (!find.isEmpty()) {
        find.replace(QStringLiteral("\\u2029"), QString(QChar::ParagraphSeparator));
        QTextCursor c = doc.find(find);
        if (find.contains(QChar::ParagraphSeparator)) {   // doc.find() looks in one paragraph
            c = doc.find(find.section(QChar::ParagraphSeparator, 0, 0));
            c.setPosition(c.selectionStart());
            c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
            c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        }
        QVERIFY(!c.isNull());
        const QStringList parts = insert.split(QStringLiteral("\\n"));
        c.insertText(parts.first());
        for (const QString &part : parts.mid(1)) {
            c.insertBlock();
            c.insertText(part);
        }
    }
    const QByteArray saved = rtf::write(doc);
    QCOMPARE(saved.contains("\\shprslt"), resultKept);
    QCOMPARE(saved.count("{\\shp{"), 1);
    QTextDocument back;
    QVERIFY(bool(rtf::read(saved, back)));
    QCOMPARE(textBoxBlocks(back), blocks);
    QCOMPARE(rtf::write(back), saved);
}

// Marks that show nothing (a bookmark's start and end, an annotation's
// range, a protected range) are written back where they stand as the text
// around them is edited: typing before or after a mark leaves it in place,
// deleting the text between two keeps both, deleting a range that holds a
// mark takes it. The edited document's save reads back to the same save.
void TstRtfRoundTrip::editedMarks_data()
{
    QTest::addColumn<int>("from");          // the range replaced (-1: no edit)
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QByteArray>("body");   // the saved paragraph, from its text on, its runs' words (\\plain\\f0\\fs24, \\b) left out
    // "one [start]two[end] three", the marks at 4 and 8, the end in bold.
    QTest::newRow("unchanged") << -1 << -1 << QString()
                               << QByteArray("one {\\*\\bkmkstart R}two{\\*\\bkmkend R} three\\par");
    QTest::newRow("typed before the start") << 4 << 4 << QStringLiteral("new ")
                                            << QByteArray("one new {\\*\\bkmkstart R}two{\\*\\bkmkend R} three\\par");
    QTest::newRow("typed after the start") << 5 << 5 << QStringLiteral("X")
                                           << QByteArray("one {\\*\\bkmkstart R}Xtwo{\\*\\bkmkend R} three\\par");
    QTest::newRow("typed after the end") << 9 << 9 << QStringLiteral("X")
                                         << QByteArray("one {\\*\\bkmkstart R}two{\\*\\bkmkend R}X three\\par");
    QTest::newRow("the text between deleted") << 5 << 8 << QString()
                                              << QByteArray("one {\\*\\bkmkstart R}{\\*\\bkmkend R} three\\par");
    QTest::newRow("a range holding the start deleted") << 2 << 6 << QString()
                                                       << QByteArray("onwo{\\*\\bkmkend R} three\\par");
    QTest::newRow("a range holding both deleted") << 3 << 10 << QStringLiteral(" ") << QByteArray("one three\\par");
}

void TstRtfRoundTrip::editedMarks()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, insert);
    QFETCH(QByteArray, body);
    QTextDocument doc;
    QVERIFY(bool(rtf::read("{\\rtf1\\pard one {\\*\\bkmkstart R}two{\\b{\\*\\bkmkend R}} three\\par}", doc)));
    QCOMPARE(doc.toPlainText(), u"one \uFFFCtwo\uFFFC three\n"_qs);
    if (from >= 0) {
        QTextCursor c(&doc);
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        c.insertText(insert);
    }
    const QByteArray saved = rtf::write(doc);
    QString text = QString::fromLatin1(saved);
    text.replace(QRegularExpression(QStringLiteral(R"(\\plain\\f0\\fs24(\\b)? ?)")), "");
    QVERIFY2(text.contains(QLatin1String(body)), saved.constData());
    QTextDocument back;
    QVERIFY(bool(rtf::read(saved, back)));
    QCOMPARE(rtf::write(back), saved);
}

// Text typed into a run of a symbol font shows in the editor as typed; the
// save writes what the font draws as its codes and the rest in the
// document's font, so that the typed letters read back as themselves (not
// as the Greek letters Symbol draws at their codes).
void TstRtfRoundTrip::typedIntoSymbolText()
{
    QTextDocument doc;
    QVERIFY(bool(rtf::read("{\\rtf1{\\fonttbl{\\f0 Times;}{\\f1\\fcharset2 Symbol;}}\\f1 \\'b7\\'61\\par}", doc)));
    QCOMPARE(doc.toPlainText(), u"\u2022\u03b1\n"_qs);
    QTextCursor c(&doc);
    c.setPosition(2);
    c.insertText(QStringLiteral("ab\u2022"));
    QCOMPARE(doc.toPlainText(), u"\u2022\u03b1ab\u2022\n"_qs);
    const QByteArray saved = rtf::write(doc);
    QVERIFY2(saved.contains("\\'b7a{\\f0 ab}\\'b7"), saved.constData());
    QTextDocument back;
    QVERIFY(bool(rtf::read(saved, back)));
    QCOMPARE(back.toPlainText(), doc.toPlainText());
}

// Our shape fixtures (tests/data/shapes): what the document shows of each
// (its paragraphs, "#N" those of text box N, and its pictures), the save
// holding each shape once with what it was read with, in order, and a fixed
// point.
void TstRtfRoundTrip::shapeFixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("blocks");
    QTest::addColumn<QByteArrayList>("inOrder");
    QTest::newRow("a text box and a picture")
        << QStringLiteral("text-box-and-picture.rtf") << QStringList{"before", "Box text #1", u"\uFFFC after"_qs, ""}
        << QByteArrayList{"before", "{{\\shp{\\*\\shpinst", "{\\shptxt", "Box text\\par}{\\sp{\\sn pib}{\\sv {\\pict\\pngblip",
                          "}}}}{\\shprslt{\\*\\do", "Box text\\par}}}}}", " after"};
    QTest::newRow("a picture with \\bin data, as hex digits")
        << QStringLiteral("picture-with-bin-data.rtf") << QStringList{u"a\uFFFC b"_qs, ""}
        << QByteArrayList{"a", "{{\\shp{\\*\\shpinst", "{\\sv {\\pict\\pngblip\\picw2\\pich2\\picwgoal300\\pichgoal300 89504e47",
                          "ae426082}}}}}}", " b"};
    QTest::newRow("a result of paragraphs and no text box")
        << QStringLiteral("result-without-text-box.rtf") << QStringList{"a", "Result text #1", " b", ""}
        << QByteArrayList{"a", "{{\\shp{\\*\\shpinst", "{\\sv 1}}}{\\shprslt", "Result text\\par}}}", " b"};
    // A table in a text box: the shape holds it.
    QTest::newRow("a text box a table parts")
        << QStringLiteral("text-box-split-by-table.rtf") << QStringList{"a", "One #1", "cell #1", "Two #1", " b", ""}
        << QByteArrayList{"a", "{{\\shp{\\*\\shpinst", "{\\shptxt", "One\\par", "cell\\cell", "Two\\par}}}}", " b"};
}

void TstRtfRoundTrip::shapeFixtures()
{
    QFETCH(QString, file);
    QFETCH(QStringList, blocks);
    QFETCH(QByteArrayList, inOrder);
    const QByteArray source = testutil::readAll(QStringLiteral(PELINOR_TEST_DATA "/shapes/") + file);
    QTextDocument doc;
    QVERIFY(bool(rtf::read(source, doc)));
    QCOMPARE(textBoxBlocks(doc).join(QLatin1Char('|')), blocks.join(QLatin1Char('|')));
    const QByteArray saved = rtf::write(doc);
    checkInOrder(saved, inOrder);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(saved.count("{\\shp{"), source.count("{\\shp{"));
    QCOMPARE(saved.count("{\\pict"), source.count("{\\pict"));
    QVERIFY2(!saved.contains("\\bin"), saved.constData());
    QTextDocument back;
    checkFixedPoint(saved, back);
    QCOMPARE(textBoxBlocks(back).join(QLatin1Char('|')), blocks.join(QLatin1Char('|')));
}

void TstRtfRoundTrip::corpus_data()
{
    QTest::addColumn<QString>("path");
    if (!QFileInfo(testutil::corpusDir()).isDir())
        return;
    const QString root = testutil::corpusDir();
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.rtf"), QStringLiteral("*.RTF")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    for (const QString &f : std::as_const(files))
        QTest::newRow(qPrintable(QDir(root).relativeFilePath(f))) << f;
}

void TstRtfRoundTrip::corpus()
{
    if (!QFileInfo(testutil::corpusDir()).isDir())
        SKIP_OR_FAIL_IN_CI("the RTF corpus is not beside this checkout");
    QFETCH(QString, path);
    QTextDocument first;
    checkFixedPoint(testutil::readAll(path), first);
}

// Inputs of the shapes that once changed at each save, with the text the
// first read shows (hidden text, kept groups and notes are not in it).
void TstRtfRoundTrip::fixedPoint_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("text");

    // A kept destination that does not open its group: its group's text is
    // the body's, not kept (and written) a second time.
    QTest::newRow("info after text") << QByteArray("{\\rtf1\\ansi{\\b Body text \\info}\\par}") << u"Body text \n"_qs;
    QTest::newRow("header after text") << QByteArray("{\\rtf1 a{\\i b\\header c}d\\par}") << u"abcd\n"_qs;
    QTest::newRow("footnote after text") << QByteArray("{\\rtf1 a{\\super 1\\footnote n}\\par}") << u"a1n\n"_qs;
    QTest::newRow("annotation after a word") << QByteArray("{\\rtf1 a{\\b\\*\\annotation n}b\\par}") << u"anb\n"_qs;
    // A style that hides its text: its runs show unless they say \\v themselves
    // (a style's own words are no base under its runs), and a save keeps that.
    QTest::newRow("a Normal style that hides") << QByteArray("{\\rtf1{\\stylesheet{\\v Normal;}}Body\\par}") << u"Body\n"_qs;
    QTest::newRow("a paragraph style that hides")
        << QByteArray("{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\v Hidden;}}\\pard\\s1 a\\v0 b\\par\\pard c\\par}")
        << u"ab\nc\n"_qs;
    QTest::newRow("a character style that hides")
        << QByteArray("{\\rtf1{\\stylesheet{\\*\\cs1\\v H;}}a{\\cs1 b\\v0 c}\\par}") << u"abc\n"_qs;
    // Hidden runs that read alike (the font f1 is none of the file's) stay
    // apart: each hidden group is a run of its own.
    QTest::newRow("hidden runs that read alike") << QByteArray("{\\rtf1 a\\v x\\f1 y\\v0 b\\par}") << u"a\uFFFC\uFFFCb\n"_qs;
    QTest::newRow("hidden groups side by side") << QByteArray("{\\rtf1 a{\\v x}{\\v y{\\b0 z}}b\\par}")
                                                << u"a\uFFFC\uFFFCb\n"_qs;
    // A row whose cells come before its \\cellx, and a row after it of more
    // cells: the columns it adds have no width of the first one's (which,
    // thirteen times over, made the table wider than a row may be, and a
    // save lost a cell of each row).
    QTest::newRow("cells before their cellx, then more cells")
        << QByteArray("{\\rtf1\\trowd a\\cellx11006\\row\\cellx10653\\cellx11163\\cell\\row}") << u"\na\n\n\n\n\n\n"_qs;
    QTest::newRow("cells before their cellx, then thirteen cells")
        << "{\\rtf1\\trowd a\\cellx11006\\row" + QByteArray("\\cellx11100").repeated(12) + "\\cell\\row}"
        << u"\na"_qs + QString(26, QLatin1Char('\n'));
    // Blocks that name no style (a paragraph ended before the style sheet,
    // the block after a table the document ends in) are in the default one,
    // as a save's \\pard puts them.
    QTest::newRow("a paragraph before the style sheet") << QByteArray("{\\rtf1\\par{\\stylesheet{\\s0\\qc N;}}x}") << u"\nx"_qs;
    QTest::newRow("a document that ends in a table")
        << QByteArray("{\\rtf1{\\stylesheet{\\s0 N;}}\\trowd\\cellx1000\\intbl a\\cell x}") << u"\na\nx\n"_qs;
    // A row the input ends in, never ended by \\row, has the look its
    // definition gives (the table's border is its first cell's).
    QTest::newRow("a row the input ends in") << QByteArray("{\\rtf1\\trowd\\clbrdrt\\brdrw10\\cellx453\\par x") << u"\n\nx\n"_qs;
    QTest::newRow("a row the input ends in, then a row definition")
        << QByteArray("{\\rtf1\\trowd\\clbrdrt\\brdrw10\\cellx453\\par x\\trowd") << u"\n\nx\n"_qs;
    QTest::newRow("a nested row the input ends in")
        << QByteArray("{\\rtf1\\itap2\\nesttableprops\\clbrdrt\\cellx1815 c") << u"\n\nc\n\n"_qs;
    // A cell whose edge is the one before shares that cell, and none of its look.
    QTest::newRow("a cell at the edge before")
        << QByteArray("{\\rtf1\\trowd\\cellx2880\\clbrdrt\\brdrs\\cellx2880\\intbl a\\cell b\\cell\\row}") << u"\na\nb\n"_qs;
    // The last paragraph's mark is written with no \\par: a link the input
    // ends in is not round it.
    QTest::newRow("a link the input ends in") << QByteArray("{\\rtf1 a{\\fldinst HYPERLINK \"http://x.test\"") << u"a"_qs;
    QTest::newRow("a link a cell ends in")
        << QByteArray("{\\rtf1\\trowd\\cellx1000\\intbl{\\field{\\*\\fldinst HYPERLINK \"http://x.test\"}{\\fldrslt a\\par\\cell}}\\row}")
        << u"\na\n\n"_qs;
    QTest::newRow("a link the input ends in, in a cell")
        << QByteArray("{\\rtf1{{\\fldinst{HYPERLINK \"http://x.test\"}}\\intbl\\par") << u"\n\n\n"_qs;
    // A shape's picture keeps the shape (written back whole) only where
    // nothing else of the shape went into the document: its text, a
    // paragraph's end, or an empty frame's text would come twice.
    QTest::newRow("text after a shape's picture")
        << QByteArray("{\\rtf1 a{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picw10\\pich10 89504e47} t}}}}b\\par}")
        << u"a\uFFFC tb\n"_qs;
    QTest::newRow("a paragraph's end after a shape's picture")
        << QByteArray("{\\rtf1 a{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picw10\\pich10 89504e47}\\par}}}}b\\par}")
        << u"a\uFFFC\nb\n"_qs;
    QTest::newRow("text in a shape whose picture is empty")
        << QByteArray("{\\rtf1 a{\\shp x{\\*\\shpinst\\shpright100\\shpbottom100{\\sp{\\sn pib}{\\sv}}}}b\\par}") << u"axb\n"_qs;
    // A picture goes back with the words it came with only where they all
    // came before its data.
    QTest::newRow("a picture's kind after its data")
        << QByteArray("{\\rtf1 a{\\pict f\\emfblip}b\\par}") << u"a\uFFFCb\n"_qs;
    QTest::newRow("a picture's size after its data")
        << QByteArray("{\\rtf1 a{\\pict\\pngblip 89504e47\\picw10\\pich7}b\\par}") << u"a\uFFFCb\n"_qs;
    QTest::newRow("a picture whose data is half a byte")
        << QByteArray("{\\rtf1 a{\\pict\\picw10 a}b\\par}") << u"a\uFFFCb\n"_qs;
    // A tab in a label of the file's own is what follows it, not its text.
    QTest::newRow("a tab before a label's number") << QByteArray("{\\rtf1\\ls1{\\listtext\\tab 1.}x\\par}") << u"x\n"_qs;
    // A name has no control characters: a save cannot write them.
    QTest::newRow("a control character in a style name") << QByteArray("{\\rtf1{\\stylesheet{\\s0 N\\'01a;}}x}") << u"x"_qs;
    QTest::newRow("a control character in a link's target")
        << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x.test/\\'01a\"}{\\fldrslt a}}\\par}") << u"a\n"_qs;
    // A link's target is in the code page the document names, also where
    // that was named in a group before the field's (as the field's kept
    // instruction reads it).
    QTest::newRow("a link's target after \\mac in a group")
        << QByteArray("{\\rtf1{\\mac}{\\field{\\*\\fldinst HYPERLINK \\'b7}{\\fldrslt a}}\\par}") << u"a\n"_qs;
    // Nor a label of the file's own, but for its tab.
    QTest::newRow("a control character in a label of the file's own")
        << QByteArray("{\\rtf1\\ls1{\\listtext 1\\'01.}x\\par}") << u"x\n"_qs;
    QTest::newRow("a label of the file's own that is a control character")
        << QByteArray("{\\rtf1\\ls1{\\listtext \\'1a}x\\par}") << u"x\n"_qs;
    // A mark (a bookmark's start, an annotation's range) stands where it
    // was read: in a cell, in a link's result, before a paragraph's \\pard;
    // in hidden text, between its runs; a table of contents' entry.
    QTest::newRow("a bookmark in a cell")
        << QByteArray("{\\rtf1\\trowd\\cellx1000\\intbl{\\*\\bkmkstart a}x{\\*\\bkmkend a}\\cell\\row}") << u"\n\uFFFCx\uFFFC\n"_qs;
    QTest::newRow("a bookmark in a link's result")
        << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x.test\"}{\\fldrslt {\\*\\bkmkstart a}l}}\\par}")
        << u"\uFFFCl\n"_qs;
    QTest::newRow("an annotation's range before a \\pard")
        << QByteArray("{\\rtf1 a\\par{\\*\\atrfstart 1}\\pard\\qc b{\\*\\atrfend 1}\\par}") << u"a\n\uFFFCb\uFFFC\n"_qs;
    QTest::newRow("a bookmark in hidden text") << QByteArray("{\\rtf1 a{\\v h{\\*\\bkmkstart a}i}b\\par}")
                                               << u"a\uFFFC\uFFFC\uFFFCb\n"_qs;
    QTest::newRow("a table of contents' entry in hidden text")
        << QByteArray("{\\rtf1 a{\\v\\f4 {\\tc {\\v {\\*\\bkmkstart _Toc1}entry{\\*\\bkmkend _Toc1}}}}b\\par}") << u"a\uFFFCb\n"_qs;
    // A run with no language in a paragraph whose style's base gives one
    // (\\plain gives the run that language): read before the paragraph
    // names its style, or under a character style in a group of another
    // paragraph style.
    QTest::newRow("a run before its paragraph's style, whose base gives a language")
        << QByteArray("{\\rtf1{\\stylesheet{\\s1\\lang1033 H;}{\\s2\\sbasedon1 H2;}}a\\s2\\par}") << u"a\n"_qs;
    QTest::newRow("a character style's run with no language, in a group of another paragraph style")
        << QByteArray("{\\rtf1{\\stylesheet{\\s1\\lang1033 H;}{\\s2\\sbasedon1 H2;}{\\*\\cs10\\lang1049 E;}"
                      "{\\*\\cs11\\sbasedon10 F;}}\\s2 b{\\s0{\\cs10 c}{\\cs11 d}}\\par}")
        << u"bcd\n"_qs;
    QTest::newRow("the current date and time") << QByteArray("{\\rtf1 a\\chdate b{\\b\\chtime}c\\par}") << u"a\uFFFCb\uFFFCc\n"_qs;
    // A long line ended just after a field's result opened: no space there.
    QTest::newRow("a line ended after a result's brace")
        << QByteArray("{\\rtf1\\langfe1049{\\field{\\*\\fldinst PAGE}\\trowd\\cellx1000{\\footnote }\\lang1033"
                      "{\\*\\fldinst HYPERLINK \"x\"}{\\fldinst }")
        << u"\n\uFFFC\uFFFC\n"_qs;
    // A font's name reads back as it was: a Hebrew name no page of the
    // save's takes whole (written as \\uN), a byte Windows-31J has no
    // character for (its decoder's U+001A, which IBM's Shift-JIS gives 0x7F).
    QTest::newRow("a font name no code page of a save takes whole")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset177 A\\'e0;}}\\f0 x\\par}") << u"x\n"_qs;
    // A symbol font's codes are written as codes, in the character set
    // they were read in (Windows-1251's 0xb3 is no code of Symbol's).
    QTest::newRow("a Symbol font's codes read in Windows-1252")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 Symbol;}}\\f0 \\'b3eave\\par}")
        << u"\u2265\u03b5\u03b1\u03d6\u03b5\n"_qs;
    QTest::newRow("a control character in a double-byte font name")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset128 \\'ff\\'a9;}}\\f0 x\\par}") << u"x\n"_qs;
    // A quote in a link's target (a word, not a quoted argument) is a
    // quote again after a save, as is a backslash before one.
    QTest::newRow("a quote in a link's target")
        << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK a\"b\\\\\"c}{\\fldrslt a}}\\par}") << u"a\n"_qs;
    // RTF has no word to take back a style's tab stop: a block read before
    // any \\pard or before the sheet has the tab stops \\pard gives under the
    // default style, as the save's \\pard gives them, and its own.
    QTest::newRow("a default style's tab stop, no \\pard")
        << QByteArray("{\\rtf1{\\stylesheet{\\s0\\tx720 N;}}x}") << u"x"_qs;
    QTest::newRow("a default style's tab stop, no \\pard, a tab stop of its own")
        << QByteArray("{\\rtf1{\\stylesheet{\\s0\\tx720 N;}}\\tqc\\tx1440 x}") << u"x"_qs;
    QTest::newRow("a default style's tab stop, no \\pard, another style")
        << QByteArray("{\\rtf1{\\stylesheet{\\s0\\tx720 N;}{\\s1\\tx1440 H;}}\\s1 x}") << u"x"_qs;
    QTest::newRow("a default style's tab stop, a paragraph before the sheet")
        << QByteArray("{\\rtf1 a\\par{\\stylesheet{\\s0\\tqr\\tx720 N;}}\\pard x}") << u"a\nx"_qs;
    QTest::newRow("a default style's tab stop, a paragraph before a later sheet")
        << QByteArray("{\\rtf1{\\stylesheet{\\s0 N;}}\\pard a\\par{\\stylesheet{\\s0\\tx720 N;}}\\pard x}") << u"a\nx"_qs;
    QTest::newRow("a style's tab stop, its \\s before the style")
        << QByteArray("{\\rtf1{\\stylesheet{\\s0 N;}}\\s1 a{\\stylesheet{\\s1\\tx720 H;}}\\par}") << u"a\n"_qs;
    QTest::newRow("a style's tab stop, in a row the input ends in")
        << QByteArray("{\\rtf1{\\stylesheet{\\s2 A;}}\\s28\\itap2 a\\stylesheet{\\tx\\s28") << u"\n\na\n\n"_qs;
    // A field's instruction goes back as read: a style sheet in it is none
    // of the document's, or it would be read again with the save.
    QTest::newRow("a style sheet in a field's instruction")
        << QByteArray("{\\rtf1{\\field{\\*\\fldinst{\\stylesheet{\\additive Default;}{\\snext0\\ts1 T;}}}{\\fldrslt a}}\\par}")
        << u"a\n"_qs;
    // A section that begins inside a table has its break where it begins:
    // in a cell's later paragraph, a later cell, a row after the first, a
    // nested table's cell (a save once wrote it only at a table's start).
    QTest::newRow("a section begins in a cell's later paragraph")
        << QByteArray("{\\rtf1\\trowd\\cellx1000\\pard\\intbl a\\par\\sect\\sectd\\pgwsxn9000\\pard\\intbl b\\cell\\row\\pard c\\par}")
        << u"\na\nb\nc\n"_qs;
    QTest::newRow("a section begins in a later cell")
        << QByteArray("{\\rtf1\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell\\sect\\sectd\\pard\\intbl b\\cell\\row\\pard c\\par}")
        << u"\na\n\nb\nc\n"_qs;
    QTest::newRow("a section begins with a later row")
        << QByteArray("{\\rtf1\\trowd\\cellx1000\\pard\\intbl a\\cell\\row\\sect\\sectd\\pgwsxn9000\\trowd\\cellx1000\\pard\\intbl b\\cell\\row\\pard c\\par}")
        << u"\na\n\nb\nc\n"_qs;
    QTest::newRow("a section begins in a nested table's cell")
        << QByteArray("{\\rtf1\\trowd\\cellx3000\\pard\\intbl x\\par\\pard\\intbl\\itap2 a\\nestcell{\\*\\nesttableprops\\trowd"
                      "\\cellx1000\\nestrow}\\sect\\pard\\intbl\\itap2 b\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}"
                      "\\pard\\intbl y\\cell\\row}")
        << u"\nx\na\n\nb\ny\n"_qs;
    // A negative base or next style is none.
    QTest::newRow("a negative base style")
        << QByteArray("{\\rtf1{\\stylesheet{\\s0 N;}{\\s1\\sbasedon-5\\snext-7 S;}}\\s1 x}") << u"x"_qs;
}

void TstRtfRoundTrip::fixedPoint()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, text);
    QTextDocument first;
    checkFixedPoint(input, first);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(first.toPlainText(), text);
}

// The files with pictures: our fixtures (one way of giving a picture each)
// and the corpus's.
void TstRtfRoundTrip::pictures_data()
{
    QTest::addColumn<QString>("path");
    QDirIterator fixtures(QStringLiteral(PELINOR_TEST_DATA "/pictures"), {QStringLiteral("*.rtf")}, QDir::Files);
    QStringList files;
    while (fixtures.hasNext())
        files << fixtures.next();
    files.sort();
    QStringList corpus;
    QDirIterator it(testutil::corpusDir(), {QStringLiteral("*.rtf"), QStringLiteral("*.RTF")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (testutil::readAll(f).contains("\\pict"))
            corpus << f;
    }
    corpus.sort();
    for (const QString &f : std::as_const(files) + corpus)
        QTest::newRow(qPrintable(QFileInfo(f).dir().dirName() + QLatin1Char('/') + QFileInfo(f).fileName())) << f;
}

// Every picture of the file is in our copy: in the same destination, of the
// same kind, with the same bytes; and our copy saved again is the same bytes.
void TstRtfRoundTrip::pictures()
{
    QFETCH(QString, path);
    const QByteArray source = testutil::readAll(path);
    QTextDocument doc;
    QVERIFY(bool(rtf::read(source, doc)));
    const QByteArray ours = rtf::write(doc);
    const QStringList before = picturesIn(source), after = picturesIn(ours);
    QVERIFY(!before.isEmpty());
    QCOMPARE(after, before);

    QTextDocument back;
    QVERIFY(bool(rtf::read(ours, back)));
    QVERIFY2(rtf::write(back) == ours, "a save of our save differs");
}

// The files with fields: our fixture and the corpus's.
void TstRtfRoundTrip::fields_data()
{
    QTest::addColumn<QString>("path");
    QStringList files{testutil::dataPath(QStringLiteral("fields.rtf"))};
    QDirIterator it(testutil::corpusDir(), {QStringLiteral("*.rtf"), QStringLiteral("*.RTF")}, QDir::Files, QDirIterator::Subdirectories);
    QStringList corpus;
    while (it.hasNext()) {
        const QString f = it.next();
        if (testutil::readAll(f).contains("\\field"))
            corpus << f;
    }
    corpus.sort();
    for (const QString &f : std::as_const(files) + corpus)
        QTest::newRow(qPrintable(QFileInfo(f).dir().dirName() + QLatin1Char('/') + QFileInfo(f).fileName())) << f;
}

// Every field of the file is in our copy, in its order, with its words and
// its instruction; and our copy saved again is the same bytes.
void TstRtfRoundTrip::fields()
{
    QFETCH(QString, path);
    const QByteArray source = testutil::readAll(path);
    QTextDocument doc;
    QVERIFY(bool(rtf::read(source, doc)));
    const QByteArray ours = rtf::write(doc);
    const QStringList before = fieldsIn(source);
    QVERIFY(!before.isEmpty());
    QCOMPARE(fieldsIn(ours), before);

    QTextDocument back;
    QVERIFY(bool(rtf::read(ours, back)));
    QCOMPARE(testutil::fieldRuns(back), testutil::fieldRuns(doc));
    QVERIFY2(rtf::write(back) == ours, "a save of our save differs");
}

// What Qt does not show is written back: the document's settings once each
// and in the order read, a section's words after its \\sect, a run's
// languages, a paragraph's flow and its other words, and in their places
// the words that take back what a style gives and the text has not. Each
// piece is in the save once, in this order, and the save is a fixed point.
void TstRtfRoundTrip::keptWords_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QByteArrayList>("inOrder");

    QTest::newRow("the document's settings, once each, in order")
        << QByteArray("{\\rtf1\\ansi\\deflang1049\\viewkind4{\\fonttbl{\\f0 Arial;}}\\viewscale90\\deftab708\\viewkind1"
                      "\\sectd\\linex0\\endnhere\\pard x\\par}")
        << QByteArrayList{"\\deflang1049\\viewkind4\\viewscale90\\deftab708\\sectd\\linex0\\endnhere", "x"};
    // Settings after the first text of the document's group (a space
    // between the header's groups, Word writes none): the document's and its
    // first section's still, the first of each.
    QTest::newRow("settings after a space between the header's groups")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}} \\formshade\\nogrowautofit\\jexpand\\sectd\\sbkpage\\pgncont\\pard x\\par"
                      "\\formshade\\sect\\sectd\\sbkpage\\linex0\\pard y\\par}")
        << QByteArrayList{"\\formshade\\nogrowautofit\\jexpand\\sectd\\sbkpage\\pgncont", "x\\par", "\\sect\\sectd\\sbkpage\\linex0", "y"};
    // Cocoa's colour spaces of the colour table's entries go with their
    // colours to the saved table's numbers (white, unused, is not in it).
    QTest::newRow("Cocoa's colour spaces, for the saved colour table")
        << QByteArray("{\\rtf1{\\colortbl;\\red255\\green255\\blue255;\\red255\\green0\\blue0;}"
                      "{\\*\\expandedcolortbl;\\csgray\\c100000;\\csgenericrgb\\c100000\\c0\\c0;}\\pard\\cf2 red\\par}")
        << QByteArrayList{"{\\colortbl;\\red255\\green0\\blue0;}", "{\\*\\expandedcolortbl;\\csgenericrgb\\c100000\\c0\\c0;}",
                          "\\cf1 red"};
    QTest::newRow("a setting naming a font, by the saved table's number")
        << QByteArray("{\\rtf1\\stshfdbch5{\\fonttbl{\\f0 Arial;}{\\f5 Tahoma;}}\\f0 x}")
        << QByteArrayList{"{\\f2\\fswiss\\fcharset204 Tahoma;}", "\\stshfdbch2", "x"};
    QTest::newRow("a section's words and outline numbering after its \\sect")
        << QByteArray("{\\rtf1 a\\par\\sect\\sectd\\sbknone\\pgnrestart\\cols2\\sectd"
                      "{\\*\\pnseclvl1\\pnucrm\\pnstart1{\\pntxta .}}\\pard b\\par}")
        << QByteArrayList{"a\\par", "\\sect\\sectd\\sbknone\\pgnrestart\\cols2{\\*\\pnseclvl1\\pnucrm\\pnstart1{\\pntxta .}}", "b"};
    QTest::newRow("a run's languages, proofing and associated text")
        << QByteArray("{\\rtf1\\pard\\plain\\rtlch\\ab\\afs20\\alang1025\\ltrch\\lang1049\\langfe1033\\noproof a"
                      "\\plain\\lang1033\\kerning0 b\\par}")
        << QByteArrayList{"\\rtlch\\ab\\afs20\\alang1025\\ltrch\\lang1049\\langfe1033\\noproof a", "\\lang1033\\kerning0 b"};
    // Runs that differ only in the editing session that wrote them stay two
    // runs; runs that differ in nothing are one.
    QTest::newRow("a run's editing sessions, looks Qt does not draw, emphasis mark, protection and shading")
        << QByteArray("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                      "\\pard\\plain\\insrsid5\\charrsid7 a\\insrsid6 b\\plain\\insrsid6\\charrsid7 c"
                      "\\plain\\outl\\shad\\embo\\impr0\\accdot\\protect d\\accnone\\protect0\\chshdng2000\\chcfpat2\\chcbpat1 e"
                      "\\plain\\delrsid3 f\\par}")
        << QByteArrayList{"{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}",
                          "\\insrsid5\\charrsid7 a", "\\insrsid6\\charrsid7 bc", "\\outl\\shad\\embo\\accdot\\protect d",
                          "\\chcbpat1\\highlight1\\chcfpat2\\outl\\shad\\embo\\chshdng2000 e", "\\plain\\f0\\fs24\\delrsid3 f"};
    {
        // Every line Qt draws as another goes back as the word it was read as.
        const QByteArrayList lines{"\\uldb", "\\ululdbwave", "\\ulldash", "\\ulth", "\\ulthd", "\\ulthdash",
                                   "\\ulthdashd", "\\ulthdashdd", "\\ulthldash", "\\ulhwave", "\\ulw"};
        QByteArray rtf = "{\\rtf1\\pard";
        QByteArrayList inOrder;
        for (const QByteArray &line : lines) {
            rtf += "\\plain" + line + " " + line.mid(1) + " ";
            inOrder << line + " " + line.mid(1);
        }
        QTest::newRow("the underlines Qt draws as others") << rtf + "\\par}" << inOrder;
    }
    // \\plain gives a run the languages of its styles' bases: a run that has
    // none says so (\\lang0), and a run of its own language says it.
    QTest::newRow("a language the styles' bases give and the run has not")
        << QByteArray("{\\rtf1{\\stylesheet{\\s1\\lang1033 H;}{\\s2\\sbasedon1 H2;}{\\*\\cs10\\langfe1049 E;}"
                      "{\\*\\cs11\\sbasedon10 F;}}\\pard\\plain\\s1 a\\par\\pard\\plain\\s2 b\\lang0 c{\\cs11\\langfe0 d}\\par}")
        << QByteArrayList{"\\s1\\ql\\plain\\f0\\fs24 a", "\\plain\\f0\\fs24\\lang1033 b", "\\plain\\f0\\fs24\\lang0 c",
                          "\\plain\\cs11\\f0\\fs24\\lang0\\langfe0 d"};
    // A mark's group names the saved tables' fonts and colours.
    QTest::newRow("a table of contents' entry naming a font and a colour")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f4 Courier New;}}{\\colortbl;\\red255\\green0\\blue0;}"
                      "\\f0 a{\\tc {\\v\\f4\\cf1 entry}}b\\par}")
        << QByteArrayList{"{\\f2\\fmodern\\fcharset204 Courier New;}", "{\\colortbl;\\red255\\green0\\blue0;}",
                          "a{\\tc {\\v\\f2\\cf1 entry}}b"};
    QTest::newRow("a run's right-to-left direction")
        << QByteArray("{\\rtf1\\pard\\plain\\rtlch\\ab\\ltrch a\\plain\\lang1025\\rtlch b\\ab\\ltrch\\lang1033\\rtlch c\\ltrch d\\par}")
        << QByteArrayList{"\\rtlch\\ab\\ltrch a", "\\lang1025\\rtlch b", "\\rtlch\\ab\\ltrch\\lang1033\\rtlch c",
                          "\\rtlch\\ab\\ltrch\\lang1033 d"};
    // A body's automatic number with nothing after it but a footnote is that
    // footnote's reference; one the note has itself is written once; one
    // with text after it is none.
    QTest::newRow("a footnote's automatic number in the body")
        << QByteArray("{\\rtf1 a\\chftn {\\footnote n}b{\\super\\chftn}{\\footnote{\\super\\chftn} m}c\\chftn d{\\footnote o}\\par}")
        << QByteArrayList{"a\\plain\\f0\\fs24\\chftn {\\footnote n}", "b\\plain\\f0\\fs24{\\super\\chftn}{\\footnote{\\super\\chftn} m}",
                          "cd\\plain\\f0\\fs24{\\footnote o}"};
    QTest::newRow("a paragraph's flow")
        << QByteArray("{\\rtf1\\pard\\widctlpar\\keepn\\hyphpar0\\outlinelevel1\\fahang\\aspalpha x\\par"
                      "\\pard\\nowidctlpar y}")
        << QByteArrayList{"\\widctlpar\\keepn\\aspalpha\\hyphpar0\\fahang\\outlinelevel1", "x\\par", "\\nowidctlpar", "y"};
    // A paragraph before any \\pard is in the default style but has none of
    // its paragraph words: a save that names the style takes them back. A
    // style's language is the style's (\\plain gives a run its bases' only).
    QTest::newRow("a style's language and flow; its flow taken back where a paragraph has it not")
        << QByteArray("{\\rtf1{\\stylesheet{\\s0\\lang1049\\keepn\\widctlpar Normal;}{\\s1\\sbasedon0\\langfe1041 Sub;}}"
                      "x\\par\\pard\\plain y\\par\\pard\\plain\\s1 z}")
        << QByteArrayList{"{\\s0\\lang1049\\keepn\\widctlpar Normal;}", "{\\s1\\langfe1041\\sbasedon0 Sub;}",
                          "\\nowidctlpar\\keepn0\\plain\\f0\\fs24 x\\par", "\\widctlpar\\keepn\\plain\\f0\\fs24 y",
                          "\\plain\\f0\\fs24\\lang1049 z"};
    QTest::newRow("a paragraph's words Qt does not show, after its own, the last of each, gone at \\pard")
        << QByteArray("{\\rtf1\\pard\\qc\\pararsid5\\jclisttab\\li100\\pararsid7\\pardirnatural\\partightenfactor0 x\\par"
                      "\\pard y}")
        << QByteArrayList{"\\qc\\li100\\jclisttab\\pararsid7\\pardirnatural\\partightenfactor0\\plain\\f0\\fs24 x\\par",
                          "\\pard\\ql\\plain\\f0\\fs24 y"};
    // Cocoa's default tab stop after \\pard: the paragraph's, as its other words Qt shows not.
    QTest::newRow("a paragraph's default tab stop, its own in each paragraph")
        << QByteArray("{\\rtf1\\pard\\tx720\\pardeftab720\\partightenfactor0\\qc x\\par\\pard\\pardeftab1134 y\\par\\pard z}")
        << QByteArrayList{"\\pardeftab720\\partightenfactor0\\plain\\f0\\fs24 x\\par", "\\pardeftab1134\\plain\\f0\\fs24 y\\par",
                          "\\pard\\ql\\plain\\f0\\fs24 z"};
    // Words only their writers read, among a paragraph's: AbiWord's \\fn, \\ssparaaux, a broken
    // \\aspalpha whose "alpha" is text.
    QTest::newRow("other writers' paragraph words, with the paragraph")
        << QByteArray("{\\rtf1\\pard\\ssparaaux0\\fn-431\\li720 x\\par\\pard\\widctlpar\\asp alpha\\par}")
        << QByteArrayList{"\\li720\\ssparaaux0\\fn-431\\plain\\f0\\fs24 x\\par", "\\asp\\plain\\f0\\fs24 alpha"};
    QTest::newRow("other writers' run words, with the run, gone at \\plain and the group's end")
        << QByteArray("{\\rtf1\\pard{\\f0\\lang1033\\abinodiroverride\\ltrch a}{\\sscharaux4 b}{\\pu6 c\\plain d} e\\par}")
        << QByteArrayList{"\\lang1033\\abinodiroverride a", "\\sscharaux4 b", "\\pu6 c", "\\plain\\f0\\fs24 d e"};
    QTest::newRow("Cocoa's natural alignment kept while the paragraph is aligned left")
        << QByteArray("{\\rtf1\\pard\\qnatural\\pardirnatural x\\par\\pard\\qnatural\\qc\\pardirnatural y}")
        << QByteArrayList{"\\pard\\ql\\qnatural\\pardirnatural\\plain\\f0\\fs24 x\\par",
                          "\\pard\\qc\\pardirnatural\\plain\\f0\\fs24 y"};
    QTest::newRow("a style's kept paragraph words are the style's, not its paragraphs'")
        << QByteArray("{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\jclisttab\\contextualspace Item;}}\\pard\\plain\\s1 x\\par}")
        << QByteArrayList{"{\\s1\\jclisttab\\contextualspace Item;}", "\\pard\\s1\\ql\\plain\\f0\\fs24 x\\par"};
    QTest::newRow("tab leaders with their stops, bar tabs after the stops; a stop restated has its last leader")
        << QByteArray("{\\rtf1\\pard\\tqr\\tldot\\tx5000\\tx6000\\tb3000\\tlhyph\\tb4000 x\\par"
                      "\\pard\\tldot\\tx1000\\tlul\\tx2000\\tx1000\\tlhyph\\tx2000 y}")
        << QByteArrayList{"\\pard\\ql\\tqr\\tldot\\tx5000\\tx6000\\tb3000\\tlhyph\\tb4000\\plain\\f0\\fs24 x\\par",
                          "\\pard\\ql\\tx1000\\tlhyph\\tx2000\\plain\\f0\\fs24 y"};
    QTest::newRow("a paragraph border's style words as read: hairline, shadowed, wavy")
        << QByteArray("{\\rtf1\\pard\\brdrt\\brdrsh\\brdrhair\\brdrw10\\brsp20\\brdrb\\brdrs\\brdrwavy\\brdrw15 x}")
        << QByteArrayList{"\\brdrt\\brdrsh\\brdrhair\\brdrw10\\brsp20\\brdrb\\brdrs\\brdrwavy\\brdrw15\\plain\\f0\\fs24 x}"};
    QTest::newRow("a cell's paragraph keeps its table style, the row its own")
        << QByteArray("{\\rtf1\\trowd\\ts11\\cellx1000\\pard\\intbl\\yts11 x\\cell\\row}")
        << QByteArrayList{"\\trleft-30\\ts11\\cellx", "\\pard\\intbl\\ql\\yts11\\plain"};
    QTest::newRow("a paragraph's word before the first paragraph is a setting")
        << QByteArray("{\\rtf1\\snaptogridincell\\spltpgpar\\pard\\spltpgpar x\\par}")
        << QByteArrayList{"\\snaptogridincell\\spltpgpar\\uc1", "\\pard\\ql\\spltpgpar\\plain\\f0\\fs24 x\\par"};
    // Text in a symbol font shows as what the font draws; its codes go back
    // as they came, as bytes or as private-use characters.
    QTest::newRow("text in a symbol font, its codes as read")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Times;}{\\f1\\fcharset2 Symbol;}{\\f2 Wingdings;}}"
                      "\\f1 abg\\'b7\\f0 x\\f2 J\\'fc\\f1\\u61623?\\par}")
        << QByteArrayList{"\\ftech\\fcharset2 Symbol;}", "\\fs24 abg\\'b7", "x", "J\\'fc", "\\u-3913?\\par"};
    // A symbol font the file gave no character set stays in ANSI's, as
    // other readers take its bytes then (not as private-use characters).
    // A bookmark at a paragraph's start waits for what the paragraph holds;
    // hidden text after it stays after it.
    QTest::newRow("a bookmark before a paragraph's hidden text")
        << QByteArray("{\\rtf1\\pard{\\*\\bkmkstart a}{\\v h}x\\par}")
        << QByteArrayList{"{\\*\\bkmkstart a}", "{\\v h}", "x\\par"};
    QTest::newRow("a symbol font with no character set, its codes as read")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Times;}{\\f3\\froman Symbol;}}\\f3 \\'b7\\f0  x\\par}")
        << QByteArrayList{"\\fcharset0 Symbol;}", "\\'b7", " x\\par"};
}

// Destinations the reader does not read, kept where they stand: before the
// first paragraph of the document with its settings, in the body as an
// object character that shows nothing. Where the paragraph has nothing yet
// it goes in before what comes next, so that it makes no paragraph, cell
// or row of its own. Each group is in the save once, in this order; the
// table keeps its shape; the save is a fixed point and shows the text read.
void TstRtfRoundTrip::keptHere_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QByteArrayList>("inOrder");
    QTest::addColumn<QString>("text");   // as shown, each paragraph ended by a line end
    QTest::addColumn<int>("rows");       // of the first table, 0 none

    QTest::newRow("before the first paragraph and in the body")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\*\\rdf}\\pard a{\\*\\foo {x}y}b\\par{\\*\\abilist\\abilistid1{\\abiliststyle L}}"
                      "\\pard\\plain{\\*\\listtag0}c\\par}")
        << QByteArrayList{"\\generator", "{\\*\\rdf}", "a", "{\\*\\foo {x}y}", "b\\par", "{\\*\\abilist\\abilistid1{\\abiliststyle L}}",
                          "{\\*\\listtag0}", "c"}
        << QStringLiteral("ab\nc\n\n") << 0;
    QTest::newRow("Word's settings before the first paragraph and after the last")
        << QByteArray("{\\rtf1{\\*\\latentstyles\\lsdstimax376{\\lsdlockedexcept \\lsdqformat1 Normal;}}{\\*\\rsidtbl \\rsid1\\rsid2}"
                      "{\\*\\xmlnstbl {\\xmlns1 http://x}}{\\*\\pgdsctbl{\\pgdsc0\\pgdscuse195 Default;}}{\\*\\pgdscno0}"
                      "\\pard x\\par{\\*\\themedata 504b}{\\*\\datastore 0105}}")
        << QByteArrayList{"{\\*\\latentstyles\\lsdstimax376{\\lsdlockedexcept \\lsdqformat1 Normal;}}{\\*\\rsidtbl \\rsid1\\rsid2}"
                          "{\\*\\xmlnstbl {\\xmlns1 http://x}}{\\*\\pgdsctbl{\\pgdsc0\\pgdscuse195 Default;}}{\\*\\pgdscno0}"
                          "{\\*\\themedata 504b}{\\*\\datastore 0105}",
                          "x"}
        << QStringLiteral("x\n\n") << 0;
    QTest::newRow("between a cell's end and the next cell, after a row's last cell")
        << QByteArray("{\\rtf1\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell{\\*\\x1}\\pard\\intbl{\\*\\x2}b\\cell{\\*\\x3}\\row"
                      "\\pard{\\*\\x4}\\par c\\par}")
        << QByteArrayList{"a\\cell", "{\\*\\x1}", "{\\*\\x2}", "b\\cell\\row", "{\\*\\x3}", "{\\*\\x4}\\par", "c"}
        << QStringLiteral("\na\nb\n\nc\n\n") << 1;
    QTest::newRow("after a row the document ends in")
        << QByteArray("{\\rtf1\\trowd\\cellx1000\\pard\\intbl a\\cell{\\*\\x1}\\row{\\*\\x2}}")
        << QByteArrayList{"a", "\\cell\\row", "{\\*\\x1}", "{\\*\\x2}"} << QStringLiteral("\na\n\n") << 1;
}

void TstRtfRoundTrip::keptHere()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QByteArrayList, inOrder);
    QFETCH(QString, text);
    QFETCH(int, rows);
    QTextDocument doc;
    QVERIFY(bool(rtf::read(rtf, doc)));
    QCOMPARE(shownText(doc), text);
    const QList<QTextFrame *> frames = doc.rootFrame()->childFrames();
    const QTextTable *table = frames.isEmpty() ? nullptr : qobject_cast<QTextTable *>(frames.first());
    QCOMPARE(table ? table->rows() : 0, rows);
    const QByteArray ours = rtf::write(doc);
    checkInOrder(ours, inOrder);
    if (QTest::currentTestFailed())
        return;
    QTextDocument first;
    checkFixedPoint(ours, first);
}

// RTF that encapsulates HTML (\fromhtml1): a save keeps the {\*\htmltag}
// groups where they stand and marks with \htmlrtf and \htmlrtf0 the RTF
// that is no part of the HTML (a group's end that ends an \htmlrtf too), so
// that the saved copy turns back into the HTML the original does; the
// document shows the text it showed (the RTF's view of it).
void TstRtfRoundTrip::encapsulatedHtml_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");   // as shown, each paragraph ended by a line end

    QTest::newRow("tags, RTF of its own, a character reference")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n"
                      "{\\*\\htmltag19 <html>}{\\*\\htmltag34 <body>}\r\n\\uc1\\pard\\plain\\deftab360 \\f0\\fs24\r\n"
                      "{\\*\\htmltag64 <p>}{\\htmlrtf \\b \\htmlrtf0 Bold}{\\*\\htmltag84 &nbsp;}\\htmlrtf \\'a0\\htmlrtf0 text"
                      "{\\*\\htmltag72 </p>}\\htmlrtf \\par \\htmlrtf0\r\n"
                      "{\\*\\htmltag64 <p>}{\\htmlrtf \\li360\\fi-360 \\htmlrtf0 item}\\htmlrtf\\par\\htmlrtf0\r\n"
                      "{\\*\\htmltag72 </p>}{\\*\\htmltag0 </body></html>}}")
        << QStringLiteral("<html><body><p>Bold&nbsp;text</p><p>item</p></body></html>")
        << QStringLiteral(u"Bold\u00a0text\nitem\n\n");
    QTest::newRow("a group's end ends its \\htmlrtf")
        << QByteArray("{\\rtf1\\fromhtml1{\\*\\htmltag64 <p>}\\pard{\\htmlrtf x}y{\\htmlrtf {\\htmlrtf0 z}w}{\\*\\htmltag72 </p>}}")
        << QStringLiteral("<p>yz</p>") << QStringLiteral("xyzw\n");
    QTest::newRow("\\htmlrtf across paragraph ends")
        << QByteArray("{\\rtf1\\fromhtml1 \\pard a\\htmlrtf\\par b\\par\\htmlrtf0 c\\par d}")
        << QStringLiteral("ac\nd") << QStringLiteral("a\nb\nc\nd\n");
}

void TstRtfRoundTrip::encapsulatedHtml()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(htmlOf(rtf), html);
    QTextDocument doc;
    QVERIFY(bool(rtf::read(rtf, doc)));
    QCOMPARE(shownText(doc), text);
    const QByteArray ours = rtf::write(doc);
    QCOMPARE(htmlOf(ours), html);
    QTextDocument first;
    checkFixedPoint(ours, first);
}

void TstRtfRoundTrip::keptWords()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QByteArrayList, inOrder);
    QTextDocument doc;
    QVERIFY(bool(rtf::read(rtf, doc)));
    const QByteArray ours = rtf::write(doc);
    checkInOrder(ours, inOrder);
    if (QTest::currentTestFailed())
        return;
    QTextDocument back;
    QVERIFY(bool(rtf::read(ours, back)));
    const QString a = docdump::dump(back), e = docdump::dump(doc);
    QVERIFY2(a == e, qPrintable(docdump::firstDifference(a, e)));
    QCOMPARE(rtf::write(back), ours);
}

QTEST_MAIN(TstRtfRoundTrip)
#include "tst_rtfroundtrip.moc"

// Groups the document shows nothing or only the text of (a TOC entry, a
// math zone, a frame's anchor words, an object's placeholder, a field's
// title) are kept where they stand: the text shows as given, the save has
// each group once, in its place, and is a fixed point.
void TstRtfRoundTrip::keptInPlace_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArrayList>("inOrder");

    QTest::newRow("a TOC entry in hidden text")
        << QByteArray("{\\rtf1 a{\\v h{\\tc {\\v entry}\\tcl2\\tcn}}b\\par}") << u"a\uFFFC\uFFFCb\n"_qs
        << QByteArrayList{"a", "{\\v h}", "{\\tc {\\v entry}\\tcl2\\tcn}", "b"};
    QTest::newRow("a TOC entry in shown text")
        << QByteArray("{\\rtf1 a{\\tc x}b\\par}") << u"a\uFFFCb\n"_qs << QByteArrayList{"a", "{\\tc x}", "b"};
    QTest::newRow("a math zone shows its runs' text")
        << QByteArray("{\\rtf1 a{\\mmath{\\*\\moMathPara{\\*\\moMath{\\msub{\\me{\\mr x}}{\\msub{\\mr 2}}}}}}b\\par}")
        << u"a\uFFFCx2b\n"_qs
        << QByteArrayList{"a", "{\\mmath{\\*\\moMathPara{\\*\\moMath{\\msub{\\me{\\mr x}}{\\msub{\\mr 2}}}}}}", "b"};
    QTest::newRow("a math zone without \\mmath")
        << QByteArray("{\\rtf1 a{\\*\\moMath{\\mr y\\u8800?z}}b\\par}") << u"a\uFFFCy\u2260zb\n"_qs
        << QByteArrayList{"a", "{\\*\\moMath{\\mr y\\u8800?z}}", "b"};
    QTest::newRow("a frame's anchor words")
        << QByteArray("{\\rtf1 a{\\*\\flymaincnt5\\flyanchor0\\flycntnt}b\\par}") << u"a\uFFFCb\n"_qs
        << QByteArrayList{"a", "{\\*\\flymaincnt5\\flyanchor0\\flycntnt}", "b"};
    QTest::newRow("an object's placeholder")
        << QByteArray("{\\rtf1 a\\objattph b\\par}") << u"a\uFFFCb\n"_qs << QByteArrayList{"a", "\\objattph", "b"};
    QTest::newRow("a link's title")
        << QByteArray("{\\rtf1{\\field{\\*\\fldinst{HYPERLINK \"http://x.test/\"}}{\\*\\fldtitle{T}}{\\fldrslt{a}}}\\par}")
        << u"a\n"_qs << QByteArrayList{"{\\*\\fldinst{HYPERLINK \"http://x.test/\"}}{\\*\\fldtitle{T}}{\\fldrslt", "a"};
    QTest::newRow("a kept field's title")
        << QByteArray("{\\rtf1{\\field{\\*\\fldinst{PAGE}}{\\*\\fldtitle t}{\\fldrslt{3}}}\\par}")
        << u"3\n"_qs << QByteArrayList{"{\\*\\fldinst{PAGE}}{\\*\\fldtitle t}{\\fldrslt", "3"};
}

void TstRtfRoundTrip::keptInPlace()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QFETCH(QByteArrayList, inOrder);
    QTextDocument doc;
    QVERIFY(bool(rtf::read(rtf, doc)));
    QCOMPARE(doc.toPlainText(), text);
    const QByteArray ours = rtf::write(doc);
    checkInOrder(ours, inOrder);
    if (QTest::currentTestFailed())
        return;
    for (const QByteArray &group : {QByteArray("\\tc"), QByteArray("\\mmath"), QByteArray("\\moMath"),
                                    QByteArray("\\flymaincnt"), QByteArray("\\fldtitle"), QByteArray("\\objattph")})
        QVERIFY2(rtf.count(group) == ours.count(group), (group + " not once as read in:\n" + ours).constData());
    QTextDocument back;
    checkFixedPoint(ours, back);
    const QString a = docdump::dump(back), e = docdump::dump(doc);
    QVERIFY2(a == e, qPrintable(docdump::firstDifference(a, e)));
}
