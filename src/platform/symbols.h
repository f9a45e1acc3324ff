// The symbol panel's buttons and the line insertion they use.
#pragma once

#include <QString>
#include <QtGlobal>
#include <array>

class QTextEdit;

namespace platform {

struct Symbol {
    int button;               // number of the button, SpeedButton20 ... SpeedButton40
    int top;                  // its top in the panel (17 by 17 at left 0)
    const char16_t *caption;  // the face's caption, or nullptr for a picture face
    const char *picture;      // the face's picture (resource path), or nullptr for a caption face
    const char16_t *text;     // what the button appends to the document
};

// The texts are the program's Windows-1251 bytes A9, AE, "3A 29", ... decoded.
// The last button's byte 98 has no character in Windows-1251; it appends
// U+25A1 WHITE SQUARE, the empty box its face shows.
inline constexpr std::array<Symbol, 21> symbols{{
    {20, 8, u"(\u0421)", nullptr, u"\u00A9"},
    {21, 24, u"(R)", nullptr, u"\u00AE"},
    {22, 40, u":)", nullptr, u":)"},
    {23, 56, u":(", nullptr, u":("},
    {24, 72, u";)", nullptr, u";)"},
    {25, 88, u":()", nullptr, u":()"},
    {26, 104, u"8)", nullptr, u"8)"},
    {27, 120, u")>(", nullptr, u")>("},
    {28, 136, u"TM", nullptr, u"\u2122"},
    {29, 152, nullptr, ":/buttons/degree.svg", u"\u00B0"},
    {30, 168, nullptr, ":/buttons/dagger.svg", u"\u2020"},
    {31, 184, nullptr, ":/buttons/double-dagger.svg", u"\u2021"},
    {32, 200, nullptr, ":/buttons/section.svg", u"\u00A7"},
    {33, 216, nullptr, ":/buttons/micro.svg", u"\u00B5"},
    {34, 232, nullptr, ":/buttons/euro.svg", u"\u20AC"},
    {35, 248, nullptr, ":/buttons/permille.svg", u"\u2030"},
    {36, 264, nullptr, ":/buttons/yi.svg", u"\u0457"},
    {37, 280, nullptr, ":/buttons/bar.svg", u"|"},
    {38, 296, nullptr, ":/buttons/plus-minus.svg", u"\u00B1"},
    {39, 312, nullptr, ":/buttons/pilcrow.svg", u"\u00B6 "},
    {40, 328, nullptr, ":/buttons/white-square.svg", u"\u25A1"},
}};

// The text button `button` (20 ... 40) appends; empty for any other number.
QString symbolText(int button);

// Appends `text` to `edit` as a new last line, whatever the caret or the
// selection: where the last line is empty (an empty document, or text ending
// in a line break) the text and a line break go at the start of that line;
// otherwise a line break and the text go after the last character. The
// selection is dropped and the caret ends after the inserted text, at the
// end. The insertion cannot be undone: the undo history is cleared (earlier
// steps could no longer be undone faithfully around a change that is not in
// the history) and the modified flag is set for good, so no later undo can
// make the document look unmodified. textChanged fires as for any edit.
//
// `maxLength` (when >= 0) is the number of characters the document may hold,
// line breaks counted as one, as a text-limited editor has it: what does not
// fit is not inserted. Throws platform::Error("RichEdit line insertion error")
// when the caret does not stand right after the whole text afterwards (the
// editor took less than all of it); what was inserted stays.
void appendLine(QTextEdit *edit, const QString &text, qsizetype maxLength = -1);

} // namespace platform
