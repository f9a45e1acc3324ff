// Character and paragraph properties as RTF gives them, kept in each group's
// state and in the styles of the style sheet; turned into Qt formats only
// when text goes into the document.
#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QTextOption>

#include <array>

namespace rtf {

constexpr int MaxListLevel = 9;
constexpr int MaxTabStops = 64;

// Each character property once: its type, name, value where the text gives
// none, and whether a style gives it (a run's link and its character style
// are its own). The list makes the fields of CharProps, its equality, its
// hash and the change of style (restyle); what a property shows and how it
// is written back is its row in charproperties.cpp.
#define RTF_CHAR_PROPS(X)                                                                          \
    X(int, font, -1, true)            /* \f number, -1 before any */                               \
    X(int, feFont, -1, true)          /* the font of its double-byte text (\dbch), -1: `font` */   \
    X(int, halfPoints, 24, true)      /* \fs */                                                    \
    X(int, fg, 0, true)               /* \cf colour table index, 0 = automatic */                  \
    X(int, bg, 0, true)               /* \highlight / \cb / \chcbpat */                            \
    X(int, ulColor, 0, true)          /* \ulc: the underline's colour, 0 = the text's */           \
    X(int, link, -1, false)           /* index into the reader's hyperlink targets */              \
    X(int, field, -1, false)          /* the kept field the text is the result of (FieldReader), -1 none */ \
    X(int, charStyle, -1, false)      /* \cs: the character style, -1 none */                      \
    X(unsigned short, underline, 0, true)  /* QTextCharFormat::UnderlineStyle | UnderlineKind << 8 */ \
    X(unsigned char, valign, 0, true) /* 0 normal, 1 super, 2 sub */                               \
    X(unsigned char, caps, 0, true)   /* 1 all caps | 2 small caps: all caps shows where both are */ \
    X(short, up, 0, true)             /* \up (positive) or \dn (negative), half-points */           \
    X(short, spacing, 0, true)        /* \expndtw (or \expnd), twips between letters */            \
    X(short, scale, 100, true)        /* \charscalex, per cent of the width */                     \
    X(bool, bold, false, true)                                                                     \
    X(bool, italic, false, true)                                                                   \
    X(unsigned char, strike, 0, true) /* 1 single, 2 double */                                     \
    X(bool, hidden, false, true)                                                                   \
    /* What Qt does not show, kept for a save (the row "kept words"): */                           \
    X(int, lang, -1, true)            /* \lang: a Windows language number, -1 none given */         \
    X(int, langfe, -1, true)          /* \langfe: of the Far-East text */                          \
    X(int, langnp, -1, true)          /* \langnp: \lang where proofing is off */                   \
    X(int, langfenp, -1, true)        /* \langfenp: \langfe where proofing is off */               \
    X(int, alang, -1, true)           /* \alang: of the associated (complex-script) text */        \
    X(int, afs, -1, true)             /* \afs: the associated text's size, half-points */          \
    X(int, kerning, -1, true)         /* \kerning: pairs kerned from this size, half-points */     \
    X(unsigned char, assoc, 0, true)  /* the associated text 1 bold (\ab), 2 italic (\ai) */       \
    X(bool, noproof, false, true)     /* \noproof */                                               \
    X(bool, cgrid, false, true)       /* \cgrid: the text snaps to the page's character grid */ \
    X(bool, rtl, false, true)         /* \rtlch (\ltrch ends it): the text runs right to left */   \
    X(unsigned char, effects, 0, true) /* CharEffect bits: \outl, \shad, \embo, \impr */           \
    X(unsigned char, accent, 0, true) /* the emphasis mark: 1 \accdot, 2 \acccomma, 3 \acccircle, 4 \accunderdot */ \
    X(bool, protect, false, true)     /* \protect: the text is protected from editing in Word */    \
    X(short, shading, -1, true)       /* \chshdng: the shading's share, hundredths of a per cent */ \
    X(int, patternColor, 0, true)     /* \chcfpat: the shading's colour, 0 = automatic */         \
    /* Which editing session of Word's inserted, formatted or deleted the  */                       \
    /* text; no style gives them: */                                                                \
    X(int, insrsid, -1, false)        /* \insrsid */                                               \
    X(int, charrsid, -1, false)       /* \charrsid */                                              \
    X(int, delrsid, -1, false)        /* \delrsid */

// The looks of CharProps::effects, kept for a save (Qt draws none of them).
enum CharEffect : unsigned char { EffectOutline = 1, EffectShadow = 2, EffectEmboss = 4, EffectImprint = 8 };

struct CharProps {
#define RTF_FIELD(type, name, init, styled) type name = init;
    RTF_CHAR_PROPS(RTF_FIELD)
#undef RTF_FIELD

