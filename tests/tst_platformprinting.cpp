// Printing on a real print server: a private cupsd with a cups-pdf queue as
// the default printer, started here and stopped by its process id. What the
// server received is read back over IPP (ipptool Get-Jobs): the job's name and
// the pages it counted.
#include "platform/error.h"
#include "platform/printing.h"
#include "rtf/rtf.h"
#include "cups/privatecups.h"
#include "testutil.h"

#include <QDateTime>
#include <QDialog>
#include <QImage>
#include <QPrintDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <csignal>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace {

struct Job {
    int id = 0;
    QString state;
    int pages = -1;
    QString name;
};

// A document of `pages` short paragraphs, each starting a new page.
std::unique_ptr<QTextDocument> pagedDocument(int pages)
{
    auto doc = std::make_unique<QTextDocument>();
    QTextCursor cursor(doc.get());
    QTextBlockFormat breakBefore;
    breakBefore.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            cursor.insertBlock(breakBefore);
        cursor.insertText(QStringLiteral("Страница %1").arg(page));
    }
    return doc;
}

int pagesInPdf(const QByteArray &pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    return int(QString::fromLatin1(pdf).count(page));
}

void answerNextDialog(bool accept, int timeoutMs = 5000)
{
    testutil::whenModal([accept](QWidget *w) {
        if (auto *dialog = qobject_cast<QDialog *>(w))
            accept ? dialog->accept() : dialog->reject();
    }, timeoutMs);
}

// Runs `action` once, at the first turn of the event loop with no dialog up:
// during a print that is inside the page loop. Ends with the test.
void duringJob(std::function<void()> action)
{
    auto *timer = new QTimer(testutil::watcherScope);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QApplication::activeModalWidget())
            return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start(0);
}

QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const platform::Error &e) {
        return e.message();
    }
    return QString();
}

} // namespace

class PlatformPrinting : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void jobCarriesTitle_data();
    void jobCarriesTitle();
    void cancellingPrintsNothing();
    void longJobSurvivesClosedSource();
    void printerBusyDuringJob();
    void setupChoicesStay();
    void pdfPageCount_data();
    void pdfPageCount();
    void pdfEndsWithLastContent_data();
    void pdfEndsWithLastContent();
    void pdfFillsWholePage();
    void pdfShowsSmallCaps();
    void pageNumbersOnTheirPages();
    void notesPrintedAfterTheBody();
    void firstLineIntoTheMarginIsPrinted();
    void pdfUnwritablePath();
    void serverGoneDuringJob();
    void noDefaultPrinter();
    void staleWatchersAnswerNothing_data();
    void staleWatchersAnswerNothing();

private:
    QList<Job> jobs();
    Job waitForNewJob(int after);
    int lastJobId();
    void stopServer();

    QTemporaryDir m_dir;
    testutil::PrivateCups m_server;
    QDateTime m_started;
    QSet<int> m_jobIds;   // every job this run has seen on the server
    QByteArray m_noServer;   // why there is no print server, where there is none
};

// The tests that print on the server skip where it could not be started.
#define REQUIRE_SERVER()                    \
    do {                                    \
        if (!m_noServer.isEmpty())          \
            SKIP_OR_FAIL_IN_CI(m_noServer.constData());  \
    } while (false)

void PlatformPrinting::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_started = QDateTime::currentDateTime().addSecs(-1);
    if (!m_server.start(m_dir.path())) {
        QVERIFY2(m_server.error().isEmpty(), m_server.error().constData());
        m_noServer = m_server.missing();
    }
}

// Each test's dialog watchers end with it.
void PlatformPrinting::init()
{
    testutil::beginWatchers();
}

void PlatformPrinting::cleanup()
{
    testutil::endWatchers();
}

void PlatformPrinting::stopServer()
{
    m_server.stop();
}

void PlatformPrinting::cleanupTestCase()
{
    if (m_server.running())
        jobs();
    stopServer();
    // cups-pdf writes each job to the job owner's PDF folder as "<title>-job_<id>.pdf";
    // remove the ones this run made.
    const passwd *user = ::getpwuid(::getuid());
    if (!user)
        return;
    QDir out(QFile::decodeName(user->pw_dir) + QStringLiteral("/PDF"));
    for (int id : std::as_const(m_jobIds)) {
        const auto files = out.entryInfoList({QStringLiteral("*-job_%1.pdf").arg(id)}, QDir::Files);
        for (const QFileInfo &file : files) {
            if (file.lastModified() >= m_started)
                QFile::remove(file.filePath());
        }
    }
}

