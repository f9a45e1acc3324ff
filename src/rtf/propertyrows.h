// The loops the character and the paragraph properties' rows share
// (charproperties.h, paraproperties.h): every row's part of the Qt format of
// some properties; every row's words of a format, in the rows' order, and
// after them, where the sheet has styles, the words that take back what the
// styles give and the format has not.
#pragma once

#include <QByteArray>

namespace rtf {

template<class Format, class Row, class Props, class Context>
Format showRows(const Row *rows, int count, const Props &p, const Context &c)
{
    Format f;
    for (int i = 0; i < count; ++i)
        rows[i].show(p, f, c);
    return f;
}

// `gives(i)`: what the styles give of row i (its given(), or-ed over them).
template<class Row, class Format, class Context, class Gives>
void rowWords(const Row *rows, int count, const Format &f, Context &c, bool styles, Gives gives, QByteArray &w)
{
    for (int i = 0; i < count; ++i) {
        if (rows[i].write)
            rows[i].write(f, c, styles ? gives(i) : 0, w);
    }
    if (!styles)
        return;
    for (int i = 0; i < count; ++i) {
        if (const unsigned given = rows[i].takeBack ? gives(i) : 0)
            rows[i].takeBack(f, c, given, w);
    }
}

} // namespace rtf
