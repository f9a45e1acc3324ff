#include <QtTest>
#include <QTextDocument>
#include "rtf/rtf.h"
class TstSmoke : public QObject {
    Q_OBJECT
private slots:
    void plainTextLoads()
    {
        QTextDocument doc;
        QVERIFY(bool(rtf::read("abc", doc)));
        QCOMPARE(doc.toPlainText(), QStringLiteral("abc"));
    }
};
QTEST_MAIN(TstSmoke)
#include "tst_rtfsmoke.moc"
