// Opening long documents: the progress box, cancelling a load, and a failed
// load that must not let Save replace the file.
#include "MDIEdit.h"
#include "MDIFrame.h"
#include "platform/application.h"
#include "platform/documentlayout.h"
#include "platform/richedit.h"
#include "testutil.h"

#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

namespace {

// RTF of `paragraphs` formatted paragraphs (bold, italic, sizes, colours).
QByteArray generatedRtf(int paragraphs)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
                     "{\\colortbl;\\red200\\green0\\blue0;\\red0\\green0\\blue160;}\n";
    rtf.reserve(paragraphs * 90);
    for (int i = 0; i < paragraphs; ++i) {
        rtf += "\\pard\\fi200\\f" + QByteArray::number(i % 2) + "\\fs" + QByteArray::number(18 + i % 8)
            + " Paragraph " + QByteArray::number(i) + " {\\b bold} {\\i\\cf" + QByteArray::number(1 + i % 2)
            + " coloured} text\\par\n";
    }
    rtf += "}";
    return rtf;
}

// Plain text of `lines` lines, like generatedRtf's paragraphs, each ending
// in a line feed.
QByteArray generatedText(int lines)
{
    QByteArray text;
    text.reserve(lines * 40);
    for (int i = 0; i < lines; ++i)
        text += "Paragraph " + QByteArray::number(i) + " bold coloured text\n";
    return text;
}

// Records every progress box that shows and every message box.
struct Watch : QObject {
    int progressShown = 0;
    QStringList boxes;
    Watch() { qApp->installEventFilter(this); }
    ~Watch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show) {
            if (qobject_cast<QProgressDialog *>(o))
                ++progressShown;
            if (auto *box = qobject_cast<QMessageBox *>(o)) {
                boxes << box->text();
                QTimer::singleShot(0, box, &QMessageBox::accept);
            }
        }
        return false;
    }
};

using testutil::runCommand;

qint64 addressSpaceInUse()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

} // namespace

class TestLoadProgress : public QObject, testutil::AppFixture {
    Q_OBJECT

