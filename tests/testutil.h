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

// Runs `answer` on the next modal widget that appears (polling every 20 ms, up
// to `timeoutMs`). Use before the call that opens the dialog. A watcher
// parented to `scope` dies with it, so one whose dialog never came cannot
// answer a later test's; the watcher is returned so a caller may stop it early.
inline QTimer *whenModal(std::function<void(QWidget *)> answer, int timeoutMs = 5000,
                         QObject *scope = nullptr)
{
    auto *timer = new QTimer(scope);
    auto deadline = std::make_shared<QDeadlineTimer>(timeoutMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, deadline] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            answer(w);
        } else if (deadline->hasExpired()) {
            timer->stop();
            timer->deleteLater();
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
