#include "platform/documentfile.h"
#include "platform/error.h"
#include "platform/savewrite.h"
#include "rtf/rtf.h"

#include <QFile>
#include <QTextDocument>

#include <algorithm>
#include <fcntl.h>
#include <new>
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
    // The whole content is made before the file is touched.
    QByteArray bytes;
    try {
        bytes = rtf::write(doc);
    } catch (const std::bad_alloc &) {
        throw failedToSave();
    }
    const Replacement done = replaceFile(path, bytes, stop);
    if (done.status == Replacement::CannotCreate)
        throw cannotCreate(path);
    if (!done)
        throw failedToSave();
}

} // namespace platform
