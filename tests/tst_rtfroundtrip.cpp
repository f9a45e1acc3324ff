// Every corpus file, read, written and read again, gives the same document;
// and every picture of a file leaves in our copy as it came.
#include <QtTest>
#include <QDirIterator>
#include <QTextDocument>

#include "docdump.h"
#include "rtf/rtf.h"
#include "rtf/tokenizer.h"
#include "testutil.h"

namespace {

// The pictures of RTF bytes, found in the bytes themselves (not by our
// reader): for each {\pict} group, the destination around it, its blip word
// and its data, sorted, so that two files that hold the same pictures give
// the same list wherever they stand.
QStringList picturesIn(const QByteArray &rtf)
{
    static const QByteArrayList blips{"pngblip", "jpegblip", "emfblip", "wmetafile", "macpict", "dibitmap", "wbitmap"};
    QStringList found;
    rtf::Tokenizer tok(rtf);
    int depth = 0, pictDepth = 0, skipDepth = 0;
    QByteArray lastWord, around, kind, data;
    QByteArrayList groupWords;   // the first word of each open group
    int nibble = -1;
    for (rtf::Token t = tok.next(); t.kind != rtf::Token::End; t = tok.next()) {
        switch (t.kind) {
        case rtf::Token::Open:
            ++depth;
            groupWords.append(QByteArray());
            lastWord = "{";
            break;
        case rtf::Token::Close:
            if (pictDepth > 0 && depth == pictDepth) {
                found << QStringLiteral("%1 %2 %3 bytes %4").arg(QString::fromLatin1(around), QString::fromLatin1(kind))
                             .arg(data.size()).arg(QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex()));
                pictDepth = 0;
            }
            if (skipDepth == depth)
                skipDepth = 0;
            if (!groupWords.isEmpty())
                groupWords.removeLast();
            --depth;
            lastWord.clear();
            break;
        case rtf::Token::Symbol:
            if (t.hex == '*' && lastWord == "{" && pictDepth > 0 && skipDepth == 0)
                skipDepth = depth;
            lastWord = "*";
            break;
        case rtf::Token::Word: {
            const QByteArray name(t.data, t.size);
            if (groupWords.size() && groupWords.last().isEmpty())
                groupWords.last() = name;
            if (name == "pict" && pictDepth == 0) {
                pictDepth = depth;
                around = groupWords.size() > 1 ? groupWords.at(groupWords.size() - 2) : QByteArray();
                if (around != "shppict" && around != "nonshppict")
                    around = "-";
                kind = "-";
                data.clear();
                nibble = -1;
            } else if (pictDepth > 0 && depth == pictDepth && blips.contains(name)) {
                kind = name + (name == "wmetafile" || name == "dibitmap" || name == "wbitmap" ? QByteArray::number(t.param) : "");
            }
            lastWord = name;
            break;
        }
        case rtf::Token::Text:
            if (pictDepth > 0 && skipDepth == 0) {
                for (qsizetype i = 0; i < t.size; ++i) {
                    const int v = QByteArray("0123456789abcdef").indexOf(char(QChar::toLower(uint(uchar(t.data[i])))));
                    if (v < 0)
                        continue;
                    if (nibble < 0) {
                        nibble = v;
                    } else {
                        data.append(char(nibble << 4 | v));
                        nibble = -1;
                    }
                }
            }
            lastWord.clear();
            break;
        case rtf::Token::Bin:
            if (pictDepth > 0 && skipDepth == 0)
                data.append(t.data, t.size);
            break;
        default:
            lastWord.clear();
            break;
        }
    }
    found.sort();
    return found;
}

