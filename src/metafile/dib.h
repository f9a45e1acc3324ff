// Device-independent bitmaps as metafiles carry them: a BITMAPINFOHEADER (or
// the older core header, or a V4/V5 header), its colour table and the pixel
// rows, uncompressed or with bit-field masks; JPEG and PNG bits go to Qt.
#pragma once

#include "metafile/bytes.h"

#include <QImage>

namespace metafile {

// `info` holds the header and colour table, `bits` the rows (in a WMF record
// they follow each other; an EMF record says where each is). A null image
// where the bitmap is broken, compressed in a way not read, or beyond
// limits::BitmapPixels. `alpha`: 32-bit pixels carry a (premultiplied)
// alpha, as ALPHABLEND's source may.
QImage decodeDib(Bytes info, Bytes bits, bool alpha = false);

// A DIB whose bits follow its header and colour table (WMF).
QImage decodePackedDib(Bytes dib);

} // namespace metafile
