// Notes (footnotes, endnotes, annotations) in the text: each is one object
// character where its reference was, shown as a small raised mark; the note
// itself is kept as its RTF (see rtf.h) and shown as the mark's tooltip.
#pragma once

#include <QString>

class QTextDocument;

namespace platform {

// Lets the document's current layout draw notes. Idempotent.
void registerNoteMarks(QTextDocument *doc);

// The text of the note at character `position`, empty where none is there.
QString noteTextAt(const QTextDocument *doc, int position);

} // namespace platform
