// List definitions as an RTF file gives them: the levels of \listtable, the
// overrides of \listoverridetable and the old-style numbering of \pn, with
// the functions that turn them into the document's list levels
// (listlabels.h).
#pragma once

#include "rtf/listlabels.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace rtf {

// The character properties a level gives its label; -1 where not given.
struct LabelChars {
    int font = -1;
    int halfPoints = -1;
    signed char bold = -1;
    signed char italic = -1;
    int color = -1;
    bool operator==(const LabelChars &o) const
    {
        return font == o.font && halfPoints == o.halfPoints && bold == o.bold && italic == o.italic
            && color == o.color;
    }
};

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
};

struct RtfList {
    QVector<RtfListLevel> levels;
};

// One \listoverride: the list it uses and the levels it starts anew.
struct RtfListOverride {
    int listId = 0;
    QVector<int> startAt;     // per \lfolevel, in order: its \levelstartat, 0 where it restarts nothing
    bool restarting = false;  // within the current \lfolevel: \listoverridestartat given
};

// Old-style numbering (\pn...), one paragraph's.
struct PnProps {
    signed char kind = 0;    // 0 none, 1 bullet, 2 numbered body, 3 outline level
    signed char level = 1;   // \pnlvlN
    int nfc = Decimal;
    int start = 1;           // \pnstart
    QString before, after;   // \pntxtb, \pntxta
    LabelChars chars;
    bool operator==(const PnProps &o) const
    {
        return kind == o.kind && level == o.level && nfc == o.nfc && start == o.start && before == o.before
            && after == o.after && chars == o.chars;
    }
};

// The label template of a level: "%1.%2." for a \leveltext of
// "\'04\'00.\'01." whose \levelnumbers are "\'01\'03"; `index` is the
// level's own (its default template is its number and a full stop).
QString levelTemplate(const RtfListLevel &level, int index);

// The template of old-style numbering: \pntxtb, the number, \pntxta.
QString pnTemplate(const PnProps &pn);

// Text written in a symbol font (Symbol, Wingdings) as the Unicode
// characters it shows, where it is a bullet we know; the font is then no
// longer needed (`*mapped` is set).
QString fromSymbolFont(const QString &text, const QString &fontName, bool *mapped);

} // namespace rtf