    QTemporaryDir tmp;
    QString bigFile;
    QString bigText;
    static constexpr int BigTextLines = 200000;

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = tmp.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        return path;
    }

    // While the load runs, a timer holds the first pass of the event loop for
    // longer than the progress box waits, so that the box is due whatever the
    // speed of the machine; `during` runs on every later pass.
    QTimer *duringLoad(std::function<void()> during)
    {
        auto *timer = new QTimer(frame);
        auto first = std::make_shared<bool>(true);
        connect(timer, &QTimer::timeout, timer, [first, during] {
            if (*first) {
                *first = false;
                QThread::msleep(600);
                return;
            }
            during();
        });
        timer->start(0);
        return timer;
    }

    // The long loads: RTF and plain text.
    void bigFiles_data()
    {
        QTest::addColumn<bool>("plainText");
        QTest::addColumn<int>("blocks");   // with the empty one after the last line end
        QTest::newRow("rtf") << false << 60001;
        QTest::newRow("plain text") << true << BigTextLines + 1;
    }
    QString bigFileOfRow() const
    {
        QFETCH(bool, plainText);
        return plainText ? bigText : bigFile;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        bigFile = write(QStringLiteral("big.rtf"), generatedRtf(60000));
        QVERIFY(!bigFile.isEmpty());
        bigText = write(QStringLiteral("big.txt"), generatedText(BigTextLines));
        QVERIFY(!bigText.isEmpty());
    }

    void init() { startFrame(); }
    void cleanup() { stopFrame(); }

    // The event loop runs while the file is read; the box shows; the editor
    // meanwhile holds neither the half-read document nor anything typed.
    void longLoadShowsProgress_data() { bigFiles_data(); }
    void longLoadShowsProgress()
    {
        QFETCH(int, blocks);
        const QString file = bigFileOfRow();
        Watch watch;
        TEditForm *form = newForm();
        int passes = 0;
        bool halfReadSeen = false;
        bool closeRefused = true;
        QTimer *timer = duringLoad([&] {
            ++passes;
            if (!form->Editor->document()->isEmpty() || !form->Editor->isReadOnly())
                halfReadSeen = true;
            QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QCoreApplication::sendEvent(form->Editor, &key);
            if (passes == 2) {   // closing the window or the program waits for the load
                closeRefused = !form->FormCloseQuery() && !frame->QueryCloseDocuments();
            }
        });
        runCommand([&] { form->OpenFile(file); });
        delete timer;

        QVERIFY(passes > 0);
        QVERIFY(watch.progressShown > 0);
        QVERIFY(watch.boxes.isEmpty());
        QVERIFY(!halfReadSeen);
        QVERIFY(closeRefused);

        platform::RichEdit *editor = form->Editor;
        QCOMPARE(editor->document()->blockCount(), blocks);
        QVERIFY(editor->document()->begin().text().startsWith(QStringLiteral("Paragraph 0 bold")));
        QVERIFY(!editor->isReadOnly());
        QVERIFY(!editor->isLoading());
        QVERIFY(!editor->isModified());
        QVERIFY(!editor->document()->isUndoAvailable());
        QCOMPARE(editor->textCursor().position(), 0);
        QVERIFY(qobject_cast<platform::DocumentLayout *>(editor->document()->documentLayout()));
        QCOMPARE(form->DocFileName, file);

        // The loaded document edits and undoes as any other.
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_Z);
        QVERIFY(editor->document()->begin().text().startsWith(QStringLiteral("zParagraph 0")));
        QVERIFY(editor->isModified());
        editor->undo();
        QVERIFY(editor->document()->begin().text().startsWith(QStringLiteral("Paragraph 0")));
    }

    // The box's cancel button closes the new window without a question or
    // an error; the frame stays.
    void cancelClosesTheWindow_data() { bigFiles_data(); }
    void cancelClosesTheWindow()
    {
        const QString file = bigFileOfRow();
        Watch watch;
        TEditForm *form = newForm();
        QPointer<QMdiSubWindow> window = qobject_cast<QMdiSubWindow *>(form->parentWidget());
        QTimer *timer = duringLoad([] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QProgressDialog *>(w); box && box->isVisible())
                    if (auto *cancel = box->findChild<QPushButton *>())
                        cancel->click();
        });
        runCommand([&] { form->OpenFile(file); });
        delete timer;

        QVERIFY(watch.progressShown > 0);
        QVERIFY(watch.boxes.isEmpty());
        QTRY_VERIFY(window.isNull());
        QVERIFY(windows().isEmpty());
        QVERIFY(frame->isVisible());
    }

    // A small file is read in one go: no box, no pass of the event loop.
    void shortLoadShowsNothing()
    {
        Watch watch;
        const QString file = write(QStringLiteral("small.rtf"), generatedRtf(50));
        TEditForm *form = newForm();
        bool loopRan = false;
        QTimer::singleShot(0, frame, [&] { loopRan = true; });
        runCommand([&] { form->OpenFile(file); });
        QVERIFY(!loopRan);
        QCOMPARE(watch.progressShown, 0);
        QCOMPARE(form->Editor->document()->blockCount(), 51);
        QVERIFY(watch.boxes.isEmpty());
    }

    // The loaded document is laid out by the editor's layout, or by Qt's
    // where it holds a table, and shows at once.
    void loadedDocumentIsLaidOut_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<bool>("editorLayout");
        QTest::newRow("paragraphs") << generatedRtf(20) << true;
        QTest::newRow("table") << QByteArray("{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000 a\\cell b\\cell\\row"
                                             "\\pard after\\par}")
                               << false;
    }

    void loadedDocumentIsLaidOut()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(bool, editorLayout);
        const QString file = write(QStringLiteral("layout.rtf"), rtf);
        TEditForm *form = newForm();
        runCommand([&] { form->OpenFile(file); });
        QTextDocument *doc = form->Editor->document();
        QCOMPARE(doc->documentLayout()->metaObject()->className(),
                 editorLayout ? "platform::DocumentLayout" : "QTextDocumentLayout");
        QVERIFY(doc->documentLayout()->documentSize().height() > 0);
    }

    // An existing file that failed to load ("Failed to Load Stream", here
    // through a limit on the address space that the reader's memory check
    // trips) is not replaced by a later Save: Save asks for a name. A missing
    // file keeps its name, and Save creates it.
    void failedLoadDoesNotLetSaveReplaceTheFile()
    {
        const QString file = write(QStringLiteral("large.rtf"), generatedRtf(300000));
        QVERIFY(!file.isEmpty());
        const QByteArray before = testutil::readAll(file);
        const qint64 inUse = addressSpaceInUse();
        if (inUse <= 0)
            SKIP_OR_FAIL_IN_CI("no /proc/self/status");

        Watch watch;
        TEditForm *form = newForm();
        rlimit saved {};
        QCOMPARE(::getrlimit(RLIMIT_AS, &saved), 0);
        runCommand([&] {
            rlimit tight = saved;
            tight.rlim_cur = rlim_t(inUse + (qint64(120) << 20));
            QCOMPARE(::setrlimit(RLIMIT_AS, &tight), 0);
            auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_AS, &saved); });
            form->OpenFile(file);
        });
        QCOMPARE(watch.boxes, QStringList{QStringLiteral("Failed to Load Stream.")});
        QCOMPARE(form->windowTitle(), QStringLiteral("large.rtf"));
        QCOMPARE(form->DocFileName, QStringLiteral("Новый текст.rtf"));
        QVERIFY(form->Editor->document()->isEmpty());
        QVERIFY(!form->Editor->isModified());

        bool saveAsAsked = false;
        QTimer::singleShot(0, frame, [&] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                saveAsAsked = true;
                dialog->reject();
            }
        });
        form->Save1Click(nullptr);
        QVERIFY(saveAsAsked);
        QCOMPARE(testutil::readAll(file), before);

        const QString missing = tmp.filePath(QStringLiteral("typed.rtf"));
        TEditForm *other = newForm();
        runCommand([&] { other->OpenFile(missing); });
        QCOMPARE(other->DocFileName, missing);
        other->Save1Click(nullptr);
        QVERIFY(QFile::exists(missing));
    }
};

PELINOR_APP_TEST_MAIN(TestLoadProgress)

#include "tst_loadprogress.moc"
