// Editing large documents: open, keystrokes, formatting, re-wrapping, saving
// and memory, for generated documents of growing size, plus start-up next to
// a bare Qt window.
//
//   bench_editor [--quick] [--sizes 2000,20000,...] [--text LINES]
//
// Each document is measured in a process of its own (so that peak memory is
// the document's), under QT_QPA_PLATFORM=offscreen. Documents are generated
// into /tmp by bench/gen-rtf.py and kept there for the next run; so is a
// plain-text file of 200 000 lines (--text LINES; 0 leaves it out).
// PELINOR_TEXT_LAYOUT=qt in the environment measures Qt's own layout.
#include "MDIEdit.h"
#include "MDIFrame.h"
#include "Startup.h"
#include "platform/application.h"
#include "platform/error.h"
#include "platform/formatting.h"
#include "platform/richedit.h"
#include "platform/symbols.h"
#include "platform/wholefile.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

namespace {

double ms(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLong();
    return -1;
}

void report(const char *name, double value, const char *unit = "ms")
{
    std::printf("%s\t%.1f\t%s\n", name, value, unit);
    std::fflush(stdout);
}

// Runs the event loop for `forMs` and returns the longest time the loop was
// kept from running a 2 ms timer: how long input would have waited.
double longestStall(int forMs)
{
    QElapsedTimer total, gap;
    total.start();
    gap.start();
    double worst = 0;
    QTimer probe;
    probe.setInterval(2);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        worst = std::max(worst, ms(gap));
        gap.restart();
    });
    probe.start();
    while (total.elapsed() < forMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return worst;
}

// Waits (at most `limitMs`) until the scroll bar's range has stopped
// changing for a while; returns the time it took and the longest stall.
std::pair<double, double> settleScrollRange(QScrollBar *bar, int limitMs)
{
    QElapsedTimer t;
    t.start();
    double worst = 0;
    int last = -1;
    int stable = 0;
    double settledAt = 0;
    while (t.elapsed() < limitMs && stable < 5) {
        worst = std::max(worst, longestStall(40));
        if (bar->maximum() == last) {
            ++stable;
        } else {
            stable = 0;
            last = bar->maximum();
            settledAt = ms(t);
        }
    }
    return {settledAt, worst};
}

void paint(platform::RichEdit *editor)
{
    QCoreApplication::processEvents();
    editor->viewport()->repaint();
}

