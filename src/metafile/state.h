// The Windows drawing state that WMF and EMF share, and the drawing
// primitives both formats' records come down to. Coordinates given to the
// primitives are logical; the state maps them through the world transform
// (EMF), the window and viewport (the mapping mode) and the picture's frame
// onto the painter's target.
#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QString>
#include <QTransform>

#include <optional>
#include <queue>
#include <vector>

namespace metafile {

struct LogPen {
    int style = 0;          // PS_SOLID ... PS_NULL, with PS_ENDCAP_*, PS_JOIN_*, PS_GEOMETRIC
    qreal width = 0;        // logical units; 0 a one-pixel pen
    QColor colour = Qt::black;
};

struct LogBrush {
    int style = 0;          // BS_SOLID, BS_NULL, BS_HATCHED, BS_PATTERN / BS_DIBPATTERN(PT)
    QColor colour = Qt::white;
    int hatch = 0;
    QImage pattern;
};

struct LogFont {
    qreal height = 0, width = 0;   // logical units; negative height: the em, positive: the cell
    int escapement = 0;            // tenths of a degree, anticlockwise
    int weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    int charset = 1;               // DEFAULT_CHARSET
    QString face;
};

struct Object {
    enum Type { None, Pen, Brush, Font, Other } type = None;   // Other: a palette, region... held, not used
    LogPen pen;
    LogBrush brush;
    LogFont font;
};

enum MapMode { MmText = 1, MmLoMetric, MmHiMetric, MmLoEnglish, MmHiEnglish, MmTwips, MmIsotropic, MmAnisotropic };

// What SAVEDC keeps and RESTOREDC brings back.
struct DcState {
    LogPen pen{0, 0, Qt::black};
    LogBrush brush{0, Qt::white, 0, {}};
    LogFont font;
    QColor textColour = Qt::black, backColour = Qt::white;
    bool opaque = true;          // OPAQUE background mode, the default
    int textAlign = 0;           // TA_*
    bool winding = false;        // polygon fill mode WINDING, else ALTERNATE
    int rop2 = 13;               // R2_COPYPEN
    int mapMode = MmText;
    QPointF windowOrg{0, 0}, windowExt{1, 1}, viewportOrg{0, 0}, viewportExt{1, 1};
    QTransform world;
    QPointF position;            // the current position (MOVETO)
    std::optional<QPainterPath> clip;   // in the painter's base coordinates; none: the whole picture
    qreal charExtra = 0;         // SETTEXTCHAREXTRA, logical
    bool clockwiseArcs = false;
    int stretchMode = 1;         // SETSTRETCHBLTMODE: HALFTONE (4) smooths
};

class Player {
public:
    // `frame`: the rectangle of device units (the reference device's pixels
    // for EMF, the first window for WMF) that maps onto `target`.
    Player(QPainter &painter, const QRectF &frame, const QRectF &target);
    ~Player();

    DcState dc;
    // The device's pixels per millimetre, for the metric mapping modes.
    QPointF pixelsPerMm{96 / 25.4, 96 / 25.4};
    // WMF: a new window or viewport also stands for the device's units
    // where the file gives no viewport (a picture has no device of its own).
    bool wmf = false;

    // Objects: WMF puts each new one in the lowest free slot, EMF names it.
    int addObject(const Object &object);            // WMF; -1 where the table is full
    void setObject(quint32 index, const Object &object);
    void selectObject(quint32 index);
    void deleteObject(quint32 index);
    void selectStock(quint32 which);                // EMF's stock objects (index with the top bit set)

    void save();
    void restore(int which);                        // negative: that many back; positive: that level

    // Mapping.
    QTransform logicalToBase() const;
    void mappingChanged() { m_mappingValid = false; }

    // Clipping, with logical rectangles and paths.
    void intersectClip(const QRectF &r);
    void excludeClip(const QRectF &r);
    void resetClip();
    void clipToPath(const QPainterPath &path, int mode);   // RGN_AND 1, OR 2, XOR 3, DIFF 4, COPY 5
    void clipToDevicePath(const QPainterPath &path, int mode);   // in device units (EMF regions)

