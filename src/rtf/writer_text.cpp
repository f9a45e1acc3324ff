#include "rtf/writer_text.h"

#include <QStringDecoder>

#include <array>

namespace rtf {
namespace {

// Windows-1251 byte of each BMP character that has one, else 0. Built once by
// decoding the upper half of the code page, which is one-to-one.
const std::array<uchar, 0x10000> &cp1251Bytes()
{
    static const std::array<uchar, 0x10000> table = [] {
        std::array<uchar, 0x10000> t{};
        QByteArray high(128, '\0');
        for (int i = 0; i < 128; ++i)
            high[i] = char(0x80 + i);
        QStringDecoder decode("windows-1251");
        const QString chars = decode(high);
        if (chars.size() == 128) {
            for (int i = 0; i < 128; ++i) {
                const ushort u = chars[i].unicode();
                if (u >= 0x80 && u != 0xfffd)
                    t[u] = uchar(0x80 + i);
            }
        }
        return t;
    }();
    return table;
}

const char hexDigits[] = "0123456789abcdef";

// \uN with its fallback byte, written backwards from `end`; returns where it
// starts. N is the UTF-16 unit as a signed 16-bit number. Formatted by hand:
// this runs once for every non-ASCII character.
char *unicodeToken(char *end, ushort u, const std::array<uchar, 0x10000> &bytes)
{
    char *p = end;
    const int n = short(u);
    if (const uchar b = bytes[u]) {
        *--p = hexDigits[b & 15];
        *--p = hexDigits[b >> 4];
        *--p = '\'';
        *--p = '\\';
    } else {
        *--p = '?';
    }
    unsigned v = unsigned(n < 0 ? -n : n);
    do {
        *--p = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (n < 0)
        *--p = '-';
    *--p = 'u';
    *--p = '\\';
    return p;
}

void appendUnicode(QByteArray &out, ushort u, const std::array<uchar, 0x10000> &bytes)
{
    char buf[16];
    const char *p = unicodeToken(buf + sizeof buf, u, bytes);
    out.append(p, buf + sizeof buf - p);
}

// A character that needs a token of its own; returns nullptr for ordinary text.
// `word` tells whether the token is a control word (which wants a delimiter).
const char *specialToken(ushort u, bool &word)
{
    word = false;
    switch (u) {
    case '\\': return "\\\\";
    case '{': return "\\{";
    case '}': return "\\}";
    case 0x00a0: return "\\~";
    case 0x00ad: return "\\-";
    case 0x2011: return "\\_";
    case '\t': word = true; return "\\tab";
    case '\n':
    case 0x2028:
    case 0x2029: word = true; return "\\line";
    default: return nullptr;
    }
}

} // namespace

void TextEncoder::newline()
{
    // A control word that a brace follows (a group the writer opened after
    // it) is delimited: a space there would be text of the group.
    if (m_pending && !m_out.isEmpty() && m_out.back() != '{' && m_out.back() != '}')
        m_out += ' ';
    m_out += "\r\n";
    m_lineStart = m_out.size();
    m_pending = false;
}

void TextEncoder::appendCodes(const QString &codes)
{
    static const char digits[] = "0123456789abcdef";
    qsizetype from = 0;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const ushort u = codes.at(i).unicode();
        if (u < 0x80 || u > 0xff)
            continue;
        append(codes.mid(from, i - from));
        lineBreakIfLong();
        m_out += "\\'";
        m_out += digits[u >> 4];
        m_out += digits[u & 15];
        m_pending = false;
        from = i + 1;
    }
    append(codes.mid(from));
}

void TextEncoder::append(const QString &text)
{
    const auto &bytes = cp1251Bytes();
    // Gathered in a buffer of our own and appended in pieces: one append a
    // character would cost more than the encoding.
    char buf[2048];
    int n = 0;
    auto line = [&] { return m_out.size() + n - m_lineStart; };
    auto breakLine = [&] {
        if (m_pending)
            buf[n++] = ' ';
        buf[n++] = '\r';
        buf[n++] = '\n';
        m_pending = false;
        m_lineStart = m_out.size() + n;
    };
    for (const QChar ch : text) {
        if (n > int(sizeof buf) - 32) {
            m_out.append(buf, n);
            n = 0;
        }
        const ushort u = ch.unicode();
        if (u >= 0x20 && u < 0x7f && u != '\\' && u != '{' && u != '}') {
            const qsizetype length = line();
            if (length > HardLimit || (u == ' ' && length > SoftLimit))
                breakLine();
            if (m_pending) {
                buf[n++] = ' ';
                m_pending = false;
            }
            buf[n++] = char(u);
            continue;
        }
        if (line() > SoftLimit)
            breakLine();
        bool word;
        if (const char *token = specialToken(u, word)) {
            while (*token)
                buf[n++] = *token++;
            m_pending = word;
        } else {
            // Everything else, control characters included, as \uN: what the
            // document holds comes back when it is read again.
            char tmp[16];
            const char *p = unicodeToken(tmp + sizeof tmp, u, bytes);
            while (p < tmp + sizeof tmp)
                buf[n++] = *p++;
            m_pending = false;
        }
    }
    m_out.append(buf, n);
}

void TextEncoder::appendPlain(QByteArray &out, const QString &text)
{
    const auto &bytes = cp1251Bytes();
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        if (u >= 0x20 && u < 0x7f && u != '\\' && u != '{' && u != '}') {
            out += char(u);
        } else if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u >= 0x80) {
            appendUnicode(out, u, bytes);
        }
    }
}

} // namespace rtf
