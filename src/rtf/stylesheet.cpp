#include "rtf/stylesheet.h"

#include <algorithm>

namespace rtf {
namespace {

// A style of more words than any writer gives is cut there.
constexpr int MaxWordsPerStyle = 512;
constexpr int MaxStyles = 10000;

} // namespace

void StyleSheet::beginEntry()
{
    m_entry = Style();
}

void StyleSheet::entryKind(Kind kind, int number)
{
    m_entry.kind = kind;
    m_entry.number = number;
}

void StyleSheet::word(const ControlWord &w, int value)
{
    if (m_entry.words.size() < MaxWordsPerStyle)
        m_entry.words.append({&w, value});
}

void StyleSheet::endEntry()
{
    // 222 is the number writers give for "based on nothing"; a negative
    // one is none either.
    if (m_entry.basedOn == 222 || m_entry.basedOn == m_entry.number || m_entry.basedOn < 0)
        m_entry.basedOn = -1;
    if (m_entry.next < 0)
        m_entry.next = -1;
    const qsizetype semicolon = m_entry.name.indexOf(QLatin1Char(';'));
    if (semicolon >= 0)
        m_entry.name.truncate(semicolon);
    // Control characters are no part of a name (a save has no way to write them).
    m_entry.name.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    m_entry.name = m_entry.name.trimmed();
    const quint64 k = key(m_entry.kind, m_entry.number);
    if (m_styles.size() < MaxStyles) {
        if (!m_styles.contains(k))
            m_order.append(k);
        m_styles.insert(k, m_entry);
    }
    m_entry = Style();
}

bool StyleSheet::has(Kind kind, int number) const
{
    return m_styles.contains(key(kind, number));
}

// The style and its bases, the style first.
int StyleSheet::chain(Kind kind, int number, const Style *(&out)[MaxChain]) const
{
    int count = 0;
    for (int n = number; n >= 0 && count < MaxChain;) {
        const auto it = m_styles.constFind(key(kind, n));
        if (it == m_styles.constEnd() || std::find(out, out + count, &*it) != out + count)
            break;
        out[count++] = &*it;
        n = it->basedOn;
    }
    return count;
}

} // namespace rtf
