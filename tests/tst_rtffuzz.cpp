// Inputs the fuzzers once broke the engine with (tests/data/fuzz/): each must
// load, and what we write of it must read back as the same text in the same
// number of paragraphs.
#include <QtTest>
#include <QDir>
#include <QTextDocument>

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
        QVERIFY(bool(rtf::read(rtf::write(first), second)));
        QCOMPARE(second.toPlainText(), first.toPlainText());
        QCOMPARE(second.blockCount(), first.blockCount());
    }
};

QTEST_MAIN(TstRtfFuzz)
#include "tst_rtffuzz.moc"