void key(QWidget *target, int code, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

void placeCaret(platform::RichEdit *editor, int position)
{
    QTextCursor c(editor->document());
    c.setPosition(std::clamp(position, 0, editor->document()->characterCount() - 1));
    editor->setTextCursor(c);
    editor->ensureCursorVisible();
    paint(editor);
    longestStall(30);
}

// Median and worst of `n` keystrokes, each timed from the key event to the
// repainted editor.
void keystrokes(const char *name, platform::RichEdit *editor, int n,
                const std::function<void()> &before, const std::function<void()> &stroke)
{
    std::vector<double> times;
    for (int i = 0; i < n; ++i) {
        if (before)
            before();
        QElapsedTimer t;
        t.start();
        stroke();
        paint(editor);
        times.push_back(ms(t));
    }
    std::sort(times.begin(), times.end());
    report(name, times[times.size() / 2]);
    report((QByteArray(name) + " (worst)").constData(), times.back());
}

int runDocument(const QString &path)
{
    QElapsedTimer t;
    TFrameForm frame;
    frame.resize(1024, 768);
    frame.show();
    QCoreApplication::processEvents();

    frame.New1Click(nullptr);
    TEditForm *form = frame.newestEditForm();
    auto *window = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    window->showMaximized();
    platform::RichEdit *editor = form->Editor;
    paint(editor);

    // A 2 ms timer runs throughout: it fires whenever the load lets the event
    // loop run, and its longest gap (up to the first painted screen) is the
    // longest the window was frozen.
    QElapsedTimer gap;
    double openStall = 0;
    QTimer probe;
    probe.setInterval(2);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        openStall = std::max(openStall, ms(gap));
        gap.restart();
    });
    probe.start();
    gap.start();
    t.start();
    form->OpenFile(path);
    report("open: read", ms(t));
    paint(editor);
    report("open: first screen painted", ms(t));
    QCoreApplication::processEvents();
    probe.stop();
    report("open: longest stall until painted", std::max(openStall, ms(gap)));
    const auto [settled, stall] = settleScrollRange(editor->verticalScrollBar(), 60000);
    report("open: scroll range settled after", settled);
    report("open: longest stall while settling", stall);
    report("memory after open (VmRSS)", statusKb("VmRSS:") / 1024.0, "MB");

    QTextDocument *doc = editor->document();
    const int blocks = doc->blockCount();
    auto blockStart = [doc](int n) { return doc->findBlockByNumber(n).position(); };
    const QString letter = QStringLiteral("ж");

    placeCaret(editor, blockStart(2) + 3);
    keystrokes("key: first screen", editor, 21, nullptr, [&] { key(editor, Qt::Key_Ucircumflex, letter); });
    placeCaret(editor, blockStart(blocks / 2) + 3);
    keystrokes("key: middle", editor, 21, nullptr, [&] { key(editor, Qt::Key_Ucircumflex, letter); });
    placeCaret(editor, doc->characterCount() - 1);
    keystrokes("key: last screen", editor, 21, nullptr, [&] { key(editor, Qt::Key_Ucircumflex, letter); });

    placeCaret(editor, blockStart(blocks / 2) + 5);
    keystrokes("Enter: middle", editor, 11, nullptr, [&] { key(editor, Qt::Key_Return, QStringLiteral("\r")); });
    int join = blocks / 2 + 20;
    keystrokes("Backspace joining paragraphs", editor, 11,
               [&] { placeCaret(editor, blockStart(join++)); },
               [&] { key(editor, Qt::Key_Backspace, QString()); });
    keystrokes("symbol line appended at the end", editor, 11, nullptr,
               [&] { platform::appendLine(editor, platform::symbolText(20)); });

    {
        longestStall(30);
        QElapsedTimer w;
        w.start();
        platform::setWordWrap(editor, false);
        paint(editor);
        report("word wrap off: until painted", ms(w));
        const auto [s, worst] = settleScrollRange(editor->horizontalScrollBar(), 60000);
        report("word wrap off: settled after", s);
        report("word wrap off: longest stall after", worst);
        w.restart();
        platform::setWordWrap(editor, true);
        paint(editor);
        report("word wrap on: until painted", ms(w));
        report("word wrap on: longest stall after", settleScrollRange(editor->verticalScrollBar(), 60000).second);
    }
    {
        QElapsedTimer w;
        w.start();
        frame.resize(800, 700);
        paint(editor);
        report("window resized: until painted", ms(w));
        report("window resized: longest stall after", settleScrollRange(editor->verticalScrollBar(), 60000).second);
    }
    {
        placeCaret(editor, 0);
        QElapsedTimer w;
        w.start();
        QScrollBar *bar = editor->verticalScrollBar();
        bar->setValue(bar->maximum());
        paint(editor);
        report("scroll to the end", ms(w));
        w.restart();
        QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier);
        QCoreApplication::sendEvent(editor, &home);
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QCoreApplication::sendEvent(editor, &end);
        paint(editor);
        report("Ctrl+Home, Ctrl+End", ms(w));
    }
    {
        QElapsedTimer w;
        w.start();
        editor->selectAll();
        platform::setStyleSet(editor, true, false, false, false);
        paint(editor);
        report("select all + bold", ms(w));
        report("select all + bold: longest stall after", settleScrollRange(editor->verticalScrollBar(), 60000).second);
    }
    {
        QElapsedTimer w;
        w.start();
        editor->saveToFile(QStringLiteral("/tmp/pelinor-bench-save.rtf"));
        report("save", ms(w));
        QFile::remove(QStringLiteral("/tmp/pelinor-bench-save.rtf"));
    }
    report("memory: steady (VmRSS)", statusKb("VmRSS:") / 1024.0, "MB");
    report("memory: peak (VmHWM)", statusKb("VmHWM:") / 1024.0, "MB");
    std::fflush(stdout);
    std::quick_exit(0);   // tearing down a million blocks measures nothing useful
}

