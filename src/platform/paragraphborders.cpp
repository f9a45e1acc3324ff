#include "platform/paragraphborders.h"
#include "platform/rootframe.h"
#include "rtf/paraborders.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

using Sides = rtf::ParagraphBorders;

qreal lineWidth(const rtf::BorderSide &side)
{
    return std::max<qreal>(side.width, 1);   // a hairline where none is given
}

// How far out of the text the middle of a side's line is.
qreal outset(const rtf::BorderSide &side)
{
    return side.present ? side.space + lineWidth(side) / 2 : 0;
}

void drawLine(QPainter *painter, QPointF from, QPointF to, const rtf::BorderSide &side, const QColor &automatic)
{
    const qreal width = lineWidth(side);
    QPen pen(side.color.isValid() ? side.color : automatic, width);
    pen.setCapStyle(Qt::FlatCap);
    switch (side.style) {
    case QTextFrameFormat::BorderStyle_Dotted: pen.setStyle(Qt::DotLine); break;
    case QTextFrameFormat::BorderStyle_Dashed: pen.setStyle(Qt::DashLine); break;
    case QTextFrameFormat::BorderStyle_DotDash: pen.setStyle(Qt::DashDotLine); break;
    case QTextFrameFormat::BorderStyle_DotDotDash: pen.setStyle(Qt::DashDotDotLine); break;
    case rtf::BorderStyleSmallDash: pen.setDashPattern({2, 2}); break;
    default: break;
    }
    if (side.style == QTextFrameFormat::BorderStyle_Double) {
        // Two lines with a line's width between them, across the width given.
        const qreal line = std::max<qreal>(width / 3, 1);
        pen.setWidthF(line);
        painter->setPen(pen);
        const QPointF along = to - from;
        const qreal length = std::hypot(along.x(), along.y());
        if (length <= 0)
            return;
        const QPointF normal(-along.y() / length * line, along.x() / length * line);
        painter->drawLine(from - normal, to - normal);
        painter->drawLine(from + normal, to + normal);
        return;
    }
    painter->setPen(pen);
    painter->drawLine(from, to);
}

} // namespace

bool sameParagraphBox(const QTextBlock &a, const QTextBlock &b)
{
    if (!a.isValid() || !b.isValid() || !a.isVisible() || !b.isVisible())
        return false;
    const QTextBlockFormat fa = a.blockFormat(), fb = b.blockFormat();
    if (!fa.hasProperty(rtf::ParagraphBordersProperty) || !fb.hasProperty(rtf::ParagraphBordersProperty))
        return false;
    const QTextDocument *doc = a.document();
    if (doc->frameAt(a.position()) != doc->frameAt(b.position()))
        return false;   // one in a table's cell
    return fa.leftMargin() == fb.leftMargin() && fa.rightMargin() == fb.rightMargin()
        && std::min<qreal>(fa.textIndent(), 0) == std::min<qreal>(fb.textIndent(), 0)
        && rtf::paragraphBorders(fa) == rtf::paragraphBorders(fb);
}

