// What the reader keeps as RTF for the writer to put back (see rtf.h): the
// page set-up words, and the text a note shows.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace rtf {

// The words of the page set-up that are kept, document and section ones:
// \paperw, \margl, \landscape, \pgwsxn ...
bool isPageSetupWord(QByteArrayView name);

// The text of a note's group ("{\*\footnote ...}", "{\annotation ...}"),
// read as a document of its own after `prologue` (the document's
// "{\rtf1\ansi\ansicpgN" and font table), so its bytes decode as in the
// document. Paragraphs are joined by line ends.
QString noteText(QByteArrayView prologue, QByteArrayView group);

} // namespace rtf
