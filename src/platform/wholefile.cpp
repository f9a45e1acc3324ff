#include "platform/wholefile.h"
#include "platform/error.h"
#include "platform/savewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

Error cannotWrite(const QString &path, int error)
{
    return Error(QStringLiteral("Cannot write file %1: %2").arg(path, systemReason(error)));
}

// Where `path` (itself or through symbolic links) is a /proc/PID/fd/N name
// of this process's descriptor N (/dev/stdout, /dev/fd/1, /proc/self/fd/1),
// N; else -1. Only the names are followed, never a descriptor's target: a
// regular file that is also open as standard output but named by its own
// path is a file like any other.
int descriptorNamedBy(const QString &path)
{
    static const QRegularExpression fdFolder(QStringLiteral("^/proc/(%1|%1/task/\\d+)/fd$").arg(::getpid()));
    static const QRegularExpression number(QStringLiteral("^\\d{1,9}$"));
    QString name = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (int links = 0; links < 40; ++links) {
        const QFileInfo at(name);
        const QString folder = QFileInfo(at.absolutePath()).canonicalFilePath();
        if (fdFolder.match(folder).hasMatch() && number.match(at.fileName()).hasMatch())
            return at.fileName().toInt();
        const QString target = at.isSymLink() ? at.symLinkTarget() : QString();   // absolute
        if (target.isEmpty())
            return -1;
        name = QDir::cleanPath(target);
    }
    return -1;
}

// A descriptor that is not a regular file (a pipe, a device) cannot be
// replaced: a rename over /dev/null would put a plain file in its place.
bool isSpecialFile(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode)
        && !S_ISDIR(st.st_mode);
}

// A device or a pipe is opened and written to as it is. A pipe nobody reads
// fails at once instead of waiting for a reader.
void writeToSpecialFile(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw Error(QStringLiteral("Cannot create file %1: %2").arg(path, systemReason(errno)));
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    const int error = writeToDescriptor(fd, bytes);
    if (error) {
        ::close(fd);
        throw cannotWrite(path, error);
    }
    if (::close(fd) != 0 && errno != EINTR)
        throw cannotWrite(path, errno);
}

} // namespace

int writeToDescriptor(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {   // a stream handed down non-blocking
            pollfd ready {fd, POLLOUT, 0};
            if (::poll(&ready, 1, -1) >= 0 || errno == EINTR)
                continue;
        }
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        p += n;
        left -= n;
    }
    return 0;
}

void writeWholeFile(const QString &path, const QByteArray &bytes)
{
    const SaveInterruption stop = takeSaveInterruption();
    const int fd = descriptorNamedBy(path);
    if (fd >= 0) {
        if (const int error = writeToDescriptor(fd, bytes))
            throw cannotWrite(path, error);
        return;
    }
    if (isSpecialFile(path)) {
        writeToSpecialFile(path, bytes);
        return;
    }
    const Replacement done = replaceFile(path, bytes, stop);
    if (done.status == Replacement::CannotCreate)
        throw Error(QStringLiteral("Cannot create file %1: %2")
                        .arg(path, systemReason(done.error ? done.error : EACCES)));
    if (!done)
        throw cannotWrite(path, done.error ? done.error : EIO);
}

} // namespace platform
