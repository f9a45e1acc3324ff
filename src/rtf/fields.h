// Field instructions (\fldinst): the ones the reader acts on.
#pragma once

#include <QByteArrayList>
#include <QByteArrayView>
#include <QString>

class QTextCharFormat;

namespace rtf {

// HYPERLINK "target" [\l "bookmark"]: the link the field's result gets
// ("target#bookmark"); empty for any other field. In a quoted argument \\
// is a backslash and \" a quote (Word doubles the backslashes of a path);
// a backslash before anything else stands for itself. Nothing is fetched
// or checked: it is just text.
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

// What a form field shows where its result has no text, from its
// instruction's RTF ("FORMCHECKBOX {\*\formfield{...\ffres1...}}"): a check
// box ☐ or ☒ by its state (\ffres, where it is set, else \ffdefres), a
// drop-down its chosen entry ({\*\ffl ...}); empty for any other field.
QString formFieldShown(const QString &instruction, QByteArrayView rtf);
// The size a check box's form field gives its box (\ffhps, half-points), 0
// where it gives none or sizes the box by its text (\ffsize0).
int formFieldBoxSize(const QString &instruction, QByteArrayView rtf);

// A field's instruction group ("{\*\fldinst HYPERLINK ...}") with its
// content in a group of its own, as Word writes it ("{\*\fldinst{HYPERLINK
// ...}}"): pandoc finds a link only so. One whose content starts with a
// group is as it was.
QByteArray instructionInGroup(const QByteArray &group);

// The fields a run is a result of (FieldProperty): outermost first.
QByteArrayList fieldChain(const QTextCharFormat &f);
// The RTF that opens one of them ("{\field...{\*\fldinst ...}").
inline QByteArrayView fieldOpening(const QByteArray &entry)
{
    const qsizetype space = entry.indexOf(' ');
    return QByteArrayView(entry).sliced(space < 0 ? 0 : space + 1);
}

} // namespace rtf
