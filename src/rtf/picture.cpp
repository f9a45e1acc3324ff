#include "rtf/picture.h"
#include "rtf/props.h"
#include "rtf/rtf.h"

#include <QColor>
#include <QPainter>

#include <array>
#include <cstring>

namespace rtf {
namespace {

constexpr qreal MaxPictureUnits = 4000 * UnitsPerPoint;   // about 1.4 m, far beyond any page

// Qt's PNG and JPEG readers complain on the console about broken data, which
// files carry often enough; a picture that does not decode is a placeholder,
// nothing to tell the user about. While a picture decodes, those messages
// go nowhere; all others go where they went.
QtMessageHandler previousHandler = nullptr;

void quietImageMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool image = message.startsWith(QLatin1String("libpng"))
        || (context.category && std::strncmp(context.category, "qt.gui.imageio", 14) == 0);
    if (!image && previousHandler)
        previousHandler(type, context, message);
    else if (!image)
        qt_message_output(type, context, message);
}

// libpng reports a broken file on stderr, past Qt's message handler; so PNG
// data goes to the decoder only when its chunks are whole (lengths and
// CRCs), its header is one libpng takes and its image data starts as a zlib
// stream does. The rest is a placeholder, as any picture we cannot show.
quint32 crc32(const uchar *p, qsizetype n)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < n; ++i)
        c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

bool plausiblePng(const QByteArray &data)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype n = data.size();
    auto be32 = [p](qsizetype at) { return quint32(p[at]) << 24 | quint32(p[at + 1]) << 16 | quint32(p[at + 2]) << 8 | p[at + 3]; };
    if (n < 8 || std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) != 0)
        return false;
    qsizetype at = 8;
    bool first = true, sawData = false;
    while (at + 12 <= n) {
        const quint32 length = be32(at);
        if (length > quint32(n - at - 12))
            return false;
        const uchar *type = p + at + 4;
        const uchar *body = p + at + 8;
        if (crc32(type, qsizetype(length) + 4) != be32(at + 8 + length))
            return false;
        if (first) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13)
                return false;
            const quint32 w = be32(at + 8), h = be32(at + 12);
            const uchar depth = body[8], colour = body[9];
            const bool depthOk = (colour == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16))
                || (colour == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8))
                || ((colour == 2 || colour == 4 || colour == 6) && (depth == 8 || depth == 16));
            if (w == 0 || h == 0 || w > 1000000 || h > 1000000 || !depthOk || body[10] != 0 || body[11] != 0 || body[12] > 1)
                return false;
            first = false;
        } else if (std::memcmp(type, "IDAT", 4) == 0 && !sawData) {
            if (length < 2 || (body[0] & 0x0F) != 8 || (body[0] >> 4) > 7 || ((body[0] << 8) | body[1]) % 31 != 0)
                return false;
            sawData = true;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            return sawData;
        }
        at += 12 + qsizetype(length);
    }
    return false;
}

QImage decode(const QByteArray &data, const char *format)
{
    if (std::strcmp(format, "PNG") == 0 && !plausiblePng(data))
        return QImage();
    previousHandler = qInstallMessageHandler(quietImageMessages);
    QImage image;
    image.loadFromData(data, format);
    qInstallMessageHandler(previousHandler);
    return image;
}

QImage placeholder()
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(QColor(0xd8, 0xd8, 0xd8));
    QPainter painter(&image);
    painter.setPen(QColor(0x90, 0x90, 0x90));
    painter.drawRect(0, 0, 31, 31);
    return image;
}

} // namespace

void PictureReader::begin()
{
    *this = PictureReader();
}

void PictureReader::word(W w, int param)
{
    switch (w) {
    case W::picw: m_picw = param; return;
    case W::pich: m_pich = param; return;
    case W::picwgoal: m_wGoal = param; return;
    case W::pichgoal: m_hGoal = param; return;
    case W::picscalex: m_scaleX = param; return;
    case W::picscaley: m_scaleY = param; return;
    case W::piccropl: m_crop[0] = qBound(-31680, param, 31680); return;
    case W::piccropt: m_crop[1] = qBound(-31680, param, 31680); return;
    case W::piccropr: m_crop[2] = qBound(-31680, param, 31680); return;
    case W::piccropb: m_crop[3] = qBound(-31680, param, 31680); return;
    case W::pngblip: case W::jpegblip: case W::emfblip: case W::wmetafile: case W::macpict:
    case W::dibitmap: case W::wbitmap:
        m_type = w;
        m_typeParam = param;
        return;
    default:
        return;
    }
}

