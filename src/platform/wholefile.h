// Writing a file's whole new content so that a failure leaves the old file
// as it was.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Writes `bytes` into a temporary file beside `path` and renames it over
// `path` once every byte has been written and flushed. A write that went
// only part of the way (a full disk, a file size limit: the count comes back
// short without an error) or any other failure removes the temporary file,
// leaves `path` as it was and throws platform::Error "Cannot create file
// <path>: <reason>" or "Cannot write file <path>: <reason>". Takes the hold
// of interruptNextSave (platform/savewrite.h) as saveDocument does. A device
// or a pipe in `path`'s place is written to directly (it has no old content
// to keep, and must not be replaced by a plain file).
void writeWholeFile(const QString &path, const QByteArray &bytes);

} // namespace platform
