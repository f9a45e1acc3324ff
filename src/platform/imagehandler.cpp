#include "platform/imagehandler.h"

#include <QPainter>
#include <QPixmap>
#include <QTextDocument>
#include <QTextFormat>

namespace platform {

QSizeF ImageHandler::intrinsicSize(QTextDocument *doc, int, const QTextFormat &format)
{
    const QTextImageFormat image = format.toImageFormat();
    const QSizeF natural = picture(doc, image).size();
    const bool w = image.hasProperty(QTextFormat::ImageWidth);
    const bool h = image.hasProperty(QTextFormat::ImageHeight);
    if (w && h)
        return {image.width(), image.height()};
    if (natural.isEmpty())
        return {w ? image.width() : 16.0, h ? image.height() : 16.0};
    if (w)
        return {image.width(), image.width() * natural.height() / natural.width()};
    if (h)
        return {image.height() * natural.width() / natural.height(), image.height()};
    return natural;
}

void ImageHandler::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int,
                              const QTextFormat &format)
{
    const QImage image = picture(doc, format.toImageFormat());
    if (image.isNull())
        painter->fillRect(rect, Qt::lightGray);
    else
        painter->drawImage(rect, image);
}

QImage ImageHandler::picture(QTextDocument *doc, const QTextImageFormat &format)
{
    const QVariant data = doc->resource(QTextDocument::ImageResource, QUrl(format.name()));
    if (data.userType() == QMetaType::QImage)
        return data.value<QImage>();
    if (data.userType() == QMetaType::QPixmap)
        return data.value<QPixmap>().toImage();
    if (data.userType() == QMetaType::QByteArray)
        return QImage::fromData(data.toByteArray());
    return {};
}

} // namespace platform
