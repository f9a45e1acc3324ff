// Pictures the document holds as Windows metafiles (WMF, EMF), drawn by the
// metafile player at the size the text shows them. On the screen each is
// drawn once per size into a cached image; on a printer or into a PDF
// straight into the painter, as vectors. A metafile is only parsed when it
// is first painted, so opening a document of many costs nothing more.
#pragma once

#include <QRectF>

class QPainter;
class QTextImageFormat;

namespace platform {

// Draws the picture `format` names into `rect`, showing the part `shown`
// (fractions of the whole picture, 0..1: what the crop leaves). False where
// the format holds no metafile or one the player cannot read, which the
// caller then shows as it shows any picture it cannot draw.
bool drawMetafilePicture(QPainter *painter, const QRectF &rect, const QTextImageFormat &format, const QRectF &shown);

} // namespace platform
