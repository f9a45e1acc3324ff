// Replacing a file's content as a save does, the editor's and the
// converter's alike: through a file descriptor, every count checked, with
// the hold a test may put on the next save.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace platform {

// A hold on the next save (saveDocument or writeWholeFile), for tests of what
// a write that stops part-way leaves behind: once `afterBytes` bytes of the
// new content are written (to the temporary file, or over the file itself in
// place), `reached` is called; where it returns false the write fails there,
// as on a full disk (ENOSPC), and where it returns true the write goes on. A
// test may also pause in `reached` (and be killed there). Taken by the next
// save, whatever becomes of it; a content of `afterBytes` or fewer bytes
// never calls it.
struct SaveInterruption {
    qint64 afterBytes = 0;
    std::function<bool()> reached;
};
void interruptNextSave(SaveInterruption interruption);

// For the saves: the hold set for this one (empty where none), cleared.
SaveInterruption takeSaveInterruption();

// Writes `size` bytes at `offset`, however many calls it takes; false with
// errno set where a write fails or writes nothing (a full disk, a file size
// limit with SIGXFSZ ignored).
bool writeAll(int fd, const char *data, qint64 size, qint64 offset = 0);

// Writes the new content from the start of the file, with the save's hold
// (if any) where it asks to be.
bool writeContent(int fd, const QByteArray &bytes, const SaveInterruption &stop);

// How replaceFile ended; `error` is the system's errno where one told why.
struct Replacement {
    enum Status { Done, CannotCreate, WriteFailed };
    Status status = Done;
    int error = 0;
    explicit operator bool() const { return status == Done; }
};

// Makes `bytes` the content of the regular file at `path` (made where there
// is none). A failure never leaves the old file part written:
// - The content goes to a temporary file in the same folder (an unnamed one
//   where the file system allows), flushed to disk and renamed over the old
//   file; a crash part-way leaves the old file whole and nothing beside it.
// - The new file keeps the old one's mode (a read-only file saved by root
//   stays read-only) and, where we may give them, its owner and group. A
//   symbolic link stays a link; its target is written. A file with several
//   hard links becomes a file of its own under `path`: the other names keep
//   the previous content.
// - In a folder where no file can be made, a writable file is written over
//   in place, with its space reserved first and the old content put back if
//   writing fails.
// CannotCreate where the file cannot be written (a read-only file, a folder
// in its place, a missing or unwritable folder); WriteFailed where writing
// fails (disk full, a file size limit, which fails the write instead of
// ending the program).
Replacement replaceFile(const QString &path, const QByteArray &bytes, const SaveInterruption &stop);

} // namespace platform
