/*
 * Turns a metafile's 8-bit strings into Unicode and draws text with the state the records have
 * set. The WMF reader decodes bytes by the selected font's character set and hands the string to
 * Player::text. There it is measured and laid out in a font of fixed pixel size, and one transform
 * scales, turns and moves it into place. The limits are checked before any glyph is drawn, and the
 * current position moves last, so a refused string leaves it alone.
 */
#include "metafile/text.h"

#include "metafile/limits.h"
#include "metafile/state.h"

#include <QFontMetricsF>
#include <QStringDecoder>

#include <cmath>

namespace metafile {
namespace {

// Character sets not listed, 0 and 1 among them, fall to windows-1252.
const char *codePage(int charset)
{
    switch (charset) {
    case 128: return "Shift_JIS";
    case 129: return "windows-949";
    case 134: return "GBK";
    case 136: return "Big5";
    case 161: return "windows-1253";
    case 162: return "windows-1254";
    case 163: return "windows-1258";
    case 177: return "windows-1255";
    case 178: return "windows-1256";
    case 186: return "windows-1257";
    case 204: return "windows-1251";
    case 222: return "windows-874";
    case 238: return "windows-1250";
    default: return "windows-1252";
    }
}

// The Symbol font's code points 0x20..0xFF as Unicode (0: as Latin-1).
const char16_t SymbolTable[224] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,
    0xF8E5, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0x0020,
    0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020,
    0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020,
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,
    0x0020, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0x0020,
};

} // namespace

