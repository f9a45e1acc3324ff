// pelinor-convert [--to txt|rtf|html|pdf] INPUT OUTPUT
//
// Loads INPUT as the editor's Open does, through the same loadDocument (RTF,
// or plain text where the file is not RTF; a regular file only, with the
// editor's error texts), and writes it as plain text, RTF, Qt's HTML or a
// printed PDF. The format comes from --to or else from OUTPUT's extension;
// OUTPUT "-" is standard output. Exit 0 on success; 1 with one line on
// standard error on failure, and then OUTPUT is as it was (absent, or its old
// bytes): every output is made in memory and written whole or not at all.
#include "convert.h"
#include "platform/documentfile.h"
#include "platform/error.h"
#include "platform/printing.h"
#include "platform/richedit.h"
#include "platform/wholefile.h"
#include "rtf/rtf.h"
#include "rtf/safedocument.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

const char Usage[] = "usage: pelinor-convert [--to txt|rtf|html|pdf] INPUT OUTPUT";

QByteArray plainText(const QTextDocument &doc)
{
    QByteArray out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QString line = b.text();
        line.replace(QChar::LineSeparator, QLatin1Char('\n'));
        line.remove(QChar::ObjectReplacementCharacter);
        out += line.toUtf8();
        out += '\n';
    }
    return out;
}

// Every byte or a failure: standard output is checked as a file is (a
// short count, a reader that has gone), and a file is written whole or not
// at all.
void writeOutput(const QString &path, const QByteArray &bytes)
{
    if (path == QLatin1String("-")) {
        if (const int error = platform::writeToDescriptor(STDOUT_FILENO, bytes))
            throw platform::Error(QStringLiteral("Cannot write to standard output: %1")
                                      .arg(QString::fromLocal8Bit(std::strerror(error))));
        return;
    }
    platform::writeWholeFile(path, bytes);
}

QByteArray pdf(const QTextDocument &doc, const QString &output, const QString &title)
{
    if (output == QLatin1String("-"))
        throw platform::Error(QStringLiteral("PDF output needs a file name, not standard output"));
    return platform::pdfOf(doc, title);
}

QString formatOf(const QString &to, const QString &output)
{
    static const QStringList known = {QStringLiteral("txt"), QStringLiteral("rtf"), QStringLiteral("html"),
                                      QStringLiteral("pdf")};
    if (!to.isEmpty()) {
        if (!known.contains(to))
            throw platform::Error(QStringLiteral("unknown format '%1' (txt, rtf, html or pdf)").arg(to));
        return to;
    }
    QString ext = QFileInfo(output).suffix().toLower();
    if (ext == QLatin1String("htm"))
        ext = QStringLiteral("html");
    if (ext == QLatin1String("text"))
        ext = QStringLiteral("txt");
    if (output == QLatin1String("-") || !known.contains(ext))
        throw platform::Error(QStringLiteral("cannot tell the output format from '%1'; use --to").arg(output));
    return ext;
}

int convert(const QStringList &args)
{
    QString to;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--to")) {
            if (++i >= args.size())
                throw platform::Error(QString::fromLatin1(Usage));
            to = args[i].toLower();
        } else if (a.startsWith(QLatin1String("--to="))) {
            to = a.mid(5).toLower();
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::puts(Usage);
            return 0;
        } else if (a.startsWith(QLatin1Char('-')) && a != QLatin1String("-") && a != QLatin1String("--")) {
            throw platform::Error(QStringLiteral("unknown option %1; %2").arg(a, QString::fromLatin1(Usage)));
        } else if (a != QLatin1String("--")) {
            files << a;
        }
    }
    if (files.size() != 2)
        throw platform::Error(QString::fromLatin1(Usage));
    const QString input = files[0], output = files[1];
    const QString format = formatOf(to, output);

    rtf::SafeDocument doc;   // pictures only from the input's own data
    doc.setDefaultFont(platform::baseFont());   // as in the editor, for text that names no font
    platform::loadDocument(input, doc);

    if (format == QLatin1String("txt"))
        writeOutput(output, plainText(doc));
    else if (format == QLatin1String("rtf"))
        writeOutput(output, rtf::write(doc));
    else if (format == QLatin1String("html"))
        writeOutput(output, doc.toHtml().toUtf8());
    else
        writeOutput(output, pdf(doc, output, input));
    return 0;
}

// Qt's own warnings (fonts, runtime folder) would break the one-line promise
// of standard error; only its critical messages are let through.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "pelinor-convert: %s\n", message.toLocal8Bit().constData());
}

} // namespace

int runConverter(int argc, char **argv)
{
    // Fonts and the document model need a GUI application; no screen is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    // Over a file size limit a write fails with EFBIG, and into a pipe whose
    // reader has gone with EPIPE, each reported as any other failed write,
    // rather than the signal killing us half-way without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    try {
        return convert(args);
    } catch (const platform::Error &e) {
        QString line = e.message();
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        std::fprintf(stderr, "pelinor-convert: %s\n", line.toLocal8Bit().constData());
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "pelinor-convert: out of memory\n");
    }
    return 1;
}
