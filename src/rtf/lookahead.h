// Reading ahead of the reader's place without moving it: what a group about
// to open is, and how many rows of the table being read follow.
#pragma once

#include "rtf/tokenizer.h"

#include <QByteArrayView>

#include <vector>

namespace rtf {

// Whether the group a look ahead has just opened (`ahead` is past its "{")
// is a destination: it starts with \* or a destination's word;
// `nestProps`: the word is \nesttableprops.
bool opensDestination(const Tokenizer &ahead, bool &nestProps);

// A group's \intbl and \itap, as far as they say whether its content is in
// a table.
struct TableState {
    bool inTable = false;
    int itap = -1;   // -1 where not given
    bool inside() const { return itap > 0 || (inTable && itap < 0); }   // as ParaProps::tableDepth()
};

// How many rows of the table the reader is in end in `rest` (the input from
// the reader's place on, inside a row of that table; `groups` are the states
// of the groups open there, outermost first), counting the row the place is
// in and at most `most`. It counts only rows it is sure of, and so may count
// fewer: it stops at the first content outside a table (text, a character,
// a paragraph mark, a group that is not a destination), at a section or page
// break, and where the outermost group closes. Linear in what it reads,
// which ends at the `most`th row's \row.
int rowsAhead(QByteArrayView rest, std::vector<TableState> groups, int most);

} // namespace rtf
