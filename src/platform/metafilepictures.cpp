#include "platform/metafilepictures.h"

#include "metafile/metafile.h"
#include "rtf/rtf.h"

#include <QCache>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTextFormat>

#include <cmath>

namespace platform {
namespace {

// A metafile's bytes are shared by the document's formats, so where they
// live names them; an entry holds the bytes, so that place cannot be reused
// by other data while the entry lives.
struct Key {
    const char *data;
    qsizetype size;
    QSize pixels;   // of the drawn image; empty for the parsed picture
    QRectF shown;
    bool operator==(const Key &o) const { return data == o.data && size == o.size && pixels == o.pixels && shown == o.shown; }
};

size_t qHash(const Key &k, size_t seed = 0)
{
    return qHashMulti(seed, quintptr(k.data), k.size, k.pixels.width(), k.pixels.height(), k.shown.x(), k.shown.y(), k.shown.width());
}

struct Parsed {
    QByteArray bytes;
    metafile::Picture picture;
};

struct Drawn {
    QByteArray bytes;
    QImage image;
};

constexpr int CacheKilobytes = 96 * 1024;
constexpr int MaxCachedSide = 4096;

QCache<Key, Parsed> &parsedPictures()
{
    static QCache<Key, Parsed> cache(CacheKilobytes);
    return cache;
}

QCache<Key, Drawn> &drawnPictures()
{
    static QCache<Key, Drawn> cache(CacheKilobytes);
    return cache;
}

const metafile::Picture *picture(const QByteArray &bytes, metafile::Kind kind)
{
    const Key key{bytes.constData(), bytes.size(), {}, {}};
    if (Parsed *p = parsedPictures().object(key))
        return &p->picture;
    auto *p = new Parsed{bytes, metafile::Picture::fromData(bytes, kind)};
    const metafile::Picture *result = &p->picture;
    if (!parsedPictures().insert(key, p, int(qMin<qsizetype>(bytes.size() / 1024 + 1, CacheKilobytes))))
        return nullptr;
    return result;
}

// The whole picture's rectangle such that its `shown` part falls on `rect`.
QRectF wholeRect(const QRectF &rect, const QRectF &shown)
{
    const qreal w = rect.width() / shown.width(), h = rect.height() / shown.height();
    return QRectF(rect.x() - shown.x() * w, rect.y() - shown.y() * h, w, h);
}

bool vectorDevice(QPainter *painter)
{
    const QPaintEngine *engine = painter->paintEngine();
    return engine && engine->type() != QPaintEngine::Raster && engine->type() != QPaintEngine::OpenGL2;
}

} // namespace

bool drawMetafilePicture(QPainter *painter, const QRectF &rect, const QTextImageFormat &format, const QRectF &shown)
{
    const QByteArray type = format.property(rtf::PictureTypeProperty).toByteArray();
    metafile::Kind kind;
    if (type.startsWith("wmetafile"))
        kind = metafile::Kind::Wmf;
    else if (type == "emfblip")
        kind = metafile::Kind::Emf;
    else
        return false;
    if (!(shown.width() > 0 && shown.height() > 0) || rect.isEmpty())
        return false;
    const QByteArray bytes = format.property(rtf::PictureDataProperty).toByteArray();
    const metafile::Picture *p = picture(bytes, kind);
    if (!p)   // too large to keep: parsed for this paint only
        return false;
    if (p->isNull())
        return false;
    const QRectF device = painter->deviceTransform().mapRect(rect);
    const QSize pixels(qCeil(device.width()), qCeil(device.height()));
    if (vectorDevice(painter) || pixels.width() > MaxCachedSide || pixels.height() > MaxCachedSide
        || painter->deviceTransform().type() > QTransform::TxScale) {
        painter->save();
        painter->setClipRect(rect, Qt::IntersectClip);
        p->draw(*painter, wholeRect(rect, shown));
        painter->restore();
        return true;
    }
    const Key key{bytes.constData(), bytes.size(), pixels, shown};
    Drawn *drawn = drawnPictures().object(key);
    if (!drawn) {
        QImage image(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return false;
        image.fill(Qt::transparent);
        QPainter into(&image);
        into.setClipRect(QRectF(QPointF(0, 0), QSizeF(pixels)));
        p->draw(into, wholeRect(QRectF(QPointF(0, 0), QSizeF(pixels)), shown));
        into.end();
        drawn = new Drawn{bytes, image};
        const int cost = int(qMin<qint64>(image.sizeInBytes() / 1024 + 1, CacheKilobytes));
        if (!drawnPictures().insert(key, drawn, cost)) {
            painter->drawImage(rect, image);
            return true;
        }
    }
    painter->drawImage(rect, drawn->image);
    return true;
}

} // namespace platform
