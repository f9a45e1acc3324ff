#include "rtf/builder.h"
#include "rtf/rtf.h"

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
    ++m_added;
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

void DocumentBuilder::insertObject(const QTextCharFormat &format)
{
    ++m_added;
    materialize();
    m_cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
}

void DocumentBuilder::keep(int property, const QByteArray &value)
{
    if (!value.isEmpty())
        keep(property, QVariant(value));
}

void DocumentBuilder::keep(int property, const QVariant &value)
{
    if (!value.isValid())
        return;
    QTextFrameFormat root = m_doc.rootFrame()->frameFormat();
    root.setProperty(property, value);
    m_doc.rootFrame()->setFrameFormat(root);
}

void DocumentBuilder::setBlockPropertyWhereMissing(int property, const QVariant &value)
{
    QTextBlockFormat f;
    f.setProperty(property, value);
    for (QTextBlock b = m_doc.begin(); b.isValid(); b = b.next()) {
        if (!b.blockFormat().hasProperty(property))
            QTextCursor(b).mergeBlockFormat(f);
    }
}

void DocumentBuilder::changeBlockFormats(const std::function<bool(QTextBlockFormat &)> &change)
{
    for (QTextBlock b = m_doc.begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        if (change(f))
            QTextCursor(b).setBlockFormat(f);
    }
}

void DocumentBuilder::unlinkLastMarks()
{
    for (QTextBlock b = m_doc.begin(); b.isValid(); b = b.next()) {
        QTextCharFormat mark = b.charFormat();
        if (!mark.hasProperty(QTextFormat::AnchorHref) && !mark.isAnchor())
            continue;
        QTextCursor at(b);
        const QTextTable *table = at.currentTable();
        const bool last = table ? table->cellAt(b.position()).lastPosition() == b.position() + b.length() - 1
                                : !b.next().isValid();
        if (!last)
            continue;
        mark.clearProperty(QTextFormat::AnchorHref);
        mark.clearProperty(QTextFormat::IsAnchor);
        at.setBlockCharFormat(mark);
    }
}

void DocumentBuilder::insertImage(const QImage &image, QTextImageFormat format)
{
    materialize();
    const QString name = QStringLiteral("rtfimage:%1").arg(pictureCounter.fetchAndAddRelaxed(1) + 1);
    m_doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
    format.setName(name);
    m_cursor.insertImage(format);
    m_imageEnd = m_cursor.position();
    ++m_added;
}

void DocumentBuilder::setLastImageProperty(int property, const QVariant &value)
{
    // Text or a paragraph's end after it (still waiting to go in, or in).
    if (m_pending || !m_text.isEmpty() || m_cursor.position() != m_imageEnd)
        return;
    QTextCharFormat f = m_cursor.charFormat();
    if (!f.isImageFormat() || !f.toImageFormat().name().startsWith(QLatin1String("rtfimage:")))
        return;
    f.setProperty(property, value);
    QTextCursor c = m_cursor;
    c.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
    c.setCharFormat(f);
}

// ---------------------------------------------------------------- paragraphs

// The paragraph's block with its final format: made now where it waits,
// else given it.
void DocumentBuilder::applyBlockFormat(const QTextBlockFormat &format, const QTextCharFormat &mark)
{
    if (!m_pending) {
        m_cursor.setBlockFormat(format);
        applyMark(mark);
        return;
    }
    m_pending = false;
    m_cursor.insertBlock(format, mark);
    insertPendingRuns();
}

// A block made before its paragraph ended takes its mark's format now. The
// first block of a table cell holds the cell's format as its own: the mark
// goes on top of it.
void DocumentBuilder::applyMark(const QTextCharFormat &mark)
{
    if (m_cursor.blockCharFormat() == mark)
        return;
    const QTextTable *table = m_tables.empty() ? nullptr : m_tables.back().table;
    if (table && table->cellAt(m_cursor.block().position()).firstPosition() == m_cursor.block().position())
        m_cursor.mergeBlockCharFormat(mark);
    else
        m_cursor.setBlockCharFormat(mark);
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
    ++m_added;
    endParagraphBlock(p);
    m_lastEnded = m_cursor.block();
}

