#include "rtf/picture.h"
#include "rtf/props.h"
#include "rtf/rtf.h"

#include <QBuffer>
#include <QColor>
#include <QImageReader>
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

quint32 le32(const QByteArray &d, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(d.constData()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 le16(const QByteArray &d, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(d.constData()) + at;
    return quint16(p[0] | p[1] << 8);
}

// A device-independent bitmap (\dibitmap, or a BMP file without its file
// header) as the BMP file Qt reads: the 14-byte file header that says where
// the pixels start, after the info header, the colour masks and the palette.
QByteArray bmpFile(const QByteArray &dib)
{
    if (dib.size() < 16)
        return QByteArray();
    const quint32 headerSize = le32(dib, 0);
    qint64 tables = 0;
    if (headerSize == 12) {   // BITMAPCOREHEADER
        const int bits = le16(dib, 10);
        tables = bits <= 8 ? 3 << bits : 0;
    } else if (headerSize >= 40 && headerSize <= 124 && dib.size() >= 40) {
        const int bits = le16(dib, 14);
        const quint32 compression = le32(dib, 16), used = le32(dib, 32);
        if (used > 256 && bits <= 8)
            return QByteArray();
        const qint64 colours = used ? used : (bits <= 8 ? 1 << bits : 0);
        const qint64 masks = headerSize == 40 ? (compression == 3 ? 12 : compression == 6 ? 16 : 0) : 0;
        tables = masks + colours * 4;
    } else {
        return QByteArray();
    }
    const qint64 offset = 14 + qint64(headerSize) + tables;
    if (offset > 14 + dib.size() || dib.size() > 0x7FFFFFF0)
        return QByteArray();
    QByteArray file("BM");
    const quint32 size = quint32(14 + dib.size());
    for (quint32 v : {size, 0u, quint32(offset)})
        for (int i = 0; i < 4; ++i)
            file += char((v >> (8 * i)) & 0xFF);
    return file + dib;
}

// A device-dependent bitmap (\wbitmap): rows of `widthBytes` bytes, top row
// first, of one plane; 1 (black and white), 24 and 32 bits a pixel.
QImage deviceBitmap(const QByteArray &data, int width, int height, int bits, int planes, int widthBytes)
{
    if (width <= 0 || height <= 0 || planes != 1 || qint64(width) * height > 64 * 1024 * 1024
        || !(bits == 1 || bits == 24 || bits == 32) || widthBytes < (qint64(width) * bits + 7) / 8
        || qint64(widthBytes) * height > data.size())
        return QImage();
    QImage image(width, height, bits == 1 ? QImage::Format_Mono : QImage::Format_RGB32);
    if (image.isNull())
        return image;
    if (bits == 1)
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    const auto *src = reinterpret_cast<const uchar *>(data.constData());
    for (int y = 0; y < height; ++y) {
        const uchar *row = src + qint64(y) * widthBytes;
        if (bits == 1) {
            std::memcpy(image.scanLine(y), row, size_t((width + 7) / 8));
            continue;
        }
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        const int step = bits / 8;
        for (int x = 0; x < width; ++x)
            out[x] = qRgb(row[x * step + 2], row[x * step + 1], row[x * step]);
    }
    return image;
}

// The picture its data makes, read by its content whatever word the file
// put it under (Word labels GIFs \pngblip); metafiles are not Qt's to read.
QImage decodeContent(const QByteArray &data, W type, const int wbm[3], int picw, int pich)
{
    if (data.startsWith("\x89PNG"))
        return decode(data, "PNG");
    if (data.startsWith("\xFF\xD8\xFF"))
        return decode(data, "JPEG");
    if (type == W::wbitmap)
        return deviceBitmap(data, picw, pich, wbm[0], wbm[1], wbm[2]);
    if (type == W::dibitmap || (type == W::Unknown && data.size() >= 40 && (le32(data, 0) == 40 || le32(data, 0) == 124)))
        return decode(bmpFile(data), "BMP");
    // The raster formats whose readers Qt has; never a vector or text
    // format that a plugin would parse.
    static const QByteArrayList raster{"jpeg", "gif", "bmp", "tiff", "webp"};
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (!raster.contains(format))
        return QImage();
    return decode(data, format.toUpper().constData());
}

} // namespace

QImage placeholderImage()
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(QColor(0xd8, 0xd8, 0xd8));
    QPainter painter(&image);
    painter.setPen(QColor(0x90, 0x90, 0x90));
    painter.drawRect(0, 0, 31, 31);
    return image;
}

void PictureReader::begin(QByteArrayView input, qsizetype start)
{
    *this = PictureReader();
    m_input = input;
    m_start = start;
}

void PictureReader::word(W w, int param)
{
    // A word after the data: the words before it are not all the picture's.
    if (m_headerKnown)
        m_header.clear();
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
    case W::wbmbitspixel: m_wbm[0] = param; return;
    case W::wbmplanes: m_wbm[1] = param; return;
    case W::wbmwidthbytes: m_wbm[2] = param; return;
    case W::pngblip: case W::jpegblip: case W::emfblip: case W::wmetafile: case W::macpict:
    case W::dibitmap: case W::wbitmap:
        m_type = w;
        m_typeParam = param;
        return;
    default:
        return;
    }
}

// True where `head` is "{" and whole groups after it (no group left open
// inside it), without binary data whose bytes could be braces.
static bool wholeGroups(QByteArrayView head)
{
    if (head.contains(QByteArrayView("\\bin")))
        return false;
    int depth = 0;
    for (qsizetype i = 0; i < head.size(); ++i) {
        if (head[i] == '\\')
            ++i;
        else if (head[i] == '{')
            ++depth;
        else if (head[i] == '}' && --depth < 1)
            return false;
    }
    return depth == 1;
}

