// The list table (\listtable) and its overrides (\listoverridetable): what
// each level of a list numbers with, and which list an \lsN stands for.
#pragma once

#include "rtf/props.h"

#include <QChar>
#include <QHash>
#include <QTextListFormat>
#include <QVector>

namespace rtf {

class ListTable {
public:
    // ---- reading \listtable
    void beginList();                 // \list
    void beginLevel();                // \listlevel
    void levelNumbering(int nfc);     // \levelnfcN
    // A character of the level's \leveltext: the first one that can be a
    // bullet is kept.
    void levelText(QChar c);
    void listId(int id);              // \listidN: the list read so far is that list

    // ---- reading \listoverridetable
    void beginOverride() { m_overrideListId = 0; }
    void overrideListId(int id) { m_overrideListId = id; }
    void overrideNumber(int ls);      // \lsN

    // ---- using it
    // The list format of a paragraph with these properties; *isList says
    // whether it is a list item at all.
    QTextListFormat listFormat(const ParaProps &p, bool *isList) const;

private:
    struct Level {
        int nfc = 0;      // \levelnfc
        QChar bullet;     // the \leveltext character of a bullet level
    };
    struct List {
        QVector<Level> levels;
    };
    QHash<int, List> m_lists;     // by \listid
    QHash<int, int> m_overrides;  // \ls -> \listid
    List m_list;                  // the \list being read
    int m_overrideListId = 0;
};

} // namespace rtf
