#include "platform/savewrite.h"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <unistd.h>

namespace platform {

namespace {

SaveInterruption nextInterruption;   // for the next save only

} // namespace

void interruptNextSave(SaveInterruption interruption)
{
    nextInterruption = std::move(interruption);
}

SaveInterruption takeSaveInterruption()
{
    return std::exchange(nextInterruption, SaveInterruption());
}

bool writeAll(int fd, const char *data, qint64 size, qint64 offset)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool writeContent(int fd, const QByteArray &bytes, const SaveInterruption &stop)
{
    const qint64 size = bytes.size();
    const qint64 first = stop.reached && stop.afterBytes < size ? std::max<qint64>(stop.afterBytes, 0) : size;
    if (!writeAll(fd, bytes.constData(), first))
        return false;
    if (first < size && !stop.reached()) {
        errno = ENOSPC;
        return false;
    }
    return writeAll(fd, bytes.constData() + first, size - first, first);
}

} // namespace platform
