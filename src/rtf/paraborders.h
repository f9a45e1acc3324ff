// A paragraph's shading and border, on its block format.
//
// Shading shows as the block's background: \shading's share (hundredths of
// a per cent) of the pattern colour \cfpat over the background colour
// \cbpat, mixed into one colour. Where the file gives a share, the three
// are kept in ParagraphShadingProperty, a QVariantList of
//   share      (int, 0..10000),
//   pattern    (QColor, invalid: the automatic colour, black),
//   background (QColor, invalid: the automatic colour, white),
// so that a save writes them as the file had them while the background is
// still their mix.
//
// A paragraph's border: Qt's formats have no border
// for a block, so the reader keeps it in ParagraphBordersProperty for the
// writer to write back and the editor's layout to draw. The property is a
// QVariantList of the four sides (top, left, bottom, right), each an empty
// QVariant where the side has no border or a QVariantList of
//   width  (qreal, units; 0: a hairline),
//   style  (int, QTextFrameFormat::BorderStyle or BorderStyleSmallDash),
//   colour (QColor, invalid: the automatic colour),
//   space  (qreal, units between the border and the text),
//   words  (QByteArray, the words that gave its style as read; may be missing).
#pragma once

#include <QColor>
#include <QTextFormat>
#include <QTextFrameFormat>
#include <QVariant>
#include <QVariantList>

namespace rtf {

constexpr int ParagraphBordersProperty = QTextFormat::UserProperty + 0x1b0;
constexpr int ParagraphShadingProperty = QTextFormat::UserProperty + 0x1b1;
// A paragraph border's style beside QTextFrameFormat's: small dashes (\brdrdashsm).
constexpr int BorderStyleSmallDash = 64;

// The colour `share` (hundredths of a per cent) of `pattern` over `background` shows.
inline QColor shadingColor(int share, const QColor &pattern, const QColor &background)
{
    const QColor base = background.isValid() ? background : QColor(Qt::white);
    const QColor fore = pattern.isValid() ? pattern : QColor(Qt::black);
    const double s = qBound(0, share, 10000) / 10000.0;
    auto mix = [s](int b, int c) { return qBound(0, int(b + (c - b) * s + 0.5), 255); };
    return QColor(mix(base.red(), fore.red()), mix(base.green(), fore.green()), mix(base.blue(), fore.blue()));
}

struct BorderSide {
    bool present = false;
    qreal width = 0;
    int style = QTextFrameFormat::BorderStyle_Solid;
    QColor color;
    qreal space = 0;
    QByteArray words;   // the words of its style as read, written while it has the style they give
    bool operator==(const BorderSide &o) const
    {
        return present == o.present && (!present
            || (width == o.width && style == o.style && color == o.color && space == o.space));
    }
    bool operator!=(const BorderSide &o) const { return !(*this == o); }
};

struct ParagraphBorders {
    enum Side { Top, Left, Bottom, Right };
    BorderSide sides[4];
    bool any() const { return sides[0].present || sides[1].present || sides[2].present || sides[3].present; }
    bool operator==(const ParagraphBorders &o) const
    {
        return sides[0] == o.sides[0] && sides[1] == o.sides[1] && sides[2] == o.sides[2] && sides[3] == o.sides[3];
    }
    bool operator!=(const ParagraphBorders &o) const { return !(*this == o); }
};

inline QVariant borderProperty(const ParagraphBorders &b)
{
    QVariantList sides;
    for (const BorderSide &s : b.sides) {
        if (!s.present)
            sides.append(QVariant());
        else
            sides.append(QVariant(QVariantList{s.width, s.style, s.color, s.space, s.words}));
    }
    return sides;
}

inline ParagraphBorders paragraphBorders(const QTextFormat &f)
{
    ParagraphBorders b;
    const QVariantList sides = f.property(ParagraphBordersProperty).toList();
    for (int i = 0; i < 4 && i < sides.size(); ++i) {
        const QVariantList v = sides.at(i).toList();
        if (v.size() < 4)
            continue;
        BorderSide &s = b.sides[i];
        s.present = true;
        s.width = qMax<qreal>(0, v.at(0).toReal());
        s.style = v.at(1).toInt();
        s.color = v.at(2).value<QColor>();
        s.space = qMax<qreal>(0, v.at(3).toReal());
        s.words = v.value(4).toByteArray();
    }
    return b;
}

} // namespace rtf