// Symbol text gives one character per byte, but in the other sets two bytes may give one
// character. A caller holding values per byte must compare the lengths, as ExtTextOut does.
QString decodeText(const QByteArray &bytes, int charset)
{
    if (charset == 2) {
        QString s;
        s.reserve(bytes.size());
        for (char c : bytes) {
            // Plain char may be signed; the cast keeps bytes from 0x80 up usable as an index. Byte
            // 0x61 reads entry 0x41, the Greek alpha.
            const uchar u = uchar(c);
            s.append(u >= 0x20 ? QChar(SymbolTable[u - 0x20]) : QChar(u));
        }
        return s;
    }
    QStringDecoder decoder(codePage(charset));
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

namespace {

// Centre contains the right bit and baseline the bottom bit, so the masked field is compared
// whole.
enum { TaUpdateCp = 1, TaRight = 2, TaCenter = 6, TaHorizontal = 6, TaBottom = 8, TaBaseline = 24, TaVertical = 24 };
enum { EtoOpaque = 2, EtoClipped = 4, EtoGlyphIndex = 0x10 };

// Bitmap faces of old Windows that Linux does not have, by what stands in.
QString face(const LogFont &f)
{
    const QString name = f.face.trimmed();
    if (name.isEmpty() || name.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Arial");
    if (f.charset == 2 || name.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Times New Roman");   // the characters are Unicode's now
    return name;
}

} // namespace

void Player::text(QPointF at, const QString &input, const std::vector<qreal> &dx, int options, const QRectF &box)
{
    const QTransform t = logicalToBase();
    const QRectF logicalBox = box.normalized();
    // The box is filled before the early returns below, so a record with an empty string still
    // paints its rectangle.
    if ((options & EtoOpaque) && !logicalBox.isEmpty()) {
        QPainterPath p;
        p.addRect(logicalBox);
        if (reasonable(p)) {
            prepare();
            m_painter.fillPath(p, dc.backColour);
        }
    }
    if (input.isEmpty() || (options & EtoGlyphIndex) || dc.rop2 == 11)
        return;
    const QString s = input.left(limits::TextChars);
    if (!countPoints(s.size()))
        return;
    // The font at a size large enough for good outlines, scaled down by the
    // transform: Qt's fonts are whole pixels, logical units can be tiny.
    const LogFont &lf = dc.font;
    const qreal height = std::abs(lf.height) > 0 ? std::abs(lf.height) : 12;
    constexpr qreal Nominal = 256;
    QFont font(face(lf));
    font.setPixelSize(int(Nominal));
    font.setWeight(QFont::Weight(qBound(1, lf.weight ? lf.weight : 400, 1000)));
    font.setItalic(lf.italic);
    font.setUnderline(lf.underline);
    font.setStrikeOut(lf.strikeOut);
    // Without kerning, the single characters' advances summed below agree with a string drawn in
    // one call.
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    // A height of -12 gives 12 / 256 = 0.046875, which brings the 256-pixel em to 12 logical
    // units.
    qreal scale = height / Nominal;
    if (lf.height > 0) {   // the cell height: the em is what is left of it less the internal leading
        const QFontMetricsF m(font);
        if (m.height() > 0)
            scale = height / (m.ascent() + m.descent());
    }
    if (lf.width > 0) {
        const QFontMetricsF m(font);
        // The average width the font would have by itself; a wanted width of 6 against a natural 8
        // gives a stretch of 75 percent. Width 0 keeps the font's proportions.
        const qreal natural = m.averageCharWidth() * scale;
        if (natural > 0)
            font.setStretch(int(qBound(1.0, 100 * lf.width / natural, 4000.0)));
    }
    const QFontMetricsF metrics(font);
    const qreal extra = dc.charExtra / scale;
    // The advances in the nominal font's units.
    std::vector<qreal> advances(size_t(s.size()));
    qreal total = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A given advance replaces the font's own and the extra spacing: 9 logical units at scale
        // 0.046875 become 192. Characters past the end of dx use the font's.
        advances[size_t(i)] = size_t(i) < dx.size() ? dx[size_t(i)] / scale : metrics.horizontalAdvance(s.at(i)) + extra;
        total += advances[size_t(i)];
    }
    const bool updateCp = dc.textAlign & TaUpdateCp;
    if (updateCp)
        at = dc.position;
    qreal x = 0;
    switch (dc.textAlign & TaHorizontal) {
    case TaRight: x = -total; break;
    case TaCenter: x = -total / 2; break;
    default: break;
    }
    // The baseline's offset from the reference point, with y downwards: top alignment puts it an
    // ascent below, bottom alignment a descent above.
    qreal y = 0;
    switch (dc.textAlign & TaVertical) {
    case TaBaseline: break;
    case TaBottom: y = -metrics.descent(); break;
    default: y = metrics.ascent(); break;
    }
    // Glyphs stand upright whichever way the mapping turns the y axis.
    QTransform glyphs = QTransform::fromTranslate(at.x(), at.y());
    const bool flipped = t.determinant() < 0;
    glyphs = QTransform::fromScale(scale, flipped ? -scale : scale) * glyphs;
    // The rotation is the left factor, so it is applied first and turns the string about its
    // reference point. 900 tenths become rotate(-90), anticlockwise with y downwards.
    if (lf.escapement)
        glyphs = QTransform().rotate(-(lf.escapement / 10.0)) * glyphs;
    const QTransform full = glyphs * t;
    const QRectF extent = full.mapRect(QRectF(x, y - metrics.ascent(), total, metrics.height()));
    if (!reasonable(extent) || !spend(extent))
        return;
    const bool outlines = glyphsAsOutlines(full, font.stretch() > 0 ? font.stretch() / 100.0 : 1);
    prepare();
    // The box is logical, so it must be clipped before the transform changes to the glyphs' units.
    if ((options & EtoClipped) && !logicalBox.isEmpty())
        m_painter.setClipRect(logicalBox, Qt::IntersectClip);
    m_painter.setTransform(full);
    if (dc.opaque && !(options & EtoOpaque))
        m_painter.fillRect(QRectF(x, y - metrics.ascent(), total, metrics.height()), dc.backColour);
    m_painter.setFont(font);
    m_painter.setPen(dc.textColour);
    QPainterPath glyphPaths;
    auto draw = [&](QPointF p, const QString &part) {
        if (outlines)
            glyphPaths.addText(p, font, part);
        else
            m_painter.drawText(p, part);
    };
    if (dx.empty() && extra == 0) {
        draw(QPointF(x, y), s);
    } else {
        qreal pos = x;
        for (qsizetype i = 0; i < s.size(); ++i) {
            // A surrogate pair is one character drawn at the first's place.
            if (s.at(i).isHighSurrogate() && i + 1 < s.size()) {
                draw(QPointF(pos, y), s.mid(i, 2));
                // Both halves have an entry in advances and count in total, so both are added here
                // to keep the later characters in step.
                pos += advances[size_t(i)] + advances[size_t(i + 1)];
                ++i;
                continue;
            }
            draw(QPointF(pos, y), QString(s.at(i)));
            pos += advances[size_t(i)];
        }
    }
    if (outlines)
        m_painter.fillPath(glyphPaths, dc.textColour);
    if ((options & EtoClipped) && !logicalBox.isEmpty())
        m_clipApplied = false;   // the box's clip goes again with the next drawing
    // Mapped by glyphs alone, since the position is logical; it follows the escapement.
    // Left-aligned text 640 units long at scale 0.046875 moves it 30 logical units.
    if (updateCp)
        dc.position = glyphs.map(QPointF(x + total, 0));
}

} // namespace metafile
