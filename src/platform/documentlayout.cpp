#include "platform/documentlayout.h"
#include "platform/layoutchoice.h"
#include "platform/listlabels.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextObjectInterface>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <optional>

namespace platform {

// --- HeightTree -------------------------------------------------------------

template <typename T>
void Fenwick<T>::assign(const std::vector<T> &values)
{
    const int n = int(values.size());
    m_tree.assign(n + 1, T());
    for (int i = 1; i <= n; ++i) {
        m_tree[i] += values[i - 1];
        const int parent = i + (i & -i);
        if (parent <= n)
            m_tree[parent] += m_tree[i];
    }
}

template <typename T>
void Fenwick<T>::add(int index, T delta)
{
    for (int i = index + 1; i < int(m_tree.size()); i += i & -i)
        m_tree[i] += delta;
}

template <typename T>
T Fenwick<T>::prefix(int count) const
{
    T sum = T();
    for (int i = std::min(count, size()); i > 0; i -= i & -i)
        sum += m_tree[i];
    return sum;
}

template <typename T>
int Fenwick<T>::search(T &value) const
{
    const int n = size();
    int pos = 0;
    int step = 1;
    while (step * 2 <= n)
        step *= 2;
    for (; step > 0; step /= 2) {
        if (pos + step <= n && m_tree[pos + step] <= value) {
            pos += step;
            value -= m_tree[pos];
        }
    }
    return pos;
}

template class Fenwick<double>;
template class Fenwick<int>;

namespace {
constexpr int RunLength = 512;   // blocks per run when built; runs split at twice that
}

void HeightTree::assign(const std::vector<double> &heights)
{
    m_runs.clear();
    for (size_t i = 0; i < heights.size(); i += RunLength) {
        const auto end = heights.begin() + std::min(heights.size(), i + RunLength);
        m_runs.push_back({std::vector<double>(heights.begin() + i, end)});
    }
    reindex();
}

void HeightTree::reindex()
{
    std::vector<double> sums;
    std::vector<int> lengths;
    sums.reserve(m_runs.size());
    lengths.reserve(m_runs.size());
    m_size = 0;
    for (const Run &run : m_runs) {
        double sum = 0;
        for (double h : run.heights)
            sum += h;
        sums.push_back(sum);
        lengths.push_back(int(run.heights.size()));
        m_size += int(run.heights.size());
    }
    m_sums.assign(sums);
    m_lengths.assign(lengths);
}

std::pair<int, int> HeightTree::locate(int index) const
{
    int rest = index;
    const int run = m_lengths.search(rest);
    return {run, rest};
}

void HeightTree::add(int index, double delta)
{
    const auto [run, offset] = locate(index);
    if (run >= int(m_runs.size()))
        return;
    m_runs[run].heights[offset] += delta;
    m_sums.add(run, delta);
}

void HeightTree::insert(int index, const std::vector<double> &heights)
{
    if (heights.empty())
        return;
    auto [run, offset] = locate(index);
    if (m_runs.empty()) {
        m_runs.push_back({});
        run = offset = 0;
    } else if (run >= int(m_runs.size())) {   // at the end
        run = int(m_runs.size()) - 1;
        offset = int(m_runs[run].heights.size());
    }
    std::vector<double> &v = m_runs[run].heights;
    v.insert(v.begin() + offset, heights.begin(), heights.end());
    if (int(v.size()) > 2 * RunLength) {
        std::vector<double> all = std::move(v);
        std::vector<Run> pieces;
        for (size_t i = 0; i < all.size(); i += RunLength)
            pieces.push_back({std::vector<double>(all.begin() + i,
                                                  all.begin() + std::min(all.size(), i + RunLength))});
        m_runs.erase(m_runs.begin() + run);
        m_runs.insert(m_runs.begin() + run, pieces.begin(), pieces.end());
    }
    reindex();
}

void HeightTree::erase(int index, int count)
{
    while (count > 0 && index < m_size) {
        const auto [run, offset] = locate(index);
        std::vector<double> &v = m_runs[run].heights;
        const int n = std::min(count, int(v.size()) - offset);
        v.erase(v.begin() + offset, v.begin() + offset + n);
        if (v.empty())
            m_runs.erase(m_runs.begin() + run);
        count -= n;
        m_size -= n;
        // keep the run lengths right for the next round
        std::vector<int> lengths;
        lengths.reserve(m_runs.size());
        for (const Run &r : m_runs)
            lengths.push_back(int(r.heights.size()));
        m_lengths.assign(lengths);
    }
    reindex();
}

double HeightTree::prefix(int count) const
{
    if (count >= m_size)
        return total();
    const auto [run, offset] = locate(count);
    double sum = m_sums.prefix(run);
    const std::vector<double> &v = m_runs[run].heights;
    for (int i = 0; i < offset; ++i)
        sum += v[i];
    return sum;
}

double HeightTree::total() const
{
    return m_sums.prefix(m_sums.size());
}

int HeightTree::find(double y) const
{
    if (m_size == 0)
        return 0;
    double rest = y;
    const int run = m_sums.search(rest);
    if (run >= int(m_runs.size()))
        return m_size - 1;
    int index = m_lengths.prefix(run);
    for (double h : m_runs[run].heights) {
        if (rest < h)
            return index;
        rest -= h;
        ++index;
    }
    return std::min(index, m_size - 1);
}

// --- pictures ---------------------------------------------------------------

namespace {

// Inline pictures: the document's image resource at the format's size (a
// missing width or height keeps the picture's proportions).
class ImageHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument *doc, int, const QTextFormat &format) override
    {
        const QTextImageFormat image = format.toImageFormat();
        const QSizeF natural = picture(doc, image).size();
        const bool w = image.hasProperty(QTextFormat::ImageWidth);
        const bool h = image.hasProperty(QTextFormat::ImageHeight);
        if (w && h)
            return {image.width(), image.height()};
        if (natural.isEmpty())
            return {w ? image.width() : 16.0, h ? image.height() : 16.0};
        if (w)
            return {image.width(), image.width() * natural.height() / natural.width()};
        if (h)
            return {image.height() * natural.width() / natural.height(), image.height()};
        return natural;
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int,
                    const QTextFormat &format) override
    {
        const QImage image = picture(doc, format.toImageFormat());
        if (image.isNull())
            painter->fillRect(rect, Qt::lightGray);
        else
            painter->drawImage(rect, image);
    }

private:
    static QImage picture(QTextDocument *doc, const QTextImageFormat &format)
    {
        const QVariant data = doc->resource(QTextDocument::ImageResource, QUrl(format.name()));
        if (data.userType() == QMetaType::QImage)
            return data.value<QImage>();
        if (data.userType() == QMetaType::QPixmap)
            return data.value<QPixmap>().toImage();
        if (data.userType() == QMetaType::QByteArray)
            return QImage::fromData(data.toByteArray());
        return {};
    }
};

