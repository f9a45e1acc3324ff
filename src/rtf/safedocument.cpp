#include "rtf/safedocument.h"

#include <QImage>
#include <QTextBlock>
#include <QTextImageFormat>

namespace rtf {

namespace {

QImage placeholder()
{
    static const QImage image = [] {
        QImage i(16, 16, QImage::Format_RGB32);
        i.fill(QColor(0xc0, 0xc0, 0xc0));
        return i;
    }();
    return image;
}

} // namespace

// contentsChange comes before the layout sees a change, so every picture has
// data by the time it is measured or drawn.
SafeDocument::SafeDocument(QObject *parent) : QTextDocument(parent)
{
    connect(this, &QTextDocument::contentsChange, this,
            [this](int from, int, int added) { coverPictures(from, added); });
}

QVariant SafeDocument::loadResource(int, const QUrl &)
{
    return {};
}

void SafeDocument::coverPictures(int from, int length)
{
    const QTextBlock last = findBlock(from + length);
    for (QTextBlock block = findBlock(from); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() >= from + length)
                break;
            const QTextCharFormat format = fragment.charFormat();
            if (fragment.position() + fragment.length() <= from || !format.isImageFormat())
                continue;
            const QUrl name(format.toImageFormat().name());
            if (!resource(ImageResource, name).isValid())
                addResource(ImageResource, name, placeholder());
        }
        if (block == last)
            break;
    }
}

} // namespace rtf
