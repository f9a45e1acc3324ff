#include "platform/documentlayout.h"
#include "platform/layoutchoice.h"
#include "platform/linebreaker.h"
#include "platform/listlabels.h"
#include "platform/textobjects.h"
#include "platform/paragraphborders.h"
#include "rtf/paraborders.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr int SyncLayoutLimit = 64;            // blocks an edit lays out at once
constexpr int ReestimateLimit = 4096;          // blocks given estimates again when a width comes
constexpr qint64 StepBudgetNs = 6'000'000;     // one background step
constexpr qreal NoWrapWidth = 1e7;

} // namespace

DocumentLayout::DocumentLayout(QTextDocument *doc, QScrollBar *anchor)
    : QAbstractTextDocumentLayout(doc), m_anchor(anchor)
{
    registerTextObjects(this);
}

bool DocumentLayout::canLayout(const QTextDocument *doc)
{
    return doc->rootFrame()->childFrames().isEmpty();
}

qreal DocumentLayout::pageWidth() const
{
    return document()->pageSize().width();
}

DocumentLayout::Frame DocumentLayout::frame() const
{
    const QTextFrameFormat f = document()->rootFrame()->frameFormat();
    const qreal edge = f.border() + f.padding();
    return {f.leftMargin() + edge, f.topMargin() + edge, f.rightMargin() + edge, f.bottomMargin() + edge};
}

// Blocks follow each other with the larger of the upper block's bottom
// margin and the lower one's top margin between them.
qreal DocumentLayout::gapAbove(const QTextBlock &block) const
{
    const qreal top = block.blockFormat().topMargin();
    const QTextBlock previous = block.previous();
    return previous.isValid() ? std::max(top, previous.blockFormat().bottomMargin()) : top;
}

// Until it is laid out, a block counts as its characters at the default
// font's average width, wrapped at the page width.
DocumentLayout::Estimate DocumentLayout::estimator() const
{
    const QFontMetricsF metrics(document()->defaultFont());
    const Frame f = frame();
    const qreal width = pageWidth() - f.left - f.right;
    const bool wraps = width > 0 && m_wrapMode != QTextOption::NoWrap;
    return {wraps ? metrics.averageCharWidth() / width : 0, metrics.lineSpacing()};
}

qreal DocumentLayout::Estimate::operator()(const QTextBlock &block) const
{
    return std::max<qreal>(1, std::ceil(block.length() * linesPerChar)) * lineSpacing;
}

void DocumentLayout::rebuild() const
{
    QTextDocument *doc = document();
    m_blocks.assign(doc->blockCount(), Entry{});
    m_length = doc->characterCount();
    std::vector<double> heights;
    heights.reserve(m_blocks.size());
    const Estimate estimate = estimator();
    m_flatEstimates = estimate.linesPerChar == 0;
    if (m_flatEstimates) {
        // Without a width to wrap at (a document not shown yet, no word wrap)
        // every block counts as one line: no need to visit them.
        for (Entry &e : m_blocks)
            e.height = float(estimate.lineSpacing);
        heights.assign(m_blocks.size(), m_blocks.empty() ? 0.0 : double(m_blocks.front().height));
    } else {
        int i = 0;
        for (QTextBlock b = doc->begin(); b.isValid() && i < int(m_blocks.size()); b = b.next(), ++i) {
            m_blocks[i].height = float(estimate(b));
            heights.push_back(m_blocks[i].height);
        }
    }
    m_heights.assign(heights);
    restartBackground();
}

void DocumentLayout::restartBackground() const
{
    m_scan = 0;
    if (!m_timer.isActive())
        m_timer.start(0, const_cast<DocumentLayout *>(this));
}

