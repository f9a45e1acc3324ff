#include "rtf/writer_table.h"
#include "rtf/kept.h"
#include "rtf/rtf.h"
#include "rtf/tablegrid.h"
#include "rtf/tokenizer.h"

#include <QTextTable>

#include <algorithm>

namespace rtf {

const char *borderStyleWord(QTextFrameFormat::BorderStyle style)
{
    switch (style) {
    case QTextFrameFormat::BorderStyle_Dotted: return "\\brdrdot";
    case QTextFrameFormat::BorderStyle_Dashed: return "\\brdrdash";
    case QTextFrameFormat::BorderStyle_Double: return "\\brdrdb";
    case QTextFrameFormat::BorderStyle_DotDash: return "\\brdrdashd";
    case QTextFrameFormat::BorderStyle_DotDotDash: return "\\brdrdashdd";
    case QTextFrameFormat::BorderStyle_Groove: return "\\brdrengrave";
    case QTextFrameFormat::BorderStyle_Ridge: return "\\brdremboss";
    case QTextFrameFormat::BorderStyle_Inset: return "\\brdrinset";
    case QTextFrameFormat::BorderStyle_Outset: return "\\brdroutset";
    default: return "\\brdrs";
    }
}

namespace {

struct Border {
    qreal width = 0;
    QTextFrameFormat::BorderStyle style = QTextFrameFormat::BorderStyle_Solid;
    QBrush brush;
};

// One side of a cell: the cell's own border where it has one, else the table's.
Border side(const QTextTableFormat &tf, const QTextTableCellFormat &cf, int widthProp, int styleProp, int brushProp)
{
    Border b;
    b.width = cf.hasProperty(widthProp) ? cf.doubleProperty(widthProp) : tf.border();
    b.style = cf.hasProperty(styleProp) ? QTextFrameFormat::BorderStyle(cf.intProperty(styleProp)) : tf.borderStyle();
    b.brush = cf.hasProperty(brushProp) ? cf.brushProperty(brushProp) : tf.borderBrush();
    // Every QTextFrameFormat starts with an outset dark grey border: that is
    // Qt's default, not a look the document asked for.
    if (b.style == QTextFrameFormat::BorderStyle_Outset && !cf.hasProperty(styleProp))
        b.style = QTextFrameFormat::BorderStyle_Solid;
    if (b.brush == QBrush(Qt::darkGray) && !cf.hasProperty(brushProp))
        b.brush = QBrush();
    return b;
}

struct Side {
    const char *word;
    int width, style, brush;
};

const Side sides[] = {
    {"\\clbrdrt", QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle, QTextFormat::TableCellTopBorderBrush},
    {"\\clbrdrl", QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderStyle, QTextFormat::TableCellLeftBorderBrush},
    {"\\clbrdrb", QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle,
     QTextFormat::TableCellBottomBorderBrush},
    {"\\clbrdrr", QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderStyle,
     QTextFormat::TableCellRightBorderBrush},
};

const struct Padding {
    const char *word, *unit;
    int property;
} paddings[] = {
    {"\\clpadt", "\\clpadft3", QTextFormat::TableCellTopPadding},
    {"\\clpadl", "\\clpadfl3", QTextFormat::TableCellLeftPadding},
    {"\\clpadb", "\\clpadfb3", QTextFormat::TableCellBottomPadding},
    {"\\clpadr", "\\clpadfr3", QTextFormat::TableCellRightPadding},
};

// A border of no brush has the automatic colour (\brdrcf left out); black
// is a colour the document gave, and is written as one.
bool colored(const QBrush &brush)
{
    return brush.style() != Qt::NoBrush;
}

// Per column, whether its width is automatic: it has no width constraint, or
// the file it was read from left it automatic.
QVector<bool> autoColumns(const QTextTable *t)
{
    const QTextTableFormat tf = t->format();
    const QList<QTextLength> constraints = tf.columnWidthConstraints();
    QVector<bool> out(t->columns(), false);
    for (int c = 0; c < out.size(); ++c)
        out[c] = c >= constraints.size() || constraints[c].type() == QTextLength::VariableLength;
    const QList<int> automatic = tf.property(TableAutoColumnsProperty).value<QList<int>>();
    for (int c : automatic)
        if (c >= 0 && c < out.size())
            out[c] = true;
    return out;
}

// The kept words of a row or a cell (TableRowWordsProperty ...) with the
// colours they name given the writer's numbers.
QByteArray keptWords(const QByteArray &words, const ColorIndex &color)
{
    // Every word that names a colour ends in "pat" or is \brdrcf.
    if (!words.contains("pat") && !words.contains("\\brdrcf"))
        return words;
    return groupForTables(
        words, [](int) { return -1; }, [&](QRgb rgb) { return color(QColor(rgb)); });
}

// Row `r`'s kept words, as its own cells hold them (the first of its
// cells that starts in it; a row whose every cell goes on from a row above
// has those of the cell above). Its index words get the table's numbers:
// \irow its row, \irowband its row among those that are no header (-1 for
// a header row); the last row says \lastrow where a row of the table did.
QByteArray rowWords(const QTextTable *t, int r, const QVector<WrittenCell> &cells, const ColorIndex &color)
{
    if (cells.isEmpty())
        return QByteArray();
    QTextTableCell from = cells.first().cell;
    for (const WrittenCell &c : cells) {
        if (c.cell.row() == r && c.column == c.first) {
            from = c.cell;
            break;
        }
    }
    const QByteArray words = from.format().property(TableRowWordsProperty).toByteArray();
    const bool last = r == t->rows() - 1 && t->format().boolProperty(TableLastRowProperty);
    if (!last && !words.contains("\\irow"))
        return keptWords(words, color);
    const int headers = t->format().headerRowCount();
    QByteArray out;
    Tokenizer tok(words);
    for (Token k = tok.next(); k.kind != Token::End; k = tok.next()) {
        if (k.kind == Token::Word && !k.hasParam && k.is("irow", 4))
            out += "\\irow" + QByteArray::number(r);
        else if (k.kind == Token::Word && !k.hasParam && k.is("irowband", 8))
            out += "\\irowband" + QByteArray::number(r < headers ? -1 : r - headers);
        else
            out += QByteArrayView(words).sliced(k.offset, tok.position() - k.offset);
    }
    if (last) {
        const qsizetype band = out.indexOf("\\irowband");
        qsizetype at = band < 0 ? out.size() : out.indexOf('\\', band + 1);
        out.insert(at < 0 ? out.size() : at, "\\lastrow");
    }
    return keptWords(out, color);
}

// A cell's kept words: those of the cell that starts at the written one;
// none at a place a merged cell covers. In a table whose columns are not
// those read, none of its preferred width.
QByteArray cellWords(const QTextTable *t, int r, const WrittenCell &written, const ColorIndex &color)
{
    if (written.column != written.first || written.cell.row() != r)
        return QByteArray();
    const QByteArray words = written.cell.format().property(TableCellWordsProperty).toByteArray();
    const int read = t->format().intProperty(TableColumnsReadProperty);
    if (words.isEmpty() || read == 0 || read == t->columns())
        return keptWords(words, color);
    QByteArray out;
    Tokenizer tok(words);
    for (Token k = tok.next(); k.kind != Token::End; k = tok.next())
        if (!(k.kind == Token::Word && (k.is("clwWidth", 8) || k.is("clftsWidth", 10))))
            out += QByteArrayView(words).sliced(k.offset, tok.position() - k.offset);
    return keptWords(out, color);
}

// How the file said no border on a side (TableCellSidesProperty): the word
// after the side's, or none.
const char *noBorderWord(int sides, int side)
{
    static const char *const words[4] = {nullptr, "\\brdrnone", "\\brdrtbl", "\\brdrnil"};
    return words[(sides >> (16 + 2 * side)) & 3];
}

// A cell's borders and paddings, side by side: each as the cell shows it,
// or as the file said none (TableCellSidesProperty).
void cellSides(const QTextTableFormat &tf, const QTextTableCellFormat &cf, const ColorIndex &color, QByteArray &w)
{
    const int given = cf.intProperty(TableCellSidesProperty);
    for (int k = 0; k < 4; ++k) {
        const Side &s = sides[k];
        const Border b = side(tf, cf, s.width, s.style, s.brush);
        if (b.width <= 0 || b.style == QTextFrameFormat::BorderStyle_None) {
            if (const char *none = noBorderWord(given, k))
                w += s.word + QByteArray(none);
            continue;
        }
        w += s.word;
        w += borderStyleWord(b.style);
        w += "\\brdrw" + QByteArray::number(qBound(1, twips(b.width), 255));
        if (colored(b.brush))
            w += "\\brdrcf" + QByteArray::number(color(b.brush.color()));
    }
    for (int k = 0; k < 4; ++k) {
        const Padding &p = paddings[k];
        // Above and below its text a cell without a padding of its own
        // shows the table's, which \trgaph does not say; none there is
        // what a reader takes where nothing is written. A side the file
        // gave (even as none) is written, with the unit it gave, or none.
        const bool vertical = k == 0 || k == 2;
        const int shown = twips(cf.hasProperty(p.property) ? cf.doubleProperty(p.property) : tf.cellPadding());
        const bool asGiven = (given >> (4 * k)) & 1;
        const int unit = ((given >> (4 * k + 1)) & 7) - 1;
        if (asGiven || (vertical ? shown != 0 : cf.hasProperty(p.property)))
            w += p.word + QByteArray::number(shown) + (unit < 0 && !asGiven ? QByteArray(p.unit) : QByteArray());
        if (unit >= 0)
            w += QByteArray(p.unit).chopped(1) + QByteArray::number(unit);
    }
}

} // namespace

QVector<int> tableColumnEdges(const QTextTable *t, int widthTwips)
{
    const QTextTableFormat tf = t->format();
    const int columns = t->columns();
    const QList<QTextLength> constraints = tf.columnWidthConstraints();
    // Percentages add up before they are rounded, so the edges of a grid
    // read as shares come back where they were.
    QVector<double> widths(columns, 0);
    double fixed = 0;
    int open = 0;
    for (int c = 0; c < columns; ++c) {
        const QTextLength l = c < constraints.size() ? constraints[c] : QTextLength();
        if (l.type() == QTextLength::FixedLength)
            widths[c] = l.rawValue() * TwipsPerUnit;
        else if (l.type() == QTextLength::PercentageLength)
            widths[c] = widthTwips * l.rawValue() / 100.0;
        if (widths[c] > 0)
            fixed += widths[c];
        else
            ++open;
    }
    const double share = open > 0 ? qMax(360.0, (widthTwips - fixed) / open) : 0;
    const int gap = twips(tf.cellPadding());
    QVector<int> edges(columns + 1, 0);
    edges[0] = twips(tf.leftMargin()) - gap;
    double at = edges[0];
    // A reader takes edges closer than the grid's tolerance as one (writers
    // round each row's on their own): a narrower column would be lost.
    const double narrowest = TableGrid::Tolerance + 1;
    for (int c = 0; c < columns; ++c) {
        at += qMax(widths[c] > 0 ? widths[c] : share, narrowest);
        edges[c + 1] = qMax(edges[c] + 1, int(qRound64(at)));
    }
    // A table wider than a row may be (its columns' shares of the page add
    // up to more) is narrowed to fit: past the farthest edge a reader takes,
    // its last columns would run into one, and lose their cells.
    if (edges[columns] > TableGrid::MaxEdge && edges[0] < TableGrid::MaxEdge - columns * narrowest) {
        // Room for each column's least width on top of its share: the last
        // edge stays at or before the farthest.
        const double scale = (TableGrid::MaxEdge - edges[0] - columns * narrowest) / (edges[columns] - edges[0]);
        const QVector<int> wide = edges;
        at = edges[0];
        for (int c = 0; c < columns; ++c) {
            at += qMax(narrowest, (wide[c + 1] - wide[c]) * scale);
            edges[c + 1] = qMin(TableGrid::MaxEdge, qMax(edges[c] + 1, int(qRound64(at))));
        }
    }
    return edges;
}

QVector<WrittenCell> tableRowCells(const QTextTable *t, int r, QVector<bool> &cellEdges)
{
    const int columns = t->columns();
    QVector<WrittenCell> out;
    out.reserve(columns);
    for (int c = 0; c < columns;) {
        const QTextTableCell cell = t->cellAt(r, c);
        const int column = cell.column();
        const int span = cell.columnSpan();
        const int end = column == c ? qMin(columns, c + span) : c + 1;
        bool wide = end > c + 1;
        if (wide && cellEdges.isEmpty()) {
            cellEdges = QVector<bool>(columns + 1, false);
            for (int row = 0; row < t->rows(); ++row)
                for (int k = 0; k < columns; ++k)
                    if (t->cellAt(row, k).column() == k)
                        cellEdges[k] = true;
        }
        for (int e = c + 1; wide && e < end; ++e)
            wide = cellEdges.value(e);
        out.append({c, wide ? end : c + 1, cell, column, span});
        c = wide ? end : c + 1;
    }
    return out;
}

QByteArray tableRowDefinition(const QTextTable *t, int r, const QVector<int> &edges, const QVector<WrittenCell> &cells,
                              const ColorIndex &color)
{
    const QTextTableFormat tf = t->format();
    QByteArray w = "\\trowd\\trgaph" + QByteArray::number(twips(tf.cellPadding())) + "\\trleft"
        + QByteArray::number(edges[0]);
    const Qt::Alignment a = tf.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
        w += "\\trqc";
    else if (a & (Qt::AlignRight | Qt::AlignTrailing))
        w += "\\trqr";
    if (r < tf.headerRowCount())
        w += "\\trhdr";
    const int spacing = twips(tf.cellSpacing());
    if (spacing > 0 && !tf.borderCollapse()) {
        const QByteArray n = QByteArray::number(qMin(spacing, 1440));
        w += "\\trspdl" + n + "\\trspdt" + n + "\\trspdb" + n + "\\trspdr" + n
            + "\\trspdfl3\\trspdft3\\trspdfb3\\trspdfr3";
    }
    w += rowWords(t, r, cells, color);
    const QVector<bool> automatic = autoColumns(t);
    for (const WrittenCell &written : cells) {
        const int c = written.first;
        const QTextTableCell &cell = written.cell;
        if (cell.rowSpan() > 1)
            w += cell.row() == r ? "\\clvmgf" : "\\clvmrg";
        if (written.columnSpan > 1 && written.end == c + 1)
            w += written.column == c ? "\\clmgf" : "\\clmrg";
        const QTextTableCellFormat cf = cell.format().toTableCellFormat();
        if (cf.verticalAlignment() == QTextCharFormat::AlignMiddle)
            w += "\\clvertalc";
        else if (cf.verticalAlignment() == QTextCharFormat::AlignBottom)
            w += "\\clvertalb";
        cellSides(tf, cf, color, w);
        if (cf.background().style() != Qt::NoBrush)
            w += "\\clcbpat" + QByteArray::number(color(cf.background().color()));
        w += cellWords(t, r, written, color);
        // The \cellx of a column of automatic width is only where it is
        // laid out now: the cell says so (a cell over several columns, where
        // one of them is), after its own words (the last \clftsWidth is the
        // one readers take; a width the cell was read with is not its now).
        if (std::any_of(automatic.begin() + c, automatic.begin() + written.end, [](bool a) { return a; }))
            w += "\\clftsWidth1";
        w += "\\cellx" + QByteArray::number(edges[written.end]);
        w += "\r\n";   // one cell definition a line; readers skip line ends
    }
    return w;
}

void tableColors(const QTextTable *t, const ColorIndex &color)
{
    const QTextTableFormat tf = t->format();
    for (int r = 0; r < t->rows(); ++r) {
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCellFormat cf = t->cellAt(r, c).format().toTableCellFormat();
            for (const Side &s : sides) {
                const Border b = side(tf, cf, s.width, s.style, s.brush);
                if (b.width > 0 && b.style != QTextFrameFormat::BorderStyle_None && colored(b.brush))
                    color(b.brush.color());
            }
            if (cf.background().style() != Qt::NoBrush)
                color(cf.background().color());
            keptWords(cf.property(TableRowWordsProperty).toByteArray(), color);
            keptWords(cf.property(TableCellWordsProperty).toByteArray(), color);
        }
    }
}

} // namespace rtf
