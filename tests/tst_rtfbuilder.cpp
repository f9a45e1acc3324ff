// The document builder on its own, fed as the reader feeds it: runs,
// paragraphs whose format comes at their end, lists, tables with merged
// cells, pictures and page breaks.
#include <QtTest>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include "rtf/builder.h"
#include "testutil.h"

namespace {

QTextCharFormat bold()
{
    QTextCharFormat f;
    f.setFontWeight(QFont::Bold);
    return f;
}

rtf::Paragraph aligned(Qt::Alignment a)
{
    rtf::Paragraph p;
    p.format.setAlignment(a);
    return p;
}

rtf::Paragraph item(int list, int level, QTextListFormat::Style style)
{
    rtf::Paragraph p;
    p.list = QTextListFormat();
    p.list->setStyle(style);
    p.list->setIndent(level + 1);
    p.listId = list;
    p.level = level;
    return p;
}

// A builder over `doc` with a few helpers that say what the reader says.
struct Feed {
    QTextDocument &doc;
    rtf::DocumentBuilder b{doc};
    explicit Feed(QTextDocument &d) : doc(d) { b.begin(); }

    void run(const QString &text, const QTextCharFormat &f = {}, int depth = 0)
    {
        b.place(depth, f, f);
        b.text() += text;
        b.endRun(f);
    }
    void paragraph(const QString &text, const rtf::Paragraph &p = {}, int depth = 0)
    {
        run(text, {}, depth);
        b.place(depth, {}, {});
        b.endParagraph(p);
        b.startParagraph({});
    }
    void cell(const QString &text)
    {
        run(text, {}, 1);
        b.endParagraph({});
        b.endCell();
    }
    void finish(const rtf::Paragraph &last = {})
    {
        b.endParagraph(last);
        b.closeTables();
        b.end();
    }
};

QList<QTextTable *> tables(const QTextDocument &doc)
{
    QList<QTextTable *> out;
    for (QTextFrame *child : doc.rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(child))
            out << t;
    return out;
}

} // namespace

class TstRtfBuilder : public QObject {
    Q_OBJECT
private slots:
    void runsAndParagraphs();
    void formatComesAtTheEnd();
    void lists_data();
    void lists();
    void longBulletListsSplit();
    void tableWithMergedCells();
    void pictureAndPageBreak();
};

void TstRtfBuilder::runsAndParagraphs()
{
    QTextDocument doc;
    Feed f(doc);
    f.run(QStringLiteral("plain "));
    f.run(QStringLiteral("bold"), bold());
    f.b.endParagraph({});
    f.b.startParagraph({});
    f.run(QStringLiteral("second"));
    f.finish();
    QCOMPARE(testutil::documentText(doc), QStringLiteral("plain bold\nsecond"));
    QCOMPARE(doc.blockCount(), 2);
    QTextBlock::iterator it = doc.begin().begin();
    QVERIFY(!it.atEnd());
    QCOMPARE(it.fragment().text(), QStringLiteral("plain "));
    ++it;
    QCOMPARE(it.fragment().text(), QStringLiteral("bold"));
    QCOMPARE(it.fragment().charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(f.b.runs(), 0);   // counted per paragraph
}

// A paragraph's format is known only when it ends; the block must have it
// however the text got in (waiting, or made early by a picture).
void TstRtfBuilder::formatComesAtTheEnd()
{
    QTextDocument doc;
    Feed f(doc);
    f.paragraph(QStringLiteral("centred"), aligned(Qt::AlignHCenter));
    f.paragraph(QStringLiteral("right"), aligned(Qt::AlignRight));
    f.run(QStringLiteral("picture "));
    f.b.insertImage(QImage(4, 4, QImage::Format_RGB32), QTextImageFormat());
    f.paragraph(QStringLiteral(" after"), aligned(Qt::AlignJustify));
    f.run(QStringLiteral("last"));
    f.finish(aligned(Qt::AlignHCenter));
    const QList<Qt::Alignment> expected{Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify, Qt::AlignHCenter};
    QList<Qt::Alignment> actual;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        actual << (b.blockFormat().alignment() & Qt::AlignHorizontal_Mask);
    QCOMPARE(actual, expected);
}

void TstRtfBuilder::lists_data()
{
    QTest::addColumn<QList<rtf::Paragraph>>("paragraphs");
    QTest::addColumn<QString>("expected");   // per block: list number (order of first use) and level, '-' none

    const auto num = QTextListFormat::ListDecimal;
    const rtf::Paragraph text;
    QTest::newRow("items join") << QList<rtf::Paragraph>{item(1, 0, num), item(1, 0, num), item(1, 0, num)} << "0:1 0:1 0:1";
    QTest::newRow("levels keep their lists")
        << QList<rtf::Paragraph>{item(1, 0, num), item(1, 1, num), item(1, 0, num)} << "0:1 1:2 0:1";
    QTest::newRow("another list ends them") << QList<rtf::Paragraph>{item(1, 0, num), item(2, 0, num), item(1, 0, num)} << "0:1 1:1 2:1";
    QTest::newRow("a paragraph ends them") << QList<rtf::Paragraph>{item(1, 0, num), text, item(1, 0, num)} << "0:1 - 1:1";
    QTest::newRow("another format starts a list")
        << QList<rtf::Paragraph>{item(1, 0, num), item(1, 0, QTextListFormat::ListLowerAlpha)} << "0:1 1:1";
}

void TstRtfBuilder::lists()
{
    QFETCH(QList<rtf::Paragraph>, paragraphs);
    QFETCH(QString, expected);
    QTextDocument doc;
    Feed f(doc);
    for (int i = 0; i < paragraphs.size(); ++i) {
        f.run(QStringLiteral("p%1").arg(i));
        if (i + 1 < paragraphs.size()) {
            f.b.endParagraph(paragraphs.at(i));
            f.b.startParagraph({});
        }
    }
    f.finish(paragraphs.last());
    QHash<QTextList *, int> order;
    QStringList actual;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QTextList *list = b.textList();
        if (!list) {
            actual << QStringLiteral("-");
            continue;
        }
        if (!order.contains(list))
            order.insert(list, order.size());
        actual << QStringLiteral("%1:%2").arg(order.value(list)).arg(list->format().indent());
    }
    QCOMPARE(actual.join(QLatin1Char(' ')), expected);
}

