// What the reader keeps as RTF for the writer to put back (see rtf.h): the
// page set-up words, and the text a note shows.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace rtf {

// The words of the page set-up that are kept, document and section ones:
// \paperw, \margl, \landscape, \pgwsxn ...
bool isPageSetupWord(QByteArrayView name);

// The text of a note's group ("{\*\footnote ...}", "{\annotation ...}"),
// read as a document of its own after `prologue` (the document's
// "{\rtf1\ansi\ansicpgN" and font table), so its bytes decode as in the
// document. Paragraphs are joined by line ends.
QString noteText(QByteArrayView prologue, QByteArrayView group);

class CodePage;

// A kept group as it reads the same in any document: text given as bytes
// (\'hh, raw 8-bit) in the code page of the font in effect becomes \uN with
// '?' fallbacks, and the references to the source's font, colour and style
// tables (\f, \af, \cf, \cb, \highlight, \chcbpat, \s, \cs) go, since the
// document it is written into has tables of its own. `font` and `uc` are
// those in effect where the group starts; `pageOf` gives a font's code page.
QByteArray portableGroup(QByteArrayView group, int font, int uc,
                         const std::function<const CodePage *(int font)> &pageOf);

} // namespace rtf
