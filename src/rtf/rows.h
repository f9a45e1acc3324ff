// The rows of tables as the reader meets them: the words that define a row
// (\trowd, \cellx, and the cells' merges, borders, paddings, shading and
// widths), which go into the builder's row definition, with the words of the
// row and its cells that the table does not show, kept as read (the row's
// padding, preferred widths, own borders, table look ..., the cells'
// preferred widths, text flow ...; TableRowWordsProperty), and the look ahead
// for a definition that comes after its row's cells (Word writes a nested
// row's in a {\*\nesttableprops} after its cells, and some writers a
// top-level row's after them too).
//
// Owns: whether the words are read inside \nesttableprops, whether the
// table's rows define themselves after their cells, and what the last look
// ahead of each level found. Promises: a look ahead leaves the reader's
// place in the input where it is, and a look from inside a stretch read
// before reads nothing again (a long table costs linear time).
#pragma once

#include "rtf/builder.h"
#include "rtf/controlwords.h"
#include "rtf/props.h"

#include <QByteArrayView>

#include <optional>

namespace rtf {

class ColorTable;

// Whether `w` is a word of a row's definition: the table's words (but
// \nestrow, which ends a nested row) and the table style (\ts).
bool definesRow(const ControlWord &w);

class RowReader {
public:
    RowReader(DocumentBuilder &builder, const ColorTable &colors, QByteArrayView input)
        : m_builder(builder), m_colors(colors), m_input(input)
    {
    }

    // A word that defines a row (Group::Table, but \nestrow). False where it
    // is a \brdr word of the paragraph's border (`para`'s side named last).
    bool word(const ControlWord &w, int value, ParaProps &para);
    bool inNestProps() const { return m_inNestProps; }
    void setInNestProps(bool on) { m_inNestProps = on; }
    // A top-level row ended (\row).
    void rowEnded();

    // Before a row at table `depth` starts, the reader at `at` in the input:
    // where its definition may come after its cells (none has come since the
    // last row and the table's last row defined itself late, or the table
    // starts), reads ahead for it.
    void lookAheadIfDue(int depth, qsizetype at, ParaProps &para);
    // Reads ahead to the \nestrow that ends the row of the nested table at
    // `depth` for its definition there, and makes it the nested row
    // definition. False where there is none, or where it has fewer cells
    // than the row.
    bool lookAheadNested(int depth, qsizetype at, ParaProps &para);

private:
    bool lookAhead(qsizetype from, ParaProps &para);
    void keep(QByteArray &to, const ControlWord &w, int value) const;
    void cellWord(const ControlWord &w, int value, RowDef &def);
    bool borderWord(const ControlWord &w, int value, RowDef &def, ParaProps &para);
    static void settleSides(CellDef &cell);

    DocumentBuilder &m_builder;
    const ColorTable &m_colors;
    QByteArrayView m_input;
    bool m_inNestProps = false;      // inside \nesttableprops
    // Rows that define themselves after their cells: a top-level \trowd has
    // come since the last \row; one came inside the row being read, and
    // inside the row before it.
    bool m_rowDefinedSinceRow = false;
    bool m_rowDefinedLate = false;
    bool m_lastRowDefinedLate = false;
    // The last look ahead: from where to where (its \row or the end) it
    // read, where the definition it found starts (-1 none) and that
    // definition; a look from inside that stretch reads nothing again.
    struct LookAhead {
        qsizetype from = -1, to = -1, trowdAt = -1;
        RowDef def;
        // A look from `at` inside the stretch read last: its answer (the
        // definition found, if it comes after `at`) without reading again.
        std::optional<bool> recall(qsizetype at, RowDef &out) const
        {
            if (at < from || at >= to)
                return std::nullopt;
            if (trowdAt < at)
                return false;
            out = def;
            return true;
        }
        // The end of a look from `at` that read to `end` and found the
        // definition `out` at `found` (-1 none) for a row of `cells`: one
        // with fewer cells than the row has is no layout of it (LibreOffice
        // keeps every cell). Kept for the next look; `out` back to `kept`
        // where there is none.
        bool settle(qsizetype at, qsizetype end, qsizetype found, int cells, RowDef &out, const RowDef &kept)
        {
            if (found >= 0 && cells > out.cellx.size())
                found = -1;
            *this = {at, end, found, out};
            if (found < 0)
                out = kept;
            return found >= 0;
        }
    };
    LookAhead m_ahead;
    // The same for the rows of nested tables, per level of nesting (to that
    // level's \nestrow).
    LookAhead m_nestAhead[MaxTableDepth + 1];
};

} // namespace rtf
