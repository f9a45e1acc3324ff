// The control words the reader knows, in one table: each word's kind (how
// its parameter is read), the part of the document it sets, and a datum of
// its own (the character of a symbol, the underline of an \ul word, the
// destination a group goes to...). A word not in the table is ignored, and
// a group it opens after \* is skipped.
#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace rtf {

struct Token;

// Where the text of a group goes.
enum class Dest : unsigned char {
    Text,          // the body, a field result, a table cell
    Skip,          // ignored with everything inside it
    FontTable,
    ColorTable,
    StyleSheet,
    StyleEntry,    // one style of the style sheet
    Picture,
    FieldInst,
    ListTable,
    ListOverrideTable,
    ListLevelText, // \leveltext inside a list level: its template
    ListLevelNumbers, // \levelnumbers: the template's places of numbers
    PnTextBefore,  // \pntxtb: old-style numbering's text before the number
    PnTextAfter,   // \pntxta: after it
    Pn,            // old-style paragraph numbering properties
    ListText,      // \listtext: a list item's label as the file's writer showed it
    ListPicture,   // \listpicture in the list table: the pictures of picture bullets
    NestTableProps,
    Object,        // an OLE object: only its \result is shown
    Upr,           // \upr: skip the ANSI twin, read the \*\ud one
    ShapeInst,     // \shpinst (and an older drawing object, \do): only the picture property (pib) and the text box are read
    ShapeName,     // \sn inside it: the property's name
    NonShpPict,    // \nonshppict with no \shppict beside it: only its pictures are read
    Same,          // (table datum) a destination word that leaves the text where it goes
};

// How a word takes its parameter.
enum class Kind : unsigned char {
    Destination,   // starts a group of its own kind; datum: its Dest
    Flag,          // no parameter
    Toggle,        // on without a parameter or with one other than 0
    Value,         // the parameter is the value (the datum where missing)
    Symbol,        // stands for a character; datum: the character
};

// What a word sets.
enum class Group : unsigned char {
    None,
    Destination,
    Document,      // code pages, default font, \uc, \u
    Setting,       // a document's setting the reader takes no meaning from but the font it names: kept as it is
    Font,          // font table entries
    Color,         // colour table entries
    Style,         // style sheet entries and the styles of the body
    Character,
    Paragraph,
    Break,         // ends or breaks a paragraph, cell or row, or adds a tab or line
    Table,         // row definitions
    Pn,            // old-style numbering
    List,          // list table and list overrides
    Picture,
};

