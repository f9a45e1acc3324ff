// How a paragraph flows and is laid out where Qt's block format does not say
// it: widow and orphan control, keeping its lines together and with the
// next paragraph, hyphenation, its outline level, the alignment of its fonts
// on the line, and the East-Asian spacing and line-breaking switches. The
// reader gives them to the block as one number (ParagraphFlowProperty, an
// int, which Qt's hash of a format sees); the writer writes their words back.
//
// Owns the words and their packing; the fields are ParaProps' (props.h).
#pragma once

#include "rtf/controlwords.h"
#include "rtf/props.h"

#include <QByteArray>

namespace rtf {

// The bits of ParaProps::flow, each one word's (a flag).
enum ParaFlow : unsigned char {
    FlowKeep = 1, FlowKeepNext = 2, FlowAspAlpha = 4, FlowAspNum = 8, FlowAdjustRight = 16, FlowNoOverflow = 32,
};

// A paragraph word of these, read into `p`: false where it is none of them.
bool flowWord(ParaProps &p, W word, int datum, int value);
// The paragraph's flow as one number, 0 where it gives none.
int flowProperty(const ParaProps &p);
// Which of a flow's parts it gives (bits for flowWords' `given`).
unsigned flowGiven(int property);
// A paragraph's flow under styles that give the parts `given`: each of
// those it gives not is the one flowWords takes it back to (widow control
// off, no hyphenation, fonts aligned automatically, body text), as a save
// of it read back has it.
int flowUnder(int property, unsigned given);
// The words of a block's flow (its ParagraphFlowProperty); in the places of
// the parts it has not that a style gives (`given`), the words that take
// them back (so that a save of the file read back writes them the same).
void flowWords(int property, unsigned given, QByteArray &w);

} // namespace rtf