// The data starts at `p` (in the input, else null): what the group says
// before it is its header, kept as the file wrote it.
void PictureReader::dataStarts(const char *p)
{
    if (m_headerKnown)
        return;
    m_headerKnown = true;
    const char *groupStart = m_input.data() + m_start;
    if (!p || m_start < 0 || m_start >= m_input.size() || p < groupStart || p > m_input.data() + m_input.size())
        return;
    QByteArrayView head(groupStart, p - groupStart);
    while (!head.isEmpty() && (head.back() == ' ' || head.back() == '\r' || head.back() == '\n' || head.back() == '\t'))
        head.chop(1);
    if (head.startsWith(QByteArrayView("{\\pict")) && wholeGroups(head))
        m_header = head.toByteArray();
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
        if (!m_headerKnown)
            dataStarts(p + i);
        if (m_nibble < 0) {
            m_nibble = v;
        } else {
            m_data.append(char((m_nibble << 4) | v));
            m_nibble = -1;
        }
    }
}

void PictureReader::byte(uchar b)
{
    dataStarts(nullptr);   // where \'hh starts is not known here: the header goes
    m_data.append(char(b));
}

void PictureReader::binary(const char *p, qsizetype n)
{
    // The payload follows its "\binN": the header ends before that word.
    if (!m_headerKnown && m_start >= 0 && p >= m_input.data() + m_start && p <= m_input.data() + m_input.size()) {
        const QByteArrayView before(m_input.data() + m_start, p - (m_input.data() + m_start));
        const qsizetype word = before.lastIndexOf(QByteArrayView("\\bin"));
        dataStarts(word >= 0 ? before.data() + word : nullptr);
    }
    dataStarts(nullptr);
    m_data.append(p, n);
    m_nibble = -1;
}

// The word of a picture's kind as the file wrote it ("wmetafile8",
// "pngblip"); empty where it gave none.
static QByteArray typeWord(W type, int param)
{
    switch (type) {
    case W::wmetafile: return "wmetafile" + QByteArray::number(param);
    case W::emfblip: return "emfblip";
    case W::macpict: return "macpict";
    case W::dibitmap: return "dibitmap" + QByteArray::number(param);
    case W::wbitmap: return "wbitmap" + QByteArray::number(param);
    case W::pngblip: return "pngblip";
    case W::jpegblip: return "jpegblip";
    default: return QByteArray();
    }
}

// The picture's own size (pixels at 96 dpi, as the document's units are;
// metafile extents are in hundredths of a millimetre).
QSizeF PictureReader::naturalSize(const QImage &image) const
{
    if (!image.isNull())
        return image.size();
    if (m_type == W::wmetafile || m_type == W::emfblip)
        return QSizeF(m_picw * 96.0 / 2540.0, m_pich * 96.0 / 2540.0);
    return QSizeF(m_picw, m_pich);
}

PictureReader::Picture PictureReader::take()
{
    const QByteArray data = m_data;
    m_data = QByteArray();
    Picture picture;
    QImage &image = picture.image;
    image = decodeContent(data, m_type, m_wbm, m_picw, m_pich);
    // The size it is shown at: the goal the file gives, else its own.
    const QSizeF natural = naturalSize(image);
    qreal w = m_wGoal > 0 ? m_wGoal / TwipsPerUnit : natural.width();
    qreal h = m_hGoal > 0 ? m_hGoal / TwipsPerUnit : natural.height();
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
    const bool framed = m_frameW > 0 && m_frameH > 0;
    // The size the picture's own words give, clamped as below: while the
    // picture keeps it, a save writes those words again.
    const auto clamp = [](qreal v) { return v >= 1 ? qMin(v, MaxPictureUnits) : 96.0; };   // else an inch
    const QSizeF ownSize(clamp(w), clamp(h));
    if (framed) {
        w = m_frameW / TwipsPerUnit;
        h = m_frameH / TwipsPerUnit;
    }
    const bool sized = w >= 1 && h >= 1 && w < MaxPictureUnits && h < MaxPictureUnits;
    QTextImageFormat &f = picture.format;
    f.setWidth(clamp(w));
    f.setHeight(clamp(h));
    if ((sx != 1 || sy != 1) && sized && !framed)
        f.setProperty(PictureScaleProperty, QSize(qRound(sx * 100), qRound(sy * 100)));
    if (cropped)   // kept at the size shown, as the writer writes it
        f.setProperty(PictureCropProperty, QVariant::fromValue(QList<int>{qRound(m_crop[0] * sx), qRound(m_crop[1] * sy),
                                                                         qRound(m_crop[2] * sx), qRound(m_crop[3] * sy)}));
    picture.shown = !image.isNull();
    if (!picture.shown)
        image = placeholderImage();   // something we cannot show: a grey box of the picture's size
    f.setProperty(PictureDataProperty, data);
    f.setProperty(PictureTypeProperty, typeWord(m_type, m_typeParam));
    f.setProperty(PictureExtentProperty, QSize(m_picw, m_pich));
    // Data of no whole byte is none: a save writes none, and it reads back
    // with no header.
    if (!m_header.isEmpty() && !framed && !data.isEmpty()) {
        f.setProperty(PictureHeaderProperty, m_header);
        f.setProperty(PictureHeaderSizeProperty, ownSize);
    }
    return picture;
}

} // namespace rtf
