// Throughput and memory of the RTF engine on large files.
//
//   bench_rtf [--repeat N] FILE...   load/save MB/s, reader vs direct QTextCursor
//                                    building, reading the file as the floor
//   bench_rtf --peak FILE            load once and print the peak resident set
//   bench_rtf --only reader|direct FILE   one build of one kind, nothing else
//                                    (for callgrind: compare the two counts)
//   bench_rtf --only writer FILE     one load, then one save: only the save
//                                    is counted under callgrind
//
// Figures are printed, never judged: the targets live in the README.
#include "rtf/rtf.h"
#include "rtf/tokenizer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

double mb(qint64 bytes) { return double(bytes) / (1024.0 * 1024.0); }

// Best wall time in seconds of `repeat` runs of `work`; `before` runs untimed
// ahead of each run (to start from a fresh document).
double best(int repeat, const std::function<void()> &work,
            const std::function<void()> &before = {})
{
    double bestSeconds = 1e30;
    for (int i = 0; i < repeat; ++i) {
        if (before)
            before();
        QElapsedTimer t;
        t.start();
        work();
        bestSeconds = std::min(bestSeconds, t.nsecsElapsed() / 1e9);
    }
    return bestSeconds;
}

long statusKb(const char *field)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            value = std::atol(line + n + 1);
            break;
        }
    }
    std::fclose(f);
    return value;
}

QByteArray slurp(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_rtf: cannot open %s\n", qPrintable(path));
        std::exit(1);
    }
    return f.readAll();
}

// What a document holds, flattened to the calls that would build it again:
// one entry per block with its formats, its list, and its runs.
struct Run {
    QString text;
    QTextCharFormat format;
};
struct Block {
    QTextBlockFormat blockFormat;
    QTextCharFormat charFormat;
    int list = -1;   // index into Recipe::lists, or -1
    std::vector<Run> runs;
};
struct Recipe {
    std::vector<QTextListFormat> lists;
    std::vector<Block> blocks;
    qint64 runCount = 0;
};

Recipe recipeOf(const QTextDocument &doc)
{
    Recipe r;
    std::vector<const QTextList *> seen;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        Block block;
        // A list member's format names its list by an object index of the
        // source document; the copy joins its own list instead.
        block.blockFormat = b.blockFormat();
        block.blockFormat.setObjectIndex(-1);
        block.charFormat = b.charFormat();
        if (QTextList *l = b.textList()) {
            auto it = std::find(seen.begin(), seen.end(), l);
            if (it == seen.end()) {
                seen.push_back(l);
                r.lists.push_back(l->format());
                block.list = int(seen.size() - 1);
            } else {
                block.list = int(it - seen.begin());
            }
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            block.runs.push_back({f.text(), f.charFormat()});
            ++r.runCount;
        }
        r.blocks.push_back(std::move(block));
    }
    return r;
}

// The same document built straight through QTextCursor: what the reader would
// cost if parsing were free.
void build(const Recipe &r, QTextDocument &doc)
{
    doc.clear();
    doc.setUndoRedoEnabled(false);
    QTextCursor c(&doc);
    // One edit block: outside one, every insertion lays out the cursor's
    // block to find its x position.
    c.beginEditBlock();
    std::vector<QTextList *> lists(r.lists.size(), nullptr);
    bool first = true;
    for (const Block &b : r.blocks) {
        if (first) {
            c.setBlockFormat(b.blockFormat);
            c.setBlockCharFormat(b.charFormat);
            first = false;
        } else {
            c.insertBlock(b.blockFormat, b.charFormat);
        }
        if (b.list >= 0) {
            QTextList *&l = lists[size_t(b.list)];
            if (l)
                l->add(c.block());
            else
                l = c.createList(r.lists[size_t(b.list)]);
        }
        for (const Run &run : b.runs)
            c.insertText(run.text, run.format);
    }
    c.endEditBlock();
}

// One vectorised pass over every byte: what no tokenizer can beat.
qint64 scan(const QByteArray &bytes)
{
    return std::count(bytes.begin(), bytes.end(), '\\');
}

// The tokenizer alone: every token of the file, nothing built.
qint64 tokenize(const QByteArray &bytes)
{
    rtf::Tokenizer t(bytes);
    qint64 count = 0;
    for (rtf::Token k = t.next(); k.kind != rtf::Token::End; k = t.next())
        count += k.kind;
    return count;
}

