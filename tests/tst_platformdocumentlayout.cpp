// The editor's own document layout: it must place blocks exactly where Qt's
// layout places them (the scroll range, the caret and printing agree), find
// positions from points, follow edits that add and remove paragraphs, and
// give way to Qt's layout for tables.
#include "platform/documentlayout.h"
#include "platform/layoutchoice.h"
#include "platform/formatting.h"
#include "platform/paragraphborders.h"
#include "platform/richedit.h"
#include "rtf/rtf.h"

#include <QFile>
#include <QPainter>
#include <QImage>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

namespace {

const QString words = QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю. ");

// Paragraphs of assorted formats: plain, long and wrapping, centred,
// indented with a first-line indent, spaced, with a taller line height, a
// bulleted and a numbered list, a bigger font.
void fill(QTextDocument &doc)
{
    QTextCursor c(&doc);
    c.insertText(words);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.insertBlock(centred);
    c.insertText(words.repeated(4));
    QTextBlockFormat indented;
    indented.setLeftMargin(30);
    indented.setRightMargin(20);
    indented.setTextIndent(-15);
    indented.setTopMargin(6);
    indented.setBottomMargin(9);
    c.insertBlock(indented);
    c.insertText(words.repeated(3));
    QTextBlockFormat spaced;
    spaced.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    spaced.setTopMargin(4);
    c.insertBlock(spaced);
    c.insertText(words.repeated(2));
    c.insertBlock(QTextBlockFormat());
    c.insertList(QTextListFormat::ListDisc);
    c.insertText(words);
    c.insertBlock();
    c.insertText(words.repeated(2));
    c.insertBlock(QTextBlockFormat());
    c.insertList(QTextListFormat::ListDecimal);
    c.insertText(QStringLiteral("один"));
    QTextBlockFormat plain;
    c.insertBlock(plain);
    QTextCharFormat big;
    big.setFontPointSize(20);
    c.insertText(words, big);
    c.insertBlock(plain);   // an empty last paragraph
}

// Every block of `ours` (laid out by our layout) where Qt's layout puts it
// in a copy of the same document at the same width.
void compareWithQt(QTextDocument &ours, qreal width)
{
    QScopedPointer<QTextDocument> theirs(ours.clone());
    theirs->setPageSize(QSizeF(width, -1));
    theirs->setDefaultFont(ours.defaultFont());
    QVERIFY(!qobject_cast<platform::DocumentLayout *>(theirs->documentLayout()));
    auto *layout = qobject_cast<platform::DocumentLayout *>(ours.documentLayout());
    QVERIFY(layout);
    layout->layoutAll();
    QCOMPARE(ours.blockCount(), theirs->blockCount());
    // measured before anything below lays a block out on its own
    QVERIFY(qAbs(layout->documentSize().height() - theirs->documentLayout()->documentSize().height()) <= 1);
    for (int i = 0; i < ours.blockCount(); ++i) {
        const QRectF a = layout->blockBoundingRect(ours.findBlockByNumber(i));
        const QRectF b = theirs->documentLayout()->blockBoundingRect(theirs->findBlockByNumber(i));
        if (qAbs(a.top() - b.top()) > 1 || qAbs(a.height() - b.height()) > 1 || qAbs(a.left() - b.left()) > 1)
            QFAIL(qPrintable(QStringLiteral("block %1: ours %2,%3 %4 high, Qt's %5,%6 %7 high")
                                 .arg(i).arg(a.left()).arg(a.top()).arg(a.height())
                                 .arg(b.left()).arg(b.top()).arg(b.height())));
        QCOMPARE(ours.findBlockByNumber(i).layout()->lineCount(), theirs->findBlockByNumber(i).layout()->lineCount());
    }
    QVERIFY(qAbs(layout->documentSize().height() - theirs->documentLayout()->documentSize().height()) <= 1);
}

// Where each line of the first block starts.
QList<int> lineStarts(const QTextBlock &block)
{
    QList<int> starts;
    const QTextLayout *layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i)
        starts << layout->lineAt(i).textStart();
    return starts;
}

