// What the reader made of the style sheet's styles, kept while the sheet and
// the tables its styles name stay as they are: the character formats of each
// pair of paragraph and character style (\plain returns to them), what \pard
// gives, and what the paragraph styles give of a paragraph's flow
// (paraflow.h). The reader makes them, by replaying the styles' words; this
// room keeps them and forgets them where they go stale.
//
// Owns the formats made so far. Promises: at most MaxPairs pairs of styles
// kept (a file of ever new pairs makes them again).
#pragma once

#include "rtf/props.h"

#include <QHash>

#include <optional>

namespace rtf {

class StyleCache {
public:
    // The character formats of a pair of styles (-1: no character style),
    // null where not made yet.
    const CharProps *chars(int paragraphStyle, int characterStyle) const
    {
        const auto it = m_chars.constFind(key(paragraphStyle, characterStyle));
        return it != m_chars.constEnd() ? &*it : nullptr;
    }
    void keepChars(int paragraphStyle, int characterStyle, const CharProps &p)
    {
        if (m_chars.size() < MaxPairs)
            m_chars.insert(key(paragraphStyle, characterStyle), p);
    }
    // What \pard gives, where made.
    const std::optional<ParaProps> &plainPara() const { return m_plainPara; }
    void keepPlainPara(const ParaProps &p) { m_plainPara = p; }
    // What the paragraph styles give of the flow, where made with the sheet
    // of `styles` styles (the sheet only grows).
    std::optional<unsigned> flow(qsizetype styles) const
    {
        return styles == m_flowStyles ? std::optional<unsigned>(m_flow) : std::nullopt;
    }
    void keepFlow(qsizetype styles, unsigned flow)
    {
        m_flowStyles = styles;
        m_flow = flow;
    }

    // The fonts changed (their code pages, the default one): the character formats go.
    void forgetChars() { m_chars.clear(); }
    // A style was added, or the colours its words name changed.
    void forget()
    {
        m_chars.clear();
        m_plainPara.reset();
    }

private:
    static constexpr qsizetype MaxPairs = 1024;
    // In unsigned arithmetic: "no character style" (-1) is 0, and a style
    // numbered 2147483647 does not overflow.
    static quint64 key(int paragraphStyle, int characterStyle)
    {
        return quint64(quint32(paragraphStyle)) << 32 | (quint32(characterStyle) + 1u);
    }

    QHash<quint64, CharProps> m_chars;
    std::optional<ParaProps> m_plainPara;
    unsigned m_flow = 0;
    qsizetype m_flowStyles = 0;
};

} // namespace rtf
