// The font table (\fonttbl): each font's name and the code page its text
// is in. A name is its bytes, decoded in the font's own code page once its
// entry has said which (at its ';'), and the characters \uN and the control
// symbols give, which need no page; a ';' of either kind ends the name.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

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
    void text(const char *p, qsizetype n, const CodePage *ansi);   // the name's bytes, up to ';'
    void characters(QStringView chars, const CodePage *ansi);      // its characters, up to ';'
    void end(const CodePage *ansi);  // the table closes: an entry missing its ';' still counts

    // ---- using it
    // The font's name, empty where it has none.
    QString name(int font) const;
    // Whether the font is one whose codes draw other characters (Symbol,
    // Wingdings: by its name; listtable.h).
    bool drawsSymbols(int font) const;
    // The font's \fcharset; -1 where it gave none.
    int charsetOf(int font) const;
    // Whether the font is for double-byte text: its character set or code
    // page is Japanese, Chinese or Korean.
    bool isDoubleByte(int font) const;
    // Every named font's \fcharset, one "N<tab>name" line each (-1 where
    // the entry gave none), for the writer to keep (FontCharsetsProperty).
    QByteArray charsets() const;
    // The page of the font's text: its own, else `ansi`. The last answer is
    // kept, since a document asks for the same font over and over.
    const CodePage *page(int font, const CodePage *ansi);

private:
    struct Font {
        QString name;
        int codePage = 0;   // 0: the document's
        int charset = -1;
        bool drawsSymbols = false;
    };
    QHash<int, Font> m_fonts;
    void endName(const CodePage *ansi);

    int m_entry = -1;           // the entry being read
    // The name read so far: runs of bytes, each followed by characters.
    struct Piece {
        QByteArray bytes;
        QString chars;
    };
    QList<Piece> m_name;
    qsizetype m_nameSize = 0;   // bytes and characters, at most MaxName
    static constexpr qsizetype MaxName = 256;
    int m_lastFont = INT_MIN;
    const CodePage *m_lastPage = nullptr;
    const CodePage *m_lastAnsi = nullptr;
};

} // namespace rtf