QList<Job> PlatformPrinting::jobs()
{
    QProcess ipptool;
    ipptool.start(QStringLiteral("ipptool"),
                  {QStringLiteral("-c"), m_server.uri(), testutil::PrivateCups::script("get-jobs.test")});
    if (!ipptool.waitForFinished(30000) || ipptool.exitCode() != 0)
        return {};
    QList<Job> result;
    const QList<QByteArray> lines = ipptool.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines.mid(1)) {
        const QString text = QString::fromUtf8(line);
        const QStringList fields = text.split(QLatin1Char(','));
        if (fields.size() < 4)
            continue;
        Job job;
        job.id = fields[0].toInt();
        job.state = fields[1];
        job.pages = fields[2].toInt();
        job.name = fields.mid(3).join(QLatin1Char(','));
        if (job.name.size() >= 2 && job.name.startsWith(QLatin1Char('"')) && job.name.endsWith(QLatin1Char('"')))
            job.name = job.name.mid(1, job.name.size() - 2);
        result.append(job);
        m_jobIds.insert(job.id);
    }
    return result;
}

int PlatformPrinting::lastJobId()
{
    int last = 0;
    for (const Job &job : jobs())
        last = qMax(last, job.id);
    return last;
}

// The first job after `after`, once the server has finished with it.
Job PlatformPrinting::waitForNewJob(int after)
{
    Job found;
    const auto done = [&] {
        for (const Job &job : jobs()) {
            if (job.id > after && (job.state == QLatin1String("completed") || job.state == QLatin1String("aborted")
                                   || job.state == QLatin1String("canceled") || job.state == QLatin1String("processing-stopped"))) {
                found = job;
                return true;
            }
        }
        return false;
    };
    for (int i = 0; i < 1200 && !done(); ++i)
        QTest::qWait(100);
    return found;
}

void PlatformPrinting::jobCarriesTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("modified");
    QTest::newRow("never saved") << QStringLiteral("Новый текст.rtf") << true;
    QTest::newRow("saved path") << QStringLiteral("/home/пользователь/Документы/письмо 1.rtf") << false;
}

void PlatformPrinting::jobCarriesTitle()
{
    REQUIRE_SERVER();
    QFETCH(QString, title);
    QFETCH(bool, modified);
    const auto doc = pagedDocument(1);
    doc->setModified(modified);
    const QString before = doc->toHtml();
    const int last = lastJobId();

    QAbstractPrintDialog::PrintDialogOptions options;
    testutil::whenModal([&options](QWidget *w) {
        auto *dialog = qobject_cast<QPrintDialog *>(w);
        QVERIFY(dialog);
        options = dialog->options();
        dialog->accept();
    });
    platform::printWithDialog(nullptr, *doc, title);

    // The whole document is the only range; no print-to-file.
    QVERIFY(!options.testFlag(QAbstractPrintDialog::PrintPageRange));
    QVERIFY(!options.testFlag(QAbstractPrintDialog::PrintSelection));
    QVERIFY(!options.testFlag(QAbstractPrintDialog::PrintCurrentPage));
    QVERIFY(!options.testFlag(QAbstractPrintDialog::PrintToFile));

    const Job job = waitForNewJob(last);
    QCOMPARE(job.state, QStringLiteral("completed"));
    QCOMPARE(job.name, title);
    QCOMPARE(job.pages, 1);
    QCOMPARE(doc->isModified(), modified);
    QCOMPARE(doc->toHtml(), before);
}

void PlatformPrinting::cancellingPrintsNothing()
{
    REQUIRE_SERVER();
    const auto doc = pagedDocument(2);
    const int last = lastJobId();
    answerNextDialog(false);
    platform::printWithDialog(nullptr, *doc, QStringLiteral("Новый текст.rtf"));
    QTest::qWait(500);   // a job, had one been sent, would be listed by now
    QCOMPARE(lastJobId(), last);
}

// Every page of a long document reaches the printer, even though the window
// (here: the document) goes away while the pages are being sent.
void PlatformPrinting::longJobSurvivesClosedSource()
{
    REQUIRE_SERVER();
    auto *doc = pagedDocument(200).release();
    QPointer<QTextDocument> source(doc);
    const int last = lastJobId();
    answerNextDialog(true);
    duringJob([&source] { delete source.data(); });
    platform::printWithDialog(nullptr, *doc, QStringLiteral("Новый текст.rtf"));
    QVERIFY(source.isNull());

    const Job job = waitForNewJob(last);
    QCOMPARE(job.state, QStringLiteral("completed"));
    QCOMPARE(job.pages, 200);
}

