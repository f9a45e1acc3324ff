// The document builder: the one writer of the document while it is read.
// It takes runs of text with their character formats, paragraph ends with
// their block formats and lists, table cells and rows, pictures and page
// breaks, in the order they come, and appends them through one QTextCursor
// inside a single edit block (so the layout hears of the change once).
//
// A paragraph's block is made when the paragraph ends, with the format it
// ends with, and its runs go in after it: RTF may give a paragraph's
// properties anywhere in it, and changing a block's format afterwards costs
// a lookup and a format change per paragraph. What needs the cursor where
// the text is (tables, pictures, page breaks) makes the block at once, with
// the format of the last paragraph, the likeliest one for it.
#pragma once

#include <QPointer>
#include <QString>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextFrameFormat>
#include <QTextImageFormat>
#include <QTextListFormat>
#include <QVector>

#include <functional>
#include <optional>
#include <vector>

#include "rtf/tablegrid.h"

#include <QPointer>
#include <QVarLengthArray>

class QImage;
class QTextDocument;
class QTextList;
class QTextTable;

namespace rtf {

// Qt shapes every run of a paragraph on its own when it lays the paragraph
// out, in one go: three million runs in one paragraph took seconds to read
// and seconds more to show. Past this many runs a paragraph's text goes on
// in the format of its last run.
constexpr int MaxRunsPerParagraph = 65536;
// Qt lays a nested table out again for every table around it, so the time
// to show a cell grows exponentially with the level of nesting; deeper
// tables go on in the deepest one allowed. Five levels is as deep as any
// document we have seen goes.
constexpr int MaxTableDepth = 5;
constexpr int MaxColumns = 64;
constexpr int MaxCellsAhead = 1 << 24;   // cells a table is made with at most before its rows are read

// How a paragraph ends: its block format and, for a list item, its list.
struct Paragraph {
    QTextBlockFormat format;
    // The format in effect where the paragraph ends: its mark's, which sets
    // an empty paragraph's height.
    QTextCharFormat mark;
    std::optional<QTextListFormat> list;   // a list item's list; none for other paragraphs
    // Items with the same `listId` join one QTextList per `level` while they
    // follow each other; any other paragraph ends those lists.
    int listId = 0;
    int level = 0;
    bool restart = false;   // the item starts a QTextList of its own
};

// The width of a border the file gives without \brdrw (twips): 0.75 pt, as
// LibreOffice reads it.
constexpr int DefaultBorderTwips = 15;

// A cell's look as its row definition gives it (before its \cellx).
struct CellDef {
    struct Border {
        int width = -1;   // twips, -1 none given
        int style = QTextFrameFormat::BorderStyle_Solid;
        QColor color;
    };
    QColor shading;               // \clcbpat
    int padding[4] = {-1, -1, -1, -1};   // top, left, bottom, right (twips), -1 none
    Border borders[4];            // the same sides
    unsigned char valign = 0;     // QTextCharFormat::VerticalAlignment, 0 none given
    int sides = 0;                // how each side was given (TableCellSidesProperty)
    QByteArray words;             // its words the look does not show (TableCellWordsProperty)
};

// A table row as \trowd ... \cellx defines it.
struct RowDef {
    QVector<int> cellx;                 // right edges, twips
    QVector<unsigned char> merge;       // per cell: TableGrid::Flag (merge words, automatic width)
    QVector<CellDef> cells;             // per cell
    unsigned char pendingMerge = 0;     // the flags given for the next \cellx
    CellDef pending;                    // the look given for the next \cellx
    int side = -1;                      // the side the border words go to, -1 none
    int left = 0;                       // \trleft
    int gap = -1;                       // \trgaph, -1 none given
    int spacing = 0;                    // \trspdl, twips
    bool spacingInTwips = false;        // \trspdfl3 (other units mean none)
    unsigned char align = 0;            // 0 left, 1 centre, 2 right
    bool header = false;                // \trhdr
    QByteArray words;                   // its words the table does not show (TableRowWordsProperty)
    bool lastRow = false;               // \lastrow
    void clear() { *this = RowDef(); }
};

class DocumentBuilder {
public:
    explicit DocumentBuilder(QTextDocument &doc);

    void begin();         // opens the edit block
    void end();           // closes it
    void closeTables();   // closes the tables still open

    // ---- runs
    // The text of the run being gathered; append to it freely.
    QString &text() { return m_text; }
    // The gathered text goes in as a run of `format` (or waits with its paragraph).
    void endRun(const QTextCharFormat &format);
    int runs() const { return m_runs; }   // runs the paragraph has so far
    // How many runs, objects, pictures and paragraph, cell and row ends
    // have come so far: whether anything came between two moments.
    quint64 added() const { return m_added; }

