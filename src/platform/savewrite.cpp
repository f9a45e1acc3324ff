#include "platform/savewrite.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <new>
#include <utility>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

SaveInterruption nextInterruption;   // for the next save only

Replacement failed(Replacement::Status status, int error = 0)
{
    return {status, error};
}

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int d) : fd(d) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// While saving, a file size limit (ulimit -f) makes write() fail with EFBIG
// instead of killing the program with the user's text in it.
class IgnoreFileSizeSignal {
public:
    IgnoreFileSizeSignal()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &m_saved);
    }
    ~IgnoreFileSizeSignal() { ::sigaction(SIGXFSZ, &m_saved, nullptr); }
    IgnoreFileSizeSignal(const IgnoreFileSizeSignal &) = delete;
    IgnoreFileSizeSignal &operator=(const IgnoreFileSizeSignal &) = delete;

private:
    struct sigaction m_saved {};
};

bool readAll(int fd, QByteArray &into, qint64 size)
{
    into.resize(size);
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, into.data() + done, size_t(size - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Whether this process may write to `path` (with its effective ids, as the
// open itself would be checked). False for a read-only file, an immutable one
// and one on a read-only file system.
bool mayWrite(const QString &path)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
}

// The new file takes the old one's mode, and its owner and group where we
// may give them (always as root, the group where we belong to it), so that
// saving someone else's document does not make it ours. The mode is set
// from the old file's bits themselves: QSaveFile copies them as Qt sees
// them, and to root every file is writable, so a read-only file would come
// back writable.
void keepOwnerAndMode(int fd, const struct stat &old)
{
    struct stat now {};
    if (fd < 0 || ::fstat(fd, &now) != 0)
        return;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), old.st_gid);
    (void)::fchmod(fd, old.st_mode & 07777);   // after the owner: a change of owner clears set-id bits
}

// Makes the rename that replaced the file durable.
void syncFolder(const QString &file)
{
    const Descriptor dir(::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(),
                                O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0)
        (void)::fsync(dir.fd);
}

// Saving over the file itself, for a writable file in a folder where no
// temporary file can be made. The space is reserved before the first byte is
// overwritten and the old content is written back where writing fails (disk
// full, a file size limit), so a failure leaves the file as it was. Only a
// crash part-way through can leave a mixture here.
Replacement overwriteInPlace(const QString &path, const QByteArray &bytes, const SaveInterruption &stop)
{
    const Descriptor file(::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return failed(Replacement::CannotCreate, file.fd < 0 ? errno : 0);
    QByteArray old;
    try {
        if (!readAll(file.fd, old, st.st_size))
            return failed(Replacement::CannotCreate, errno);
    } catch (const std::bad_alloc &) {
        return failed(Replacement::WriteFailed, ENOMEM);   // nothing written yet
    }
    rlimit fileSize {};
    if (::getrlimit(RLIMIT_FSIZE, &fileSize) == 0 && fileSize.rlim_cur != RLIM_INFINITY
        && rlim_t(bytes.size()) > fileSize.rlim_cur)
        return failed(Replacement::WriteFailed, EFBIG);   // over the file size limit: nothing written yet
    if (bytes.size() > old.size() && ::fallocate(file.fd, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) != 0
        && errno != EOPNOTSUPP && errno != ENOSYS)
        return failed(Replacement::WriteFailed, errno);   // nothing written yet
    if (!writeContent(file.fd, bytes, stop) || ::ftruncate(file.fd, off_t(bytes.size())) != 0
        || ::fsync(file.fd) != 0) {
        const int error = errno;
        writeAll(file.fd, old.constData(), old.size());
        (void)::ftruncate(file.fd, off_t(old.size()));
        (void)::fsync(file.fd);
        return failed(Replacement::WriteFailed, error);
    }
    return {};
}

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

Replacement replaceFile(const QString &path, const QByteArray &bytes, const SaveInterruption &stop)
{
    // QFileInfo follows a symbolic link: the link stays and its target is
    // what gets written.
    const QFileInfo target(path);
    const bool exists = target.exists();
    if (exists && !target.isFile())
        return failed(Replacement::CannotCreate, EISDIR);
    if (exists && !mayWrite(path))
        return failed(Replacement::CannotCreate, errno);
    struct stat old {};
    if (exists && ::stat(QFile::encodeName(path).constData(), &old) != 0)
        return failed(Replacement::CannotCreate, errno);

    const IgnoreFileSizeSignal quiet;
    // A temporary file in the file's folder, flushed and renamed over it
    // once complete: the old file stays whole until the new one is.
    QSaveFile file(path);
    // Unbuffered: a write cut short shows in write()'s count. Through the
    // buffer, a content smaller than it is written at commit(), which then
    // succeeds with the file cut.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int error = errno;
        const QString folder = QFileInfo(target.canonicalFilePath()).absolutePath();
        if (exists && !mayWrite(folder))
            return overwriteInPlace(path, bytes, stop);
        return failed(Replacement::CannotCreate, error);
    }
    // Written through the descriptor, every count checked; commit() then
    // flushes nothing of its own, syncs and renames.
    if (!writeContent(int(file.handle()), bytes, stop)) {
        const int error = errno;
        file.cancelWriting();
        return failed(Replacement::WriteFailed, error);
    }
    // Once written: a write clears set-id bits.
    if (exists)
        keepOwnerAndMode(int(file.handle()), old);
    if (!file.commit())
        return failed(Replacement::WriteFailed, errno);
    syncFolder(exists ? target.canonicalFilePath() : target.absoluteFilePath());
    return {};
}

} // namespace platform
