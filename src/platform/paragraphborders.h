// Paragraph borders (rtf::ParagraphBordersProperty) as the editor and its
// printouts show them: round the text between the paragraph's indents, each
// side as far out as its space; paragraphs that follow each other with the
// same border and indents share one box, as Word draws them. Our own layout
// draws them with each block; over Qt's layout (documents with tables,
// printing) they are drawn after it, for the paragraphs outside tables.
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QTextBlock;
class QTextDocument;

namespace platform {

// Whether two blocks that follow each other share one box.
bool sameParagraphBox(const QTextBlock &a, const QTextBlock &b);

// The text of a block between its indents (a hanging first line included):
// its lines from `top` to `bottom`, in a frame whose content runs from
// `frameLeft` to `frameRight`.
QRectF paragraphTextRect(const QTextBlock &block, qreal frameLeft, qreal frameRight, qreal top, qreal bottom);

// The part of the block's box it draws (the middle of each side's line):
// round `text`, from `joinedTop` where the block above shares the box, kept
// left of `pageRight` where that is above 0.
QRectF paragraphBox(const QTextBlock &block, const QRectF &text, qreal joinedTop, qreal pageRight);

// Draws that part; sides of no colour of their own in `automatic`.
void drawParagraphBorder(QPainter *painter, const QTextBlock &block, const QRectF &text, qreal joinedTop,
                         qreal pageRight, const QColor &automatic);

// Over a layout that draws none (Qt's): the borders of the paragraphs of
// the root frame that meet `clip`, and their shading between the text and
// the border.
void drawParagraphBorders(QPainter *painter, const QTextDocument &doc, const QRectF &clip, const QColor &automatic);

} // namespace platform
