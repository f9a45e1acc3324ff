// Text-to-integer conversion of the size box: the rules users of the old
// editor know, in one function.
#pragma once

#include <QString>

namespace platform {

// Converts `text` to an int. Accepted: leading spaces (U+0020), then either
//  - an optional "+" or "-" and one or more decimal digits whose value lies in
//    the 32-bit signed range (-2147483648 .. 2147483647), or
//  - a hexadecimal number of one to eight digits (0-9, a-f, A-F) after one of
//    the prefixes "$", "x", "X", "0x", "0X", without a sign. Eight digits
//    above 7FFFFFFF wrap round to negative values the way a 32-bit cast does
//    ("$FFFFFFFF" is -1, "0x80000000" is -2147483648), as the old conversion
//    did.
// Nothing may follow the number, not even a space. Anything else throws
// platform::Error with the text "'<text>' is not a valid integer value"; the
// error box adds the full stop.
int strToInt(const QString &text);

} // namespace platform
