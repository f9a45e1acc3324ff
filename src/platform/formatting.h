// Character and paragraph formatting of a text edit's selection, as the Text
// menu and the toolbars apply it. Character operations work on the selection,
// or on the insertion point when nothing is selected (the format then applies
// to the text typed next); paragraph operations work on every paragraph the
// selection touches. None of them reads the current format back into a
// control, and none sends the edit's change notification (textChanged): the
// text itself stays the same.
#pragma once

#include <QColor>
#include <QFont>
#include <Qt>

class QTextBlock;
class QTextEdit;

namespace platform {

// Sizes an editor can lay out: 1 to 1638 points (1638 is the largest size
// that still fits in a signed 16-bit count of twips, the ceiling of common
// word processors). Sizes outside are clamped, so 0, negative and huge values
// neither crash nor hang the layout.
constexpr int MinFontPoints = 1;
constexpr int MaxFontPoints = 1638;

// The smallest hanging indent of a bulleted paragraph, in points.
constexpr qreal MinBulletIndentPoints = 10;

// Alignment of the touched paragraphs (Qt::AlignLeft, AlignHCenter, AlignRight).
void setParagraphAlignment(QTextEdit *edit, Qt::Alignment alignment);

// Replaces the whole style set: each of the four is switched on or off, so
// bold on bold italic text gives bold alone and bold twice stays bold.
void setStyleSet(QTextEdit *edit, bool bold, bool italic, bool underline, bool strikeOut);

// Text colour; an invalid colour is the automatic colour: the format loses its
// foreground, and the text is drawn in the palette's text colour.
void setTextColor(QTextEdit *edit, const QColor &color);

// Font size in whole points, clamped to MinFontPoints..MaxFontPoints.
void setFontSize(QTextEdit *edit, int points);

// Typeface alone (the font's first family).
void setTypeface(QTextEdit *edit, const QFont &font);

// A font dialog's result, applied attribute by attribute: colour (invalid =
// automatic), typeface, character set, style (bold, italic, underline,
// strike-out), size in whole points.
void applyFont(QTextEdit *edit, const QFont &font, const QColor &color);

// The font the font dialog opens with: the editor's base font, "MS Sans
// Serif" 8 points regular (in the automatic colour), never the selection's.
QFont baseFontForDialog();

// The hanging indent of a list paragraph, in document units (1/96 inch, see
// rtf.h): the room left of its text in which the layout draws the bullet,
// that is the list's indent level times the document's indent width. 0
// outside lists.
qreal bulletIndent(const QTextBlock &block);

// Bullets for the touched paragraphs: each becomes part of a disc-bulleted
// list whose hanging indent is raised to MinBulletIndentPoints where smaller.
// Paragraphs already bulleted keep their list and their format; the others
// leave a numbered list if they are in one, and join the list of the bulleted
// paragraph before them (within the selection, or just above it) or else a new
// one, so consecutive paragraphs share one list. A paragraph that joins loses
// a negative first-line indent of its own: the list's room now holds the
// bullet, and all its lines start together. Never removes bullets.
void setBullets(QTextEdit *edit);

// No numbering for the touched paragraphs: they leave their lists (hanging
// indent 0) and keep their own indent level.
void removeBullets(QTextEdit *edit);

// Word wrap at the editor's edge, or none. While wrapping only a vertical
// scroll bar may show; while not, both may; each only while the text
// overflows. Text, formats, the modified flag, the selection, the undo history
// and the keyboard focus are untouched.
void setWordWrap(QTextEdit *edit, bool wrap);
bool wordWrap(const QTextEdit *edit);

} // namespace platform
