// Windows metafiles: an optional placeable header (the picture's box and
// units per inch), the metafile header, then records of a size in 16-bit
// words, a function number and the function's parameters, most of them in
// the reverse of the GDI call's order.
#include "metafile/players.h"

#include "metafile/bytes.h"
#include "metafile/dib.h"
#include "metafile/limits.h"
#include "metafile/state.h"
#include "metafile/text.h"

namespace metafile {
namespace {

// Where the file starts with this number, a 22-byte header stands before the ordinary one.
constexpr quint32 PlaceableKey = 0x9AC6CDD7;

// For the blits the high byte also counts the parameter words of the form without a bitmap, which
// WmfPlayer::blit relies on: 0x0940 has 9.
enum Function : quint16 {
    Eof = 0x0000, SaveDc = 0x001E, SetBkMode = 0x0102, SetMapMode = 0x0103, SetRop2 = 0x0104,
    SetPolyFillMode = 0x0106, SetStretchBltMode = 0x0107, SetTextCharExtra = 0x0108, RestoreDc = 0x0127, SelectClipRegion = 0x012C,
    SelectObject = 0x012D, SetTextAlign = 0x012E, DibCreatePatternBrush = 0x0142, DeleteObject = 0x01F0,
    CreatePatternBrush = 0x01F9, SetBkColor = 0x0201, SetTextColor = 0x0209, SetWindowOrg = 0x020B,
    SetWindowExt = 0x020C, SetViewportOrg = 0x020D, SetViewportExt = 0x020E, OffsetWindowOrg = 0x020F,
    OffsetViewportOrg = 0x0211, LineTo = 0x0213, MoveTo = 0x0214, CreatePalette = 0x00F7,
    CreatePenIndirect = 0x02FA, CreateFontIndirect = 0x02FB, CreateBrushIndirect = 0x02FC, Polygon = 0x0324,
    Polyline = 0x0325, ScaleWindowExt = 0x0410, ScaleViewportExt = 0x0412, ExcludeClipRect = 0x0415,
    IntersectClipRect = 0x0416, Ellipse = 0x0418, Rectangle = 0x041B, SetPixel = 0x041F, TextOut = 0x0521,
    PolyPolygon = 0x0538, RoundRect = 0x061C, PatBlt = 0x061D, Arc = 0x0817, Pie = 0x081A, Chord = 0x0830,
    BitBlt = 0x0922, DibBitBlt = 0x0940, ExtTextOut = 0x0A32, StretchBlt = 0x0B23, DibStretchBlt = 0x0B41,
    SetDibToDev = 0x0D33, StretchDib = 0x0F43, CreateRegion = 0x06FF, Escape = 0x0626,
};

constexpr quint16 MfComment = 0x000F;
constexpr quint32 EmbeddedEmfId = 0x43464D57;   // "WMFC"

// One piece of an EMF in an MFCOMMENT escape: appended where it continues
// the pieces before it and stays within the size they all announce.
void gatherEmf(Bytes b, QByteArray &emf, quint32 &announced, bool &broken)
{
    if (b.u16() != MfComment)
        return;
    b.u16();
    // The tests read as they go, from left to right, so their order is the order of the fields.
    if (b.u32() != EmbeddedEmfId || b.u32() != 1 || b.u32() != 0x10000)
        return;
    b.u16();
    b.u32();
    b.u32();
    const quint32 size = b.u32();
    const quint32 remaining = b.u32();
    const quint32 total = b.u32();
    // Once broken is set, later pieces are ignored too, and scanWmf drops what was gathered.
    if (!b.ok() || !b.has(size) || broken)
        return;
    if (emf.isEmpty())
        announced = total;
    // The piece must fit exactly: with 10000 bytes announced and 4000 held, one of 3000 must say
    // that 3000 remain. A lost, repeated or reordered piece fails this.
    if (total != announced || qint64(emf.size()) + size > announced || remaining != announced - emf.size() - size) {
        broken = true;
        return;
    }
    emf.append(reinterpret_cast<const char *>(b.here()), size);
}

// Reads four bytes, the last unused. It takes the reader by reference, as the helpers below do, so
// the caller goes on after the colour.
QColor colourRef(Bytes &b)
{
    const quint8 r = b.u8(), g = b.u8(), bl = b.u8();
    b.u8();
    return QColor(r, g, bl);
}

QPointF pointYX(Bytes &b)
{
    // y is read in a statement of its own because C++ leaves the order of constructor arguments
    // open; two reads inside the call could swap the coordinates.
    const qint16 y = b.i16();
    return QPointF(b.i16(), y);
}

// bottom, right, top, left
QRectF rectBRTL(Bytes &b)
{
    // Declarators are initialised from left to right, so this is the order in the record. The
    // result is not normalised: width or height is negative where the corners are swapped.
    const qint16 bottom = b.i16(), right = b.i16(), top = b.i16(), left = b.i16();
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QPolygonF points(Bytes &b, quint32 n)
{
    QPolygonF poly;
    // Checked before memory is reserved, at 4 bytes a point. A short record gives an empty
    // polygon, which callers recognise by comparing its size with n.
    if (!b.has(qsizetype(n) * 4))
        return poly;
    poly.reserve(n);
    for (quint32 i = 0; i < n; ++i) {
        const qint16 x = b.i16();
        poly.append(QPointF(x, b.i16()));
    }
    return poly;
}

// The records one after another, each checked to lie within the file.
template<typename F>
bool eachRecord(Bytes file, qsizetype start, F &&visit)
{
    file.seek(start);
    // Six bytes are the size and function number that start a record; a shorter tail ends the walk
    // without an error.
    while (file.remaining() >= 6) {
        const qsizetype at = file.position();
        const quint32 words = file.u32();
        const quint16 function = file.u16();
        // The size counts its own 3 header words, so less than 3 is malformed, and 0 would keep
        // the walk on the same record for ever. The 64-bit product matters: 0x80000001 words
        // doubled in 32 bits would wrap to 2 and pass.
        if (words < 3 || qint64(words) * 2 > file.size() - at)
            return false;
        if (function == Eof)
            return true;
        // The visitor gets a view of this record's parameters alone: a record of 5 words leaves 10
        // - 6 = 4 bytes.
        Bytes params = file.sub(at + 6, qsizetype(words) * 2 - 6);
        // A visitor that stops early is no error; false is kept for a record that does not fit.
        if (!visit(function, params))
            return true;
        file.seek(at + qsizetype(words) * 2);
    }
    return true;   // files that end without their EOF record are common enough
}

// Translates records into calls on a Player and changes to its state. It keeps only a reference,
// so the Player must outlive it.
class WmfPlayer {
public:
    WmfPlayer(Player &p) : m_p(p) {}
    void record(quint16 function, Bytes b);

private:
    void blit(quint16 function, Bytes b, quint32 words);
    Player &m_p;
};

// Reads each record's parameters in the order they are stored and passes them on. State goes
// straight into the Player's dc, but the Player caches its mapping, so a case that changes the map
// mode, window or viewport must also call mappingChanged, or later drawing would use the old one.
void WmfPlayer::record(quint16 function, Bytes b)
{
    DcState &dc = m_p.dc;
    switch (function) {
    case SaveDc: m_p.save(); return;
    case RestoreDc: m_p.restore(b.i16()); return;
    case SetBkMode: dc.opaque = b.u16() == 2; return;
    case SetMapMode: dc.mapMode = qBound(1, int(b.u16()), 8); m_p.mappingChanged(); return;
    case SetRop2: dc.rop2 = b.u16(); return;
    case SetPolyFillMode: dc.winding = b.u16() == 2; return;
    case SetTextCharExtra: dc.charExtra = b.i16(); return;
    case SetTextAlign: dc.textAlign = b.u16(); return;
    case SetStretchBltMode: dc.stretchMode = b.u16(); return;
    case SetBkColor: dc.backColour = colourRef(b); return;
    case SetTextColor: dc.textColour = colourRef(b); return;
    case SetWindowOrg: dc.windowOrg = pointYX(b); m_p.mappingChanged(); return;
    case SetWindowExt: dc.windowExt = pointYX(b); m_p.mappingChanged(); return;
    case SetViewportOrg: dc.viewportOrg = pointYX(b); m_p.mappingChanged(); return;
    case SetViewportExt: dc.viewportExt = pointYX(b); m_p.mappingChanged(); return;
    case OffsetWindowOrg: dc.windowOrg += pointYX(b); m_p.mappingChanged(); return;
    case OffsetViewportOrg: dc.viewportOrg += pointYX(b); m_p.mappingChanged(); return;
    case ScaleWindowExt: case ScaleViewportExt: {
        const qint16 yDenom = b.i16(), yNum = b.i16(), xDenom = b.i16(), xNum = b.i16();
        // A zero divisor or a short record leaves the extent as it was. Otherwise 1000 scaled by 3
        // over 4 becomes 750.
        if (!b.ok() || !xDenom || !yDenom)
            return;
        QPointF &ext = function == ScaleWindowExt ? dc.windowExt : dc.viewportExt;
        ext = QPointF(ext.x() * xNum / xDenom, ext.y() * yNum / yDenom);
        m_p.mappingChanged();
        return;
    }
    // The number is a slot in the table that addObject fills in order of creation, so the Create
    // records below add an object even where its content is of no use.
    case SelectObject: m_p.selectObject(b.u16()); return;
    case DeleteObject: m_p.deleteObject(b.u16()); return;
    case CreatePenIndirect: {
        Object o;
        o.type = Object::Pen;
        o.pen.style = b.u16();
        o.pen.width = b.i16();
        // The pen's width is stored as a point; its y is read only to reach the colour.
        b.i16();
        o.pen.colour = colourRef(b);
        m_p.addObject(o);
        return;
    }
    case CreateBrushIndirect: {
        Object o;
        o.type = Object::Brush;
        o.brush.style = b.u16();
        o.brush.colour = colourRef(b);
        o.brush.hatch = b.u16();
        m_p.addObject(o);
        return;
    }
    case DibCreatePatternBrush: {
        Object o;
        o.type = Object::Brush;
        o.brush.style = b.u16();
        b.u16();
        o.brush.pattern = decodePackedDib(b.sub(b.position(), b.remaining()));
        o.brush.colour = Qt::black;
        // A pattern that cannot be decoded becomes a solid black brush. It is still added, to keep
        // the slot numbers of later objects right.
        if (o.brush.pattern.isNull())
            o.brush.style = 0;
        m_p.addObject(o);
        return;
    }
    case CreatePatternBrush: {   // a device-dependent bitmap: drawn as a mid grey
        Object o;
        o.type = Object::Brush;
        o.brush.colour = QColor(0x80, 0x80, 0x80);
        m_p.addObject(o);
        return;
    }
    case CreateFontIndirect: {
        Object o;
        o.type = Object::Font;
        LogFont &f = o.font;
        f.height = b.i16();
        f.width = b.i16();
        f.escapement = b.i16();
        b.i16();
        f.weight = b.i16();
        f.italic = b.u8();
        f.underline = b.u8();
        f.strikeOut = b.u8();
        f.charset = b.u8();
        b.skip(4);
        // The name takes the rest of the record, up to 32 bytes, and need not end in a zero; the
        // next line cuts it at the first one if there is any.
        QByteArray name(reinterpret_cast<const char *>(b.here()), qMin<qsizetype>(b.remaining(), 32));
        name.truncate(name.indexOf('\0') < 0 ? name.size() : name.indexOf('\0'));
        // A Symbol font's name is still ordinary text. Decoded with set 2, its letters would turn
        // Greek, S into a capital sigma, so set 0 is used for it.
        f.face = decodeText(name, f.charset == 2 ? 0 : f.charset);
        m_p.addObject(o);
        return;
    }
    // Held only to occupy a slot. Without it the next object would land one slot too low, and
    // later SelectObject records would pick the wrong one.
    case CreatePalette: case CreateRegion: {
        Object o;
        o.type = Object::Other;
        m_p.addObject(o);
        return;
    }
    case SelectClipRegion: m_p.resetClip(); return;   // only a region resets; none is kept
    case IntersectClipRect: m_p.intersectClip(rectBRTL(b)); return;
    case ExcludeClipRect: m_p.excludeClip(rectBRTL(b)); return;
    case MoveTo: m_p.moveTo(pointYX(b)); return;
    case LineTo: m_p.lineTo(pointYX(b)); return;
    case Polygon: case Polyline: {
        const quint16 n = b.u16();
        const QPolygonF poly = points(b, n);
        // points returns nothing for a short record, so a polygon cut off in the middle is skipped
        // whole.
        if (poly.size() != n)
            return;
        if (function == Polygon)
            m_p.polygon(poly);
        else
            m_p.polyline(poly, false);
        return;
    }
    case PolyPolygon: {
        const quint16 n = b.u16();
        if (!b.has(qsizetype(n) * 2))
            return;
        std::vector<quint16> counts(n);
        // The counts stand together before the points. Their sum needs 64 bits, as 65535 polygons
        // of 65535 points make 4294836225. Once the total is checked against the record, no call
        // to points below can fall short.
        qint64 total = 0;
        for (auto &c : counts)
            total += c = b.u16();
        if (!b.has(total * 4))
            return;
        std::vector<QPolygonF> polys;
        polys.reserve(n);
        for (quint16 c : counts)
            polys.push_back(points(b, c));
        m_p.polyPolygon(polys);
        return;
    }
    case Rectangle: m_p.rectangle(rectBRTL(b)); return;
    case Ellipse: m_p.ellipse(rectBRTL(b)); return;
    case RoundRect: {
        const qint16 h = b.i16(), w = b.i16();
        m_p.roundRect(rectBRTL(b), QSizeF(w, h));
        return;
    }
    case Arc: case Pie: case Chord: {
        // The end point is stored before the start, in the reverse of the call's order.
        const QPointF end = pointYX(b), start = pointYX(b);
        const QRectF box = rectBRTL(b);
        if (b.ok())
            m_p.arc(box, start, end, function == Arc ? 0 : function == Chord ? 1 : 2);
        return;
    }
    case SetPixel: {
        const QColor c = colourRef(b);
        const QPointF p = pointYX(b);
        if (b.ok())
            m_p.setPixel(p, c);
        return;
    }
    case TextOut: {
        const quint16 n = b.u16();
        // Strings are padded to whole 16-bit words: 5 bytes take 6, and 4 stay 4. The point after
        // the string is found by the padded length, but only n bytes are decoded.
        const qsizetype padded = (qsizetype(n) + 1) & ~qsizetype(1);
        if (!b.has(padded + 4))
            return;
        const QByteArray s(reinterpret_cast<const char *>(b.here()), n);
        b.skip(padded);
        const QPointF at = pointYX(b);
        m_p.text(at, decodeText(s, dc.font.charset), {}, 0, {});
        return;
    }
    case ExtTextOut: {
        const QPointF at = pointYX(b);
        const quint16 n = b.u16();
        const quint16 options = b.u16();
        QRectF box;
        // The box is stored only where the opaque (2) or clipping (4) option is set. Reading it
        // otherwise would swallow the start of the string. Its order is left, top, right, bottom,
        // unlike rectBRTL's.
        if (options & 6) {
            const qint16 l = b.i16(), t = b.i16(), r = b.i16(), btm = b.i16();
            box = QRectF(QPointF(l, t), QPointF(r, btm));
        }
        if (!b.ok() || !b.has(n))
            return;
        const QByteArray s(reinterpret_cast<const char *>(b.here()), n);
        b.skip((qsizetype(n) + 1) & ~qsizetype(1));
        // Stays empty where the record has no full array of advances; Player::text then uses the
        // font's own.
        std::vector<qreal> dx;
        const QString text = decodeText(s, dc.font.charset);
        // The advances are per byte; a double-byte character takes two.
        if (b.ok() && b.has(qsizetype(n) * 2)) {
            std::vector<qreal> perByte(n);
            for (auto &d : perByte)
                d = b.i16();
            if (text.size() == n) {
                dx = perByte;
            } else {
                // Walks the bytes alongside the characters, taking one for ASCII and two for
                // others. In Shift_JIS the bytes 41 82 A0 are two characters, and advances of 8,
                // 7, 7 become 8 and 14.
                qsizetype byte = 0;
                for (QChar ch : text) {
                    const int bytes = ch.unicode() < 0x80 ? 1 : 2;
                    qreal w = 0;
                    for (int k = 0; k < bytes && byte < n; ++k)
                        w += perByte[size_t(byte++)];
                    dx.push_back(w);
                }
            }
        }
        m_p.text(at, text, dx, options, box);
        return;
    }
    case PatBlt: {
        const quint32 rop = b.u32();
        const qint16 h = b.i16(), w = b.i16();
        const QPointF p = pointYX(b);
        if (b.ok())
            m_p.patBlt(QRectF(p, QSizeF(w, h)), rop);
        return;
    }
    case BitBlt: case StretchBlt: case DibBitBlt: case DibStretchBlt: case StretchDib: case SetDibToDev:
        // Rebuilds the record's size in words from its parameters. A DibBitBlt without a bitmap
        // has 18 bytes of them, so 18 / 2 + 3 = 12, which equals 9 + 3 from its function number.
        blit(function, b, quint32(b.size() / 2 + 3));
        return;
    default:
        return;
    }
}

// Each case reads its record's layout into the same variables, and the common end paints with the
// brush or draws the bitmap. The cases must consume exactly their parameters, because the bitmap
// is taken from wherever the reader then stands.
void WmfPlayer::blit(quint16 function, Bytes b, quint32 words)
{
    // Without a bitmap (the record's size names it), a blit is a PATBLT.
    const bool noBitmap = words == quint32((function >> 8) + 3);
    // Stands for SetDibToDev, whose record carries no operation; the other cases overwrite it.
    quint32 rop = 0x00CC0020;
    qint16 srcW = 0, srcH = 0, srcX = 0, srcY = 0, w, h;
    QPointF dest;
    bool bottomUp = false;
    switch (function) {
    case DibBitBlt: case BitBlt:
        rop = b.u32();
        srcY = b.i16(); srcX = b.i16();
        // Only the form without a bitmap has this extra word. Leaving it unread would shift the
        // height, width and destination by one.
        if (noBitmap)
            b.i16();
        h = b.i16(); w = b.i16();
        dest = pointYX(b);
        // This blit does not scale, so the source has the destination's size.
        srcW = w; srcH = h;
        break;
    case DibStretchBlt: case StretchBlt:
        rop = b.u32();
        srcH = b.i16(); srcW = b.i16(); srcY = b.i16(); srcX = b.i16();
        if (noBitmap)
            b.i16();
        h = b.i16(); w = b.i16();
        dest = pointYX(b);
        break;
    case StretchDib:
        rop = b.u32();
        b.u16();
        srcH = b.i16(); srcW = b.i16(); srcY = b.i16(); srcX = b.i16();
        h = b.i16(); w = b.i16();
        dest = pointYX(b);
        bottomUp = true;
        break;
    default: {   // SetDibToDev: the rows given, at the destination
        b.u16();
        b.u16(); b.u16();
        srcY = b.i16(); srcX = b.i16();
        h = b.i16(); w = b.i16();
        dest = pointYX(b);
        srcW = w; srcH = h;
        bottomUp = true;
        break;
    }
    }
    if (!b.ok())
        return;
    const QRectF target(dest, QSizeF(w, h));
    // Bitmaps in the device-dependent records are not decoded; their target is painted with the
    // brush instead.
    if (noBitmap || function == BitBlt || function == StretchBlt) {
        m_p.patBlt(target, rop);
        return;
    }
    const QImage image = decodePackedDib(b.sub(b.position(), b.remaining()));
    if (image.isNull())
        return;
    QRectF source(srcX, srcY, srcW, srcH);
    // In an image 100 rows high, 30 rows from srcY 10 start at row 100 - 10 - 30 = 60 from the
    // top.
    if (bottomUp)   // StretchDIBits counts the source from the bitmap's lower left
        source.moveTop(image.height() - srcY - srcH);
    m_p.blit(target, image, source.normalized(), rop);
}

} // namespace

// The first pass, which draws nothing: it checks the headers and that the records fit in the file,
// finds the frame, and gathers an embedded EMF. playWmf needs the frame, the scale and the
// records' offset found here.
Scan scanWmf(const QByteArray &data)
{
    Scan scan;
    Bytes file(data);
    qsizetype at = 0;
    bool placeable = false;
    if (file.u32() == PlaceableKey) {
        file.u16();
        const qint16 left = file.i16(), top = file.i16(), right = file.i16(), bottom = file.i16();
        const quint16 inch = file.u16();
        if (!file.ok()) {
            scan.result.error = QStringLiteral("truncated placeable header");
            return scan;
        }
        scan.frame = QRectF(QPointF(left, top), QPointF(right, bottom));
        if (inch) {
            // In hundredths of a millimetre, 2540 to the inch: a box 2880 units wide at 1440 per
            // inch gives 5080. With 0 units per inch the size and scale keep their defaults.
            scan.natural = QSizeF(std::abs(right - left) * 2540.0 / inch, std::abs(bottom - top) * 2540.0 / inch);
            scan.pixelsPerMm = inch / 25.4;
        }
        placeable = true;
        at = 22;
    }
    // Returns to the start where there was no placeable key, as the test has already read four
    // bytes.
    file.seek(at);
    const quint16 type = file.u16(), headerWords = file.u16();
    file.u16();
    file.u32();
    file.u16();
    file.u32();
    file.u16();
    // The reads above cover 18 bytes, the 9 words a header must have at least. A longer header is
    // accepted, and the records start after its stated size.
    if (!file.ok() || (type != 1 && type != 2) || headerWords < 9 || qsizetype(headerWords) * 2 > data.size() - at) {
        scan.result.error = QStringLiteral("not a Windows metafile");
        return scan;
    }
    scan.records = at + qsizetype(headerWords) * 2;
    // The frame: a placeable header's box, else the first window the file sets.
    bool haveOrg = false, haveExt = false;
    QPointF org, ext;
    QRectF bounds;
    quint32 announced = 0;
    bool broken = false;
    const bool whole = eachRecord(file, scan.records, [&](quint16 function, Bytes b) {
        if (function == Escape) {
            gatherEmf(b, scan.embeddedEmf, announced, broken);
        } else if (function == SetWindowOrg && !haveOrg) {
            org = pointYX(b);
            haveOrg = b.ok();
        } else if (function == SetWindowExt && !haveExt) {
            ext = pointYX(b);
            // An extent with a zero side does not count, so a later record can still supply the
            // window.
            haveExt = b.ok() && ext.x() && ext.y();
        } else if (!haveExt && (function == MoveTo || function == LineTo)) {
            const QPointF p = pointYX(b);
            // The point becomes a one-unit square because united ignores a null rectangle, and a
            // bare point would be lost.
            bounds = bounds.united(QRectF(p, QSizeF(1, 1)));
        } else if (!haveExt && (function == Polygon || function == Polyline)) {
            const quint16 n = b.u16();
            bounds = bounds.united(points(b, n).boundingRect());
        }
        return true;
    });
    if (!whole) {
        scan.result.error = QStringLiteral("a record runs past the end of the file");
        return scan;
    }
    // An EMF is kept only when complete; a partial one is dropped and the WMF's own records
    // remain.
    if (broken || qint64(scan.embeddedEmf.size()) != announced)
        scan.embeddedEmf.clear();
    if (!placeable) {
        if (haveExt)
            scan.frame = QRectF(org, QSizeF(ext.x(), ext.y()));
        else if (!bounds.isEmpty())
            scan.frame = bounds;
    }
    // Only zero is refused: a window extent may be negative, for an axis that runs the other way.
    if (!(scan.frame.width() && scan.frame.height())) {
        scan.result.error = QStringLiteral("the metafile gives no size");
        return scan;
    }
    scan.result.ok = true;
    return scan;
}

// The second pass, with the result of scanWmf on the same data. eachRecord's answer is not looked
// at, since the scan has already walked these records.
void playWmf(const QByteArray &data, const Scan &scan, QPainter &painter, const QRectF &target)
{
    Player player(painter, scan.frame, target);
    player.wmf = true;
    player.pixelsPerMm = QPointF(scan.pixelsPerMm, scan.pixelsPerMm);
    // A picture is played with its window onto the frame.
    DcState &dc = player.dc;
    dc.mapMode = MmAnisotropic;
    // Window and viewport start out equal, so logical units are the frame's units until the file
    // sets its own window.
    dc.windowOrg = dc.viewportOrg = scan.frame.topLeft();
    dc.windowExt = dc.viewportExt = QPointF(scan.frame.width(), scan.frame.height());
    player.mappingChanged();
    WmfPlayer records(player);
    eachRecord(Bytes(data), scan.records, [&](quint16 function, Bytes b) {
        // Past the record limit the walk stops, and what has been drawn stays.
        if (!player.countRecord())
            return false;
        records.record(function, b);
        return true;
    });
}

} // namespace metafile