constexpr int SyncLayoutLimit = 64;            // blocks an edit lays out at once
constexpr int LongWordChars = 1000;            // a word longer than this is broken anywhere at once
constexpr int ReestimateLimit = 4096;          // blocks given estimates again when a width comes
constexpr qint64 StepBudgetNs = 6'000'000;     // one background step
constexpr qreal NoWrapWidth = 1e7;

// Tells the lines of a paragraph that start inside a very long word.
//
// Qt's WrapAtWordBoundaryOrAnywhere lays each line out first as WordWrap does,
// which reads on to the end of the word, and only then, the word being too
// wide, again breaking anywhere: inside a word of n characters every line
// costs time linear in the rest of the word, the paragraph quadratic time
// (a 400 000-character word took seconds). A line that starts more than
// LongWordChars before the next place a line may end is laid out breaking
// anywhere at once; where its text then reaches that place after all, the
// word would have fitted and the line is laid out again in the usual mode.
// So lines break exactly where Qt's mode breaks them.
//
// The places a line may end are the line-break opportunities of the Unicode
// rules, where Qt's own breaking finds them too, and every space, tab or
// object (counted on either side): never later than where Qt would break.
// Scans only forward, so a paragraph costs time linear in its length.
class LongWords {
public:
    explicit LongWords(const QString &text) : m_text(text) {}

    // The next place a line may end after `from` where it is more than
    // LongWordChars away, -1 where it is nearer.
    int breakAfter(int from)
    {
        if (from < m_from || from >= m_next)
            find(from);
        return m_next - from > LongWordChars ? m_next : -1;
    }

private:
    static bool separates(QChar c)
    {
        return c.isSpace() || c == QChar::ObjectReplacementCharacter;
    }

    // Sets m_next to a place a line may end after `from`, with none before it
    // (or, where that is near, one at most LongWordChars away).
    void find(int from)
    {
        m_from = from;
        const int n = int(m_text.size());
        int p = from + 1;
        for (; p < n; ++p) {
            if (separates(m_text[p]) || separates(m_text[p - 1]))
                break;
            if (p - from == LongWordChars) {   // far: the Unicode rules decide
                if (!m_finder)
                    m_finder.emplace(QTextBoundaryFinder::Line, m_text);
                m_finder->setPosition(from);
                const qsizetype rule = m_finder->toNextBoundary();
                const int limit = rule < 0 ? n : int(rule);
                while (p < limit && !separates(m_text[p]) && !separates(m_text[p - 1]))
                    ++p;
                p = std::min(p, limit);
                break;
            }
        }
        m_next = std::min(p, n);
    }

    const QString m_text;
    std::optional<QTextBoundaryFinder> m_finder;   // made for the first long word
    int m_from = -1;   // m_next holds for starts in [m_from, m_next)
    int m_next = -1;
};

} // namespace

// --- DocumentLayout ---------------------------------------------------------

DocumentLayout::DocumentLayout(QTextDocument *doc, QScrollBar *anchor)
    : QAbstractTextDocumentLayout(doc), m_anchor(anchor)
{
    registerHandler(QTextFormat::ImageObject, new ImageHandler(this));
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

    std::optional<LongWords> longWords;
    if (option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere && block.length() > LongWordChars
        && layout->preeditAreaText().isEmpty())
        longWords.emplace(block.text());
    QTextOption anywhere = option;
    anywhere.setWrapMode(QTextOption::WrapAnywhere);

    qreal y = 0;
    bool first = true;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        qreal l = left, r = right;
        if (first) {
            (dir == Qt::LeftToRight ? l : r) += (dir == Qt::LeftToRight ? 1 : -1) * firstIndent;
            first = false;
        }
        const qreal width = std::max<qreal>(0, r - l);
        const int wordEnd = longWords ? longWords->breakAfter(line.textStart()) : -1;
        if (wordEnd >= 0) {
            layout->setTextOption(anywhere);
            line.setLineWidth(width);
            layout->setTextOption(option);
            if (line.textStart() + line.textLength() >= wordEnd)   // the word fitted after all
                line.setLineWidth(width);
        } else {
            line.setLineWidth(width);
        }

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
        const QBrush background = format.background();
        if (background.style() != Qt::NoBrush)
            painter->fillRect(QRectF(f.left, rect.top(), std::max(rect.width(), pageWidth() - f.left - f.right),
                                     rect.height()),
                              background);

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

#include "documentlayout.moc"
