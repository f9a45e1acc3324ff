#include "platform/layoutchoice.h"
#include "platform/documentlayout.h"
#include "platform/textobjects.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>

namespace platform {

namespace {

// The layout of a document being read: lays out nothing.
class NoLayout : public QAbstractTextDocumentLayout {
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;
    void draw(QPainter *, const PaintContext &) override {}
    int hitTest(const QPointF &, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 0; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame *) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock &) const override { return {}; }

protected:
    void documentChanged(int, int, int) override {}
};

} // namespace

void installReadingLayout(QTextDocument *doc)
{
    doc->setDocumentLayout(new NoLayout(doc));
}

namespace {

bool shownByOurLayout(const QTextDocument *doc)
{
    return DocumentLayout::canLayout(doc) && qgetenv("PELINOR_TEXT_LAYOUT") != "qt";
}

} // namespace

void keepFirstLinesInView(QTextDocument *doc)
{
    if (shownByOurLayout(doc))
        return;
    qreal outdent = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat f = block.blockFormat();
        if (block.textDirection() == Qt::RightToLeft)
            continue;
        outdent = std::max(outdent, -(f.leftMargin() + f.indent() * doc->indentWidth() + f.textIndent()));
    }
    if (outdent <= 0)
        return;
    QTextFrameFormat root = doc->rootFrame()->frameFormat();
    root.setLeftMargin(root.leftMargin() + outdent);
    doc->rootFrame()->setFrameFormat(root);
    doc->clearUndoRedoStacks();
    doc->setModified(false);
}

DocumentLayout *installEditorLayout(QTextDocument *doc, QScrollBar *anchor)
{
    const bool ours = shownByOurLayout(doc);
    QAbstractTextDocumentLayout *current = doc->documentLayout();
    auto *editors = qobject_cast<DocumentLayout *>(current);
    const bool reading = dynamic_cast<NoLayout *>(current) != nullptr;
    if (ours ? editors != nullptr : !editors && !reading) {
        if (!editors)
            registerTextObjects(current);   // Qt's, already in place
        return editors;
    }
    DocumentLayout *layout = ours ? new DocumentLayout(doc, anchor) : nullptr;
    // Qt's layout lays the whole document out as it is made, tables and all,
    // and the control that shows a document read lays it out again at its
    // own width: without a page size, Qt's lays out nothing until then.
    if (!ours && reading)
        doc->setPageSize(QSizeF(0, 0));
    doc->setDocumentLayout(layout);
    registerTextObjects(doc->documentLayout());   // where null: Qt's own, made now
    return layout;
}

} // namespace platform
