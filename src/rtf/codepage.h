// Code pages as RTF names them (\ansicpg, \cpg, \fcharset) and the decoding
// of their bytes into UTF-16. Single-byte pages decode through a 256-entry
// table built once per page; double-byte pages know their lead bytes and
// decode a lead/trail pair on demand.
#pragma once

#include <QChar>
#include <QString>

namespace rtf {

class CodePage {
public:
    // The page for a Windows code page number (1251, 932, 10000, ...). Unknown
    // numbers fall back to Windows-1252. The object lives for the program.
    static const CodePage *forNumber(int cp);
    // The code page a font's \fcharset stands for, 0 where it names none of
    // its own (1 = "default": the document's \ansicpg applies).
    static int numberForCharset(int charset);

    int number() const { return m_number; }
    bool isMultiByte() const { return m_multiByte; }
    // How many bytes the sequence that starts with `b` takes: 1 for a byte
    // that stands alone, 2 for the lead byte of a double-byte page, 2 to 4
    // for the lead of a UTF-8 sequence.
    int sequenceLength(uchar b) const { return m_length[b]; }
    // The character of a single byte (for a lead byte: what it stands for
    // when its trail bytes are missing, U+FFFD).
    QChar single(uchar b) const { return m_table[b]; }
    // The whole table of single bytes.
    const QChar *singles() const { return m_table; }
    // Appends the character(s) of a whole multi-byte sequence.
    void appendSequence(const uchar *bytes, int n, QString &out) const;
    // The character of a lead/trail pair of a double-byte page, from a table
    // built once; U+0000 where the pair needs the decoder (a pair that
    // makes two UTF-16 units or none).
    QChar pair(uchar lead, uchar trail) const
    {
        return m_pairs.isEmpty() ? QChar() : m_pairs.at(m_leadIndex[lead] * 256 + trail);
    }

private:
    explicit CodePage(int number);
    int m_number;
    bool m_multiByte = false;
    QByteArray m_name;
    QChar m_table[256];
    uchar m_length[256];
    uchar m_leadIndex[256] = {};   // row of m_pairs for each lead byte
    QString m_pairs;
};

} // namespace rtf