// A new width or wrap mode makes every height stale (kept as an estimate).
// The one-line estimates of a document that had no width yet give way to
// estimates at the new width where that is quick: in a short document they
// decide whether the scroll bar shows, and so the width the paragraphs are
// first laid out at (a long one takes seconds).
void DocumentLayout::sync() const
{
    const int wrap = document()->defaultTextOption().wrapMode();
    bool reestimate = false;
    if (pageWidth() != m_width || wrap != m_wrapMode) {
        m_width = pageWidth();
        m_wrapMode = wrap;
        ++m_generation;
        m_widest = 0;
        reestimate = m_flatEstimates && int(m_blocks.size()) <= ReestimateLimit;
        restartBackground();
    }
    if (reestimate || int(m_blocks.size()) != document()->blockCount())
        rebuild();
}

DocumentLayout::Basis DocumentLayout::basis() const
{
    const QTextDocument *doc = document();
    return {doc->defaultFont(), doc->defaultTextOption().tabStopDistance(), doc->indentWidth(),
            doc->useDesignMetrics(), frame()};
}

void DocumentLayout::setHeight(int index, qreal height) const
{
    Entry &e = m_blocks[index];
    const float h = float(height);
    if (h != e.height) {
        m_heights.add(index, double(h) - double(e.height));
        e.height = h;
    }
}

qreal DocumentLayout::blockTop(int index) const
{
    return frame().top + m_heights.prefix(index);
}

// The lines of `block`, placed as Qt's own layout places them: the block's
// margins and indent (its list's too) narrow the line, the first line starts
// at the text indent, and the line height follows the block's rule.
qreal DocumentLayout::layoutLines(const QTextBlock &block) const
{
    QTextDocument *doc = document();
    const QTextBlockFormat format = block.blockFormat();
    QTextLayout *layout = block.layout();
    const Qt::LayoutDirection dir = block.textDirection();

    QTextOption option(QStyle::visualAlignment(dir, format.alignment()));
    option.setTextDirection(dir);
    const QTextOption defaults = doc->defaultTextOption();
    if (format.nonBreakableLines() || pageWidth() < 0)
        option.setWrapMode(QTextOption::ManualWrap);
    else
        option.setWrapMode(defaults.wrapMode());
    option.setTabStopDistance(defaults.tabStopDistance());
    if (!format.tabPositions().isEmpty())
        option.setTabs(format.tabPositions());
    option.setUseDesignMetrics(doc->useDesignMetrics());
    layout->setTextOption(option);

    qreal indent = format.indent();
    qreal firstIndent = format.textIndent();
    if (const QTextList *list = block.textList()) {
        if (rtf::isNumberedItem(block))   // the text starts after the label
            firstIndent = listTextStart(block, m_numbering.label(block));
        else
            indent += list->format().indent();
    }
    indent *= doc->indentWidth();

    const Frame f = frame();
    const qreal frameWidth = pageWidth() > 0 ? pageWidth() - f.left - f.right : NoWrapWidth;
    const qreal left = format.leftMargin() + (dir == Qt::RightToLeft ? 0 : indent);
    const qreal right = frameWidth - format.rightMargin() - (dir == Qt::RightToLeft ? indent : 0);

    LineBreaker breaker(block);

    qreal y = 0;
    bool first = true;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        qreal l = left, r = right;
        if (first) {
            (dir == Qt::LeftToRight ? l : r) += (dir == Qt::LeftToRight ? 1 : -1) * firstIndent;
            first = false;
        }
        // A line the file starts left of the text's edge (a first-line
        // indent out into the page's margin, which the window has not)
        // starts at the edge, so that none of it is cut off.
        l = std::max<qreal>(l, 0);
        if (frameWidth < NoWrapWidth)
            r = std::min(r, frameWidth);
        const qreal width = std::max<qreal>(0, r - l);
        breaker.setLineWidth(line, width);

        const int type = format.lineHeightType();
        const qreal raw = std::ceil(line.ascent() + line.descent() + line.leading());
        const qreal height = type == QTextBlockFormat::SingleHeight ? line.height() : format.lineHeight(raw, 1);
        qreal adjustment = 0;
        if (type == QTextBlockFormat::FixedHeight)
            adjustment = line.ascent() + std::max<qreal>(line.leading(), 0) - height * 4 / 5;
        else if (type == QTextBlockFormat::MinimumHeight)
            adjustment = line.height() - height;
        line.setPosition(QPointF(l, y - adjustment));
        y += height;
        m_widest = std::max(m_widest, l + line.naturalTextWidth() + format.rightMargin());
    }
    layout->endLayout();
    return y;
}