    // ---- where content goes
    // Whether a table is open (the cursor is in one of its cells).
    bool inTable() const { return !m_tables.empty(); }
    // Whether a row of the top-level table is open, and whether content
    // placed now would start the table's next row.
    bool rowIsOpen() const { return !m_tables.empty() && m_tables.front().rowOpen; }
    bool startsRow() const { return !m_tables.empty() && !m_tables.front().rowOpen; }
    // The tables open, and whether content at table depth `depth` (2 or
    // more) would start a row of the nested table there (or the table).
    int tables() const { return int(m_tables.size()); }
    bool startsNestedRow(int depth) const
    {
        return int(m_tables.size()) < depth || !m_tables[depth - 1].rowOpen;
    }
    // The nested row definition holds the definition of the nested row
    // about to start (found ahead of its cells): a nested table starting
    // with it takes its columns from its rows' cell edges.
    void setNestedRowAhead(bool found) { m_nestAhead = found; }
    // How many rows of a table that is not nested, the one starting
    // included, the reader sees ahead (at most `most`): the table is made
    // with that many rows at once.
    void setRowsAhead(std::function<int(int most)> count) { m_rowsAhead = std::move(count); }
    // A row has been defined (\trowd) and not yet ended.
    bool rowPending() const { return m_rowPending; }
    // Whether the cursor stands where content at table depth `depth` goes.
    bool isPlaced(int depth) const;
    // Makes it stand there: closes deeper tables, opens missing ones, opens
    // the row and moves to the cell. `runFormat` is the format of the text
    // gathered so far, `blockChars` that of a block made on the way.
    void place(int depth, const QTextCharFormat &runFormat, const QTextCharFormat &blockChars);

    // ---- paragraphs
    bool blockHasText() const;
    // The paragraph being ended is the empty one after the last paragraph mark.
    bool isTrailingEmptyBlock() const;
    // Gives the current paragraph its format and list.
    void endParagraph(const Paragraph &p);
    // Starts the next paragraph; `chars` is the format of its mark.
    void startParagraph(const QTextCharFormat &chars);
    // Grows with everything that goes into the document (the text gathered
    // included): what a group added, as the difference at its ends.
    qsizetype contentMark() const { return m_doc.characterCount() + qsizetype(m_pendingRuns.size()) + m_text.size(); }
    // The block of the paragraph that ended last (invalid before the first).
    QTextBlock lastEndedBlock() const { return m_lastEnded; }
    // The blocks from `first` to `last`: their text, joined by line ends;
    // and each of them given a block property (a text box's, when its
    // shape closes).
    static QString blocksText(const QTextBlock &first, const QTextBlock &last);
    static void setBlocksProperty(const QTextBlock &first, const QTextBlock &last, int property, const QVariant &value);
    // The next paragraph starts a page.
    void breakPageBeforeNext() { m_pageBreakNext = true; }
    // A page break in a paragraph with no text yet: the page starts with
    // this paragraph where text follows the break in it, else with the
    // next one (the mark stays with the break, on the page before).
    void breakPageInEmpty()
    {
        m_pageBreakNext = true;
        m_pageBreakIfText = true;
    }
    // A break waits from a paragraph before (no text came since): the
    // paragraph being read starts that page, whether text comes or not.
    void breakPageHere() { m_pageBreakHere = true; }
    bool pageBreakPending() const { return m_pageBreakNext; }
    // An object character of `format` (a note) as a run of its own.
    void insertObject(const QTextCharFormat &format);
    // An object that is one of the paragraph's runs (hidden text).
    void insertObjectRun(const QTextCharFormat &format)
    {
        insertObject(format);
        ++m_runs;
    }
    // Sets a property of the root frame's format, where `value` is not empty.
    void keep(int property, const QByteArray &value);
    void keep(int property, const QVariant &value);
    void setBlockPropertyWhereMissing(int property, const QVariant &value);   // on every block without it
    // Every block's format as `change` makes it, where it says it changed it.
    void changeBlockFormats(const std::function<bool(QTextBlockFormat &)> &change);
    // The marks of the last paragraphs of the document and of each cell,
    // which end with no \par, so with no link round them: no link.
    void unlinkLastMarks();
    // The width of the page's text, in twips: tables laid out for the page
    // take their share of the editor's width. A page set-up word after a
    // table sets the width for the whole document: the tables before take
    // their shares of the new width (a save writes them of it).
    void setTextWidth(int twips);
    // A picture as a run of its own; `format` gets the picture's resource name.
    void insertImage(const QImage &image, QTextImageFormat format);
    // Gives the picture just inserted a property, where nothing came after it.
    void setLastImageProperty(int property, const QVariant &value);

