/*
 * Writes a picture run as an RTF \pict group and puts it in the destination it came in.
 * pictureGroup() chooses among three ways: kept header words with the kept bytes, a new header
 * from newGroup() around kept bytes, or, where the run holds no picture data, a group made from
 * the document's image resource. Each way ends in appendHex(), which writes the digits and closes
 * the group. pictureInDestination() then wraps the finished text, and pictureKey() gives callers a
 * string to compare runs by.
 */
#include "rtf/writer_picture.h"
#include "rtf/rtf.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>

namespace rtf {
namespace {

// A stored type is written straight after a backslash, so it may hold only what a control word
// can: "wmetafile8" passes, while a space, brace or backslash fails, as do an empty word and one
// of 32 characters or more.
bool isKeyword(const QByteArray &word)
{
    return !word.isEmpty() && word.size() < 32
        && std::all_of(word.begin(), word.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

// Left, top, right and bottom in twips. The result has four entries even where the property is
// unset or of another length, so callers index it unchecked.
QList<int> crop(const QTextImageFormat &f)
{
    const QList<int> c = f.property(PictureCropProperty).value<QList<int>>();
    return c.size() == 4 ? c : QList<int>{0, 0, 0, 0};
}

void appendHex(QByteArray &pict, const QByteArray &data)
{
    static const char hex[] = "0123456789abcdef";
    // Two digits a byte, a line break for each 64 bytes, and room for one more break and the
    // brace: 100 bytes reserve 206 and use 205.
    pict.reserve(pict.size() + data.size() * 2 + data.size() / 64 * 2 + 4);
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (i % 64 == 0)
            pict += "\r\n";
        // Without the cast a byte from 0x80 up could be negative where char is signed, and index
        // before the digits.
        const uchar b = uchar(data[i]);
        pict += hex[b >> 4];
        pict += hex[b & 15];
    }
    pict += '}';
}

// {\pict<type>\picw\pich\picwgoal\pichgoal\piccrop.. hex}. `extent` is the
// picture's own size; the goal size is the format's (the part shown) with
// what is cropped, completed from the other side's aspect where only one is
// given.
QByteArray newGroup(const QByteArray &type, QSize extent, const QTextImageFormat &f, const QByteArray &data)
{
    const qreal width = f.width(), height = f.height();
    // At least 1, so an unknown extent cannot divide by zero below.
    const qreal ew = qMax(1, extent.width()), eh = qMax(1, extent.height());
    // A 400 by 300 picture given only a width of 200 gets a height of 150; given neither side, it
    // takes its own size.
    const qreal w = width > 0 ? width : (height > 0 ? height * ew / eh : ew);
    const qreal h = height > 0 ? height : (width > 0 ? width * eh / ew : eh);
    QList<int> c = crop(f);
    QByteArray pict = "{\\pict";
    if (!type.isEmpty())
        pict += '\\' + type;
    pict += "\\picw" + QByteArray::number(extent.width()) + "\\pich" + QByteArray::number(extent.height());
    int goalW = twips(w) + c[0] + c[2], goalH = twips(h) + c[1] + c[3];
    // A scale the file gave stays a scale: the goal and the crop before it.
    const QSize scale = f.property(PictureScaleProperty).toSize();
    // Readers apply the scale to goal and crop, so both are divided by it first: 1500 twips at 50
    // percent are written as a goal of 3000. An unset scale is an invalid size and fails this
    // test, leaving the sizes as they are.
    if (scale.width() > 0 && scale.height() > 0 && scale.width() <= 10000 && scale.height() <= 10000) {
        const auto unscale = [](int twips, int percent) { return int(qRound64(twips * 100.0 / percent)); };
        goalW = unscale(goalW, scale.width());
        goalH = unscale(goalH, scale.height());
        for (int i = 0; i < 4; ++i)
            c[i] = unscale(c[i], i % 2 ? scale.height() : scale.width());
        pict += "\\picscalex" + QByteArray::number(scale.width()) + "\\picscaley" + QByteArray::number(scale.height());
    }
    // A negative crop can bring the sum to 0 or below, hence the least goal of 1.
    pict += "\\picwgoal" + QByteArray::number(qMax(1, goalW)) + "\\pichgoal" + QByteArray::number(qMax(1, goalH));
    static const char *const cropWords[] = {"\\piccropl", "\\piccropt", "\\piccropr", "\\piccropb"};
    for (int i = 0; i < 4; ++i)
        if (c[i] != 0)
            pict += cropWords[i] + QByteArray::number(c[i]);
    appendHex(pict, data);
    return pict;
}

// A picture the document holds only as an image resource (not read from
// RTF): its bytes where the resource is PNG or JPEG data, else the image as
// PNG.
QByteArray resourceGroup(const QTextDocument &doc, const QTextImageFormat &f)
{
    QByteArray data;
    QSize pixels;
    const QVariant res = doc.resource(QTextDocument::ImageResource, QUrl(f.name()));
    if (res.typeId() == QMetaType::QByteArray) {
        data = res.toByteArray();
        QImage probe;
        // Decoded only to learn the size in pixels; the bytes written are the resource's own.
        probe.loadFromData(data);
        pixels = probe.size();
    } else {
        QImage image;
        if (res.typeId() == QMetaType::QImage)
            image = res.value<QImage>();
        else if (res.typeId() == QMetaType::QPixmap)
            image = res.value<QPixmap>().toImage();
        if (!image.isNull()) {
            pixels = image.size();
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "png");
            // A failed write may leave part of a PNG behind; cleared data matches no signature
            // below, so the result is empty.
            if (!writer.write(image))
                data.clear();
        }
    }
    QByteArray blip;
    if (data.startsWith("\x89PNG"))
        blip = "pngblip";
    else if (data.startsWith("\xff\xd8\xff"))
        blip = "jpegblip";
    // Bytes of another format, such as GIF, end here even if Qt could decode them, as only PNG and
    // JPEG get a kind word.
    if (blip.isEmpty() || pixels.isEmpty())
        return QByteArray();
    return newGroup(blip, pixels, f, data);
}

} // namespace

QString pictureKey(const QTextImageFormat &f)
{
    // Crop and scale are part of the key because newGroup() writes them: one image at the same
    // size but cropped differently needs a group of its own.
    const QList<int> c = crop(f);
    const QSize scale = f.property(PictureScaleProperty).toSize();
    return f.name() + QLatin1Char('\n') + QString::number(f.width()) + QLatin1Char('x') + QString::number(f.height())
        + QString::asprintf(" %d,%d,%d,%d %dx%d", c[0], c[1], c[2], c[3], scale.width(), scale.height());
}

QByteArray pictureGroup(const QTextDocument &doc, const QTextImageFormat &f)
{
    if (!f.hasProperty(PictureDataProperty))
        return resourceGroup(doc, f);
    // A picture read goes back as it came: its words while it keeps its
    // size, its kind and its bytes.
    const QByteArray data = f.property(PictureDataProperty).toByteArray();
    const QByteArray header = f.property(PictureHeaderProperty).toByteArray();
    // The kept words state the old size, so they serve only while the run still has it. After a
    // resize newGroup() builds new words around the same bytes.
    if (header.startsWith("{\\pict") && f.property(PictureHeaderSizeProperty).toSizeF() == QSizeF(f.width(), f.height())) {
        QByteArray pict = header;
        appendHex(pict, data);
        return pict;
    }
    QByteArray type = f.property(PictureTypeProperty).toByteArray();
    // An unusable type is dropped and the group goes out without a kind word, its data still
    // written.
    if (!isKeyword(type))
        type.clear();
    return newGroup(type, f.property(PictureExtentProperty).toSize(), f, data);
}

QByteArray pictureInDestination(const QTextImageFormat &f, const QByteArray &pict)
{
    const QByteArray wrap = f.property(PictureWrapProperty).toByteArray();
    if (wrap == "shppict") {
        QByteArray twin = f.property(PictureTwinProperty).toByteArray();
        // The twin is added as stored, after the \shppict group has closed, and only if it opens
        // as a \nonshppict group.
        if (!twin.startsWith("{\\nonshppict"))
            twin.clear();
        return "{\\*\\shppict" + pict + '}' + twin;
    }
    if (wrap == "nonshppict")
        return "{\\nonshppict" + pict + '}';
    return pict;
}

} // namespace rtf
