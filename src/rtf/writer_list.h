// The writer's lists: the \ls and \ilvl of each of the document's lists (a
// numbering read from a file keeps one \ls; Qt's own lists nested in one
// another share one, so that readers continue the outer list's numbering
// after the nested items), each level's definition, indents and label
// format, and the \listtable and \listoverridetable that say them.
#pragma once

#include "rtf/listlabels.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QHash>
#include <QTextBlock>
#include <QTextList>
#include <QVector>

#include <functional>

namespace rtf {

class FontTableWriter;

class ListTableWriter {
public:
    ListTableWriter(FontTableWriter &fonts, std::function<int(const QColor &)> colour,
                    std::function<QByteArray(QByteArrayView)> kept)
        : m_fonts(fonts), m_colour(std::move(colour)), m_kept(std::move(kept))
    {
    }

    // While the tables are collected, each block in document order (an
    // invalid block ends the collecting), `itemIndents` its item's left and
    // first-line indents in twips, asked for where needed: its list gets
    // its \ls, its level its indents and label format, and their fonts and
    // colours go into the tables.
    void collect(const QTextBlock &b, const std::function<std::pair<int, int>()> &itemIndents);
    // The \ls of a list, from 1.
    int index(const QTextList *list);
    // The \ilvl of a list.
    static int level(const QTextList *list);
    // Whether an item's indents (twips) are its level's as the list table gives them.
    bool hasLevelIndents(const QTextList *list, int itemLeft, int itemFirst) const;
    // The list tables, where a list needs them.
    void write(QByteArray &out) const;

    // A level of Qt's own list as a numbering level: its number (or bullet)
    // between the list's prefix and suffix.
    static ListLevelDef qtLevel(const QTextListFormat &f, int level);

private:
    // One \ls: the lists of a numbering (lists with one ListIdProperty), or
    // of an outline of Qt's own lists, each at the level its indent gives;
    // a Qt list nested in another shares its \ls, so that readers continue
    // the outer list's numbering after the nested items.
    struct ListGroup {
        const QTextList *levels[MaxListLevels] = {};
        int used = 0;   // levels the definition holds
        int id = 0;     // the numbering's ListIdProperty, 0 for Qt's own lists
        bool unlisted = false;   // its \ls names no list, as in the file it was read from
        bool indentsSeen[MaxListLevels] = {};
        int li[MaxListLevels] = {}, fi[MaxListLevels] = {};   // twips
        QByteArray labelWords[MaxListLevels];   // the level's label format
    };

    static ListLevelDef groupLevel(const ListGroup &group, int level);
    QByteArray labelWords(const QTextCharFormat &f, const QString &sourceFont);

    FontTableWriter &m_fonts;
    std::function<int(const QColor &)> m_colour;
    std::function<QByteArray(QByteArrayView)> m_kept;
    QVector<ListGroup> m_lists;
    int m_previousLs = 0;   // while collecting: \ls of the block before, 0 after a block that is no list item
    QHash<const QTextList *, int> m_listIndex;
    QHash<int, int> m_numberingIndex;   // ListIdProperty -> \ls
};

} // namespace rtf
