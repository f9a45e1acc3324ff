// The list level each paragraph is an item of: its \ls and \ilvl in the
// list table, a label of the file's own (\listtext) where its \ls names no
// list, or its old-style numbering (\pn...), as the level's definition and
// the QTextListFormat that shows it.
//
// Owns: the levels made so far (lists are long runs of items of the same
// level, made once), the old-style numbering of the paragraph before and of
// each outline level, the paragraph's \listtext and, per numbering and
// level, the label of the last item with a label of the file's own.
// Promises: consecutive items of one level share one definition (lists
// cost linear time); the caches stay bounded on files of ever new levels.
#pragma once

#include "rtf/listlabels.h"
#include "rtf/props.h"

#include <QHash>
#include <QString>
#include <QTextListFormat>

#include <optional>

namespace rtf {

class ColorTable;
class FontTable;
class ListTable;
struct RtfList;
struct RtfListOverride;

// The numbering of old-style lists, above any \ls; each run of items starts it again.
constexpr int PnId = 1 << 24;
// The numberings of \ls the list table does not define, with labels of the file's own.
constexpr int UnlistedIds = 1 << 22;

// A paragraph's list level, where it is a list item.
struct ListItem {
    ListLevelDef def;
    QTextListFormat format;  // def, as the list's format
    int li = 0, fi = 0;      // twips: the level's indents, where the paragraph gives none
    bool indents = false;
    int number = -1;         // a label of the file's own: its number, -1 none
};

class ListItems {
public:
    ListItems(ListTable &lists, const FontTable &fonts, const ColorTable &colors)
        : m_lists(lists), m_fonts(fonts), m_colors(colors)
    {
    }

    // The level of a paragraph with these properties, none where it is no
    // list item.
    const std::optional<ListItem> &item(const ParaProps &p);
    // Whether old-style numbering starts again at a paragraph with `pn`: it
    // goes on across the items that follow each other (an outline's across
    // its levels). Called once per paragraph, in order.
    bool pnStarts(const PnProps &pn);
    // Whether an item with a label of the file's own starts its numbering
    // and level again (its label does not count on from the last one's).
    bool labelRestarts(const ListItem &item);

    // The paragraph's \listtext, its label as the file's writer showed it;
    // no control character but a tab is part of it (a save has no way to
    // write one).
    void listText(QStringView text)
    {
        for (const QChar c : text) {
            if (m_listText.size() < 64 && (c == QLatin1Char('\t') || (c.unicode() >= 0x20 && c.unicode() != 0x7f)))
                m_listText += c;
        }
    }
    void paragraphEnded() { m_listText.clear(); }

private:
    std::optional<ListItem> make(const ParaProps &p);
    bool listLevel(const ParaProps &p, const RtfList &list, const RtfListOverride &override, ListItem &item,
                   LabelChars &chars) const;
    void unlistedLevel(const ParaProps &p, ListItem &item) const;
    void pnLevel(const PnProps &pn, ListLevelDef &def);
    // The level's label format; a template in a symbol font becomes the
    // characters it shows, keeping what the file wrote beside them.
    void labelFormat(const LabelChars &chars, ListLevelDef &def) const;

    ListTable &m_lists;
    const FontTable &m_fonts;
    const ColorTable &m_colors;
    PnProps m_pnPrevious;            // the old-style numbering of the paragraph before, if any
    // The list levels of the paragraphs so far, by \ls and \ilvl (and the
    // last of old-style numbering): lists are long runs of the same level.
    QHash<qint64, std::optional<ListItem>> m_items;
    std::optional<ListItem> m_pnItem;
    PnProps m_pnItemProps;
    // Per outline level, the template, number format and start of its last
    // item: a level with \pnprev shows the label of the level above first.
    struct PnLevel {
        QString levelText;
        int nfc = Decimal;
        int start = 1;
    };
    PnLevel m_pnLevels[MaxListLevel];
    // The paragraph's \listtext, and the item it makes where its \ls names no
    // list; per numbering and level, the label of the last such item and the
    // number the next one continues with.
    QString m_listText;
    std::optional<ListItem> m_textItem;
    struct LabelRun {
        QString levelText;
        int next = -1;
    };
    QHash<int, LabelRun> m_labelRuns;
};

} // namespace rtf