void PlatformPrinting::printerBusyDuringJob()
{
    REQUIRE_SERVER();
    const auto doc = pagedDocument(5);
    const int last = lastJobId();
    QString secondPrint, setup;
    answerNextDialog(true);
    duringJob([&] {
        // Should either call show a dialog, the test fails rather than hangs.
        answerNextDialog(false, 200);
        secondPrint = errorOf([&] { platform::printWithDialog(nullptr, *doc, QStringLiteral("второе")); });
        setup = errorOf([] { platform::printerSetup(nullptr); });
    });
    platform::printWithDialog(nullptr, *doc, QStringLiteral("первое"));
    QCOMPARE(secondPrint, QStringLiteral("Printing in progress"));
    QCOMPARE(setup, QStringLiteral("Printing in progress"));

    const Job job = waitForNewJob(last);
    QCOMPARE(job.name, QStringLiteral("первое"));
    QCOMPARE(job.pages, 5);
    QCOMPARE(lastJobId(), job.id);   // the refused print sent nothing

    // Once the job has ended, printing works again.
    answerNextDialog(false);
    QCOMPARE(errorOf([&] { platform::printWithDialog(nullptr, *doc, QStringLiteral("третье")); }), QString());
}

// What the set-up dialog chose is what the next print dialog starts with, and
// what the printer gets.
void PlatformPrinting::setupChoicesStay()
{
    REQUIRE_SERVER();
    const auto setCopies = [](int copies) {
        testutil::whenModal([copies](QWidget *w) {
            auto *spin = w->findChild<QSpinBox *>(QStringLiteral("copies"));
            QVERIFY(spin);
            spin->setValue(copies);
            qobject_cast<QDialog *>(w)->accept();
        });
        platform::printerSetup(nullptr);
    };
    setCopies(2);

    int shown = 0;
    testutil::whenModal([&shown](QWidget *w) {
        if (auto *spin = w->findChild<QSpinBox *>(QStringLiteral("copies")))
            shown = spin->value();
        qobject_cast<QDialog *>(w)->accept();
    });
    const auto doc = pagedDocument(1);
    const int last = lastJobId();
    platform::printWithDialog(nullptr, *doc, QStringLiteral("копии"));
    QCOMPARE(shown, 2);
    const Job job = waitForNewJob(last);
    QCOMPARE(job.state, QStringLiteral("completed"));
    QCOMPARE(job.pages, 2);   // one page, two copies

    setCopies(1);
}

void PlatformPrinting::pdfPageCount_data()
{
    QTest::addColumn<int>("breaks");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("pictureHeight");   // in pages; 0 for none
    QTest::addColumn<int>("minPages");
    QTest::addColumn<int>("maxPages");
    QTest::newRow("empty") << 0 << 0 << 0 << 1 << 1;
    QTest::newRow("page breaks") << 7 << 0 << 0 << 7 << 7;
    // 2000 lines of 12-point text at roughly 60 a page.
    QTest::newRow("flowing text") << 0 << 2000 << 0 << 25 << 45;
    // A picture that fits on no page still lets the loop end.
    QTest::newRow("picture taller than a page") << 0 << 3 << 3 << 3 << 6;
}

void PlatformPrinting::pdfPageCount()
{
    QFETCH(int, breaks);
    QFETCH(int, lines);
    QFETCH(int, pictureHeight);
    QFETCH(int, minPages);
    QFETCH(int, maxPages);

    auto doc = breaks ? pagedDocument(breaks) : std::make_unique<QTextDocument>();
    QTextCursor cursor(doc.get());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat text;
    text.setFontPointSize(12);
    for (int i = 0; i < lines; ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(QStringLiteral("Строка %1").arg(i), text);
    }
    if (pictureHeight) {
        // A4 is 842 points high; the screen's 96 dpi makes that 1123 pixels.
        QImage picture(200, 1123 * pictureHeight, QImage::Format_RGB32);
        picture.fill(Qt::darkGray);
        doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("picture")), picture);
        cursor.insertImage(QStringLiteral("picture"));
    }

    const QString path = m_dir.filePath(QStringLiteral("count.pdf"));
    platform::printToPdf(*doc, path, QStringLiteral("Новый текст.rtf"));
    const int pages = pagesInPdf(testutil::readAll(path));
    QVERIFY2(pages >= minPages && pages <= maxPages, qPrintable(QString::number(pages)));
}

