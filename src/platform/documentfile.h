// Loading and saving a document's file through the RTF engine. Failures are
// raised as platform::Error with the texts the user sees.
#pragma once

#include "platform/savewrite.h"   // interruptNextSave, for the save tests

#include <QString>

#include <functional>

class QTextDocument;

namespace platform {

// Replaces `doc` by the file at `path`: RTF, or plain text where the file is
// not RTF. Only regular files are read; anything else (a folder, a FIFO, a
// device) fails at once, without blocking.
// Throws "Cannot open file <path>" or "Failed to Load Stream" (also where the
// document does not fit in the memory left); `doc` is then left empty.
void loadDocument(const QString &path, QTextDocument &doc);

// Called now and then while a file (RTF or plain text) is loaded, with the
// bytes read into the document so far (none while the file itself is being
// read) and the file's size; returning false cancels the load.
using LoadProgress = std::function<bool(qint64 done, qint64 total)>;

// As above, reporting progress. Returns false where `progress` cancelled the
// load; `doc` is then left empty. Where `binary` is given, it tells whether
// the file was read as plain text though it holds bytes no text file has
// (rtf::isBinary).
bool loadDocument(const QString &path, QTextDocument &doc, const LoadProgress &progress,
                  bool *binary = nullptr);

// Writes `doc` as RTF to `path` through replaceFile (platform/savewrite.h):
// a failure never leaves the old file part written, and the new file keeps
// the old one's mode, owner and group.
// Throws "Cannot create file <path>" where the file cannot be written (a
// read-only file, a folder in its place, a missing or unwritable folder) and
// "Failed to Save Stream" where writing fails (disk full, file size limit,
// no memory left for the RTF).
void saveDocument(const QTextDocument &doc, const QString &path);

} // namespace platform
