// The font table (\fonttbl): each font's name and the code page its text
// is in.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <climits>

namespace rtf {

class CodePage;

class FontTable {
public:
    // ---- reading \fonttbl
    void begin();
    void entry(int number, const CodePage *ansi);   // \fN
    void charset(int charset);       // \fcharsetN
    void codePage(int number);       // \cpgN
    void text(const char *p, qsizetype n, const CodePage *ansi);   // the name, up to ';'
    void end(const CodePage *ansi);  // the table closes: an entry missing its ';' still counts

    // ---- using it
    // The font's name, empty where it has none.
    QString name(int font) const;
    // The font's \fcharset; -1 where it gave none.
    int charsetOf(int font) const;
    // Whether the font is for double-byte text: its character set or code
    // page is Japanese, Chinese or Korean.
    bool isDoubleByte(int font) const;
    // Every named font's \fcharset, one "N<tab>name" line each, for the
    // writer to keep (FontCharsetsProperty).
    QByteArray charsets() const;
    // The page of the font's text: its own, else `ansi`. The last answer is
    // kept, since a document asks for the same font over and over.
    const CodePage *page(int font, const CodePage *ansi);

private:
    struct Font {
        QString name;
        int codePage = 0;   // 0: the document's
        int charset = -1;
    };
    QHash<int, Font> m_fonts;
    int m_entry = -1;           // the entry being read
    QByteArray m_name;
    int m_lastFont = INT_MIN;
    const CodePage *m_lastPage = nullptr;
    const CodePage *m_lastAnsi = nullptr;
};

} // namespace rtf
