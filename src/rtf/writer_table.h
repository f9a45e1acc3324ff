// The parts of the writer that say how a table is laid out: its grid as
// \cellx positions and each row's definition (alignment, left edge, gap,
// header rows, merges, borders, paddings, shading).
#pragma once

#include <QByteArray>
#include <QColor>
#include <QTextFrameFormat>
#include <QTextTable>
#include <QVector>
#include <functional>


namespace rtf {

// The word of a border style (\brdrs, \brdrdb, ...), for cells and paragraphs.
const char *borderStyleWord(QTextFrameFormat::BorderStyle style);

// The colour table index of a colour (the writer's).
using ColorIndex = std::function<int(const QColor &)>;

// The \cellx positions of the columns' edges, edges[0] being \trleft: fixed
// widths as they are, percentages of `widthTwips`, columns that say nothing
// share what is left.
QVector<int> tableColumnEdges(const QTextTable *t, int widthTwips);

// A cell as a row is written: from grid column `first` to before `end`.
// A merge across columns is one wide cell where every edge it covers is a
// cell's edge in some other row (so that a reader finds the grid again from
// the rows' edges): LibreOffice ignores \clmgf and \clmrg in a row that
// holds a nested table. Elsewhere it is a \clmgf cell and \clmrg cells.
struct WrittenCell {
    int first, end;
    QTextTableCell cell;   // the table's cell at (row, first)
    int column, columnSpan;   // the cell's (asked of Qt once)
    bool firstRow;   // whether the row is the cell's first
};
// `cellEdges` is computed on first need: per edge of the grid (0 ..
// columns), whether some row has a cell starting there.
QVector<WrittenCell> tableRowCells(const QTextTable *t, int r, QVector<bool> &cellEdges);

// \trowd ... \cellx ... for row `r`, whose cells are `cells`.
QByteArray tableRowDefinition(const QTextTable *t, int r, const QVector<int> &edges, const QVector<WrittenCell> &cells,
                              const ColorIndex &color);

// Gives `color` every colour the table's borders and cells use, in the order
// tableRowDefinition() asks for them.
void tableColors(const QTextTable *t, const ColorIndex &color);

} // namespace rtf
