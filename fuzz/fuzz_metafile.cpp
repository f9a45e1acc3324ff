// The metafile player on arbitrary bytes, read as a WMF and as an EMF and
// drawn into a small image: it must return, never crash, hang or exhaust
// memory.
#include "fuzzcommon.h"
#include "metafile/metafile.h"

#include <QImage>
#include <QPainter>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    for (metafile::Kind kind : {metafile::Kind::Wmf, metafile::Kind::Emf}) {
        const metafile::Picture picture = metafile::Picture::fromData(bytes, kind);
        if (picture.isNull())
            continue;
        QImage image(96, 72, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        picture.draw(painter, QRectF(0, 0, 96, 72));
    }
    return 0;
}
