// Plain-text import: the encoding (BOMs, strict UTF-8, else Windows-1251)
// and line ends (CR, LF, CR LF each end one paragraph).
#include <QtTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "rtf/rtf.h"

namespace {

QStringList paragraphs(const QTextDocument &doc)
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        out << b.text();
    return out;
}

} // namespace

class TstRtfPlainText : public QObject {
    Q_OBJECT
private slots:
    void decoding_data();
    void decoding();
    void lineEnds_data();
    void lineEnds();
    void notRtfAfterAll();
    void replacesContentAndClearsHistory();
};

void TstRtfPlainText::decoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("ascii") << QByteArray("plain") << QStringLiteral("plain");
    QTest::newRow("utf-8") << QByteArray("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82") << QStringLiteral(u"Привет");
    QTest::newRow("utf-8 four bytes") << QByteArray("a\xf0\x9f\x98\x80") << QString(QStringLiteral("a") + QString::fromUcs4(U"\U0001F600"));
    QTest::newRow("utf-8 BOM") << QByteArray("\xef\xbb\xbf\xd0\xaf") << QStringLiteral(u"Я");
    QTest::newRow("utf-16 LE BOM") << QByteArray("\xff\xfe\x2f\x04\x41\x00", 6) << QStringLiteral(u"ЯA");
    QTest::newRow("utf-16 BE BOM") << QByteArray("\xfe\xff\x04\x2f\x00\x41", 6) << QStringLiteral(u"ЯA");
    QTest::newRow("windows-1251") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2") << QStringLiteral(u"Привет");
    // One stray byte makes the whole file Windows-1251.
    QTest::newRow("mostly utf-8") << QByteArray("\xd0\xaf \xff") << QStringLiteral(u"РЇ я");
    QTest::newRow("overlong utf-8") << QByteArray("\xc0\xaf") << QStringLiteral(u"АЇ");
    QTest::newRow("utf-8 surrogate") << QByteArray("\xed\xa0\x80") << QStringLiteral(u"н\u00A0Ђ");
    QTest::newRow("truncated utf-8") << QByteArray("ok\xd0") << QStringLiteral(u"okР");
    QTest::newRow("NUL bytes") << QByteArray("a\0b", 3) << QStringLiteral("ab");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TstRtfPlainText::decoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QTextDocument doc;
    QVERIFY(bool(rtf::read(bytes, doc)));
    QCOMPARE(paragraphs(doc).join(QLatin1Char('\n')), expected);
}

void TstRtfPlainText::lineEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("LF") << QByteArray("a\nb") << QStringList{"a", "b"};
    QTest::newRow("CR") << QByteArray("a\rb") << QStringList{"a", "b"};
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    QTest::newRow("LF CR is two") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QStringList{"a", "", "b"};
    QTest::newRow("trailing line end") << QByteArray("a\r\n") << QStringList{"a", ""};
    QTest::newRow("utf-16 CR LF") << QByteArray("\xff\xfe" "a\0\r\0\n\0b\0", 10) << QStringList{"a", "b"};
    QTest::newRow("tab kept") << QByteArray("a\tb") << QStringList{"a\tb"};
}

void TstRtfPlainText::lineEnds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QTextDocument doc;
    QVERIFY(bool(rtf::readPlainText(bytes, doc)));
    QCOMPARE(paragraphs(doc), expected);
}

void TstRtfPlainText::notRtfAfterAll()
{
    // "{\rtf" followed by more letters is no RTF header: the bytes are text.
    QTextDocument doc;
    QVERIFY(bool(rtf::read("{\\rtfx is text}", doc)));
    QCOMPARE(doc.toPlainText(), QStringLiteral("{\\rtfx is text}"));
    QVERIFY(!rtf::isRtf(" {\\rtf1}"));
    QVERIFY(rtf::isRtf("{\\rtf1}"));
}

void TstRtfPlainText::replacesContentAndClearsHistory()
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("old\nlines"));
    doc.setModified(true);
    QVERIFY(bool(rtf::readPlainText("new", doc)));
    QCOMPARE(paragraphs(doc), QStringList{"new"});
    QVERIFY(!doc.isModified());
    QVERIFY(!doc.isUndoAvailable());
    QVERIFY(doc.isUndoRedoEnabled());
}

QTEST_MAIN(TstRtfPlainText)
#include "tst_rtfplaintext.moc"
