#include "rtf/listtable.h"

namespace rtf {

void ListTable::beginList()
{
    m_list = List();
}

void ListTable::beginLevel()
{
    if (m_list.levels.size() < MaxListLevel)
        m_list.levels.append(Level());
}

void ListTable::levelNumbering(int nfc)
{
    if (!m_list.levels.isEmpty())
        m_list.levels.last().nfc = nfc;
}

void ListTable::levelText(QChar c)
{
    if (!m_list.levels.isEmpty() && m_list.levels.last().bullet.isNull())
        m_list.levels.last().bullet = c;
}

void ListTable::listId(int id)
{
    if (m_lists.size() < 10000)
        m_lists.insert(id, m_list);
}

void ListTable::overrideNumber(int ls)
{
    if (m_overrides.size() < 10000)
        m_overrides.insert(ls, m_overrideListId);
}

QTextListFormat ListTable::listFormat(const ParaProps &p, bool *isList) const
{
    QTextListFormat lf;
    *isList = false;
    int nfc = -1;
    QChar bullet;
    if (p.ls > 0) {
        const auto ov = m_overrides.constFind(p.ls);
        if (ov != m_overrides.constEnd()) {
            const auto def = m_lists.constFind(*ov);
            if (def != m_lists.constEnd() && p.ilvl < def->levels.size()) {
                nfc = def->levels.at(p.ilvl).nfc;
                bullet = def->levels.at(p.ilvl).bullet;
            }
        }
        // An \ls the list table does not define: the old-style numbering
        // next to it, if any, else a bullet.
        if (nfc < 0 && p.pn.kind == 0)
            nfc = 23;
    }
    if (nfc >= 0) {
        QTextListFormat::Style style;
        switch (nfc) {
        case 255:
            return lf;   // a level without a number or bullet
        case 0: case 5: case 6: case 7: case 22: style = QTextListFormat::ListDecimal; break;
        case 1: style = QTextListFormat::ListUpperRoman; break;
        case 2: style = QTextListFormat::ListLowerRoman; break;
        case 3: style = QTextListFormat::ListUpperAlpha; break;
        case 4: style = QTextListFormat::ListLowerAlpha; break;
        case 23:
            switch (bullet.unicode()) {
            case 'o': case 0x25E6: case 0x25CB: case 0xF06F:
                style = QTextListFormat::ListCircle;
                break;
            case 0xA7: case 0x25AA: case 0x25A0: case 0xF0A7: case 0xF06E:
                style = QTextListFormat::ListSquare;
                break;
            default:
                style = QTextListFormat::ListDisc;
            }
            break;
        default: style = QTextListFormat::ListDecimal; break;
        }
        lf.setStyle(style);
        lf.setIndent(p.ilvl + 1);
        *isList = true;
        return lf;
    }
    if (p.pn.kind == 1) {
        lf.setStyle(QTextListFormat::ListDisc);
        lf.setIndent(1);
        *isList = true;
    } else if (p.pn.kind >= 2) {
        lf.setStyle(p.pn.style ? QTextListFormat::Style(p.pn.style) : QTextListFormat::ListDecimal);
        lf.setIndent(p.pn.kind == 3 ? p.pn.level : 1);
        *isList = true;
    }
    return lf;
}

} // namespace rtf
