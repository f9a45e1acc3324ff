// The woven texture behind the toolbars, the symbol panel and the About
// window. It is a JPEG decoded with libjpeg-turbo; a texture that cannot be
// read yields a null image, and whoever shows it then shows its plain face.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace platform {

// Decodes JPEG bytes into an RGB32 image; a null image when the bytes are
// not a JPEG the decoder can read.
QImage decodeJpeg(const QByteArray &bytes);

// Reads and decodes the JPEG file at `path` (a resource path works too); a
// null image when the file is missing or corrupt.
QImage loadJpeg(const QString &path);

// The program's texture, read once from the resources.
const QImage &texture();

} // namespace platform
