#include "rtf/qtformats.h"
#include "rtf/charproperties.h"
#include "rtf/fieldreader.h"
#include "rtf/paraproperties.h"

namespace rtf {

const QTextCharFormat &QtFormats::chars(const CharProps &p)
{
    auto it = m_chars.constFind(p);
    if (it != m_chars.constEnd())
        return *it;
    if (m_chars.size() >= 4096)
        m_chars.clear();   // a file of ever new formats: keep the cache small
    const QTextCharFormat f = showChars(p, {m_fonts, m_colors, m_styles, m_fields.links(), m_fields.chains(), m_defaultFont});
    return *m_chars.insert(p, f);
}

QTextBlockFormat QtFormats::block(const ParaProps &p, const ListItem *item, unsigned stylesFlow)
{
    // An item's format is made with its level's indents: only formats
    // outside lists are kept.
    if (item)
        return showPara(p, {m_colors, m_styles, item, stylesFlow});
    if (m_blockPropsValid && p.sameBlock(m_blockProps) && p.style == m_blockProps.style
        && stylesFlow == m_blockStylesFlow)
        return m_blockFormat;
    m_blockProps = p;
    m_blockStylesFlow = stylesFlow;
    m_blockPropsValid = true;
    m_blockFormat = showPara(p, {m_colors, m_styles, nullptr, stylesFlow});
    return m_blockFormat;
}

} // namespace rtf
