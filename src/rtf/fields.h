// Field instructions (\fldinst): the ones the reader acts on.
#pragma once

#include <QString>

namespace rtf {

// HYPERLINK "target" [\l "bookmark"]: the link the field's result gets
// ("target#bookmark"); empty for any other field. Nothing is fetched or
// checked: it is just text.
QString hyperlinkTarget(const QString &instruction);

// SYMBOL N [\f "font"] [\s points] [\u | \a | \j | \h]: the character
// the field stands for. N is decimal or hexadecimal (0x...); it is a
// Unicode code with \u, else a byte of the font, in `ansi` (a code page
// number) where the font is no symbol font. `ok` is false for any other
// field, or a code that names no character. A bullet of a symbol font
// comes as the Unicode character it shows, with no font.
struct SymbolField {
    bool ok = false;
    QString text;       // the character (a surrogate pair past U+FFFF)
    QString font;       // \f, empty where not given (or not needed)
    qreal points = 0;   // \s, 0 where not given
};
SymbolField symbolField(const QString &instruction, int ansi = 1252);

} // namespace rtf