// Start-up: process start to the first painted frame window, for a bare
// QMainWindow, for the same window showing a line of text (the least any
// window with a menu bar or a label pays: Qt loads the system's font
// configuration and its font database for the first text it measures), and
// for the program's frame window, built the way main() builds it.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            std::printf("painted\n");
            std::fflush(stdout);
            std::quick_exit(0);
        }
        return false;
    }
};

int runStartup(int argc, char **argv, const char *which)
{
    FirstPaint first;
    if (qstrcmp(which, "program") != 0) {
        QApplication app(argc, argv);
        QMainWindow window;
        if (qstrcmp(which, "text") == 0)
            window.setCentralWidget(new QLabel(QStringLiteral("Файл Окно")));
        else
            window.setCentralWidget(new QWidget);
        window.centralWidget()->installEventFilter(&first);
        window.resize(1024, 768);
        window.show();
        return app.exec();
    }
    platform::Application app(argc, argv);
    CreateForms(app);
    FrameForm->findChild<QMdiArea *>()->viewport()->installEventFilter(&first);
    FrameForm->show();
    return app.exec();
}

double timeStartup(const QString &self, const char *which)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(self, {QStringLiteral("--startup"), QString::fromLatin1(which)});
    p.waitForFinished(30000);
    return ms(t);
}

QString generate(const QString &gen, int paragraphs, const QString &size)
{
    const QString path = size.isEmpty() ? QStringLiteral("/tmp/pelinor-bench-%1p.rtf").arg(paragraphs)
                                        : QStringLiteral("/tmp/pelinor-bench-%1.rtf").arg(size);
    if (QFileInfo::exists(path))
        return path;
    QStringList args{gen, QStringLiteral("-o"), path};
    if (size.isEmpty())
        args << QStringLiteral("--paragraphs") << QString::number(paragraphs);
    else
        args << QStringLiteral("--size") << size;
    if (QProcess::execute(QStringLiteral("python3"), args) != 0)
        qFatal("gen-rtf.py failed");
    return path;
}

// Plain text of `lines` lines of Russian words (UTF-8, about 150 characters
// a line), the same every time.
QString generateText(int lines)
{
    const QString path = QStringLiteral("/tmp/pelinor-bench-%1l.txt").arg(lines);
    if (QFileInfo::exists(path))
        return path;
    const QStringList words = QStringLiteral("в и не на быть он что это она к но они мы как из который за свой "
                                             "весь год от так для же все тот мочь человек такой сказать только "
                                             "документ редактор строка абзац шрифт размер цвет печать файл текст")
                                  .split(QLatin1Char(' '));
    QByteArray text;
    quint32 seed = 7;
    for (int i = 0; i < lines; ++i) {
        QString line;
        while (line.size() < 150) {
            seed = seed * 1103515245u + 12345u;
            line += words.at(int((seed >> 16) % quint32(words.size()))) + QLatin1Char(' ');
        }
        line.back() = QLatin1Char('\n');
        text += line.toUtf8();
    }
    // Whole or not at all: a cut-short file would be measured on every later run.
    try {
        platform::writeWholeFile(path, text);
    } catch (const platform::Error &e) {
        qFatal("%s", qPrintable(e.message()));
    }
    return path;
}

