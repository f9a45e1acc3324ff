#include "platform/richedit.h"
#include "platform/clipboard.h"
#include "platform/documentfile.h"
#include "platform/documentlayout.h"
#include "rtf/safedocument.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>

namespace platform {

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

    const QFont base(QStringLiteral("MS Sans Serif"), 8);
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

void RichEdit::loadFromFile(const QString &path)
{
    m_loading = true;
    auto done = qScopeGuard([this] {
        m_loading = false;
        installEditorLayout(this);   // a table needs Qt's layout
        moveCursor(QTextCursor::Start);
        setModified(false);
    });
    loadDocument(path, *document());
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

// Without the focus the document is drawn without the selection (and without
// the caret, which only shows with the focus anyway).
void RichEdit::paintEvent(QPaintEvent *event)
{
    if (hasFocus() || !textCursor().hasSelection()) {
        QTextEdit::paintEvent(event);
        return;
    }
    QPainter painter(viewport());
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    painter.translate(-offset);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.clip = event->rect().translated(offset);
    context.cursorPosition = -1;
    for (const ExtraSelection &extra : extraSelections())
        context.selections.append({extra.cursor, extra.format});
    painter.setClipRect(context.clip);
    document()->documentLayout()->draw(&painter, context);
}

} // namespace platform
