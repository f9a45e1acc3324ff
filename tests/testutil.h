// Small helpers shared by the QtTest suites.
#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <functional>

// Skips the current test where something it needs is missing, so that ctest
// shows the suite as skipped rather than passed; under CI fails it instead.
#define SKIP_OR_FAIL_IN_CI(reason)          \
    do {                                    \
        if (testutil::underCi())            \
            QFAIL(reason);                  \
        QSKIP(reason);                      \
    } while (false)

// The engine's suites link no widgets; they get the file helpers only.
#if __has_include(<QApplication>)
#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include "platform/command.h"
#define PELINOR_TESTUTIL_WIDGETS 1
#endif

namespace testutil {

// True under CI (.ci/run sets CI=true). There everything scripts/install-deps
// installs and the RTF corpus beside the checkout are present, so a test that
// finds one missing must fail rather than skip.
inline bool underCi()
{
    return qgetenv("CI") == "true";
}

#ifdef PELINOR_TESTUTIL_WIDGETS

// Parent of the running test's dialog watchers: made by beginWatchers() from
// a suite's init() and deleted by endWatchers() from its cleanup(), so that a
// watcher whose dialog never came dies with its test.
inline QObject *watcherScope = nullptr;

inline void endWatchers()
{
    delete watcherScope;
    watcherScope = nullptr;
}

inline void beginWatchers()
{
    endWatchers();
    watcherScope = new QObject;
}

// The running test function and data row.
inline QByteArray runningTest()
{
    return QByteArray(QTest::currentTestFunction()) + '/' + QTest::currentDataTag();
}

// Runs `answer` on the next modal widget that appears (polling every 20 ms, up
// to `timeoutMs`). Use before the call that opens the dialog. The watcher is a
// child of `scope`, or else of the running test's watcherScope, and dies with
// it; it also ends, answering nothing, once its deadline has passed or its
// test is no longer the one running (both looked at before any dialog), so a
// watcher whose dialog never came cannot take a later one. The watcher is
// returned so a caller may stop it early.
inline QTimer *whenModal(std::function<void(QWidget *)> answer, int timeoutMs = 5000,
                         QObject *scope = nullptr)
{
    auto *timer = new QTimer(scope ? scope : watcherScope);
    const QDeadlineTimer deadline(timeoutMs);
    const QByteArray test = runningTest();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, deadline, test] {
        if (deadline.hasExpired() || runningTest() != test) {
            timer->stop();
            timer->deleteLater();
        } else if (QWidget *w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            answer(w);
        }
    });
    timer->start(20);
    return timer;
}

// Runs `command` as the program's connections run its commands: through
// the one wrapper, which shows the error it raises.
inline void runCommand(const std::function<void()> &command)
{
    platform::runCommand(command);
}
#endif

inline QString corpusDir()
{
    return QStringLiteral(PELINOR_CORPUS "/rtf");
}

inline QString dataPath(const QString &name)
{
    return QStringLiteral(PELINOR_TEST_DATA "/") + name;
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The document's text, blocks joined by '\n', characters exactly as stored
// (no-break spaces and line separators stay what they are).
inline QString documentText(const QTextDocument &doc)
{
    QStringList blocks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        blocks << b.text();
    return blocks.join(QLatin1Char('\n'));
}

} // namespace testutil

// The suites of the program's windows (tests/CMakeLists.txt defines
// PELINOR_TESTUTIL_APP for them): one fixture and one main().
#ifdef PELINOR_TESTUTIL_APP
#include "MDIEdit.h"
#include "MDIFrame.h"
#include "platform/application.h"
#include "platform/richedit.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QSize>
#include <QTest>

#include <optional>

namespace testutil {

// A frame window of its own for every test. The test object derives from it
// (beside QObject) and calls startFrame() from init() and stopFrame() from
// cleanup().
class AppFixture {
protected:
    TFrameForm *frame = nullptr;

    // A new frame window of `size` (where given), shown and active. A warning
    // that an error escaped its command fails the test.
    void startFrame(QSize size = QSize())
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("escaped its command")));
        beginWatchers();
        frame = new TFrameForm;
        FrameForm = frame;
        if (size.isValid())
            frame->resize(size);
        frame->show();
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame));
    }

    // Deletes the frame with its document windows, unasked (their modified
    // flags cleared), and the test's dialog watchers.
    void stopFrame()
    {
        for (QMdiSubWindow *w : windows())
            if (auto *form = qobject_cast<TEditForm *>(w->widget()))
                form->Editor->setModified(false);
        delete frame;
        FrameForm = frame = nullptr;
        endWatchers();
    }

    QList<QMdiSubWindow *> windows() const { return frame->ClientArea->subWindowList(); }

    // A new document window, as File > New makes it.
    TEditForm *newForm()
    {
        frame->New1Click(nullptr);
        return frame->newestEditForm();
    }
};

// The application object as the program sets it up.
inline void setUpApplication(platform::Application &app)
{
    app.setTitle(QStringLiteral("Pelinor 6.0"));
    app.setQuitOnLastWindowClosed(false);
}

inline std::optional<int> noChild(platform::Application &)
{
    return std::nullopt;
}

} // namespace testutil

// The main() of a suite of the program's windows: runs `TestClass` under the
// program's application object. PELINOR_APP_TEST_MAIN_WITH's `child` is
// called first; where it answers, it ran the process (a child process a test
// started) and its answer is the exit code.
#define PELINOR_APP_TEST_MAIN_WITH(TestClass, child)                      \
    int main(int argc, char **argv)                                       \
    {                                                                     \
        platform::Application app(argc, argv);                            \
        testutil::setUpApplication(app);                                  \
        if (const std::optional<int> exitCode = (child)(app))             \
            return *exitCode;                                             \
        TestClass test;                                                   \
        QTEST_SET_MAIN_SOURCE_PATH                                        \
        return QTest::qExec(&test, argc, argv);                           \
    }
#define PELINOR_APP_TEST_MAIN(TestClass) PELINOR_APP_TEST_MAIN_WITH(TestClass, testutil::noChild)
#endif
