// Loading and saving a document's file through the RTF engine. Failures are
// raised as platform::Error with the texts the user sees.
#pragma once

#include <QString>

class QTextDocument;

namespace platform {

// Replaces `doc` by the file at `path`: RTF, or plain text where the file is
// not RTF. Only regular files are read; anything else (a folder, a FIFO, a
// device) fails at once, without blocking.
// Throws "Cannot open file <path>" or "Failed to Load Stream"; `doc` is then
// left empty.
void loadDocument(const QString &path, QTextDocument &doc);

// Writes `doc` as RTF to `path`. The new content replaces the old file only
// once it is completely written, so a failure leaves the old file whole.
// Throws "Cannot create file <path>" or "Failed to Save Stream".
void saveDocument(const QTextDocument &doc, const QString &path);

} // namespace platform