QTextLayout *DocumentLayout::prepare(const QTextBlock &block, int index) const
{
    QTextLayout *layout = block.layout();
    Entry &e = m_blocks[index];
    const qreal gap = gapAbove(block);
    if (e.generation != m_generation || layout->lineCount() == 0) {
        const qreal height = block.isVisible() ? gap + layoutLines(block) : 0;
        e.generation = m_generation;
        setHeight(index, height);
    }
    layout->setPosition(QPointF(frame().left, blockTop(index) + gap));
    return layout;
}

void DocumentLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    Q_UNUSED(charsRemoved);
    QTextDocument *doc = document();
    if (!canLayout(doc)) {
        handOver();
        return;
    }
    if (m_blocks.empty()) {
        m_basis = basis();
        sync();
        emit update(QRectF(0, 0, 1e9, 1e9));
        return;
    }
    // A new page size, default font, text option, indent width or document
    // margin is announced as a change of the whole content, which it is not:
    // the blocks are laid out again only where what they depend on changed,
    // and then lazily, as for a new width (the editor's relayouts while it
    // takes a document would lay a long paragraph out three times over).
    if (from == 0 && charsRemoved == 0 && charsAdded == doc->characterCount() && charsAdded == m_length
        && doc->blockCount() == int(m_blocks.size())) {
        const Basis now = basis();
        if (!(now == m_basis)) {
            m_basis = now;
            ++m_generation;
            m_widest = 0;
            restartBackground();
        }
        sync();
        emit update(QRectF(0, 0, 1e9, 1e9));
        reportSize();
        return;
    }
    const int last = doc->characterCount() - 1;
    const QTextBlock firstBlock = doc->findBlock(std::clamp(from, 0, last));
    // Labels depend on which blocks are items of which list: they are
    // counted again from the change on, but for typing within a paragraph.
    if (charsAdded == charsRemoved || doc->blockCount() != int(m_blocks.size())
        || !firstBlock.contains(from + charsAdded))
        m_numbering.invalidate(firstBlock.blockNumber());
    const int a = firstBlock.blockNumber();
    const int b = doc->findBlock(std::clamp(from + charsAdded, 0, last)).blockNumber();
    const int delta = doc->blockCount() - int(m_blocks.size());
    const int oldB = b - delta;   // the changed blocks were [a, oldB], now [a, b]
    const double totalBefore = m_heights.total();
    if (a < 0 || b < a || oldB < a || oldB >= int(m_blocks.size())) {
        rebuild();
    } else {
        if (delta > 0) {
            m_blocks.insert(m_blocks.begin() + oldB + 1, size_t(delta), Entry{});
            std::vector<double> heights;
            const Estimate estimate = estimator();
            QTextBlock added = doc->findBlockByNumber(oldB + 1);
            for (int i = oldB + 1; i <= b && added.isValid(); ++i, added = added.next()) {
                m_blocks[i].height = float(estimate(added));
                heights.push_back(m_blocks[i].height);
            }
            m_heights.insert(oldB + 1, heights);
        } else if (delta < 0) {
            m_blocks.erase(m_blocks.begin() + b + 1, m_blocks.begin() + oldB + 1);
            m_heights.erase(b + 1, -delta);
        }
        if (m_scan > oldB)   // the background pass goes on where it was
            m_scan += delta;
        const int end = std::min(b + 1, int(m_blocks.size()) - 1);   // the next block's gap may change too
        for (int i = a; i <= end; ++i)
            m_blocks[i].generation = 0;
        sync();
        if (end - a < SyncLayoutLimit) {
            QTextBlock block = firstBlock;
            for (int i = a; i <= end && block.isValid(); ++i, block = block.next())
                prepare(block, i);
        } else {
            m_scan = std::min(m_scan, a);
            if (!m_timer.isActive())
                m_timer.start(0, this);
        }
    }
    const qreal top = blockTop(std::min(a, int(m_blocks.size()) - 1));
    if (m_heights.total() == totalBefore && delta == 0)
        emit update(QRectF(0, top, 1e9, blockTop(std::min(b + 1, int(m_blocks.size()))) - top));
    else
        emit update(QRectF(0, top, 1e9, 1e9));
    m_length = doc->characterCount();
    reportSize();
}

