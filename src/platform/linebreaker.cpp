#include "platform/linebreaker.h"

#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace platform {

LineBreaker::LineBreaker(const QTextBlock &block)
    : m_layout(block.layout()), m_option(m_layout->textOption()), m_anywhere(m_option)
{
    m_anywhere.setWrapMode(QTextOption::WrapAnywhere);
    if (m_option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere && block.length() > LongWordChars
        && m_layout->preeditAreaText().isEmpty())
        m_longWords.emplace(block.text());
}

void LineBreaker::setLineWidth(QTextLine &line, qreal width)
{
    const int wordEnd = m_longWords ? m_longWords->breakAfter(line.textStart()) : -1;
    if (wordEnd >= 0) {
        m_layout->setTextOption(m_anywhere);
        line.setLineWidth(width);
        m_layout->setTextOption(m_option);
        if (line.textStart() + line.textLength() >= wordEnd)   // the word fitted after all
            line.setLineWidth(width);
    } else {
        line.setLineWidth(width);
    }
}

int LineBreaker::LongWords::breakAfter(int from)
{
    if (from < m_from || from >= m_next)
        find(from);
    return m_next - from > LongWordChars ? m_next : -1;
}

bool LineBreaker::LongWords::separates(QChar c)
{
    return c.isSpace() || c == QChar::ObjectReplacementCharacter;
}

// Sets m_next to a place a line may end after `from`, with none before it
// (or, where that is near, one at most LongWordChars away).
void LineBreaker::LongWords::find(int from)
{
    m_from = from;
    const int n = int(m_text.size());
    int p = from + 1;
    for (; p < n; ++p) {
        if (separates(m_text[p]) || separates(m_text[p - 1]))
            break;
        if (p - from == LongWordChars) {   // far: the Unicode rules decide
            if (!m_finder)
                m_finder.emplace(QTextBoundaryFinder::Line, m_text);
            m_finder->setPosition(from);
            const qsizetype rule = m_finder->toNextBoundary();
            const int limit = rule < 0 ? n : int(rule);
            while (p < limit && !separates(m_text[p]) && !separates(m_text[p - 1]))
                ++p;
            p = std::min(p, limit);
            break;
        }
    }
    m_next = std::min(p, n);
}

} // namespace platform