// The last page printed is the last one that shows something: what follows
// the last text (empty paragraphs, as LibreOffice ends a document, a page
// break before them) starts no page of its own.
void PlatformPrinting::pdfEndsWithLastContent_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<int>("pages");
    QTest::newRow("nothing after") << QByteArray() << 2;
    QTest::newRow("empty paragraphs past the page's end") << QByteArray("\\par").repeated(90) << 2;
    QTest::newRow("a page break before an empty paragraph") << QByteArray("\\page\\par ") << 2;
    QTest::newRow("LibreOffice's closing paragraph")
        << QByteArray("\\par \\pard\\plain \\s42\\sl288\\slmult1\\qc\\widctlpar\\sb0\\sa225\\loch\\f0\\fs24 \\par ") << 2;
    QTest::newRow("a blank line of spaces") << QByteArray("\\page\\par    \\par ") << 2;
    QTest::newRow("text on a third page") << QByteArray("\\page\\par Three") << 3;
    QTest::newRow("a table on a third page")
        << QByteArray("\\page\\par Three\\par\\trowd\\cellx2000\\intbl Cell\\cell\\row \\pard\\par\\par ") << 3;
}

void PlatformPrinting::pdfEndsWithLastContent()
{
    QFETCH(QByteArray, tail);
    QFETCH(int, pages);
    // Two pages of text, the second full to its end.
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 One\\page ";
    for (int i = 0; i < 45; ++i)
        rtf += "Two\\par ";
    rtf += tail + "}";
    QTextDocument doc;
    QVERIFY(rtf::read(rtf, doc));
    QCOMPARE(pagesInPdf(platform::pdfOf(doc, QStringLiteral("tail"))), pages);
}

// The page is the whole A4 sheet: the text starts at its top left corner, with
// no margin of the program's own, and nothing of the text is lost.
void PlatformPrinting::pdfFillsWholePage()
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        SKIP_OR_FAIL_IN_CI("pdftoppm (poppler-utils) is not installed");
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat big;
    big.setFontPointSize(40);
    cursor.insertText(QStringLiteral("ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"), big);
    const QString pdf = m_dir.filePath(QStringLiteral("page.pdf"));
    platform::printToPdf(doc, pdf, QStringLiteral("page"));
    static const QRegularExpression a4(QStringLiteral("/MediaBox \\[0 0 595(\\.0*)? 842(\\.0*)?\\]"));
    QCOMPARE(QString::fromLatin1(testutil::readAll(pdf)).count(a4), 1);

    QProcess render;
    render.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("36"), QStringLiteral("-gray"),
                            QStringLiteral("-singlefile"), pdf, m_dir.filePath(QStringLiteral("page"))});
    QVERIFY(render.waitForFinished(60000));
    QImage page(m_dir.filePath(QStringLiteral("page.pgm")));
    QVERIFY(!page.isNull());
    int top = page.height(), left = page.width(), right = -1;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (qGray(page.pixel(x, y)) < 128) {
                top = qMin(top, y);
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
    }
    // 36 dpi: a 2 cm margin would be 28 pixels; 40-point letters are 20 high.
    QVERIFY2(top < 10, qPrintable(QString::number(top)));
    QVERIFY2(left < 5, qPrintable(QString::number(left)));
    // The long line wraps at the right edge of the sheet.
    QVERIFY2(right > page.width() - 40, qPrintable(QString::number(right)));
}

