#include "rtf/codepage.h"

#include <QHash>
#include <QMutex>
#include <QStringDecoder>

#include <memory>
#include <unordered_map>

namespace rtf {

namespace {

// The ICU names QStringDecoder knows for the pages RTF files use.
QByteArray icuName(int cp)
{
    switch (cp) {
    case 437: return "IBM437";
    case 850: return "IBM850";
    case 852: return "IBM852";
    case 860: return "IBM860";
    case 862: return "IBM862";
    case 863: return "IBM863";
    case 865: return "IBM865";
    case 866: return "IBM866";
    case 874: return "windows-874";
    case 932: return "windows-31j";
    case 936: return "GBK";
    case 949: return "windows-949";
    case 950: return "windows-950";
    case 10000: return "macintosh";
    case 10001: return "windows-31j";   // Mac Japanese: Shift-JIS with a few extra symbols
    case 10006: return "x-mac-greek";
    case 10007: return "x-mac-cyrillic";
    case 10029: return "x-mac-ce";
    case 10081: return "x-mac-turkish";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 28591: return "ISO-8859-1";
    case 28595: return "ISO-8859-5";
    case 65001: return "UTF-8";
    default:
        if (cp >= 1250 && cp <= 1258)
            return "windows-" + QByteArray::number(cp);
        return QByteArray();
    }
}

} // namespace

CodePage::CodePage(int number) : m_number(number), m_name(icuName(number))
{
    for (int b = 0; b < 0x100; ++b) {
        m_table[b] = QChar(b);
        m_length[b] = 1;
    }
    if (number == 65001) {
        m_multiByte = true;
        for (int b = 0xC2; b <= 0xF4; ++b)
            m_length[b] = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        for (int b = 0x80; b < 0x100; ++b)
            if (m_length[b] > 1)
                m_table[b] = QChar(QChar::ReplacementCharacter);
        return;
    }
    if (number == 28591)
        return;
    // One stateless decoder for all the bytes: opening an ICU converter
    // costs far more than using it.
    QStringDecoder decoder(m_name.constData(), QStringDecoder::Flag::Stateless);
    auto decodeOne = [&decoder](const char *bytes, int n) {
        const QString s = decoder.decode(QByteArrayView(bytes, n));
        return s.size() == 1 && s.at(0) != QChar(QChar::ReplacementCharacter) ? s.at(0) : QChar();
    };
    for (int b = 0x80; b < 0x100; ++b) {
        const char c = char(b);
        const QChar ch = decodeOne(&c, 1);
        m_table[b] = ch.isNull() ? QChar(QChar::ReplacementCharacter) : ch;
    }
    const bool doubleByte = number == 932 || number == 936 || number == 949 || number == 950 || number == 10001;
    if (!doubleByte)
        return;
    // Every pair of the page, decoded once; a lead byte is one that starts
    // a valid pair and is no character by itself (Shift-JIS's half-width
    // katakana are single bytes among the leads: the stateless decoder drops
    // an unfinished lead, so their pair with one "decodes" to the katakana).
    QString pairs(0x80 * 256, QChar());
    int leads = 0;
    for (int b = 0x81; b < 0xFF; ++b) {
        if (m_table[b] != QChar(QChar::ReplacementCharacter))
            continue;
        bool lead = false;
        for (int trail = 0x40; trail < 0xFF; ++trail) {
            const char pair[2] = {char(b), char(trail)};
            const QChar ch = decodeOne(pair, 2);
            pairs[leads * 256 + trail] = ch;
            lead = lead || !ch.isNull();
        }
        if (lead) {
            m_length[b] = 2;
            m_leadIndex[b] = uchar(leads++);
            m_table[b] = QChar(QChar::ReplacementCharacter);
        } else {
            for (int trail = 0; trail < 256; ++trail)
                pairs[leads * 256 + trail] = QChar();
        }
    }
    m_multiByte = leads > 0;
    pairs.truncate(leads * 256);
    m_pairs = pairs;
}

void CodePage::appendSequence(const uchar *bytes, int n, QString &out) const
{
    // UTF-8 decodes without ICU; a double-byte pair the table does not know
    // is no character of its page.
    if (m_number == 65001) {
        const QString s = QString::fromUtf8(reinterpret_cast<const char *>(bytes), n);
        out += s.isEmpty() ? QString(QChar(QChar::ReplacementCharacter)) : s;
        return;
    }
    const QChar c = n == 2 ? pair(bytes[0], bytes[1]) : QChar();
    out += c.isNull() ? QChar(QChar::ReplacementCharacter) : c;
}

QByteArray CodePage::bytesOf(QStringView chars) const
{
    if (chars.isEmpty() || chars.contains(QChar(QChar::ReplacementCharacter)))
        return QByteArray();
    if (m_number == 65001) {
        const bool whole = chars.size() == 1 ? !chars.at(0).isSurrogate()
                                             : chars.size() == 2 && QChar::isHighSurrogate(chars.at(0).unicode())
                                                 && QChar::isLowSurrogate(chars.at(1).unicode());
        return whole ? chars.toUtf8() : QByteArray();
    }
    if (chars.size() != 1)
        return QByteArray();
    const QChar c = chars.at(0);
    for (int b = 0; b < 0x100; ++b)
        if (m_length[b] == 1 && m_table[b] == c)
            return QByteArray(1, char(b));
    const qsizetype at = m_pairs.indexOf(c);
    if (at < 0)
        return QByteArray();
    for (int lead = 0x81; lead < 0x100; ++lead) {
        if (m_length[lead] == 2 && m_leadIndex[lead] == at / 256) {
            const char pair[2] = {char(lead), char(at % 256)};
            return QByteArray(pair, 2);
        }
    }
    return QByteArray();
}

const CodePage *CodePage::forNumber(int cp)
{
    static QMutex mutex;
    static std::unordered_map<int, std::unique_ptr<const CodePage>> pages;
    if (icuName(cp).isEmpty())
        cp = 1252;
    QMutexLocker lock(&mutex);
    std::unique_ptr<const CodePage> &page = pages[cp];
    if (!page)
        page.reset(new CodePage(cp));
    return page.get();
}

int CodePage::numberForCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;
    case 2: return 28591;   // Symbol: the bytes stay as they are (Latin-1)
    case 77: return 10000;
    case 78: return 10001;
    case 128: return 932;
    case 129: return 949;
    case 130: return 949;   // Johab has no decoder here; Korean is the closest
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 437;
    default: return 0;
    }
}

QStringView SequenceDecoder::start(uchar b, const CodePage *page)
{
    const int len = page->sequenceLength(b);
    if (len > 1) {
        m_seq[0] = b;
        m_have = 1;
        m_want = len;
        m_page = page;
        return {};
    }
    m_one = page->single(b);
    return QStringView(&m_one, 1);
}

QStringView SequenceDecoder::feed(uchar b, const CodePage *page)
{
    if (m_have == 0)
        return start(b, page);
    if (page != m_page) {
        m_have = 0;
        m_out = QChar(QChar::ReplacementCharacter);
        m_out += start(b, page);
        return m_out;
    }
    m_seq[m_have++] = b;
    if (m_have < m_want)
        return {};
    m_have = 0;
    const QChar c = m_want == 2 ? page->pair(m_seq[0], m_seq[1]) : QChar();
    if (!c.isNull()) {
        m_one = c;
        return QStringView(&m_one, 1);
    }
    m_out.clear();
    page->appendSequence(m_seq, m_want, m_out);
    return m_out;
}

QStringView SequenceDecoder::cut()
{
    if (m_have == 0)
        return {};
    m_have = 0;
    m_one = QChar(QChar::ReplacementCharacter);
    return QStringView(&m_one, 1);
}

} // namespace rtf
