// The safe document: a picture whose name points at a file is never read
// from it, however the picture got in (a short edit, a whole document at
// once), and a picture the document holds data for keeps it.
#include <QtTest>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextImageFormat>

#include "rtf/safedocument.h"

namespace {

bool hasColour(const QImage &image, QColor colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// The document as Qt's own layout draws it, which loads a picture from the
// file it is named after where the document has no data for the name.
QImage drawn(QTextDocument &doc)
{
    doc.setTextWidth(400);
    QImage image(doc.size().toSize().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    doc.drawContents(&painter);
    return image;
}

} // namespace

class TstRtfSafeDocument : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString previousFolder;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QImage blue(8, 8, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        QVERIFY(blue.save(dir.filePath(QStringLiteral("absolute.png"))));
        QVERIFY(blue.save(dir.filePath(QStringLiteral("relative.png"))));
        previousFolder = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }

    void cleanupTestCase() { QDir::setCurrent(previousFolder); }

    void picturesNamedAfterFiles_data()
    {
        QTest::addColumn<bool>("wholeDocument");
        QTest::newRow("inserted into a short document") << false;
        // Longer than the document has formats: covered through the formats.
        QTest::newRow("a whole document at once") << true;
    }

    void picturesNamedAfterFiles()
    {
        QFETCH(bool, wholeDocument);
        const QString absolute = dir.filePath(QStringLiteral("absolute.png"));
        rtf::SafeDocument doc;
        if (wholeDocument) {
            const QString text = QStringLiteral("word ").repeated(2000);
            doc.setHtml(QStringLiteral("<p>%1<img src=\"%2\">%1<img src=\"relative.png\"></p>").arg(text, absolute));
        } else {
            QTextCursor cursor(&doc);
            cursor.insertText(QStringLiteral("a"));
            cursor.insertImage(absolute);
            cursor.insertText(QStringLiteral("b"));
            cursor.insertImage(QStringLiteral("relative.png"));
        }
        QVERIFY(doc.toPlainText().contains(QChar::ObjectReplacementCharacter));
        QVERIFY(!hasColour(drawn(doc), Qt::blue));
        for (const QString &name : {absolute, QStringLiteral("relative.png")}) {
            const QImage data = qvariant_cast<QImage>(doc.resource(QTextDocument::ImageResource, QUrl(name)));
            QVERIFY2(!data.isNull(), qPrintable(name));
            QVERIFY(data.pixelColor(0, 0) != QColor(Qt::blue));
        }
    }

    void pictureWithDataKeepsIt_data() { picturesNamedAfterFiles_data(); }

    void pictureWithDataKeepsIt()
    {
        QFETCH(bool, wholeDocument);
        rtf::SafeDocument doc;
        QImage red(8, 8, QImage::Format_RGB32);
        red.fill(Qt::red);
        doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("relative.png")), red);
        QTextCursor cursor(&doc);
        if (wholeDocument) {
            cursor.insertHtml(QStringLiteral("<p>%1<img src=\"relative.png\"></p>")
                                  .arg(QStringLiteral("word ").repeated(2000)));
        } else {
            cursor.insertImage(QStringLiteral("relative.png"));
        }
        const QImage image = drawn(doc);
        QVERIFY(hasColour(image, Qt::red));
        QVERIFY(!hasColour(image, Qt::blue));
    }
};

QTEST_MAIN(TstRtfSafeDocument)
#include "tst_rtfsafedocument.moc"
