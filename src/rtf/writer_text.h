// Text as RTF: 7-bit ASCII as is, RTF's own characters escaped, everything
// else as a signed \uN followed by its Windows-1251 byte (or '?') for readers
// that know no Unicode. Also keeps the output's lines short.
#pragma once

#include <QByteArray>
#include <QString>

namespace rtf {

class TextEncoder {
public:
    explicit TextEncoder(QByteArray &out) : m_out(out) {}

    // The last thing written was a control word: text that follows needs a space.
    void needDelimiter() { m_pending = true; }
    void noDelimiter() { m_pending = false; }

    // Appends the text of a run (tabs, line separators and the special spaces
    // and hyphens as their control words), breaking long lines between tokens.
    void append(const QString &text);
    // Appends the codes of a symbol font's text (listtable.h,
    // toSymbolFont): U+0080-U+00FF as the bytes \'hh, the rest as append().
    void appendCodes(const QString &codes);

    // Ends the output line here, delimiting a pending control word first.
    void newline();

    // Ends the line where it has grown long.
    void lineBreakIfLong()
    {
        if (m_out.size() - m_lineStart > SoftLimit)
            newline();
    }

    // Appends text with no line breaking nor delimiter tracking: for names and
    // link targets inside a destination; the caller delimits what goes before.
    static void appendPlain(QByteArray &out, const QString &text);

private:
    static constexpr qsizetype SoftLimit = 200;   // break at the next space past this
    static constexpr qsizetype HardLimit = 250;   // break before any token past this

    QByteArray &m_out;
    qsizetype m_lineStart = 0;
    bool m_pending = false;
};

} // namespace rtf
