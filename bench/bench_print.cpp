// Printing a long document to PDF through the editor's page loop.
//
//   bench_print [--repeat N] FILE.rtf OUT.pdf
//
// Loads FILE as the editor's Open does, then prints it to OUT with
// platform::printToPdf N times (default 3) and prints the load time, the best
// print time, the page count and the pages per second. A second line prints
// the same document through QTextDocument::print (Qt's own paginated print,
// with its 2 cm margins and page numbers) as the floor Qt itself offers.
// Figures are printed, never judged.
#include "platform/printing.h"
#include "rtf/rtf.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

double bestOf(int repeat, const std::function<void()> &work)
{
    double best = 1e30;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

int pdfPages(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    return int(QString::fromLatin1(file.readAll()).count(page));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int repeat = 3;
    if (args.size() >= 2 && args[0] == QLatin1String("--repeat")) {
        repeat = std::max(1, args[1].toInt());
        args = args.mid(2);
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: bench_print [--repeat N] FILE.rtf OUT.pdf\n");
        return 2;
    }
    const QString input = args[0], output = args[1];

    QFile file(input);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_print: cannot read %s\n", qPrintable(input));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    QTextDocument doc;
    QElapsedTimer timer;
    timer.start();
    const rtf::Result loaded = rtf::read(bytes, doc);
    const double loadSeconds = timer.nsecsElapsed() / 1e9;
    if (!loaded) {
        std::fprintf(stderr, "bench_print: %s\n", qPrintable(loaded.message));
        return 1;
    }

    const double printSeconds = bestOf(repeat, [&] {
        platform::printToPdf(doc, output, QStringLiteral("bench"));
    });
    const int pages = pdfPages(output);
    std::printf("%s: load %.2f s; printToPdf %.2f s for %d pages (%.0f pages/s), best of %d\n",
                qPrintable(QFileInfo(input).fileName()), loadSeconds, printSeconds, pages,
                pages / printSeconds, repeat);

    const QString qtOutput = output + QStringLiteral(".qt.pdf");
    const double qtSeconds = bestOf(repeat, [&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(qtOutput);
        printer.setPageSize(QPageSize(QPageSize::A4));
        doc.print(&printer);
    });
    const int qtPages = pdfPages(qtOutput);
    std::printf("%s: QTextDocument::print %.2f s for %d pages (%.0f pages/s); printToPdf takes %.2fx its time\n",
                qPrintable(QFileInfo(input).fileName()), qtSeconds, qtPages, qtPages / qtSeconds,
                printSeconds / qtSeconds);
    QFile::remove(qtOutput);
    return 0;
}
