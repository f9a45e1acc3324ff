// The parts of the writer that say how a table is laid out: its grid as
// \cellx positions and each row's definition (alignment, left edge, gap,
// header rows, merges, borders, paddings, shading).
#pragma once

#include <QByteArray>
#include <QColor>
#include <QVector>
#include <functional>

class QTextTable;

namespace rtf {

// The colour table index of a colour (the writer's).
using ColorIndex = std::function<int(const QColor &)>;

// The \cellx positions of the columns' edges, edges[0] being \trleft: fixed
// widths as they are, percentages of `widthTwips`, columns that say nothing
// share what is left.
QVector<int> tableColumnEdges(const QTextTable *t, int widthTwips);

// \trowd ... \cellx ... for row `r`.
QByteArray tableRowDefinition(const QTextTable *t, int r, const QVector<int> &edges, const ColorIndex &color);

// Gives `color` every colour the table's borders and cells use, in the order
// tableRowDefinition() asks for them.
void tableColors(const QTextTable *t, const ColorIndex &color);

} // namespace rtf
