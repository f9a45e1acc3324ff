#include "rtf/listitems.h"
#include "rtf/colortable.h"
#include "rtf/fonttable.h"
#include "rtf/listtable.h"
#include "rtf/rtf.h"

#include <QFont>

#include <algorithm>

namespace rtf {

void ListItems::labelFormat(const LabelChars &chars, ListLevelDef &def) const
{
    QTextCharFormat &f = def.labelFormat;
    f = QTextCharFormat();
    const QString family = chars.font >= 0 ? m_fonts.name(chars.font) : QString();
    bool symbol = false;
    QString shown = fromSymbolFont(def.levelText, family, &symbol);
    int symbolFont = chars.font;
    if (!symbol && chars.altFont >= 0) {
        // A symbol font named for one kind of text only (LibreOffice writes
        // a bullet's font as \dbch\af, with an \f its table may lack).
        shown = fromSymbolFont(def.levelText, m_fonts.name(chars.altFont), &symbol);
        symbolFont = chars.altFont;
    }
    if (symbol) {
        // A bullet of a symbol font: shown without the font, written back in it.
        def.sourceText = def.levelText;
        def.sourceFont = m_fonts.name(symbolFont);
        def.sourceCharset = m_fonts.charsetOf(symbolFont);
        def.levelText = shown;
    } else if (!family.isEmpty()) {
        f.setFontFamilies(QStringList{family});
    }
    if (chars.halfPoints > 0)
        f.setFontPointSize(chars.halfPoints / 2.0);
    if (chars.bold >= 0)
        f.setFontWeight(chars.bold ? QFont::Bold : QFont::Normal);
    if (chars.italic >= 0)
        f.setFontItalic(chars.italic);
    const QColor color = m_colors.at(chars.color);
    if (color.isValid())
        f.setForeground(color);
}

// A level of the list table: false where it shows no number or bullet.
bool ListItems::listLevel(const ParaProps &p, const RtfList &list, const RtfListOverride &override, ListItem &item,
                          LabelChars &chars) const
{
    ListLevelDef &def = item.def;
    const RtfListLevel &level = override.level(list, p.ilvl);
    def.levelText = levelTemplate(level, p.ilvl);
    if (def.levelText.isEmpty() && level.nfc == NoNumber)
        return false;
    def.numberFormats.clear();
    for (int l = 0; l < list.levels.size(); ++l) {
        const int restart = l < override.startAt.size() ? override.startAt.at(l) : 0;
        def.numberFormats.append(override.level(list, l).nfc);
        def.starts.append(restart > 0 ? restart : override.level(list, l).startAt);
        if (override.level(list, l).noRestart && l < MaxListLevels)
            def.noRestart |= 1 << l;
    }
    def.legal = level.legal;
    def.follow = level.follow;
    def.picture = m_lists.picture(level.picture);
    if (!def.picture.isEmpty())
        def.pictureImage = m_lists.pictureImage(level.picture);
    def.align = level.align;
    chars = level.chars;
    item.li = level.li;
    item.fi = level.fi;
    item.indents = level.indents;
    def.indents = level.indents;
    def.left = level.li / TwipsPerUnit;
    def.first = level.fi / TwipsPerUnit;
    def.id = m_lists.numbering(p.ls, override);
    def.level = p.ilvl;
    return true;
}

// An \ls the list table does not define: the label the file wrote beside
// it, else a bullet.
void ListItems::unlistedLevel(const ParaProps &p, ListItem &item) const
{
    ListLevelDef &def = item.def;
    // Ids below those of \listid numberings; labels of the file's own
    // count apart from bullets of the same \ls.
    def.id = std::max(1, p.ls % (1 << 20));
    if (labelLevel(m_listText, p.ilvl, def, &item.number)) {
        def.unlisted = true;
        def.id |= UnlistedIds;
    } else {
        def.levelText = QString(QChar(0x2022));
        def.numberFormats = QList<int>(MaxListLevels, Bullet);
        def.level = p.ilvl;
    }
}

// Old-style numbering's level; an outline level's is remembered for the
// levels below it that show its label first (\pnprev).
void ListItems::pnLevel(const PnProps &pn, ListLevelDef &def)
{
    def.id = PnId;
    def.level = pn.kind == 3 ? pn.level - 1 : 0;
    def.levelText = pnTemplate(pn);
    if (pn.kind == 1 && def.levelText.isEmpty())
        def.levelText = QString(QChar(0x2022));
    def.numberFormats = QList<int>(MaxListLevels, Decimal);
    def.numberFormats[def.level] = pn.nfc;
    def.starts = QList<int>(MaxListLevels, 1);
    def.starts[def.level] = pn.start;
    if (pn.kind != 3)
        return;
    if (pn.prev && def.level > 0 && pn.nfc != Bullet) {
        const PnLevel &above = m_pnLevels[def.level - 1];
        def.levelText.prepend(above.levelText);
        for (int l = 0; l < def.level; ++l) {
            def.numberFormats[l] = m_pnLevels[l].nfc;
            def.starts[l] = m_pnLevels[l].start;
        }
    }
    m_pnLevels[def.level] = {def.levelText, pn.nfc, pn.start};
}

// The list level of a paragraph: its \ls and \ilvl in the list table, else
// its old-style numbering.
std::optional<ListItem> ListItems::make(const ParaProps &p)
{
    ListItem item;
    LabelChars chars;
    if (p.ls > 0) {
        const RtfListOverride *override = nullptr;
        const RtfList *list = m_lists.list(p.ls, &override);
        if (list && p.ilvl < list->levels.size()) {
            if (!listLevel(p, *list, *override, item, chars))
                return std::nullopt;   // a level without a number or bullet
        } else if (p.pn.kind == 0) {
            unlistedLevel(p, item);
        }
    }
    if (item.def.id == 0 && p.pn.kind != 0) {
        pnLevel(p.pn, item.def);
        chars = p.pn.chars;
    }
    if (item.def.id == 0)
        return std::nullopt;
    labelFormat(chars, item.def);
    item.def.apply(item.format);
    return item;
}

const std::optional<ListItem> &ListItems::item(const ParaProps &p)
{
    const RtfListOverride *override = nullptr;
    const RtfList *list = p.ls > 0 ? m_lists.list(p.ls, &override) : nullptr;
    const bool listed = list && p.ilvl < list->levels.size();
    // Each item with a label of the file's own is an item of its own.
    if (p.ls > 0 && !listed && p.pn.kind == 0 && !m_listText.isEmpty()) {
        m_textItem = make(p);
        return m_textItem;
    }
    // The list table decides, or else a bullet, unless old-style numbering stands in.
    if (p.ls > 0 && ((list && p.ilvl < list->levels.size()) || p.pn.kind == 0)) {
        const qint64 key = qint64(p.ls) << 4 | p.ilvl;
        auto it = m_items.find(key);
        if (it == m_items.end()) {
            if (m_items.size() > 10000)
                m_items.clear();
            it = m_items.insert(key, make(p));
        }
        return *it;
    }
    if (!(m_pnItem && m_pnItemProps == p.pn)) {
        m_pnItem = make(p);
        m_pnItemProps = p.pn;
    }
    return m_pnItem;
}

bool ListItems::pnStarts(const PnProps &pn)
{
    const bool starts = pn.kind != 0 && !(m_pnPrevious.kind == pn.kind && (pn.kind == 3 || m_pnPrevious == pn));
    m_pnPrevious = pn;
    return starts;
}

bool ListItems::labelRestarts(const ListItem &item)
{
    if (m_labelRuns.size() > 10000)
        m_labelRuns.clear();
    LabelRun &run = m_labelRuns[item.def.id * MaxListLevel + item.def.level];
    const bool restarts = run.levelText != item.def.levelText || (item.number >= 0 && item.number != run.next);
    run.levelText = item.def.levelText;
    run.next = item.number >= 0 ? item.number + 1 : -1;
    return restarts;
}

} // namespace rtf
