// The RTF engine: reads RTF (or plain text) into a QTextDocument and writes a
// QTextDocument as RTF. It knows nothing of windows and never throws: every
// outcome is a Result.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QTextFormat>

class QTextDocument;

namespace rtf {

// Twips in one unit of a document's lengths (see below), and units in a point.
constexpr double TwipsPerUnit = 15.0;
constexpr double UnitsPerPoint = 20.0 / TwipsPerUnit;
// A length in Qt's units as whole twips.
inline int twips(double units) { return int(qRound64(units * TwipsPerUnit)); }

enum class Status {
    Ok,
    OutOfMemory,   // the document would not fit (allocation failed or over our limits)
    Malformed,     // input the reader could not make a document of
    Cancelled,     // the caller's progress callback asked to stop
};

struct Result {
    Status status = Status::Ok;
    qsizetype offset = 0;   // byte offset in the input where reading stopped
    QString message;        // one line for humans; empty on success
    explicit operator bool() const { return status == Status::Ok; }
};

// Called now and then while reading (RTF or plain text) with the bytes
// consumed so far; return false to cancel the load (Status::Cancelled).
using Progress = bool (*)(qsizetype done, qsizetype total, void *context);

struct ReadOptions {
    Progress progress = nullptr;
    void *context = nullptr;
};

// Lengths in the documents the engine builds and writes are in Qt's
// device-independent pixels, 1/96 inch (twips / 15): the unit Qt lays
// margins, pictures and tables out in on the screen and scales to a
// printer, so that they keep their size beside the text, whose font sizes
// are in points. Every picture read keeps on its QTextImageFormat what the
// file gave, so that a save writes it back as it came, never re-encoded: a
// picture the reader cannot show (a metafile, data of an unknown kind) is a
// grey placeholder image, the others are the image they decode to.
constexpr int PictureDataProperty = QTextFormat::UserProperty + 0x100;   // QByteArray: the bytes as read
constexpr int PictureTypeProperty = QTextFormat::UserProperty + 0x101;   // QByteArray: the blip word, "wmetafile8", "emfblip", "pngblip", ...; empty where the file gave none
constexpr int PictureExtentProperty = QTextFormat::UserProperty + 0x102; // QSize: \picw, \pich
// The \pict group's opening up to its data as the file wrote it (QByteArray,
// "{\pict{\*\picprop ...}\picw...\jpegblip"), and the size (QSizeF) those
// words give: while the format's width and height are that size, a save
// writes these words again; a picture resized gets new goal or scale words.
// A change to a picture's pixels must drop all four properties above.
constexpr int PictureHeaderProperty = QTextFormat::UserProperty + 0x104;
constexpr int PictureHeaderSizeProperty = QTextFormat::UserProperty + 0x105;
// The destination the picture came in (QByteArray): "shppict" for
// {\*\shppict{\pict...}}, "nonshppict" for a {\nonshppict{\pict...}} that
// no {\*\shppict} stood beside; none for a bare {\pict}. A picture in
// {\*\shppict} that a {\nonshppict ...} group followed (its stand-in for
// older readers) keeps that group as it was read (QByteArray), written after it.
constexpr int PictureWrapProperty = QTextFormat::UserProperty + 0x106;
constexpr int PictureTwinProperty = QTextFormat::UserProperty + 0x10a;
// A picture's \piccropl, \piccropt, \piccropr, \piccropb in twips (QList<int>
// of four): the format's width and height are those of the part shown.
constexpr int PictureCropProperty = QTextFormat::UserProperty + 0x103;
// The picture an embedded object (\object) shows: the object's RTF up to its
// \result ("{\object\objemb...{\*\objclass ...}{\*\objdata ...}"), so
// that a save writes the object back around the picture.
constexpr int PictureObjectProperty = QTextFormat::UserProperty + 0x107;
// A picture the file scales (\picscalex, \picscaley other than 100): the
// scales in per cent (QSize), which a save writes again over the unscaled
// goal size; the format's width and height are the size shown.
constexpr int PictureScaleProperty = QTextFormat::UserProperty + 0x108;
// A picture frame shape (\shp) that holds no picture: shown as a
// placeholder of the shape's size, kept as the shape's RTF (QByteArray),
// which a save writes in its place.
constexpr int PictureShapeProperty = QTextFormat::UserProperty + 0x109;

// The paragraphs of a shape's text box (\shptxt), read where the shape is
// anchored: each keeps the shape (QVariantList: a number that tells one
// shape from the next, its RTF up to the text box's text, its RTF after it,
// and the text as read, paragraphs joined by line ends). A save writes the
// paragraphs that follow each other with it inside the shape; where their
// text is no longer the text read, without the shape's result (\shprslt,
// the text again for readers that know no shapes).
constexpr int ShapeTextProperty = QTextFormat::UserProperty + 0x181;
// The part of a paragraph before the text box anchored in it (bool, on its
// block format): a save writes it with no \par, the text box's shape and the
// paragraph's part after it (the block after the text box) one paragraph.
constexpr int ShapeAnchorProperty = QTextFormat::UserProperty + 0x183;

// What the document cannot show but a save keeps, each as the RTF it was read
// as, written back where it stood. On the root frame's format (it goes with
// QTextDocument::clone):
constexpr int DocumentGroupsProperty = QTextFormat::UserProperty + 0x150; // QByteArray: {\info ...} and the like, after the tables
constexpr int PageSetupProperty = QTextFormat::UserProperty + 0x151;      // QByteArray: \paperw, \margl, \landscape ... words, and the notes' numbering (\ftnnar ...)
constexpr int HeaderFooterProperty = QTextFormat::UserProperty + 0x152;   // QByteArray: {\header ...}{\footer ...} groups, before the body
// On the block format of the first paragraph of each section after the first:
constexpr int SectionProperty = QTextFormat::UserProperty + 0x155;        // int: the section's number, from 1 after the first
constexpr int SectionRtfProperty = QTextFormat::UserProperty + 0x156;     // QByteArray: \sectd and the section's own {\header ...} groups
constexpr int FontCharsetsProperty = QTextFormat::UserProperty + 0x133;   // QByteArray: "N\tname\n" per font read: its \fcharset
// Cocoa's {\*\expandedcolortbl} (the colour space of each colour of the
// table): each colour's entry by the colour, "rrggbb entry\n" ("0000ff
// \csgenericrgb\c0\c0\c100000"), sorted, after a first line
// "expandedcolortbl"; a save writes the group for its own table.
constexpr int ExpandedColoursProperty = QTextFormat::UserProperty + 0x231;
// A footnote, endnote or annotation is one object character where its
// reference was; its character format holds
constexpr int NoteObject = QTextFormat::UserObject + 1;                   // the format's object type
constexpr int NoteRtfProperty = QTextFormat::UserProperty + 0x153;        // QByteArray: its RTF, the reference mark included
constexpr int NoteTextProperty = QTextFormat::UserProperty + 0x154;       // QString: its text, to show
// Lines Qt draws as others, kept on the character format so that a save
// writes them as read:
constexpr int UnderlineKindProperty = QTextFormat::UserProperty + 0x130;  // UnderlineKind: shown as the format's underline style
constexpr int DoubleStrikeProperty = QTextFormat::UserProperty + 0x131;   // bool: \striked1, shown as a single line
enum UnderlineKind {
    UnderlineDouble = 1, UnderlineDoubleWave = 2, UnderlineLongDash = 3,
    // the thick lines, the heavy wave and words only (\ulth, \ulthd ..., \ulhwave, \ulw)
    UnderlineThick = 4, UnderlineThickDotted = 5, UnderlineThickDash = 6, UnderlineThickDashDot = 7,
    UnderlineThickDashDotDot = 8, UnderlineThickLongDash = 9, UnderlineHeavyWave = 10, UnderlineWords = 11,
};
// Hidden text (\v) is one object character per run, in the run's format;
// it takes no room and shows nothing (no handler draws it), and is written
// back as hidden text.
constexpr int HiddenObject = QTextFormat::UserObject + 2;                 // the format's object type
constexpr int HiddenTextProperty = QTextFormat::UserProperty + 0x132;     // QString: the text
// A shape or drawing object (\shp, \do, \shpgrp) the document shows
// nothing of (a line, a rectangle, a group of shapes) is one object character
// where it is anchored, in the format of the text around it, that takes no
// room and shows nothing; it keeps the shape's RTF, which a save writes in its
// place.
constexpr int ShapeObject = QTextFormat::UserObject + 8;                  // the format's object type
constexpr int ShapeRtfProperty = QTextFormat::UserProperty + 0x182;       // QByteArray: the shape's group
// A picture a text box's shape showed after its text box (its picture
// property): the text box's number (ShapeTextProperty), whose shape, written
// around the text box's paragraphs, holds the picture; a save writes it
// alone only where that text box is not written.
constexpr int PictureTextBoxProperty = QTextFormat::UserProperty + 0x263; // int
// The current page number (\chpgn) is one object character in the format of
// the text around it: the layouts show it as the number of the page it is
// on where they know it, else as 1, and it is written back as \chpgn.
constexpr int PageNumberObject = QTextFormat::UserObject + 3;             // the format's object type
// A character a SYMBOL field with an empty result stands for (the reader
// shows it in the field's font and size): the field's instruction, on the
// character's format. The character is written back as that field, its
// result empty as read.
constexpr int SymbolFieldProperty = QTextFormat::UserProperty + 0x134;    // QString: "SYMBOL 183 \f \"Symbol\" ..."
// Where its \s gave the character a size of its own: the size of the text
// around the field (points), which the instruction is written in.
constexpr int SymbolFieldTextSizeProperty = QTextFormat::UserProperty + 0x135; // qreal
// Every other field in the body is kept on the character format of its
// result's runs: the fields the run is a result of, outermost first, each
// as its id (two adjacent fields of one instruction stay two), a space and
// the RTF that opens it, its own words and its instruction group as read
// ("{\field\fldlock{\*\fldinst ...}", fonts and colours named as a kept
// group names them, kept.h). A save writes consecutive runs of one field,
// across paragraph marks, as one field group with that instruction. A link
// field's result is also an anchor (to show and follow).
constexpr int FieldProperty = QTextFormat::UserProperty + 0x170;          // QByteArrayList: "id {\field...}"
// A field whose result has no text is one object character that shows
// nothing, in the format of the result, so that it is kept and deleted as one.
constexpr int FieldMarkObject = QTextFormat::UserObject + 0x10;           // the format's object type
// A mark that shows nothing (a bookmark's start or end, the ends of an
// annotation's or a protected range; bookmarks.h; a destination the reader
// does not read where it stands in the body, {\*\htmltag ...}, {\*\abilist
// ...}, and a change of \htmlrtf, keptgroups.h) is one object character
// in the format of the text around it, that takes no room and shows nothing;
// it keeps its group as read, which a save writes in its place.
constexpr int MarkObject = QTextFormat::UserObject + 0x11;                // the format's object type
constexpr int MarkRtfProperty = QTextFormat::UserProperty + 0x220;        // QByteArray: "{\*\bkmkstart NAME}"
// What a form field shows where its result has no text (a check box's
// state, a drop-down's entry): a run of its own whose text, while it is
// still this, is written back as the empty result it was.
constexpr int FieldShownProperty = QTextFormat::UserProperty + 0x171;     // QString
// Where a check box's field gives its box a size (\ffhps), the run shows
// the box in that size and keeps the size of the text around it (points),
// which the field is written in.
constexpr int FieldShownTextSizeProperty = QTextFormat::UserProperty + 0x261; // qreal
// A math zone ({\mmath ...}) is kept as a shape the document shows nothing
// of (ShapeObject), followed by what it shows: the text of its runs, a run of
// its own whose text, while it is still this, is written back as nothing
// (the zone's group holds it).
constexpr int MathShownProperty = QTextFormat::UserProperty + 0x260;      // QString
// Text in a symbol font (Symbol, Wingdings, by the font's name) shows as the
// characters the font draws at its codes; its run says how the codes came,
// and a save writes each character the font draws as its code again:
// 1 as bytes (\'b7), 2 as the fonts' private-use characters (\u61623).
constexpr int SymbolTextProperty = QTextFormat::UserProperty + 0x262;     // int

// The style sheet a document was read with (see keptstyles.h), on the root
// frame's format, and the style each paragraph and run was given: a save
// writes the sheet back and names the styles again, so that other programs
// show headings as headings; the formats themselves are always written as
// the text has them.
constexpr int StyleSheetProperty = QTextFormat::UserProperty + 0x157;     // QVariantList, see keptstyles.h
// A hash (int) of what Qt's own hash of a character format leaves out, its
// font families and a note's RTF: formats of many fonts or notes stay apart
// in the buckets of a document's format collection.
constexpr int FormatKeyProperty = QTextFormat::UserProperty + 0x15b;
// The fonts the kept groups name (QStringList; see kept.h), on the root frame.
constexpr int KeptFontsProperty = QTextFormat::UserProperty + 0x15a;
// A positioned paragraph's frame (paraframe.h): its words as the file gave
// them (QByteArray, "\pvpg\phpg\posx939\posy2714\absw10080"), on its block
// format; a save writes them on the paragraph again.
constexpr int ParagraphFrameProperty = QTextFormat::UserProperty + 0x180;
constexpr int ParagraphStyleProperty = QTextFormat::UserProperty + 0x158; // int, block format: \s
constexpr int CharStyleProperty = QTextFormat::UserProperty + 0x159;      // int, character format: \cs
// What a run and a paragraph say that Qt does not show, kept for a save: a
// run's languages, proofing, kerning... as their words (charproperties.h;
// a string, which Qt's hash of a format sees), a paragraph's flow as one
// number (paraflow.h), a paragraph's other words as read (paraproperties.h).
constexpr int CharKeptWordsProperty = QTextFormat::UserProperty + 0x1e0;  // QString: "\\lang1049\\langfe1033..."
constexpr int ParagraphFlowProperty = QTextFormat::UserProperty + 0x1e1;  // int
constexpr int ParagraphKeptWordsProperty = QTextFormat::UserProperty + 0x200;  // QString: "\\pararsid4660\\jclisttab..."
constexpr int ParagraphTabLeadersProperty = QTextFormat::UserProperty + 0x201;  // QString: "\\tldot\\tx720\\tb5040"
// The colour of a run's shading pattern (\chcfpat; QColor), kept for a save:
// its share (\chshdng) is one of the run's kept words.
constexpr int CharPatternColorProperty = QTextFormat::UserProperty + 0x221;

// Qt keeps a block in front of a table that starts the document or a cell;
// where no paragraph of the file ended in that block, its block format has
// this property (bool), and while the block stays empty and in front of the
// table it is no paragraph of the document: the writer leaves it out.
constexpr int TableLeadBlockProperty = QTextFormat::UserProperty + 0x140;
// On a table's format: the columns (QList<int>, ascending) whose width the
// file left automatic. Their width constraints are where the file's writer
// laid them out; a save writes them so and says again that they are
// automatic, as it says of columns that have no width constraint.
constexpr int TableAutoColumnsProperty = QTextFormat::UserProperty + 0x141;
// On a cell's format, the words of its row and its own that the table does
// not show, kept as read (\trpaddl, \trftsWidth, \trbrdrt\brdrs ...,
// \clwWidth, \clshdrawnil ...; colours as keptColourParam), for the save to
// write back in the row's definition (writer_table.h). Every cell of a row
// holds its row's words (QByteArray), and its own (QByteArray).
constexpr int TableRowWordsProperty = QTextFormat::UserProperty + 0x210;
constexpr int TableCellWordsProperty = QTextFormat::UserProperty + 0x211;
// On a cell's format (int): how the file gave each side (top, left, bottom,
// right) that the cell's look does not tell: per side 4 bits of padding
// (bit 0 its \clpad word given, bits 1-3 its unit word's \clpadf
// parameter + 1, 0 none given) from bit 4 * side, and 2 bits of a border
// given as none (1 \brdrnone, 2 \brdrtbl, 3 \brdrnil) from bit 16 + 2 * side.
constexpr int TableCellSidesProperty = QTextFormat::UserProperty + 0x212;
// On a table's format (int): the columns it was read with, where a cell has
// words kept. A table with
// another number (a column added or removed) writes no preferred widths of
// its cells' (\clwWidth, \clftsWidth), which would not add up.
constexpr int TableColumnsReadProperty = QTextFormat::UserProperty + 0x213;
// On a table's format (bool): a row of it said it was the last (\lastrow),
// which its last row says again when saved.
constexpr int TableLastRowProperty = QTextFormat::UserProperty + 0x214;

// The width of the text on the page that `pageSetup` (PageSetupProperty)
// describes, in twips: \paperw less \margl and \margr, RTF's defaults
// (12240, 1800, 1800) for what it does not say.
int textWidthTwips(const QByteArray &pageSetup);

// True where the bytes start as RTF does ("{\rtf").
bool isRtf(QByteArrayView bytes);

// Replaces the whole content of `into` with the document in `bytes`: RTF where
// isRtf(), plain text otherwise. Undo is off while loading and the undo stack
// is empty afterwards; the modified flag is cleared.
Result read(QByteArrayView bytes, QTextDocument &into, const ReadOptions &options = {});

Result readRtf(QByteArrayView bytes, QTextDocument &into, const ReadOptions &options = {});

// Plain text: UTF-8/UTF-16 BOMs honoured, valid UTF-8 as UTF-8, anything else
// as Windows-1251. CR, LF and CR LF each end a paragraph. Progress is
// reported as the RTF reader reports it (while the bytes are first checked
// for UTF-8, with nothing read yet); where it cancels, `into` holds the
// paragraphs read so far.
Result readPlainText(QByteArrayView bytes, QTextDocument &into, const ReadOptions &options = {});

// True where bytes that are not RTF hold a NUL byte, which no text file in a
// single-byte or UTF-8 encoding has (a UTF-16 file, with its BOM, is text):
// a Word document, a picture, a program. They still read as plain text, but
// that reading is no faithful copy of the file.
bool isBinary(QByteArrayView bytes);

// The document as RTF: {\rtf1\ansi\ansicpg1251\deff0 ...}, 7-bit ASCII only.
QByteArray write(const QTextDocument &doc);

} // namespace rtf
