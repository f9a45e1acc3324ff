#include "platform/richedit.h"
#include "platform/paragraphborders.h"
#include "platform/clipboard.h"
#include "platform/documentfile.h"
#include "platform/documentlayout.h"
#include "platform/layoutchoice.h"
#include "platform/loadprogressbox.h"
#include "platform/listlabels.h"
#include "platform/textobjects.h"
#include "rtf/safedocument.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolTip>

#include <memory>

namespace platform {

QFont baseFont()
{
    return QFont(QStringLiteral("MS Sans Serif"), 8);
}

RichEdit::RichEdit(QWidget *parent) : QTextEdit(parent)
{
    setDocument(new rtf::SafeDocument(this));
    installEditorLayout(this);
    setFrameStyle(QFrame::NoFrame);
    setAcceptRichText(true);
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    const QFont base = baseFont();
    setFont(base);
    document()->setDefaultFont(base);
    QPalette pal = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setBrush(group, QPalette::Text, pal.brush(group, QPalette::WindowText));
    setPalette(pal);

    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!m_loading)
            emit changed();
    });
}

bool RichEdit::isModified() const
{
    return document()->isModified();
}

void RichEdit::setModified(bool modified)
{
    document()->setModified(modified);
}

bool RichEdit::loadFromFile(const QString &path)
{
    m_loading = true;
    const bool wasReadOnly = isReadOnly();
    setReadOnly(true);
    auto done = qScopeGuard([this, wasReadOnly] {
        setReadOnly(wasReadOnly);
        moveCursor(QTextCursor::Start);
        setModified(false);
        m_loading = false;
    });
    LoadProgressBox progress(this);
    std::unique_ptr<QTextDocument> next;
    try {
        next = readDocument(path, progress);
    } catch (...) {
        document()->clear();
        throw;
    }
    if (!next) {
        document()->clear();
        return false;
    }
    showDocument(std::move(next));
    return true;
}

// Reads into a document of its own, which gets the layout it is shown with
// once complete. Null where the user cancelled.
std::unique_ptr<QTextDocument> RichEdit::readDocument(const QString &path, LoadProgressBox &progress)
{
    auto next = std::make_unique<rtf::SafeDocument>();
    next->setDefaultFont(document()->defaultFont());
    installReadingLayout(next.get());
    if (!loadDocument(path, *next, progress.reporter(), &m_loadedBinary) || !progress.betweenSteps())
        return nullptr;
    keepFirstLinesInView(next.get());
    // A new layout is announced as a change of the whole content, which the
    // reader has announced already: it is not handled over again. Ours is
    // held until the control has given the document its width (it asks where
    // the caret is before, and again as the scroll bar comes): the paragraphs
    // are laid out once, at the width they keep.
    {
        const QSignalBlocker quiet(next.get());
        if (DocumentLayout *layout = installEditorLayout(next.get(), verticalScrollBar()))
            layout->setHeld(true);
    }
    if (!progress.betweenSteps())
        return nullptr;
    return next;
}

// Hands the read document to the control in place of the old one.
void RichEdit::showDocument(std::unique_ptr<QTextDocument> next)
{
    auto *layout = qobject_cast<DocumentLayout *>(next->documentLayout());
    QTextDocument *old = document();
    next->setParent(this);
    // Qt's layout (a document with tables) lays the document out whole at
    // each new width: given the width it has beside the scroll bar at once,
    // it is not laid out again when a long document brings the bar.
    const Qt::ScrollBarPolicy bar = verticalScrollBarPolicy();
    if (!layout && bar == Qt::ScrollBarAsNeeded)
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setDocument(next.release());
    setVerticalScrollBarPolicy(bar);
    if (layout)
        layout->setHeld(false);
    delete old;
}

void RichEdit::saveToFile(const QString &path) const
{
    saveDocument(*document(), path);
}

QMimeData *RichEdit::createMimeDataFromSelection() const
{
    return mimeFromSelection(textCursor());
}

bool RichEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return canInsertFromMime(source);
}

void RichEdit::insertFromMimeData(const QMimeData *source)
{
    QTextCursor cursor = textCursor();
    insertFromMime(cursor, source);
    setTextCursor(cursor);
    ensureCursorVisible();
}

// A note's mark shows the note's text as its tooltip.
bool RichEdit::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QPointF at = help->pos() + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
        const int position = document()->documentLayout()->hitTest(at, Qt::ExactHit);
        const QString text = position >= 0 ? noteTextAt(document(), position) : QString();
        if (!text.isEmpty())
            QToolTip::showText(help->globalPos(), text, viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QTextEdit::viewportEvent(event);
}

// Without the focus the document is drawn without the selection (and without
// the caret, which only shows with the focus anyway).
void RichEdit::paintEvent(QPaintEvent *event)
{
    if (hasFocus() || !textCursor().hasSelection())
        QTextEdit::paintEvent(event);
    else
        paintUnselected(event->rect());
    // Qt's layout (a document with tables) draws no labels for numbered items.
    if (!qobject_cast<DocumentLayout *>(document()->documentLayout())) {
        QPainter painter(viewport());
        const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
        painter.translate(-offset);
        drawListLabels(&painter, *document(), event->rect().translated(offset), palette().text());
        // Nor paragraph borders.
        drawParagraphBorders(&painter, *document(), event->rect().translated(offset), palette().text().color());
    }
}

void RichEdit::paintUnselected(const QRect &rect)
{
    QPainter painter(viewport());
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    painter.translate(-offset);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.clip = rect.translated(offset);
    context.cursorPosition = -1;
    for (const ExtraSelection &extra : extraSelections())
        context.selections.append({extra.cursor, extra.format});
    painter.setClipRect(context.clip);
    document()->documentLayout()->draw(&painter, context);
}

} // namespace platform