// A QTextList costs time linear in its length for every item added, so a
// long run of bullets becomes lists of a bounded length (which cannot be
// seen: bullets have no count).
void TstRtfBuilder::longBulletListsSplit()
{
    QTextDocument doc;
    Feed f(doc);
    for (int i = 0; i < 200; ++i)
        f.paragraph(QStringLiteral("item"), item(1, 0, QTextListFormat::ListDisc));
    f.finish();
    QSet<QTextList *> lists;
    int longest = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (QTextList *l = b.textList()) {
            lists.insert(l);
            longest = qMax(longest, l->count());
        }
    QVERIFY(lists.size() > 1);
    QVERIFY(longest <= 64);
}

void TstRtfBuilder::tableWithMergedCells()
{
    QTextDocument doc;
    Feed f(doc);
    f.paragraph(QStringLiteral("before"));
    f.b.defineRow(false);
    rtf::RowDef &def = f.b.rowDefinition(false);
    def.cellx = {1440, 2880, 4320};
    def.merge = {1, 2, 0};   // the first two cells are one
    f.cell(QStringLiteral("a"));
    f.cell(QStringLiteral("covered"));
    f.cell(QStringLiteral("c"));
    f.b.endRow(false);
    f.b.defineRow(false);
    f.b.rowDefinition(false).cellx = {1440, 2880, 4320};
    f.b.rowDefinition(false).merge = {0, 0, 0};
    for (const char *t : {"d", "e", "g"})
        f.cell(QString::fromLatin1(t));
    f.b.endRow(false);
    f.paragraph(QStringLiteral("after"));
    f.finish();

    const QList<QTextTable *> t = tables(doc);
    QCOMPARE(t.size(), 1);
    QCOMPARE(t.first()->rows(), 2);
    QCOMPARE(t.first()->columns(), 3);
    QCOMPARE(t.first()->cellAt(0, 0).columnSpan(), 2);
    QCOMPARE(t.first()->cellAt(0, 2).firstCursorPosition().block().text(), QStringLiteral("c"));
    QCOMPARE(t.first()->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("e"));
    const QVector<QTextLength> widths = t.first()->format().columnWidthConstraints();
    QCOMPARE(widths.size(), 3);
    QCOMPARE(widths.at(1).rawValue(), 72.0);   // 1440 twips
    const QString text = testutil::documentText(doc);
    QCOMPARE(text, QStringLiteral("before\na covered\nc\nd\ne\ng\nafter\n"));   // a merge joins the cells' text
}

void TstRtfBuilder::pictureAndPageBreak()
{
    QTextDocument doc;
    Feed f(doc);
    f.paragraph(QStringLiteral("one"));
    f.b.breakPageBeforeNext();
    QImage red(3, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    QTextImageFormat picture;
    picture.setWidth(30);
    f.b.insertImage(red, picture);
    f.finish();
    const QTextBlock second = doc.begin().next();
    QVERIFY(second.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    const QTextFragment frag = second.begin().fragment();
    QVERIFY(frag.charFormat().isImageFormat());
    const QTextImageFormat img = frag.charFormat().toImageFormat();
    QCOMPARE(img.width(), 30.0);
    const QImage stored = doc.resource(QTextDocument::ImageResource, QUrl(img.name())).value<QImage>();
    QCOMPARE(stored.size(), QSize(3, 2));
}

QTEST_MAIN(TstRtfBuilder)
#include "tst_rtfbuilder.moc"
