/*
 * Gathers font table entries piece by piece and answers lookups by font number. While an entry is
 * open (m_entry is 0 or more), text() and characters() fill m_name in input order; the ';' hands
 * it to endName(), which decodes and stores it and closes the entry. Decoding waits until then
 * because \fcharset and \cpg can still change the page. page() keeps its last answer, so whatever
 * changes a font's page has to reset m_lastFont.
 */
#include "rtf/fonttable.h"
#include "rtf/codepage.h"
#include "rtf/listtable.h"

namespace rtf {

// Resets only the entry in progress: fonts already in m_fonts stay, so a second table adds to the
// first or overwrites it number by number.
void FontTable::begin()
{
    m_entry = -1;
    m_name.clear();
    m_nameSize = 0;
}

void FontTable::entry(int number, const CodePage *ansi)
{
    // Stores a previous name that had no ';' before m_entry moves on, or it would be lost.
    end(ansi);
    m_entry = number;
    m_name.clear();
    m_nameSize = 0;
    m_fonts[m_entry];   // known, if nameless
    m_lastFont = INT_MIN;
}

void FontTable::charset(int charset)
{
    if (m_entry < 0)
        return;
    m_fonts[m_entry].charset = charset;
    const int cp = CodePage::numberForCharset(charset);
    // An explicit \cpg wins in either order: coming first, it makes this test fail; coming later,
    // it overwrites the page set here.
    if (cp != 0 && m_fonts[m_entry].codePage == 0)
        m_fonts[m_entry].codePage = cp;
    m_lastFont = INT_MIN;
}

void FontTable::codePage(int number)
{
    if (m_entry >= 0 && number > 0)
        m_fonts[m_entry].codePage = number;
    m_lastFont = INT_MIN;
}

// The name ends: its bytes in the font's page, a sequence cut short by a
// character (as in body text) or by the end standing for U+FFFD.
void FontTable::endName(const CodePage *ansi)
{
    if (m_entry >= 0) {
        Font &font = m_fonts[m_entry];
        const CodePage *page = font.codePage ? CodePage::forNumber(font.codePage) : ansi;
        QString name;
        SequenceDecoder decoder;
        for (const Piece &piece : std::as_const(m_name)) {
            for (const char b : piece.bytes)
                name += decoder.feed(uchar(b), page);
            // The sequence has to be closed before the piece's characters go in, or a lead byte
            // could pair with a byte of the next piece.
            name += decoder.cut();
            name += piece.chars;
        }
        // A pair the length limit cut in two is no character.
        for (qsizetype i = 0; i < name.size(); ++i) {
            if (name.at(i).isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate())
                ++i;
            else if (name.at(i).isSurrogate())
                name[i] = QChar(QChar::ReplacementCharacter);
        }
        font.name = name.trimmed();
        font.drawsSymbols = isMappedSymbolFont(font.name);
    }
    m_name.clear();
    m_nameSize = 0;
    // With no entry open, whatever follows the ';' is dropped until the next \fN.
    m_entry = -1;
}

void FontTable::text(const char *p, qsizetype n, const CodePage *ansi)
{
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == ';') {
            endName(ansi);
        } else if (m_entry >= 0 && m_nameSize < MaxName) {
            // Bytes after characters need a new piece to keep the order: byte A, character é, byte
            // B become {A, é} and {B, none}.
            if (m_name.isEmpty() || !m_name.last().chars.isEmpty())
                m_name.append(Piece());
            m_name.last().bytes.append(p[i]);
            ++m_nameSize;
        }
    }
}

void FontTable::characters(QStringView chars, const CodePage *ansi)
{
    for (const QChar c : chars) {
        if (c == QLatin1Char(';')) {
            endName(ansi);
        } else if (m_entry >= 0 && m_nameSize < MaxName) {
            if (m_name.isEmpty())
                m_name.append(Piece());
            m_name.last().chars.append(c);
            ++m_nameSize;
        }
    }
}

void FontTable::end(const CodePage *ansi)
{
    // With nothing gathered endName() is not called, so a font number listed again without a name
    // keeps its earlier one.
    if (m_entry >= 0 && !m_name.isEmpty())
        endName(ansi);
}

bool FontTable::drawsSymbols(int font) const
{
    const auto it = m_fonts.constFind(font);
    return it != m_fonts.constEnd() && it->drawsSymbols;
}

QString FontTable::name(int font) const
{
    const auto it = m_fonts.constFind(font);
    return it != m_fonts.constEnd() ? it->name : QString();
}

const CodePage *FontTable::page(int font, const CodePage *ansi)
{
    // Both keys have to match, since the answer for a font without a page of its own is `ansi`
    // itself.
    if (font == m_lastFont && ansi == m_lastAnsi)
        return m_lastPage;
    const auto it = m_fonts.constFind(font);
    m_lastPage = it != m_fonts.constEnd() && it->codePage != 0 ? CodePage::forNumber(it->codePage) : ansi;
    m_lastFont = font;
    m_lastAnsi = ansi;
    return m_lastPage;
}

int FontTable::charsetOf(int font) const
{
    const auto it = m_fonts.constFind(font);
    return it == m_fonts.constEnd() ? -1 : it->charset;
}

bool FontTable::isDoubleByte(int font) const
{
    const auto it = m_fonts.constFind(font);
    if (it == m_fonts.constEnd())
        return false;
    switch (it->charset) {
    case 128: case 129: case 130: case 134: case 136:   // Windows: Japanese, Korean, Johab, Chinese
    case 78: case 79: case 80: case 81:                  // Macintosh: the same
        return true;
    default:
        break;
    }
    // Reached by the other charsets too, so \fcharset0 with \cpg932 counts as double-byte.
    switch (it->codePage) {
    case 932: case 936: case 949: case 950: case 1361:
        return true;
    default:
        return false;
    }
}

QByteArray FontTable::charsets() const
{
    QByteArray out;
    for (auto it = m_fonts.constBegin(); it != m_fonts.constEnd(); ++it) {
        if (!it->name.isEmpty())
            out += QByteArray::number(it->charset) + '\t' + it->name.toUtf8() + '\n';
    }
    return out;
}

} // namespace rtf