QRectF paragraphTextRect(const QTextBlock &block, qreal frameLeft, qreal frameRight, qreal top, qreal bottom)
{
    const QTextBlockFormat format = block.blockFormat();
    const qreal left = frameLeft + std::max<qreal>(0, format.leftMargin() + std::min<qreal>(format.textIndent(), 0));
    const qreal right = std::max(left, frameRight - format.rightMargin());
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QRectF paragraphBox(const QTextBlock &block, const QRectF &text, qreal joinedTop, qreal pageRight)
{
    const Sides borders = rtf::paragraphBorders(block.blockFormat());
    const rtf::BorderSide &left = borders.sides[Sides::Left], &right = borders.sides[Sides::Right];
    const qreal y0 = sameParagraphBox(block.previous(), block) ? joinedTop : text.top() - outset(borders.sides[Sides::Top]);
    const qreal y1 = sameParagraphBox(block, block.next()) ? text.bottom() : text.bottom() + outset(borders.sides[Sides::Bottom]);
    // Kept on the page: a side past its edge would be cut off.
    const qreal x0 = std::max(text.left() - outset(left), lineWidth(left) / 2);
    qreal x1 = text.right() + outset(right);
    if (pageRight > 0)
        x1 = std::max(x0, std::min(x1, pageRight - lineWidth(right) / 2));
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

void drawParagraphBorder(QPainter *painter, const QTextBlock &block, const QRectF &text, qreal joinedTop,
                         qreal pageRight, const QColor &automatic)
{
    const Sides borders = rtf::paragraphBorders(block.blockFormat());
    if (!borders.any())
        return;
    const rtf::BorderSide &top = borders.sides[Sides::Top], &left = borders.sides[Sides::Left],
                          &bottom = borders.sides[Sides::Bottom], &right = borders.sides[Sides::Right];
    const QRectF box = paragraphBox(block, text, joinedTop, pageRight);
    // The top and bottom lines run to the outer edges of the side lines.
    const qreal x0 = box.left() - (left.present ? lineWidth(left) / 2 : 0);
    const qreal x1 = box.right() + (right.present ? lineWidth(right) / 2 : 0);
    painter->save();
    if (top.present && !sameParagraphBox(block.previous(), block))
        drawLine(painter, QPointF(x0, box.top()), QPointF(x1, box.top()), top, automatic);
    if (bottom.present && !sameParagraphBox(block, block.next()))
        drawLine(painter, QPointF(x0, box.bottom()), QPointF(x1, box.bottom()), bottom, automatic);
    if (left.present)
        drawLine(painter, box.topLeft(), box.bottomLeft(), left, automatic);
    if (right.present)
        drawLine(painter, box.topRight(), box.bottomRight(), right, automatic);
    painter->restore();
}

void drawParagraphBorders(QPainter *painter, const QTextDocument &doc, const QRectF &clip, const QColor &automatic)
{
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    const QTextFrame *root = doc.rootFrame();
    const QTextFrameFormat rootFormat = root->frameFormat();
    const qreal edge = rootFormat.border() + rootFormat.padding();
    const qreal frameLeft = rootFormat.leftMargin() + edge;
    const qreal pageWidth = doc.pageSize().width();
    const qreal width = pageWidth > 0 ? pageWidth : layout->documentSize().width();
    const qreal frameRight = width - rootFormat.rightMargin() - edge;
    auto inRoot = [&](const QTextBlock &b) { return doc.frameAt(b.position()) == root; };
    // A side is at most its space and width out of the text.
    constexpr qreal Reach = 1440 / 15.0 + 255 / 15.0;
    const int hit = layout->hitTest(clip.topLeft(), Qt::FuzzyHit);
    QTextBlock block = doc.findBlock(std::max(hit, 0));
    // The blocks of frames (tables) have no borders of their own drawn here.
    while (block.previous().isValid()
           && (!inRoot(block) || layout->blockBoundingRect(block).top() > clip.top() - Reach)) {
        const QTextFrame *frame = frameInRoot(doc, block);
        block = frame ? blockBefore(doc, frame) : block.previous();
    }
    for (; block.isValid(); block = block.next()) {
        if (const QTextFrame *frame = frameInRoot(doc, block)) {
            block = lastBlockOf(doc, frame);
            continue;
        }
        const QRectF rect = layout->blockBoundingRect(block);
        if (rect.top() > clip.bottom() + Reach)
            break;
        if (!block.isVisible() || !block.blockFormat().hasProperty(rtf::ParagraphBordersProperty))
            continue;
        const QTextBlock previous = block.previous();
        const qreal joinedTop = previous.isValid() && inRoot(previous) ? layout->blockBoundingRect(previous).bottom() : rect.top();
        const QRectF text = paragraphTextRect(block, frameLeft, frameRight, rect.top(), rect.bottom());
        const QBrush background = block.blockFormat().background();
        if (background.style() != Qt::NoBrush) {
            // Qt's layout shades the text; the box is shaded to its lines.
            QPainterPath ring;
            ring.setFillRule(Qt::OddEvenFill);
            ring.addRect(paragraphBox(block, text, joinedTop, pageWidth));
            ring.addRect(text.intersected(paragraphBox(block, text, joinedTop, pageWidth)));
            painter->fillPath(ring, background);
        }
        drawParagraphBorder(painter, block, text, joinedTop, pageWidth, automatic);
    }
}

} // namespace platform
