// Which layout a document gets, decided here alone.
//
// - While it is read: a layout that lays out nothing. The document then
//   announces what the reader adds (so that it gives its pictures their
//   data), and Qt's own layout, which would lay the whole document out, is
//   never made.
// - Once read, and whenever a frame comes or goes while editing: the
//   editor's DocumentLayout where it can lay the document out (the root
//   frame's flow of paragraphs alone), Qt's own otherwise (tables and other
//   frames). PELINOR_TEXT_LAYOUT=qt in the environment always chooses Qt's
//   (for comparison and as a way out).
#pragma once

#include <QScrollBar>
#include <QTextEdit>

class QTextDocument;

namespace platform {

class DocumentLayout;

// Gives `doc`, about to be read, the layout that lays out nothing.
void installReadingLayout(QTextDocument *doc);

// Gives `doc` the layout it is to be shown with, where it has not that one
// already; returns the editor's layout where that is the one (null: Qt's).
// `anchor`, the vertical scroll bar of the view, is moved with the blocks
// above the view while their heights converge.
DocumentLayout *installEditorLayout(QTextDocument *doc, QScrollBar *anchor);

// For a document just read that Qt's layout is to show (one with tables):
// widens the root frame's left margin by the farthest a first line starts
// left of the text's edge (a first-line indent out into the page's margin,
// which the window has not), so that Qt's layout draws that line from the
// window's edge instead of cutting it off, as the editor's layout and the
// printed page do. The margin is no part of the file, and the change is no
// edit: the document stays unmodified, with nothing to undo.
void keepFirstLinesInView(QTextDocument *doc);

inline DocumentLayout *installEditorLayout(QTextEdit *edit)
{
    return installEditorLayout(edit->document(), edit->verticalScrollBar());
}

} // namespace platform