void PictureReader::hexText(const char *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        const char ch = p[i];
        int v;
        if (ch >= '0' && ch <= '9')
            v = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            v = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            v = ch - 'A' + 10;
        else
            continue;
        if (m_nibble < 0) {
            m_nibble = v;
        } else {
            m_data.append(char((m_nibble << 4) | v));
            m_nibble = -1;
        }
    }
}

void PictureReader::binary(const char *p, qsizetype n)
{
    m_data.append(p, n);
    m_nibble = -1;
}

PictureReader::Picture PictureReader::take()
{
    const QByteArray data = m_data;
    m_data = QByteArray();
    Picture picture;
    QImage &image = picture.image;
    if (data.startsWith("\x89PNG"))
        image = decode(data, "PNG");
    else if (data.startsWith("\xFF\xD8\xFF"))
        image = decode(data, "JPEG");
    // The size it is shown at: the goal the file gives, else the picture's
    // own size (pixels at 96 dpi, as the document's units are; metafile
    // extents are in hundredths of a millimetre).
    qreal naturalW, naturalH;
    if (!image.isNull()) {
        naturalW = image.width();
        naturalH = image.height();
    } else if (m_type == W::wmetafile || m_type == W::emfblip) {
        naturalW = m_picw * 96.0 / 2540.0;
        naturalH = m_pich * 96.0 / 2540.0;
    } else {
        naturalW = m_picw;
        naturalH = m_pich;
    }
    qreal w = m_wGoal > 0 ? m_wGoal / TwipsPerUnit : naturalW;
    qreal h = m_hGoal > 0 ? m_hGoal / TwipsPerUnit : naturalH;
    // The crop is taken off the goal size; the scale applies to what is left.
    const qreal sx = qBound(1, m_scaleX, 10000) / 100.0, sy = qBound(1, m_scaleY, 10000) / 100.0;
    const bool cropped = (m_crop[0] | m_crop[1] | m_crop[2] | m_crop[3]) != 0
        && w - (m_crop[0] + m_crop[2]) / TwipsPerUnit >= 1 && h - (m_crop[1] + m_crop[3]) / TwipsPerUnit >= 1;
    if (cropped) {
        w -= (m_crop[0] + m_crop[2]) / TwipsPerUnit;
        h -= (m_crop[1] + m_crop[3]) / TwipsPerUnit;
    }
    w *= sx;
    h *= sy;
    if (m_frameW > 0 && m_frameH > 0) {
        w = m_frameW / TwipsPerUnit;
        h = m_frameH / TwipsPerUnit;
    }
    const bool sized = w >= 1 && h >= 1 && w < MaxPictureUnits && h < MaxPictureUnits;
    if (!(w >= 1))
        w = 96;   // an inch
    if (!(h >= 1))
        h = 96;
    QTextImageFormat &f = picture.format;
    f.setWidth(qMin(w, MaxPictureUnits));
    f.setHeight(qMin(h, MaxPictureUnits));
    if ((sx != 1 || sy != 1) && sized && !(m_frameW > 0 && m_frameH > 0))
        f.setProperty(PictureScaleProperty, QSize(qRound(sx * 100), qRound(sy * 100)));
    if (cropped)   // kept at the size shown, as the writer writes it
        f.setProperty(PictureCropProperty, QVariant::fromValue(QList<int>{qRound(m_crop[0] * sx), qRound(m_crop[1] * sy),
                                                                         qRound(m_crop[2] * sx), qRound(m_crop[3] * sy)}));
    if (image.isNull()) {
        // Something we cannot show: a grey box of the picture's size.
        image = placeholder();
        QByteArray type;
        switch (m_type) {
        case W::wmetafile: type = "wmetafile" + QByteArray::number(m_typeParam); break;
        case W::emfblip: type = "emfblip"; break;
        case W::macpict: type = "macpict"; break;
        case W::dibitmap: type = "dibitmap" + QByteArray::number(m_typeParam); break;
        case W::wbitmap: type = "wbitmap" + QByteArray::number(m_typeParam); break;
        case W::pngblip: type = "pngblip"; break;
        case W::jpegblip: type = "jpegblip"; break;
        default: break;
        }
        f.setProperty(PictureDataProperty, data);
        f.setProperty(PictureTypeProperty, type);
        f.setProperty(PictureExtentProperty, QSize(m_picw, m_pich));
    }
    return picture;
}

} // namespace rtf
