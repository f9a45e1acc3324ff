#include "platform/textobjects.h"
#include "platform/notes.h"

#include "platform/metafilepictures.h"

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
// format says is cropped; a metafile is drawn by the metafile player.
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
        if (drawMetafilePicture(painter, rect, f, shownPart(f, screenSize(doc, 0, f), QRectF(0, 0, 1, 1))))
            return;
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

    // As high as the text's ascent, so the mark sits raised at its top; as
    // wide as the mark (notes.h), none where the text spells the mark out.
    QSizeF intrinsicSize(QTextDocument *doc, int position, const QTextFormat &format) override
    {
        const QString mark = noteMarkAt(doc, position);
        const QFontMetricsF small(markFont(doc, format), doc->documentLayout()->paintDevice());
        const QFontMetricsF text(format.toCharFormat().font().resolve(doc->defaultFont()),
                                 doc->documentLayout()->paintDevice());
        return {mark.isEmpty() ? 0 : small.horizontalAdvance(mark) + 1, text.ascent()};
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int position,
                    const QTextFormat &format) override
    {
        const QString mark = noteMarkAt(doc, position);
        if (mark.isEmpty())
            return;
        const QFont font = markFont(doc, format);
        painter->save();
        painter->setFont(font);
        const QFontMetricsF small(font, painter->device());
        painter->drawText(QPointF(rect.left(), rect.top() + small.ascent()), mark);
        painter->restore();
    }
};

// The current page number: the number of the page the character is on
// where the document is laid out in pages (printing), else 1; in the
// format's font, standing on the line's baseline as text does.
class PageNumberHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;

    // As wide as one digit, or two in pages (the number is not known before
    // the layout is done, and asking for the page count would lay out again).
    QSizeF intrinsicSize(QTextDocument *doc, int, const QTextFormat &format) override
    {
        const QFontMetricsF metrics(font(doc, format), doc->documentLayout()->paintDevice());
        return {metrics.horizontalAdvance(QString(paged(doc) ? 2 : 1, QLatin1Char('0'))), metrics.ascent()};
    }

    // A number wider than its room is drawn narrower to fit it.
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int,
                    const QTextFormat &format) override
    {
        const int page = paged(doc) ? int(rect.center().y() / doc->pageSize().height()) + 1 : 1;
        const QString number = QString::number(qMax(1, page));
        painter->save();
        painter->setFont(font(doc, format));
        const QTextCharFormat chars = format.toCharFormat();
        if (chars.foreground().style() != Qt::NoBrush)
            painter->setPen(chars.foreground().color());
        const qreal width = QFontMetricsF(painter->font(), painter->device()).horizontalAdvance(number);
        painter->translate(rect.left(), rect.bottom());
        if (width > rect.width() && width > 0)
            painter->scale(rect.width() / width, 1);
        painter->drawText(QPointF(0, 0), number);
        painter->restore();
    }

private:
    static QFont font(QTextDocument *doc, const QTextFormat &format)
    {
        return format.toCharFormat().font().resolve(doc->defaultFont());
    }
    static bool paged(const QTextDocument *doc)
    {
        const qreal height = doc->pageSize().height();
        return height > 0 && height < 1e6;
    }
};

} // namespace

void registerTextObjects(QAbstractTextDocumentLayout *layout)
{
    if (!dynamic_cast<ImageHandler *>(layout->handlerForObject(QTextFormat::ImageObject)))
        layout->registerHandler(QTextFormat::ImageObject, new ImageHandler(layout));
    if (!layout->handlerForObject(rtf::NoteObject))
        layout->registerHandler(rtf::NoteObject, new NoteMarkHandler(layout));
    if (!layout->handlerForObject(rtf::PageNumberObject))
        layout->registerHandler(rtf::PageNumberObject, new PageNumberHandler(layout));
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
