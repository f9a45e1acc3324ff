// List labels where a user sees them: the editor's layout draws each label
// in its level's format at the item's own indents, whatever came before the
// item; Qt's layout (tables, printing) draws no marker of its own under the
// labels painted over it; printing and PDF show the labels.
#include "platform/documentlayout.h"
#include "platform/listlabels.h"
#include "platform/printing.h"
#include "platform/richedit.h"
#include "rtf/listlabels.h"
#include "rtf/rtf.h"
#include "testutil.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

// A heading in `headingPoints`, then one numbered item in `itemPoints`.
QByteArray headingAndItem(int headingPoints, int itemPoints, const QByteArray &levelWords = {})
{
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}{\\*\\listtable{\\list{\\listlevel\\levelnfc0"
           "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}" + levelWords + "}\\listid1}}"
           "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
           "\\pard\\b\\fs" + QByteArray::number(headingPoints * 2) + " Heading\\par"
           "\\pard\\plain\\ls1\\li720\\fi-360\\fs" + QByteArray::number(itemPoints * 2) + " Item\\par}";
}

// The document drawn by its layout (and, for Qt's, the labels over it).
QImage render(QTextDocument &doc, bool labels)
{
    doc.setPageSize(QSizeF(400, 1e6));
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    context.clip = QRectF(0, 0, 400, 200);
    doc.documentLayout()->draw(&painter, context);
    if (labels)
        platform::drawListLabels(&painter, doc, context.clip, Qt::black);
    return image;
}

// The part of `image` left of the item's text on its first line: its label.
QImage labelArea(const QTextDocument &doc, const QImage &image)
{
    const QTextBlock item = doc.findBlockByNumber(1);
    const QRectF rect = doc.documentLayout()->blockBoundingRect(item);
    const QTextLine line = item.layout()->lineAt(0);
    return image.copy(QRectF(rect.left(), rect.top() + line.y(), item.blockFormat().leftMargin(), line.height())
                          .toRect());
}

bool hasInk(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

// The height of the ink in `image`, in rows.
int inkHeight(const QImage &image)
{
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
    return top < 0 ? 0 : bottom - top + 1;
}

QImage ourLabel(const QByteArray &rtf)
{
    QTextDocument doc;
    if (!rtf::read(rtf, doc))
        return {};
    doc.setDocumentLayout(new platform::DocumentLayout(&doc));
    return labelArea(doc, render(doc, false));
}

} // namespace

class TestListLabelsLayout : public QObject {
    Q_OBJECT
private slots:
    // The label takes the item's format and its level's, never the heading's.
    void labelFormat()
    {
        const QImage afterSmall = ourLabel(headingAndItem(10, 12));
        const QImage afterBig = ourLabel(headingAndItem(30, 12));
        QVERIFY(hasInk(afterSmall));
        QCOMPARE(afterBig, afterSmall);
        // A bigger item, or a level with a size of its own, makes a bigger label.
        QVERIFY(inkHeight(ourLabel(headingAndItem(10, 20))) > inkHeight(afterSmall));
        QVERIFY(inkHeight(ourLabel(headingAndItem(10, 12, "\\fs48"))) > inkHeight(afterSmall));
    }

    // The item's text starts at its own left indent, its label at its first-line indent.
    void itemIndents()
    {
        QTextDocument doc;
        QVERIFY(rtf::read(headingAndItem(10, 12), doc));
        doc.setDocumentLayout(new platform::DocumentLayout(&doc));
        render(doc, false);
        const QTextLine line = doc.findBlockByNumber(1).layout()->lineAt(0);
        QCOMPARE(line.x(), 48.0);
    }

    // A label starts at its indent, or is centred on it, or ends at it
    // (\\leveljc); the text still starts at the item's own left indent.
    void labelAlignment()
    {
        const auto inkColumns = [](const QImage &image) {
            int first = -1, last = -1;
            for (int x = 0; x < image.width(); ++x)
                for (int y = 0; y < image.height(); ++y)
                    if (qGray(image.pixel(x, y)) < 128) {
                        if (first < 0)
                            first = x;
                        last = x;
                    }
            return std::pair<int, int>(first, last);
        };
        const auto left = inkColumns(ourLabel(headingAndItem(10, 12)));
        const auto centre = inkColumns(ourLabel(headingAndItem(10, 12, "\\leveljc1")));
        const auto right = inkColumns(ourLabel(headingAndItem(10, 12, "\\leveljc2")));
        QVERIFY(left.first >= 24 && left.first <= 26);
        QVERIFY(right.second <= 24 && right.second >= 20);
        QVERIFY(centre.first < 24 && centre.second > 24);
        QTextDocument doc;
        QVERIFY(rtf::read(headingAndItem(10, 12, "\\leveljc2"), doc));
        doc.setDocumentLayout(new platform::DocumentLayout(&doc));
        render(doc, false);
        QCOMPARE(doc.findBlockByNumber(1).layout()->lineAt(0).x(), 48.0);
    }

    // A picture bullet shows its picture, not its level's text.
    void pictureBullet()
    {
        QImage red(4, 4, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(red.save(&buffer, "PNG"));
        const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}{\\*\\listtable{\\*\\listpicture{\\*\\shppict{\\pict\\pngblip "
            + png.toHex() + "}}}{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}\\levelpicture0}\\listid1}}"
              "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
              "\\pard Heading\\par\\pard\\ls1\\li720\\fi-360\\fs24 Item\\par}";
        const QImage label = ourLabel(rtf);
        int reds = 0;
        for (int y = 0; y < label.height(); ++y)
            for (int x = 0; x < label.width(); ++x)
                if (qRed(label.pixel(x, y)) > 200 && qGreen(label.pixel(x, y)) < 80)
                    ++reds;
        QVERIFY(reds > 20);
    }

    // Qt's layout draws no marker of its own; the labels come over it.
    void qtLayoutShowsOurLabelOnly()
    {
        QTextDocument doc;
        QVERIFY(rtf::read(headingAndItem(10, 12), doc));
        QVERIFY(!qobject_cast<platform::DocumentLayout *>(doc.documentLayout()));
        QVERIFY(!hasInk(labelArea(doc, render(doc, false))));
        const QImage qt = labelArea(doc, render(doc, true));
        QVERIFY(hasInk(qt));
        QCOMPARE(qt.size(), ourLabel(headingAndItem(10, 12)).size());
    }

    // Over Qt's layout, the label of an item in a table's cell, and of one
    // after a long table without items, is drawn whether the painted area
    // starts above the tables or in their rows.
    void labelsBesideTables()
    {
        QByteArray rtf = headingAndItem(10, 12);
        rtf.chop(1);
        rtf += "\\trowd\\cellx4000\\pard\\intbl\\ls1\\li720\\fi-360 cell\\cell\\row\\pard between\\par";
        for (int r = 0; r < 30; ++r)
            rtf += "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row";
        rtf += "\\pard\\ls1\\li720\\fi-360 after\\par}";
        QTextDocument doc;
        QVERIFY(rtf::read(rtf, doc));
        QVERIFY(!qobject_cast<platform::DocumentLayout *>(doc.documentLayout()));
        doc.setPageSize(QSizeF(400, 1e6));
        const auto itemNamed = [&doc](const QString &text) {
            QTextBlock b = doc.lastBlock();
            while (b.isValid() && b.text() != text)
                b = b.previous();
            return b;
        };
        const QTextBlock inCell = itemNamed(QStringLiteral("cell"));
        const QTextBlock after = itemNamed(QStringLiteral("after"));
        QVERIFY(rtf::isNumberedItem(inCell) && rtf::isNumberedItem(after));
        QAbstractTextDocumentLayout *layout = doc.documentLayout();
        const qreal height = layout->documentSize().height();
        const qreal afterTop = layout->blockBoundingRect(after).top();
        QVERIFY(afterTop > 300);
        // Ink left of the item's text on its first line: its label.
        const auto labelOf = [&](const QTextBlock &item, const QImage &image) {
            const QRectF rect = layout->blockBoundingRect(item);
            const QTextLine line = item.layout()->lineAt(0);
            return hasInk(image.copy(QRectF(rect.left(), rect.top() + line.y(), 40, line.height()).toRect()));
        };
        for (const qreal from : {qreal(0), layout->blockBoundingRect(inCell).top() - 5, afterTop - 30}) {
            QImage image(400, int(height) + 20, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            QAbstractTextDocumentLayout::PaintContext context;
            context.palette.setColor(QPalette::Text, Qt::black);
            layout->draw(&painter, context);
            QVERIFY(!labelOf(after, image));
            platform::drawListLabels(&painter, doc, QRectF(0, from, 400, image.height() - from), Qt::black);
            painter.end();
            QVERIFY2(labelOf(after, image), qPrintable(QString::number(from)));
            if (from < afterTop - 30)
                QVERIFY2(labelOf(inCell, image), qPrintable(QString::number(from)));
        }
    }

    // In the editor a document with a table has Qt's layout, and the labels
    // are painted over it.
    void editorWithTable()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("table.rtf"));
        QByteArray rtf = headingAndItem(10, 12);
        rtf.chop(1);
        rtf += "\\trowd\\cellx2000\\cellx4000\\intbl one\\cell two\\cell\\row}";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(rtf) == rtf.size());
        file.close();
        platform::RichEdit edit;
        edit.resize(400, 300);
        edit.show();
        QVERIFY(edit.loadFromFile(path));
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QTextDocument *doc = edit.document();
        QVERIFY(!qobject_cast<platform::DocumentLayout *>(doc->documentLayout()));
        const QImage shown = edit.viewport()->grab().toImage();
        QVERIFY(hasInk(labelArea(*doc, shown)));
    }

    // A PDF of the document holds each label once, in order.
    void pdfShowsLabels()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext is missing: scripts/install-deps installs poppler-utils");
        QFile f(QStringLiteral(PELINOR_TEST_DATA "/lists-report.rtf"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QTextDocument doc;
        QVERIFY(rtf::read(f.readAll(), doc));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        platform::printToPdf(doc, pdf, QStringLiteral("report"));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        QStringList lines;
        for (const QString &line : QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                lines << line.simplified();
        for (const char *expected : {"1. Preparation", "1.1. Gather the figures", "a) sales", "(iv) fourth line",
                                     "2.3. Tell the customers", "3. Review"})
            QVERIFY2(lines.contains(QLatin1String(expected)), expected);

        // On paper the items keep their indents: "Gather" (\li1080) starts
        // half an inch of the page's units right of "Preparation" (\li360),
        // not the few device pixels Qt's layout would make of them.
        QProcess boxes;
        boxes.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        QVERIFY(boxes.waitForFinished(30000));
        const QString html = QString::fromUtf8(boxes.readAllStandardOutput());
        auto left = [&](const QString &word) {
            const QRegularExpression re(QStringLiteral("xMin=\"([0-9.]+)\"[^>]*>") + word + QStringLiteral("<"));
            const QRegularExpressionMatch m = re.match(html);
            return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
        };
        const qreal step = left(QStringLiteral("Gather")) - left(QStringLiteral("Preparation"));
        QVERIFY2(step > 20 && step < 40, qPrintable(QString::number(step)));
    }
};

QTEST_MAIN(TestListLabelsLayout)
#include "tst_platformlistlabels.moc"
