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
    void binary_data();
    void binary();
    void replacesContentAndClearsHistory();
    void longText_data();
    void longText();
    void progressAndCancel_data();
    void progressAndCancel();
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

void TstRtfPlainText::binary_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("binary");
    QTest::newRow("text") << QByteArray("plain text\r\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("windows-1251") << QByteArray("\xcf\xf0\xe8") << false;
    QTest::newRow("word document") << QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1\0\0", 10) << true;
    QTest::newRow("one NUL at the end") << QByteArray("text\0", 5) << true;
    QTest::newRow("utf-16 LE with BOM") << QByteArray("\xff\xfe\x41\x00", 4) << false;
    QTest::newRow("utf-16 BE with BOM") << QByteArray("\xfe\xff\x00\x41", 4) << false;
    QTest::newRow("utf-16 without BOM") << QByteArray("\x41\x00\x42\x00", 4) << true;
    QTest::newRow("rtf with a NUL") << QByteArray("{\\rtf1 a\0}", 10) << false;
}

// What reads as text but no text file holds: a Save of that reading must
// not go back over the file.
void TstRtfPlainText::binary()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, binary);
    QCOMPARE(rtf::isBinary(bytes), binary);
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

// A long text is read a piece at a time: a character, a surrogate pair or a
// CR LF that falls across the end of a piece reads as anywhere else. Every
// shift of the text against the pieces occurs somewhere in a few hundred
// kilobytes of a pattern of odd length; a lead-in of 0-3 bytes moves it
// further.
void TstRtfPlainText::longText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    const QString pattern = QStringLiteral(u"Жж 😀 a\r\nб\rв\n\r\nгд ");
    const QString cyrillic = QStringLiteral(u"Жж a\r\nб\rв\n\r\nгд ");
    auto expected = [](const QString &lead, const QString &unit, int times) {
        QString text = lead + unit.repeated(times);
        return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    };
    for (int lead = 0; lead < 4; ++lead) {
        const QString leadIn(lead, QLatin1Char('x'));
        const QString text = leadIn + pattern.repeated(8000);
        QTest::addRow("utf-8, lead-in %d", lead) << text.toUtf8() << expected(leadIn, pattern, 8000);
        QTest::addRow("utf-8 BOM, lead-in %d", lead)
            << QByteArray("\xEF\xBB\xBF" + text.toUtf8()) << expected(leadIn, pattern, 8000);
        QStringEncoder le(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        QTest::addRow("utf-16 LE, lead-in %d", lead) << QByteArray(le.encode(text)) << expected(leadIn, pattern, 8000);
        QStringEncoder be(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
        QTest::addRow("utf-16 BE, lead-in %d", lead) << QByteArray(be.encode(text)) << expected(leadIn, pattern, 8000);
        QStringEncoder cp1251("windows-1251");
        QTest::addRow("windows-1251, lead-in %d", lead)
            << QByteArray(cp1251.encode(leadIn + cyrillic.repeated(14000))) << expected(leadIn, cyrillic, 14000);
    }
    // Broken input stays broken the same way: a lone surrogate at the very end
    // of a long UTF-16 text, a truncated sequence at the end of BOM'd UTF-8.
    QStringEncoder le(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QTest::newRow("utf-16, lone high surrogate last")
        << QByteArray(le.encode(pattern.repeated(8000) + QChar(0xD83D)))
        << expected(QString(), pattern, 8000) + QChar(QChar::ReplacementCharacter);
    QTest::newRow("utf-8 BOM, truncated last")
        << QByteArray("\xEF\xBB\xBF" + pattern.repeated(8000).toUtf8() + "\xD0")
        << expected(QString(), pattern, 8000) + QChar(QChar::ReplacementCharacter);
}

void TstRtfPlainText::longText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QVERIFY(bytes.size() > 3 * 65536);
    QTextDocument doc;
    QVERIFY(bool(rtf::read(bytes, doc)));
    QCOMPARE(doc.toPlainText(), expected);
}

namespace {

// Records the progress reports of a read, and cancels at report `cancelAt`.
struct Reports {
    QList<qsizetype> done;
    qsizetype total = -1;
    int cancelAt = -1;

    rtf::ReadOptions options()
    {
        return {[](qsizetype done, qsizetype total, void *context) {
                    auto *self = static_cast<Reports *>(context);
                    self->done << done;
                    self->total = total;
                    return self->done.size() != self->cancelAt;
                },
                this};
    }
};

} // namespace

// A long text reports its progress as it is read, from nothing read (while
// UTF-8 is being recognised) to nearly all, and cancelling stops it with the
// text read so far; a short one reports nothing.
void TstRtfPlainText::progressAndCancel_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("checksUtf8");

    const QString line = QStringLiteral(u"Строка текста, довольно длинная, чтобы файл был большим.\n");
    QTest::newRow("utf-8") << line.repeated(20000).toUtf8() << true;
    QStringEncoder cp1251("windows-1251");
    QTest::newRow("windows-1251") << QByteArray(cp1251.encode(line.repeated(20000))) << false;
    QStringEncoder le(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QTest::newRow("utf-16") << QByteArray(le.encode(line.repeated(20000))) << false;
}

void TstRtfPlainText::progressAndCancel()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, checksUtf8);

    Reports all;
    QTextDocument doc;
    QVERIFY(bool(rtf::readPlainText(bytes, doc, all.options())));
    QCOMPARE(doc.blockCount(), 20001);
    QCOMPARE(all.total, bytes.size());
    QVERIFY(all.done.size() > 10);
    QVERIFY(std::is_sorted(all.done.begin(), all.done.end()));
    QVERIFY(all.done.last() < bytes.size());
    QVERIFY(all.done.last() > bytes.size() / 2);
    QCOMPARE(all.done.first() == 0, checksUtf8);

    // The engine's one entry for any file reports the same.
    Reports viaRead;
    QTextDocument again;
    QVERIFY(bool(rtf::read(bytes, again, viaRead.options())));
    QCOMPARE(viaRead.done, all.done);

    // Cancelled while checking the encoding, and halfway through the text.
    for (const int at : {1, int(all.done.size() / 2)}) {
        Reports cancel;
        cancel.cancelAt = at;
        QTextDocument partial;
        const rtf::Result result = rtf::readPlainText(bytes, partial, cancel.options());
        QCOMPARE(result.status, rtf::Status::Cancelled);
        QCOMPARE(cancel.done.size(), at);
        QCOMPARE(result.offset, cancel.done.last());
        QVERIFY(partial.blockCount() < 20001);
        QVERIFY(!partial.isModified());
        QVERIFY(!partial.isUndoAvailable());
    }

    Reports none;
    QVERIFY(bool(rtf::readPlainText("short\ntext", doc, none.options())));
    QVERIFY(none.done.isEmpty());
}

QTEST_MAIN(TstRtfPlainText)
#include "tst_rtfplaintext.moc"