// Marks the first line of `block`: a layout made again loses the mark.
constexpr qreal Mark = -777;
void mark(const QTextBlock &block)
{
    QTextLine line = block.layout()->lineAt(0);
    line.setPosition(QPointF(Mark, line.y()));
}
bool marked(const QTextBlock &block)
{
    return block.layout()->lineCount() > 0 && block.layout()->lineAt(0).x() == Mark;
}

// Each probe, "block:where:#rrggbb", at its place round the block in `image`.
void checkProbes(const QTextDocument &doc, const QImage &image, const QStringList &probes, const char *which)
{
    // The box's lines are 2 wide, 4 out from the text (1 the hairline's half
    // more for a side of no width given).
    for (const QString &probe : probes) {
        const QStringList p = probe.split(QLatin1Char(':'));
        const QTextBlock block = doc.findBlockByNumber(p[0].toInt());
        const QTextBlockFormat f = block.blockFormat();
        const QRectF lines(block.layout()->position(), block.layout()->boundingRect().size());
        const qreal left = doc.documentMargin() + f.leftMargin();
        const qreal right = 400 - doc.documentMargin() - f.rightMargin();
        const qreal midX = (left + right) / 2, midY = lines.center().y();
        QPointF at;
        if (p[1] == QLatin1String("inside"))
            at = QPointF(midX, midY);
        else if (p[1] == QLatin1String("before-indent"))
            at = QPointF(left - 10, midY);
        else if (p[1] == QLatin1String("after-indent"))
            at = QPointF(right + 10, midY);
        else if (p[1] == QLatin1String("left-line"))
            at = QPointF(left - 5, midY);
        else if (p[1] == QLatin1String("left-line-gap"))   // between the block and the one above
            at = QPointF(left - 5, (block.previous().layout()->position().y()
                                    + block.previous().layout()->boundingRect().height() + lines.top()) / 2);
        else if (p[1] == QLatin1String("top-line"))
            at = QPointF(midX, lines.top() - 5);
        else if (p[1] == QLatin1String("bottom-line"))
            at = QPointF(midX, lines.bottom() + 5);
        else if (p[1] == QLatin1String("outside-left"))
            at = QPointF(left - 9, midY);
        else if (p[1] == QLatin1String("inside-space"))
            at = QPointF(left - 2, midY);
        else
            QFAIL(qPrintable(QStringLiteral("unknown probe ") + p[1]));
        const QColor seen = image.pixelColor(at.toPoint() - QPoint(at.x() < 0, at.y() < 0));
        const QColor expected(p[2]);
        const int off = std::max({qAbs(seen.red() - expected.red()), qAbs(seen.green() - expected.green()),
                                  qAbs(seen.blue() - expected.blue())});
        if (off > 40)
            QFAIL(qPrintable(QStringLiteral("%1 layout: %2 at %3,%4: %5")
                                 .arg(QLatin1String(which), probe).arg(at.x()).arg(at.y()).arg(seen.name())));
    }
}

} // namespace

