// Walking the blocks of a document's root frame past the frames in it (the
// tables, for Qt's layout): the painters of what Qt's layout does not draw
// look at the blocks of the root frame near the painted area, and a table of
// many rows between two of them is passed in one step, not block by block.
#pragma once

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>

namespace platform {

// The frame of the root frame that holds `block`; null where the root frame
// holds it itself.
inline QTextFrame *frameInRoot(const QTextDocument &doc, const QTextBlock &block)
{
    QTextFrame *frame = doc.frameAt(block.position());
    if (!frame || frame == doc.rootFrame())
        return nullptr;
    while (frame->parentFrame() && frame->parentFrame() != doc.rootFrame())
        frame = frame->parentFrame();
    return frame;
}

// The block in front of `frame` (Qt keeps one before every frame), and the
// last block inside it.
inline QTextBlock blockBefore(const QTextDocument &doc, const QTextFrame *frame)
{
    return doc.findBlock(frame->firstPosition() - 1);
}
inline QTextBlock lastBlockOf(const QTextDocument &doc, const QTextFrame *frame)
{
    return doc.findBlock(frame->lastPosition());
}

} // namespace platform
