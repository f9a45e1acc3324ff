#include "rtf/rows.h"
#include "rtf/colortable.h"
#include "rtf/kept.h"
#include "rtf/lookahead.h"
#include "rtf/paraborders.h"
#include "rtf/tablegrid.h"
#include "rtf/tokenizer.h"

#include <climits>
#include <vector>

namespace rtf {

namespace {

// Kept words of a row or a cell past this many bytes are dropped: no file
// of a writer's has a tenth of it.
constexpr qsizetype MaxKeptWords = 4096;

} // namespace

bool definesRow(const ControlWord &w)
{
    return (w.group == Group::Table && w.id != W::nestrow) || w.id == W::ts;
}

// `w` with its parameter at the end of `to`: a colour as itself
// (keptColourParam), the row's index words without one (the save gives them).
void RowReader::keep(QByteArray &to, const ControlWord &w, int value) const
{
    if (to.size() >= MaxKeptWords)
        return;
    to += '\\';
    to += w.name;
    if (w.kind != Kind::Value || (w.id == W::trkept && w.datum != 0))
        return;
    if (w.names == Names::Colour) {
        const QColor c = m_colors.at(value);
        value = c.isValid() ? keptColourParam(c.rgb()) : 0;
    }
    to += QByteArray::number(value);
}

// How the cell's sides were given (TableCellSidesProperty), but for the
// paddings a save writes from the cell's look anyway (a padding shown with
// \clpadfN3 or no unit; above and below only one not 0).
void RowReader::settleSides(CellDef &cell)
{
    for (int side = 0; side < 4; ++side) {
        const int bits = (cell.sides >> (4 * side)) & 0xf;
        const int unit = (bits >> 1) - 1;
        const bool shown = (bits & 1) && (side == 1 || side == 3 || cell.padding[side] != 0);
        if (shown && (unit == 3 || unit < 0))
            cell.sides &= ~(0xf << (4 * side));
    }
}

bool RowReader::word(const ControlWord &w, int value, ParaProps &para)
{
    RowDef &def = m_builder.rowDefinition(m_inNestProps);
    switch (w.id) {
    case W::trkept:
        if (w.datum == 3)
            def.lastRow = true;   // the table's, written on its last row
        else
            keep(def.words, w, value);
        return true;
    case W::ts: keep(def.words, w, value); return true;
    case W::trowd:
        if (!m_inNestProps) {
            m_rowDefinedSinceRow = true;
            m_rowDefinedLate |= m_builder.rowIsOpen();
        }
        m_builder.defineRow(m_inNestProps);
        return true;
    case W::trleft: def.left = qBound(-31680, value, 31680); return true;
    case W::trgaph: def.gap = qBound(0, value, 1440); return true;
    case W::trspd:
        if (w.datum == 0)
            def.spacing = qBound(0, value, 1440);
        return true;
    case W::trspdf:
        if (w.datum == 0)
            def.spacingInTwips = value == 3;
        return true;
    case W::trql: case W::trqc: case W::trqr: def.align = uchar(w.datum); return true;
    case W::trhdr: def.header = true; return true;
    case W::clbrdrt: case W::clbrdrl: case W::clbrdrb: case W::clbrdrr:
    case W::trbrdrt: case W::trbrdrl: case W::trbrdrb: case W::trbrdrr: case W::trbrdrh: case W::trbrdrv:
    case W::brdrw: case W::brdrcf: case W::brdrs: case W::brdrth: case W::brdrdb: case W::brdrdot:
    case W::brdrdash: case W::brdrnone: case W::brsp:
        return borderWord(w, value, def, para);
    default:
        cellWord(w, value, def);
        return true;
    }
}

// A word of the cell the next \cellx ends: its merge, look and kept words, or
// that \cellx.
void RowReader::cellWord(const ControlWord &w, int value, RowDef &def)
{
    CellDef &cell = def.pending;
    switch (w.id) {
    case W::clkept: keep(cell.words, w, value); return;
    case W::clmgf: case W::clmrg: case W::clvmgf: case W::clvmrg: def.pendingMerge |= w.datum; return;
    case W::cellx:
        if (def.cellx.size() < MaxColumns) {
            settleSides(cell);
            def.cellx.append(qBound(-31680, value, TableGrid::MaxEdge));
            def.merge.append(def.pendingMerge);
            def.cells.append(cell);
        }
        def.pendingMerge = 0;
        cell = CellDef();
        def.side = -1;
        return;
    case W::clcbpat: cell.shading = m_colors.at(value); return;
    case W::clpadt: case W::clpadl: case W::clpadb: case W::clpadr:
        cell.padding[w.datum] = qBound(0, value, 1440);
        cell.sides |= 1 << (4 * w.datum);
        return;
    case W::clpadf:
        cell.sides = (cell.sides & ~(0xe << (4 * w.datum))) | (qBound(0, value, 6) + 1) << (4 * w.datum + 1);
        return;
    case W::clvertalt: case W::clvertalc: case W::clvertalb: cell.valign = uchar(w.datum); return;
    case W::clftsWidth:
        // No preferred width or the automatic one: the \cellx that follows
        // is where the file's writer laid the cell out, no width it asks for.
        if (value <= 1)
            def.pendingMerge |= TableGrid::AutoWidth;
        else
            def.pendingMerge &= ~TableGrid::AutoWidth;
        if (value > 1)
            keep(cell.words, w, value);   // kept as read, with its \clwWidth (the save writes \clftsWidth1)
        return;
    default: return;
    }
}

// A side of a cell (\clbrdrt ...) or of the row (\trbrdrt ..., kept as
// read) and the words of its border. False where it is a \brdr word of
// the paragraph's border.
bool RowReader::borderWord(const ControlWord &w, int value, RowDef &def, ParaProps &para)
{
    switch (w.id) {
    case W::clbrdrt: case W::clbrdrl: case W::clbrdrb: case W::clbrdrr:
        def.side = w.datum;
        para.borderSide = -1;
        def.pending.borders[def.side].width = 0;   // given; its width may follow
        def.pending.sides &= ~(3 << (16 + 2 * def.side));
        return true;
    case W::trbrdrt: case W::trbrdrl: case W::trbrdrb: case W::trbrdrr: case W::trbrdrh: case W::trbrdrv:
        def.side = w.datum;
        para.borderSide = -1;
        keep(def.words, w, value);   // the row's own border, with the words that follow
        return true;
    default: break;
    }
    if (def.side < 0 && para.borderSide >= 0)
        return false;   // the paragraph's border
    if (def.side >= 4)
        keep(def.words, w, value);
    if (def.side < 0 || def.side >= 4 || w.id == W::brsp)
        return true;
    CellDef::Border &b = def.pending.borders[def.side];
    if (w.id != W::brdrw && w.id != W::brdrcf) {
        // No border, said one of three ways (the save says it the same), or
        // a style after it.
        const QByteArrayView name(w.name);
        const int how = w.id != W::brdrnone ? 0 : name == "brdrtbl" ? 2 : name == "brdrnil" ? 3 : 1;
        def.pending.sides = (def.pending.sides & ~(3 << (16 + 2 * def.side))) | how << (16 + 2 * def.side);
    }
    if (w.id == W::brdrw)
        b.width = qBound(0, value, 255);
    else if (w.id == W::brdrcf)
        b.color = m_colors.at(value);
    else
        b.style = w.datum == BorderStyleSmallDash ? int(QTextFrameFormat::BorderStyle_Dashed) : w.datum;
    return true;
}

void RowReader::rowEnded()
{
    m_lastRowDefinedLate = m_rowDefinedLate;
    m_rowDefinedLate = false;
    m_rowDefinedSinceRow = false;
}

void RowReader::lookAheadIfDue(int depth, qsizetype at, ParaProps &para)
{
    if (depth >= 1 && !m_rowDefinedSinceRow
        && (m_builder.inTable() ? m_builder.startsRow() && m_lastRowDefinedLate : true))
        lookAhead(at, para);
}

// Reads ahead to the row's \row for a definition of the row (its last
// \trowd there, outside destinations) and makes it the row definition; the
// reader's place in the input does not move. False where there is none.
bool RowReader::lookAhead(qsizetype from, ParaProps &para)
{
    RowDef &def = m_builder.rowDefinition(false);
    if (const std::optional<bool> known = m_ahead.recall(from, def))
        return *known;
    Tokenizer ahead(m_input.sliced(from));
    const RowDef kept = def;
    qsizetype trowdAt = -1;
    int cells = 0;
    int depth = 0;
    int skipDepth = INT_MIN;   // inside a destination group: its depth
    for (Token t = ahead.next(); t.kind != Token::End; t = ahead.next()) {
        if (t.kind == Token::Open) {
            ++depth;
            bool nestProps = false;
            // A destination is no part of the row.
            if (skipDepth == INT_MIN && opensDestination(ahead, nestProps))
                skipDepth = depth;
            continue;
        }
        if (t.kind == Token::Close) {
            if (skipDepth == depth)
                skipDepth = INT_MIN;
            --depth;   // below 0 where the row goes on after the group it started in
            continue;
        }
        if (t.kind != Token::Word || skipDepth != INT_MIN)
            continue;
        const ControlWord &w = lookup(t);
        if (w.id == W::row)
            break;
        if (w.id == W::cell)
            ++cells;
        if (w.id == W::trowd) {
            def.clear();
            trowdAt = from + t.offset;
        } else if (trowdAt >= 0 && definesRow(w)) {
            word(w, w.value(t.hasParam, t.param), para);
        }
    }
    return m_ahead.settle(from, from + ahead.position(), trowdAt, cells, def, kept);
}

namespace {

// The groups open in a look ahead for a nested row, and the table level of
// the paragraphs in each (as \pard, \intbl and \itap set it); inside a
// destination, its depth; inside a \nesttableprops of the row's level, its.
class NestLevels {
public:
    NestLevels(const ParaProps &para, int rowDepth) : m_levels{{para.itap, para.inTable}}, m_rowDepth(rowDepth) {}

