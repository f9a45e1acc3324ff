// Every corpus file, read, written and read again, gives the same document.
#include <QtTest>
#include <QDirIterator>
#include <QTextDocument>

#include "docdump.h"
#include "rtf/rtf.h"
#include "testutil.h"

class TstRtfRoundTrip : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void corpus_data();
    void corpus();
};

void TstRtfRoundTrip::initTestCase()
{
    if (!QFileInfo(testutil::corpusDir()).isDir())
        SKIP_OR_FAIL_IN_CI("the RTF corpus is not beside this checkout");
}

void TstRtfRoundTrip::corpus_data()
{
    QTest::addColumn<QString>("path");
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
    QFETCH(QString, path);
    QTextDocument first;
    const rtf::Result read = rtf::read(testutil::readAll(path), first);
    // The reader takes every file of the corpus: a refusal is a fault here,
    // not a row to pass over.
    QVERIFY2(bool(read), qPrintable(QStringLiteral("the reader refuses this file: ") + read.message));

    const QByteArray written = rtf::write(first);
    QVERIFY(std::all_of(written.begin(), written.end(), [](char c) { return uchar(c) < 0x80; }));

    QTextDocument second;
    const rtf::Result again = rtf::read(written, second);
    QVERIFY2(bool(again), qPrintable(again.message));
    const QString a = docdump::dump(second), e = docdump::dump(first);
    QVERIFY2(a == e, qPrintable(docdump::firstDifference(a, e)));
}

QTEST_MAIN(TstRtfRoundTrip)
#include "tst_rtfroundtrip.moc"
