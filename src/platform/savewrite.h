// Writing a save's new content through a file descriptor, every count
// checked, with the hold a test may put on the next save.
#pragma once

#include <QByteArray>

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

} // namespace platform
