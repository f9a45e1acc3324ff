#include "rtf/builder.h"

#include <QAtomicInteger>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

namespace rtf {
namespace {

// A QTextList costs time linear in its length for every block added to it,
// so a long run of items is split into lists of this many. For bullets the
// split cannot be seen, and numbered lists count on across it.
constexpr int MaxBulletItems = 64;
constexpr int MaxNumberedItems = 1024;
constexpr qreal TwipsPerPoint = 20.0;

QAtomicInteger<quint64> pictureCounter;

bool isBullet(QTextListFormat::Style style)
{
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle
        || style == QTextListFormat::ListSquare;
}

} // namespace

DocumentBuilder::DocumentBuilder(QTextDocument &doc) : m_doc(doc), m_cursor(&doc) {}

void DocumentBuilder::begin()
{
    m_cursor.beginEditBlock();
}

void DocumentBuilder::end()
{
    m_cursor.endEditBlock();
}

void DocumentBuilder::closeTables()
{
    while (!m_tables.empty())
        closeTable();
}

// ---------------------------------------------------------------- runs

void DocumentBuilder::endRun(const QTextCharFormat &format)
{
    if (m_text.isEmpty())
        return;
    insertRun(format);
    ++m_runs;
}

void DocumentBuilder::insertRun(const QTextCharFormat &format)
{
    if (m_pending)
        m_pendingRuns.push_back({QString(m_text.constData(), m_text.size()), format});
    else
        m_cursor.insertText(m_text, format);
    m_text.resize(0);   // keeps the buffer for the next run
}

void DocumentBuilder::insertPendingRuns()
{
    for (const PendingRun &run : m_pendingRuns)
        m_cursor.insertText(run.text, run.format);
    m_pendingRuns.clear();
}

// Makes the waiting block now, as the paragraph's start would have made it.
void DocumentBuilder::materialize()
{
    if (!m_pending)
        return;
    m_pending = false;
    insertGuessedBlock(m_pendingChars);
    insertPendingRuns();
}

// Makes a block with the format the last paragraph had, the likeliest one
// for the paragraph it starts; endParagraph() changes it where that was wrong.
void DocumentBuilder::insertGuessedBlock(const QTextCharFormat &chars)
{
    if (m_guessValid) {
        m_cursor.insertBlock(m_guess, chars);
        m_given = m_guess;
        m_givenValid = !m_guess.hasProperty(QTextFormat::PageBreakPolicy);
    } else {
        m_cursor.insertBlock(QTextBlockFormat(), chars);
        m_givenValid = false;
    }
}

void DocumentBuilder::insertImage(const QImage &image, QTextImageFormat format)
{
    materialize();
    const QString name = QStringLiteral("rtfimage:%1").arg(pictureCounter.fetchAndAddRelaxed(1) + 1);
    m_doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
    format.setName(name);
    m_cursor.insertImage(format);
}

// ---------------------------------------------------------------- paragraphs

// The paragraph's block with its final format: made now where it waits,
// else given it.
void DocumentBuilder::applyBlockFormat(const QTextBlockFormat &format)
{
    if (!m_pending) {
        m_cursor.setBlockFormat(format);
        return;
    }
    m_pending = false;
    m_cursor.insertBlock(format, m_pendingChars);
    insertPendingRuns();
}

bool DocumentBuilder::blockHasText() const
{
    return m_pending ? !m_pendingRuns.empty() : m_cursor.block().length() > 1;
}

bool DocumentBuilder::isTrailingEmptyBlock() const
{
    return m_pending ? m_pendingRuns.empty()
                     : m_cursor.block().length() == 1 && m_cursor.block().previous().isValid();
}

void DocumentBuilder::endParagraph(const Paragraph &p)
{
    m_runs = 0;
    QTextBlockFormat bf = p.format;
    if (!p.list) {
        m_guess = p.format;
        m_guessValid = true;
    }
    if (m_pageBreakNext) {
        bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        m_pageBreakNext = false;
    }
    // A block made with the guessed format may have the right one already.
    const bool given = m_givenValid && !p.list && m_given == bf;
    m_givenValid = false;
    if (!p.list) {
        if (!given)
            applyBlockFormat(bf);
        // A paragraph outside lists ends the runs of items.
        m_lists.clear();
        m_listsOf = 0;
        return;
    }
    const QTextListFormat &lf = *p.list;
    // Items of one list, at whatever level, keep the runs of its levels
    // going; another list ends them.
    if (m_listsOf != p.listId)
        m_lists.clear();
    m_listsOf = p.listId;
    ListRun *run = &m_lists[p.level];
    const int limit = isBullet(lf.style()) ? MaxBulletItems : MaxNumberedItems;
    if (run->list && (p.restart || run->items >= limit || run->list->format() != lf))
        *run = ListRun();
    if (!run->list) {
        applyBlockFormat(bf);
        run->list = m_cursor.createList(lf);
    } else {
        // What QTextList::add() does, in the one format change.
        bf.setObjectIndex(run->list->objectIndex());
        applyBlockFormat(bf);
    }
    ++run->items;
}

// Outside tables the next paragraph's block waits for the paragraph's end;
// inside them it is made at once with the format the last paragraph had.
void DocumentBuilder::startParagraph(const QTextCharFormat &chars)
{
    if (m_tables.empty()) {
        m_pending = true;
        m_pendingChars = chars;
        m_givenValid = false;
        return;
    }
    insertGuessedBlock(chars);
}

// ---------------------------------------------------------------- tables

bool DocumentBuilder::isPlaced(int depth) const
{
    if (depth == 0 && m_rowPending)
        depth = 1;   // a row written without \intbl
    depth = qMin(depth, MaxTableDepth);
    if (int(m_tables.size()) != depth)
        return false;
    if (depth == 0)
        return true;
    const OpenTable &t = m_tables.back();
    return t.rowOpen && t.cursorCol == t.col;
}

void DocumentBuilder::place(int depth, const QTextCharFormat &runFormat, const QTextCharFormat &blockChars)
{
    if (isPlaced(depth))
        return;
    if (depth == 0 && m_rowPending)
        depth = 1;
    depth = qMin(depth, MaxTableDepth);
    if (m_pending) {
        // The cursor is about to move: the waiting paragraph goes in first.
        if (!m_text.isEmpty())
            insertRun(runFormat);
        materialize();
    }
    if (!m_text.isEmpty()) {
        // Text gathered for the old place goes there first.
        m_cursor.insertText(m_text, runFormat);
        m_text.resize(0);   // keeps the buffer for the next run
    }
    while (int(m_tables.size()) > depth)
        closeTable();
    for (OpenTable &t : m_tables) {
        if (!t.rowOpen)
            openRow(t);
        if (t.cursorCol != t.col)
            moveToCell(t, blockChars);
    }
    while (int(m_tables.size()) < depth)
        openTable();
}

void DocumentBuilder::defineRow(bool nested)
{
    if (nested) {
        m_nestDef.clear();
    } else {
        m_rowDef.clear();
        m_rowPending = true;
    }
}

void DocumentBuilder::endCell()
{
    if (!m_tables.empty())
        ++m_tables.back().col;
}

void DocumentBuilder::endRow(bool nested)
{
    if (!nested)
        m_rowPending = false;
    const int depth = nested ? int(m_tables.size()) : 1;
    if (m_tables.empty() || (nested && depth < 2))
        return;
    while (int(m_tables.size()) > depth)
        closeTable();
    OpenTable &t = m_tables.back();
    if (!t.rowOpen)
        return;   // \row twice
    applyRow(t, nested ? m_nestDef : m_rowDef);
    t.rowOpen = false;
}

void DocumentBuilder::openTable()
{
    // A nested row's properties come after its cells: such a table starts
    // with one column and grows.
    const int columns = m_tables.empty() ? qBound(1, int(m_rowDef.cellx.size()), MaxColumns) : 1;
    // Qt keeps a block before every table; reuse an empty one just made. Its
    // format is only a guess (no paragraph has ended in it), so a page break
    // or list it carries is no break or item of its own.
    const QTextBlock block = m_cursor.block();
    if (block.length() == 1 && block.previous().isValid()) {
        const QTextCursor prev(block.previous());
        QTextTable *here = m_cursor.currentTable();
        const bool sameBox = prev.currentFrame() == m_cursor.currentFrame()
            && (!here || here->cellAt(prev.position()) == here->cellAt(m_cursor.position()));
        if (sameBox && !prev.currentTable() == !here && (!here || prev.currentTable() == here))
            m_cursor.deletePreviousChar();
    }
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setCellPadding(2);
    tf.setCellSpacing(0);
    tf.setBorderCollapse(true);
    OpenTable t;
    t.table = m_cursor.insertTable(1, columns, tf);
    t.columns = columns;
    t.cursorCol = 0;
    t.col = 0;
    t.vmergeStart = QVector<int>(MaxColumns, -1);
    t.vmergeEnd = QVector<int>(MaxColumns, -1);
    m_tables.push_back(std::move(t));
    m_givenValid = false;   // the cursor is in a block of Qt's making
}

void DocumentBuilder::closeTable()
{
    if (m_tables.empty())
        return;
    OpenTable &t = m_tables.back();
    for (int c = 0; c < MaxColumns; ++c) {
        if (t.vmergeStart[c] >= 0 && t.vmergeEnd[c] > t.vmergeStart[c])
            t.spans.append({t.vmergeStart[c], c, t.vmergeEnd[c] - t.vmergeStart[c] + 1, 1});
    }
    QTextTable *table = t.table;
    const int used = t.row + 1;
    if (t.rows > used)
        table->removeRows(used, t.rows - used);
    t.rows = used;
    // Each merge changes the table's shape, and so costs a pass over its
    // cells: past a budget, further merges are dropped.
    if (qint64(t.spans.size()) * t.rows * t.columns > 50'000'000)
        t.spans.resize(qMax<qsizetype>(0, 50'000'000 / (qint64(t.rows) * t.columns)));
    // A vertical merge whose first cell also starts a horizontal one is one
    // rectangle; the vertical merges of the columns it covers go with it.
    QHash<quint64, int> across;   // (row, col) -> columns of a horizontal span
    auto key = [](int row, int col) { return (quint64(quint32(row)) << 32) | quint32(col); };
    for (const OpenTable::Span &s : t.spans)
        if (s.rows == 1)
            across.insert(key(s.row, s.col), s.cols);
    // Qt gives the block before a covered cell the format of that cell's
    // first block when it merges; keep what those blocks had.
    struct Kept { int row, col; QTextBlockFormat format; };
    QVector<Kept> kept;
    QSet<quint64> covered;
    for (const OpenTable::Span &s : t.spans) {
        const int cols = s.rows == 1 ? s.cols : across.value(key(s.row, s.col), 1);
        for (int r = s.row; r < s.row + s.rows; ++r)
            for (int c = s.col; c < s.col + cols; ++c)
                if (r != s.row || c != s.col)
                    covered.insert(key(r, c));
    }
    for (const OpenTable::Span &s : t.spans) {
        const int cols = s.rows == 1 ? s.cols : across.value(key(s.row, s.col), 1);
        for (int r = s.row; r < s.row + s.rows && r < t.rows; ++r) {
            for (int c = s.col; c < s.col + cols && c < t.columns; ++c) {
                if (r == s.row && c == s.col)
                    continue;
                const QTextBlock before = m_doc.findBlock(table->cellAt(r, c).firstPosition()).previous();
                const QTextTableCell owner = table->cellAt(before.position());
                if (before.isValid() && owner.isValid() && !covered.contains(key(owner.row(), owner.column())))
                    kept.append({owner.row(), owner.column(), before.blockFormat()});
                // An empty covered cell also hands its format to the last
                // block of the cell it joins.
                const QTextTableCell hidden = table->cellAt(r, c);
                if (hidden.firstPosition() == hidden.lastPosition()) {
                    const QTextTableCell first = table->cellAt(s.row, s.col);
                    kept.append({s.row, s.col, first.lastCursorPosition().blockFormat()});
                }
            }
        }
    }
    QSet<quint64> done;
    for (const OpenTable::Span &s : t.spans) {
        if (s.rows == 1 || done.contains(key(s.row, s.col)))
            continue;
        const int cols = across.value(key(s.row, s.col), 1);
        for (int c = s.col; c < s.col + cols; ++c)
            done.insert(key(s.row, c));
        if (s.row + s.rows <= t.rows && s.col + cols <= t.columns)
            table->mergeCells(s.row, s.col, s.rows, cols);
    }
    for (const OpenTable::Span &s : t.spans) {
        if (s.rows != 1 || s.row >= t.rows || s.col + s.cols > t.columns)
            continue;
        const QTextTableCell cell = table->cellAt(s.row, s.col);
        if (cell.row() == s.row && cell.column() == s.col && cell.rowSpan() == 1 && cell.columnSpan() == 1)
            table->mergeCells(s.row, s.col, 1, s.cols);
    }
    for (const Kept &k : kept) {
        QTextCursor at = table->cellAt(k.row, k.col).lastCursorPosition();
        if (at.blockFormat() != k.format)
            at.setBlockFormat(k.format);
    }
    m_cursor.setPosition(table->lastPosition() + 1);
    m_tables.pop_back();
    m_givenValid = false;   // the cursor is in a block of Qt's making
}

void DocumentBuilder::openRow(OpenTable &t)
{
    ++t.row;
    if (t.row >= t.rows) {
        const int more = qBound(1, t.rows / 8, 512);
        t.table->appendRows(more);
        t.rows += more;
    }
    t.col = 0;
    t.cursorCol = -1;
    t.rowOpen = true;
}

void DocumentBuilder::moveToCell(OpenTable &t, const QTextCharFormat &blockChars)
{
    if (t.col >= t.columns) {
        if (t.columns < MaxColumns) {
            const int more = qMin(t.col + 1, MaxColumns) - t.columns;
            t.table->appendColumns(more);
            t.columns += more;
        }
    }
    // Cells past the last column a table may have go on in its last cell,
    // each as a paragraph of its own there.
    const bool overflow = t.col >= t.columns;
    if (overflow)
        t.col = t.columns - 1;
    const QTextTableCell cell = t.table->cellAt(t.row, t.col);
    m_cursor = cell.lastCursorPosition();
    t.cursorCol = t.col;
    m_givenValid = false;   // the cursor is in a block of Qt's making
    if (overflow && m_cursor.block().length() > 1)
        m_cursor.insertBlock(QTextBlockFormat(), blockChars);
}

void DocumentBuilder::applyRow(OpenTable &t, const RowDef &def)
{
    QTextTable *table = t.table;
    const int cells = int(def.cellx.size());
    if (cells > t.columns && t.columns < MaxColumns) {
        const int more = qMin(cells, MaxColumns) - t.columns;
        table->appendColumns(more);
        t.columns += more;
    }
    if (!t.widthsSet && cells > 0) {
        t.widthsSet = true;
        QVector<QTextLength> widths;
        int left = 0;
        for (int c = 0; c < t.columns; ++c) {
            if (c < cells) {
                const int right = def.cellx.at(c);
                widths.append(QTextLength(QTextLength::FixedLength, qMax(1, right - left) / TwipsPerPoint));
                left = right;
            } else {
                widths.append(QTextLength(QTextLength::VariableLength, 0));
            }
        }
        QTextTableFormat tf = table->format();
        tf.setColumnWidthConstraints(widths);
        table->setFormat(tf);
    }
    // Merged cells: horizontal spans within the row, vertical ones across rows.
    for (int c = 0; c < cells && c < t.columns; ++c) {
        const unsigned char m = def.merge.at(c);
        if (m & 1) {
            int end = c + 1;
            while (end < cells && (def.merge.at(end) & 2))
                ++end;
            if (end > c + 1)
                t.spans.append({t.row, c, 1, end - c});
        }
        if ((m & 8) && t.vmergeStart[c] >= 0) {
            t.vmergeEnd[c] = t.row;   // continues the merge above
            continue;
        }
        if (t.vmergeStart[c] >= 0 && t.vmergeEnd[c] > t.vmergeStart[c])
            t.spans.append({t.vmergeStart[c], c, t.vmergeEnd[c] - t.vmergeStart[c] + 1, 1});
        t.vmergeStart[c] = (m & 4) ? t.row : -1;
        t.vmergeEnd[c] = t.vmergeStart[c];
    }
}

} // namespace rtf
