#include "metafile/dib.h"

#include "metafile/limits.h"

#include <QList>

namespace metafile {
namespace {

enum Compression { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, Jpeg = 4, Png = 5 };

struct Header {
    qint64 width = 0, height = 0;
    bool topDown = false;
    int bpp = 0;
    quint32 compression = Rgb;
    quint32 colours = 0;
    quint32 masks[4] = {0, 0, 0, 0};
    qsizetype size = 0;      // of the header and its masks
    bool core = false;       // RGBTRIPLE colour table
};

bool readHeader(Bytes &b, Header &h)
{
    const quint32 size = b.u32();
    if (size == 12) {
        h.core = true;
        h.width = b.u16();
        h.height = b.u16();
        b.u16();
        h.bpp = b.u16();
    } else if (size >= 40 && size <= 124) {
        h.width = b.i32();
        const qint32 height = b.i32();
        h.topDown = height < 0;
        h.height = height < 0 ? -qint64(height) : height;
        b.u16();
        h.bpp = b.u16();
        h.compression = b.u32();
        b.skip(12);
        h.colours = b.u32();
        b.u32();
        if (size >= 52 || h.compression == BitFields) {   // the masks: in V2+ headers, or after a 40-byte one
            h.masks[0] = b.u32();
            h.masks[1] = b.u32();
            h.masks[2] = b.u32();
            if (size >= 56)
                h.masks[3] = b.u32();
        }
        b.seek(qMax<qsizetype>(size, b.position()));
    } else {
        return false;
    }
    h.size = b.position();
    return b.ok() && h.width > 0 && h.height > 0 && h.width <= limits::BitmapSide && h.height <= limits::BitmapSide
        && h.width * h.height <= limits::BitmapPixels;
}

// The shift and width of a bit-field mask.
struct Field {
    int shift = 0, bits = 0;
    explicit Field(quint32 mask)
    {
        if (!mask)
            return;
        while (!(mask & 1)) { mask >>= 1; ++shift; }
        while (mask & 1) { mask >>= 1; ++bits; }
    }
    int value(quint32 pixel) const
    {
        if (!bits)
            return 0;
        const quint64 max = (quint64(1) << bits) - 1;   // a mask may take all 32 bits
        const quint64 v = (quint64(pixel) >> shift) & max;
        return bits >= 8 ? int(v >> (bits - 8)) : int(v * 255 / max);
    }
};

} // namespace

QImage decodeDib(Bytes info, Bytes bits, bool alpha)
{
    Header h;
    if (!readHeader(info, h))
        return {};
    if (h.compression == Jpeg || h.compression == Png) {
        QImage image;
        image.loadFromData(bits.data(), int(qMin<qsizetype>(bits.size(), INT_MAX)), h.compression == Jpeg ? "JPEG" : "PNG");
        return image;
    }
    if (!(h.compression == Rgb || h.compression == BitFields))
        return {};
    const int bpp = h.bpp;
    if (!(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32))
        return {};
    QList<QRgb> table;
    if (bpp <= 8) {
        const quint32 n = h.colours ? qMin<quint32>(h.colours, 1u << bpp) : 1u << bpp;
        const int entry = h.core ? 3 : 4;
        for (quint32 i = 0; i < n && info.has(entry); ++i) {
            const quint8 blue = info.u8(), green = info.u8(), red = info.u8();
            if (!h.core)
                info.u8();
            table.append(qRgb(red, green, blue));
        }
        while (table.size() < (1 << bpp))
            table.append(qRgb(0, 0, 0));
    }
    const qint64 stride = (h.width * bpp + 31) / 32 * 4;
    if (bits.size() < stride * h.height)
        return {};
    QImage image(int(h.width), int(h.height), alpha && bpp == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    quint32 masks[3] = {h.masks[0], h.masks[1], h.masks[2]};
    if (h.compression != BitFields || !(masks[0] | masks[1] | masks[2])) {
        if (bpp == 16) { masks[0] = 0x7C00; masks[1] = 0x03E0; masks[2] = 0x001F; }
        else { masks[0] = 0xFF0000; masks[1] = 0x00FF00; masks[2] = 0x0000FF; }
    }
    const Field red(masks[0]), green(masks[1]), blue(masks[2]);
    const bool fields = bpp == 16 || (bpp == 32 && h.compression == BitFields);
    for (qint64 y = 0; y < h.height; ++y) {
        const uchar *row = bits.data() + stride * (h.topDown ? y : h.height - 1 - y);
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
        for (qint64 x = 0; x < h.width; ++x) {
            switch (bpp) {
            case 1: out[x] = table[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case 4: out[x] = table[(row[x >> 1] >> (x & 1 ? 0 : 4)) & 0xF]; break;
            case 8: out[x] = table[row[x]]; break;
            case 24: out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
            default: {
                const quint32 p = bpp == 16 ? quint32(row[2 * x] | row[2 * x + 1] << 8)
                                            : qFromLittleEndian<quint32>(row + 4 * x);
                if (fields)
                    out[x] = qRgb(red.value(p), green.value(p), blue.value(p));
                else if (alpha) {
                    // Premultiplied as GDI keeps it; a colour above its alpha is clamped.
                    const int a = int(p >> 24);
                    out[x] = qRgba(qMin(a, int(p >> 16 & 0xFF)), qMin(a, int(p >> 8 & 0xFF)), qMin(a, int(p & 0xFF)), a);
                } else
                    out[x] = 0xFF000000u | p;
            }
            }
        }
    }
    return image;
}

QImage decodePackedDib(Bytes dib)
{
    Bytes probe = dib;
    Header h;
    if (!readHeader(probe, h))
        return {};
    qsizetype offset = h.size;
    if (h.bpp <= 8 && h.compression != Jpeg && h.compression != Png) {
        const quint32 n = h.colours ? qMin<quint32>(h.colours, 1u << qBound(1, h.bpp, 8)) : 1u << qBound(1, h.bpp, 8);
        offset += qsizetype(n) * (h.core ? 3 : 4);
    }
    if (offset > dib.size())
        return {};
    return decodeDib(dib.sub(0, offset), dib.sub(offset, dib.size() - offset));
}

} // namespace metafile
