/*
 * Holds the drawing state of a playing metafile and turns its shapes, given in logical units, into
 * QPainter calls. A shape goes into the recorded path while one is open; otherwise it reaches
 * fill() and stroke(), which drop it if it lies out of reach, charge its area to the work budget,
 * call prepare() for clip and transform, and then paint. Pixels and bitmaps bypass the recorded
 * path. The mapping and the painter's clip are cached behind m_mappingValid and m_clipApplied, so
 * code that changes the state they derive from has to clear the matching flag.
 */
#include "metafile/state.h"

#include "metafile/limits.h"

#include <QPaintEngine>

#include <cmath>

namespace metafile {
namespace {

// GDI's pen style word.
enum {
    // One word holds three fields, each cut out by its mask: 0x2201 is line style 1 (dashes), flat
    // caps (0x200) and mitred joins (0x2000).
    PsNull = 5, PsInsideFrame = 6, PsStyleMask = 0xF,
    PsEndCapSquare = 0x100, PsEndCapFlat = 0x200, PsEndCapMask = 0xF00,
    PsJoinBevel = 0x1000, PsJoinMiter = 0x2000, PsJoinMask = 0xF000,
};
enum { BsSolid = 0, BsNull = 1, BsHatched = 2, BsPattern = 3, BsDibPattern = 5, BsDibPatternPt = 6 };
// These three modes need no look at the destination's pixels. pen() and brush() draw any other
// mode as a plain copy of the colour.
enum { R2Black = 1, R2Nop = 11, R2White = 16 };

QColor stockColour(int gray) { return QColor(gray, gray, gray); }

bool finite(const QRectF &r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

} // namespace

// Maps the frame onto the target and fixes the limits on reach and work. With a frame at x 100,
// 200 wide, and a target at x 10, 50 wide, x 300 lands at (300 - 100) * 0.25 + 10 = 60.
Player::Player(QPainter &painter, const QRectF &frame, const QRectF &target)
    : m_painter(painter), m_base(painter.transform()), m_target(target)
{
    // A frame without width or height counts as one unit, so the scales below never divide by
    // zero.
    const qreal w = frame.width() ? frame.width() : 1, h = frame.height() ? frame.height() : 1;
    m_deviceToBase = QTransform::fromTranslate(-frame.x(), -frame.y())
        * QTransform::fromScale(target.width() / w, target.height() / h)
        * QTransform::fromTranslate(target.x(), target.y());
    // A shape far beyond the target (a hostile extent or pen) would have Qt
    // flatten, dash and stroke all of it: what lies beyond this reach is not
    // drawn, so the work stays in proportion to the target.
    const QRectF device = m_base.mapRect(target);
    m_device = device;
    // A target of 1000 by 1000 device pixels gives 64,000,000 + 16,777,216 pixels of work. The cap
    // at 1e12 keeps the product within 64 bits.
    m_budget = qint64(qMin(device.width() * device.height(), 1e12)) * limits::OverdrawTimes + limits::OverdrawFloor;
    // Sixteen times the longer side, and at least 1024 units: a 1000 by 500 target can be overshot
    // by 16000 on each side.
    const qreal margin = 16 * qMax(qMax(device.width(), device.height()), 64.0);
    m_reach = device.adjusted(-margin, -margin, margin, margin);
    m_painter.save();
    m_painter.setClipRect(target, m_painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setRenderHint(QPainter::TextAntialiasing);
    m_painter.save();   // the state each clip change starts again from
}

// Two restores for the constructor's two saves. prepare() pairs each restore with a save, so the
// depth is still two here and the caller gets its painter back as it was.
Player::~Player()
{
    m_painter.restore();
    m_painter.restore();
}

// Stores the object in a slot of the player's choosing and returns that slot, or -1 when the table
// is full. A freed slot below m_nextFree is used again before the counter moves on, because WMF
// records refer to objects by the slot they were given.
int Player::addObject(const Object &object)
{
    int slot;
    if (!m_freed.empty() && m_freed.top() < m_nextFree) {
        slot = m_freed.top();
        m_freed.pop();
    } else if (m_nextFree < limits::Objects) {
        slot = m_nextFree++;
    } else {
        return -1;
    }
    setObject(quint32(slot), object);
    return slot;
}

// Stores at an index the caller names, growing the table with default objects up to it. An index
// past the limit is ignored, which also bounds the memory one record can ask for.
void Player::setObject(quint32 index, const Object &object)
{
    if (index >= quint32(limits::Objects))
        return;
    if (index >= m_objects.size())
        m_objects.resize(index + 1);
    m_objects[index] = object;
}

void Player::selectObject(quint32 index)
{
    // The high bit marks a stock object: 0x80000005 selects stock number 5, the null brush.
    if (index & 0x80000000u) {
        selectStock(index & 0x7FFFFFFFu);
        return;
    }
    if (index >= m_objects.size())
        return;
    const Object &o = m_objects[index];
    switch (o.type) {
    case Object::Pen: dc.pen = o.pen; break;
    case Object::Brush: dc.brush = o.brush; break;
    case Object::Font: dc.font = o.font; break;
    default: break;
    }
}

// Empties the slot but leaves the selected pen, brush and font alone. A slot already empty returns
// early, so deleting twice does not put the same slot on the free list twice.
void Player::deleteObject(quint32 index)
{
    if (index >= m_objects.size() || m_objects[index].type == Object::None)
        return;
    m_objects[index] = Object();
    if (wmf)
        m_freed.push(int(index));
}

// Numbers without a case leave the selection unchanged. The pens have width 0, which pen() raises
// to one device unit.
void Player::selectStock(quint32 which)
{
    switch (which) {
    case 0: dc.brush = {BsSolid, Qt::white, 0, {}}; break;
    case 1: dc.brush = {BsSolid, stockColour(0xC0), 0, {}}; break;
    case 2: dc.brush = {BsSolid, stockColour(0x80), 0, {}}; break;
    case 3: dc.brush = {BsSolid, stockColour(0x40), 0, {}}; break;
    case 4: dc.brush = {BsSolid, Qt::black, 0, {}}; break;
    case 5: dc.brush = {BsNull, Qt::white, 0, {}}; break;
    case 6: dc.pen = {0, 0, Qt::white}; break;
    case 7: dc.pen = {0, 0, Qt::black}; break;
    case 8: dc.pen = {PsNull, 0, Qt::black}; break;
    case 10: case 11: case 16: dc.font = LogFont(); dc.font.face = QStringLiteral("Courier New"); break;
    case 12: case 13: case 14: case 17: dc.font = LogFont(); break;
    default: break;
    }
}

void Player::save()
{
    if (m_saved.size() < size_t(limits::SavedStates))
        m_saved.push_back(dc);
    else
        ++m_overflow;   // counted, so that RESTOREDC still pairs with its SAVEDC
}

// A negative count goes back that many saves, a positive one names a saved state counted from 1.
// With five states saved, -1 takes the fifth and 2 takes the second, dropping it and those above.
// Zero, or a state that is not there, changes nothing.
void Player::restore(int which)
{
    qsizetype keep;
    if (which < 0) {
        // Widened before negation, as the lowest int has no positive counterpart.
        qint64 back = -qint64(which);
        // Saves that were only counted are undone first, being the newest. With three of them,
        // restore(-1) lowers the count to two and leaves the current state as it is.
        const qint64 unkept = qMin<qint64>(m_overflow, back);
        m_overflow -= int(unkept);
        back -= unkept;
        if (back == 0)
            return;
        keep = qsizetype(m_saved.size()) - back;
    } else {
        keep = which - 1;
    }
    if (keep < 0 || keep >= qsizetype(m_saved.size()))
        return;
    dc = m_saved[size_t(keep)];
    m_saved.resize(size_t(keep));
    // The restored state may have another mapping and another clip, so neither cache can be kept.
    m_mappingValid = false;
    m_clipApplied = false;
}

// Builds the transform from logical units to the painter's device: world, page, frame to target,
// then the painter's own transform. The result is cached until m_mappingValid is cleared.
QTransform Player::logicalToBase() const
{
    if (m_mappingValid)
        return m_mapping;
    QTransform page;
    const DcState &s = dc;
    // Millimetres per logical unit, indexed by the map mode less one; the first entry only fills
    // the place of the text mode. At 96 pixels per inch, 254 units of 0.1 mm are 25.4 mm and so 96
    // pixels.
    const qreal mm[] = {0, 0.1, 0.01, 0.254, 0.0254, 25.4 / 1440};
    switch (s.mapMode) {
    case MmLoMetric: case MmHiMetric: case MmLoEnglish: case MmHiEnglish: case MmTwips: {
        const qreal unit = mm[s.mapMode - 1];
        // In these modes y grows upwards, hence the negative y scale and the plus sign in its
        // offset: the window origin still lands on the viewport origin.
        page = QTransform(unit * pixelsPerMm.x(), 0, 0, -unit * pixelsPerMm.y(),
                          s.viewportOrg.x() - s.windowOrg.x() * unit * pixelsPerMm.x(),
                          s.viewportOrg.y() + s.windowOrg.y() * unit * pixelsPerMm.y());
        break;
    }
    case MmIsotropic: case MmAnisotropic: {
        // An extent of zero would divide by zero; that axis then keeps a scale of 1.
        qreal sx = s.windowExt.x() ? s.viewportExt.x() / s.windowExt.x() : 1;
        qreal sy = s.windowExt.y() ? s.viewportExt.y() / s.windowExt.y() : 1;
        if (s.mapMode == MmIsotropic) {
            // Both axes take the smaller scale but keep their own direction: 2 and -3 become 2 and
            // -2.
            const qreal m = qMin(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        page = QTransform(sx, 0, 0, sy, s.viewportOrg.x() - s.windowOrg.x() * sx, s.viewportOrg.y() - s.windowOrg.y() * sy);
        break;
    }
    default:
        page = QTransform::fromTranslate(s.viewportOrg.x() - s.windowOrg.x(), s.viewportOrg.y() - s.windowOrg.y());
        break;
    }
    // Qt applies the leftmost factor first, so this order is fixed. m_base is already included,
    // which is why prepare() sets the result instead of combining it with the painter's transform.
    m_mapping = s.world * page * m_deviceToBase * m_base;
    m_mappingValid = true;
    return m_mapping;
}

// Stands in for the clip when none is set, so that excluding or intersecting has an area to start
// from. It is in device coordinates, like the clip itself.
QPainterPath Player::everything() const
{
    QPainterPath p;
    p.addRect(m_target.adjusted(-1, -1, 1, 1));
    return m_base.map(p);
}

void Player::intersectClip(const QRectF &r)
{
    QPainterPath p;
    p.addRect(r.normalized());
    clipToPath(p, 1);
}

void Player::excludeClip(const QRectF &r)
{
    QPainterPath p;
    p.addRect(r.normalized());
    clipToPath(p, 4);
}

void Player::resetClip()
{
    dc.clip.reset();
    m_clipApplied = false;
}

// The path is mapped now and the clip kept in device coordinates, so a later change of window or
// world transform does not move it.
void Player::clipToPath(const QPainterPath &logical, int mode)
{
    combineClip(logicalToBase().map(logical), mode);
}

// For paths already in the metafile's device units: the world and page transforms are skipped.
void Player::clipToDevicePath(const QPainterPath &device, int mode)
{
    combineClip((m_deviceToBase * m_base).map(device), mode);
}

// Modes are GDI's region modes: 1 and, 2 or, 3 exclusive or, 4 difference, 5 copy. Another mode
// leaves the clip unchanged. Copy is exempt from the size bound below because it discards the old
// path, and so can bring an overgrown clip back to a small one.
void Player::combineClip(const QPainterPath &path, int mode)
{
    QPainterPath current = dc.clip ? *dc.clip : everything();
    // Rectangles excluded one by one can build a path whose every next
    // operation costs more; past a bound the clip stays as it is.
    if (current.elementCount() > 20000 && mode != 5)
        return;
    switch (mode) {
    case 1: current = current.intersected(path); break;
    case 2: current = current.united(path); break;
    case 3: current = current.subtracted(path).united(path.subtracted(current)); break;
    case 4: current = current.subtracted(path); break;
    case 5: current = path; break;
    default: return;
    }
    dc.clip = current;
    m_clipApplied = false;
}

// Has to run before painting. An intersecting clip can only shrink, so a changed clip starts again
// from the painter state the constructor saved, which holds just the target's clip.
void Player::prepare()
{
    if (!m_clipApplied) {
        m_painter.restore();
        m_painter.save();
        if (dc.clip) {
            // The clip is in device coordinates, and QPainter reads a clip path through its
            // current transform.
            m_painter.setTransform(QTransform());
            m_painter.setClipPath(*dc.clip, Qt::IntersectClip);
        }
        m_clipApplied = true;
    }
    // Set on each call, since the restore above, setPixel() and a mirrored blit() leave another
    // transform behind.
    m_painter.setTransform(logicalToBase());
}

// Turns the selected pen into a QPen whose width is in logical units, as the painter's transform
// scales it again.
QPen Player::pen() const
{
    const LogPen &p = dc.pen;
    const int style = p.style & PsStyleMask;
    if (style == PsNull || dc.rop2 == R2Nop)
        return Qt::NoPen;
    QColor colour = dc.rop2 == R2Black ? QColor(Qt::black) : dc.rop2 == R2White ? QColor(Qt::white) : p.colour;
    const QTransform t = logicalToBase();
    // The mean scale of the two axes, as one width has to serve both. At scale 0.5 a pen of width
    // 0 becomes 1 / 0.5 = 2 logical units, one device unit.
    const qreal scale = std::sqrt(std::abs(t.determinant()));
    // Never thinner than one unit of the target, as GDI draws a pixel at least.
    // A pen wider than twice the target covers all of it that it can reach;
    // wider still only costs Qt's stroker more.
    const qreal widest = 2 * qMax(m_device.width(), m_device.height());
    const qreal width = scale > 0 ? qBound(1 / scale, p.width, qMax(widest, 1.0) / scale) : 0;
    QPen pen(colour, width);
    // A mapping that flattens to nothing has no usable scale, so the pen is then given its width
    // in device pixels.
    pen.setCosmetic(scale <= 0);
    switch (style) {
    case 1: pen.setStyle(Qt::DashLine); break;
    case 2: pen.setStyle(Qt::DotLine); break;
    case 3: pen.setStyle(Qt::DashDotLine); break;
    case 4: pen.setStyle(Qt::DashDotDotLine); break;
    default: break;
    }
    switch (p.style & PsEndCapMask) {
    case PsEndCapSquare: pen.setCapStyle(Qt::SquareCap); break;
    case PsEndCapFlat: pen.setCapStyle(Qt::FlatCap); break;
    default: pen.setCapStyle(Qt::RoundCap); break;
    }
    switch (p.style & PsJoinMask) {
    case PsJoinBevel: pen.setJoinStyle(Qt::BevelJoin); break;
    case PsJoinMiter: pen.setJoinStyle(Qt::MiterJoin); break;
    default: pen.setJoinStyle(Qt::RoundJoin); break;
    }
    return pen;
}

// A pattern brush without an image falls back to its plain colour, and a hatch number outside 0 to
// 5 to a solid fill.
QBrush Player::brush() const
{
    const LogBrush &b = dc.brush;
    if (b.style == BsNull || dc.rop2 == R2Nop)
        return Qt::NoBrush;
    if (dc.rop2 == R2Black)
        return QBrush(Qt::black);
    if (dc.rop2 == R2White)
        return QBrush(Qt::white);
    QBrush brush;
    if (b.style == BsHatched) {
        static const Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                 Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        brush = QBrush(b.colour, b.hatch >= 0 && b.hatch < 6 ? hatches[b.hatch] : Qt::SolidPattern);
    } else if ((b.style == BsPattern || b.style == BsDibPattern || b.style == BsDibPatternPt) && !b.pattern.isNull()) {
        brush = QBrush(b.pattern);
    } else {
        return QBrush(b.colour);
    }
    // A pattern's pixels are the target's, whatever the mapping.
    bool invertible = false;
    // Undoes the mapping the painter will apply, so that the pattern keeps its pixel size at any
    // zoom.
    const QTransform inverse = logicalToBase().inverted(&invertible);
    if (invertible)
        brush.setTransform(inverse);
    return brush;
}

bool Player::countRecord()
{
    return ++m_records <= limits::Records;
}

// Adds before it tests, so a refused batch still counts and later shapes are refused too.
bool Player::countPoints(qint64 n)
{
    m_points += n;
    return m_points <= limits::Points;
}

// Charges the part of the box on the target, plus one so that flat lines and shapes off the target
// cost something as well: a 100 by 50 box costs 5001. Once the budget is passed, later calls fail
// too.
bool Player::spend(const QRectF &device)
{
    const QRectF on = device.intersected(m_device);
    m_work += qint64(on.width() * on.height()) + 1;
    return m_work <= m_budget;
}

bool Player::reasonable(const QPainterPath &path) const
{
    // The control points' box encloses the curve and is cheaper to find than its exact bounds.
    return reasonable(logicalToBase().mapRect(path.controlPointRect()));
}

bool Player::reasonable(const QRectF &r) const
{
    // Not QRectF::contains, which refuses the empty box of a straight line.
    return finite(r) && r.left() >= m_reach.left() && r.right() <= m_reach.right()
        && r.top() >= m_reach.top() && r.bottom() <= m_reach.bottom();
}

bool Player::glyphsAsOutlines(const QTransform &t, qreal stretch) const
{
    const qreal sx = std::hypot(t.m11(), t.m12()) * stretch, sy = std::hypot(t.m21(), t.m22());
    const QPaintEngine *engine = m_painter.paintEngine();
    const bool raster = engine && engine->type() == QPaintEngine::Raster;
    return raster && !(sx > 0 && sy > 0 && sx < 4 && sy < 4 && sx / sy < 8 && sy / sx < 8);
}

// The pen and reach are tested before spend(), so an outline that will not be drawn costs no
// budget.
void Player::stroke(const QPainterPath &path)
{
    const QPen p = pen();
    if (p.style() == Qt::NoPen || !reasonable(path))
        return;
    // The pen's width in device units, by which the box is widened so that a thick line is charged
    // for more than its bare path.
    const qreal w = p.widthF() * std::sqrt(std::abs(logicalToBase().determinant()));
    if (!spend(logicalToBase().mapRect(path.controlPointRect()).adjusted(-w, -w, w, w)))
        return;
    prepare();
    m_painter.strokePath(path, p);
}

void Player::fill(const QPainterPath &path)
{
    const QBrush b = brush();
    if (b.style() == Qt::NoBrush || !reasonable(path) || !spend(logicalToBase().mapRect(path.controlPointRect())))
        return;
    prepare();
    QPainterPath p = path;
    p.setFillRule(dc.winding ? Qt::WindingFill : Qt::OddEvenFill);
    // A hatch leaves gaps between its lines; in opaque mode the background colour goes under them
    // first.
    if (dc.opaque && dc.brush.style == BsHatched)
        m_painter.fillPath(p, dc.backColour);
    m_painter.fillPath(p, b);
}

// The fill comes first so that it does not cover the inner half of the outline.
void Player::fillAndStroke(const QPainterPath &path)
{
    fill(path);
    stroke(path);
}

// The path starts at the current position, so a line record can follow without a move.
void Player::beginPath()
{
    m_path = QPainterPath();
    m_path.moveTo(dc.position);
    m_inPath = true;
}

void Player::closeFigure()
{
    if (m_inPath)
        m_path.closeSubpath();
}

void Player::fillPath(bool doStroke, bool doFill)
{
    m_inPath = false;
    QPainterPath p = takePath();
    if (doFill) {
        // A figure is closed for filling.
        fill(p);
    }
    if (doStroke)
        stroke(p);
}

void Player::moveTo(QPointF p)
{
    dc.position = p;
    if (m_inPath)
        m_path.moveTo(p);
}

void Player::lineTo(QPointF p)
{
    if (m_inPath) {
        m_path.lineTo(p);
    } else if (countPoints(2)) {
        QPainterPath path(dc.position);
        path.lineTo(p);
        stroke(path);
    }
    // Moves on even where the line was not drawn, so that the next one starts in the right place.
    dc.position = p;
}

// With fromCurrent the line starts at the current position, each point is a line's end, and the
// position moves to the last. Without it the first point is the start and the position stays.
void Player::polyline(const QPolygonF &points, bool fromCurrent)
{
    if (points.isEmpty() || !countPoints(points.size()))
        return;
    if (m_inPath) {
        if (!fromCurrent)
            m_path.moveTo(points.first());
        for (qsizetype i = fromCurrent ? 0 : 1; i < points.size(); ++i)
            m_path.lineTo(points[i]);
    } else {
        QPainterPath path(fromCurrent ? dc.position : points.first());
        for (qsizetype i = fromCurrent ? 0 : 1; i < points.size(); ++i)
            path.lineTo(points[i]);
        stroke(path);
    }
    if (fromCurrent)
        dc.position = points.last();
}

void Player::polyBezier(const QPolygonF &points, bool fromCurrent)
{
    if (points.isEmpty() || !countPoints(points.size()))
        return;
    QPainterPath local;
    // One loop serves both cases, writing into the recorded path or into a local one that is
    // stroked at the end.
    QPainterPath &path = m_inPath ? m_path : local;
    qsizetype i = 0;
    if (fromCurrent) {
        if (!m_inPath)
            path.moveTo(dc.position);
    } else {
        path.moveTo(points.first());
        i = 1;
    }
    // Only full groups of three make a curve: without fromCurrent, 7 points are a start and two
    // curves, while 6 give one curve and the last two are left out.
    for (; i + 2 < points.size(); i += 3)
        path.cubicTo(points[i], points[i + 1], points[i + 2]);
    // Taken from the path and not from the last point, which may belong to an incomplete group.
    if (fromCurrent)
        dc.position = path.currentPosition();
    if (!m_inPath)
        stroke(path);
}

// The closed shapes and arcs end here: recorded if a path is open, else painted at once.
void Player::draw(const QPainterPath &path, Outline outline)
{
    if (m_inPath)
        m_path.addPath(path);
    else if (outline == Filled)
        fillAndStroke(path);
    else
        stroke(path);
}

void Player::polygon(const QPolygonF &points)
{
    if (points.size() < 2 || !countPoints(points.size()))
        return;
    QPainterPath path;
    path.addPolygon(points);
    path.closeSubpath();
    draw(path, Filled);
}

// The polygons share one path so that the fill rule works across them: with the odd-even rule, one
// inside another is a hole. Passing the point limit drops the whole record.
void Player::polyPolygon(const std::vector<QPolygonF> &polygons)
{
    QPainterPath path;
    for (const QPolygonF &points : polygons) {
        if (!countPoints(points.size()))
            return;
        path.addPolygon(points);
        path.closeSubpath();
    }
    draw(path, Filled);
}

void Player::polyPolyline(const std::vector<QPolygonF> &polylines)
{
    QPainterPath path;
    for (const QPolygonF &points : polylines) {
        if (!countPoints(points.size()))
            return;
        path.addPolygon(points);
    }
    draw(path, Stroked);
}

void Player::rectangle(const QRectF &r)
{
    QPainterPath path;
    path.addRect(r.normalized());
    draw(path, Filled);
}

void Player::roundRect(const QRectF &r, QSizeF corner)
{
    QPainterPath path;
    // The corner is given as the full size of its ellipse, while Qt wants radii: 20 by 10 becomes
    // 10 and 5.
    path.addRoundedRect(r.normalized(), std::abs(corner.width()) / 2, std::abs(corner.height()) / 2);
    draw(path, Filled);
}

void Player::ellipse(const QRectF &r)
{
    QPainterPath path;
    path.addEllipse(r.normalized());
    draw(path, Filled);
}

// Kind 0 is an open arc, 2 a pie, 3 an arc joined by a line to the current position; otherwise the
// ends are joined by a chord. An empty box is refused first, as the angles divide by its sides.
void Player::arc(const QRectF &box, QPointF start, QPointF end, int kind)
{
    const QRectF r = box.normalized();
    if (r.isEmpty())
        return;
    const QPointF c = r.center();
    // Angles as Qt counts them (anticlockwise, y up) of the radials through
    // the two points; GDI draws anticlockwise from start to end by default,
    // which on a y-down surface is Qt's clockwise... in logical units both
    // see the same picture, so the sweep is measured as Qt's positive turn.
    auto angle = [&](QPointF p) {
        // Dividing by the box's sides gives the angle on a unit circle, which is how Qt counts
        // angles on an ellipse. In a 200 by 100 box the lower right corner is at -45 degrees.
        return std::atan2(-(p.y() - c.y()) / r.height(), (p.x() - c.x()) / r.width()) * 180 / M_PI;
    };
    const qreal a0 = angle(start), a1 = angle(end);
    // From 90 to 0 the difference is -90: kept for clockwise arcs, turned into 270 otherwise.
    // Equal angles give the full ellipse.
    qreal sweep = a1 - a0;
    if (dc.clockwiseArcs) {
        if (sweep >= 0)
            sweep -= 360;
    } else if (sweep <= 0) {
        sweep += 360;
    }
    QPainterPath path;
    if (kind == 2) {
        path.moveTo(c);
    } else if (kind == 3) {
        path.moveTo(dc.position);
        // Used only to find where the arc begins, so that the line can lead there.
        QPainterPath start;
        start.arcMoveTo(r, a0);
        path.lineTo(start.currentPosition());
    } else {
        path.arcMoveTo(r, a0);
    }
    path.arcTo(r, a0, sweep);
    if (kind == 3) {
        dc.position = path.currentPosition();
        // connectPath() carries on the open figure, where addPath() would begin a new one.
        if (m_inPath)
            m_path.connectPath(path);
        else
            stroke(path);
        return;
    }
    if (kind == 0) {
        draw(path, Stroked);
        return;
    }
    path.closeSubpath();
    draw(path, Filled);
}

// prepare() is needed for the clip, but its transform is then dropped so that the dot is one
// device pixel at any scale.
void Player::setPixel(QPointF p, const QColor &c)
{
    prepare();
    const QTransform t = logicalToBase();
    m_painter.setTransform(QTransform());
    m_painter.fillRect(QRectF(t.map(p), QSizeF(1, 1)), c);
}

// Paints at once, even while a path is being recorded. Only three operations are drawn; the others
// leave the target untouched.
void Player::patBlt(const QRectF &r, quint32 rop)
{
    QPainterPath path;
    path.addRect(r.normalized());
    if (!reasonable(path))
        return;
    QBrush b;
    switch (rop) {
    case 0x00000042: b = QBrush(Qt::black); break;      // BLACKNESS
    case 0x00FF0062: b = QBrush(Qt::white); break;      // WHITENESS
    case 0x00F00021: b = brush(); break;                // PATCOPY
    default: return;                                    // the rest work on the destination's pixels
    }
    if (b.style() == Qt::NoBrush || !spend(logicalToBase().mapRect(path.controlPointRect())))
        return;
    prepare();
    m_painter.fillPath(path, b);
}

// Draws part of an image into a rectangle. Operations that combine with the destination are
// imitated by making the pixels that would leave it unchanged transparent and painting the rest
// over it.
void Player::blit(const QRectF &dest, const QImage &image, const QRectF &source, quint32 rop, qreal opacity)
{
    QPainterPath path;
    path.addRect(dest.normalized());
    if (image.isNull() || !reasonable(path) || !spend(logicalToBase().mapRect(path.controlPointRect())))
        return;
    QImage shown = image;
    switch (rop) {
    case 0x00CC0020:                                    // SRCCOPY
    case 0x00C000CA:                                    // MERGECOPY, the source and the brush
        break;
    case 0x008800C6: {                                  // SRCAND: white leaves the destination as it was
        // This format has an alpha channel, so writing 0 makes a pixel fully transparent. The test
        // masks alpha out and looks at the colour alone.
        shown = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < shown.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(shown.scanLine(y));
            for (int x = 0; x < shown.width(); ++x)
                if ((row[x] & 0xFFFFFF) == 0xFFFFFF)
                    row[x] = 0;
        }
        break;
    }
    case 0x00EE0086:                                    // SRCPAINT: black leaves it
    case 0x00660046: {                                  // SRCINVERT: black leaves it, the rest drawn over
        shown = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < shown.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(shown.scanLine(y));
            for (int x = 0; x < shown.width(); ++x)
                if ((row[x] & 0xFFFFFF) == 0)
                    row[x] = 0;
        }
        break;
    }
    case 0x00330008:                                    // NOTSRCCOPY
        shown = image.convertToFormat(QImage::Format_RGB32);
        shown.invertPixels();
        break;
    default:
        // An operation without a case may be one that needs no source, which patBlt() draws or
        // ignores.
        patBlt(dest, rop);
        return;
    }
    prepare();
    // A negative width or height mirrors the picture.
    QTransform t = m_painter.transform();
    QRectF d = dest;
    if (d.width() < 0 || d.height() < 0) {
        // Mirrors about the rectangle's own centre, so it stays in place. An x of 100 with width
        // -40 covers 60 to 100 around 80, and its two edges change places.
        t = QTransform::fromTranslate(-d.center().x(), -d.center().y())
            * QTransform::fromScale(d.width() < 0 ? -1 : 1, d.height() < 0 ? -1 : 1)
            * QTransform::fromTranslate(d.center().x(), d.center().y()) * t;
        d = d.normalized();
        m_painter.setTransform(t);
    }
    // GDI stretches by copying pixels unless told to halftone; a picture
    // shown smaller than its pixels is smoothed all the same.
    const QRectF onDevice = m_painter.transform().mapRect(d);
    const bool smaller = onDevice.width() < source.width() || onDevice.height() < source.height();
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, dc.stretchMode == 4 || smaller);
    m_painter.setOpacity(opacity);
    m_painter.drawImage(d, shown, source);
    // prepare() does not reset opacity while the clip is unchanged, so later shapes would inherit
    // it.
    m_painter.setOpacity(1);
}

} // namespace metafile
