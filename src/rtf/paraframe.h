// A positioned paragraph's frame (\posx, \posy and their relative forms,
// \absw, \absh, \phpg ... \pvpara, \dxfrtext, the wrap and text-flow words,
// \dropcapli, \dropcapt): the document shows the paragraph in the flow and
// keeps its frame as the words the file gave, which a save writes back on
// the paragraph. Readers make consecutive paragraphs whose frame words are
// the same one frame, so a frame of many paragraphs stays one.
//
// Owns nothing: the words live in ParaProps::frame while a paragraph is
// read and on its block format (ParagraphFrameProperty) after. Promises:
// one word of each kind (the last given: a later \posxc replaces \posx);
// a frame only where some word places the paragraph (the wrap or text-flow
// words alone place nothing).
#pragma once

#include "rtf/controlwords.h"

#include <QByteArray>

namespace rtf {

// Whether the word is one of a paragraph's frame.
inline bool isFrameWord(W id) { return id >= W::posx && id <= W::dropcapt; }

// `words` with the frame word `w` (its parameter `value` where it takes one)
// in place of any of its kind.
void addFrameWord(QByteArray &words, const ControlWord &w, int value);

// Whether the words place the paragraph.
bool isFrame(const QByteArray &words);

} // namespace rtf
