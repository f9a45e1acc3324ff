// Drawing the labels of list items (rtf/listlabels.h describes them) for
// every layout a document meets: the editor's own, which places and draws
// them as it lays out, and Qt's (documents with tables, printing), which
// draws no marker for them and over which the labels are painted.
#pragma once

#include <QBrush>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;
class QTextBlock;
class QTextDocument;

namespace rtf {
class ListNumbering;
}

namespace platform {

// Where the first line's text of numbered item `block` starts after `label`,
// relative to the block's left margin plus indent, in document units.
qreal listTextStart(const QTextBlock &block, const QString &label);

// Draws `label` for `block`, whose layout origin (QTextLayout::position()
// and the offsets of the frames around it) is `origin` in the painter's
// coordinates; `scale` is device pixels per document unit; text without a
// colour of its own in `text`.
void drawListLabel(QPainter *painter, const QTextBlock &block, const QString &label, const QPointF &origin,
                   qreal scale, const QBrush &text);

// For a document laid out by Qt's layout: draws the labels of the numbered
// items within `clip` (coordinates of that layout, whose block lengths are
// those of the paint device). `numbering`,
// where given, keeps the labels between calls (pages of one print job).
void drawListLabels(QPainter *painter, const QTextDocument &doc, const QRectF &clip, const QBrush &text,
                    rtf::ListNumbering *numbering = nullptr);

// For a document to be laid out by Qt's layout: gives every numbered item
// the first-line indent at which its text starts after its label. Returns
// false where the document has none.
bool placeListText(QTextDocument &doc);

} // namespace platform