class TestDocumentLayout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qunsetenv("PELINOR_TEXT_LAYOUT"); }   // these are tests of our layout

    // Changes of height, paragraphs inserted (enough to split runs) and
    // removed (whole runs too): sums and searches stay those of a plain list.
    void heightTreeAgreesWithPlainSums()
    {
        QRandomGenerator random(7);
        std::vector<double> heights(3000);
        for (double &h : heights)
            h = random.bounded(40);
        heights[500] = 0;   // an invisible block
        platform::HeightTree tree;
        tree.assign(heights);
        for (int round = 0; round < 300; ++round) {
            const int i = random.bounded(int(heights.size()));
            switch (round % 3) {
            case 0: {
                const double delta = std::max(random.bounded(20) - 10.0, -heights[i]);
                heights[i] += delta;
                tree.add(i, delta);
                break;
            }
            case 1: {
                std::vector<double> more(round == 1 ? 1500 : random.bounded(4) + 1);
                for (double &h : more)
                    h = random.bounded(30) + 1;
                heights.insert(heights.begin() + i, more.begin(), more.end());
                tree.insert(i, more);
                break;
            }
            case 2: {
                const int n = std::min(round == 2 ? 1200 : random.bounded(3) + 1, int(heights.size()) - i);
                heights.erase(heights.begin() + i, heights.begin() + i + n);
                tree.erase(i, n);
                break;
            }
            }
        }
        tree.insert(int(heights.size()), {7.0});   // at the end
        heights.push_back(7.0);
        QCOMPARE(tree.size(), int(heights.size()));
        double sum = 0;
        for (int i = 0; i < int(heights.size()); ++i) {
            QVERIFY(qAbs(tree.prefix(i) - sum) < 1e-6);
            if (heights[i] > 0) {
                QCOMPARE(tree.find(sum), i);
                QCOMPARE(tree.find(sum + heights[i] * 0.5), i);
            }
            sum += heights[i];
        }
        QVERIFY(qAbs(tree.total() - sum) < 1e-6);
        QCOMPARE(tree.find(-5), 0);
        QCOMPARE(tree.find(sum + 100), int(heights.size()) - 1);
    }

    // A paragraph's shading covers the text between its indents; its border
    // goes round it as far out as each side's space, in the side's colour,
    // and paragraphs with the same border share one box.
    void drawsShadingAndBorders_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QStringList>("probes");   // "block:where:#rrggbb"

        const QByteArray head = "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";
        QTest::newRow("shading between the indents")
            << QByteArray(head + "\\li600\\ri600\\cbpat1 x}")
            << QStringList{"0:inside:#ff0000", "0:before-indent:#ffffff", "0:after-indent:#ffffff"};
        QTest::newRow("shading share of a pattern")
            << QByteArray(head + "\\cfpat2\\shading5000 x}") << QStringList{"0:inside:#8080ff"};
        const QByteArray box = "\\li600\\box\\brdrs\\brdrw30\\brdrcf2\\brsp60";
        QTest::newRow("box round the text")
            << QByteArray(head + box + " x}")
            << QStringList{"0:left-line:#0000ff", "0:top-line:#0000ff", "0:bottom-line:#0000ff", "0:inside:#ffffff",
                           "0:outside-left:#ffffff"};
        QTest::newRow("one side only")
            << QByteArray(head + "\\li600\\brdrb\\brdrs\\brdrw30\\brsp60 x}")
            << QStringList{"0:bottom-line:#000000", "0:left-line:#ffffff", "0:top-line:#ffffff"};
        QTest::newRow("same border, one box")
            << QByteArray(head + box + "\\sa300 x\\par y}")
            << QStringList{"0:top-line:#0000ff", "0:bottom-line:#ffffff", "1:left-line-gap:#0000ff",
                           "1:top-line:#ffffff", "1:bottom-line:#0000ff"};
        QTest::newRow("another border, another box")
            << QByteArray(head + box + "\\sa300 x\\par\\pard\\li600\\box\\brdrs\\brdrw30\\brdrcf1\\brsp60 y}")
            << QStringList{"0:bottom-line:#0000ff", "1:top-line:#ff0000", "1:left-line-gap:#ffffff"};
        QTest::newRow("box shaded to its lines")
            << QByteArray(head + box + "\\cbpat1 x}")
            << QStringList{"0:inside:#ff0000", "0:inside-space:#ff0000", "0:outside-left:#ffffff"};
    }

    void drawsShadingAndBorders()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QStringList, probes);
        // Ours, and Qt's (documents with tables, printing) with the borders drawn over it.
        for (const bool ours : {true, false}) {
            QTextDocument doc;
            doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 12));
            doc.setDocumentMargin(10);
            auto *layout = ours ? new platform::DocumentLayout(&doc) : nullptr;
            if (layout)
                doc.setDocumentLayout(layout);
            QVERIFY(bool(rtf::read(rtf, doc)));
            QCOMPARE(qobject_cast<platform::DocumentLayout *>(doc.documentLayout()), layout);
            doc.setPageSize(QSizeF(400, -1));
            if (layout)
                layout->layoutAll();
            QImage image(400, int(doc.documentLayout()->documentSize().height()) + 20, QImage::Format_RGB32);
            image.fill(Qt::white);
            {
                QPainter painter(&image);
                QAbstractTextDocumentLayout::PaintContext context;
                context.palette.setColor(QPalette::Text, Qt::black);
                doc.documentLayout()->draw(&painter, context);
                if (!ours)
                    platform::drawParagraphBorders(&painter, doc, QRectF(image.rect()), Qt::black);
            }
            checkProbes(doc, image, probes, ours ? "ours" : "Qt's");
            if (QTest::currentTestFailed())
                return;
        }
    }

    void placesBlocksAsQtDoes_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::newRow("wide") << qreal(900);
        QTest::newRow("narrow") << qreal(160);
    }

    void placesBlocksAsQtDoes()
    {
        QFETCH(qreal, width);
        QTextDocument doc;
        doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        doc.setDocumentLayout(new platform::DocumentLayout(&doc));
        fill(doc);
        doc.setPageSize(QSizeF(width, -1));
        compareWithQt(doc, width);
    }

    // Long paragraphs break where Qt's own layout breaks them, long words
    // included (ours lays a line that starts in a very long word out breaking
    // anywhere at once, Qt reads the rest of the word first).
    void breaksLinesAsQtDoes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("boldEvery");   // 0: one format
        QTest::addColumn<qreal>("width");
        const QString word = QStringLiteral("abcdefghij");
        const QString prose = words.repeated(40);
        QTest::newRow("prose") << prose << 0 << qreal(300);
        QTest::newRow("prose, a format every 7 characters") << prose << 7 << qreal(300);
        QTest::newRow("one long word") << word.repeated(3000) << 0 << qreal(300);
        QTest::newRow("long word, a format every 2 characters") << word.repeated(2000) << 2 << qreal(250);
        QTest::newRow("long word amid prose")
            << prose + word.repeated(500) + QLatin1Char(' ') + prose << 0 << qreal(300);
        QTest::newRow("a word just under the threshold")
            << prose + QStringLiteral("x").repeated(999) + QLatin1Char(' ') + prose << 0 << qreal(300);
        QTest::newRow("a word just over the threshold")
            << prose + QStringLiteral("x").repeated(1001) + QLatin1Char(' ') + prose << 0 << qreal(300);
        // the long words fit a line: the lines break at the spaces
        QTest::newRow("long words on a wide page")
            << (word.repeated(150) + QLatin1Char(' ')).repeated(20) << 0 << qreal(30000);
        QTest::newRow("hyphens, no space") << QStringLiteral("ab-").repeated(2000) << 0 << qreal(200);
        QTest::newRow("ideographs, no space") << QString(3000, QChar(0x4E00)) << 0 << qreal(300);
        QTest::newRow("word after a tab") << QLatin1Char('\t') + word.repeated(300) << 0 << qreal(300);
    }

    void breaksLinesAsQtDoes()
    {
        QFETCH(QString, text);
        QFETCH(int, boldEvery);
        QFETCH(qreal, width);
        QTextDocument doc;
        doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        doc.setDocumentLayout(new platform::DocumentLayout(&doc));
        QTextCursor c(&doc);
        c.insertText(text);
        if (boldEvery > 0) {
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            c.beginEditBlock();
            for (int i = boldEvery; i < text.size(); i += 2 * boldEvery) {
                c.setPosition(i);
                c.setPosition(std::min<int>(i + boldEvery, text.size()), QTextCursor::KeepAnchor);
                c.mergeCharFormat(bold);
            }
            c.endEditBlock();
        }
        doc.setPageSize(QSizeF(width, -1));
        QScopedPointer<QTextDocument> theirs(doc.clone());
        theirs->setPageSize(QSizeF(width, -1));
        theirs->setDefaultFont(doc.defaultFont());
        QVERIFY(!qobject_cast<platform::DocumentLayout *>(theirs->documentLayout()));
        theirs->documentLayout()->blockBoundingRect(theirs->firstBlock());
        doc.documentLayout()->blockBoundingRect(doc.firstBlock());
        const QList<int> ours = lineStarts(doc.firstBlock());
        QVERIFY(ours.size() > 2);
        QCOMPARE(ours, lineStarts(theirs->firstBlock()));
    }

    // Qt announces a new page size, default font, text option, indent width
    // or document margin as a change of the whole content: the blocks are laid
    // out again only where one of them is really new.
    void relaysOutOnlyWhatChanged_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("relaid");
        QTest::newRow("same page size") << 0 << false;
        QTest::newRow("same default font") << 1 << false;
        QTest::newRow("same text option") << 2 << false;
        QTest::newRow("other page size") << 3 << true;
        QTest::newRow("other default font") << 4 << true;
        QTest::newRow("other tab stops") << 5 << true;
        QTest::newRow("other indent width") << 6 << true;
        QTest::newRow("other document margin") << 7 << true;
    }

    void relaysOutOnlyWhatChanged()
    {
        QFETCH(int, change);
        QFETCH(bool, relaid);
        QTextDocument doc;
        doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        doc.setDocumentLayout(new platform::DocumentLayout(&doc));
        QTextCursor(&doc).insertText(words.repeated(10));
        doc.setPageSize(QSizeF(300, -1));
        const QRectF before = doc.documentLayout()->blockBoundingRect(doc.firstBlock());
        mark(doc.firstBlock());
        QTextOption option = doc.defaultTextOption();
        switch (change) {
        case 0: doc.setPageSize(QSizeF(300, -1)); break;
        case 1: doc.setDefaultFont(doc.defaultFont()); break;
        case 2: doc.setDefaultTextOption(option); break;
        case 3: doc.setPageSize(QSizeF(200, -1)); break;
        case 4: doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 14)); break;
        case 5: option.setTabStopDistance(option.tabStopDistance() + 8); doc.setDefaultTextOption(option); break;
        case 6: doc.setIndentWidth(doc.indentWidth() + 10); break;
        case 7: doc.setDocumentMargin(doc.documentMargin() + 10); break;
        }
        const QRectF after = doc.documentLayout()->blockBoundingRect(doc.firstBlock());
        QCOMPARE(!marked(doc.firstBlock()), relaid);
        if (!relaid) {
            QCOMPARE(after.top(), before.top());
            QCOMPARE(after.height(), before.height());
        }
        compareWithQt(doc, doc.pageSize().width());
    }

    // Held, a block is measured from its estimate and nothing is laid out in
    // the background; let go, the heights converge.
    void holdsLayoutWhileHeld()
    {
        QTextDocument doc;
        doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        auto *layout = new platform::DocumentLayout(&doc);
        doc.setDocumentLayout(layout);
        QTextCursor c(&doc);
        QTextCharFormat big;
        big.setFontPointSize(20);
        for (int i = 0; i < 20; ++i)
            c.insertText(words.repeated(3) + QLatin1Char('\n'), big);
        layout->setHeld(true);
        doc.setPageSize(QSizeF(300, -1));
        const qreal estimated = layout->documentSize().height();
        const QRectF rect = layout->blockBoundingRect(doc.findBlockByNumber(5));
        QVERIFY(doc.findBlockByNumber(5).layout()->lineCount() <= 1);   // as typed, without a width
        QVERIFY(rect.height() > 0);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(layout->documentSize().height(), estimated);
        layout->setHeld(false);
        QTRY_VERIFY(layout->documentSize().height() != estimated);
        compareWithQt(doc, 300);
    }

    // A document of one long paragraph opened in the editor is laid out at
    // the width it is shown at (the scroll bar shown first), and not again.
    void opensALongParagraphAtItsWidth()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(words.repeated(400).toUtf8());
        file.close();
        platform::RichEdit editor;
        editor.resize(400, 300);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QVERIFY(editor.loadFromFile(path));
        const QTextBlock block = editor.document()->firstBlock();
        QVERIFY(block.layout()->lineCount() > 1);
        QVERIFY(editor.verticalScrollBar()->isVisible());
        mark(block);
        editor.repaint();
        QCoreApplication::processEvents();
        QVERIFY(marked(block));
        QCOMPARE(qRound(block.layout()->lineAt(1).width()), qRound(editor.document()->pageSize().width()
                                                                 - 2 * editor.document()->documentMargin()));
        compareWithQt(*editor.document(), editor.document()->pageSize().width());
    }

    // Typing, Enter (a paragraph more), Backspace at a paragraph's start (a
    // paragraph less) and a multi-paragraph deletion: the blocks after the
    // edit move by what it changed.
    void followsEditsThatAddAndRemoveParagraphs()
    {
        platform::RichEdit editor;
        editor.resize(400, 300);
        editor.show();
        QTextDocument &doc = *editor.document();
        fill(doc);
        QVERIFY(qobject_cast<platform::DocumentLayout *>(doc.documentLayout()));
        const qreal width = doc.pageSize().width();
        QVERIFY(width > 0);

        QTextCursor c(doc.findBlockByNumber(2));
        c.movePosition(QTextCursor::NextWord);
        editor.setTextCursor(c);
        QTest::keyClick(editor.viewport(), Qt::Key_Return);
        for (int i = 0; i < 40; ++i)
            QTest::sendKeyEvent(QTest::Click, &editor, Qt::Key_unknown, QStringLiteral("ж"), Qt::NoModifier);
        compareWithQt(doc, width);

        c = QTextCursor(doc.findBlockByNumber(5));
        editor.setTextCursor(c);
        QTest::keyClick(&editor, Qt::Key_Backspace);
        compareWithQt(doc, width);

        c = QTextCursor(doc.findBlockByNumber(1));
        c.setPosition(doc.findBlockByNumber(4).position() + 3, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        compareWithQt(doc, width);

        editor.undo();
        editor.undo();
        compareWithQt(doc, width);
    }

    // An edit above the blocks the background pass has reached: the pass
    // goes on from the same block, none is left with its estimated height.
    void editsWhileTheHeightsConverge()
    {
        platform::RichEdit editor;
        editor.resize(400, 300);
        editor.show();
        QTextDocument &doc = *editor.document();
        QTextCursor c(&doc);
        QTextCharFormat big;
        big.setFontPointSize(18);
        c.beginEditBlock();
        for (int i = 0; i < 20000; ++i)
            c.insertText(QString::number(i) + QLatin1Char('\n'), big);
        c.endEditBlock();
        QCoreApplication::processEvents();   // one background step, far from the end
        c.setPosition(doc.findBlockByNumber(20).position());
        c.deletePreviousChar();   // a paragraph less
        compareWithQt(doc, doc.pageSize().width());
    }

    // The caret's rectangle hit again gives the caret's position, for every
    // position; Down from the start walks every line to the end.
    void hitTestFindsEveryPosition()
    {
        platform::RichEdit editor;
        editor.resize(300, 2000);
        editor.show();
        fill(*editor.document());
        QTextDocument &doc = *editor.document();
        for (int pos = 0; pos < doc.characterCount() - 1; ++pos) {
            QTextCursor c(&doc);
            c.setPosition(pos);
            const QRect r = editor.cursorRect(c);
            const int hit = editor.cursorForPosition(QPoint(r.left(), r.center().y())).position();
            if (hit != pos)
                QFAIL(qPrintable(QStringLiteral("position %1 hit as %2").arg(pos).arg(hit)));
        }
        QTextCursor c(&doc);
        int lines = 0;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            lines += b.layout()->lineCount();
        editor.setTextCursor(c);
        int previous = -1;
        for (int i = 1; i < lines; ++i) {
            QTest::keyClick(&editor, Qt::Key_Down);
            QVERIFY(editor.textCursor().position() > previous);
            previous = editor.textCursor().position();
        }
        QCOMPARE(editor.textCursor().block(), doc.lastBlock());
    }

    // Word wrap off: one line per paragraph and a horizontal range; on
    // again: wrapped at the width, the vertical range covering the text.
    void wordWrapSetsTheScrollRanges()
    {
        platform::RichEdit editor;
        editor.resize(300, 200);
        editor.show();
        QTextCursor c(editor.document());
        for (int i = 0; i < 30; ++i)
            c.insertText(words.repeated(3) + QLatin1Char('\n'));
        auto *layout = qobject_cast<platform::DocumentLayout *>(editor.document()->documentLayout());
        QVERIFY(layout);

        platform::setWordWrap(&editor, false);
        layout->layoutAll();
        QCoreApplication::processEvents();
        QCOMPARE(editor.document()->firstBlock().layout()->lineCount(), 1);
        QVERIFY(editor.horizontalScrollBar()->maximum() > 0);
        QCOMPARE(editor.horizontalScrollBar()->maximum(),
                 qCeil(layout->documentSize().width()) - editor.viewport()->width());

        platform::setWordWrap(&editor, true);
        layout->layoutAll();
        QCoreApplication::processEvents();
        QVERIFY(editor.document()->firstBlock().layout()->lineCount() > 1);
        QCOMPARE(editor.horizontalScrollBar()->maximum(), 0);
        QCOMPARE(editor.verticalScrollBar()->maximum(),
                 qCeil(layout->documentSize().height()) - editor.viewport()->height());
    }

    // Paragraphs whose height was only estimated get their real one while
    // the view shows the middle of the document: the text in view stays.
    void viewStaysWhileHeightsConverge()
    {
        platform::RichEdit editor;
        editor.resize(300, 200);
        editor.show();
        QTextCursor c(editor.document());
        QTextCharFormat big;
        big.setFontPointSize(24);
        c.beginEditBlock();   // one change, as a load is
        for (int i = 0; i < 300; ++i)
            c.insertText(QString::number(i) + QLatin1Char(' ') + words + QLatin1Char('\n'), big);
        c.endEditBlock();
        auto *layout = qobject_cast<platform::DocumentLayout *>(editor.document()->documentLayout());
        QVERIFY(layout);
        const QTextBlock target = editor.document()->findBlockByNumber(200);
        editor.verticalScrollBar()->setValue(qRound(layout->blockBoundingRect(target).top()) + 10);
        QCOMPARE(editor.cursorForPosition(QPoint(5, 5)).block(), target);
        layout->layoutAll();
        QCoreApplication::processEvents();
        QCOMPARE(editor.cursorForPosition(QPoint(5, 5)).block(), target);
        QCOMPARE(editor.verticalScrollBar()->maximum(),
                 qCeil(layout->documentSize().height()) - editor.viewport()->height());
    }

    // A first line a file starts out in the page's margin (a first-line
    // indent beyond the left one) starts at the window's edge, none of it
    // cut off; the lines after it keep their indent, and so does the file.
    void firstLineIntoTheMarginStartsAtTheEdge()
    {
        QTextDocument doc;
        QVERIFY(rtf::read(QByteArray("{\\rtf1\\pard\\li360\\fi-720 ") + words.repeated(6).toUtf8() + "\\par}", doc));
        doc.setDocumentLayout(new platform::DocumentLayout(&doc));
        doc.setPageSize(QSizeF(300, -1));
        doc.documentLayout()->blockBoundingRect(doc.begin());   // laid out
        const QTextLayout *layout = doc.begin().layout();
        QVERIFY(layout->lineCount() > 2);
        QCOMPARE(layout->lineAt(0).x(), 0.0);
        QCOMPARE(layout->lineAt(1).x(), 360 / rtf::TwipsPerUnit);
        QVERIFY(rtf::write(doc).contains("\\li360\\fi-720"));
    }

    // Hidden text, a bookmark and a page number read from a file are one object
    // character each, in our layout as in Qt's: hidden text and a bookmark take no room, a
    // page number (1 where the editor has no pages) the room of a digit
    // (within a pixel: the text is shaped as two items around it).
    void objectTakesItsRoom_data()
    {
        QTest::addColumn<QString>("text");   // without the object
        QTest::addColumn<int>("from");       // the part of it the object stands in for
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("objectType");
        QTest::newRow("hidden text takes no room") << QStringLiteral("ab") << 1 << 1 << int(rtf::HiddenObject);
        QTest::newRow("a page number a digit's") << QStringLiteral("a0b") << 1 << 2 << int(rtf::PageNumberObject);
        QTest::newRow("a bookmark takes no room") << QStringLiteral("ab") << 1 << 1 << int(rtf::MarkObject);
    }

    void objectTakesItsRoom()
    {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, objectType);
        platform::RichEdit editor;
        editor.resize(400, 200);
        editor.show();
        QTextDocument *doc = editor.document();
        QTextCursor c(doc);
        c.insertText(text);
        c.setPosition(int(text.size()));
        const int end = editor.cursorRect(c).left();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        QTextCharFormat object;
        object.setObjectType(objectType);
        if (objectType == rtf::HiddenObject)
            object.setProperty(rtf::HiddenTextProperty, QStringLiteral("hidden ").repeated(20));
        c.insertText(QString(QChar::ObjectReplacementCharacter), object);
        const int after = int(text.size()) - (to - from) + 1;
        QVERIFY(qobject_cast<platform::DocumentLayout *>(doc->documentLayout()));
        c.setPosition(after);
        QVERIFY2(qAbs(editor.cursorRect(c).left() - end) <= 1, qPrintable(QString::number(editor.cursorRect(c).left())));
        c.insertTable(1, 1);   // Qt's layout from here
        QTRY_VERIFY(!qobject_cast<platform::DocumentLayout *>(doc->documentLayout()));
        c.setPosition(after);
        QVERIFY2(qAbs(editor.cursorRect(c).left() - end) <= 1, qPrintable(QString::number(editor.cursorRect(c).left())));
    }

    // Tables are Qt's: a document that gets one, by loading or by editing,
    // changes to Qt's layout, and back once it has none.
    void tablesAreLaidOutByQt()
    {
        platform::RichEdit editor;
        editor.resize(300, 200);
        editor.show();
        QTextDocument *doc = editor.document();
        QTextCursor c(doc);
        c.insertText(QStringLiteral("до таблицы"));
        c.insertTable(2, 2);
        QTRY_VERIFY(!qobject_cast<platform::DocumentLayout *>(doc->documentLayout()));
        QVERIFY(doc->documentLayout());
        QTest::sendKeyEvent(QTest::Click, &editor, Qt::Key_unknown, QStringLiteral("ж"), Qt::NoModifier);
        doc->clear();
        platform::installEditorLayout(&editor);
        QVERIFY(qobject_cast<platform::DocumentLayout *>(doc->documentLayout()));
    }
};

QTEST_MAIN(TestDocumentLayout)
#include "tst_platformdocumentlayout.moc"