    // Paths (BEGINPATH ... ENDPATH): while one is open the drawing
    // primitives add to it instead of drawing.
    void beginPath();
    void endPath() { m_inPath = false; }
    void abortPath() { m_inPath = false; m_path = QPainterPath(); }
    void closeFigure();
    bool inPath() const { return m_inPath; }
    void fillPath(bool stroke, bool fill);
    QPainterPath takePath() { QPainterPath p = m_path; m_path = QPainterPath(); return p; }

    // Drawing.
    void moveTo(QPointF p);
    void lineTo(QPointF p);
    void polyline(const QPolygonF &points, bool fromCurrent);   // POLYLINETO when fromCurrent
    void polyBezier(const QPolygonF &points, bool fromCurrent);
    void polygon(const QPolygonF &points);
    void polyPolygon(const std::vector<QPolygonF> &polygons);
    void polyPolyline(const std::vector<QPolygonF> &polylines);
    void rectangle(const QRectF &r);
    void roundRect(const QRectF &r, QSizeF corner);
    void ellipse(const QRectF &r);
    // kind 0 an arc, 1 a chord, 2 a pie, 3 ARCTO (a line from the current
    // position to the arc, which leaves the position at its end)
    void arc(const QRectF &box, QPointF start, QPointF end, int kind);
    void setPixel(QPointF p, const QColor &c);
    // A rectangle filled by a raster operation with the brush (PATBLT).
    void patBlt(const QRectF &r, quint32 rop);
    // A bitmap drawn into the logical `dest`, of `source` (its pixels) by the
    // raster operation; `opacity`, ALPHABLEND's constant alpha.
    void blit(const QRectF &dest, const QImage &image, const QRectF &source, quint32 rop, qreal opacity = 1);
    // Text at a logical point; `dx` the advances, logical, or empty.
    void text(QPointF at, const QString &s, const std::vector<qreal> &dx, int options, const QRectF &box);

    // Counts a record against limits::Records; false once past it.
    bool countRecord();
    // Counts points against limits::Points; false (and draws nothing) past it.
    bool countPoints(qint64 n);
    // Counts the pixels a shape covers (its box in device units) against
    // the overdraw budget; false (and draws nothing) past it.
    bool spend(const QRectF &device);

private:
    QPen pen() const;
    QBrush brush() const;
    void prepare();
    void stroke(const QPainterPath &path);
    void fill(const QPainterPath &path);
    void fillAndStroke(const QPainterPath &path);
    // A figure: added to the path being recorded, or drawn now (an outline
    // stroked only, or filled and stroked).
    enum Outline { Stroked, Filled };
    void draw(const QPainterPath &path, Outline outline);
    bool reasonable(const QPainterPath &path) const;
    bool reasonable(const QRectF &device) const;
    // The text's glyphs drawn as outlines where Qt's glyph cache would be
    // asked for extreme sizes or shapes.
    bool glyphsAsOutlines(const QTransform &t, qreal stretch) const;
    QPainterPath everything() const;
    void combineClip(const QPainterPath &base, int mode);

    QPainter &m_painter;
    QTransform m_base;            // the painter's own, at the start
    QTransform m_deviceToBase;    // the frame onto the target
    QRectF m_target;
    QRectF m_reach;               // where a shape may lie at all, in device units
    mutable QTransform m_mapping;
    mutable bool m_mappingValid = false;
    std::vector<Object> m_objects;
    std::priority_queue<int, std::vector<int>, std::greater<int>> m_freed;
    int m_nextFree = 0;
    std::vector<DcState> m_saved;
    QPainterPath m_path;
    bool m_inPath = false;
    int m_records = 0;
    qint64 m_points = 0;
    qint64 m_work = 0, m_budget = 0;
    QRectF m_device;              // the target in device units
    int m_overflow = 0;           // SAVEDCs past limits::SavedStates, not kept
    std::optional<QPainterPath> m_appliedClip;
    bool m_clipApplied = false;
};

} // namespace metafile