bool DocumentLayout::backgroundStep(qint64 budgetNs)
{
    sync();
    QElapsedTimer timer;
    timer.start();
    QTextDocument *doc = document();
    QTextBlock block;
    int blockIndex = -2;
    int changedFrom = -1;
    // the block at the top of the view, and how far the blocks above it grew
    const int anchor = m_anchor ? m_heights.find(m_anchor->value() - frame().top) : -1;
    qreal shift = 0;
    const int n = int(m_blocks.size());
    for (; m_scan < n; ++m_scan) {
        Entry &e = m_blocks[m_scan];
        if (e.generation == m_generation)
            continue;
        block = blockIndex == m_scan - 1 && block.isValid() ? block.next() : doc->findBlockByNumber(m_scan);
        blockIndex = m_scan;
        const float before = e.height;
        const qreal height = block.isVisible() ? gapAbove(block) + layoutLines(block) : 0;
        e.generation = m_generation;
        setHeight(m_scan, height);
        if (e.height != before && changedFrom < 0)
            changedFrom = m_scan;
        if (m_scan < anchor)
            shift += double(e.height) - double(before);
        // Off screen the lines are only measured: their glyphs would cost
        // memory for every block ever laid out. A block that is painted or
        // hit is laid out again.
        block.layout()->setText(QString());
        if (timer.nsecsElapsed() > budgetNs) {
            ++m_scan;
            break;
        }
    }
    if (changedFrom >= 0)
        emit update(QRectF(0, blockTop(changedFrom), 1e9, 1e9));
    reportSize();
    // The text in view stays where it is while the blocks above it get
    // their real heights.
    if (m_anchor && shift != 0) {
        m_anchorRest += shift;
        const int steps = qRound(m_anchorRest);
        m_anchorRest -= steps;
        m_anchor->setValue(m_anchor->value() + steps);
    }
    return m_scan >= n;
}

void DocumentLayout::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QAbstractTextDocumentLayout::timerEvent(event);
        return;
    }
    if (m_held || backgroundStep(StepBudgetNs))
        m_timer.stop();
}

void DocumentLayout::setHeld(bool held)
{
    m_held = held;
    if (!held && !m_handedOver && !m_timer.isActive())
        m_timer.start(0, this);   // the pass goes on where it was
}

void DocumentLayout::reportSize()
{
    const QSizeF size = documentSize();
    if (size != m_reportedSize) {
        m_reportedSize = size;
        emit documentSizeChanged(size);
    }
}

void DocumentLayout::layoutAll()
{
    while (!backgroundStep(std::numeric_limits<qint64>::max())) {
    }
    m_timer.stop();
}

QSizeF DocumentLayout::documentSize() const
{
    sync();
    const Frame f = frame();
    const qreal bottomMargin = document()->lastBlock().blockFormat().bottomMargin();
    const qreal height = f.top + m_heights.total() + bottomMargin + f.bottom;
    qreal width = std::max<qreal>(pageWidth(), 0);
    if (m_wrapMode == QTextOption::NoWrap || pageWidth() < 0)
        width = std::max(width, m_widest + f.left + f.right);
    return {width, height};
}

