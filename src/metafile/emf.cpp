// Enhanced metafiles: records of a 32-bit type and size (a multiple of
// four), the first the header (the picture's bounds in device pixels, its
// frame in hundredths of a millimetre and the reference device's size in
// both). EMF+ records ride in comments and are skipped: a dual file draws
// whole from its EMF records.
#include "metafile/players.h"

#include "metafile/bytes.h"
#include "metafile/dib.h"
#include "metafile/limits.h"
#include "metafile/state.h"
#include "metafile/text.h"

#include <cmath>

namespace metafile {
namespace {

enum Type : quint32 {
    Header = 1, PolyBezier = 2, Polygon = 3, Polyline = 4, PolyBezierTo = 5, PolylineTo = 6,
    PolyPolyline = 7, PolyPolygon = 8, SetWindowExtEx = 9, SetWindowOrgEx = 10, SetViewportExtEx = 11,
    SetViewportOrgEx = 12, Eof = 14, SetPixelV = 15, SetMapMode = 17, SetBkMode = 18,
    SetPolyFillMode = 19, SetRop2 = 20, SetStretchBltMode = 21, SetTextAlign = 22, SetTextColor = 24, SetBkColor = 25,
    MoveToEx = 27, ExcludeClipRect = 29, IntersectClipRect = 30, ScaleViewportExtEx = 31,
    ScaleWindowExtEx = 32, SaveDc = 33, RestoreDc = 34, SetWorldTransform = 35, ModifyWorldTransform = 36,
    SelectObject = 37, CreatePen = 38, CreateBrushIndirect = 39, DeleteObject = 40, AngleArc = 41,
    Ellipse = 42, Rectangle = 43, RoundRect = 44, Arc = 45, Chord = 46, Pie = 47, LineTo = 54, ArcTo = 55,
    SetArcDirection = 57, BeginPath = 59, EndPath = 60, CloseFigure = 61, FillPath = 62,
    StrokeAndFillPath = 63, StrokePath = 64, SelectClipPath = 67, AbortPath = 68,
    ExtSelectClipRgn = 75, BitBlt = 76, StretchBlt = 77, SetDiBitsToDevice = 80, StretchDiBits = 81,
    ExtCreateFontIndirectW = 82, ExtTextOutA = 83, ExtTextOutW = 84, PolyBezier16 = 85, Polygon16 = 86,
    Polyline16 = 87, PolyBezierTo16 = 88, PolylineTo16 = 89, PolyPolyline16 = 90, PolyPolygon16 = 91,
    CreateMonoBrush = 93, CreateDibPatternBrushPt = 94, ExtCreatePen = 95, SetTextJustification = 120,
    AlphaBlend = 114, TransparentBlt = 116, CreatePalette = 49, CreateColorSpace = 99, CreateColorSpaceW = 122,
};

constexpr quint32 Signature = 0x464D4520;   // " EMF"

QColor colourRef(Bytes &b)
{
    const quint8 r = b.u8(), g = b.u8(), bl = b.u8();
    b.u8();
    return QColor(r, g, bl);
}

QPointF pointL(Bytes &b)
{
    const qint32 x = b.i32();
    return QPointF(x, b.i32());
}

QRectF rectL(Bytes &b)
{
    const qint32 l = b.i32(), t = b.i32(), r = b.i32(), btm = b.i32();
    return QRectF(QPointF(l, t), QPointF(r, btm));
}

QPolygonF points(Bytes &b, quint32 n, bool small)
{
    QPolygonF poly;
    if (!b.has(qsizetype(n) * (small ? 4 : 8)))
        return poly;
    poly.reserve(n);
    for (quint32 i = 0; i < n; ++i) {
        if (small) {
            const qint16 x = b.i16();
            poly.append(QPointF(x, b.i16()));
        } else {
            poly.append(pointL(b));
        }
    }
    return poly;
}

QTransform xform(Bytes &b)
{
    const float m11 = b.f32(), m12 = b.f32(), m21 = b.f32(), m22 = b.f32(), dx = b.f32(), dy = b.f32();
    const QTransform t(m11, m12, m21, m22, dx, dy);
    return t.isInvertible() && std::isfinite(m11 + m12 + m21 + m22 + dx + dy) ? t : QTransform();
}

// A bitmap an EMF record points at: the header and bits at the record's
// offsets.
QImage bitmap(const Bytes &record, quint32 offBmi, quint32 cbBmi, quint32 offBits, quint32 cbBits, bool alpha = false)
{
    if (!cbBmi)
        return {};
    const Bytes info = record.sub(offBmi, cbBmi), bits = record.sub(offBits, cbBits);
    if (!info.ok() || !bits.ok())
        return {};
    return decodeDib(info, bits, alpha);
}

template<typename F>
bool eachRecord(Bytes file, F &&visit)
{
    while (file.remaining() >= 8) {
        const qsizetype at = file.position();
        const quint32 type = file.u32(), size = file.u32();
        if (size < 8 || size % 4 || qint64(size) > file.size() - at)
            return false;
        if (type == Eof)
            return true;
        if (!visit(type, file.sub(at, size)))
            return true;
        file.seek(at + size);
    }
    return true;
}

class EmfPlayer {
public:
    explicit EmfPlayer(Player &p) : m_p(p) {}
    void record(quint32 type, Bytes record);

private:
    void text(Bytes record, bool wide);
    void blit(quint32 type, Bytes record);
    Player &m_p;
};

void EmfPlayer::record(quint32 type, Bytes r)
{
    Bytes b = r;
    b.skip(8);
    DcState &dc = m_p.dc;
    switch (type) {
    case SaveDc: m_p.save(); return;
    case RestoreDc: m_p.restore(b.i32()); return;
    case SetMapMode: dc.mapMode = int(qBound<quint32>(1, b.u32(), 8)); m_p.mappingChanged(); return;
    case SetBkMode: dc.opaque = b.u32() == 2; return;
    case SetPolyFillMode: dc.winding = b.u32() == 2; return;
    case SetRop2: dc.rop2 = int(b.u32() & 0xFF); return;
    case SetTextAlign: dc.textAlign = int(b.u32() & 0xFFFF); return;
    case SetStretchBltMode: dc.stretchMode = int(b.u32()); return;
    case SetTextColor: dc.textColour = colourRef(b); return;
    case SetBkColor: dc.backColour = colourRef(b); return;
    case SetArcDirection: dc.clockwiseArcs = b.u32() == 2; return;
    case SetWindowExtEx: dc.windowExt = pointL(b); m_p.mappingChanged(); return;
    case SetWindowOrgEx: dc.windowOrg = pointL(b); m_p.mappingChanged(); return;
    case SetViewportExtEx: dc.viewportExt = pointL(b); m_p.mappingChanged(); return;
    case SetViewportOrgEx: dc.viewportOrg = pointL(b); m_p.mappingChanged(); return;
    case ScaleViewportExtEx: case ScaleWindowExtEx: {
        const qint32 xNum = b.i32(), xDenom = b.i32(), yNum = b.i32(), yDenom = b.i32();
        if (!b.ok() || !xDenom || !yDenom)
            return;
        QPointF &ext = type == ScaleWindowExtEx ? dc.windowExt : dc.viewportExt;
        ext = QPointF(ext.x() * xNum / xDenom, ext.y() * yNum / yDenom);
        m_p.mappingChanged();
        return;
    }
    case SetWorldTransform: {
        const QTransform t = xform(b);
        if (b.ok()) {
            dc.world = t;
            m_p.mappingChanged();
        }
        return;
    }
    case ModifyWorldTransform: {
        const QTransform t = xform(b);
        const quint32 mode = b.u32();
        if (!b.ok())
            return;
        switch (mode) {
        case 1: dc.world = QTransform(); break;
        case 2: dc.world = t * dc.world; break;
        case 3: dc.world = dc.world * t; break;
        case 4: dc.world = t; break;
        default: return;
        }
        m_p.mappingChanged();
        return;
    }
    case SelectObject: m_p.selectObject(b.u32()); return;
    case DeleteObject: m_p.deleteObject(b.u32()); return;
    case CreatePen: {
        const quint32 index = b.u32();
        Object o;
        o.type = Object::Pen;
        o.pen.style = int(b.u32());
        o.pen.width = b.i32();
        b.i32();
        o.pen.colour = colourRef(b);
        if (b.ok())
            m_p.setObject(index, o);
        return;
    }
    case ExtCreatePen: {
        const quint32 index = b.u32();
        b.skip(16);
        Object o;
        o.type = Object::Pen;
        o.pen.style = int(b.u32());
        o.pen.width = b.u32();
        const quint32 brushStyle = b.u32();
        o.pen.colour = colourRef(b);
        if (brushStyle == 1)   // BS_NULL
            o.pen.style = (o.pen.style & ~0xF) | 5;
        if (b.ok())
            m_p.setObject(index, o);
        return;
    }
    case CreateBrushIndirect: {
        const quint32 index = b.u32();
        Object o;
        o.type = Object::Brush;
        o.brush.style = int(b.u32());
        o.brush.colour = colourRef(b);
        o.brush.hatch = int(b.u32());
        if (b.ok())
            m_p.setObject(index, o);
        return;
    }
    case CreateMonoBrush: case CreateDibPatternBrushPt: {
        const quint32 index = b.u32();
        b.u32();
        const quint32 offBmi = b.u32(), cbBmi = b.u32(), offBits = b.u32(), cbBits = b.u32();
        Object o;
        o.type = Object::Brush;
        o.brush.style = 3;
        o.brush.pattern = bitmap(r, offBmi, cbBmi, offBits, cbBits);
        if (o.brush.pattern.isNull()) {
            o.brush.style = 0;
            o.brush.colour = Qt::black;
        }
        if (b.ok())
            m_p.setObject(index, o);
        return;
    }
    case ExtCreateFontIndirectW: {
        const quint32 index = b.u32();
        Object o;
        o.type = Object::Font;
        LogFont &f = o.font;
        f.height = b.i32();
        f.width = b.i32();
        f.escapement = b.i32();
        b.i32();
        f.weight = b.i32();
        f.italic = b.u8();
        f.underline = b.u8();
        f.strikeOut = b.u8();
        f.charset = b.u8();
        b.skip(4);
        QString face;
        for (int i = 0; i < 32 && b.has(2); ++i) {
            const quint16 c = b.u16();
            if (!c)
                break;
            face.append(QChar(c));
        }
        f.face = face;
        if (b.ok())
            m_p.setObject(index, o);
        return;
    }
    case CreatePalette: case CreateColorSpace: case CreateColorSpaceW: {
        Object o;
        o.type = Object::Other;
        m_p.setObject(b.u32(), o);
        return;
    }
    case MoveToEx: m_p.moveTo(pointL(b)); return;
    case LineTo: m_p.lineTo(pointL(b)); return;
    case PolyBezier: case Polygon: case Polyline: case PolyBezierTo: case PolylineTo:
    case PolyBezier16: case Polygon16: case Polyline16: case PolyBezierTo16: case PolylineTo16: {
        const bool small = type >= PolyBezier16;
        const quint32 kind = small ? type - PolyBezier16 + PolyBezier : type;
        b.skip(16);
        const quint32 n = b.u32();
        const QPolygonF poly = points(b, n, small);
        if (!b.ok() || poly.size() != qsizetype(n))
            return;
        switch (kind) {
        case PolyBezier: m_p.polyBezier(poly, false); break;
        case PolyBezierTo: m_p.polyBezier(poly, true); break;
        case Polygon: m_p.polygon(poly); break;
        case Polyline: m_p.polyline(poly, false); break;
        default: m_p.polyline(poly, true); break;
        }
        return;
    }
    case PolyPolyline: case PolyPolygon: case PolyPolyline16: case PolyPolygon16: {
        const bool small = type == PolyPolyline16 || type == PolyPolygon16;
        b.skip(16);
        const quint32 n = b.u32(), total = b.u32();
        if (!b.ok() || !b.has(qsizetype(n) * 4))
            return;
        std::vector<quint32> counts(n);
        qint64 sum = 0;
        for (auto &c : counts)
            sum += c = b.u32();
        if (sum != total || !b.has(sum * (small ? 4 : 8)))
            return;
        std::vector<QPolygonF> polys;
        polys.reserve(n);
        for (quint32 c : counts)
            polys.push_back(points(b, c, small));
        if (type == PolyPolygon || type == PolyPolygon16)
            m_p.polyPolygon(polys);
        else
            m_p.polyPolyline(polys);
        return;
    }
    case Rectangle: { const QRectF rect = rectL(b); if (b.ok()) m_p.rectangle(rect); return; }
    case Ellipse: { const QRectF rect = rectL(b); if (b.ok()) m_p.ellipse(rect); return; }
    case RoundRect: {
        const QRectF rect = rectL(b);
        const QPointF corner = pointL(b);
        if (b.ok())
            m_p.roundRect(rect, QSizeF(corner.x(), corner.y()));
        return;
    }
    case Arc: case Chord: case Pie: case ArcTo: {
        const QRectF box = rectL(b);
        const QPointF start = pointL(b), end = pointL(b);
        if (!b.ok())
            return;
        m_p.arc(box, start, end, type == Arc ? 0 : type == Chord ? 1 : type == Pie ? 2 : 3);
        return;
    }
    case SetPixelV: {
        const QPointF p = pointL(b);
        const QColor c = colourRef(b);
        if (b.ok())
            m_p.setPixel(p, c);
        return;
    }
    case IntersectClipRect: { const QRectF rect = rectL(b); if (b.ok()) m_p.intersectClip(rect); return; }
    case ExcludeClipRect: { const QRectF rect = rectL(b); if (b.ok()) m_p.excludeClip(rect); return; }
    case ExtSelectClipRgn: {
        const quint32 size = b.u32(), mode = b.u32();
        if (!b.ok())
            return;
        if (size < 32) {
            if (mode == 5)
                m_p.resetClip();
            return;
        }
        b.skip(8);
        const quint32 count = b.u32();
        b.skip(4 + 16);
        if (!b.ok() || !b.has(qsizetype(count) * 16) || count > 100000)
            return;
        QPainterPath region;
        for (quint32 i = 0; i < count; ++i)
            region.addRect(rectL(b).normalized());
        m_p.clipToDevicePath(region, int(mode));
        return;
    }
    case BeginPath: m_p.beginPath(); return;
    case EndPath: m_p.endPath(); return;
    case AbortPath: m_p.abortPath(); return;
    case CloseFigure: m_p.closeFigure(); return;
    case FillPath: m_p.fillPath(false, true); return;
    case StrokePath: m_p.fillPath(true, false); return;
    case StrokeAndFillPath: m_p.fillPath(true, true); return;
    case SelectClipPath: {
        const quint32 mode = b.u32();
        m_p.endPath();
        QPainterPath p = m_p.takePath();
        p.setFillRule(dc.winding ? Qt::WindingFill : Qt::OddEvenFill);
        m_p.clipToPath(p, int(mode));
        return;
    }
    case ExtTextOutA: case ExtTextOutW: text(r, type == ExtTextOutW); return;
    case BitBlt: case StretchBlt: case StretchDiBits: case AlphaBlend: case TransparentBlt: case SetDiBitsToDevice:
        blit(type, r);
        return;
    default:
        return;
    }
}

void EmfPlayer::text(Bytes r, bool wide)
{
    Bytes b = r;
    b.skip(8 + 16 + 12);
    const QPointF at = pointL(b);
    const quint32 n = b.u32(), offString = b.u32(), options = b.u32();
    const QRectF box = rectL(b);
    const quint32 offDx = b.u32();
    if (!b.ok() || n > quint32(limits::TextChars))
        return;
    const Bytes chars = r.sub(offString, qsizetype(n) * (wide ? 2 : 1));
    if (!chars.ok())
        return;
    QString s;
    if (wide) {
        Bytes c = chars;
        s.reserve(n);
        for (quint32 i = 0; i < n; ++i)
            s.append(QChar(c.u16()));
    } else {
        s = decodeText(QByteArray(reinterpret_cast<const char *>(chars.data()), n), m_p.dc.font.charset);
    }
    std::vector<qreal> dx;
    const bool pdy = options & 0x2000;
    Bytes d = r.sub(offDx, qsizetype(n) * (pdy ? 8 : 4));
    if (offDx && d.ok() && (wide || s.size() == qsizetype(n))) {
        dx.reserve(n);
        for (quint32 i = 0; i < n; ++i) {
            dx.push_back(d.i32());
            if (pdy)
                d.i32();
        }
    }
    m_p.text(at, s, dx, int(options), box);
}

void EmfPlayer::blit(quint32 type, Bytes r)
{
    Bytes b = r;
    b.skip(8 + 16);
    QRectF dest, source;
    quint32 rop = 0x00CC0020, offBmi, cbBmi, offBits, cbBits;
    qreal opacity = 1;
    bool alpha = false, bottomUp = false;
    QTransform sourceXform;
    switch (type) {
    case StretchDiBits: case SetDiBitsToDevice: {
        const qint32 x = b.i32(), y = b.i32(), sx = b.i32(), sy = b.i32(), sw = b.i32(), sh = b.i32();
        offBmi = b.u32(); cbBmi = b.u32(); offBits = b.u32(); cbBits = b.u32();
        b.u32();
        qint32 w = sw, h = sh;
        if (type == StretchDiBits) {
            rop = b.u32();
            w = b.i32();
            h = b.i32();
        }
        dest = QRectF(x, y, w, h);
        source = QRectF(sx, sy, sw, sh);
        bottomUp = true;
        break;
    }
    default: {
        const qint32 x = b.i32(), y = b.i32(), w = b.i32(), h = b.i32();
        const quint32 op = b.u32();
        const qint32 sx = b.i32(), sy = b.i32();
        sourceXform = xform(b);
        b.u32();
        b.u32();
        offBmi = b.u32(); cbBmi = b.u32(); offBits = b.u32(); cbBits = b.u32();
        qint32 sw = w, sh = h;
        if (type != BitBlt) {
            sw = b.i32();
            sh = b.i32();
        }
        dest = QRectF(x, y, w, h);
        source = QRectF(sx, sy, sw, sh);
        if (type == AlphaBlend) {
            // BLENDFUNCTION: operation, flags, constant alpha, AC_SRC_ALPHA.
            opacity = ((op >> 16) & 0xFF) / 255.0;
            alpha = (op >> 24) & 1;
        } else if (type == TransparentBlt) {
            rop = 0x00CC0020;   // the transparent colour is not keyed out
        } else {
            rop = op;
        }
        break;
    }
    }
    if (!b.ok())
        return;
    if (!cbBmi) {
        m_p.patBlt(dest, rop);
        return;
    }
    const QImage image = bitmap(r, offBmi, cbBmi, offBits, cbBits, alpha);
    if (image.isNull())
        return;
    if (bottomUp)
        source.moveTop(image.height() - source.y() - source.height());
    else if (!sourceXform.isIdentity())
        source = sourceXform.mapRect(source);
    m_p.blit(dest, image, source.normalized(), rop, opacity);
}

} // namespace

Scan scanEmf(const QByteArray &data)
{
    Scan scan;
    Bytes file(data);
    const quint32 type = file.u32(), size = file.u32();
    const QRectF bounds = rectL(file), frame = rectL(file);
    const quint32 signature = file.u32();
    file.skip(4 + 4 + 4 + 2 + 2 + 4 + 4 + 4);
    const QPointF device = pointL(file), mm = pointL(file);
    if (!file.ok() || type != Header || signature != Signature || size < 88 || size % 4 || size > quint32(data.size())) {
        scan.result.error = QStringLiteral("not an enhanced metafile");
        return scan;
    }
    if (!eachRecord(file.sub(0, file.size()), [](quint32, Bytes) { return true; })) {
        scan.result.error = QStringLiteral("a record runs past the end of the file");
        return scan;
    }
    scan.pixelsPerMm = device.x() > 0 && mm.x() > 0 ? device.x() / mm.x() : 96 / 25.4;
    const qreal ppmY = device.y() > 0 && mm.y() > 0 ? device.y() / mm.y() : 96 / 25.4;
    if (frame.width() > 0 && frame.height() > 0) {
        scan.frame = QRectF(frame.x() * scan.pixelsPerMm / 100, frame.y() * ppmY / 100,
                            frame.width() * scan.pixelsPerMm / 100, frame.height() * ppmY / 100);
        scan.natural = frame.size();
    } else if (bounds.width() > 0 && bounds.height() > 0) {
        scan.frame = bounds;
        scan.natural = QSizeF(bounds.width() / scan.pixelsPerMm * 100, bounds.height() / ppmY * 100);
    } else {
        scan.result.error = QStringLiteral("the metafile gives no size");
        return scan;
    }
    scan.records = size;
    scan.result.ok = true;
    return scan;
}

void playEmf(const QByteArray &data, const Scan &scan, QPainter &painter, const QRectF &target)
{
    Player player(painter, scan.frame, target);
    player.pixelsPerMm = QPointF(scan.pixelsPerMm, scan.pixelsPerMm);
    EmfPlayer records(player);
    Bytes file(data);
    file.seek(scan.records);
    eachRecord(file.sub(scan.records, file.size() - scan.records), [&](quint32 type, Bytes r) {
        if (!player.countRecord())
            return false;
        records.record(type, r);
        return true;
    });
}

} // namespace metafile
