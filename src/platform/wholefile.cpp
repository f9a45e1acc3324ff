#include "platform/wholefile.h"
#include "platform/error.h"
#include "platform/savewrite.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A device or a pipe is written to as it is: renaming a new file over it
// would put a plain file in the place of /dev/null, say. A pipe nobody reads
// fails at once instead of waiting for a reader.
void writeToSpecialFile(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw Error(QStringLiteral("Cannot create file %1: %2").arg(path, systemReason(errno)));
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            throw Error(QStringLiteral("Cannot write file %1: %2").arg(path, systemReason(error)));
        }
        p += n;
        left -= n;
    }
    if (::close(fd) != 0 && errno != EINTR)
        throw Error(QStringLiteral("Cannot write file %1: %2").arg(path, systemReason(errno)));
}

bool isSpecialFile(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode)
        && !S_ISDIR(st.st_mode);
}

} // namespace

void writeWholeFile(const QString &path, const QByteArray &bytes)
{
    const SaveInterruption stop = takeSaveInterruption();
    if (isSpecialFile(path)) {
        writeToSpecialFile(path, bytes);
        return;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot create file %1: %2").arg(path, file.errorString()));
    // Written through the descriptor, every count checked (a full disk or a
    // file size limit gives a short count, not an error, through QFileDevice);
    // commit() then flushes nothing of its own, syncs and renames.
    if (!writeContent(int(file.handle()), bytes, stop)) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        // Not committed: the file object removes its temporary file.
        throw Error(QStringLiteral("Cannot write file %1: %2").arg(path, reason));
    }
    if (!file.commit())
        throw Error(QStringLiteral("Cannot write file %1: %2").arg(path, file.errorString()));
}

} // namespace platform
