// The objects in the text the layouts draw: inline pictures (at the size the
// format gives, cropped as it says) and notes (footnotes, endnotes,
// annotations: one object character where the reference was, shown as a
// small raised mark, its number (notes.h); the note itself is kept as its
// RTF, see rtf.h, and shown as the mark's tooltip) and the current page number (its page where
// the layout is in pages, else 1).
#pragma once

#include <QString>

class QAbstractTextDocumentLayout;
class QTextDocument;

namespace platform {

// Lets a layout (ours or Qt's) draw them. Idempotent.
void registerTextObjects(QAbstractTextDocumentLayout *layout);

// The text of the note at character `position`, empty where none is there.
QString noteTextAt(const QTextDocument *doc, int position);

} // namespace platform
