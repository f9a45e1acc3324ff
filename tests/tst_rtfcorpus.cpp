// The reader on the RTF corpus beside the checkout: every file loads, and the
// files that carry clear expectations (code pages, \uc, lists, tables,
// fields, \bin, malformed input) give the text and structure they should.
#include <QtTest>
#include <QDirIterator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include "rtf/listlabels.h"
#include "rtf/picture.h"
#include "rtf/rtf.h"
#include "testutil.h"

namespace {

bool loadCorpusFile(const QString &name, QTextDocument &doc)
{
    const QByteArray bytes = testutil::readAll(testutil::corpusDir() + QLatin1Char('/') + name);
    if (bytes.isEmpty() && !QFileInfo(testutil::corpusDir() + QLatin1Char('/') + name).exists())
        return false;
    return bool(rtf::read(bytes, doc));
}

int tableDepth(const QTextBlock &block)
{
    int depth = 0;
    for (QTextFrame *f = QTextCursor(block).currentFrame(); f; f = f->parentFrame())
        if (qobject_cast<QTextTable *>(f))
            ++depth;
    return depth;
}

} // namespace

class TstRtfCorpus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyFileLoads_data();
    void everyFileLoads();
    void text_data();
    void text();
    void lists();
    void tables();
    void hyperlinks();
    void pictures();

private:
    bool m_present = false;
};

void TstRtfCorpus::initTestCase()
{
    m_present = QFileInfo(testutil::corpusDir()).isDir();
}

void TstRtfCorpus::everyFileLoads_data()
{
    QTest::addColumn<QString>("name");
    if (!QFileInfo(testutil::corpusDir()).isDir())
        return;
    const QDir root(testutil::corpusDir());
    QDirIterator it(testutil::corpusDir(), {QStringLiteral("*.rtf")}, QDir::Files, QDirIterator::Subdirectories);
    QStringList names;
    while (it.hasNext())
        names << root.relativeFilePath(it.next());
    names.sort();
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << name;
}

void TstRtfCorpus::everyFileLoads()
{
    if (!m_present)
        SKIP_OR_FAIL_IN_CI("no RTF corpus beside the checkout");
    QFETCH(QString, name);
    const QByteArray bytes = testutil::readAll(testutil::corpusDir() + QLatin1Char('/') + name);
    QTextDocument doc;
    const rtf::Result r = rtf::read(bytes, doc);
    QVERIFY2(bool(r), qPrintable(r.message));
    QVERIFY(!doc.isModified());
    QVERIFY(!doc.isUndoAvailable());
    // A second load into the same document gives the same text.
    const QString first = testutil::documentText(doc);
    QVERIFY(bool(rtf::read(bytes, doc)));
    QCOMPARE(testutil::documentText(doc), first);
}

void TstRtfCorpus::text_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    // Code pages.
    QTest::newRow("cp10001") << "rtfparserkit/parser/standard/data/test10001Encoding.rtf" << QStringList{u"お読みください"_qs} << QStringList();
    QTest::newRow("cp10007") << "rtfparserkit/parser/standard/data/test10007Encoding.rtf" << QStringList{u"Комманда разработчиков"_qs} << QStringList();
    QTest::newRow("cp932 hex") << "rtfparserkit/parser/standard/data/testMultiByteHex.rtf" << QStringList{u"お元気ですか？"_qs} << QStringList();
    QTest::newRow("cp932 two fonts") << "rtfparserkit/parser/standard/data/testJapaneseJisEncodingTwoFonts.rtf" << QStringList{u"中國"_qs} << QStringList();
    QTest::newRow("NEC characters") << "rtfparserkit/parser/standard/data/testNecCharacters.rtf" << QStringList{u"表層10㎜ほど"_qs} << QStringList();
    QTest::newRow("cp1253") << "rtfparserkit/parser/standard/data/testGreekEncoding.rtf" << QStringList{u"€Ω"_qs} << QStringList();
    QTest::newRow("cp874") << "rtfparserkit/parser/standard/data/test874Encoding.rtf" << QStringList{u"Some test text"_qs} << QStringList{u"\uFFFD"_qs};
    QTest::newRow("cp950") << "rtfparserkit/parser/standard/data/test950Encoding.rtf" << QStringList{u"Copyright © 2004"_qs} << QStringList{u"\uFFFD"_qs};
    QTest::newRow("Shift-JIS font and text") << "libreoffice/sw-rtfimport/fdo45543.rtf" << QStringList{u"この文書は"_qs} << QStringList();
    QTest::newRow("cp1251 and fcharset204") << "striprtf/issue_29_good.rtf" << QStringList{u"Код"_qs, u"Населений пункт"_qs} << QStringList{u"\uFFFD"_qs};
    QTest::newRow("Unicode scripts") << "rtfparserkit/parser/standard/data/testUnicode.rtf" << QStringList{u"Johann Strauß"_qs, u"Česká republika"_qs, u"中国"_qs} << QStringList();
    // \u and \uc.
    QTest::newRow("\\uc2 with double-byte fallback") << "tika/testRTFUnicodeUCNControlWordCharacterDoubling.rtf"
                                                    << QStringList{u"0 年 abc 念"_qs} << QStringList{u"年年"_qs};
    QTest::newRow("invalid surrogates") << "tika/testRTFInvalidUnicode.rtf"
                                        << QStringList{u"Unpaired hi \uFFFD here Unpaired lo \uFFFD here"_qs} << QStringList();
    QTest::newRow("surrogate pairs") << "rtfde/rtf_parsing/surrogate_pairs.rtf" << QStringList{QString::fromUcs4(U"\U0001F60A")} << QStringList();
    QTest::newRow("negative \\u") << "rtfparserkit/parser/standard/data/testNegativeUnicode.rtf" << QStringList{u"\uF700"_qs, u"\uF720"_qs} << QStringList();
    QTest::newRow("trailing NUL") << "rtfjs/pile-of-poo/source.rtf" << QStringList{QString::fromUcs4(U"Iñtërnâtiônàlizætiøn☃\U0001F4A9")} << QStringList();
    QTest::newRow("invalid hex") << "libreoffice/writerfilter-rtftok/invalid-hex.rtf" << QStringList{u"xřx"_qs} << QStringList{u"?"_qs};
    QTest::newRow("upr") << "rtfparserkit/parser/standard/data/testUpr.rtf" << QStringList{u"End User License Agreement"_qs} << QStringList();
    // Skipped destinations and \bin.
    QTest::newRow("bin in a skipped destination") << "libreoffice/sw-rtfimport/bin-skipping.rtf" << QStringList{u"text"_qs}
                                                  << QStringList{u"MUST NOT IMPORT"_qs};
    QTest::newRow("bin picture") << "tika/testBinControlWord.rtf" << QStringList() << QStringList{u"\uFFFD"_qs};
    QTest::newRow("header not in the body") << "rtfparserkit/parser/standard/data/test437Encoding.rtf" << QStringList{u"Test Heading:"_qs}
                                            << QStringList();
    // Malformed framing.
    QTest::newRow("no version") << "libreoffice/sw-rtfimport/fdo49501.rtf" << QStringList() << QStringList();
    QTest::newRow("newline before \\rtf1") << "rtf-parser-rs/RTF-test.rtf" << QStringList() << QStringList();
}