    // The table level where the words are now.
    int now() const
    {
        const Level &l = m_levels.back();
        return qMin(MaxTableDepth, l.itap > 0 ? l.itap : (l.inTable && l.itap < 0 ? 1 : 0));
    }
    bool skipping() const { return m_skipDepth != INT_MIN; }
    bool inRowProps() const { return m_propsDepth != INT_MIN; }

    void open(const Tokenizer &ahead)
    {
        m_levels.push_back(m_levels.back());
        const int depth = int(m_levels.size());
        bool props = false;
        if (m_skipDepth == INT_MIN && m_propsDepth == INT_MIN && opensDestination(ahead, props)) {
            if (!props)
                m_skipDepth = depth;
            else if (now() == m_rowDepth)
                m_propsDepth = depth;
        }
    }
    void close()
    {
        if (m_skipDepth == int(m_levels.size()))
            m_skipDepth = INT_MIN;
        if (m_propsDepth == int(m_levels.size()))
            m_propsDepth = INT_MIN;
        if (m_levels.size() > 1)
            m_levels.pop_back();
    }
    // A word that sets the paragraph's table level: true, done with.
    bool levelWord(const ControlWord &w, const Token &t)
    {
        switch (w.id) {
        case W::pard: m_levels.back() = {-1, false}; return true;
        case W::intbl: m_levels.back().inTable = true; return true;
        case W::itap: m_levels.back().itap = qBound(0, w.value(t.hasParam, t.param), 1000); return true;
        default: return false;
        }
    }

private:
    struct Level {
        int itap;
        bool inTable;
    };
    std::vector<Level> m_levels;
    int m_rowDepth;
    int m_skipDepth = INT_MIN, m_propsDepth = INT_MIN;
};

} // namespace

// Reads ahead to the \nestrow that ends the row of the nested table at
// `depth` (the first one at that level of \itap) for the row's definition
// there (its last \trowd in a {\*\nesttableprops} at that level) and makes
// it the nested row definition; the reader's place does not move. False
// where there is none, or where it has fewer cells than the row.
bool RowReader::lookAheadNested(int depth, qsizetype from, ParaProps &para)
{
    RowDef &def = m_builder.rowDefinition(true);
    LookAhead &last = m_nestAhead[depth];
    if (const std::optional<bool> known = last.recall(from, def))
        return *known;
    Tokenizer ahead(m_input.sliced(from));
    const RowDef kept = def;
    const bool inNestProps = m_inNestProps;
    qsizetype trowdAt = -1;
    int cells = 0;
    NestLevels levels(para, depth);
    for (Token t = ahead.next(); t.kind != Token::End; t = ahead.next()) {
        if (t.kind == Token::Open) {
            levels.open(ahead);
            continue;
        }
        if (t.kind == Token::Close) {
            levels.close();
            continue;
        }
        if (t.kind != Token::Word || levels.skipping())
            continue;
        const ControlWord &w = lookup(t);
        if (w.id == W::row || (w.id == W::nestrow && levels.now() <= depth))
            break;   // the table around it ends, or the row does
        if (w.id == W::nestrow || levels.levelWord(w, t))
            continue;
        if (w.id == W::nestcell) {
            cells += levels.now() == depth;
            continue;
        }
        if (!levels.inRowProps() || !definesRow(w))
            continue;
        m_inNestProps = true;
        if (w.id == W::trowd) {
            def.clear();
            trowdAt = from + t.offset;
        } else if (trowdAt >= 0) {
            word(w, w.value(t.hasParam, t.param), para);
        }
    }
    m_inNestProps = inNestProps;
    return last.settle(from, from + ahead.position(), trowdAt, cells, def, kept);
}

} // namespace rtf
