// Clipboard and drag-and-drop of the rich-edit control: what goes out is RTF
// written by our engine plus plain text; what comes in is RTF read by our
// engine, else plain text. HTML, images and URLs are never taken, so pasting
// follows the same rules as loading a file: nothing named in the data is
// fetched or opened.
//
// The rich-edit control routes QTextEdit's three hooks here:
//
//   QMimeData *createMimeDataFromSelection() const override
//   { return platform::mimeFromSelection(textCursor()); }
//
//   bool canInsertFromMimeData(const QMimeData *source) const override
//   { return platform::canInsertFromMime(source); }
//
//   void insertFromMimeData(const QMimeData *source) override
//   { QTextCursor c = textCursor(); platform::insertFromMime(c, source); setTextCursor(c); ensureCursorVisible(); }
#pragma once

#include <QStringList>

class QMimeData;
class QTextCursor;

namespace platform {

// The MIME types under which RTF travels, in the order we prefer them when
// reading: "text/rtf" (LibreOffice, AbiWord, the freedesktop name),
// "application/rtf" (AbiWord, the registered type) and "text/richtext"
// (LibreOffice offers and accepts its RTF under this name too). All three are
// written on copy.
const QStringList &rtfMimeTypes();

// The selection of `cursor` as RTF (every type of rtfMimeTypes()) and as plain
// text. Pictures in the selection travel inside the RTF. The content is taken
// at once; the RTF is written when it is first read. The caller owns the
// result. An empty selection gives empty data.
QMimeData *mimeFromSelection(const QTextCursor &cursor);

// True where `source` offers RTF or plain text.
bool canInsertFromMime(const QMimeData *source);

// Replaces the selection of `cursor` by the content of `source`: the RTF if
// offered and readable, else the plain text, else nothing. One undo step.
// Pictures that come inside the RTF are stored in the target document under
// names of their own, so several pastes never share or overwrite one.
void insertFromMime(QTextCursor &cursor, const QMimeData *source);

// True when the system clipboard holds plain text (this decides whether Paste
// is enabled; RTF alone or an image does not count).
bool clipboardHasPlainText();

} // namespace platform
