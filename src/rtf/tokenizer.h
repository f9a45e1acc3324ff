// The RTF tokenizer: one forward pass over the raw bytes, yielding braces,
// control words (with their optional signed parameter), control symbols,
// \'hh bytes, \bin payloads and runs of plain text. Line ends and NUL bytes
// outside \bin carry no meaning in RTF and never reach the reader.
#pragma once

#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <climits>
#include <cstring>

namespace rtf {

struct Token {
    enum Kind : unsigned char { End, Open, Close, Word, Symbol, Hex, Text, Bin };
    Kind kind = End;
    bool hasParam = false;
    bool badHex = false;      // a \' whose two digits were not both hex
    unsigned char hex = 0;    // Hex: the byte; Symbol: the character after the backslash
    int param = 0;            // Word: the parameter, saturated to the int range
    const char *data = nullptr;   // Word: its name; Text: the run; Bin: the payload
    qsizetype size = 0;
    qsizetype offset = 0;     // where the token starts in the input

    bool is(const char *word, qsizetype n) const { return size == n && std::memcmp(data, word, n) == 0; }
};

class Tokenizer {
public:
    explicit Tokenizer(QByteArrayView bytes)
        : m_begin(bytes.data()), m_p(bytes.data()), m_end(bytes.data() + bytes.size()) {}

    qsizetype position() const { return m_p - m_begin; }
    qsizetype size() const { return m_end - m_begin; }

    // Whether the token at `offset` is the first of its group: what comes
    // before it, past ignored line ends and NULs, is a '{' that is no \{.
    bool opensGroup(qsizetype offset) const
    {
        const char *p = m_begin + offset;
        while (p > m_begin && (p[-1] == '\r' || p[-1] == '\n' || p[-1] == '\0'))
            --p;
        if (p == m_begin || p[-1] != '{')
            return false;
        qsizetype slashes = 0;
        for (const char *q = p - 1; q > m_begin && q[-1] == '\\'; --q)
            ++slashes;
        return slashes % 2 == 0;
    }

    Token next()
    {
        Token t;
        // Skip what RTF ignores between tokens.
        while (m_p < m_end && (*m_p == '\r' || *m_p == '\n' || *m_p == '\0'))
            ++m_p;
        t.offset = m_p - m_begin;
        if (m_p >= m_end)
            return t;
        const char c = *m_p;
        if (c == '{') {
            ++m_p;
            t.kind = Token::Open;
            return t;
        }
        if (c == '}') {
            ++m_p;
            t.kind = Token::Close;
            return t;
        }
        if (c != '\\') {
            const char *start = m_p;
            while (m_p < m_end && !isSpecial(uchar(*m_p)))
                ++m_p;
            t.kind = Token::Text;
            t.data = start;
            t.size = m_p - start;
            return t;
        }
        ++m_p;
        if (m_p >= m_end) {
            t.kind = Token::Symbol;   // a backslash cut off by the end: nothing
            return t;
        }
        const char d = *m_p;
        if (isLetter(d)) {
            const char *start = m_p;
            while (m_p < m_end && isLetter(*m_p))
                ++m_p;
            t.kind = Token::Word;
            t.data = start;
            t.size = m_p - start;
            readParameter(t);
            if (m_p < m_end && *m_p == ' ')
                ++m_p;
            if (t.is("bin", 3))
                readBinary(t);
            return t;
        }
        ++m_p;
        if (d == '\'') {
            t.kind = Token::Hex;
            if (m_end - m_p >= 2) {
                const int hi = hexValue(m_p[0]);
                const int lo = hexValue(m_p[1]);
                if ((hi | lo) >= 0) {
                    t.hex = uchar(hi * 16 + lo);
                    m_p += 2;
                    return t;
                }
            }
            int value = 0;
            int digits = 0;
            // Two characters belong to the byte even where they are no hex
            // digits (`\'3?`), but never a brace or backslash.
            while (digits < 2 && m_p < m_end && *m_p != '\\' && *m_p != '{' && *m_p != '}') {
                const int v = hexValue(*m_p);
                if (v < 0)
                    t.badHex = true;
                value = value * 16 + (v < 0 ? 0 : v);
                ++digits;
                ++m_p;
            }
            if (digits < 2)
                t.badHex = true;
            t.hex = uchar(value);
            return t;
        }
        t.kind = Token::Symbol;
        // "\<CR><LF>" and "\<LF>" are paragraph marks.
        t.hex = (d == '\r' || d == '\n') ? uchar('\n') : uchar(d);
        if (d == '\r' && m_p < m_end && *m_p == '\n')
            ++m_p;
        return t;
    }