QRectF DocumentLayout::frameBoundingRect(QTextFrame *frame) const
{
    if (frame != document()->rootFrame())
        return {};
    return {QPointF(0, 0), documentSize()};
}

QRectF DocumentLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (!block.isValid() || block.document() != document())
        return {};
    sync();
    const int index = block.blockNumber();
    if (m_held && (m_blocks[index].generation != m_generation || block.layout()->lineCount() == 0)) {
        const Frame f = frame();
        const qreal gap = gapAbove(block);
        return {f.left, blockTop(index) + gap, std::max<qreal>(pageWidth() - f.left - f.right, 0),
                std::max<qreal>(m_blocks[index].height - gap, 0)};
    }
    const QTextLayout *layout = prepare(block, index);
    QRectF rect = layout->boundingRect();
    rect.moveTopLeft(layout->position());
    return rect;
}

int DocumentLayout::hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const
{
    sync();
    if (m_blocks.empty())
        return -1;
    const int index = m_heights.find(point.y() - frame().top);
    const QTextBlock block = document()->findBlockByNumber(index);
    const QTextLayout *layout = prepare(block, index);
    const QPointF local = point - layout->position();
    QTextLine line;
    for (int i = 0; i < layout->lineCount(); ++i) {
        line = layout->lineAt(i);
        if (local.y() < line.y() + line.height())
            break;
    }
    if (!line.isValid())
        return accuracy == Qt::ExactHit ? -1 : block.position();
    if (accuracy == Qt::ExactHit) {
        if (local.y() < line.y() || local.y() > line.y() + line.height() || local.x() < line.x()
            || local.x() > line.x() + line.naturalTextWidth())
            return -1;
        return block.position() + line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
    }
    return block.position() + line.xToCursor(local.x());
}

void DocumentLayout::drawListMarker(QPainter *painter, const QTextBlock &block,
                                    const PaintContext &context) const
{
    const QTextList *list = block.textList();
    const QTextLayout *layout = block.layout();
    if (!list || layout->lineCount() == 0)
        return;
    if (rtf::isNumberedItem(block)) {
        drawListLabel(painter, block, m_numbering.label(block), layout->position(), 1, context.palette.text());
        return;
    }
    const QTextCharFormat charFormat = block.charFormat();
    const QFontMetricsF metrics(charFormat.font());
    int style = list->format().style();
    if (block.blockFormat().hasProperty(QTextFormat::ListStyle))
        style = block.blockFormat().intProperty(QTextFormat::ListStyle);

    QString text;
    QSizeF size;
    switch (style) {
    case QTextListFormat::ListDecimal:
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman:
        text = list->itemText(block);
        size = {metrics.horizontalAdvance(text), metrics.height()};
        break;
    case QTextListFormat::ListSquare:
    case QTextListFormat::ListCircle:
    case QTextListFormat::ListDisc:
        size = {std::floor(metrics.lineSpacing() / 3), std::floor(metrics.lineSpacing() / 3)};
        break;
    default:
        return;
    }
    const Qt::LayoutDirection dir = block.textDirection();
    const QRectF textRect = layout->lineAt(0).naturalTextRect();
    QPointF pos = layout->position() + textRect.topLeft();
    if (dir == Qt::RightToLeft)
        pos.rx() += textRect.width();
    const qreal space = metrics.horizontalAdvance(QLatin1Char(' '));
    QRectF r(pos.toPoint(), size);
    r.translate(dir == Qt::LeftToRight ? -space - size.width() : space,
                std::floor(metrics.height() / 2) - std::floor(size.height() / 2));

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QBrush brush = charFormat.foreground();
    if (brush.style() == Qt::NoBrush)
        brush = context.palette.text();
    painter->setPen(QPen(brush, 0));
    switch (style) {
    case QTextListFormat::ListSquare:
        painter->fillRect(r, brush);
        break;
    case QTextListFormat::ListCircle:
        painter->drawEllipse(r);
        break;
    case QTextListFormat::ListDisc:
        painter->setBrush(brush);
        painter->setPen(Qt::NoPen);
        painter->drawEllipse(r);
        break;
    default:
        painter->setFont(charFormat.font());
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
        break;
    }
    painter->restore();
}