// Small capitals are printed, smaller than capitals, on the line of the
// text around them.
void PlatformPrinting::pdfShowsSmallCaps()
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        SKIP_OR_FAIL_IN_CI("pdftoppm (poppler-utils) is not installed");
    // The height of the ink of a page holding `text` in 40 points, 0 for none.
    auto inkHeight = [&](const QString &text, QFont::Capitalization caps) {
        QTextDocument doc;
        QTextCharFormat f;
        f.setFontPointSize(40);
        f.setFontCapitalization(caps);
        QTextCursor(&doc).insertText(text, f);
        const QString pdf = m_dir.filePath(QStringLiteral("caps.pdf"));
        platform::printToPdf(doc, pdf, QStringLiteral("caps"));
        QProcess render;
        render.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("36"), QStringLiteral("-gray"),
                                QStringLiteral("-singlefile"), pdf, m_dir.filePath(QStringLiteral("caps"))});
        if (!render.waitForFinished(60000))
            return -1;
        const QImage page(m_dir.filePath(QStringLiteral("caps.pgm")));
        int top = page.height(), bottom = -1;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 128) {
                    top = qMin(top, y);
                    bottom = qMax(bottom, y);
                }
        return bottom < 0 ? 0 : bottom - top + 1;
    };
    const int capitals = inkHeight(QStringLiteral("ЖЖЖЖ HHHH"), QFont::MixedCase);
    const int small = inkHeight(QStringLiteral("жжжж hhhh"), QFont::SmallCaps);
    QVERIFY2(capitals > 10, qPrintable(QString::number(capitals)));
    QVERIFY2(small > capitals / 2 && small < capitals, qPrintable(QStringLiteral("%1 of %2").arg(small).arg(capitals)));
    // A capital in small capitals is a capital.
    QCOMPARE(inkHeight(QStringLiteral("ЖЖЖЖ HHHH"), QFont::SmallCaps), capitals);
}

// A page number read from a file shows the page it is printed on.
void PlatformPrinting::pageNumbersOnTheirPages()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        SKIP_OR_FAIL_IN_CI("pdftotext (poppler-utils) is not installed");
    auto doc = pagedDocument(12);
    QTextCharFormat number;
    number.setObjectType(rtf::PageNumberObject);
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QTextCursor c(b);
        c.insertText(QStringLiteral("#"));
        c.insertText(QString(QChar::ObjectReplacementCharacter), number);
        c.insertText(QStringLiteral(" "));
    }
    const QString pdf = m_dir.filePath(QStringLiteral("numbers.pdf"));
    platform::printToPdf(*doc, pdf, QStringLiteral("numbers"));
    QProcess text;
    text.start(pdftotext, {pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    for (int page = 1; page <= 12; ++page)
        QVERIFY2(out.contains(QStringLiteral("#%1 Страница %1").arg(page)), qPrintable(out));
}

// The marks print as the notes' numbers, and the notes' texts follow the
// body, each after its mark, footnotes and endnotes in the order of the
// text, on the last page; an annotation is not printed.
void PlatformPrinting::notesPrintedAfterTheBody()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        SKIP_OR_FAIL_IN_CI("pdftotext (poppler-utils) is not installed");
    QTextDocument doc;
    QVERIFY(rtf::read(QByteArray("{\\rtf1\\ansi\\aftnnalc{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 "
                                 "Alpha{\\super\\chftn}{\\footnote \\pard{\\super\\chftn} First footnote.} "
                                 "beta{\\super\\chftn}{\\footnote\\ftnalt \\pard{\\super\\chftn} An endnote.}"
                                 "{\\*\\atnid AB}\\chatn{\\*\\annotation A comment.}\\page "
                                 "Gamma{\\super\\'86}{\\footnote \\pard{\\super\\'86} Spelled out.} "
                                 "delta{\\super\\chftn}{\\footnote \\pard{\\super\\chftn} Second footnote.}\\par}"),
                      doc));
    const QString pdf = m_dir.filePath(QStringLiteral("notes.pdf"));
    platform::printToPdf(doc, pdf, QStringLiteral("notes"));
    QCOMPARE(pagesInPdf(testutil::readAll(pdf)), 2);
    auto pageText = [&](int page) {
        QProcess text;
        text.start(pdftotext, {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                               QString::number(page), pdf, QStringLiteral("-")});
        text.waitForFinished(60000);
        return QString::fromUtf8(text.readAllStandardOutput()).simplified();
    };
    const QString first = pageText(1), last = pageText(2);
    QVERIFY2(first.contains(QStringLiteral("Alpha1 beta")) && first.contains(QStringLiteral("betaa")), qPrintable(first));
    QVERIFY2(!first.contains(QStringLiteral("footnote")), qPrintable(first));
    QVERIFY2(last.startsWith(QStringLiteral("Gamma\u2020 delta2 ")), qPrintable(last));
    // In the order of the text, after the body (pdftotext may give a raised
    // mark of a line apart from it, so the endnote's is looked for alone).
    int at = 0;
    for (const char *note : {"1 First footnote.", "An endnote.", "\u2020 Spelled out.", "2 Second footnote."}) {
        const int found = int(last.indexOf(QString::fromUtf8(note), at));
        QVERIFY2(found > at, qPrintable(QStringLiteral("%1 in: %2").arg(QString::fromUtf8(note), last)));
        at = found;
    }
    QVERIFY2(last.split(QLatin1Char(' ')).contains(QStringLiteral("a")), qPrintable(last));
    QVERIFY2(!last.contains(QStringLiteral("comment")), qPrintable(last));
}

