// Hand-made Windows metafiles for the tests: records appended one by one,
// then the header (and a WMF's placeable header, an EMF's header record)
// put in front.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QtEndian>

#include <initializer_list>

namespace mftest {

// Little-endian words, as every field of both formats is.
struct Le {
    QByteArray b;
    Le &u16(int v) { char c[2]; qToLittleEndian<quint16>(quint16(v), c); b.append(c, 2); return *this; }
    Le &u32(qint64 v) { char c[4]; qToLittleEndian<quint32>(quint32(v), c); b.append(c, 4); return *this; }
    Le &words(std::initializer_list<int> v) { for (int w : v) u16(w); return *this; }
    Le &dwords(std::initializer_list<qint64> v) { for (qint64 w : v) u32(w); return *this; }
    Le &f32(float f) { quint32 u; memcpy(&u, &f, 4); return u32(u); }
    Le &bytes(const QByteArray &a) { b.append(a); return *this; }
    Le &pad(int to) { while (b.size() % to) b.append('\0'); return *this; }
};

inline quint32 rgb(int r, int g, int b) { return quint32(r | g << 8 | b << 16); }

// A bottom-up 24-bit DIB with its BITMAPINFOHEADER; `rows` top row first,
// each of 0xRRGGBB pixels.
inline QByteArray dib24(const std::vector<std::vector<quint32>> &rows)
{
    const int h = int(rows.size()), w = int(rows[0].size());
    Le d;
    d.u32(40).u32(w).u32(h).u16(1).u16(24).dwords({0, 0, 0, 0, 0, 0});
    for (int y = h - 1; y >= 0; --y) {
        for (quint32 p : rows[size_t(y)])
            d.b.append(char(p & 0xFF)).append(char(p >> 8 & 0xFF)).append(char(p >> 16 & 0xFF));
        d.pad(4);
    }
    return d.b;
}

struct Wmf {
    Le records;
    int maxObjects = 16;
    // A record of 16-bit parameters (in the file's order).
    Wmf &rec(int function, std::initializer_list<int> params) { return raw(function, Le().words(params).b); }
    Wmf &raw(int function, const QByteArray &params)
    {
        QByteArray p = params;
        if (p.size() % 2)
            p.append('\0');
        records.u32(3 + p.size() / 2).u16(function).bytes(p);
        return *this;
    }
    Wmf &window(int x, int y, int w, int h) { return rec(0x0103, {8}).rec(0x020B, {y, x}).rec(0x020C, {h, w}); }
    Wmf &brush(quint32 colour, int style = 0) { return raw(0x02FC, Le().u16(style).u32(colour).u16(0).b); }
    Wmf &pen(quint32 colour, int style = 0, int width = 0) { return raw(0x02FA, Le().u16(style).u16(width).u16(0).u32(colour).b); }
    Wmf &select(int index) { return rec(0x012D, {index}); }
    Wmf &polygon(std::initializer_list<QPoint> points)
    {
        Le p;
        p.u16(int(points.size()));
        for (QPoint pt : points)
            p.u16(pt.x()).u16(pt.y());
        return raw(0x0324, p.b);
    }
    Wmf &rectangle(int l, int t, int r, int b) { return rec(0x041B, {b, r, t, l}); }
    Wmf &font(int height, const QByteArray &face, int charset = 0)
    {
        Le f;
        f.words({height, 0, 0, 0, 400}).bytes(QByteArray("\0\0\0", 3)).b.append(char(charset));
        f.b.append(QByteArray(4, '\0'));
        f.bytes(face.leftJustified(32, '\0'));
        return raw(0x02FB, f.b);
    }
    Wmf &textOut(int x, int y, const QByteArray &s)
    {
        Le t;
        t.u16(int(s.size())).bytes(s).pad(2).u16(y).u16(x);
        return raw(0x0521, t.b);
    }
    QByteArray bytes(bool placeable = false, QRect box = {}, int inch = 1440) const
    {
        Le f;
        if (placeable) {
            f.u32(0x9AC6CDD7).u16(0).u16(box.left()).u16(box.top()).u16(box.right() + 1).u16(box.bottom() + 1).u16(inch).u32(0);
            quint16 sum = 0;
            for (int i = 0; i < 20; i += 2)
                sum ^= qFromLittleEndian<quint16>(f.b.constData() + i);
            f.u16(sum);
        }
        const Le tail = Le().u32(3).u16(0);
        f.u16(1).u16(9).u16(0x300).u32(9 + (records.b.size() + tail.b.size()) / 2).u16(maxObjects).u32(0).u16(0);
        return f.b + records.b + tail.b;
    }
};

struct Emf {
    Le records;
    int count = 0;
    Emf &rec(quint32 type, const QByteArray &params)
    {
        QByteArray p = params;
        while (p.size() % 4)
            p.append('\0');
        records.u32(type).u32(8 + p.size()).bytes(p);
        ++count;
        return *this;
    }
    Emf &brush(quint32 index, quint32 colour) { return rec(39, Le().dwords({index, 0, colour, 0}).b); }
    Emf &nullPen(quint32 index) { return rec(38, Le().dwords({index, 5, 0, 0, 0}).b); }
    Emf &select(quint32 index) { return rec(37, Le().u32(index).b); }
    Emf &polygon16(std::initializer_list<QPoint> points)
    {
        Le p;
        p.dwords({0, 0, 0, 0}).u32(qint64(points.size()));
        for (QPoint pt : points)
            p.u16(pt.x()).u16(pt.y());
        return rec(86, p.b);
    }
    Emf &rectangle(int l, int t, int r, int b) { return rec(43, Le().dwords({l, t, r, b}).b); }
    // The picture: `frame` in hundredths of a millimetre on a reference
    // device of 1000 x 1000 pixels and 100 x 100 mm (0.1 mm a pixel).
    QByteArray bytes(QRect frame) const
    {
        Le h;
        const Le tail = Le().dwords({14, 20, 0, 0, 20});
        h.dwords({1, 88}).dwords({frame.left() / 10, frame.top() / 10, frame.right() / 10, frame.bottom() / 10})
            .dwords({frame.left(), frame.top(), frame.right(), frame.bottom()})
            .u32(0x464D4520).u32(0x10000).u32(88 + records.b.size() + tail.b.size()).u32(count + 2).u16(16).u16(0)
            .dwords({0, 0, 0}).dwords({1000, 1000, 100, 100});
        return h.b + records.b + tail.b;
    }
};

} // namespace mftest
