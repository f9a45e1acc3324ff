#include "platform/listlabels.h"
#include "platform/rootframe.h"
#include "rtf/listlabels.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>

#include <optional>

namespace platform {
namespace {

qreal labelIndent(const QTextBlockFormat &format)
{
    return format.doubleProperty(rtf::ListLabelIndentProperty);
}

qreal blockIndent(const QTextBlock &block)
{
    const QTextBlockFormat format = block.blockFormat();
    return format.leftMargin() + format.indent() * block.document()->indentWidth();
}

// Where a label of `width` starts, from the block's indent: at the level's
// indent, centred on it or ending at it (\leveljc).
qreal labelStart(const QTextBlock &block, qreal width)
{
    const QTextList *list = block.textList();
    const int align = list ? list->format().intProperty(rtf::ListAlignProperty) : 0;
    return labelIndent(block.blockFormat()) - (align == 2 ? width : align == 1 ? width / 2 : 0);
}

// A picture bullet's picture, null for other labels; `size` is the size it
// shows at: as high as the label's font rises above its baseline.
QImage labelPicture(const QTextBlock &block, const QFontMetricsF &metrics, QSizeF *size)
{
    const QTextList *list = block.textList();
    const QImage image = list ? list->format().property(rtf::ListPictureImageProperty).value<QImage>() : QImage();
    if (image.isNull() || image.height() <= 0)
        return QImage();
    const qreal height = metrics.ascent();
    *size = QSizeF(height * image.width() / image.height(), height);
    return image;
}

bool inRootFrame(const QTextDocument &doc, const QTextBlock &block)
{
    return doc.frameAt(block.position()) == doc.rootFrame();
}

} // namespace

qreal listTextStart(const QTextBlock &block, const QString &label)
{
    const QTextBlockFormat format = block.blockFormat();
    const QTextList *list = block.textList();
    const QFontMetricsF metrics(rtf::labelCharFormat(block).font());
    const QTextDocument *doc = block.document();
    QSizeF picture;
    const qreal width = labelPicture(block, metrics, &picture).isNull() ? metrics.horizontalAdvance(label) : picture.width();
    return rtf::placeText(blockIndent(block), labelStart(block, width), width,
                          list ? list->format().intProperty(rtf::ListFollowProperty) : rtf::FollowTab,
                          format.tabPositions(), doc->defaultTextOption().tabStopDistance(),
                          metrics.horizontalAdvance(QLatin1Char(' ')));
}

void drawListLabel(QPainter *painter, const QTextBlock &block, const QString &label, const QPointF &origin,
                   qreal scale, const QBrush &text)
{
    const QTextLayout *layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return;
    const QTextCharFormat format = rtf::labelCharFormat(block);
    const QTextLine line = layout->lineAt(0);
    const QFontMetricsF metrics(format.font());
    QSizeF size;
    const QImage picture = labelPicture(block, metrics, &size);
    if (label.isEmpty() && picture.isNull())
        return;
    const qreal width = picture.isNull() ? metrics.horizontalAdvance(label) : size.width();
    const QPointF at(origin.x() + (blockIndent(block) + labelStart(block, width)) * scale,
                     origin.y() + line.y() + line.ascent());
    if (!picture.isNull()) {
        // A picture bullet stands on the baseline, as high as the font rises.
        painter->drawImage(QRectF(at.x(), at.y() - size.height() * scale, size.width() * scale, size.height() * scale), picture);
        return;
    }
    painter->save();
    const QBrush own = format.foreground();
    painter->setPen(QPen(own.style() == Qt::NoBrush ? text : own, 0));
    painter->setFont(format.font());
    painter->drawText(at, label);
    painter->restore();
}

void drawListLabels(QPainter *painter, const QTextDocument &doc, const QRectF &clip, const QBrush &text,
                    rtf::ListNumbering *numbering)
{
    // The numbered lists, and whether a frame (a table) holds an item of
    // one: one that holds none is passed in one step.
    QList<const QTextList *> numbered;
    for (const QTextList *list : doc.findChildren<const QTextList *>())
        if (list->count() > 0 && rtf::isNumberedItem(list->item(0)))
            numbered.append(list);
    if (numbered.isEmpty())
        return;
    QHash<const QTextFrame *, bool> holds;
    auto withoutItems = [&](const QTextFrame *frame) {
        if (!frame)
            return false;
        auto it = holds.find(frame);
        if (it == holds.end()) {
            bool any = false;
            for (const QTextList *list : numbered)
                for (int i = 0; i < list->count() && !any; ++i) {
                    const int at = list->item(i).position();
                    any = at >= frame->firstPosition() && at <= frame->lastPosition();
                }
            it = holds.insert(frame, any);
        }
        return !*it;
    };
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    const int hit = layout->hitTest(clip.topLeft(), Qt::FuzzyHit);
    QTextBlock block = doc.findBlock(std::max(hit, 0));
    // Back to a block of the root frame above the clip: blocks of the table
    // cells in a row that crosses the clip's top come before the hit one.
    while (block.previous().isValid()
           && (!inRootFrame(doc, block) || layout->blockBoundingRect(block).top() > clip.top())) {
        const QTextFrame *frame = frameInRoot(doc, block);
        block = withoutItems(frame) ? blockBefore(doc, frame) : block.previous();
    }
    std::optional<rtf::ListNumbering> own;
    if (!numbering)
        numbering = &own.emplace(&doc);
    for (; block.isValid(); block = block.next()) {
        if (const QTextFrame *frame = frameInRoot(doc, block); withoutItems(frame)) {
            block = lastBlockOf(doc, frame);
            continue;
        }
        const QRectF rect = layout->blockBoundingRect(block);
        if (rect.top() > clip.bottom() && inRootFrame(doc, block))
            break;
        if (!rtf::isNumberedItem(block) || !rect.intersects(clip.adjusted(-1e6, 0, 1e6, 0)))
            continue;
        // Qt's layout answers with the layout's origin and its lines' size.
        drawListLabel(painter, block, numbering->label(block), rect.topLeft(), 1, text);
    }
}

bool placeListText(QTextDocument &doc)
{
    rtf::ListNumbering numbering(&doc);
    bool any = false;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (!rtf::isNumberedItem(block))
            continue;
        any = true;
        QTextBlockFormat format = block.blockFormat();
        format.setTextIndent(listTextStart(block, numbering.label(block)));
        QTextCursor(block).setBlockFormat(format);
    }
    return any;
}

} // namespace platform
