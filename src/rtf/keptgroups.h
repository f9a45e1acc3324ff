// What the reader keeps as RTF for the writer to put back (rtf.h): the
// document's groups ({\info}, {\*\userprops}, the page's {\*\background}...), the first section's
// headers and footers (one of each kind), each later section's \sectd and
// headers for its first paragraph, the page set-up words (the first of
// each), the parts of an annotation that come before it, and the names of
// the fonts kept groups name (kept.h).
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

#include <optional>
#include <utility>

namespace rtf {

class DocumentBuilder;

// Groups kept as their RTF: the destination that starts such a group, and
// where its bytes go when it closes.
enum class Kept : unsigned char { None, Document, HeaderFooter, NotePart, Footnote, Annotation, Shape };

class KeptGroups {
public:
    static Kept kind(W destination);

    // A kept group closed, its bytes made portable; `word` its destination
    // word: the RTF of the note or the group of shapes it is, to insert where
    // it stands, if it is one.
    std::optional<QByteArray> keep(Kept kind, W word, QByteArrayView bytes);
    // A control word the reader does not know, in the body: kept where it is
    // a page set-up word not kept yet; true then (the page's width may have
    // changed).
    bool pageWord(QByteArrayView name, bool hasParam, int param);
    const QByteArray &pageSetup() const { return m_pageSetup; }

    // \sect: a section begins with the next paragraph.
    void sectionBreak();
    // The next paragraph's section, where it is the first of one: its
    // number (from 1, after the first section) and its \sectd and headers.
    std::optional<std::pair<int, QByteArray>> sectionStart();

    // The parameter a kept group names a font by (its name kept, kept.h).
    int fontParam(const QString &name);

    // The read ends: everything kept goes on the document.
    void store(DocumentBuilder &builder) const;

private:
    QByteArray m_document;           // {\info}...
    QByteArray m_headers;            // the first {\header}, {\footerl}... of each kind
    QList<W> m_headerKinds;
    // Sections after the first (\sect): how many began, the headers and
    // footers of the last one, and whether its first paragraph is to come.
    int m_sections = 0;
    QByteArray m_sectionHeaders;
    bool m_sectionStarts = false;
    QByteArray m_pageSetup;          // \paperw... words, the first of each
    QList<QByteArray> m_pageWords;
    QByteArray m_noteParts;          // {\*\atnid}{\*\atnauthor} before an annotation
    QStringList m_fonts;             // the fonts kept groups name
    QSet<QString> m_fontSet;
};

} // namespace rtf
