// A paragraph's border, on its block format: Qt's formats have no border
// for a block, so the reader keeps it in ParagraphBordersProperty for the
// writer to write back and the editor's layout to draw. The property is a
// QVariantList of the four sides (top, left, bottom, right), each an empty
// QVariant where the side has no border or a QVariantList of
//   width  (qreal, units; 0: a hairline),
//   style  (int, QTextFrameFormat::BorderStyle),
//   colour (QColor, invalid: the automatic colour),
//   space  (qreal, units between the border and the text).
#pragma once

#include <QColor>
#include <QTextFormat>
#include <QTextFrameFormat>
#include <QVariant>
#include <QVariantList>

namespace rtf {

constexpr int ParagraphBordersProperty = QTextFormat::UserProperty + 0x1b0;

struct BorderSide {
    bool present = false;
    qreal width = 0;
    int style = QTextFrameFormat::BorderStyle_Solid;
    QColor color;
    qreal space = 0;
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
            sides.append(QVariant(QVariantList{s.width, s.style, s.color, s.space}));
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
    }
    return b;
}

} // namespace rtf
