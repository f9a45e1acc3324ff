#include "platform/documentfile.h"
#include "platform/error.h"
#include "rtf/rtf.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextDocument>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

Error cannotOpen(const QString &path)
{
    return Error(QStringLiteral("Cannot open file %1").arg(path));
}

// Opens without blocking (a FIFO with no writer would otherwise wait) and
// reads only what is a regular file.
QByteArray readRegularFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw cannotOpen(path);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw cannotOpen(path);
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw cannotOpen(path);
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Failed to Load Stream"));
    return bytes;
}

} // namespace

void loadDocument(const QString &path, QTextDocument &doc)
{
    doc.clear();
    doc.setModified(false);
    const QByteArray bytes = readRegularFile(path);
    if (!rtf::read(bytes, doc)) {
        doc.clear();
        doc.setModified(false);
        throw Error(QStringLiteral("Failed to Load Stream"));
    }
    doc.setModified(false);
}

void saveDocument(const QTextDocument &doc, const QString &path)
{
    const QFileInfo target(path);
    if (target.exists() && !target.isFile())
        throw Error(QStringLiteral("Cannot create file %1").arg(path));
    QSaveFile file(path);
    file.setDirectWriteFallback(true);   // a folder we may not write in, a file we may
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot create file %1").arg(path));
    const QByteArray bytes = rtf::write(doc);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        file.cancelWriting();
        throw Error(QStringLiteral("Failed to Save Stream"));
    }
}

} // namespace platform
