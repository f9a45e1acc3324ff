// What the reader keeps as RTF for the writer to put back (see rtf.h): the
// page set-up words, and the text a note shows.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QColor>
#include <QString>

#include <functional>

namespace rtf {

// The words of the page set-up that are kept, document and section ones:
// \paperw, \margl, \landscape, \pgwsxn ..., and the document's numbering
// of its notes (\ftnstart, \ftnnrlc, \aftnnar ...).
bool isPageSetupWord(QByteArrayView name);

// The text of a note's group ("{\*\footnote ...}", "{\annotation ...}") as
// portableGroup keeps it (its text characters already, so that it reads
// without the document's tables), read as a document of its own.
// Paragraphs are joined by line ends.
QString noteText(QByteArrayView group);
// The text of a math zone's group ({\mmath ...}, {\*\moMath ...}): its runs'
// (\mr) characters, in the order they come; at most 4096 of them.
QString mathText(QByteArrayView group);

class CodePage;

// A kept group as it reads the same in any document: text given as bytes
// (\'hh, raw 8-bit) in the code page of the font in effect becomes \uN with
// '?' fallbacks, and the references to the source's font, colour, style and
// list tables (\f, \af, \cf, \cb, \highlight, \chcbpat, \brdrcf, \clcbpat,
// \s, \cs, \ls ...) are given to `reference` (the word and its parameter),
// which returns the parameter to write in its place, or -1 to leave the word
// out. `font` and `uc` are those in effect where the group starts; `pageOf`
// gives a font's code page.
QByteArray portableGroup(QByteArrayView group, int font, int uc,
                         const std::function<const CodePage *(int font)> &pageOf,
                         const std::function<int(QByteArrayView word, int param)> &reference);

// Whether a group holds binary data (\binN with N > 0) that a kept group
// of it would write as raw bytes: portableGroup gives a picture's as hex
// digits, and keeps any other.
bool holdsBinary(QByteArrayView group);

// Whether a kept group's word refers to the font table (\f, \af) or to the
// colour table (\cf, \cb, \brdrcf, ...).
bool isFontReference(QByteArrayView word);
bool isColourReference(QByteArrayView word);

// The inverse of portableGroup, for the document being written: the fonts
// and colours a kept group names by the parameters below are given the
// numbers of the writer's tables, `font` (the parameter; -1 leaves the word
// out, a font of another document's) and `colour`.
QByteArray groupForTables(QByteArrayView group, const std::function<int(int param)> &font,
                          const std::function<int(QRgb rgb)> &colour);

// A kept group names a font or a colour of its own document by a parameter
// in these ranges: the font by a hash of its name (the document keeps the
// names, KeptFontsProperty), the colour by its red, green and blue (0 stays
// the automatic colour). The writer puts its own tables' numbers in.
constexpr int KeptFontBase = 1 << 28;
constexpr int KeptColourBase = 1 << 26;
inline int keptFontParam(const QString &name) { return KeptFontBase + int(qHash(name) & 0xffffff); }
inline int keptColourParam(unsigned rgb) { return KeptColourBase + int(rgb & 0xffffff); }

// Cocoa's {\*\expandedcolortbl;;\cssrgb\c0\c0\c0;} as ExpandedColoursProperty
// keeps it: its entries, one per entry of the colour table, by the colour
// (`colour` gives the table's entry of a number; an automatic or missing one
// keeps none), the first of each colour. And back: the group for a table of
// these colours (the saved file's, from its entry 1), in their order.
QByteArray expandedColours(QByteArrayView group, const std::function<QColor(int)> &colour);
QByteArray expandedColourTable(QByteArrayView kept, const QList<QRgb> &colours);

} // namespace rtf