QString DocumentBuilder::blocksText(const QTextBlock &first, const QTextBlock &last)
{
    QString text;
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        text += b.text();
        if (b == last)
            break;
        text += QLatin1Char('\n');
    }
    return text;
}

void DocumentBuilder::setBlocksProperty(const QTextBlock &first, const QTextBlock &last, int property,
                                        const QVariant &value)
{
    QTextBlockFormat f;
    f.setProperty(property, value);
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        QTextCursor(b).mergeBlockFormat(f);
        if (b == last)
            break;
    }
}

void DocumentBuilder::endParagraphBlock(const Paragraph &p)
{
    m_runs = 0;
    QTextBlockFormat bf = p.format;
    if (!p.list) {
        m_guess = p.format;
        m_guessValid = true;
    }
    const bool passesOn = m_pageBreakIfText && !blockHasText();
    if ((m_pageBreakNext && !passesOn) || m_pageBreakHere)
        bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (!passesOn)
        m_pageBreakNext = false;
    m_pageBreakIfText = false;
    m_pageBreakHere = false;
    // A block made with the guessed format may have the right one already.
    const bool given = m_givenValid && !p.list && m_given == bf;
    m_givenValid = false;
    if (!p.list) {
        if (!given)
            applyBlockFormat(bf, p.mark);
        else
            applyMark(p.mark);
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
        applyBlockFormat(bf, p.mark);
        run->list = m_cursor.createList(lf);
    } else {
        // What QTextList::add() does, in the one format change.
        bf.setObjectIndex(run->list->objectIndex());
        applyBlockFormat(bf, p.mark);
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
    ++m_added;
    if (!m_tables.empty())
        ++m_tables.back().col;
}

bool DocumentBuilder::cellIsEmptyAndShared() const
{
    if (m_tables.size() != 1)
        return false;
    const OpenTable &t = m_tables.back();
    if (!t.gridded || !t.rowOpen || t.cursorCol == t.col || t.row >= t.grid.rows())
        return false;
    const QVector<TableGrid::Cell> &cells = t.grid.row(t.row);
    return t.col > 0 && t.col < cells.size() && cells[t.col].span == 0;
}

void DocumentBuilder::endRow(bool nested)
{
    ++m_added;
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
    // The table's look is its first row's as that row ends: a row may give
    // its definition after its cells.
    if (!nested && t.gridded && t.row == 0)
        m_firstRow = m_rowDef;
    if (nested && t.gridded && t.row == 0)
        t.first = m_nestDef;
    applyRow(t, nested ? m_nestDef : m_rowDef);
    t.rowOpen = false;
}

void DocumentBuilder::openTable()
{
    // A nested row's properties come after its cells: such a table starts
    // with one column and grows.
    int columns = m_tables.empty() ? qBound(1, int(m_rowDef.cellx.size()), MaxColumns) : 1;
    OpenTable t;
    if (m_tables.empty() && !m_rowDef.cellx.isEmpty()) {
        t.gridded = true;
        t.grid.addRow(m_rowDef.left, m_rowDef.cellx, m_rowDef.merge, MaxColumns);
        columns = qMax(1, t.grid.columns());
        m_firstRow = m_rowDef;
    } else if (!m_tables.empty() && m_nestAhead && !m_nestDef.cellx.isEmpty()) {
        t.gridded = true;
        t.grid.addRow(m_nestDef.left, m_nestDef.cellx, m_nestDef.merge, MaxColumns);
        columns = qMax(1, t.grid.columns());
    }
    m_nestAhead = false;
    // Qt keeps a block before every table; reuse an empty one just made. Its
    // format is only a guess (no paragraph has ended in it), so a page break
    // or list it carries is no break or item of its own.
    const QTextBlock block = m_cursor.block();
    bool reused = false;
    if (block.length() == 1 && block.previous().isValid()) {
        const QTextCursor prev(block.previous());
        QTextTable *here = m_cursor.currentTable();
        const bool sameBox = prev.currentFrame() == m_cursor.currentFrame()
            && (!here || here->cellAt(prev.position()) == here->cellAt(m_cursor.position()));
        if (sameBox && !prev.currentTable() == !here && (!here || prev.currentTable() == here)) {
            // Qt refuses to delete the start of a cell or the end of a table.
            const int at = m_cursor.position();
            m_cursor.deletePreviousChar();
            reused = m_cursor.position() != at;
        }
    }
    // An empty block that starts the document or a cell, with no paragraph
    // ended in it, is the one Qt keeps in front of every table: the file had
    // none there. (The frames a cursor reports are not up to date inside the
    // edit block; the open tables say which cell the cursor is in.)
    const int boxStart = m_tables.empty() ? 0 : m_tables.back().table->cellAt(m_cursor.position()).firstPosition();
    const bool lead = !reused && m_cursor.block().length() == 1 && m_cursor.block().position() == boxStart;
    QTextTableFormat tf;
    tf.setBorder(0);   // until its first row gives one (applyTableBorder)
    tf.setCellPadding(2);
    tf.setCellSpacing(0);
    tf.setBorderCollapse(true);
    // A table made with its rows costs time linear in them, while adding
    // rows to it later costs, each time, a pass over the whole table and the
    // square of the rows added (QTextTable::insertRows): a table that is
    // not nested starts with all the rows the reader sees ahead.
    const int rows = m_tables.empty() && m_rowsAhead ? qMax(1, m_rowsAhead(MaxCellsAhead / columns)) : 1;
    t.table = m_cursor.insertTable(rows, columns, tf);
    t.rows = rows;
    if (lead) {
        QTextBlockFormat f;
        f.setProperty(TableLeadBlockProperty, true);
        QTextCursor(m_doc.findBlock(t.table->firstPosition()).previous()).mergeBlockFormat(f);
    }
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
    // A row the file did not end (the input ends before its \row) has what
    // its definition gives, as if it had ended: the look of its cells, and
    // the table's where it is the first.
    if (t.rowOpen) {
        const bool nested = &t != &m_tables.front();
        const RowDef &def = nested ? m_nestDef : t.gridded && t.row == 0 ? m_firstRow : m_rowDef;
        if (nested && t.gridded && t.row == 0)
            t.first = def;
        applyRow(t, def);
    }
    if (t.gridded) {
        for (const TableGrid::Span &g : t.grid.spans()) {
            if (g.row > t.row)
                continue;
            // A rectangle is a vertical merge and the horizontal one of its first row.
            if (g.rows > 1)
                t.spans.append({g.row, g.column, qMin(g.rows, t.row + 1 - g.row), 1});
            if (g.columns > 1)
                t.spans.append({g.row, g.column, 1, g.columns});
        }
        if (m_tables.size() == 1)
            applyTableFormat(t, m_firstRow, false);
        else
            applyTableFormat(t, t.first, true);
    }
    for (int c = 0; c < MaxColumns; ++c) {
        if (t.vmergeStart[c] >= 0 && t.vmergeEnd[c] > t.vmergeStart[c])
            t.spans.append({t.vmergeStart[c], c, t.vmergeEnd[c] - t.vmergeStart[c] + 1, 1});
    }
    QTextTable *table = t.table;
    const int used = t.row + 1;
    if (t.rows > used)
        removeSpareRows(t, used);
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
    closeCellSides(table);
    if (t.keptCellWords || t.marksLastRow) {
        QTextTableFormat tf = table->format();
        if (t.keptCellWords)
            tf.setProperty(TableColumnsReadProperty, table->columns());
        if (t.marksLastRow)
            tf.setProperty(TableLastRowProperty, true);
        table->setFormat(tf);
    }
    m_cursor.setPosition(table->lastPosition() + 1);
    if (m_tables.size() == 1)
        m_pageTables.push_back(table);
    m_tables.pop_back();
    m_givenValid = false;   // the cursor is in a block of Qt's making
}

// The rows added ahead and not used go. Where the last block before them
// is empty, Qt gives it the format of the first block it removes (an empty
// cell's), so the last cell of the last row gets its own back.
void DocumentBuilder::removeSpareRows(OpenTable &t, int used)
{
    QTextTable *table = t.table;
    const int lastBlock = table->cellAt(used - 1, t.columns - 1).lastPosition();
    const QTextBlock before = m_doc.findBlock(lastBlock);
    const QTextBlockFormat format = before.blockFormat();
    const QTextCharFormat chars = before.charFormat();
    table->removeRows(used, t.rows - used);
    QTextCursor at(&m_doc);
    at.setPosition(lastBlock);
    if (at.blockFormat() != format)
        at.setBlockFormat(format);
    if (at.blockCharFormat() != chars)
        at.setBlockCharFormat(chars);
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
    if (t.gridded)
        addGridRow(t, &t == &m_tables.front() ? m_rowDef : m_nestDef);
    m_nestAhead = false;
}

// The row's edges join the grid; a column they split is split in the
// QTextTable too (its cells in earlier rows merge over both halves at the end).
void DocumentBuilder::addGridRow(OpenTable &t, const RowDef &def)
{
    const QVector<int> inserted = t.grid.addRow(def.left, def.cellx, def.merge, MaxColumns);
    for (int column : inserted) {
        t.table->insertColumns(qMin(column, t.columns), 1);
        ++t.columns;
        rowWordsOfNewColumns(t, qMin(column, t.columns - 1), 1);
    }
}

// In the rows before the current one, the cells of the `count` columns
// added at `first` are of their rows (a save writes them with the row's
// words), and have no words of their own.
void DocumentBuilder::rowWordsOfNewColumns(OpenTable &t, int first, int count)
{
    const int beside = first > 0 ? first - 1 : first + count;
    if (beside >= t.columns)
        return;
    QVarLengthArray<bool, 64> given(t.columns, true);
    for (int c = first; c < first + count; ++c)
        given[c] = false;
    for (int r = 0; r < t.row && r < t.rows; ++r)
        keptWordsOfOtherCells(t, r, t.table->cellAt(r, beside).format().property(TableRowWordsProperty).toByteArray(), given);
}

// Columns for cells past the last: Qt gives each the width of the last
// column, where the table has widths; no row has given them one.
void DocumentBuilder::appendColumns(OpenTable &t, int more)
{
    t.table->appendColumns(more);
    t.columns += more;
    rowWordsOfNewColumns(t, t.columns - more, more);
    QTextTableFormat tf = t.table->format();
    QList<QTextLength> widths = tf.columnWidthConstraints();
    if (widths.size() != t.columns)
        return;
    for (int c = t.columns - more; c < t.columns; ++c)
        widths[c] = QTextLength(QTextLength::VariableLength, 0);
    tf.setColumnWidthConstraints(widths);
    t.table->setFormat(tf);
}

// The grid column cell `cell` of the current row starts at; -1 where the row
// has no room for it.
int DocumentBuilder::columnFor(const OpenTable &t, int cell) const
{
    if (!t.gridded || t.row >= t.grid.rows() || t.grid.row(t.row).isEmpty())
        return cell < t.columns || t.columns >= MaxColumns ? qMin(cell, t.columns - 1) : cell;
    const QVector<TableGrid::Cell> &cells = t.grid.row(t.row);
    if (cell >= cells.size())
        return -1;
    return cells[cell].first;
}

void DocumentBuilder::moveToCell(OpenTable &t, const QTextCharFormat &blockChars)
{
    if (t.gridded) {
        // Cells past those the row defines, or sharing a column, go on in
        // the last one, each as a paragraph of its own there.
        int column = columnFor(t, t.col);
        bool overflow = column < 0 || (t.col > 0 && column == columnFor(t, t.col - 1));
        if (column < 0)
            column = t.grid.row(t.row).isEmpty() ? t.columns - 1 : t.grid.row(t.row).last().first;
        const QTextTableCell cell = t.table->cellAt(t.row, qBound(0, column, t.columns - 1));
        m_cursor = cell.lastCursorPosition();
        t.cursorCol = t.col;
        m_givenValid = false;
        if (overflow && m_cursor.block().length() > 1)
            m_cursor.insertBlock(QTextBlockFormat(), blockChars);
        return;
    }
    if (t.col >= t.columns) {
        if (t.columns < MaxColumns)
            appendColumns(t, qMin(t.col + 1, MaxColumns) - t.columns);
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
    const int cells = int(def.cellx.size());
    // The columns for its cells first, which then take their look.
    if (!t.gridded && cells > t.columns && t.columns < MaxColumns)
        appendColumns(t, qMin(cells, MaxColumns) - t.columns);
    applyCellFormats(t, def);
    if (t.gridded) {
        // Widths and merges come from the grid when the table closes.
        if (def.header && t.headerRun)
            ++t.headerRows;
        else
            t.headerRun = false;
        return;
    }
    QTextTable *table = t.table;
    if (!t.widthsSet && cells > 0) {
        t.widthsSet = true;
        // As a table whose rows are defined before their cells has them
        // (applyTableFormat): the cells' widths in the order they come.
        const bool nested = &t != &m_tables.front();
        QVector<QTextLength> widths;
        QList<int> automatic;
        int left = def.left;   // the first cell starts at \trleft
        for (int c = 0; c < t.columns; ++c) {
            if (c < cells) {
                const int right = def.cellx.at(c);
                widths.append(columnWidth(qMax(TableGrid::Tolerance + 1, right - left), nested));
                left = right;
                if (def.merge.at(c) & TableGrid::AutoWidth)
                    automatic.append(c);
            } else {
                widths.append(QTextLength(QTextLength::VariableLength, 0));
            }
        }
        QTextTableFormat tf = table->format();
        tf.setColumnWidthConstraints(widths);
        if (!automatic.isEmpty())
            tf.setProperty(TableAutoColumnsProperty, QVariant::fromValue(automatic));
        // The table's border is its first cell's: of a first row that
        // defined none, no border (a save writes that cell with none).
        applyTableBorder(tf, t.row == 0 ? def : RowDef());
        if (def.gap >= 0)
            tf.setCellPadding(def.gap / TwipsPerUnit);
        if (def.left + qMax(0, def.gap) > 0)
            tf.setLeftMargin((def.left + qMax(0, def.gap)) / TwipsPerUnit);
        if (def.align)
            tf.setAlignment(def.align == 1 ? Qt::AlignHCenter : Qt::AlignRight);
        applySpacing(tf, def);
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

// The look of the row's cells as its definition gives it, on top of what the
// cells hold (the first block's mark is the cell's format too).
void DocumentBuilder::applyCellFormats(OpenTable &t, const RowDef &def)
{
    static const int widths[4] = {QTextFormat::TableCellTopBorder, QTextFormat::TableCellLeftBorder,
                                  QTextFormat::TableCellBottomBorder, QTextFormat::TableCellRightBorder};
    static const int styles[4] = {QTextFormat::TableCellTopBorderStyle, QTextFormat::TableCellLeftBorderStyle,
                                  QTextFormat::TableCellBottomBorderStyle, QTextFormat::TableCellRightBorderStyle};
    static const int brushes[4] = {QTextFormat::TableCellTopBorderBrush, QTextFormat::TableCellLeftBorderBrush,
                                   QTextFormat::TableCellBottomBorderBrush, QTextFormat::TableCellRightBorderBrush};
    static const int paddings[4] = {QTextFormat::TableCellTopPadding, QTextFormat::TableCellLeftPadding,
                                    QTextFormat::TableCellBottomPadding, QTextFormat::TableCellRightPadding};
    t.marksLastRow |= def.lastRow;
    QVarLengthArray<bool, 64> given(t.columns, false);   // the columns a cell of the row's definition went to
    for (int k = 0; k < def.cells.size(); ++k) {
        const CellDef &d = def.cells[k];
        QTextTableCellFormat look;
        if (d.shading.isValid())
            look.setBackground(d.shading);
        for (int side = 0; side < 4; ++side) {
            // \trgaph is the room left and right of the text; above and
            // below it a cell has none of its own.
            if (d.padding[side] >= 0)
                look.setProperty(paddings[side], d.padding[side] / TwipsPerUnit);
            else if (side == 0 || side == 2)
                look.setProperty(paddings[side], 0.0);
            const CellDef::Border &b = d.borders[side];
            if (b.width < 0)
                continue;
            const bool none = b.style == QTextFrameFormat::BorderStyle_None;
            look.setProperty(widths[side], none ? 0.0 : (b.width > 0 ? b.width : DefaultBorderTwips) / TwipsPerUnit);
            look.setProperty(styles[side], none ? int(QTextFrameFormat::BorderStyle_None) : b.style);
            // No \brdrcf: the automatic colour (Qt draws black), kept as none.
            look.setProperty(brushes[side], b.color.isValid() ? QBrush(b.color) : QBrush());
        }
        if (d.valign)
            look.setVerticalAlignment(QTextCharFormat::VerticalAlignment(d.valign));
        if (!def.words.isEmpty())
            look.setProperty(TableRowWordsProperty, def.words);
        if (!d.words.isEmpty())
            look.setProperty(TableCellWordsProperty, d.words);
        if (d.sides != 0)
            look.setProperty(TableCellSidesProperty, d.sides);
        if (look.properties().isEmpty())
            continue;
        const int column = columnFor(t, k);
        if (column < 0 || column >= t.columns || t.row >= t.rows)
            continue;
        // A cell with no room of its own (its edge is the one before) shares
        // the cell before, and takes none of its look: the table's border is
        // the first cell's, and a save writes the cell once.
        if (t.gridded && t.row < t.grid.rows() && k < t.grid.row(t.row).size() && t.grid.row(t.row)[k].span == 0)
            continue;
        QTextTableCell cell = t.table->cellAt(t.row, column);
        QTextTableCellFormat f = cell.format().toTableCellFormat();
        f.merge(look);
        cell.setFormat(f);
        given[column] = true;
        t.keptCellWords |= !d.words.isEmpty();
    }
    keptWordsOfOtherCells(t, t.row, def.words, given);
}

// The cells of row `row` its definition gives none (past its cells, with
// no look of their own, or added with a column a later row brought) hold
// the row's `words` too, and no cell's words (a column Qt adds may copy its
// neighbour's format): a save writes them as the row's cells, and they read
// back so.
void DocumentBuilder::keptWordsOfOtherCells(OpenTable &t, int row, const QByteArray &words,
                                            const QVarLengthArray<bool, 64> &given)
{
    if (row >= t.rows)
        return;
    for (int c = 0; c < t.columns; ++c) {
        QTextTableCell cell = t.table->cellAt(row, c);
        if (given[c] || cell.row() != row || cell.column() != c)
            continue;
        QTextTableCellFormat f = cell.format().toTableCellFormat();
        if (f.property(TableRowWordsProperty).toByteArray() == words && !f.hasProperty(TableCellWordsProperty)
            && !f.hasProperty(TableCellSidesProperty))
            continue;
        if (words.isEmpty())
            f.clearProperty(TableRowWordsProperty);
        else
            f.setProperty(TableRowWordsProperty, words);
        f.clearProperty(TableCellWordsProperty);
        f.clearProperty(TableCellSidesProperty);
        cell.setFormat(f);
    }
}

// Cells apart have borders of their own; cells that touch share them.
void DocumentBuilder::applySpacing(QTextTableFormat &tf, const RowDef &def)
{
    if (def.spacingInTwips && def.spacing > 0) {
        tf.setCellSpacing(def.spacing / TwipsPerUnit);
        tf.setBorderCollapse(false);
    }
}

// A table as its first row places it: its columns as wide as the grid's
// (columnWidth) and which of them are automatic; its alignment, left edge,
// the space in its cells, its header rows and its border.
void DocumentBuilder::applyTableFormat(OpenTable &t, const RowDef &first, bool nested)
{
    QTextTableFormat tf = t.table->format();
    const QVector<int> &edges = t.grid.edges();
    QVector<QTextLength> widths;
    for (int c = 0; c < t.columns; ++c) {
        const int width = c + 1 < edges.size() ? edges[c + 1] - edges[c] : 0;
        widths.append(width <= 0 ? QTextLength(QTextLength::VariableLength, 0) : columnWidth(width, nested));
    }
    tf.setColumnWidthConstraints(widths);
    QList<int> automatic;
    const QVector<bool> autoColumns = t.grid.autoColumns();
    for (int c = 0; c < autoColumns.size() && c < t.columns; ++c)
        if (autoColumns[c])
            automatic.append(c);
    if (!automatic.isEmpty())
        tf.setProperty(TableAutoColumnsProperty, QVariant::fromValue(automatic));
    if (first.align == 1)
        tf.setAlignment(Qt::AlignHCenter);
    else if (first.align == 2)
        tf.setAlignment(Qt::AlignRight);
    const int gap = first.gap >= 0 ? first.gap : 0;
    if (first.gap >= 0)
        tf.setCellPadding(gap / TwipsPerUnit);
    // \trleft is where the first cell's edge is; its text starts a gap further.
    const int left = (edges.isEmpty() ? first.left : edges.first()) + gap;
    if (left > 0)
        tf.setLeftMargin(left / TwipsPerUnit);
    if (t.headerRows > 0)
        tf.setHeaderRowCount(qMin(t.headerRows, t.row + 1));
    applySpacing(tf, first);
    applyTableBorder(tf, first);
    t.table->setFormat(tf);
}

void DocumentBuilder::setTextWidth(int twips)
{
    if (twips == m_textWidth || twips <= 0)
        return;
    const double scale = double(m_textWidth) / twips;
    m_textWidth = twips;
    std::vector<QPointer<QTextTable>> tables = m_pageTables;
    if (!m_tables.empty() && m_tables.front().widthsSet)
        tables.push_back(m_tables.front().table);   // a table whose rows define themselves late has its widths already
    for (QTextTable *table : tables) {
        if (!table)
            continue;
        QTextTableFormat tf = table->format();
        QList<QTextLength> widths = tf.columnWidthConstraints();
        bool shares = false;
        for (QTextLength &l : widths) {
            if (l.type() == QTextLength::PercentageLength) {
                l = QTextLength(QTextLength::PercentageLength, l.rawValue() * scale);
                shares = true;
            }
        }
        if (shares) {
            tf.setColumnWidthConstraints(widths);
            table->setFormat(tf);
        }
    }
}

// A column `twips` wide: a top-level table's as its share of the page's text
// width (so it fits the editor as it fitted the page), a nested one's as it is.
QTextLength DocumentBuilder::columnWidth(int twips, bool nested) const
{
    if (nested)
        return QTextLength(QTextLength::FixedLength, twips / TwipsPerUnit);
    return QTextLength(QTextLength::PercentageLength, twips * 100.0 / m_textWidth);
}

// The table's own border is its first cell's top one: what Qt draws round a
// table whose cells stand apart, and what a save gives the sides of a cell
// added in the editor. (Each side of a read cell shows what its cell says:
// closeCellSides.)
void DocumentBuilder::applyTableBorder(QTextTableFormat &tf, const RowDef &first)
{
    const CellDef::Border *b = first.cells.isEmpty() ? nullptr : &first.cells.first().borders[0];
    if (b && b->width >= 0 && b->style != QTextFrameFormat::BorderStyle_None) {
        tf.setBorder((b->width > 0 ? b->width : DefaultBorderTwips) / TwipsPerUnit);
        tf.setBorderStyle(QTextFrameFormat::BorderStyle(b->style));
        tf.setBorderBrush(b->color.isValid() ? b->color : QColor(Qt::black));
    } else {
        tf.setBorder(0);
    }
}

// Qt draws the table's border on every side of a cell that says nothing of
// its own; a side the file gave no border has none. So in a table with a
// border, each side of each cell says what it shows.
void DocumentBuilder::closeCellSides(QTextTable *table)
{
    if (table->format().border() <= 0)
        return;
    static const int widths[4] = {QTextFormat::TableCellTopBorder, QTextFormat::TableCellLeftBorder,
                                  QTextFormat::TableCellBottomBorder, QTextFormat::TableCellRightBorder};
    static const int styles[4] = {QTextFormat::TableCellTopBorderStyle, QTextFormat::TableCellLeftBorderStyle,
                                  QTextFormat::TableCellBottomBorderStyle, QTextFormat::TableCellRightBorderStyle};
    const int rows = table->rows(), columns = table->columns();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            QTextTableCell cell = table->cellAt(r, c);
            if (cell.row() != r || cell.column() != c)
                continue;   // covered by a merged cell
            QTextTableCellFormat f = cell.format().toTableCellFormat();
            bool open = false;
            for (int side = 0; side < 4; ++side) {
                if (f.hasProperty(styles[side]))
                    continue;
                f.setProperty(widths[side], 0.0);
                f.setProperty(styles[side], int(QTextFrameFormat::BorderStyle_None));
                open = true;
            }
            if (open)
                cell.setFormat(f);
        }
    }
}

} // namespace rtf