enum class W : unsigned short {
    Unknown,
    // destinations
    rtf, fonttbl, colortbl, stylesheet, info, pict, field, fldinst, fldrslt, object, result,
    listtable, listoverridetable, list, listlevel, leveltext, listoverride, listtext, pntext, pn,
    nesttableprops, nonesttables, shppict, nonshppict, upr, ud, shp, shpinst, shprslt, shptxt, sn, sv,
    do_, dptxbxtext, shpgrp,
    header, headerl, headerr, headerf, footer, footerl, footerr, footerf, footnote, annotation,
    atnid, atnauthor, atndate, atnref, xe, tc, txe, rxe, bkmkstart, bkmkend, atrfstart, atrfend, protstart, protend, listtag, mmath, comment,
    template_, revtbl, filetbl, ftnsep, ftnsepc, ftncn, aftnsep, aftnsepc, aftncn, pgdsctbl,
    listpicture, datafield, themedata, colorschememapping, datastore, latentstyles, xmlnstbl,
    rsidtbl, generator, userprops, docvar, fldtype, objdata, objclass, objname, private_,
    panose, falt, background, pnseclvl, mmathPr, moMathPara, moMath, fldtitle, flymaincnt,
    // document
    ansi, mac, pc, pca, ansicpg, deff, uc, u, adeff, stshfdbch, stshfloch, stshfhich, stshfbi,
    // fonts and colours
    f, fcharset, cpg, red, green, blue,
    // styles
    s, cs, ds, ts, sbasedon, snext, additive,
    // character
    plain, fs, b, i, ul, ulnone, uld, uldash, uldashd, uldashdd, uldb, ulw, ulwave, ulth, ulthd,
    ulthdash, ulhwave, ululdbwave, ulldash, ulthldash, ulthdashd, ulthdashdd, ulc, strike, striked, cf, cb, highlight, chcbpat, chcfpat, super, sub,
    nosupersub, v, caps, scaps, up, dn, expnd, expndtw, charscalex, af, loch, hich, dbch, rtlch, ltrch,
    lang, langfe, langnp, langfenp, alang, afs, ab, ai, kerning, noproof, cgrid,
    outl, shad, embo, impr, accnone, accdot, acccomma, acccircle, accunderdot, protect, chshdng,
    insrsid, charrsid, delrsid,
    // paragraph
    pard, par, sect, line, tab, page, ql, qr, qc, qj, li, ri, fi, sb, sa, sl, slmult, tx, tqr,
    tqc, tqdec, tldot, tb, pagebb, intbl, itap, ls, ilvl, lin, rin,
    // a paragraph's frame (paraframe.h), from posx to dropcapt
    posx, posxc, posxi, posxo, posxl, posxr, posnegx, posy, posyc, posyt, posyb, posyil, posyin,
    posyout, posnegy, absw, absh, phmrg, phpg, phcol, pvmrg, pvpg, pvpara, dxfrtext, dfrmtxtx,
    dfrmtxty, abslock, absnoovrlp, nowrap, wraparound, wrapdefault, wraptight, wrapthrough,
    frmtxlrtb, frmtxtbrl, frmtxbtlr, frmtxlrtbv, frmtxtbrlv, dropcapli, dropcapt,
    widctlpar, nowidctlpar, hyphpar, outlinelevel, faauto, keep, keepn, aspalpha, aspnum, adjustright, nooverflow,
    // words a paragraph keeps as read (paraproperties.h), from pararsid to snaptogridincell
    pararsid, partightenfactor, jclisttab, pardirnatural, qnatural, contextualspace, noline, spltpgpar,
    yts, snaptogridincell,
    // old numbering
    pnlvlblt, pnlvlbody, pnlvlcont, pnlvl, pndec, pnucrm, pnlcrm, pnucltr, pnlcltr,
    pnord, pnordt, pncard, pnstart, pntxtb, pntxta, pnf, pnfs, pnb, pni, pncf, pnprev,
    // list table
    listid, levelnfc, levelnfcn, levelstartat, levelfollow, levelnumbers, lfolevel, levelpicture, leveljc, leveljcn,
    listoverridestartat, levellegal, levelnorestart,
    // tables
    trowd, cellx, cell, row, nestcell, nestrow, clmgf, clmrg, clvmgf, clvmrg,
    trleft, trgaph, trspd, trspdf, trql, trqc, trqr, trhdr, clcbpat, clpadl, clpadt, clpadr, clpadb,
    clbrdrt, clbrdrl, clbrdrb, clbrdrr, trbrdrt, trbrdrl, trbrdrb, trbrdrr, trbrdrh, trbrdrv,
    brdrw, brdrcf, brdrs, brdrth, brdrdb, brdrdot, brdrdash, brdrnone, clvertalt,
    brdrt, brdrl, brdrb, brdrr, box, brdrbtw, brdrbar, brsp, cbpat, cfpat, shading, clvertalc, clvertalb,
    clftsWidth, clpadf, trkept, clkept,
    brdrkept,   // a paragraph border's style Qt does not draw, kept as its word (a line of the text's colour)
    // pictures
    picw, pich, picwgoal, pichgoal, picscalex, picscaley, piccropl, piccropt, piccropr, piccropb,
    shpleft, shptop, shpright, shpbottom, pngblip, jpegblip, emfblip, wmetafile,
    macpict, dibitmap, wbitmap, wbmbitspixel, wbmplanes, wbmwidthbytes,
    // special characters
    emdash, endash, lquote, rquote, ldblquote, rdblquote, bullet, emspace, enspace, qmspace,
    zwj, zwnj, ltrmark, rtlmark, chdate, chtime, chpgn, chftn, objattph,
};

// What a word's parameter refers to, in the document's tables: a kept group
// that goes to another document has these numbers changed (kept.h).
enum class Names : unsigned char { Nothing, Font, Colour, Style, List };

struct ControlWord {
    const char *name;
    W id;
    Kind kind;
    Group group;
    int datum;   // see Kind and the table
    Names names = Names::Nothing;

    Dest dest() const { return Dest(datum); }
    // The value a word of this kind gives with the token's parameter.
    int value(bool hasParam, int param) const
    {
        if (kind == Kind::Toggle)
            return int(!hasParam || param != 0);
        return hasParam ? param : datum * (kind == Kind::Value);
    }
};

// The entry for a word, or the entry of W::Unknown (Kind::Flag, Group::None).
const ControlWord &lookup(const Token &t);
const ControlWord &lookup(QByteArrayView name);

} // namespace rtf
