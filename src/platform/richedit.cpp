#include "platform/richedit.h"
#include "platform/clipboard.h"
#include "platform/documentfile.h"
#include "platform/documentlayout.h"
#include "platform/listlabels.h"
#include "platform/textobjects.h"
#include "rtf/safedocument.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolTip>

#include <memory>

namespace platform {

namespace {

// The progress box of a long load.
const QString LoadingText = QStringLiteral("Открываем документ...");
const QString LoadingCancelText = QStringLiteral("Отмена");
constexpr int LoadingShowAfterMs = 500;
constexpr int LoadingEventsEveryMs = 25;
constexpr int LoadingSteps = 1000;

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

    // Read into a document of its own. It has a layout that does nothing
    // meanwhile: the document then announces what the reader added (so that
    // it gives its pictures their data), and Qt's own layout, which would lay
    // the whole document out, is never made.
    auto next = std::make_unique<rtf::SafeDocument>();
    next->setDefaultFont(document()->defaultFont());
    next->setDocumentLayout(new NoLayout(next.get()));

    QProgressDialog box(LoadingText, LoadingCancelText, 0, LoadingSteps, this);
    box.setWindowModality(Qt::WindowModal);
    box.setAutoReset(false);
    box.setAutoClose(false);
    box.setMinimumDuration(LoadingShowAfterMs);
    box.setValue(0);   // starts the clock of the minimum duration
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    bool eventsRan = false;
    const auto processEvents = [&](int step) {
        box.setValue(step);
        QCoreApplication::processEvents();
        sinceEvents.restart();
        eventsRan = true;
        return !box.wasCanceled();
    };
    const LoadProgress progress = [&](qint64 read, qint64 total) {
        if (sinceEvents.elapsed() < LoadingEventsEveryMs)
            return true;
        return processEvents(total > 0 ? int(read * LoadingSteps / total) : 0);
    };
    // A long load also lets the event loop run between the steps that follow
    // the reading, each of which takes time linear in the document.
    const auto nextStep = [&] { return !eventsRan || processEvents(LoadingSteps); };

    bool loaded = false;
    try {
        loaded = loadDocument(path, *next, progress, &m_loadedBinary) && nextStep();
    } catch (...) {
        document()->clear();
        throw;
    }
    if (!loaded) {
        document()->clear();
        return false;
    }
    // The editor's layout (or Qt's, which installEditorLayout leaves alone
    // where another layout is in place) goes on before the control sees the
    // document. A new layout is announced as a change of the whole content, which the
    // reader has announced already: it is not handled over again.
    // Ours is held until the control has given the document its width (it
    // asks where the caret is before, and again as the scroll bar comes):
    // the paragraphs are laid out once, at the width they keep.
    DocumentLayout *layout = nullptr;
    {
        const QSignalBlocker quiet(next.get());
        DocumentLayout::install(next.get(), verticalScrollBar());
        if (dynamic_cast<NoLayout *>(next->documentLayout())) {   // a table: Qt's layout
            next->setDocumentLayout(nullptr);
            registerTextObjects(next->documentLayout());
        }
        layout = qobject_cast<DocumentLayout *>(next->documentLayout());
        if (layout)
            layout->setHeld(true);
    }
    if (!nextStep()) {
        document()->clear();
        return false;
    }
    QTextDocument *old = document();
    next->setParent(this);
    setDocument(next.release());
    if (layout)
        layout->setHeld(false);
    delete old;
    installEditorLayout(this);   // a table needs Qt's layout
    return true;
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
