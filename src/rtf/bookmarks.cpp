#include "rtf/bookmarks.h"
#include "rtf/rtf.h"

namespace rtf {

bool isMark(W destination)
{
    switch (destination) {
    case W::bkmkstart: case W::bkmkend: case W::atrfstart: case W::atrfend: case W::protstart: case W::protend:
    case W::listtag: case W::tc: case W::xe:
        return true;
    default:
        return false;
    }
}

QTextCharFormat markFormat(QTextCharFormat around, const QByteArray &rtf)
{
    around.setObjectType(MarkObject);
    around.setProperty(MarkRtfProperty, rtf);
    // Qt's hash of a format sees a byte array's size only: marks of one
    // length (bookmarks named alike) stay apart in the format collection's buckets.
    around.setProperty(FormatKeyProperty, int((around.intProperty(FormatKeyProperty) ^ qHash(rtf)) & 0x7fffffff));
    return around;
}

} // namespace rtf
