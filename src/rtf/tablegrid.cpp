#include "rtf/tablegrid.h"

#include <algorithm>

namespace rtf {

int TableGrid::insertEdge(int x, int maxColumns, QVector<int> &inserted)
{
    const auto near = std::lower_bound(m_edges.begin(), m_edges.end(), x - Tolerance);
    if (near != m_edges.end() && *near <= x + Tolerance)
        return int(near - m_edges.begin());
    const int index = int(std::lower_bound(m_edges.begin(), m_edges.end(), x) - m_edges.begin());
    if (m_edges.size() >= 2 && columns() >= maxColumns)
        return qBound(0, index, int(m_edges.size()) - 1);
    m_edges.insert(index, x);
    if (m_edges.size() < 2)
        return index;   // the first edge only starts the grid
    // A new first or last edge adds a column at that side; one inside the
    // grid splits the column it falls in, whose cells then cover both halves.
    const bool inside = index > 0 && index < m_edges.size() - 1;
    const int column = index == 0 ? 0 : (inside ? index : index - 1);
    for (QVector<Cell> &cells : m_rows) {
        for (Cell &cell : cells) {
            if (cell.first >= column && !(inside && cell.first < index))
                ++cell.first;
            else if (inside && cell.first < index && cell.first + cell.span >= index)
                ++cell.span;
        }
    }
    inserted.append(column);
    return index;
}

QVector<int> TableGrid::addRow(int left, const QVector<int> &rights, const QVector<unsigned char> &flags, int maxColumns)
{
    QVector<int> inserted;
    m_rows.append(QVector<Cell>());
    int start = insertEdge(left, maxColumns, inserted);
    int previous = left;
    for (int k = 0; k < rights.size(); ++k) {
        const int right = qMax(rights[k], previous + 1);
        previous = right;
        int end = insertEdge(right, maxColumns, inserted);
        QVector<Cell> &cells = m_rows.last();
        // The first cell has a column however narrow.
        if (cells.isEmpty() && end <= start) {
            previous = m_edges[start] + Tolerance + 1;
            end = insertEdge(previous, maxColumns, inserted);
        }
        // This row's own cells moved with the grid like the others'.
        if (!cells.isEmpty())
            start = qMax(start, cells.last().first + cells.last().span);
        Cell cell;
        cell.flags = k < flags.size() ? flags[k] : 0;
        if (end <= start && !cells.isEmpty()) {
            // No room of its own (its edge is the one before, within the
            // tolerance or past the last column): it shares the cell before.
            cell.first = cells.last().first;
            cell.span = 0;
        } else {
            cell.first = qMin(start, qMax(0, columns() - 1));
            cell.span = qMax(1, end - cell.first);
            start = end;
        }
        cells.append(cell);
    }
    return inserted;
}

QVector<TableGrid::Span> TableGrid::spans() const
{
    // Cells a vertical merge above takes; a \clvmrg with none above is a
    // cell of its own.
    QVector<QVector<bool>> taken(m_rows.size());
    for (int r = 0; r < m_rows.size(); ++r)
        taken[r] = QVector<bool>(m_rows[r].size(), false);
    QVector<Span> out;
    for (int r = 0; r < m_rows.size(); ++r) {
        const QVector<Cell> &cells = m_rows[r];
        for (int k = 0; k < cells.size(); ++k) {
            const Cell &cell = cells[k];
            if (taken[r][k] || (k > 0 && (cell.flags & MergeNext) && !taken[r][k - 1] && (cells[k - 1].flags & (MergeFirst | MergeNext))))
                continue;   // part of a merge that starts before it
            int columns = cell.span;
            if (cell.flags & MergeFirst) {
                for (int next = k + 1; next < cells.size() && (cells[next].flags & MergeNext); ++next)
                    columns = qMax(columns, cells[next].first + cells[next].span - cell.first);
            }
            int rows = 1;
            if (cell.flags & VerticalFirst) {
                for (int below = r + 1; below < m_rows.size(); ++below) {
                    const QVector<Cell> &next = m_rows[below];
                    const auto it = std::find_if(next.begin(), next.end(),
                                                 [&](const Cell &c) { return c.first == cell.first; });
                    if (it == next.end() || !(it->flags & VerticalNext))
                        break;
                    taken[below][int(it - next.begin())] = true;
                    ++rows;
                }
            }
            if (rows > 1 || columns > 1)
                out.append({r, cell.first, rows, columns});
        }
    }
    return out;
}

QVector<bool> TableGrid::autoColumns() const
{
    // Per column: 0 no cell over it yet, 1 automatic so far, 2 a cell with a width.
    QVector<unsigned char> seen(columns(), 0);
    for (const QVector<Cell> &cells : m_rows) {
        for (const Cell &cell : cells) {
            const unsigned char mark = (cell.flags & AutoWidth) ? 1 : 2;
            for (int c = cell.first; c < cell.first + cell.span && c < seen.size(); ++c)
                seen[c] = qMax(seen[c], mark);
        }
    }
    QVector<bool> out(seen.size());
    for (int c = 0; c < seen.size(); ++c)
        out[c] = seen[c] == 1;
    return out;
}

} // namespace rtf
