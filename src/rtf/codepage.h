// Code pages as RTF names them (\ansicpg, \cpg, \fcharset) and the decoding
// of their bytes into UTF-16. Single-byte pages decode through a 256-entry
// table built once per page; double-byte pages know their lead bytes and
// decode a lead/trail pair on demand.
#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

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
    // The bytes this page gives `chars` (one character, or a surrogate pair
    // in UTF-8) as, such that they decode to it again; empty where the page
    // has no bytes for it. U+FFFD has none: it is what bytes that are no
    // character decode to.
    QByteArray bytesOf(QStringView chars) const;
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

// Bytes of a code page to characters, a multi-byte sequence (a double-byte
// page's lead and trail, UTF-8) held across calls until its last byte comes.
// The one decoder of the engine's 8-bit text: the reader's, kept groups'
// and the font table's names. A sequence cut short stands for U+FFFD.
class SequenceDecoder {
public:
    // The characters `b` completes in `page`: empty while its sequence goes
    // on. A sequence of another page in progress is cut first.
    QStringView feed(uchar b, const CodePage *page);
    // The sequence in progress, cut short by something else: U+FFFD; empty
    // where none is in progress.
    QStringView cut();
    bool inProgress() const { return m_have > 0; }

private:
    QStringView start(uchar b, const CodePage *page);
    uchar m_seq[4] = {};
    int m_have = 0, m_want = 0;
    const CodePage *m_page = nullptr;
    QChar m_one;
    QString m_out;
};

} // namespace rtf