// The fields of RTF bytes, found in the bytes themselves, in document order:
// each as its own words (\fldlock...) and its instruction's first word, a
// field inside an instruction as well.
QStringList fieldsIn(const QByteArray &rtf)
{
    QStringList found;
    rtf::Tokenizer tok(rtf);
    struct Open {
        int depth;
        QString words;
        int instDepth = 0;
        QString first;
    };
    QList<Open> open;
    int depth = 0;
    for (rtf::Token t = tok.next(); t.kind != rtf::Token::End; t = tok.next()) {
        if (t.kind == rtf::Token::Open) {
            ++depth;
        } else if (t.kind == rtf::Token::Close) {
            if (!open.isEmpty() && open.last().depth == depth)
                found << open.takeLast().words;
            --depth;
        } else if (t.kind == rtf::Token::Word) {
            const QByteArray name(t.data, t.size);
            if (name == "field")
                open.append({depth, QString()});
            else if (!open.isEmpty() && name == "fldinst" && open.last().instDepth == 0)
                open.last().instDepth = depth;
            else if (!open.isEmpty() && depth == open.last().depth && name.startsWith("fld"))
                open.last().words += QLatin1Char('\\') + QString::fromLatin1(name);
        } else if (t.kind == rtf::Token::Text && !open.isEmpty() && open.last().instDepth > 0 && open.last().first.isEmpty()) {
            const QString text = QString::fromLatin1(t.data, t.size).trimmed();
            if (!text.isEmpty()) {
                open.last().first = text.section(QLatin1Char(' '), 0, 0);
                open.last().words += QLatin1Char(' ') + open.last().first;
            }
        }
    }
    return found;
}

} // namespace

class TstRtfRoundTrip : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void corpus_data();
    void corpus();
    void pictures_data();
    void pictures();
    void fields_data();
    void fields();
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

// The files with pictures: our fixtures (one way of giving a picture each)
// and the corpus's.
void TstRtfRoundTrip::pictures_data()
{
    QTest::addColumn<QString>("path");
    QDirIterator fixtures(QStringLiteral(PELINOR_TEST_DATA "/pictures"), {QStringLiteral("*.rtf")}, QDir::Files);
    QStringList files;
    while (fixtures.hasNext())
        files << fixtures.next();
    files.sort();
    QStringList corpus;
    QDirIterator it(testutil::corpusDir(), {QStringLiteral("*.rtf"), QStringLiteral("*.RTF")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (testutil::readAll(f).contains("\\pict"))
            corpus << f;
    }
    corpus.sort();
    for (const QString &f : std::as_const(files) + corpus)
        QTest::newRow(qPrintable(QFileInfo(f).dir().dirName() + QLatin1Char('/') + QFileInfo(f).fileName())) << f;
}

// Every picture of the file is in our copy: in the same destination, of the
// same kind, with the same bytes; and our copy saved again is the same bytes.
void TstRtfRoundTrip::pictures()
{
    QFETCH(QString, path);
    const QByteArray source = testutil::readAll(path);
    QTextDocument doc;
    QVERIFY(bool(rtf::read(source, doc)));
    const QByteArray ours = rtf::write(doc);
    const QStringList before = picturesIn(source), after = picturesIn(ours);
    QVERIFY(!before.isEmpty());
    QCOMPARE(after, before);

    QTextDocument back;
    QVERIFY(bool(rtf::read(ours, back)));
    QVERIFY2(rtf::write(back) == ours, "a save of our save differs");
}

// The files with fields: our fixture and the corpus's.
void TstRtfRoundTrip::fields_data()
{
    QTest::addColumn<QString>("path");
    QStringList files{testutil::dataPath(QStringLiteral("fields.rtf"))};
    QDirIterator it(testutil::corpusDir(), {QStringLiteral("*.rtf"), QStringLiteral("*.RTF")}, QDir::Files, QDirIterator::Subdirectories);
    QStringList corpus;
    while (it.hasNext()) {
        const QString f = it.next();
        if (testutil::readAll(f).contains("\\field"))
            corpus << f;
    }
    corpus.sort();
    for (const QString &f : std::as_const(files) + corpus)
        QTest::newRow(qPrintable(QFileInfo(f).dir().dirName() + QLatin1Char('/') + QFileInfo(f).fileName())) << f;
}

// Every field of the file is in our copy, in its order, with its words and
// its instruction; and our copy saved again is the same bytes.
void TstRtfRoundTrip::fields()
{
    QFETCH(QString, path);
    const QByteArray source = testutil::readAll(path);
    QTextDocument doc;
    QVERIFY(bool(rtf::read(source, doc)));
    const QByteArray ours = rtf::write(doc);
    const QStringList before = fieldsIn(source);
    QVERIFY(!before.isEmpty());
    QCOMPARE(fieldsIn(ours), before);

    QTextDocument back;
    QVERIFY(bool(rtf::read(ours, back)));
    QCOMPARE(testutil::fieldRuns(back), testutil::fieldRuns(doc));
    QVERIFY2(rtf::write(back) == ours, "a save of our save differs");
}

QTEST_MAIN(TstRtfRoundTrip)
#include "tst_rtfroundtrip.moc"
