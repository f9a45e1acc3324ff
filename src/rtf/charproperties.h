// The character properties, one row each, from RTF to Qt and back: what a
// run's CharProps shows in its QTextCharFormat (the reader), the words a
// QTextCharFormat is written with (the writer), and whether a style's format
// gives the property, with the words that take it back where a run under
// such a style has it not (a reader gives a run its styles' formats under
// the words the run says).
//
// The rows are in the order the writer writes their words. Adding a
// property: its field in RTF_CHAR_PROPS (props.h), its word in the word
// table (controlwords.cpp) and the reader's characterWord, and a row here.
#pragma once

#include "rtf/keptstyles.h"
#include "rtf/props.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QColor>
#include <QStringList>
#include <QTextCharFormat>

namespace rtf {

class ColorTable;
class FontTable;
class StyleSheet;

// What the reader lends the rows to show a run.
struct ShowContext {
    const FontTable &fonts;
    const ColorTable &colors;
    const StyleSheet &styles;
    const QStringList &links;   // the hyperlink targets CharProps::link indexes
    const QList<QByteArrayList> &fields;   // the kept fields CharProps::field indexes (FieldProperty)
    int defaultFont;            // \deff, -1 none
};

// What the writer lends the rows to write a format.
class WordsContext {
public:
    virtual bool hasCharStyle(int number) const = 0;
    // The font words of a format (\f, or the fonts of the kinds of text).
    virtual void fontWords(const QTextCharFormat &f, QByteArray &w) = 0;
    virtual int colorIndex(const QColor &c) = 0;
    virtual int defaultHalfPoints() const = 0;
    // What the styles of the sheet give of row `row` of CharProperties, any
    // of them (its given(), or-ed).
    virtual unsigned styleGives(int row) const = 0;

protected:
    ~WordsContext() = default;
};

struct CharProperty {
    const char *name;
    void (*show)(const CharProps &p, QTextCharFormat &f, const ShowContext &c);
    // The words of the property, `given` what the styles give of it (see
    // below); null where it has no words of its own (a link is a field).
    void (*write)(const QTextCharFormat &f, WordsContext &c, unsigned given, QByteArray &w);
    // Bits of what a style gives of the property (its format, kept from the
    // file it was read from), 0 none; null where the run always says it (its
    // font, its size).
    unsigned (*given)(const KeptStyle &style);
    // The words that take back what the styles give (`given`, their bits
    // together) where `f` has it not.
    void (*takeBack)(const QTextCharFormat &f, const WordsContext &c, unsigned given, QByteArray &w);
};

extern const CharProperty CharProperties[];
extern const int CharPropertyCount;

// A run's Qt format, every row's part of it.
QTextCharFormat showChars(const CharProps &p, const ShowContext &c);
// What a run says that Qt does not show (its languages, proofing ...: the
// row "kept words"): the words a format holds, as bits, and the words that
// say `f` has none of those of `given` it has not (\lang0: no language). A
// run after \plain has what its styles' bases give (StyleSheet): a save
// takes back there what the run has not.
unsigned keptWordsIn(const QTextCharFormat &f);
QByteArray keptWordsTakenBack(const QTextCharFormat &f, unsigned given);

// A format's words after \plain, the words that take back what the styles
// give and it has not included where `styles` (the sheet has styles).
QByteArray charWords(const QTextCharFormat &f, WordsContext &c, bool styles);

} // namespace rtf
