// The marks of a document's notes, and the notes printed after its body.
//
// A footnote or endnote whose reference is automatic (\chftn) shows the
// number it has among the notes of its kind, in the style the document gives
// that kind (\ftnnar, \ftnnalc ..., \aftnnrlc ...: footnotes 1, 2, 3 and
// endnotes i, ii, iii where it gives none), counted from its \ftnstart or
// \aftnstart. A note whose reference the file spells out has that text in
// the body already, and shows no mark of its own. An annotation shows "*".
#pragma once

#include <QList>
#include <QString>

class QTextDocument;

namespace platform {

struct NoteMark {
    int position;    // of the note's object character
    bool printed;    // a footnote or endnote, printed after the body
    QString mark;    // what the reference shows; empty where the text spells it out
    QString text;    // the note's own text
};

// Every note of `doc`, in the order of the text: footnotes, endnotes and
// annotations alike.
QList<NoteMark> noteMarks(const QTextDocument &doc);

// The mark the note at `position` shows, as noteMarks gives it; worked out
// once for the document and again after it changes.
QString noteMarkAt(const QTextDocument *doc, int position);

// The label `number` has in a numbering style of the document (the word
// that names it, "ftnnrlc" say; an unknown word counts in Arabic numerals).
QString noteLabel(qint64 number, const QByteArray &style);

// Adds, after the body of `doc`, a short rule and then each footnote and
// endnote in the order of the text, its mark (raised) before its text, so
// that a printed copy holds their text. Does nothing where there are none.
void appendNotes(QTextDocument &doc);

} // namespace platform