    // ---- tables
    // Row definitions: of the top-level row, or (nested) of a row inside a cell.
    RowDef &rowDefinition(bool nested) { return nested ? m_nestDef : m_rowDef; }
    // \trowd: a new definition; a top-level one makes the text after it a row's.
    void defineRow(bool nested);
    // The current cell's content is over (its paragraph ended): the next goes
    // to the next cell.
    void endCell();
    // The current cell of a top-level row has no room of its own in the grid
    // (it shares the cell before it) and nothing has been placed in it: an
    // empty such cell adds nothing to the cell it shares.
    bool cellIsEmptyAndShared() const;
    // \row or \nestrow: the row closes with its definition.
    void endRow(bool nested);

private:
    void endParagraphBlock(const Paragraph &p);
    struct ListRun {
        // Qt deletes a list whose blocks all go (a merge of cells can do that).
        QPointer<QTextList> list;
        int items = 0;
    };
    struct OpenTable {
        QTextTable *table = nullptr;
        int row = 0;               // current row
        int col = 0;               // cell the next content goes to
        int cursorCol = -1;        // cell the cursor is in, -1 none yet
        // QTextTable rebuilds its grid, in time linear in its cells, after
        // every change of shape; so rows are added in growing batches (the
        // spare ones go when the table closes) and the counts are kept here.
        int rows = 1;              // rows the QTextTable has
        int columns = 1;           // columns it has
        bool rowOpen = true;
        bool widthsSet = false;
        QVector<int> vmergeStart;  // per column: first row of a vertical merge in progress, -1 none
        QVector<int> vmergeEnd;    // per column: its last row so far
        struct Span { int row, col, rows, cols; };
        QVector<Span> spans;
        // A top-level table's columns come from its rows' cell edges: the
        // grid, and per row the grid column each cell starts at.
        bool gridded = false;
        TableGrid grid;
        RowDef first;              // a nested table's first row, as it ended
        int headerRows = 0;        // leading rows with \trhdr
        bool keptCellWords = false; // a cell has words kept as read
        bool marksLastRow = false;  // a row said \lastrow
        bool headerRun = true;     // no row without it yet
    };
    struct PendingRun {
        QString text;
        QTextCharFormat format;
    };

    void insertRun(const QTextCharFormat &format);
    void insertPendingRuns();
    void materialize();
    void insertGuessedBlock(const QTextCharFormat &chars);
    void applyBlockFormat(const QTextBlockFormat &format, const QTextCharFormat &mark);
    void applyMark(const QTextCharFormat &mark);
    void openTable();
    void appendColumns(OpenTable &t, int more);
    void closeTable();
    void removeSpareRows(OpenTable &t, int used);
    void openRow(OpenTable &t);
    void moveToCell(OpenTable &t, const QTextCharFormat &blockChars);
    void applyRow(OpenTable &t, const RowDef &def);
    void addGridRow(OpenTable &t, const RowDef &def);
    void applyCellFormats(OpenTable &t, const RowDef &def);
    void rowWordsOfNewColumns(OpenTable &t, int first, int count);
    void keptWordsOfOtherCells(OpenTable &t, int row, const QByteArray &words, const QVarLengthArray<bool, 64> &given);
    void applyTableFormat(OpenTable &t, const RowDef &first, bool nested);
    static void applySpacing(QTextTableFormat &tf, const RowDef &def);
    static void applyTableBorder(QTextTableFormat &tf, const RowDef &first);
    static void closeCellSides(QTextTable *table);
    QTextLength columnWidth(int twips, bool nested) const;
    int columnFor(const OpenTable &t, int cell) const;

    QTextDocument &m_doc;
    QTextCursor m_cursor;
    QTextBlock m_lastEnded;         // the block of the paragraph that ended last

    QString m_text;                 // the run being gathered
    int m_runs = 0;                 // runs given to the paragraph being read

    bool m_pending = false;         // the paragraph's block waits for its end
    QTextCharFormat m_pendingChars; // the waiting block's character format
    int m_imageEnd = -1;            // the position after the last picture inserted
    quint64 m_added = 0;            // see added()
    std::vector<PendingRun> m_pendingRuns;

    QTextBlockFormat m_guess;       // the format of the last paragraph outside lists
    bool m_guessValid = false;
    // What a block was made with before its paragraph ended, so that
    // endParagraph() can tell whether its format must change.
    QTextBlockFormat m_given;
    bool m_givenValid = false;
    bool m_pageBreakNext = false;
    bool m_pageBreakIfText = false;   // m_pageBreakNext skips the paragraph if it stays empty
    bool m_pageBreakHere = false;     // the paragraph being read starts a page

    QHash<int, ListRun> m_lists;    // level -> the run of items of list m_listsOf
    int m_listsOf = 0;

    std::vector<OpenTable> m_tables;
    RowDef m_rowDef;        // from \trowd in the body: the top-level row
    RowDef m_nestDef;       // from \trowd in \nesttableprops
    std::function<int(int)> m_rowsAhead;   // see setRowsAhead
    bool m_nestAhead = false;   // m_nestDef is the next nested row's, found ahead
    bool m_rowPending = false;
    int m_textWidth = 8640;
    std::vector<QPointer<QTextTable>> m_pageTables;   // the top-level tables, their widths shares of m_textWidth
    RowDef m_firstRow;      // the first row of the top-level table being read
};

} // namespace rtf
