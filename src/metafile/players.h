// The two record players behind Picture: each checks a file's header and
// the chain of its records once (scan), then plays them onto a painter.
#pragma once

#include "metafile/metafile.h"

#include <QRectF>

namespace metafile {

struct Scan {
    Result result;
    QRectF frame;            // the device units that map onto the target
    QSizeF natural;          // hundredths of a millimetre, or empty
    qsizetype records = 0;   // where the first record starts
    qreal pixelsPerMm = 96 / 25.4;
    // A WMF that carries an EMF of the same picture in its comments (as
    // Office writes them): the EMF, whole, where its pieces add up.
    QByteArray embeddedEmf;
};

Scan scanWmf(const QByteArray &data);
void playWmf(const QByteArray &data, const Scan &scan, QPainter &painter, const QRectF &target);

Scan scanEmf(const QByteArray &data);
void playEmf(const QByteArray &data, const Scan &scan, QPainter &painter, const QRectF &target);

} // namespace metafile
