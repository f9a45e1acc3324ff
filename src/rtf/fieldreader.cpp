/*
 * Decides at the end of each instruction whether its field is a symbol, a link or one to keep, and
 * as groups close compares body text counts to find results that gave no text. endInstruction
 * clears the instruction that keeps and keep read, so both must be called before it.
 */
#include "rtf/fieldreader.h"
#include "rtf/fields.h"

namespace rtf {

bool FieldReader::keeps(bool inBody) const
{
    return inBody && !symbolField(m_instruction).ok;
}

int FieldReader::keep(QByteArray opening, QByteArrayView instruction, int enclosing, int depth)
{
    if (m_chains.size() >= 1000000)
        return -1;
    QByteArrayList chain = enclosing >= 0 && enclosing < m_chains.size() ? m_chains.at(enclosing) : QByteArrayList();
    // The index in front tells apart fields with equal openings: field 3 in the result of field 1
    // has a chain of two entries, starting with 1 and 3.
    chain.append(QByteArray::number(m_chains.size()) + ' ' + opening);
    m_chains.append(std::move(chain));
    const int field = int(m_chains.size()) - 1;
    m_open.append({depth, m_bodyTexts, field, formFieldShown(m_instruction, instruction),
                   formFieldBoxSize(m_instruction, instruction)});
    return field;
}

void FieldReader::keepWithInstruction(int field, int depth, QByteArrayView group)
{
    if (m_open.isEmpty() || m_open.last().field != field || m_open.last().depth != depth || field < 0
        || field >= m_chains.size() || m_open.last().texts != m_bodyTexts)
        return;
    m_chains[field].last() += group;
}

FieldReader::EmptyResult FieldReader::keptFieldEnds(int depth)
{
    EmptyResult out;
    while (!m_open.isEmpty() && depth < m_open.last().depth) {
        // A field opened at depth 3 ends when 2 groups remain. Where several end at once, the
        // innermost empty one is returned.
        const Open open = m_open.takeLast();
        if (open.texts == m_bodyTexts && out.field < 0)
            out = {open.field, open.shown, open.halfPoints};
    }
    return out;
}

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
    if (!inBody || target.isEmpty() || m_links.size() >= 1000000)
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
