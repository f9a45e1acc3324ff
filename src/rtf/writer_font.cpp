#include "rtf/writer_font.h"
#include "rtf/writer_text.h"
#include "rtf/codepage.h"
#include "rtf/rtf.h"

#include <QVector>

namespace rtf {
namespace {

// The font of a run's double-byte text where it has one of its own: the
// second of its families.
QString doubleByteFamily(const QTextCharFormat &f)
{
    const QStringList list = f.property(QTextFormat::FontFamilies).toStringList();
    if (list.size() < 2 || list.first().isEmpty() || list.at(1).isEmpty() || list.at(1) == list.first())
        return QString();
    return list.at(1);
}

// The family keyword of the font table, guessed from the name.
const char *familyKeyword(const QString &name)
{
    const QString n = name.toLower();
    auto has = [&](const char *s) { return n.contains(QLatin1String(s)); };
    if (has("courier") || has("mono") || has("consol") || has("fixed") || has("typewriter"))
        return "\\fmodern";
    if (has("symbol") || has("wingding") || has("webding"))
        return "\\ftech";
    if (has("sans") || has("arial") || has("helvet") || has("verdana") || has("tahoma") || has("calibri")
        || has("segoe") || has("liberation sans"))
        return "\\fswiss";
    if (has("times") || has("serif") || has("georgia") || has("roman") || has("cambria") || has("garamond"))
        return "\\froman";
    return "\\fnil";
}

bool isSymbolFont(const QString &name)
{
    const QString n = name.toLower();
    return n.contains(QLatin1String("symbol")) || n.contains(QLatin1String("wingding"))
        || n.contains(QLatin1String("webding"));
}

// The character set whose code page takes a font's name whole, as readers
// of every age expect it: Cyrillic in Windows-1251, Western accents in 1252,
// CJK names in their double-byte page; 1251's where none does (then what it
// lacks goes as \uN).
int nameCharset(const QString &name)
{
    bool kana = false, hangul = false, fullwidthLatin = false;
    for (QChar c : name) {
        const ushort u = c.unicode();
        kana |= u >= 0x3040 && u <= 0x30ff;
        hangul |= (u >= 0xac00 && u <= 0xd7a3) || (u >= 0x1100 && u <= 0x11ff) || (u >= 0x3130 && u <= 0x318f);
        fullwidthLatin |= u >= 0xff01 && u <= 0xff5e;
    }
    QVector<int> order = {204, 0};
    if (kana || fullwidthLatin)
        order += {128, 134, 136};
    else if (hangul)
        order += {129};
    else
        order += {134, 136, 128, 129};
    for (const int charset : std::as_const(order)) {
        const CodePage *page = CodePage::forNumber(CodePage::numberForCharset(charset));
        bool whole = true;
        for (qsizetype i = 0; whole && i < name.size(); ++i)
            whole = !page->bytesOf(QStringView(name).sliced(i, 1)).isEmpty();
        if (whole)
            return charset;
    }
    return 204;
}

// The character set of the font of a run's double-byte text, where its name
// says no Far-East one: guessed from the name, Japanese where it tells none.
int farEastCharset(const QString &name)
{
    const QString n = name.toLower();
    auto has = [&](const char *s) { return n.contains(QLatin1String(s)); };
    if (has("gulim") || has("batang") || has("dotum") || has("gungsuh") || has("malgun"))
        return 129;
    if (has("mingliu") || has("biau") || has("jhenghei"))
        return 136;
    if (has("sim") || has("song") || has("hei") || has("kai") || has("fang") || has("dengxian"))
        return 134;
    return 128;
}

// A font's name as the reader takes it back: each character in the bytes
// `page` (the one its \fcharset names) gives it, letters and digits as they
// are and every other byte as \'hh, so no byte of a double-byte name can be
// taken for RTF's own characters; a character the page has no bytes for as
// \uN.
void appendFontName(QByteArray &out, const QString &name, const CodePage *page)
{
    static const char hex[] = "0123456789abcdef";
    for (qsizetype i = 0; i < name.size(); ++i) {
        const qsizetype n = name.at(i).isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QStringView chars = QStringView(name).sliced(i, n);
        i += n - 1;
        const QByteArray bytes = page->bytesOf(chars);
        if (bytes.isEmpty()) {
            TextEncoder::appendPlain(out, chars.toString());
            continue;
        }
        for (const char ch : bytes) {
            const uchar b = uchar(ch);
            if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == ' ' || b == '-') {
                out += char(b);
            } else {
                out += "\\'";
                out += hex[b >> 4];
                out += hex[b & 15];
            }
        }
    }
}

} // namespace