int runAll(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    QList<int> sizes{2000, 20000, 200000, 1000000};
    if (args.contains(QStringLiteral("--quick")))
        sizes.removeLast();
    const int at = args.indexOf(QStringLiteral("--sizes"));
    if (at > 0 && at + 1 < args.size()) {
        sizes.clear();
        for (const QString &s : args.at(at + 1).split(QLatin1Char(',')))
            sizes << s.toInt();
    }
    const QString gen = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/gen-rtf.py");

    struct Doc { QString label, path; };
    std::vector<Doc> docs;
    docs.push_back({QStringLiteral("10 MB"), generate(gen, 0, QStringLiteral("10M"))});
    for (int n : sizes)
        docs.push_back({QString::number(n), generate(gen, n, QString())});
    const int textAt = args.indexOf(QStringLiteral("--text"));
    const int textLines = textAt > 0 && textAt + 1 < args.size() ? args.at(textAt + 1).toInt() : 200000;
    if (textLines > 0)
        docs.push_back({QStringLiteral("%1 lines .txt").arg(textLines), generateText(textLines)});

    // rows in first-seen order, one column per document
    QStringList rows;
    std::map<QString, std::map<QString, QString>> cells;
    for (const Doc &d : docs) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(app.applicationFilePath(), {QStringLiteral("--document"), d.path});
        p.waitForFinished(-1);
        const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
        std::fprintf(stderr, "measured %s (%s)\n", qPrintable(d.label), qPrintable(d.path));
        for (const QByteArray &line : lines) {
            const QList<QByteArray> f = line.split('\t');
            if (f.size() != 3)
                continue;
            const QString name = QString::fromUtf8(f[0]) + QStringLiteral(" (") + QString::fromUtf8(f[2]) + QLatin1Char(')');
            if (!rows.contains(name))
                rows << name;
            cells[name][d.label] = QString::fromUtf8(f[1]);
        }
    }
    const char *layout = std::getenv("PELINOR_TEXT_LAYOUT");
    std::printf("Layout: %s\n\n| paragraphs |", layout && *layout ? layout : "default");
    for (const Doc &d : docs)
        std::printf(" %s |", qPrintable(d.label));
    std::printf("\n|---|");
    for (size_t i = 0; i < docs.size(); ++i)
        std::printf("---:|");
    std::printf("\n| file size (MB) |");
    for (const Doc &d : docs)
        std::printf(" %.1f |", QFileInfo(d.path).size() / 1048576.0);
    std::printf("\n");
    for (const QString &row : rows) {
        std::printf("| %s |", qPrintable(row));
        for (const Doc &d : docs)
            std::printf(" %s |", qPrintable(cells[row].count(d.label) ? cells[row][d.label] : QStringLiteral("-")));
        std::printf("\n");
    }

    // Taken in turns, so that a busy moment of the machine falls on all three.
    constexpr int StartupRuns = 15;
    std::vector<double> bare, text, program;
    for (int i = 0; i < StartupRuns; ++i) {
        bare.push_back(timeStartup(app.applicationFilePath(), "bare"));
        text.push_back(timeStartup(app.applicationFilePath(), "text"));
        program.push_back(timeStartup(app.applicationFilePath(), "program"));
    }
    const auto median = [](std::vector<double> &v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double b = median(bare), x = median(text), p = median(program);
    std::printf("\nStart-up to the first painted window (median of %d): bare QMainWindow %.1f ms, "
                "frame window %.1f ms, ratio %.2f\n", StartupRuns, b, p, p / b);
    std::printf("The bare window showing a line of text: %.1f ms (ratio %.2f); "
                "the frame window to it: ratio %.2f\n", x, x / b, p / x);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && qstrcmp(argv[1], "--startup") == 0)
        return runStartup(argc, argv, argv[2]);
    if (argc == 3 && qstrcmp(argv[1], "--document") == 0) {
        platform::Application app(argc, argv);
        return runDocument(QString::fromLocal8Bit(argv[2]));
    }
    return runAll(argc, argv);
}