    // Whether plain text or a well-formed \'hh comes next (after the line
    // ends and NULs that carry no meaning, which it passes).
    bool textFollows()
    {
        while (m_p < m_end && (*m_p == '\r' || *m_p == '\n' || *m_p == '\0'))
            ++m_p;
        if (m_p >= m_end || *m_p == '{' || *m_p == '}')
            return false;
        if (*m_p != '\\')
            return true;
        return m_end - m_p >= 4 && m_p[1] == '\'' && (hexValue(m_p[2]) | hexValue(m_p[3])) >= 0;
    }

    // Body text under a single-byte code page, decoded in one tight loop:
    // plain bytes and well-formed \'hh escapes, each through `table`, are
    // appended to `out` until something else comes (a brace, a control word
    // or symbol, a broken escape) or the input offset `stop`. Line ends and
    // NULs are skipped as next() skips them; whatever stops the loop is left
    // for next(). The reader calls this only where such text goes straight
    // into the current run, and it gives the run what the tokens one by one
    // would have given it: it is the reader's one fast path for body text.
    void decodeText(const QChar *table, QString &out, qsizetype stop)
    {
        const char *end = stop < m_end - m_begin ? m_begin + stop : m_end;
        if (m_p >= end)
            return;
        const qsizetype size = out.size();
        out.reserve(size + (end - m_p) + 1);
        QString::DataPointer &d = out.data_ptr();
        char16_t *const first = d.data() + size;
        char16_t *w = first;
        const char *p = m_p;
        while (p < end) {
            const uchar c = uchar(*p);
            if (c == '\\') {
                if (end - p < 4 || p[1] != '\'')
                    break;
                const int hi = hexValue(p[2]);
                const int lo = hexValue(p[3]);
                if ((hi | lo) < 0)
                    break;
                *w++ = table[hi * 16 + lo].unicode();
                p += 4;
            } else if (c == '{' || c == '}') {
                break;
            } else if (c == '\r' || c == '\n' || c == 0) {
                ++p;
            } else {
                *w++ = table[c].unicode();
                ++p;
            }
        }
        d.size = size + (w - first);
        *w = u'\0';
        m_p = p;
    }

private:
    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    // The bytes that end a run of text.
    static bool isSpecial(uchar c)
    {
        struct Table {
            bool special[256] = {};
            constexpr Table()
            {
                special[uchar('\\')] = special[uchar('{')] = special[uchar('}')] = true;
                special[uchar('\r')] = special[uchar('\n')] = special[0] = true;
            }
        };
        static constexpr Table table;
        return table.special[c];
    }
    static int hexValue(char c)
    {
        struct Table {
            signed char value[256] = {};
            constexpr Table()
            {
                for (int i = 0; i < 256; ++i)
                    value[i] = -1;
                for (int i = 0; i < 10; ++i)
                    value['0' + i] = char(i);
                for (int i = 0; i < 6; ++i)
                    value['a' + i] = value['A' + i] = char(10 + i);
            }
        };
        static constexpr Table table;
        return table.value[uchar(c)];
    }

    void readParameter(Token &t)
    {
        const char *p = m_p;
        bool negative = false;
        if (p < m_end && *p == '-') {
            negative = true;
            ++p;
        }
        if (p >= m_end || *p < '0' || *p > '9')
            return;   // a lone '-' is text, not part of the word
        long long value = 0;
        while (p < m_end && *p >= '0' && *p <= '9') {
            if (value <= INT_MAX)
                value = value * 10 + (*p - '0');
            ++p;
        }
        if (value > INT_MAX)
            value = INT_MAX;
        t.hasParam = true;
        t.param = negative ? int(-value) : int(value);
        m_p = p;
    }

    // \binN: N raw bytes follow, bounded by what is left of the input.
    void readBinary(Token &t)
    {
        qsizetype n = t.hasParam && t.param > 0 ? t.param : 0;
        if (n > m_end - m_p)
            n = m_end - m_p;
        t.kind = Token::Bin;
        t.data = m_p;
        t.size = n;
        m_p += n;
    }

    const char *m_begin;
    const char *m_p;
    const char *m_end;
};

} // namespace rtf
