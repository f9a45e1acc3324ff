#include "platform/documentfile.h"
#include "platform/error.h"
#include "platform/savewrite.h"
#include "rtf/rtf.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextDocument>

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

Error cannotOpen(const QString &path)
{
    return Error(QStringLiteral("Cannot open file %1").arg(path));
}

Error cannotCreate(const QString &path)
{
    return Error(QStringLiteral("Cannot create file %1").arg(path));
}

Error failedToLoad()
{
    return Error(QStringLiteral("Failed to Load Stream"));
}

Error failedToSave()
{
    return Error(QStringLiteral("Failed to Save Stream"));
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

constexpr qint64 ReadPieceBytes = qint64(4) << 20;   // read between progress reports

// Opens without blocking (a FIFO with no writer would otherwise wait) and
// reads only what is a regular file, a piece at a time, telling `progress`
// (with nothing loaded yet) between the pieces. False where it cancelled.
bool readRegularFile(const QString &path, QByteArray &bytes, const LoadProgress &progress)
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
    try {
        bytes.clear();
        bytes.reserve(qsizetype(st.st_size));
        for (;;) {
            const qsizetype at = bytes.size();
            const qint64 room = bytes.capacity() - at;
            if (room > 0) {   // into the room reserved for the size the file had
                const qint64 want = std::min(room, ReadPieceBytes);
                bytes.resize(at + qsizetype(want));
                const qint64 got = file.read(bytes.data() + at, want);
                if (got < 0)
                    throw failedToLoad();
                bytes.resize(at + qsizetype(got));
                if (got == 0)
                    return true;
            } else {   // the end, or more where the file grew meanwhile
                const QByteArray more = file.read(ReadPieceBytes);
                if (file.error() != QFileDevice::NoError)
                    throw failedToLoad();
                if (more.isEmpty())
                    return true;
                bytes += more;
            }
            if (progress && !progress(0, st.st_size))
                return false;
        }
    } catch (const std::bad_alloc &) {   // a file larger than the memory left
        throw failedToLoad();
    }
}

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

// The new file takes the old one's owner and group where we may give them
// (always as root, the group where we belong to it), so that saving someone
// else's document does not make it ours.
void keepOwner(int fd, const struct stat &old)
{
    struct stat now {};
    if (fd < 0 || ::fstat(fd, &now) != 0)
        return;
    if (now.st_uid == old.st_uid && now.st_gid == old.st_gid)
        return;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), old.st_gid);
    (void)::fchmod(fd, old.st_mode & 07777);   // a change of owner clears set-id bits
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
void overwriteInPlace(const QString &path, const QByteArray &bytes, const SaveInterruption &stop)
{
    const Descriptor file(::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw cannotCreate(path);
    QByteArray old;
    try {
        if (!readAll(file.fd, old, st.st_size))
            throw cannotCreate(path);
    } catch (const std::bad_alloc &) {
        throw failedToSave();   // nothing written yet
    }
    rlimit fileSize {};
    if (::getrlimit(RLIMIT_FSIZE, &fileSize) == 0 && fileSize.rlim_cur != RLIM_INFINITY
        && rlim_t(bytes.size()) > fileSize.rlim_cur)
        throw failedToSave();   // over the file size limit: nothing written yet
    if (bytes.size() > old.size() && ::fallocate(file.fd, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) != 0
        && errno != EOPNOTSUPP && errno != ENOSYS)
        throw failedToSave();   // nothing written yet
    if (!writeContent(file.fd, bytes, stop) || ::ftruncate(file.fd, off_t(bytes.size())) != 0
        || ::fsync(file.fd) != 0) {
        writeAll(file.fd, old.constData(), old.size());
        (void)::ftruncate(file.fd, off_t(old.size()));
        (void)::fsync(file.fd);
        throw failedToSave();
    }
}

} // namespace

void loadDocument(const QString &path, QTextDocument &doc)
{
    loadDocument(path, doc, LoadProgress());
}

bool loadDocument(const QString &path, QTextDocument &doc, const LoadProgress &progress, bool *binary)
{
    doc.clear();
    doc.setModified(false);
    if (binary)
        *binary = false;
    QByteArray bytes;
    if (!readRegularFile(path, bytes, progress))
        return false;
    if (binary)
        *binary = rtf::isBinary(bytes);
    rtf::ReadOptions options;
    if (progress) {
        options.context = const_cast<LoadProgress *>(&progress);
        options.progress = [](qsizetype done, qsizetype total, void *context) {
            return (*static_cast<const LoadProgress *>(context))(done, total);
        };
    }
    const rtf::Result result = rtf::read(bytes, doc, options);
    if (!result) {
        doc.clear();
        doc.setModified(false);
        if (result.status == rtf::Status::Cancelled)
            return false;
        throw failedToLoad();
    }
    doc.setModified(false);
    return true;
}

void saveDocument(const QTextDocument &doc, const QString &path)
{
    const SaveInterruption stop = takeSaveInterruption();
    // QFileInfo follows a symbolic link: the link stays and its target is
    // what gets written.
    const QFileInfo target(path);
    const bool exists = target.exists();
    if (exists && (!target.isFile() || !mayWrite(path)))
        throw cannotCreate(path);
    struct stat old {};
    if (exists && ::stat(QFile::encodeName(path).constData(), &old) != 0)
        throw cannotCreate(path);

    // The whole content is made before the file is touched.
    QByteArray bytes;
    try {
        bytes = rtf::write(doc);
    } catch (const std::bad_alloc &) {
        throw failedToSave();
    }

    const IgnoreFileSizeSignal quiet;
    // A temporary file in the document's folder, flushed and renamed over it
    // once complete: the old file stays whole until the new one is.
    QSaveFile file(path);
    // Unbuffered: a write cut short shows in write()'s count. Through the
    // buffer, a document smaller than it is written at commit(), which then
    // succeeds with the file cut.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const QString folder = QFileInfo(target.canonicalFilePath()).absolutePath();
        if (exists && !mayWrite(folder)) {
            overwriteInPlace(path, bytes, stop);
            return;
        }
        throw cannotCreate(path);
    }
    if (exists)
        keepOwner(int(file.handle()), old);
    // Written through the descriptor, every count checked; commit() then
    // flushes nothing of its own, syncs and renames.
    if (!writeContent(int(file.handle()), bytes, stop) || !file.commit()) {
        file.cancelWriting();
        throw failedToSave();
    }
    syncFolder(exists ? target.canonicalFilePath() : target.absoluteFilePath());
}

} // namespace platform
