// What the reader keeps as RTF for the writer to put back (rtf.h): the
// document's groups ({\info}, {\*\userprops}, the page's {\*\background}...), the first section's
// headers and footers (one of each kind), each later section's \sectd, its
// words and headers for its first paragraph, the document's settings (the
// words before its first paragraph, once each, in the order read; page
// set-up, document and first-section words later in the document's group
// where the first of their name; Word's settings groups wherever they
// stand), the destinations the reader does not read (Kept::Here), the parts
// of an annotation that come before it, and the names of the fonts kept
// groups name (kept.h).
//
// Owns all of that until the read ends (store()). Promises: a group counts
// where its destination word opens it; a note's RTF comes back to the reader,
// which inserts the note where it stands; past a million sections the later
// ones are the last one's.
#pragma once

#include "rtf/controlwords.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace rtf {

class DocumentBuilder;

// Groups kept as their RTF: the destination that starts such a group, and
// where its bytes go when it closes.
// Section: a section's own group ({\*\pnseclvl}), kept with its words.
// Mark: a mark in the text that shows nothing (bookmarks.h).
// Shape: a group of shapes, and the other groups kept where they stand (a
// math zone, a frame's anchor words). FieldPart: a group of a field between
// its instruction and its result ({\*\fldtitle}), kept with the
// instruction.
// Setting: a group of the document's settings ({\*\latentstyles},
// {\*\themedata} ...), kept with them wherever it stands. Here: a
// destination the reader does not read ({\*\htmltag ...}, {\*\abilist ...},
// any other {\*\word ...} it does not know): kept with the settings of the
// document or of a section before their first paragraph, else where it
// stands, as a mark (keep() gives it back).
enum class Kept : unsigned char { None, Document, HeaderFooter, NotePart, Footnote, Annotation, Shape, Section, Mark, FieldPart,
                                  Setting, Here };

class KeptGroups {
public:
    static Kept kind(W destination);

    // A kept group closed, its bytes made portable; `word` its destination
    // word: the RTF of the note, the group of shapes or the group kept where
    // it stands (Here) it is, to insert where it stands, if it is one (or of
    // the mark).
    std::optional<QByteArray> keep(Kept kind, W word, QByteArrayView bytes);
    // A control word of the body that the reader takes no meaning from (one
    // it does not know, or a setting that names a font, `namesFont`): kept
    // where it is a setting of the document (before its first paragraph)
    // or of a section (after its \sect, before its first paragraph), once
    // of each name there, or a page set-up word whose name is not kept yet;
    // true where it is a page set-up word (the page's width may have changed).
    // A setting stands in the document's own group (`topLevel`): the words
    // of a group inside it are that group's ({\mmathPr ...}, which Word
    // writes without \*), and are no settings.
    bool bodyWord(QByteArrayView name, bool hasParam, int param, bool topLevel, bool namesFont = false);
    // The first paragraph of the document or of a section has begun (its
    // \pard, its text, a break): the settings before it end.
    void paragraphBegins() { m_area = Area::Body; }
    bool beforeParagraph() const { return m_area != Area::Body; }
    // The document's settings and page set-up words as read (the fonts named
    // by the numbers of the file's table).
    const QByteArray &pageSetup() const { return m_pageSetup; }

    // \sect: a section begins with the next paragraph.
    void sectionBreak();
    // The next paragraph's section, where it is the first of one: its
    // number (from 1, after the first section) and its \sectd and headers.
    std::optional<std::pair<int, QByteArray>> sectionStart();

    // The parameter a kept group names a font by (its name kept, kept.h).
    int fontParam(const QString &name);

    // The read ends: everything kept goes on the document; `fontParam` gives
    // the parameter a font of the file's table is kept by (-1: none).
    void store(DocumentBuilder &builder, const std::function<int(int font)> &fontParam);

private:
    // A group kept with the settings of the document or of the section
    // whose first paragraph is to come.
    void setting(QByteArrayView bytes);

    QByteArray m_document;           // {\info}...
    QByteArray m_headers;            // the first {\header}, {\footerl}... of each kind
    QList<W> m_headerKinds;
    // Sections after the first (\sect): how many began, the headers and
    // footers of the last one, and whether its first paragraph is to come.
    int m_sections = 0;
    QByteArray m_sectionHeaders;
    bool m_sectionStarts = false;
    // Where the words of the body are: before the first paragraph of the
    // document, of a section, or past it.
    enum class Area : unsigned char { Document, Section, Body };
    Area m_area = Area::Document;
    QByteArray m_sectionWords;       // the last section's own words
    QSet<QByteArray> m_sectionNames;
    QByteArray m_pageSetup;          // the document's settings, \paperw...
    QSet<QByteArray> m_pageWords;
    // The settings in m_pageSetup that name a font: where its number is
    // (offset, length), and the number.
    struct FontWord { qsizetype at, size; int font; };
    QList<FontWord> m_fontWords;
    QByteArray m_noteParts;          // {\*\atnid}{\*\atnauthor} before an annotation
    QStringList m_fonts;             // the fonts kept groups name
    QSet<QString> m_fontSet;
};

} // namespace rtf