void TstRtfCorpus::text()
{
    if (!m_present)
        SKIP_OR_FAIL_IN_CI("no RTF corpus beside the checkout");
    QFETCH(QString, name);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QTextDocument doc;
    QVERIFY(loadCorpusFile(name, doc));
    const QString t = testutil::documentText(doc);
    for (const QString &s : present)
        QVERIFY2(t.contains(s), qPrintable(QStringLiteral("missing: ") + s));
    for (const QString &s : absent)
        QVERIFY2(!t.contains(s), qPrintable(QStringLiteral("present: ") + s));
}

void TstRtfCorpus::lists()
{
    if (!m_present)
        SKIP_OR_FAIL_IN_CI("no RTF corpus beside the checkout");
    {
        // Four levels of \listtable numbering; level 1 goes on after level 4.
        QTextDocument doc;
        QVERIFY(loadCorpusFile(QStringLiteral("libreoffice/sw-rtfimport/fdo46662.rtf"), doc));
        QList<QTextList *> lists;
        for (int i = 0; i < 5; ++i) {
            QTextList *l = doc.findBlockByNumber(i).textList();
            QVERIFY(l);
            lists << l;
        }
        for (int level = 0; level < 4; ++level)
            QCOMPARE(lists.at(level)->format().intProperty(rtf::ListLevelProperty), level);
        QCOMPARE(lists.at(4), lists.at(0));
        QCOMPARE(lists.at(0)->format().style(), QTextListFormat::ListDecimal);
    }
    {
        // Old-style \pn numbering and bullets: each run one list, \pntext not shown.
        QTextDocument doc;
        QVERIFY(loadCorpusFile(QStringLiteral("pandoc/rtf/list_legacy.rtf"), doc));
        QCOMPARE(testutil::documentText(doc).left(30), QStringLiteral("A\nNumbered\nList\nA\nBulleted\nLis"));
        QTextList *numbered = doc.findBlockByNumber(0).textList();
        QTextList *bullets = doc.findBlockByNumber(3).textList();
        QVERIFY(numbered && bullets && numbered != bullets);
        QCOMPARE(numbered->count(), 3);
        QCOMPARE(numbered->format().style(), QTextListFormat::ListDecimal);
        QCOMPARE(bullets->count(), 3);
        QCOMPARE(bullets->format().style(), QTextListFormat::ListDisc);
    }
    {
        QTextDocument doc;
        QVERIFY(loadCorpusFile(QStringLiteral("libreoffice/writerfilter-rtftok/old-para-num-left-margin.rtf"), doc));
        QVERIFY(!doc.findBlockByNumber(0).textList());
        QVERIFY(doc.findBlockByNumber(1).textList());
        QCOMPARE(doc.findBlockByNumber(2).textList(), doc.findBlockByNumber(1).textList());
    }
}

