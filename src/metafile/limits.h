// The most a metafile may ask of the player. Beyond them a file is drawn in
// part (records, points) or an object is left out (bitmaps, table slots).
#pragma once

#include <QtGlobal>

namespace metafile::limits {

constexpr int Objects = 65536;             // object table slots (both formats count them in 16 bits)
constexpr int SavedStates = 1024;          // depth of the SAVEDC stack
constexpr int Records = 200000;            // records played
constexpr qint64 Points = 1000000;         // points drawn in all, lines and curves
// Pixels painted in all, as a multiple of the target's pixels (and a floor
// for small targets): each shape costs the part of its box that lies on the
// target. A picture draws over itself a few times, never hundreds.
constexpr qint64 OverdrawTimes = 64;
constexpr qint64 OverdrawFloor = 16 << 20;
constexpr qint64 BitmapPixels = 16 << 20;  // one DIB, 64 MB as 32-bit pixels
constexpr int BitmapSide = 32768;
constexpr int TextChars = 32768;           // characters of one text record

} // namespace metafile::limits