void benchFile(const QString &path, int repeat)
{
    const qint64 size = QFileInfo(path).size();
    std::printf("\n%s: %.1f MB\n", qPrintable(QFileInfo(path).fileName()), mb(size));

    QByteArray bytes;
    volatile qint64 sink = 0;
    const double floorRead = best(repeat, [&] { bytes = slurp(path); });
    std::printf("  %-34s %8.3f s %9.1f MB/s\n", "floor: read the file", floorRead,
                mb(size) / floorRead);
    const double floorScan = best(repeat, [&] { sink = sink + scan(bytes); });
    std::printf("  %-34s %8.3f s %9.1f MB/s\n", "floor: one pass over the bytes", floorScan,
                mb(size) / floorScan);

    const double tokens = best(repeat, [&] { sink = sink + tokenize(bytes); });
    std::printf("  %-34s %8.3f s %9.1f MB/s   (%.1fx the one-pass floor)\n", "tokenizer alone",
                tokens, mb(size) / tokens, tokens / floorScan);

    auto doc = std::make_unique<QTextDocument>();
    rtf::Result result;
    const double load = best(
        repeat, [&] { result = rtf::read(bytes, *doc); },
        [&] { doc = std::make_unique<QTextDocument>(); });
    if (!result) {
        std::printf("  load failed at %lld: %s\n", (long long)result.offset,
                    qPrintable(result.message));
        return;
    }
    std::printf("  %-34s %8.3f s %9.1f MB/s   (%d blocks, %d chars)\n", "load (rtf::read)", load,
                mb(size) / load, doc->blockCount(), doc->characterCount());

    const Recipe recipe = recipeOf(*doc);
    auto direct = std::make_unique<QTextDocument>();
    const double built = best(
        repeat, [&] { build(recipe, *direct); },
        [&] { direct = std::make_unique<QTextDocument>(); });
    std::printf("  %-34s %8.3f s %9.1f MB/s   (%lld runs)\n", "same document via QTextCursor", built,
                mb(size) / built, (long long)recipe.runCount);
    std::printf("  %-34s %+8.1f %%\n", "reader overhead over direct", (load / built - 1.0) * 100.0);

    QByteArray out;
    const double save = best(repeat, [&] { out = rtf::write(*doc); });
    std::printf("  %-34s %8.3f s %9.1f MB/s   (%.1f MB written, %.1f MB/s of input)\n",
                "save (rtf::write)", save, mb(out.size()) / save, mb(out.size()),
                mb(size) / save);
}

int peak(const QString &path)
{
    const long before = statusKb("VmHWM");
    QByteArray bytes = slurp(path);
    QTextDocument doc;
    const rtf::Result r = rtf::read(bytes, doc);
    const long after = statusKb("VmHWM");
    const double sizeKb = bytes.size() / 1024.0;
    std::printf("%s: %.1f MB, %s, peak RSS %.1f MB (%.1fx the file), %.1f MB above start "
                "(%.1fx)\n",
                qPrintable(QFileInfo(path).fileName()), mb(bytes.size()), r ? "loaded" : "failed",
                after / 1024.0, after / sizeKb, (after - before) / 1024.0,
                (after - before) / sizeKb);
    return r ? 0 : 1;
}

// One build only, for an instruction count of either side under callgrind.
int only(const QString &kind, const QString &path)
{
    const QByteArray bytes = slurp(path);
    QTextDocument doc;
    if (kind == QLatin1String("reader")) {
        CALLGRIND_TOGGLE_COLLECT;
        const bool ok = bool(rtf::read(bytes, doc));
        CALLGRIND_TOGGLE_COLLECT;
        return ok ? 0 : 1;
    }
    QTextDocument source;
    if (!rtf::read(bytes, source))
        return 1;
    if (kind == QLatin1String("writer")) {
        CALLGRIND_TOGGLE_COLLECT;
        const QByteArray out = rtf::write(source);
        CALLGRIND_TOGGLE_COLLECT;
        return out.isEmpty() ? 1 : 0;
    }
    const Recipe recipe = recipeOf(source);
    CALLGRIND_TOGGLE_COLLECT;
    build(recipe, doc);
    CALLGRIND_TOGGLE_COLLECT;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int repeat = 3;
    if (args.size() >= 2 && args[0] == QLatin1String("--peak"))
        return peak(args[1]);
    if (args.size() >= 3 && args[0] == QLatin1String("--only"))
        return only(args[1], args[2]);
    if (args.size() >= 2 && args[0] == QLatin1String("--repeat")) {
        repeat = std::max(1, args[1].toInt());
        args = args.mid(2);
    }
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: bench_rtf [--repeat N] FILE... | --peak FILE\n");
        return 2;
    }
    for (const QString &path : args)
        benchFile(path, repeat);
    return 0;
}
