// The paragraph properties, one row each, from RTF to Qt and back: what a
// paragraph's ParaProps shows in its QTextBlockFormat (the reader), the
// words a block is written with (the writer), and what a paragraph style's
// format gives of the property, with the words that take it back where a
// paragraph under such a style has it not.
//
// The rows are in the order the writer writes their words; the words that
// take back what the styles give follow all of them, in the rows' order.
// Adding a property: its field in RTF_PARA_PROPS (props.h), its word in the
// word table (controlwords.cpp) and the reader's paragraphWord, and a row
// here.
#pragma once

#include "rtf/controlwords.h"
#include "rtf/props.h"

#include <QByteArray>
#include <QColor>
#include <QTextBlockFormat>

namespace rtf {

class ColorTable;
class StyleSheet;
struct ListItem;

// What the reader lends the rows to show a paragraph.
struct BlockContext {
    const ColorTable &colors;
    const StyleSheet &styles;
    const ListItem *item;   // the paragraph's list level, where it is a list item
    unsigned stylesFlow;    // what the styles give of a paragraph's flow (paraflow.h)
};

// A block as the writer sees it.
struct ParaBlock {
    const QTextBlockFormat &f;
    bool item;           // it is a list item
    bool levelIndents;   // an item whose indents are its level's: it names none
    qreal left, first;   // where its lines start, and its first line (an item's own)
};

// What the writer lends the rows to write a block.
class ParaWordsContext {
public:
    virtual bool hasParaStyle(int number) const = 0;
    virtual int colorIndex(const QColor &c) = 0;
    // What the styles of the sheet give of row `row` of ParaProperties, any
    // of them (its given(), or-ed).
    virtual unsigned paraStyleGives(int row) const = 0;

protected:
    ~ParaWordsContext() = default;
};

struct ParaProperty {
    const char *name;
    void (*show)(const ParaProps &p, QTextBlockFormat &f, const BlockContext &c);
    // The words of the property, `given` what the styles give of it.
    void (*write)(const ParaBlock &b, ParaWordsContext &c, unsigned given, QByteArray &w);
    // Bits of what a paragraph style's format gives of the property, 0
    // none; null where what the styles give changes none of its words.
    unsigned (*given)(const QTextBlockFormat &style);
    // The words that take back what the styles give (`given`, their bits
    // together) where the block has it not.
    void (*takeBack)(const ParaBlock &b, const ParaWordsContext &c, unsigned given, QByteArray &w);
};

// The words of a paragraph Qt does not show (its revision's number, Cocoa's
// natural alignment and direction, the tightening of its letters, its list
// tab, contextual spacing, no line numbers, page splitting, the cell's grid):
// kept as read, one of each, and written back after the paragraph's own
// words (the row "kept words"). A style keeps its own in the style sheet.
inline bool isKeptParaWord(W id) { return id >= W::pararsid && id <= W::snaptogridincell; }

// \ql, \qr, \qc or \qj: one but \ql undoes Cocoa's natural alignment
// (\qnatural, kept: left in text that runs left to right) given before it.
void alignWord(ParaProps &p, int align);

// `words` with the word `w` (its parameter `value` where it takes one) in
// place of those words of them that `replaces` says it replaces.
void replaceWord(QByteArray &words, const ControlWord &w, int value, bool (*replaces)(W had, W given));

// The words that describe the border side named last, for a paragraph or a cell.
bool borderWord(W id);
// A word of the paragraph's border side named last (\brdrt ... or \box).
// The words of its style are kept as read ("\brdrs\brdrwavy"): a save
// writes them while the side has the style they give, so that the kinds of
// line Qt does not draw (hairline, shadowed, wavy ...) stay.
void paraBorderWord(ParaProps &p, const ControlWord &w, int value);

// A tab stop (\tx) or a bar tab (\tb) at `value` twips, of the kind and
// with the leader the words before it gave (a stop at a place of one
// replaces it). Qt shows neither a leader nor a bar tab: they are kept as
// their words ("\tldot\tx720\tb5040", ParagraphTabLeadersProperty), and a
// save writes a stop's leader before it where the block still has it, and
// the bar tabs after the stops.
// A tab stop added to `tabs`, which are in the order of their places: one
// place, one stop (a paragraph restates its style's), and no more than
// MaxTabStops (false where it had no room).
bool addTabStop(QList<QTextOption::Tab> &tabs, const QTextOption::Tab &tab);
void addTab(ParaProps &p, W word, int value);

extern const ParaProperty ParaProperties[];
extern const int ParaPropertyCount;

// A paragraph's Qt format, every row's part of it.
QTextBlockFormat showPara(const ParaProps &p, const BlockContext &c);
// A block's words; after them, where `styles` (the sheet has styles), the
// words that take back what the styles give and it has not.
QByteArray paraWords(const ParaBlock &b, ParaWordsContext &c, bool styles);
// Gives the colours a block's words name to the writer's table
// (colorIndex), in the order the words name them: the shading and border's
// row is the one whose words name colours (a row that comes to name some
// is written here too).
void paraColours(const QTextBlockFormat &f, ParaWordsContext &c);

} // namespace rtf
