// The most a metafile may ask of the player. Beyond them a file is drawn in
// part (records, points) or an object is left out (bitmaps, table slots).
#pragma once

#include <QtGlobal>

namespace metafile::limits {

constexpr int Objects = 65536;             // object table slots (both formats count them in 16 bits)
constexpr int SavedStates = 1024;          // depth of the SAVEDC stack
constexpr int Records = 500000;            // records played
constexpr qint64 Points = 4000000;         // points drawn in all, lines and curves
constexpr qint64 BitmapPixels = 16 << 20;  // one DIB, 64 MB as 32-bit pixels
constexpr int BitmapSide = 32768;
constexpr int TextChars = 32768;           // characters of one text record
constexpr qreal Coordinate = 1e7;          // a mapped coordinate beyond this is not drawn

} // namespace metafile::limits