void TstRtfCorpus::tables()
{
    if (!m_present)
        SKIP_OR_FAIL_IN_CI("no RTF corpus beside the checkout");
    {
        // Three levels by \itap, and the \nonesttables fallback not shown.
        QTextDocument doc;
        QVERIFY(loadCorpusFile(QStringLiteral("pandoc/rtf/table_nested.rtf"), doc));
        QTextBlock deep = doc.find(QStringLiteral("Deep D")).block();
        QCOMPARE(tableDepth(deep), 3);
        QCOMPARE(tableDepth(doc.find(QStringLiteral("Level two after")).block()), 2);
        QCOMPARE(tableDepth(doc.find(QStringLiteral("Outer after")).block()), 1);
        QCOMPARE(tableDepth(doc.find(QStringLiteral("Outside table")).block()), 0);
        QVERIFY(!testutil::documentText(doc).contains(QLatin1String("FALLBACK")));
    }
    {
        QTextDocument doc;
        QVERIFY(loadCorpusFile(QStringLiteral("rtfpipe/merged_cells.rtf"), doc));
        QTextTable *t = QTextCursor(doc.find(QStringLiteral("Vertical merged cells."))).currentTable();
        QVERIFY(t);
        // \clvmgf on the first row, \clvmrg on the next two.
        QCOMPARE(t->cellAt(doc.find(QStringLiteral("Vertical merged cells.")).position()).rowSpan(), 3);
        const QTextTableCell both = t->cellAt(doc.find(QStringLiteral("Horizontal and vertical merged cells")).position());
        QCOMPARE(both.rowSpan(), 3);
        QCOMPARE(t->columns(), 5);
    }
    {
        // Cells whose paragraphs carry no \pard but \intbl.
        QTextDocument doc;
        QVERIFY(loadCorpusFile(QStringLiteral("striprtf/issue_38.rtf"), doc));
        QTextTable *t = QTextCursor(doc.find(QStringLiteral("cell 1"))).currentTable();
        QVERIFY(t);
        QCOMPARE(t->rows(), 1);
        QCOMPARE(t->columns(), 3);
        QCOMPARE(t->cellAt(0, 2).firstCursorPosition().block().text(), QStringLiteral("cell 3"));
    }
}

void TstRtfCorpus::hyperlinks()
{
    if (!m_present)
        SKIP_OR_FAIL_IN_CI("no RTF corpus beside the checkout");
    auto hrefOf = [](const QTextDocument &doc, const QString &needle) {
        QTextCursor c = doc.find(needle);
        if (c.isNull())
            return QStringLiteral("<not found>");
        QTextCursor at(c);
        at.setPosition(c.selectionStart() + 1);
        return at.charFormat().anchorHref();
    };
    QTextDocument doc;
    QVERIFY(loadCorpusFile(QStringLiteral("libreoffice/sw-rtfexport/hyperlink.rtf"), doc));
    QCOMPARE(testutil::documentText(doc), QStringLiteral("Helloworld!"));
    QCOMPARE(hrefOf(doc, QStringLiteral("world")), QStringLiteral("http://en.wikipedia.org/wiki/World"));
    QCOMPARE(hrefOf(doc, QStringLiteral("Hello")), QString());

    QTextDocument nested;
    QVERIFY(loadCorpusFile(QStringLiteral("tika/testRTF_nestedHyperlinkPageRef.rtf"), nested));
    QVERIFY(testutil::documentText(nested).startsWith(QLatin1String("Before 42 after.")));
    QCOMPARE(hrefOf(nested, QStringLiteral("42")), QStringLiteral("#target"));
}

void TstRtfCorpus::pictures()
{
    if (!m_present)
        SKIP_OR_FAIL_IN_CI("no RTF corpus beside the checkout");
    struct Case { const char *name; int shown; int placeholders; };
    const Case cases[] = {
        {"rtfjs/simplepng/source.rtf", 1, 0},
        {"rtfjs/wmf/source.rtf", 0, 40},
        {"tika/testRTFRegularImages.rtf", 2, 0},   // the metafile twins are \\nonshppict
        {"libreoffice/sw-rtfimport/fdo49893.rtf", 1, 0},   // a shape's picture: GIF data labelled \\pngblip
    };
    for (const Case &c : cases) {
        QTextDocument doc;
        QVERIFY2(loadCorpusFile(QLatin1String(c.name), doc), c.name);
        int shown = 0, placeholders = 0;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                if (!f.isImageFormat())
                    continue;
                const QTextImageFormat image = f.toImageFormat();
                QVERIFY(doc.resource(QTextDocument::ImageResource, QUrl(image.name())).isValid());
                if (doc.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>() == rtf::placeholderImage())
                    ++placeholders;
                else
                    ++shown;
            }
        }
        if (c.shown >= 0)
            QCOMPARE(shown, c.shown);
        else
            QVERIFY(shown > 0);
        if (c.placeholders >= 0)
            QCOMPARE(placeholders, c.placeholders);
        else
            QVERIFY(placeholders > 0);
    }
}

QTEST_MAIN(TstRtfCorpus)
#include "tst_rtfcorpus.moc"
