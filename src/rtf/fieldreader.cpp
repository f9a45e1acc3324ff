#include "rtf/fieldreader.h"
#include "rtf/fields.h"

namespace rtf {

int FieldReader::endInstruction(int depth, bool inBody)
{
    // The link belongs to the field group, so its \fldrslt inherits it.
    const QString target = hyperlinkTarget(m_instruction);
    if (inBody && symbolField(m_instruction).ok) {
        m_symbol = m_instruction.trimmed();
        m_symbolSize = m_size;
        m_symbolDepth = depth;
        m_symbolTexts = m_bodyTexts;
    }
    m_instruction.clear();
    if (target.isEmpty() || m_links.size() >= 1000000)
        return -1;
    m_links.append(target);
    return int(m_links.size()) - 1;
}

bool FieldReader::symbolFieldEnds(int depth)
{
    if (depth >= m_symbolDepth)
        return false;
    m_symbolDepth = 0;
    return m_bodyTexts == m_symbolTexts;
}

} // namespace rtf
