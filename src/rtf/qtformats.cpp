#include "rtf/qtformats.h"
#include "rtf/charproperties.h"
#include "rtf/colortable.h"
#include "rtf/fieldreader.h"
#include "rtf/fonttable.h"
#include "rtf/listitems.h"
#include "rtf/paraborders.h"
#include "rtf/paraframe.h"
#include "rtf/paraflow.h"
#include "rtf/rtf.h"
#include "rtf/stylesheet.h"

#include <QTextListFormat>

namespace rtf {
namespace {

// Tab stops every half inch where the document gives none.
constexpr qreal DefaultTabStop = 720 / TwipsPerUnit;

} // namespace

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
    const bool inList = item;
    if (m_blockPropsValid && !inList && p.sameBlock(m_blockProps) && p.style == m_blockProps.style
        && stylesFlow == m_blockStylesFlow)
        return m_blockFormat;
    QTextBlockFormat f;
    // A style the sheet does not define is its default one, as readers show it.
    if (m_styles.has(StyleSheet::Kind::Paragraph, p.style))
        f.setProperty(ParagraphStyleProperty, p.style);
    else if (p.style >= 0 && m_styles.has(StyleSheet::Kind::Paragraph, 0))
        f.setProperty(ParagraphStyleProperty, 0);
    switch (p.align) {
    case 1: f.setAlignment(Qt::AlignRight); break;
    case 2: f.setAlignment(Qt::AlignHCenter); break;
    case 3: f.setAlignment(Qt::AlignJustify); break;
    default: break;
    }
    if (!inList) {
        if (p.li)
            f.setLeftMargin(p.li / TwipsPerUnit);
        if (p.fi)
            f.setTextIndent(p.fi / TwipsPerUnit);
    } else {
        // An item keeps its own indents (its level's where it gives none; a
        // left indent given as \lin alone leaves the first line the level's):
        // the label starts at the first-line indent, the text after it.
        const unsigned char given = p.indentsGiven;
        const bool some = p.li != 0 || p.fi != 0 || !item->indents;
        const bool ownLi = some || given != 0;
        const bool ownFi = p.fi != 0 || !item->indents || (given & (ParaProps::LiGiven | ParaProps::FiGiven))
            || (some && !(given & ParaProps::LinGiven));
        const qreal li = (ownLi ? p.li : item->li) / TwipsPerUnit;
        const qreal fi = (ownFi ? p.fi : item->fi) / TwipsPerUnit;
        if (li)
            f.setLeftMargin(li);
        f.setProperty(ListLabelIndentProperty, fi);
        if (!ownLi && !ownFi)
            f.setProperty(ListLevelIndentsProperty, true);
        f.setTextIndent(placeText(li, fi, 0, item->def.follow, p.tabs, DefaultTabStop, 0));
        f.setProperty(QTextFormat::ListStyle, int(QTextListFormat::ListStyleUndefined));
    }
    if (p.ri)
        f.setRightMargin(p.ri / TwipsPerUnit);
    if (p.sb)
        f.setTopMargin(p.sb / TwipsPerUnit);
    if (p.sa)
        f.setBottomMargin(p.sa / TwipsPerUnit);
    if (p.sl != 0) {
        if (p.lineMultiple && p.sl > 0)
            f.setLineHeight(p.sl * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (p.sl > 0)
            f.setLineHeight(p.sl / TwipsPerUnit, QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(-p.sl / TwipsPerUnit, QTextBlockFormat::FixedHeight);
    }
    if (!p.tabs.isEmpty())
        f.setTabPositions(p.tabs);
    if (p.pageBreakBefore)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (!p.frame.isEmpty() && isFrame(p.frame))
        f.setProperty(ParagraphFrameProperty, p.frame);
    if (const int flow = flowUnder(flowProperty(p), stylesFlow))
        f.setProperty(ParagraphFlowProperty, flow);
    paragraphLook(p, f);
    if (!inList) {
        m_blockProps = p;
        m_blockStylesFlow = stylesFlow;
        m_blockPropsValid = true;
        m_blockFormat = f;
    }
    return f;
}

void QtFormats::paragraphLook(const ParaProps &p, QTextBlockFormat &f) const
{
    const QColor back = m_colors.at(p.cbpat);
    if (p.shading > 0) {
        const QColor pattern = m_colors.at(p.cfpat);
        f.setBackground(shadingColor(p.shading, pattern, back));
        f.setProperty(ParagraphShadingProperty, QVariantList{p.shading, pattern, back});
    } else if (back.isValid()) {
        f.setBackground(back);
    }
    ParagraphBorders borders;
    for (int i = 0; i < 4; ++i) {
        const ParaBorder &b = p.borders[i];
        if (b.style < 0 || b.style == QTextFrameFormat::BorderStyle_None)
            continue;
        BorderSide &side = borders.sides[i];
        side.present = true;
        side.width = b.width / TwipsPerUnit;
        side.style = b.style;
        side.color = m_colors.at(b.color);
        side.space = b.space / TwipsPerUnit;
    }
    if (borders.any())
        f.setProperty(ParagraphBordersProperty, borderProperty(borders));
}

} // namespace rtf