// A first line a file starts in the page's margin is printed from the edge
// of the printable area, none of it cut off.
void PlatformPrinting::firstLineIntoTheMarginIsPrinted()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        SKIP_OR_FAIL_IN_CI("pdftotext (poppler-utils) is not installed");
    QTextDocument doc;
    QVERIFY(rtf::read(QByteArray("{\\rtf1\\pard\\li360\\fi-1440 Outdented\\par}"), doc));
    const QString pdf = m_dir.filePath(QStringLiteral("outdented.pdf"));
    platform::printToPdf(doc, pdf, QStringLiteral("outdented"));
    QProcess boxes;
    boxes.start(pdftotext, {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QVERIFY(boxes.waitForFinished(60000));
    const QString out = QString::fromUtf8(boxes.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral("<word xMin=\"([-0-9.]+)\"[^>]*>Outdented</word>"));
    const QRegularExpressionMatch m = word.match(out);
    QVERIFY2(m.hasMatch(), qPrintable(out));
    QVERIFY2(m.captured(1).toDouble() >= 0, qPrintable(m.captured(1)));
}

void PlatformPrinting::pdfUnwritablePath()
{
    QTextDocument doc(QStringLiteral("текст"));
    const QString path = m_dir.filePath(QStringLiteral("missing/folder/out.pdf"));
    QCOMPARE(errorOf([&] { platform::printToPdf(doc, path, QStringLiteral("x")); }),
             QStringLiteral("Cannot create file %1").arg(path));
}

// A job the server never took is an error, not a silent success.
void PlatformPrinting::serverGoneDuringJob()
{
    REQUIRE_SERVER();
    const auto doc = pagedDocument(3);
    answerNextDialog(true);
    duringJob([this] { stopServer(); });
    QCOMPARE(errorOf([&] { platform::printWithDialog(nullptr, *doc, QStringLiteral("Новый текст.rtf")); }),
             QStringLiteral("Printer selected is not valid"));
}

// With the print server gone there is no default printer: both commands fail
// before showing anything.
void PlatformPrinting::noDefaultPrinter()
{
    stopServer();
    bool dialogShown = false;
    const auto noteDialog = [&dialogShown] {
        testutil::whenModal([&dialogShown](QWidget *w) {
            dialogShown = true;
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->reject();
        }, 1000);
    };
    QTextDocument doc(QStringLiteral("текст"));
    noteDialog();
    QCOMPARE(errorOf([&] { platform::printWithDialog(nullptr, doc, QStringLiteral("Новый текст.rtf")); }),
             QStringLiteral("There is no default printer currently selected"));
    noteDialog();
    QCOMPARE(errorOf([] { platform::printerSetup(nullptr); }),
             QStringLiteral("There is no default printer currently selected"));
    QTest::qWait(100);
    QVERIFY(!dialogShown);
}

// A dialog watcher answers only a dialog of its own test, within its time:
// one armed by an earlier row whose dialog never came, or one whose deadline
// passed while no event loop ran, takes nothing. The rows run in order.
void PlatformPrinting::staleWatchersAnswerNothing_data()
{
    QTest::addColumn<bool>("armOnly");
    QTest::newRow("a watcher whose dialog never comes") << true;
    QTest::newRow("a later dialog") << false;
}

void PlatformPrinting::staleWatchersAnswerNothing()
{
    QFETCH(bool, armOnly);
    static QString answeredBy;
    const auto answer = [](const QString &who, bool accept) {
        return [who, accept](QWidget *w) {
            answeredBy = who;
            accept ? qobject_cast<QDialog *>(w)->accept() : qobject_cast<QDialog *>(w)->reject();
        };
    };
    if (armOnly) {
        testutil::whenModal(answer(QStringLiteral("the earlier row's"), false));
        return;
    }
    testutil::whenModal(answer(QStringLiteral("the expired one"), false), 1);
    QThread::msleep(30);
    testutil::whenModal(answer(QStringLiteral("its own"), true));
    QDialog dialog;
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(answeredBy, QStringLiteral("its own"));
}

QTEST_MAIN(PlatformPrinting)
#include "tst_platformprinting.moc"
