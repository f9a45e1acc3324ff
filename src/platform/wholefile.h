// Writing a file's whole new content so that a failure leaves the old file
// as it was.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Writes `bytes` to `path` as a save does (replaceFile, platform/savewrite.h):
// into a temporary file beside `path`, renamed over it once every byte has
// been written and flushed, keeping the old file's mode, owner and group. A
// write that went only part of the way (a full disk, a file size limit: the
// count comes back short without an error) or any other failure leaves
// `path` as it was and throws platform::Error "Cannot create file <path>:
// <reason>" or "Cannot write file <path>: <reason>". Takes the hold of
// interruptNextSave as saveDocument does.
// Where there is nothing to replace, `path` is written to as a stream:
// - a name of one of this process's descriptors (/dev/stdout, /dev/fd/N,
//   /proc/self/fd/N) is written through that descriptor, at its offset or,
//   where it was opened for appending, at the end: `... /dev/stdout >>log`
//   adds to the log rather than replacing it;
// - a device or a pipe in `path`'s place is opened and written to (it has
//   no old content to keep, and must not become a plain file).
void writeWholeFile(const QString &path, const QByteArray &bytes);

// Writes all of `bytes` to the stream `fd`, however many calls it takes.
// Returns 0, or the errno of the write that failed (EPIPE where the reader
// has gone, with SIGPIPE ignored; ENOSPC for a write that wrote nothing).
int writeToDescriptor(int fd, const QByteArray &bytes);

} // namespace platform
