// pelinor-convert [--to txt|rtf|html|pdf] INPUT OUTPUT
//
// Loads INPUT as the editor's Open does (RTF, or plain text where the file is
// not RTF) and writes it as plain text, RTF, Qt's HTML or a printed PDF. The
// format comes from --to or else from OUTPUT's extension; OUTPUT "-" is
// standard output. Exit 0 on success; 1 with one line on standard error on
// failure, and then no OUTPUT is left behind.
#include "platform/error.h"
#include "platform/printing.h"
#include "platform/richedit.h"
#include "rtf/rtf.h"
#include "rtf/safedocument.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Failure {
    QString reason;
};

const char Usage[] = "usage: pelinor-convert [--to txt|rtf|html|pdf] INPUT OUTPUT";

// The whole file, read without blocking on anything that is not a regular file.
QByteArray readInput(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw Failure{QStringLiteral("Cannot open file %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)))};
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Failure{QStringLiteral("Cannot open file %1: not a regular file").arg(path)};
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw Failure{QStringLiteral("Cannot open file %1").arg(path)};
    }
    QByteArray bytes;
    try {
        bytes = file.readAll();
    } catch (const std::bad_alloc &) {
        throw Failure{QStringLiteral("Failed to Load Stream: %1 is too large").arg(path)};
    }
    if (file.error() != QFileDevice::NoError)
        throw Failure{QStringLiteral("Cannot read file %1: %2").arg(path, file.errorString())};
    return bytes;
}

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

void writeOutput(const QString &path, const QByteArray &bytes)
{
    if (path == QLatin1String("-")) {
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size())
            || std::fflush(stdout) != 0)
            throw Failure{QStringLiteral("Cannot write to standard output")};
        return;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))   // a short write shows in write()'s count
        throw Failure{QStringLiteral("Cannot create file %1: %2").arg(path, file.errorString())};
    // A short write sets no error and commit() would still succeed.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        throw Failure{QStringLiteral("Cannot write file %1: %2").arg(path, file.errorString())};
    }
    if (!file.commit())
        throw Failure{QStringLiteral("Cannot write file %1: %2").arg(path, file.errorString())};
}

// Prints to a temporary file beside OUTPUT and renames it, so a failed print
// leaves nothing behind.
void writePdf(const QTextDocument &doc, const QString &output, const QString &title)
{
    if (output == QLatin1String("-"))
        throw Failure{QStringLiteral("PDF output needs a file name, not standard output")};
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))   // a short write shows in write()'s count
        throw Failure{QStringLiteral("Cannot create file %1: %2").arg(output, file.errorString())};
    const QString temp = output + QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
    try {
        platform::printToPdf(doc, temp, title);
    } catch (const platform::Error &e) {
        QFile::remove(temp);
        throw Failure{QStringLiteral("PDF output: %1").arg(e.message())};
    }
    const QByteArray pdf = [&] {
        QFile printed(temp);
        return printed.open(QIODevice::ReadOnly) ? printed.readAll() : QByteArray();
    }();
    QFile::remove(temp);
    if (pdf.isEmpty())
        throw Failure{QStringLiteral("PDF output: nothing was printed")};
    // The printer reports no failed write; a complete PDF ends with its trailer.
    if (!pdf.trimmed().endsWith("%%EOF"))
        throw Failure{QStringLiteral("Cannot write file %1: the printed PDF is incomplete").arg(output)};
    if (file.write(pdf) != pdf.size()) {
        file.cancelWriting();
        throw Failure{QStringLiteral("Cannot write file %1: %2").arg(output, file.errorString())};
    }
    if (!file.commit())
        throw Failure{QStringLiteral("Cannot write file %1: %2").arg(output, file.errorString())};
}

QString formatOf(const QString &to, const QString &output)
{
    static const QStringList known = {QStringLiteral("txt"), QStringLiteral("rtf"), QStringLiteral("html"),
                                      QStringLiteral("pdf")};
    if (!to.isEmpty()) {
        if (!known.contains(to))
            throw Failure{QStringLiteral("unknown format '%1' (txt, rtf, html or pdf)").arg(to)};
        return to;
    }
    QString ext = QFileInfo(output).suffix().toLower();
    if (ext == QLatin1String("htm"))
        ext = QStringLiteral("html");
    if (ext == QLatin1String("text"))
        ext = QStringLiteral("txt");
    if (output == QLatin1String("-") || !known.contains(ext))
        throw Failure{QStringLiteral("cannot tell the output format from '%1'; use --to").arg(output)};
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
                throw Failure{QString::fromLatin1(Usage)};
            to = args[i].toLower();
        } else if (a.startsWith(QLatin1String("--to="))) {
            to = a.mid(5).toLower();
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::puts(Usage);
            return 0;
        } else if (a.startsWith(QLatin1Char('-')) && a != QLatin1String("-") && a != QLatin1String("--")) {
            throw Failure{QStringLiteral("unknown option %1; %2").arg(a, QString::fromLatin1(Usage))};
        } else if (a != QLatin1String("--")) {
            files << a;
        }
    }
    if (files.size() != 2)
        throw Failure{QString::fromLatin1(Usage)};
    const QString input = files[0], output = files[1];
    const QString format = formatOf(to, output);

    const QByteArray bytes = readInput(input);
    rtf::SafeDocument doc;   // pictures only from the input's own data
    doc.setDefaultFont(platform::baseFont());   // as in the editor, for text that names no font
    const rtf::Result result = rtf::read(bytes, doc);
    if (!result)
        throw Failure{QStringLiteral("Failed to Load Stream: %1 (at byte %2)").arg(result.message).arg(result.offset)};

    if (format == QLatin1String("txt"))
        writeOutput(output, plainText(doc));
    else if (format == QLatin1String("rtf"))
        writeOutput(output, rtf::write(doc));
    else if (format == QLatin1String("html"))
        writeOutput(output, doc.toHtml().toUtf8());
    else
        writePdf(doc, output, input);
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

int main(int argc, char **argv)
{
    // Fonts and the document model need a GUI application; no screen is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    try {
        return convert(args);
    } catch (const Failure &f) {
        QString line = f.reason;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        std::fprintf(stderr, "pelinor-convert: %s\n", line.toLocal8Bit().constData());
    } catch (const platform::Error &e) {
        std::fprintf(stderr, "pelinor-convert: %s\n", e.message().toLocal8Bit().constData());
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "pelinor-convert: out of memory\n");
    }
    return 1;
}
