// The parts of the writer that write pictures: each as the \pict group it
// was read as (its words, its kind and its bytes, never re-encoded), in the
// destination it came in; a picture a document was given as an image as PNG.
#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;
class QTextImageFormat;

namespace rtf {

// What tells two picture runs apart in what they write: runs with the same
// key write the same group.
QString pictureKey(const QTextImageFormat &f);

// The {\pict ...} group of picture run `f` of `doc`, hex digits 128 to a
// line; empty where there is nothing to write (an image resource that is
// none).
QByteArray pictureGroup(const QTextDocument &doc, const QTextImageFormat &f);

// `pict` (its pictureGroup()) in the destination the picture came in:
// {\*\shppict ...} with the {\nonshppict ...} that stood beside it, or a
// lone {\nonshppict ...}; else as it is.
QByteArray pictureInDestination(const QTextImageFormat &f, const QByteArray &pict);

} // namespace rtf
