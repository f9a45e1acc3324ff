#include "platform/textobjects.h"

#include "rtf/rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QUrl>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextObjectInterface>

namespace platform {
namespace {

// Inline pictures: the document's image resource at the format's size (a
// missing width or height keeps the picture's proportions), less what the
// format says is cropped.
class ImageHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;

    // On a printer, as Qt's own handler does, the sizes are screen pixels
    // scaled to the device's resolution.
    QSizeF intrinsicSize(QTextDocument *doc, int position, const QTextFormat &format) override
    {
        const QSizeF size = screenSize(doc, position, format);
        const QPaintDevice *device = doc->documentLayout()->paintDevice();
        return device ? size * (device->logicalDpiY() / 96.0) : size;
    }

    static QSizeF screenSize(QTextDocument *doc, int, const QTextFormat &format)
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

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int,
                    const QTextFormat &format) override
    {
        const QTextImageFormat f = format.toImageFormat();
        const QImage image = picture(doc, f);
        if (image.isNull())
            painter->fillRect(rect, Qt::lightGray);
        else
            painter->drawImage(rect, image, shownPart(f, screenSize(doc, 0, f), image.rect()));
    }

private:
    static QImage picture(QTextDocument *doc, const QTextImageFormat &format)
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

    // The part of the picture shown: the crop (twips on each side, at the
    // size shown) taken off the whole.
    static QRectF shownPart(const QTextImageFormat &f, QSizeF shown, QRectF whole)
    {
        const QList<int> crop = f.property(rtf::PictureCropProperty).value<QList<int>>();
        if (crop.size() != 4)
            return whole;
        const qreal fullW = shown.width() * rtf::TwipsPerUnit + crop[0] + crop[2];
        const qreal fullH = shown.height() * rtf::TwipsPerUnit + crop[1] + crop[3];
        if (fullW <= 0 || fullH <= 0)
            return whole;
        return QRectF(whole.width() * crop[0] / fullW, whole.height() * crop[1] / fullH,
                      whole.width() * shown.width() * rtf::TwipsPerUnit / fullW, whole.height() * shown.height() * rtf::TwipsPerUnit / fullH);
    }
};

const QString NoteMark = QStringLiteral("*");

QFont markFont(QTextDocument *doc, const QTextFormat &format)
{
    QFont font = format.toCharFormat().font().resolve(doc->defaultFont());
    font.setPointSizeF(qMax(4.0, font.pointSizeF() * 0.7));
    return font;
}

class NoteMarkHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;

    // As high as the text's ascent, so the mark sits raised at its top.
    QSizeF intrinsicSize(QTextDocument *doc, int, const QTextFormat &format) override
    {
        const QFontMetricsF small(markFont(doc, format), doc->documentLayout()->paintDevice());
        const QFontMetricsF text(format.toCharFormat().font().resolve(doc->defaultFont()),
                                 doc->documentLayout()->paintDevice());
        return {small.horizontalAdvance(NoteMark) + 1, text.ascent()};
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int,
                    const QTextFormat &format) override
    {
        const QFont font = markFont(doc, format);
        painter->save();
        painter->setFont(font);
        const QFontMetricsF small(font, painter->device());
        painter->drawText(QPointF(rect.left(), rect.top() + small.ascent()), NoteMark);
        painter->restore();
    }
};

} // namespace

void registerTextObjects(QAbstractTextDocumentLayout *layout)
{
    if (!dynamic_cast<ImageHandler *>(layout->handlerForObject(QTextFormat::ImageObject)))
        layout->registerHandler(QTextFormat::ImageObject, new ImageHandler(layout));
    if (!layout->handlerForObject(rtf::NoteObject))
        layout->registerHandler(rtf::NoteObject, new NoteMarkHandler(layout));
}

QString noteTextAt(const QTextDocument *doc, int position)
{
    const QTextBlock block = doc->findBlock(position);
    if (!block.isValid())
        return {};
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (position >= f.position() && position < f.position() + f.length()) {
            const QTextCharFormat format = f.charFormat();
            return format.objectType() == rtf::NoteObject ? format.stringProperty(rtf::NoteTextProperty) : QString();
        }
    }
    return {};
}

} // namespace platform

#include "textobjects.moc"
