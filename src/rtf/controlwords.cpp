#include "rtf/controlwords.h"
#include "rtf/rtf.h"
#include "rtf/paraborders.h"
#include "rtf/props.h"
#include "rtf/tokenizer.h"

#include <QTextCharFormat>
#include <QTextFormat>
#include <QTextListFormat>
#include <QTextOption>

#include <cstring>
#include <string_view>

namespace rtf {
namespace {

constexpr int Same = int(Dest::Same), Skip = int(Dest::Skip);
constexpr Kind D = Kind::Destination, F = Kind::Flag, T = Kind::Toggle, V = Kind::Value, S = Kind::Symbol;
using G = Group;

const ControlWord Words[] = {
    {"", W::Unknown, F, G::None, 0},
    // destinations that are read, and where their text goes
    {"rtf", W::rtf, D, G::Destination, Same},
    {"fonttbl", W::fonttbl, D, G::Destination, int(Dest::FontTable)},
    {"colortbl", W::colortbl, D, G::Destination, int(Dest::ColorTable)},
    {"stylesheet", W::stylesheet, D, G::Destination, int(Dest::StyleSheet)},
    {"pict", W::pict, D, G::Destination, int(Dest::Picture)},
    {"field", W::field, D, G::Destination, Same},
    {"fldinst", W::fldinst, D, G::Destination, int(Dest::FieldInst)},
    {"fldrslt", W::fldrslt, D, G::Destination, int(Dest::Text)},
    {"object", W::object, D, G::Destination, int(Dest::Object)},
    {"result", W::result, D, G::Destination, Same},
    {"listtable", W::listtable, D, G::Destination, int(Dest::ListTable)},
    {"listoverridetable", W::listoverridetable, D, G::Destination, int(Dest::ListOverrideTable)},
    {"pn", W::pn, D, G::Destination, int(Dest::Pn)},
    {"nesttableprops", W::nesttableprops, D, G::Destination, int(Dest::NestTableProps)},
    {"shppict", W::shppict, D, G::Destination, Same},
    {"upr", W::upr, D, G::Destination, int(Dest::Upr)},
    {"ud", W::ud, D, G::Destination, Same},
    {"shp", W::shp, D, G::Destination, Same},
    {"shpinst", W::shpinst, D, G::Destination, int(Dest::ShapeInst)},
    {"shprslt", W::shprslt, D, G::Destination, Same},
    {"shptxt", W::shptxt, D, G::Destination, Same},
    {"do", W::do_, D, G::Destination, int(Dest::ShapeInst)},
    {"dptxbxtext", W::dptxbxtext, D, G::Destination, Same},
    {"shpgrp", W::shpgrp, D, G::Destination, Skip},
    {"sn", W::sn, D, G::Destination, Same},
    {"sv", W::sv, D, G::Destination, Same},
    // destinations inside the list tables
    {"list", W::list, D, G::List, Same},
    {"listlevel", W::listlevel, D, G::List, Same},
    {"leveltext", W::leveltext, D, G::List, Same},
    {"listoverride", W::listoverride, D, G::List, Same},
    // destinations that are never shown, with or without \*
    {"info", W::info, D, G::Destination, Skip},
    {"background", W::background, D, G::Destination, Skip},
    {"listtext", W::listtext, D, G::Destination, int(Dest::ListText)},
    {"pntext", W::pntext, D, G::Destination, Skip},
    {"nonesttables", W::nonesttables, D, G::Destination, Skip},
    {"nonshppict", W::nonshppict, D, G::Destination, Skip},
    {"header", W::header, D, G::Destination, Skip},
    {"headerl", W::headerl, D, G::Destination, Skip},
    {"headerr", W::headerr, D, G::Destination, Skip},
    {"headerf", W::headerf, D, G::Destination, Skip},
    {"footer", W::footer, D, G::Destination, Skip},
    {"footerl", W::footerl, D, G::Destination, Skip},
    {"footerr", W::footerr, D, G::Destination, Skip},
    {"footerf", W::footerf, D, G::Destination, Skip},
    {"footnote", W::footnote, D, G::Destination, Skip},
    {"annotation", W::annotation, D, G::Destination, Skip},
    {"atnid", W::atnid, D, G::Destination, Skip},
    {"atnauthor", W::atnauthor, D, G::Destination, Skip},
    {"atndate", W::atndate, D, G::Destination, Skip},
    {"atnref", W::atnref, D, G::Destination, Skip},
    {"xe", W::xe, D, G::Destination, Skip},
    {"tc", W::tc, D, G::Destination, Skip},
    {"txe", W::txe, D, G::Destination, Skip},
    {"rxe", W::rxe, D, G::Destination, Skip},
    {"bkmkstart", W::bkmkstart, D, G::Destination, Skip},
    {"bkmkend", W::bkmkend, D, G::Destination, Skip},
    {"atrfstart", W::atrfstart, D, G::Destination, Skip},
    {"atrfend", W::atrfend, D, G::Destination, Skip},
    {"protstart", W::protstart, D, G::Destination, Skip},
    {"protend", W::protend, D, G::Destination, Skip},
    {"listtag", W::listtag, D, G::Destination, Skip},
    {"mmath", W::mmath, D, G::Destination, Skip},
    {"comment", W::comment, D, G::Destination, Skip},
    {"template", W::template_, D, G::Destination, Skip},
    {"revtbl", W::revtbl, D, G::Destination, Skip},
    {"filetbl", W::filetbl, D, G::Destination, Skip},
    {"ftnsep", W::ftnsep, D, G::Destination, Skip},
    {"ftnsepc", W::ftnsepc, D, G::Destination, Skip},
    {"ftncn", W::ftncn, D, G::Destination, Skip},
    {"aftnsep", W::aftnsep, D, G::Destination, Skip},
    {"aftnsepc", W::aftnsepc, D, G::Destination, Skip},
    {"aftncn", W::aftncn, D, G::Destination, Skip},
    {"pgdsctbl", W::pgdsctbl, D, G::Destination, Skip},
    {"listpicture", W::listpicture, D, G::Destination, int(Dest::ListPicture)},
    {"datafield", W::datafield, D, G::Destination, Skip},
    {"themedata", W::themedata, D, G::Destination, Skip},
    {"colorschememapping", W::colorschememapping, D, G::Destination, Skip},
    {"datastore", W::datastore, D, G::Destination, Skip},
    {"latentstyles", W::latentstyles, D, G::Destination, Skip},
    {"xmlnstbl", W::xmlnstbl, D, G::Destination, Skip},
    {"rsidtbl", W::rsidtbl, D, G::Destination, Skip},
    {"generator", W::generator, D, G::Destination, Skip},
    {"userprops", W::userprops, D, G::Destination, Skip},
    {"docvar", W::docvar, D, G::Destination, Skip},
    {"fldtype", W::fldtype, D, G::Destination, Skip},
    {"objdata", W::objdata, D, G::Destination, Skip},
    {"objclass", W::objclass, D, G::Destination, Skip},
    {"objname", W::objname, D, G::Destination, Skip},
    {"private", W::private_, D, G::Destination, Skip},
    // a font's classification and its other name: no part of its name, with
    // \* or without
    {"panose", W::panose, D, G::Destination, Skip},
    {"falt", W::falt, D, G::Destination, Skip},
    // a section's outline numbering: kept with the section's words
    {"pnseclvl", W::pnseclvl, D, G::Destination, Skip},
    // the document's settings of equations (Word writes it without \\*): kept
    {"mmathPr", W::mmathPr, D, G::Destination, Skip},
    // a math zone of the body (with \\mmath or alone), kept where it stands
    {"moMathPara", W::moMathPara, D, G::Destination, Skip},
    {"moMath", W::moMath, D, G::Destination, Skip},
    // a field's title, kept with its instruction; the words of a frame's
    // anchor before its shape, kept where they stand
    {"fldtitle", W::fldtitle, D, G::Destination, Skip},
    {"flymaincnt", W::flymaincnt, D, G::Destination, Skip},
    // document; datum of the Flags: the code page
    {"ansi", W::ansi, F, G::Document, 1252},
    {"mac", W::mac, F, G::Document, 10000},
    {"pc", W::pc, F, G::Document, 437},
    {"pca", W::pca, F, G::Document, 850},
    {"ansicpg", W::ansicpg, V, G::Document, 0},
    {"deff", W::deff, V, G::Document, 0},
    {"uc", W::uc, V, G::Document, 0},
    {"u", W::u, V, G::Document, 0},
    // the default fonts of the other kinds of text and of the style sheet
    {"adeff", W::adeff, V, G::Setting, 0, Names::Font},
    {"stshfdbch", W::stshfdbch, V, G::Setting, 0, Names::Font},
    {"stshfloch", W::stshfloch, V, G::Setting, 0, Names::Font},
    {"stshfhich", W::stshfhich, V, G::Setting, 0, Names::Font},
    {"stshfbi", W::stshfbi, V, G::Setting, 0, Names::Font},
    // font and colour tables
    {"fcharset", W::fcharset, V, G::Font, 0},
    {"cpg", W::cpg, V, G::Font, 0},
    {"red", W::red, V, G::Color, 0},
    {"green", W::green, V, G::Color, 0},
    {"blue", W::blue, V, G::Color, 0},
    // styles
    {"s", W::s, V, G::Style, 0, Names::Style},
    {"cs", W::cs, V, G::Style, 0, Names::Style},
    {"ds", W::ds, V, G::Style, 0, Names::Style},
    {"ts", W::ts, V, G::Style, 0, Names::Style},
    {"sbasedon", W::sbasedon, V, G::Style, 0},
    {"snext", W::snext, V, G::Style, 0},
    {"additive", W::additive, F, G::Style, 0},
    // character; datum of the underlines: their QTextCharFormat::UnderlineStyle,
    // and the UnderlineKind << 8 of those Qt draws as another
    {"plain", W::plain, F, G::Character, 0},
    {"f", W::f, V, G::Character, 0, Names::Font},
    // the fonts of the kinds of text: \af is the font of the kind \loch, \hich,
    // \dbch or \rtlch named last (datum: that kind)
    {"af", W::af, V, G::Character, 0, Names::Font},
    {"loch", W::loch, F, G::Character, 1},
    {"hich", W::hich, F, G::Character, 1},
    {"dbch", W::dbch, F, G::Character, 2},
    {"rtlch", W::rtlch, F, G::Character, 3},
    {"ltrch", W::ltrch, F, G::Character, 0},
    {"fs", W::fs, V, G::Character, 0},
    {"b", W::b, T, G::Character, 0},
    {"i", W::i, T, G::Character, 0},
    {"ul", W::ul, T, G::Character, QTextCharFormat::SingleUnderline},
    {"ulw", W::ulw, T, G::Character, QTextCharFormat::SingleUnderline | UnderlineWords << 8},
    {"uldb", W::uldb, T, G::Character, QTextCharFormat::SingleUnderline | UnderlineDouble << 8},
    {"ulth", W::ulth, T, G::Character, QTextCharFormat::SingleUnderline | UnderlineThick << 8},
    {"ulnone", W::ulnone, F, G::Character, QTextCharFormat::NoUnderline},
    {"uld", W::uld, T, G::Character, QTextCharFormat::DotLine},
    {"ulthd", W::ulthd, T, G::Character, QTextCharFormat::DotLine | UnderlineThickDotted << 8},
    {"uldash", W::uldash, T, G::Character, QTextCharFormat::DashUnderline},
    {"ulthdash", W::ulthdash, T, G::Character, QTextCharFormat::DashUnderline | UnderlineThickDash << 8},
    {"uldashd", W::uldashd, T, G::Character, QTextCharFormat::DashDotLine},
    {"uldashdd", W::uldashdd, T, G::Character, QTextCharFormat::DashDotDotLine},
    {"ulwave", W::ulwave, T, G::Character, QTextCharFormat::WaveUnderline},
    {"ulhwave", W::ulhwave, T, G::Character, QTextCharFormat::WaveUnderline | UnderlineHeavyWave << 8},
    {"ululdbwave", W::ululdbwave, T, G::Character, QTextCharFormat::WaveUnderline | UnderlineDoubleWave << 8},
    {"ulldash", W::ulldash, T, G::Character, QTextCharFormat::DashUnderline | UnderlineLongDash << 8},
    {"ulthldash", W::ulthldash, T, G::Character, QTextCharFormat::DashUnderline | UnderlineThickLongDash << 8},
    {"ulthdashd", W::ulthdashd, T, G::Character, QTextCharFormat::DashDotLine | UnderlineThickDashDot << 8},
    {"ulthdashdd", W::ulthdashdd, T, G::Character, QTextCharFormat::DashDotDotLine | UnderlineThickDashDotDot << 8},
    {"ulc", W::ulc, V, G::Character, 0, Names::Colour},
    {"strike", W::strike, T, G::Character, 0},
    {"striked", W::striked, T, G::Character, 0},
    {"cf", W::cf, V, G::Character, 0, Names::Colour},
    {"cb", W::cb, V, G::Character, 0, Names::Colour},
    {"highlight", W::highlight, V, G::Character, 0, Names::Colour},
    {"chcbpat", W::chcbpat, V, G::Character, 0, Names::Colour},
    {"super", W::super, T, G::Character, 1},
    {"sub", W::sub, T, G::Character, 2},
    {"nosupersub", W::nosupersub, F, G::Character, 0},
    {"v", W::v, T, G::Character, 0},
    {"caps", W::caps, T, G::Character, 1},
    {"scaps", W::scaps, T, G::Character, 2},
    {"up", W::up, V, G::Character, 6},   // half-points; 6 where not given
    {"dn", W::dn, V, G::Character, 6},
    {"expnd", W::expnd, V, G::Character, 0},
    {"expndtw", W::expndtw, V, G::Character, 0},
    {"charscalex", W::charscalex, V, G::Character, 0},
    // what Qt does not show, kept: languages, the associated text's size,
    // weight and slant, kerning, proofing, the character grid
    {"lang", W::lang, V, G::Character, 0},
    {"langfe", W::langfe, V, G::Character, 0},
    {"langnp", W::langnp, V, G::Character, 0},
    {"langfenp", W::langfenp, V, G::Character, 0},
    {"alang", W::alang, V, G::Character, 0},
    {"afs", W::afs, V, G::Character, 0},
    {"ab", W::ab, T, G::Character, 1},
    {"ai", W::ai, T, G::Character, 2},
    {"kerning", W::kerning, V, G::Character, 0},
    {"noproof", W::noproof, T, G::Character, 0},
    {"cgrid", W::cgrid, T, G::Character, 0},
    // looks Qt does not draw (datum: their CharEffect bit), the emphasis
    // marks (datum: their number), protection, the shading's share and
    // colour, and the editing sessions that wrote the text: kept
    {"outl", W::outl, T, G::Character, EffectOutline},
    {"shad", W::shad, T, G::Character, EffectShadow},
    {"embo", W::embo, T, G::Character, EffectEmboss},
    {"impr", W::impr, T, G::Character, EffectImprint},
    {"accnone", W::accnone, F, G::Character, 0},
    {"accdot", W::accdot, F, G::Character, 1},
    {"acccomma", W::acccomma, F, G::Character, 2},
    {"acccircle", W::acccircle, F, G::Character, 3},
    {"accunderdot", W::accunderdot, F, G::Character, 4},
    {"protect", W::protect, T, G::Character, 0},
    {"chshdng", W::chshdng, V, G::Character, 0},
    {"chcfpat", W::chcfpat, V, G::Character, 0, Names::Colour},
    {"insrsid", W::insrsid, V, G::Character, 0},
    {"charrsid", W::charrsid, V, G::Character, 0},
    {"delrsid", W::delrsid, V, G::Character, 0},
    // paragraph; datum of the alignments: 0 left, 1 right, 2 centre, 3 justify
    {"pard", W::pard, F, G::Paragraph, 0},
    {"ql", W::ql, F, G::Paragraph, 0},
    {"qr", W::qr, F, G::Paragraph, 1},
    {"qc", W::qc, F, G::Paragraph, 2},
    {"qj", W::qj, F, G::Paragraph, 3},
    {"li", W::li, V, G::Paragraph, 0},
    {"lin", W::lin, V, G::Paragraph, 0},
    {"ri", W::ri, V, G::Paragraph, 0},
    {"rin", W::rin, V, G::Paragraph, 0},
    {"fi", W::fi, V, G::Paragraph, 0},
    {"sb", W::sb, V, G::Paragraph, 0},
    {"sa", W::sa, V, G::Paragraph, 0},
    {"sl", W::sl, V, G::Paragraph, 0},
    {"slmult", W::slmult, T, G::Paragraph, 0},
    {"tx", W::tx, V, G::Paragraph, 0},
    {"tqr", W::tqr, F, G::Paragraph, QTextOption::RightTab},
    {"tqc", W::tqc, F, G::Paragraph, QTextOption::CenterTab},
    {"tqdec", W::tqdec, F, G::Paragraph, QTextOption::DelimiterTab},
    // A tab stop's leader, kept (paraproperties.h); datum: its place in TabLeaders.
    {"tldot", W::tldot, F, G::Paragraph, 1},
    {"tlhyph", W::tldot, F, G::Paragraph, 2},
    {"tlul", W::tldot, F, G::Paragraph, 3},
    {"tlth", W::tldot, F, G::Paragraph, 4},
    {"tleq", W::tldot, F, G::Paragraph, 5},
    {"tlmdot", W::tldot, F, G::Paragraph, 6},
    {"tb", W::tb, V, G::Paragraph, 0},   // a bar tab, kept
    {"pagebb", W::pagebb, T, G::Paragraph, 0},
    {"intbl", W::intbl, T, G::Paragraph, 0},
    {"itap", W::itap, V, G::Paragraph, 0},
    {"ls", W::ls, V, G::Paragraph, 0, Names::List},
    // how the paragraph flows, kept (paraflow.h); datum of the font
    // alignments: their number, of the flags: their ParaFlow bit
    {"widctlpar", W::widctlpar, F, G::Paragraph, 0},
    {"nowidctlpar", W::nowidctlpar, F, G::Paragraph, 0},
    {"hyphpar", W::hyphpar, T, G::Paragraph, 0},
    {"outlinelevel", W::outlinelevel, V, G::Paragraph, 0},
    {"faauto", W::faauto, F, G::Paragraph, 0},
    {"fahang", W::faauto, F, G::Paragraph, 1},
    {"facenter", W::faauto, F, G::Paragraph, 2},
    {"faroman", W::faauto, F, G::Paragraph, 3},
    {"favar", W::faauto, F, G::Paragraph, 4},
    {"fafixed", W::faauto, F, G::Paragraph, 5},
    {"keep", W::keep, T, G::Paragraph, 1},
    {"keepn", W::keepn, T, G::Paragraph, 2},
    {"aspalpha", W::aspalpha, T, G::Paragraph, 4},
    {"aspnum", W::aspnum, T, G::Paragraph, 8},
    {"adjustright", W::adjustright, T, G::Paragraph, 16},
    {"nooverflow", W::nooverflow, T, G::Paragraph, 32},
    // What Qt does not show of a paragraph, kept as read (paraproperties.h).
    {"pararsid", W::pararsid, V, G::Paragraph, 0},
    {"partightenfactor", W::partightenfactor, V, G::Paragraph, 0},
    {"jclisttab", W::jclisttab, F, G::Paragraph, 0},
    {"pardirnatural", W::pardirnatural, F, G::Paragraph, 0},
    {"qnatural", W::qnatural, F, G::Paragraph, 0},
    {"contextualspace", W::contextualspace, F, G::Paragraph, 0},
    {"noline", W::noline, F, G::Paragraph, 0},
    {"spltpgpar", W::spltpgpar, F, G::Paragraph, 0},
    {"snaptogridincell", W::snaptogridincell, F, G::Paragraph, 0},
    {"ilvl", W::ilvl, V, G::Paragraph, 0},
    // A paragraph's frame: kept as words (paraframe.h).
    {"posx", W::posx, V, G::Paragraph, 0},
    {"posxc", W::posxc, F, G::Paragraph, 0},
    {"posxi", W::posxi, F, G::Paragraph, 0},
    {"posxo", W::posxo, F, G::Paragraph, 0},
    {"posxl", W::posxl, F, G::Paragraph, 0},
    {"posxr", W::posxr, F, G::Paragraph, 0},
    {"posnegx", W::posnegx, V, G::Paragraph, 0},
    {"posy", W::posy, V, G::Paragraph, 0},
    {"posyc", W::posyc, F, G::Paragraph, 0},
    {"posyt", W::posyt, F, G::Paragraph, 0},
    {"posyb", W::posyb, F, G::Paragraph, 0},
    {"posyil", W::posyil, F, G::Paragraph, 0},
    {"posyin", W::posyin, F, G::Paragraph, 0},
    {"posyout", W::posyout, F, G::Paragraph, 0},
    {"posnegy", W::posnegy, V, G::Paragraph, 0},
    {"absw", W::absw, V, G::Paragraph, 0},
    {"absh", W::absh, V, G::Paragraph, 0},
    {"phmrg", W::phmrg, F, G::Paragraph, 0},
    {"phpg", W::phpg, F, G::Paragraph, 0},
    {"phcol", W::phcol, F, G::Paragraph, 0},
    {"pvmrg", W::pvmrg, F, G::Paragraph, 0},
    {"pvpg", W::pvpg, F, G::Paragraph, 0},
    {"pvpara", W::pvpara, F, G::Paragraph, 0},
    {"dxfrtext", W::dxfrtext, V, G::Paragraph, 0},
    {"dfrmtxtx", W::dfrmtxtx, V, G::Paragraph, 0},
    {"dfrmtxty", W::dfrmtxty, V, G::Paragraph, 0},
    {"abslock", W::abslock, V, G::Paragraph, 0},
    {"absnoovrlp", W::absnoovrlp, V, G::Paragraph, 0},
    {"nowrap", W::nowrap, F, G::Paragraph, 0},
    {"wraparound", W::wraparound, F, G::Paragraph, 0},
    {"wrapdefault", W::wrapdefault, F, G::Paragraph, 0},
    {"wraptight", W::wraptight, F, G::Paragraph, 0},
    {"wrapthrough", W::wrapthrough, F, G::Paragraph, 0},
    {"frmtxlrtb", W::frmtxlrtb, F, G::Paragraph, 0},
    {"frmtxtbrl", W::frmtxtbrl, F, G::Paragraph, 0},
    {"frmtxbtlr", W::frmtxbtlr, F, G::Paragraph, 0},
    {"frmtxlrtbv", W::frmtxlrtbv, F, G::Paragraph, 0},
    {"frmtxtbrlv", W::frmtxtbrlv, F, G::Paragraph, 0},
    {"dropcapli", W::dropcapli, V, G::Paragraph, 0},
    {"dropcapt", W::dropcapt, V, G::Paragraph, 0},
    // breaks
    {"par", W::par, F, G::Break, 0},
    {"sect", W::sect, F, G::Break, 0},
    {"line", W::line, F, G::Break, 0},
    {"tab", W::tab, F, G::Break, 0},
    {"page", W::page, F, G::Break, 0},
    {"cell", W::cell, F, G::Break, 0},
    {"nestcell", W::nestcell, F, G::Break, 0},
    {"row", W::row, F, G::Break, 0},
    {"nestrow", W::nestrow, F, G::Table, 0},
    // old numbering; datum of the kinds of numbers: their \levelnfc
    {"pnlvlblt", W::pnlvlblt, F, G::Pn, 0},
    {"pnlvlbody", W::pnlvlbody, F, G::Pn, 0},
    {"pnlvlcont", W::pnlvlcont, F, G::Pn, 0},
    {"pnlvl", W::pnlvl, V, G::Pn, 0},
    {"pndec", W::pndec, F, G::Pn, 0},
    {"pnucrm", W::pnucrm, F, G::Pn, 1},
    {"pnlcrm", W::pnlcrm, F, G::Pn, 2},
    {"pnucltr", W::pnucltr, F, G::Pn, 3},
    {"pnlcltr", W::pnlcltr, F, G::Pn, 4},
    {"pnord", W::pnord, F, G::Pn, 5},
    {"pnordt", W::pnordt, F, G::Pn, 0},
    {"pncard", W::pncard, F, G::Pn, 0},
    {"pnstart", W::pnstart, V, G::Pn, 0},
    {"pntxtb", W::pntxtb, D, G::Pn, int(Dest::PnTextBefore)},
    {"pntxta", W::pntxta, D, G::Pn, int(Dest::PnTextAfter)},
    {"pnf", W::pnf, V, G::Pn, 0, Names::Font},
    {"pnfs", W::pnfs, V, G::Pn, 0},
    {"pnb", W::pnb, T, G::Pn, 0},
    {"pni", W::pni, T, G::Pn, 0},
    {"pncf", W::pncf, V, G::Pn, 0},
    {"pnprev", W::pnprev, T, G::Pn, 0},
    // list table
    {"listid", W::listid, V, G::List, 0},
    {"levelnfc", W::levelnfc, V, G::List, 0},
    {"levelnfcn", W::levelnfcn, V, G::List, 0},
    {"levelstartat", W::levelstartat, V, G::List, 0},
    {"levelfollow", W::levelfollow, V, G::List, 0},
    {"levelpicture", W::levelpicture, V, G::List, 0},
    {"leveljc", W::leveljc, V, G::List, 0},
    {"leveljcn", W::leveljcn, V, G::List, 0},
    {"levelnumbers", W::levelnumbers, D, G::List, Same},
    {"lfolevel", W::lfolevel, D, G::List, Same},
    {"listoverridestartat", W::listoverridestartat, F, G::List, 0},
    {"levellegal", W::levellegal, T, G::List, 0},
    {"levelnorestart", W::levelnorestart, T, G::List, 0},
    // tables; datum of the merges: their bit in RowDef::merge
    {"trowd", W::trowd, F, G::Table, 0},
    {"cellx", W::cellx, V, G::Table, 0},
    {"clmgf", W::clmgf, F, G::Table, 1},
    {"clmrg", W::clmrg, F, G::Table, 2},
    {"clvmgf", W::clvmgf, F, G::Table, 4},
    {"clvmrg", W::clvmrg, F, G::Table, 8},
    // the row's placing and the cells' look; datum: the alignment, the side
    // (top, left, bottom, right; 4 for a row's own border), the border style
    {"trleft", W::trleft, V, G::Table, 0},
    {"trgaph", W::trgaph, V, G::Table, 0},
    // the space between cells and its unit (3 twips), per side; the left one counts
    {"trspdl", W::trspd, V, G::Table, 0},
    {"trspdt", W::trspd, V, G::Table, 1},
    {"trspdb", W::trspd, V, G::Table, 2},
    {"trspdr", W::trspd, V, G::Table, 3},
    {"trspdfl", W::trspdf, V, G::Table, 0},
    {"trspdft", W::trspdf, V, G::Table, 1},
    {"trspdfb", W::trspdf, V, G::Table, 2},
    {"trspdfr", W::trspdf, V, G::Table, 3},
    {"trql", W::trql, F, G::Table, 0},
    {"trqc", W::trqc, F, G::Table, 1},
    {"trqr", W::trqr, F, G::Table, 2},
    {"trhdr", W::trhdr, F, G::Table, 0},
    {"clcbpat", W::clcbpat, V, G::Table, 0, Names::Colour},
    {"clpadt", W::clpadt, V, G::Table, 0},
    {"clpadl", W::clpadl, V, G::Table, 1},
    {"clpadb", W::clpadb, V, G::Table, 2},
    {"clpadr", W::clpadr, V, G::Table, 3},
    {"clbrdrt", W::clbrdrt, F, G::Table, 0},
    {"clbrdrl", W::clbrdrl, F, G::Table, 1},
    {"clbrdrb", W::clbrdrb, F, G::Table, 2},
    {"clbrdrr", W::clbrdrr, F, G::Table, 3},
    {"trbrdrt", W::trbrdrt, F, G::Table, 4},
    {"trbrdrl", W::trbrdrl, F, G::Table, 4},
    {"trbrdrb", W::trbrdrb, F, G::Table, 4},
    {"trbrdrr", W::trbrdrr, F, G::Table, 4},
    {"trbrdrh", W::trbrdrh, F, G::Table, 4},
    {"trbrdrv", W::trbrdrv, F, G::Table, 4},
    {"brdrw", W::brdrw, V, G::Table, 0},
    {"brdrcf", W::brdrcf, V, G::Table, 0, Names::Colour},
    {"brdrs", W::brdrs, F, G::Table, QTextFrameFormat::BorderStyle_Solid},
    {"brdrth", W::brdrth, F, G::Table, QTextFrameFormat::BorderStyle_Solid},
    {"brdrdb", W::brdrdb, F, G::Table, QTextFrameFormat::BorderStyle_Double},
    {"brdrdot", W::brdrdot, F, G::Table, QTextFrameFormat::BorderStyle_Dotted},
    {"brdrdash", W::brdrdash, F, G::Table, QTextFrameFormat::BorderStyle_Dashed},
    {"brdrnone", W::brdrnone, F, G::Table, QTextFrameFormat::BorderStyle_None},
    // "No border specified" (\brdrtbl: the table's, where \trbrdr words draw
    // none of a cell's sides): no border.
    {"brdrnil", W::brdrnone, F, G::Table, QTextFrameFormat::BorderStyle_None},
    {"brdrtbl", W::brdrnone, F, G::Table, QTextFrameFormat::BorderStyle_None},
    // The other lines, as the nearest Qt draws.
    {"brdrhair", W::brdrs, F, G::Table, QTextFrameFormat::BorderStyle_Solid},
    {"brdrsh", W::brdrs, F, G::Table, QTextFrameFormat::BorderStyle_Solid},
    {"brdrdashsm", W::brdrdash, F, G::Table, BorderStyleSmallDash},
    {"brdrdashd", W::brdrdash, F, G::Table, QTextFrameFormat::BorderStyle_DotDash},
    {"brdrdashdd", W::brdrdash, F, G::Table, QTextFrameFormat::BorderStyle_DotDotDash},
    {"brdrtriple", W::brdrdb, F, G::Table, QTextFrameFormat::BorderStyle_Double},
    {"brdrengrave", W::brdrs, F, G::Table, QTextFrameFormat::BorderStyle_Groove},
    {"brdremboss", W::brdrs, F, G::Table, QTextFrameFormat::BorderStyle_Ridge},
    {"brdrinset", W::brdrs, F, G::Table, QTextFrameFormat::BorderStyle_Inset},
    {"brdroutset", W::brdrs, F, G::Table, QTextFrameFormat::BorderStyle_Outset},
    // Paragraph borders of lines Qt does not draw, shown as a plain line and
    // kept as their words (paraproperties.h); a cell knows none of them (the
    // words of a cell's border are the row's, whatever they set).
    {"brdrwavy", W::brdrkept, F, G::Paragraph, QTextFrameFormat::BorderStyle_Solid},
    {"brdrwavydb", W::brdrkept, F, G::Paragraph, QTextFrameFormat::BorderStyle_Solid},
    {"brdrdashdotstr", W::brdrkept, F, G::Paragraph, QTextFrameFormat::BorderStyle_Solid},
    {"brdrthtnsg", W::brdrkept, F, G::Paragraph, QTextFrameFormat::BorderStyle_Solid},
    {"brdrtnthsg", W::brdrkept, F, G::Paragraph, QTextFrameFormat::BorderStyle_Solid},
    {"brdrtnthtnsg", W::brdrkept, F, G::Paragraph, QTextFrameFormat::BorderStyle_Solid},
    {"brdrthtnmg", W::brdrkept, F, G::Paragraph, QTextFrameFormat::BorderStyle_Solid},
    {"brdrtnthmg", W::brdrkept, F, G::Paragraph, QTextFrameFormat::BorderStyle_Solid},
    {"brdrtnthtnmg", W::brdrkept, F, G::Paragraph, QTextFrameFormat::BorderStyle_Solid},
    {"brdrthtnlg", W::brdrkept, F, G::Paragraph, QTextFrameFormat::BorderStyle_Solid},
    {"brdrtnthlg", W::brdrkept, F, G::Paragraph, QTextFrameFormat::BorderStyle_Solid},
    {"brdrtnthtnlg", W::brdrkept, F, G::Paragraph, QTextFrameFormat::BorderStyle_Solid},
    // The unit of a cell's preferred width: 0 none, 1 automatic, 2 per cent, 3 twips.
    {"clftsWidth", W::clftsWidth, V, G::Table, 0},
    {"brdrt", W::brdrt, F, G::Paragraph, 0},
    {"brdrl", W::brdrl, F, G::Paragraph, 1},
    {"brdrb", W::brdrb, F, G::Paragraph, 2},
    {"brdrr", W::brdrr, F, G::Paragraph, 3},
    {"box", W::box, F, G::Paragraph, 4},
    {"brdrbtw", W::brdrbtw, F, G::Paragraph, 5},
    {"brdrbar", W::brdrbar, F, G::Paragraph, 5},
    {"brsp", W::brsp, V, G::Table, 0},
    {"cbpat", W::cbpat, V, G::Paragraph, 0, Names::Colour},
    {"cfpat", W::cfpat, V, G::Paragraph, 0, Names::Colour},
    {"shading", W::shading, V, G::Paragraph, 0},
    // Top is where a cell's text starts anyway: the cell keeps no alignment.
    {"clvertalt", W::clvertalt, F, G::Table, QTextCharFormat::AlignNormal},
    {"clvertalc", W::clvertalc, F, G::Table, QTextCharFormat::AlignMiddle},
    {"clvertalb", W::clvertalb, F, G::Table, QTextCharFormat::AlignBottom},
    // pictures
    {"picw", W::picw, V, G::Picture, 0},
    {"pich", W::pich, V, G::Picture, 0},
    {"picwgoal", W::picwgoal, V, G::Picture, 0},
    {"pichgoal", W::pichgoal, V, G::Picture, 0},
    {"picscalex", W::picscalex, V, G::Picture, 0},
    {"picscaley", W::picscaley, V, G::Picture, 0},
    {"shpleft", W::shpleft, V, G::Picture, 0},
    {"shptop", W::shptop, V, G::Picture, 1},
    {"shpright", W::shpright, V, G::Picture, 2},
    {"shpbottom", W::shpbottom, V, G::Picture, 3},
    {"piccropl", W::piccropl, V, G::Picture, 0},
    {"piccropt", W::piccropt, V, G::Picture, 1},
    {"piccropr", W::piccropr, V, G::Picture, 2},
    {"piccropb", W::piccropb, V, G::Picture, 3},
    {"pngblip", W::pngblip, V, G::Picture, 0},
    {"jpegblip", W::jpegblip, V, G::Picture, 0},
    {"emfblip", W::emfblip, V, G::Picture, 0},
    {"wmetafile", W::wmetafile, V, G::Picture, 0},
    {"macpict", W::macpict, V, G::Picture, 0},
    {"dibitmap", W::dibitmap, V, G::Picture, 0},
    {"wbitmap", W::wbitmap, V, G::Picture, 0},
    {"wbmbitspixel", W::wbmbitspixel, V, G::Picture, 0},
    {"wbmplanes", W::wbmplanes, V, G::Picture, 1},
    {"wbmwidthbytes", W::wbmwidthbytes, V, G::Picture, 2},
    // special characters
    {"emdash", W::emdash, S, G::None, 0x2014},
    {"endash", W::endash, S, G::None, 0x2013},
    {"lquote", W::lquote, S, G::None, 0x2018},
    {"rquote", W::rquote, S, G::None, 0x2019},
    {"ldblquote", W::ldblquote, S, G::None, 0x201C},
    {"rdblquote", W::rdblquote, S, G::None, 0x201D},
    {"bullet", W::bullet, S, G::None, 0x2022},
    {"emspace", W::emspace, S, G::None, 0x2003},
    {"enspace", W::enspace, S, G::None, 0x2002},
    {"qmspace", W::qmspace, S, G::None, 0x2005},
    {"zwj", W::zwj, S, G::None, 0x200D},
    {"zwnj", W::zwnj, S, G::None, 0x200C},
    {"ltrmark", W::ltrmark, S, G::None, 0x200E},
    {"rtlmark", W::rtlmark, S, G::None, 0x200F},
    {"chdate", W::chdate, F, G::None, 0},
    {"chtime", W::chtime, F, G::None, 0},
    {"chpgn", W::chpgn, F, G::None, 0},
    // a footnote's automatic number: in the body, the reference of the footnote that follows
    {"chftn", W::chftn, F, G::None, 0},
    {"objattph", W::objattph, F, G::None, 0},
    // colours of patterns the reader does not show, known for kept groups
    {"clcfpat", W::clcfpat, V, G::None, 0, Names::Colour},
    {"trcbpat", W::trcbpat, V, G::None, 0, Names::Colour},
    {"trcfpat", W::trcfpat, V, G::None, 0, Names::Colour},
};

// The words in an open-addressing table keyed by an FNV-1a hash, built
// once; a lookup costs a hash of a few bytes and one or two compares.
class WordIndex {
public:
    WordIndex()
    {
        for (const ControlWord &word : Words) {
            if (word.id == W::Unknown)
                continue;
            size_t i = hash(word.name, std::strlen(word.name)) & Mask;
            while (m_slots[i])
                i = (i + 1) & Mask;
            m_slots[i] = &word;
        }
    }
    const ControlWord &find(const char *p, size_t n) const
    {
        size_t i = hash(p, n) & Mask;
        for (;;) {
            const ControlWord *w = m_slots[i];
            if (!w)
                return Words[0];
            if (std::strncmp(w->name, p, n) == 0 && w->name[n] == '\0')
                return *w;
            i = (i + 1) & Mask;
        }
    }

private:
    static constexpr size_t Mask = 1023;
    static size_t hash(const char *p, size_t n)
    {
        quint32 h = 2166136261u;
        for (size_t i = 0; i < n; ++i)
            h = (h ^ uchar(p[i])) * 16777619u;
        return h;
    }
    const ControlWord *m_slots[Mask + 1] = {};
};

} // namespace

const ControlWord &lookup(QByteArrayView name)
{
    if (name.size() > 32)
        return Words[0];
    static const WordIndex index;
    return index.find(name.data(), size_t(name.size()));
}

const ControlWord &lookup(const Token &t)
{
    return lookup(QByteArrayView(t.data, t.size));
}

} // namespace rtf
