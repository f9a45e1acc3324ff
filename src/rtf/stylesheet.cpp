#include "rtf/stylesheet.h"

namespace rtf {
namespace {

// A style of more words than any writer gives, or a chain longer than any
// sheet has, is cut there.
constexpr int MaxWordsPerStyle = 512;
constexpr int MaxChain = 64;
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
    // 222 is the number writers give for "based on nothing".
    if (m_entry.basedOn == 222 || m_entry.basedOn == m_entry.number)
        m_entry.basedOn = -1;
    if (m_styles.size() < MaxStyles)
        m_styles.insert(key(m_entry.kind, m_entry.number), m_entry);
    m_entry = Style();
}

bool StyleSheet::has(Kind kind, int number) const
{
    return m_styles.contains(key(kind, number));
}

// The style and its bases, the style first.
QVector<const StyleSheet::Style *> StyleSheet::chain(Kind kind, int number) const
{
    QVector<const Style *> out;
    int n = number;
    while (n >= 0 && out.size() < MaxChain) {
        const auto it = m_styles.constFind(key(kind, n));
        if (it == m_styles.constEnd() || out.contains(&*it))
            break;
        out.append(&*it);
        n = it->basedOn;
    }
    return out;
}

} // namespace rtf
