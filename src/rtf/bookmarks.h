// Marks in the text that show nothing: bookmarks ({\*\bkmkstart NAME},
// {\*\bkmkend NAME}, which REF and PAGEREF fields name), the ends of the
// range an annotation is about ({\*\atrfstart ID}, {\*\atrfend ID}), of a
// protected range ({\*\protstart}, {\*\protend}), AbiWord's list tags
// ({\*\listtag N}), and the entries of a table of contents and of an index
// that a TOC or INDEX field gathers ({\tc ...}, {\xe ...}); and the current
// date and time (\chdate, \chtime), which the editor does not show, kept
// as {\chdate} and {\chtime}.
//
// Each is one object character (MarkObject, rtf.h) where the file had it
// (in hidden text too), in the format of the text around it, that takes no room and shows
// nothing (no handler draws it); it keeps its group as read, made portable
// (kept.h), which a save writes in its place. Being a character of the text,
// a mark stays where it is as text is typed before or after it or deleted
// beside it, and goes with a deletion that takes it in: deleting the text
// between a bookmark's start and its end keeps both.
//
// Owns: which destinations are marks. The reader keeps their groups as it
// keeps notes (keptgroups.h) and inserts the character; the writer writes
// the group back.
#pragma once

#include "rtf/controlwords.h"

#include <QByteArray>
#include <QTextCharFormat>

namespace rtf {

// Whether a group of the body that `destination` opens is a mark.
bool isMark(W destination);

// The mark's character: `around` (the format of the text where it stands)
// with the mark's group.
QTextCharFormat markFormat(QTextCharFormat around, const QByteArray &rtf);

} // namespace rtf