void DocumentLayout::draw(QPainter *painter, const PaintContext &context)
{
    sync();
    if (m_blocks.empty())
        return;
    QTextDocument *doc = document();
    const QRectF clip = context.clip.isValid() ? context.clip : QRectF(0, 0, 1e9, 1e9);
    const QVariant cursorWidthProperty = property("cursorWidth");
    const int cursorWidth = cursorWidthProperty.isValid() ? cursorWidthProperty.toInt() : 1;
    const Frame f = frame();

    int index = m_heights.find(clip.top() - f.top);
    for (QTextBlock block = doc->findBlockByNumber(index); block.isValid(); block = block.next(), ++index) {
        QTextLayout *layout = prepare(block, index);
        if (layout->position().y() > clip.bottom())
            break;
        if (!block.isVisible())
            continue;
        const QTextBlockFormat format = block.blockFormat();
        const QRectF rect(layout->position(), layout->boundingRect().size());
        // The text between the indents (a hanging first line included), as
        // Qt's layout shades it.
        const qreal textWidth = pageWidth() > 0 ? pageWidth() - f.left - f.right : rect.width();
        const QRectF text = paragraphTextRect(block, f.left, f.left + textWidth, rect.top(), rect.bottom());
        const bool bordered = format.hasProperty(rtf::ParagraphBordersProperty);
        const QBrush background = format.background();
        if (background.style() != Qt::NoBrush)   // a border's box is shaded to its lines
            painter->fillRect(bordered ? paragraphBox(block, text, blockTop(index), pageWidth()) : text, background);

        const int start = block.position();
        const int length = block.length();
        QList<QTextLayout::FormatRange> selections;
        for (const Selection &s : context.selections) {
            const int from = s.cursor.selectionStart() - start;
            const int to = s.cursor.selectionEnd() - start;
            QTextLayout::FormatRange range;
            range.format = s.format;
            if (from < length && to > 0 && to > from) {
                range.start = std::max(from, 0);
                range.length = std::min(to, length) - range.start;
                selections.append(range);
            } else if (!s.cursor.hasSelection() && s.format.hasProperty(QTextFormat::FullWidthSelection)
                       && block.contains(s.cursor.position())) {
                const QTextLine line = layout->lineForTextPosition(s.cursor.position() - start);
                if (line.isValid()) {
                    range.start = line.textStart();
                    range.length = std::max(line.textLength(), 1);
                    selections.append(range);
                }
            }
        }
        if (bordered)
            drawParagraphBorder(painter, block, text, blockTop(index), pageWidth(), context.palette.color(QPalette::Text));
        painter->setPen(context.palette.color(QPalette::Text));
        layout->draw(painter, QPointF(0, 0), selections, clip);
        drawListMarker(painter, block, context);
        if (context.cursorPosition >= start && context.cursorPosition < start + length) {
            painter->setPen(context.palette.color(QPalette::Text));
            layout->drawCursor(painter, QPointF(0, 0), context.cursorPosition - start, cursorWidth);
        }
    }
}

// A frame (a table) appeared: Qt's layout takes over. The switch is queued,
// as it deletes this layout, which is in the middle of a change.
void DocumentLayout::handOver()
{
    if (m_handedOver)
        return;
    m_handedOver = true;
    m_timer.stop();
    QPointer<QTextDocument> doc(document());
    QPointer<DocumentLayout> self(this);
    QMetaObject::invokeMethod(
        document(),
        [doc, self] {
            if (doc && self && doc->documentLayout() == self)
                installEditorLayout(doc, nullptr);
        },
        Qt::QueuedConnection);
}

} // namespace platform