QString fontFamily(const QTextCharFormat &f)
{
    const QVariant families = f.property(QTextFormat::FontFamilies);
    if (families.isValid()) {
        const QStringList list = families.toStringList();
        if (!list.isEmpty() && !list.first().isEmpty())
            return list.first();
    }
    return f.stringProperty(QTextFormat::FontFamily);
}


FontTableWriter::FontTableWriter(const QString &defaultFamily, const QByteArray &readCharsets)
    : m_defaultFamily(defaultFamily)
{
    for (const QByteArray &line : readCharsets.split('\n')) {
        const int tab = line.indexOf('\t');
        if (tab <= 0)
            continue;
        const QString name = QString::fromUtf8(line.mid(tab + 1));
        int charset = line.left(tab).toInt();
        if (charset < 0) {
            // A symbol font the file gave no character set is in the one a
            // reader assumes then, ANSI (its codes are bytes of that set to
            // other readers, not private-use characters); another font's
            // is the writer's to choose.
            if (!isSymbolFont(name))
                continue;
            charset = 0;
        }
        m_readSymbol[name] = m_readSymbol.value(name, false) || charset == 2;
        if (!m_readCharsets.contains(name))
            m_readCharsets.insert(name, charset);
    }
    index(m_defaultFamily);
}

int FontTableWriter::index(const QString &family)
{
    auto it = m_index.constFind(family);
    if (it != m_index.constEnd())
        return *it;
    const int i = m_fonts.size();
    m_fonts.append(family);
    m_index.insert(family, i);
    return i;
}

void FontTableWriter::keepCharset(const QString &family, int charset)
{
    if (!m_charsets.contains(family))
        m_charsets.insert(family, charset);
}

void FontTableWriter::runWords(const QTextCharFormat &f, QByteArray &w)
{
    const QString family = fontFamily(f);
    const QByteArray font = QByteArray::number(index(family.isEmpty() ? m_defaultFamily : family));
    // A run of a symbol font's codes is written as the codes: its font has
    // the character set they were read in, where they read so again.
    if (f.hasProperty(SymbolTextProperty)) {
        const QString name = family.isEmpty() ? m_defaultFamily : family;
        keepCharset(name, m_readCharsets.value(name, 2));
    }
    const QString fe = doubleByteFamily(f);
    if (fe.isEmpty()) {
        w += "\\f" + font;
        return;
    }
    // The single-byte kinds of text in the first family, double-byte text
    // in the second; \f last, for the readers that know only it.
    w += "\\hich\\af" + font + "\\dbch\\af" + QByteArray::number(index(fe)) + "\\loch\\f" + font;
    // Its entry says it is a Far-East font, as the reader requires, also
    // where its name is no Far-East page's (then written with \uN).
    switch (nameCharset(fe)) {
    case 128: case 129: case 134: case 136:
        break;
    default:
        keepCharset(fe, farEastCharset(fe));
    }
}

// Whether a font's text is in the symbol character set: as the font was
// read (a "Symbol MT" may have been Thai), else as its name suggests.
bool FontTableWriter::symbolCharset(const QString &font) const
{
    const auto it = m_readSymbol.constFind(font);
    return it != m_readSymbol.constEnd() ? *it : isSymbolFont(font);
}

void FontTableWriter::write(QByteArray &out) const
{
    out += "{\\fonttbl";
    for (int i = 0; i < m_fonts.size(); ++i) {
        QString name = m_fonts[i];
        name.remove(QLatin1Char(';'));
        out += "\r\n{\\f" + QByteArray::number(i) + familyKeyword(name);
        const int charset = m_charsets.value(m_fonts[i], symbolCharset(m_fonts[i]) ? 2 : nameCharset(name));
        out += "\\fcharset" + QByteArray::number(charset) + ' ';
        const int page = CodePage::numberForCharset(charset);
        appendFontName(out, name, CodePage::forNumber(page ? page : SavedAnsiCodePage));
        out += ";}";
    }
    out += "}";
}

} // namespace rtf
