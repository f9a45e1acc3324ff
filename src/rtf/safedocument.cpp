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

void SafeDocument::coverPicture(const QTextFormat &format)
{
    const QUrl name(format.toImageFormat().name());
    if (!resource(ImageResource, name).isValid())
        addResource(ImageResource, name, placeholder());
}

// Every fragment's format is one of allFormats(), so covering the image
// formats among them covers every picture in the document. A long change (a
// whole document read, select all + bold) is covered that way, in time
// linear in the number of formats; a short one (a keystroke, a paste) walks
// its own fragments, as the document may hold many more formats than the
// change has fragments.
void SafeDocument::coverPictures(int from, int length)
{
    const QList<QTextFormat> formats = allFormats();
    if (length > formats.size()) {
        for (const QTextFormat &format : formats)
            if (format.isImageFormat())
                coverPicture(format);
        return;
    }
    const QTextBlock last = findBlock(from + length);
    for (QTextBlock block = findBlock(from); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() >= from + length)
                break;
            const QTextCharFormat format = fragment.charFormat();
            if (fragment.position() + fragment.length() > from && format.isImageFormat())
                coverPicture(format);
        }
        if (block == last)
            break;
    }
}

} // namespace rtf
