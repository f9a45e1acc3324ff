// The list table (\listtable) and its overrides (\listoverridetable): each
// level's numbering, label template, start, indents and label font, and
// which list (and which restarts) an \lsN stands for; with the functions
// that turn these and old-style numbering (\pn) into the label templates of
// the document's lists (listlabels.h).
#pragma once

#include "rtf/listlabels.h"
#include "rtf/props.h"

#include <QByteArray>
#include <QChar>
#include <QHash>
#include <QImage>
#include <QString>
#include <QVector>

namespace rtf {

// One \listlevel.
struct RtfListLevel {
    int nfc = Decimal;        // \levelnfc
    int startAt = 1;          // \levelstartat
    int follow = FollowTab;   // \levelfollow
    QString text;             // \leveltext: its length, then the template; numbers as characters 0..8
    QByteArray numbers;       // \levelnumbers: the template's places (from 1) that hold numbers
    int li = 0, fi = 0;       // \li (\lin), \fi: twips
    bool indents = false;     // the level gave \li or \fi
    LabelChars chars;
    int picture = -1;         // \levelpicture: its picture in \listpicture, -1 none
    int align = 0;            // \leveljc
    bool legal = false;       // \levellegal
    bool noRestart = false;   // \levelnorestart
};

struct RtfList {
    QVector<RtfListLevel> levels;
};

// One \listoverride: the list it uses and the levels it starts anew.
struct RtfListOverride {
    int listId = 0;
    QVector<int> startAt;     // per \lfolevel, in order: its \levelstartat, 0 where it restarts nothing
    bool restarting = false;  // within the current \lfolevel: \listoverridestartat given
    // Levels an \lfolevel defines anew (its own \listlevel), by level; the
    // others come from the list.
    QVector<RtfListLevel> levels;
    QVector<bool> defines;

    // Level `l` of `list` as this override has it.
    const RtfListLevel &level(const RtfList &list, int l) const
    {
        return l < defines.size() && defines.at(l) ? levels.at(l) : list.levels.at(l);
    }
};

class ListTable {
public:
    // ---- reading \listtable
    void beginList();                 // \list
    void beginLevel();                // \listlevel
    RtfListLevel *level();            // the level being read; null before any
    void levelText(QChar c);          // a character of its \leveltext
    void levelNumber(uchar place);    // a byte of its \levelnumbers
    void listId(int id);              // \listidN: the list read so far is that list

    // ---- reading \listoverridetable
    void beginOverride() { m_override = RtfListOverride(); m_level = nullptr; }
    void overrideListId(int id) { m_override.listId = id; }
    void overrideLevel();             // \lfolevel
    void overrideStartAt() { m_override.restarting = true; }   // \listoverridestartat
    void overrideLevelStart(int start);   // \levelstartatN inside an \lfolevel
    void overrideLevelDefinition();   // \listlevel inside an \lfolevel: level() is it from now
    void overrideNumber(int ls);      // \lsN
    // \ls0 is no list, unless the override table defines it (some writers
    // number from 0): then paragraphs name it by this.
    static constexpr int ZeroLs = 1 << 30;
    bool definesZero() const { return m_overrides.contains(ZeroLs); }

    // A picture of \listpicture begins, its group at `start`, and ends.
    void beginPicture(qsizetype start) { m_pictureStart = start; }
    void endPicture() { m_pictureStart = -1; }
    // Whether a group that starts at `start` is the picture being read.
    bool isPicture(qsizetype start) const { return start == m_pictureStart; }
    // A picture of \listpicture (its {\pict ...} group), in order.
    void addPicture(const QByteArray &pict, const QImage &image)
    {
        if (m_pictures.size() < 1000) {
            m_pictures.append(pict);
            m_pictureImages.append(image);
        }
    }
    QByteArray picture(int index) const { return m_pictures.value(index); }
    QImage pictureImage(int index) const { return m_pictureImages.value(index); }

    // ---- using it
    // The list an \ls stands for, and its override; nulls where not defined.
    const RtfList *list(int ls, const RtfListOverride **override) const;
    // The numbering (ListIdProperty) of the items of \ls `ls`: the overrides
    // of one list count together, as LibreOffice counts them, unless an
    // override starts its levels anew.
    int numbering(int ls, const RtfListOverride &override);

private:
    QHash<int, RtfList> m_lists;                 // by \listid
    QHash<int, RtfListOverride> m_overrides;     // by \ls
    RtfList m_list;                              // the \list being read
    RtfListOverride m_override;                  // the \listoverride being read
    RtfListLevel *m_level = nullptr;             // the level being read
    QHash<int, int> m_numberings;                // \listid -> its numbering
    QList<QByteArray> m_pictures;                // \listpicture's
    QList<QImage> m_pictureImages;               // and as they show
    qsizetype m_pictureStart = -1;               // the {\pict of \listpicture being read, -1 none
};

// The label template of a level: "%1.%2." for a \leveltext of
// "\'04\'00.\'01." whose \levelnumbers are "\'01\'03"; `index` is the
// level's own (its default template is its number and a full stop).
QString levelTemplate(const RtfListLevel &level, int index);

// The template of old-style numbering: \pntxtb, the number, \pntxta.
QString pnTemplate(const PnProps &pn);

// A level at `level` whose label is `text`, a label as a file wrote it
// (\listtext): its first number (digits) counts on from there, in the words
// around it; a text without one is the label of every item. What ends it
// (a tab, a space) is what follows the label. Sets `*number` to the number,
// -1 for none; false where the text has nothing but what ends it.
bool labelLevel(const QString &text, int level, ListLevelDef &def, int *number);

// A text written in a symbol font (Symbol, Wingdings: by the font's name,
// whatever its \\fcharset says), its codes as bytes or as the fonts'
// private-use characters U+F020-U+F0FF, as the Unicode characters the font
// draws there, where Unicode has each (a template's numbers stay); the
// font is then no longer needed (`*mapped` is set).
QString fromSymbolFont(const QString &text, const QString &fontName, bool *mapped);
// Whether the font of that name is a symbol font fromSymbolFont knows.
bool isMappedSymbolFont(const QString &fontName);
// Text in such a font, each character of its codes (U+0020-U+00FF, or
// U+F020-U+F0FF) as what the font draws there where Unicode has it; the
// rest as it is. Sets `*privateUse` where the first character mapped was of
// the private-use page.
QString fromSymbolFontText(const QString &text, const QString &fontName, bool *privateUse);
// The inverse: each character the font draws as its code (U+0020-U+00FF, or
// with `privateUse` U+F020-U+F0FF); the rest as it is.
QString toSymbolFont(const QString &text, const QString &fontName, bool privateUse);
// Whether the font draws the character `c` at one of its codes.
bool symbolFontDraws(const QString &fontName, char32_t c);

} // namespace rtf
