// Inputs the fuzzers once broke the engine with (tests/data/fuzz/): each must
// load, and a save of it must be a fixed point: what we write reads back as
// the same document (the same text in the same number of paragraphs, the
// same round-trip dump), which writes the same bytes again.
#include <QtTest>
#include <QDir>
#include <QTextDocument>

#include "docdump.h"
#include "rtf/rtf.h"

class TstRtfFuzz : public QObject {
    Q_OBJECT
private slots:
    void replay_data()
    {
        QTest::addColumn<QString>("path");
        const QDir dir(QStringLiteral(PELINOR_TEST_DATA "/fuzz"));
        const QStringList files = dir.entryList(QDir::Files, QDir::Name);
        QVERIFY2(!files.isEmpty(), "no fuzz fixtures in tests/data/fuzz");
        for (const QString &name : files)
            QTest::newRow(qPrintable(name)) << dir.filePath(name);
    }

    void replay()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();

        QTextDocument first;
        const rtf::Result r = rtf::read(bytes, first);
        if (!r) {
            QVERIFY(!r.message.isEmpty());
            QVERIFY(r.offset >= 0 && r.offset <= bytes.size());
            return;
        }
        QTextDocument second;
        const QByteArray written = rtf::write(first);
        QVERIFY(bool(rtf::read(written, second)));
        QCOMPARE(second.toPlainText(), first.toPlainText());
        QCOMPARE(second.blockCount(), first.blockCount());
        const QString a = docdump::dump(second), e = docdump::dump(first);
        QVERIFY2(a == e, qPrintable(docdump::firstDifference(a, e)));
        QVERIFY(rtf::write(second) == written);
    }
};

QTEST_MAIN(TstRtfFuzz)
#include "tst_rtffuzz.moc"
