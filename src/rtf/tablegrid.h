// A table's grid as its rows' \cellx positions give it: the columns are the
// spaces between every edge any row has, and each cell spans the columns
// between its own left and right edges. Rows are added as they come; an
// edge a row brings inside a column splits that column, and the cells of
// earlier rows that covered it then span one column more. The reader mirrors
// each inserted column in its QTextTable and merges the cells at the end.
#pragma once

#include <QVector>

namespace rtf {

class TableGrid {
public:
    // Edges closer than this (twips) are one: writers round each row's
    // positions on their own.
    static constexpr int Tolerance = 20;
    // The farthest cell edge (\cellx, twips) a row may have.
    static constexpr int MaxEdge = 31680 * 4;

    // A cell's merge words (\clmgf, \clmrg, \clvmgf, \clvmrg), and whether
    // its width is the automatic one (\clftsWidth0 or 1: its \cellx is
    // only where the file's writer laid it out).
    enum Flag : unsigned char {
        MergeFirst = 1, MergeNext = 2, VerticalFirst = 4, VerticalNext = 8, AutoWidth = 16
    };

    struct Cell {
        int first = 0;    // grid column it starts at
        int span = 1;     // grid columns it covers; 0 where it shares the cell before
        unsigned char flags = 0;
    };

    // A rectangle of grid cells to merge.
    struct Span {
        int row, column, rows, columns;
    };

    // Adds a row whose first cell starts at `left` and whose cells end at
    // `rights`, with the merge flags of each (\clmgf, \clvmgf ...). A right
    // edge not past the one before is taken as one twip past it. At most
    // `maxColumns` columns: an edge that would make more is taken as the
    // nearest edge there is. Returns the columns inserted, each as the index
    // the new column took, in the order they were inserted.
    QVector<int> addRow(int left, const QVector<int> &rights, const QVector<unsigned char> &flags, int maxColumns);

    int rows() const { return int(m_rows.size()); }
    const QVector<Cell> &row(int r) const { return m_rows[r]; }
    int columns() const { return qMax(0, int(m_edges.size()) - 1); }
    const QVector<int> &edges() const { return m_edges; }   // ascending, columns() + 1 of them

    // The merges the rows ask for: cells wider than a column, horizontal
    // merges (\clmgf, \clmrg) and vertical ones (\clvmgf, \clvmrg, down the
    // rows whose cell starts at the same column).
    QVector<Span> spans() const;

    // Per column, whether its width is automatic: every cell over it has
    // an automatic width (and some cell is).
    QVector<bool> autoColumns() const;

private:
    int insertEdge(int x, int maxColumns, QVector<int> &inserted);   // the edge's index

    QVector<int> m_edges;
    QVector<QVector<Cell>> m_rows;
};

} // namespace rtf
