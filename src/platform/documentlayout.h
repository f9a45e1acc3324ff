// The editor's document layout: lays out only what is asked for (the blocks
// being painted, hit or measured) and keeps every block's height in a
// Fenwick tree, so that a keystroke re-lays out its own paragraph and finds
// any block's position in O(log n), whatever the length of the document.
// Qt's own layout re-places every block after an edit, which costs time
// linear in the document.
//
// Blocks not laid out yet count with an estimated height; a background pass
// lays them out a few milliseconds at a time, and the document size (the
// scroll bars' range) converges while the event loop keeps running. A new
// width (word wrap, resizing) keeps the old heights as estimates until then.
//
// Handles the root frame's flow of paragraphs: character formats, inline
// pictures, alignment, indents, margins, line heights, tabs, list bullets and
// numbers, block backgrounds. A document with tables or other frames is laid
// out by Qt's layout instead (layoutchoice.h chooses, and this layout hands
// over by itself when a frame appears while editing).
//
// Its parts: the block heights (heighttree.h), the lines of a paragraph
// (linebreaker.h); pictures and note marks are drawn by the handlers of textobjects.h.
#pragma once

#include <QAbstractTextDocumentLayout>
#include <QBasicTimer>
#include <QFont>
#include <QPointer>
#include <QScrollBar>
#include <QSizeF>
#include "platform/heighttree.h"
#include "rtf/listlabels.h"
#include <vector>

class QTextBlock;
class QTextDocument;
class QTextLayout;

namespace platform {

class DocumentLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT
public:
    // `anchor`, the vertical scroll bar of the view, is moved with the
    // blocks above the view while their heights converge.
    explicit DocumentLayout(QTextDocument *doc, QScrollBar *anchor = nullptr);

    void draw(QPainter *painter, const PaintContext &context) override;
    int hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame *frame) const override;
    QRectF blockBoundingRect(const QTextBlock &block) const override;

    // Lays out every block now instead of in the background.
    void layoutAll();

    // While held, nothing is laid out in the background, and measuring a
    // block not laid out at the current width (blockBoundingRect) answers
    // from its height so far instead of laying it out. For a document about
    // to be shown: QTextEdit::setDocument asks for the caret's place before
    // it gives the document its width, and a long paragraph would be laid
    // out at a width it does not keep.
    void setHeld(bool held);

    // True where `doc` has only the root frame's flow, which this layout handles.
    static bool canLayout(const QTextDocument *doc);

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;
    void timerEvent(QTimerEvent *event) override;

private:
    struct Entry {
        float height = 0;          // the gap above the block and its lines
        quint32 generation = 0;    // the height is exact when this is m_generation
    };

    struct Frame {   // the root frame's content rectangle
        qreal left, top, right, bottom;   // margins, border and padding
        bool operator==(const Frame &o) const
        {
            return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
        }
    };

    // What every block's lines depend on besides the width and wrap mode.
    struct Basis {
        QFont font;
        qreal tabStop = -1;
        qreal indentWidth = -1;
        bool designMetrics = false;
        Frame frame{};
        bool operator==(const Basis &o) const
        {
            return font == o.font && tabStop == o.tabStop && indentWidth == o.indentWidth
                && designMetrics == o.designMetrics && frame == o.frame;
        }
    };
    Basis basis() const;

    void sync() const;
    void rebuild() const;
    void restartBackground() const;
    struct Estimate {   // the height of a block not laid out yet
        qreal linesPerChar;   // 0 without word wrap: one line
        qreal lineSpacing;
        qreal operator()(const QTextBlock &block) const;
    };
    Estimate estimator() const;
    qreal gapAbove(const QTextBlock &block) const;
    qreal pageWidth() const;
    Frame frame() const;
    void setHeight(int index, qreal height) const;
    // Lays out `block` (number `index`) where its lines are missing or stale
    // and moves its layout to its place; returns the layout.
    QTextLayout *prepare(const QTextBlock &block, int index) const;
    qreal layoutLines(const QTextBlock &block) const;
    qreal blockTop(int index) const;
    void drawListMarker(QPainter *painter, const QTextBlock &block, const PaintContext &context) const;
    void handOver();
    void reportSize();   // documentSizeChanged where the size is new
    bool backgroundStep(qint64 budgetNs);

    // Laid out lazily from const entry points (draw, hit tests, measuring),
    // as Qt's own layout does.
    mutable std::vector<Entry> m_blocks;
    mutable HeightTree m_heights;
    mutable quint32 m_generation = 1;
    mutable qreal m_width = -1;           // the width m_generation was laid out for
    mutable int m_wrapMode = -1;
    mutable int m_scan = 0;               // the background pass's next block
    mutable bool m_flatEstimates = false; // every estimate one line, made without a width
    mutable int m_length = 0;             // the document's characterCount() as last seen
    Basis m_basis;
    mutable qreal m_widest = 0;           // widest line laid out (no word wrap)
    mutable QSizeF m_reportedSize;
    mutable QBasicTimer m_timer;
    mutable rtf::ListNumbering m_numbering{document()};   // labels of numbered items
    QPointer<QScrollBar> m_anchor;
    qreal m_anchorRest = 0;
    bool m_handedOver = false;
    bool m_held = false;
};

} // namespace platform