    bool operator==(const CharProps &o) const
    {
#define RTF_SAME(type, name, init, styled) && name == o.name
        return true RTF_CHAR_PROPS(RTF_SAME);
#undef RTF_SAME
    }
    bool operator!=(const CharProps &o) const { return !(*this == o); }

    // A change of style: each property the style gives that is as the old
    // styles gave it becomes what the new ones give.
    void restyle(const CharProps &from, const CharProps &to)
    {
#define RTF_MOVE(type, name, init, styled)                                                         \
        if (styled && name == from.name)                                                           \
            name = to.name;
        RTF_CHAR_PROPS(RTF_MOVE)
#undef RTF_MOVE
    }
};

inline size_t qHash(const CharProps &p, size_t seed = 0)
{
#define RTF_HASH(type, name, init, styled) seed ^= ::qHash(p.name) + 0x9e3779b9 + (seed << 6) + (seed >> 2);
    RTF_CHAR_PROPS(RTF_HASH)
#undef RTF_HASH
    return seed;
}

// The character properties a list level or old-style numbering gives its
// label; -1 where not given.
struct LabelChars {
    int font = -1;
    int altFont = -1;   // \\af: the font it names for a kind of text (\\dbch\\af...)
    int halfPoints = -1;
    signed char bold = -1;
    signed char italic = -1;
    int color = -1;
    bool operator==(const LabelChars &o) const
    {
        return font == o.font && altFont == o.altFont && halfPoints == o.halfPoints && bold == o.bold && italic == o.italic
            && color == o.color;
    }
};

// Old-style numbering (\pn...), one paragraph's.
struct PnProps {
    signed char kind = 0;    // 0 none, 1 bullet, 2 numbered body, 3 outline level
    signed char level = 1;   // \pnlvlN
    int nfc = 0;             // the numbers, as \levelnfc gives them (pndec 0, pnlcltr 4...)
    int start = 1;           // \pnstart
    QString before, after;   // \pntxtb, \pntxta
    LabelChars chars;        // \pnf, \pnfs, \pnb, \pni, \pncf
    bool prev = false;       // \pnprev: the label of the level above comes first ("1.1.1")
    bool operator==(const PnProps &o) const
    {
        return kind == o.kind && level == o.level && nfc == o.nfc && start == o.start && before == o.before
            && after == o.after && chars == o.chars && prev == o.prev;
    }
};

// One side of a paragraph's border (\brdrt ... and the \brdr words after it).
struct ParaBorder {
    signed char style = -1;   // QTextFrameFormat::BorderStyle, -1: no border on the side
    short width = 0;          // \brdrw, twips; 0 none given (a hairline)
    short space = 0;          // \brsp, twips between the border and the text
    int color = 0;            // \brdrcf, 0 = automatic
    // The last two words that gave its style, as read (paraBorderWord): names
    // in the word table, null none.
    const char *styleWords[2] = {};
    bool operator==(const ParaBorder &o) const
    {
        return style == o.style && width == o.width && space == o.space && color == o.color
            && styleWords[0] == o.styleWords[0] && styleWords[1] == o.styleWords[1];
    }
    bool operator!=(const ParaBorder &o) const { return !(*this == o); }
};

// The four sides of a paragraph's border: top, left, bottom, right.
using ParaBorderSides = std::array<ParaBorder, 4>;

// What a paragraph property is to the reader: what its equality sees.
enum class ParaRole : unsigned char {
    Block,   // the paragraph's format (sameBlock); its Qt block format is its row in paraproperties.cpp
    Look,    // of its shading and border (sameLook, and so sameBlock)
    Place,   // its list and its table (samePara, beside sameBlock)
    Read,    // only while its words are read, or what the format is made with beside the block
};

// Each paragraph property once: its type, name, value where the paragraph
// gives none, and its role. The list makes the fields of ParaProps and its
// equalities; what a property shows and how it is written back is its row
// in paraproperties.cpp.
#define RTF_PARA_PROPS(X)                                                                          \
    X(unsigned char, align, 0, Block)       /* 0 left, 1 right, 2 centre, 3 justify */             \
    X(int, li, 0, Block)                    /* \li, twips */                                       \
    X(int, ri, 0, Block)                    /* \ri */                                              \
    X(int, fi, 0, Block)                    /* \fi */                                              \
    X(int, sb, 0, Block)                    /* \sb */                                              \
    X(int, sa, 0, Block)                    /* \sa */                                              \
    X(int, sl, 0, Block)                    /* \sl */                                              \
    X(bool, lineMultiple, false, Block)     /* \slmult */                                          \
    X(QList<QTextOption::Tab>, tabs, {}, Block)                                                    \
    X(QByteArray, leaders, {}, Block)       /* its tab stops' leaders and its bar tabs, as read (paraproperties.h) */ \
    X(bool, pageBreakBefore, false, Block)  /* \pagebb */                                          \
    /* How the paragraph flows and is laid out where Qt does not show it, */                       \
    /* kept for a save (paraflow.h); -1 where not given. */                                        \
    X(signed char, widow, -1, Block)        /* \widctlpar 1, \nowidctlpar 0 */                     \
    X(signed char, hyphenate, -1, Block)    /* \hyphparN */                                        \
    X(signed char, outline, -1, Block)      /* \outlinelevelN, 0..9 */                             \
    X(signed char, fontAlign, -1, Block)    /* \faauto 0, \fahang 1, \facenter 2, \faroman 3, \favar 4, \fafixed 5 */ \
    X(unsigned char, flow, 0, Block)        /* ParaFlow bits: \keep, \keepn, \aspalpha, \aspnum, \adjustright, \nooverflow */ \
    /* Shading: \shading (hundredths of a per cent) of the pattern colour */                       \
    /* \cfpat over the background colour \cbpat (colour table indices). */                        \
    X(int, cbpat, 0, Look)                                                                         \
    X(int, cfpat, 0, Look)                                                                         \
    X(int, shading, 0, Look)                                                                       \
    X(ParaBorderSides, borders, {}, Look)                                                          \
    X(QByteArray, frame, {}, Block)         /* its frame's words, as kept (paraframe.h) */         \
    X(QByteArray, kept, {}, Block)          /* the words Qt does not show, as read (paraproperties.h) */ \
    X(bool, inTable, false, Place)          /* \intbl */                                           \
    X(int, itap, -1, Place)                 /* \itap, -1 where not given */                        \
    X(int, ls, 0, Place)                    /* \ls */                                              \
    X(int, ilvl, 0, Place)                  /* \ilvl */                                            \
    X(PnProps, pn, {}, Place)               /* old-style numbering */                              \
    X(int, style, 0, Read)                  /* \s: the paragraph style */                          \
    /* The indent words the paragraph gives itself (not its style), for a */                       \
    /* list item's indents: \li or \fi makes both the item's own, \lin only */                     \
    /* the left one (the first line stays its level's): IndentsGiven bits. */                     \
    X(unsigned char, indentsGiven, 0, Read)                                                        \
    X(unsigned char, nextTabType, 0, Read)  /* QTextOption::TabType for the next \tx */            \
    X(unsigned char, nextTabLeader, 0, Read) /* its leader (\tldot ...), TabLeaders in paraproperties.cpp */ \
    X(signed char, borderSide, -1, Read)    /* the side the \brdr words go to: 0..3, 4 all (\box), 5 one we do not keep */

struct ParaProps {
#define RTF_FIELD(type, name, init, role) type name = init;
    RTF_PARA_PROPS(RTF_FIELD)
#undef RTF_FIELD
    enum : unsigned char { LiGiven = 1, LinGiven = 2, FiGiven = 4 };

    bool sameLook(const ParaProps &o) const
    {
#define RTF_SAME(type, name, init, role) && (ParaRole::role != ParaRole::Look || name == o.name)
        return true RTF_PARA_PROPS(RTF_SAME);
#undef RTF_SAME
    }
    bool sameBlock(const ParaProps &o) const
    {
#define RTF_SAME(type, name, init, role)                                                           \
        && ((ParaRole::role != ParaRole::Block && ParaRole::role != ParaRole::Look) || name == o.name)
        return true RTF_PARA_PROPS(RTF_SAME);
#undef RTF_SAME
    }
    // The same format, list and place.
    bool samePara(const ParaProps &o) const
    {
#define RTF_SAME(type, name, init, role) && (ParaRole::role == ParaRole::Read || name == o.name)
        return true RTF_PARA_PROPS(RTF_SAME);
#undef RTF_SAME
    }
    int tableDepth() const
    {
        if (itap > 0)
            return itap;
        return inTable && itap < 0 ? 1 : 0;
    }
};

} // namespace rtf
