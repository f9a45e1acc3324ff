#include "rtf/keptgroups.h"
#include "rtf/bookmarks.h"
#include "rtf/builder.h"
#include "rtf/kept.h"
#include "rtf/rtf.h"

namespace rtf {

namespace {
// Bounds of what a file's settings may keep: names of a section's or the
// document's settings, and bytes of a section's groups (there or in the
// document's settings).
constexpr int MaxSettings = 4096;
constexpr qsizetype MaxSectionBytes = 1 << 20;

constexpr qsizetype MaxSettingBytes = 1 << 24;

// Settings of the whole document that writers put in the body too (after a
// \\pard, after a space between the header's groups, after the text of a
// group whose \\* is written as text): kept as the page set-up words are, the
// first of each.
bool isDocumentWord(QByteArrayView name)
{
    static const QSet<QByteArrayView> words = [] {
        QSet<QByteArrayView> out;
        for (const char *w : {
                 // tabs, hyphenation, views, languages, the drawing grid
                 "deftab", "hyphhotz", "hyphconsec", "hyphcaps", "hyphauto", "viewkind", "viewscale", "viewzk",
                 "viewbksp", "viewnobound", "deflang", "deflangfe", "adeflang", "themelang", "themelangfe",
                 "themelangcs", "defformat", "horzdoc", "dghspace", "dgvspace", "dghorigin", "dgvorigin",
                 "dghshow", "dgvshow", "dgsnap", "dgmargin", "jcompress", "jexpand", "lnongrid", "fbidis",
                 "fromhtml", "fromtext", "psover", "makebackup", "linestart", "fracwidth", "doctype",
                 // protection and forms
                 "formshade", "formdisp", "formprot", "allprot", "annotprot", "readprot", "revprot",
                 "protlevel", "enforceprot", "readonlyrecommended", "rempersonalinfo", "stylelock",
                 "stylelockenforced", "stylelocktheme", "stylelockqfset", "stylelockbackcomp", "stylesortmethod",
                 "autofmtoverride", "linkstyles", "revisions", "revprop", "revbar", "rsidroot",
                 // notes: where they go and how they restart
                 "endnotes", "enddoc", "aendnotes", "aenddoc", "ftnbj", "ftntj", "aftnbj", "aftntj",
                 "ftnrstpg", "ftnrestart", "ftnrstcont", "aftnrestart", "aftnrstcont",
                 // the layout compatibility of other writers' versions
                 "widowctrl", "ilfomacatclnup", "twoonone", "truncatefontheight", "truncex", "nolead",
                 "msmcap", "splytwnine", "ftnlytwnine", "htmautsp", "useltbaln", "alntblind", "lytcalctblwd",
                 "lyttblrtgr", "oldas", "lnbrkrule", "bdbfhdr", "bdrrlswsix", "oldlinewrap", "nospaceforul",
                 "nolnhtadjtbl", "nojkernpunct", "brkfrm", "sprstsp", "sprsspbf", "otblrul", "transmf",
                 "swpbdr", "brdrart", "noextrasprl", "prcolbl", "cvmme", "sprsbsp", "sprslnsp", "subfontbysize",
                 "wraptrsp", "sprstsm", "notabind", "wpjst", "wptab", "nocolbal", "noxlattoyen", "expshrtn",
                 "lytexcttp", "lytprtmet", "hwelev", "afelev", "felnbrelev", "indrlsweleven", "nobrkwrptbl",
                 "snaptogridincell", "allowfieldendsel", "wrppunct", "asianbrkrule", "newtblstyruls",
                 "nogrowautofit", "usenormstyforlist", "noindnmbrts", "nouicompat", "nofeaturethrottle",
                 "noqfpromote", "krnprsnet", "cachedcolbal", "notcvasp", "notbrkcnstfrctbl", "notvatxbx",
                 "dntblnsbdb", "noafcnsttbl", "nocxsptable", "noultrlspc", "spltpgpar", "utinl",
                 "showplaceholdtext", "showxmlerrors", "validatexml", "saveinvalidxml", "ignoremixedcontent",
                 "donotshowmarkup", "donotshowcomments", "donotshowinsdel", "donotshowprops", "trackmoves",
                 "trackformatting", "donotembedsysfont", "relyonvml", "donotembedlingdata", "grfdocevents",
                 "gutterprl", "rtlgutter", "rtldoc", "ltrdoc", "bookfold", "bookfoldrev", "bookfoldsheets",
                 "pgbrdrhead", "pgbrdrfoot", "pgbrdrsnap", "printdata", "psz"})
            out.insert(QByteArrayView(w));
        return out;
    }();
    return words.contains(name);
}

// A section's words: those of the first section are kept wherever they
// stand in the document's own group before its first \\sect (its settings
// may follow the first text, as Word reads them), the first of each.
bool isSectionWord(QByteArrayView name)
{
    static const QSet<QByteArrayView> words = [] {
        QSet<QByteArrayView> out;
        for (const char *w : {
                 "sectd", "sbknone", "sbkcol", "sbkpage", "sbkeven", "sbkodd", "cols", "colsx", "colno", "colsr",
                 "colw", "linebetcol", "linemod", "linex", "linestarts", "linerestart", "lineppage", "linecont",
                 "pgnstarts", "pgncont", "pgnrestart", "pgndec", "pgnucrm", "pgnlcrm", "pgnucltr", "pgnlcltr",
                 "pgnbidia", "pgnbidib", "pgnchosung", "pgncnum", "pgndbnum", "pgnganada", "pgnhindia",
                 "pgnhn", "pgnhnsc", "pgnhnsh", "pgnhnsm", "pgnhnsn", "pgnhnsp", "pgnx", "pgny", "vertalt",
                 "vertalb", "vertalc", "vertalj", "endnhere", "sectlinegrid", "sectdefaultcl", "sectexpand",
                 "sectspecifycl", "sectspecifyl", "sectspecifygen", "sectunlocked", "sftnbj", "sftntj", "saftnbj",
                 "saftntj", "sftnstart", "saftnstart", "sftnrstpg", "sftnrestart", "sftnrstcont", "saftnrestart",
                 "saftnrstcont", "sftnnar", "sftnnalc", "sftnnauc", "sftnnrlc", "sftnnruc", "sftnnchi",
                 "saftnnar", "saftnnalc", "saftnnauc", "saftnnrlc", "saftnnruc", "saftnnchi", "stextflow",
                 "pgbrdropt", "horzsect", "vertsect", "binfsxn", "binsxn", "rtlsect", "ltrsect"})
            out.insert(QByteArrayView(w));
        return out;
    }();
    return words.contains(name);
}
} // namespace

Kept KeptGroups::kind(W w)
{
    switch (w) {
    case W::info: case W::userprops: case W::docvar: case W::background: case W::mmathPr: return Kept::Document;
    case W::header: case W::headerl: case W::headerr: case W::headerf:
    case W::footer: case W::footerl: case W::footerr: case W::footerf: return Kept::HeaderFooter;
    case W::atnid: case W::atnauthor: case W::atnref: return Kept::NotePart;
    case W::footnote: return Kept::Footnote;
    case W::annotation: return Kept::Annotation;
    case W::shpgrp: case W::mmath: case W::moMathPara: case W::moMath: case W::flymaincnt:
        return Kept::Shape;
    case W::fldtitle: return Kept::FieldPart;
    case W::pnseclvl: return Kept::Section;
    // Word's settings the reader takes nothing from: its latent styles,
    // theme, data store, tables of revision ids and name spaces, template...
    case W::themedata: case W::colorschememapping: case W::datastore: case W::latentstyles: case W::xmlnstbl:
    case W::rsidtbl: case W::template_: case W::revtbl: case W::pgdsctbl: case W::ftnsep: case W::ftnsepc:
    case W::ftncn: case W::aftnsep: case W::aftnsepc: case W::aftncn:
        return Kept::Setting;
    // A list outside the list table defines nothing: kept where it stands.
    case W::list: return Kept::Here;
    default: return isMark(w) ? Kept::Mark : Kept::None;
    }
}

std::optional<QByteArray> KeptGroups::keep(Kept kind, W word, QByteArrayView bytes)
{
    switch (kind) {
    case Kept::Document:
        m_document += bytes;
        return std::nullopt;
    case Kept::HeaderFooter:
        // A later section's go with its first paragraph.
        if (m_sections > 0) {
            m_sectionHeaders += bytes;
            return std::nullopt;
        }
        // One of each kind: the first section's.
        if (!m_headerKinds.contains(word)) {
            m_headerKinds.append(word);
            m_headers += bytes;
        }
        return std::nullopt;
    case Kept::NotePart:
        m_noteParts += bytes;
        return std::nullopt;
    case Kept::Footnote: {
        // An automatic number is the reference's too: written before the note.
        QByteArray rtf;
        if (bytes.toByteArray().contains("\\chftn"))
            rtf = "{\\super\\chftn}";
        rtf += bytes;
        return rtf;
    }
    case Kept::Annotation: {
        QByteArray rtf = m_noteParts + "\\chatn";
        rtf += bytes;
        m_noteParts.clear();
        return rtf;
    }
    case Kept::Shape:
    case Kept::Mark:
        return bytes.toByteArray();
    case Kept::Section:
        // With the words of the section it is in; none past its first paragraph.
        if (m_area != Area::Body)
            setting(bytes);
        return std::nullopt;
    case Kept::Setting:
        // The document's wherever it stands (Word writes its theme and data
        // store after the last paragraph): with its settings, in the order read.
        if (m_pageSetup.size() < MaxSettingBytes)
            m_pageSetup += bytes;
        return std::nullopt;
    case Kept::Here:
        // Before the first paragraph of the document or of a section, with
        // its settings; else where it stands.
        if (m_area == Area::Body)
            return bytes.toByteArray();
        setting(bytes);
        return std::nullopt;
    case Kept::FieldPart:
    case Kept::None:
        break;
    }
    return std::nullopt;
}

void KeptGroups::setting(QByteArrayView bytes)
{
    if (m_area == Area::Document && m_pageSetup.size() < MaxSettingBytes)
        m_pageSetup += bytes;
    else if (m_area == Area::Section && m_sectionWords.size() < MaxSectionBytes)
        m_sectionWords += bytes;
}

bool KeptGroups::bodyWord(QByteArrayView name, bool hasParam, int param, bool topLevel, bool namesFont)
{
    const bool page = isPageSetupWord(name);
    switch (topLevel ? m_area : Area::Body) {
    case Area::Section:
        // The section's start writes its \sectd.
        if (name == "sectd" || m_sectionNames.size() >= MaxSettings || m_sectionNames.contains(name.toByteArray()))
            return false;
        m_sectionNames.insert(name.toByteArray());
        m_sectionWords += '\\';
        m_sectionWords += name;
        if (hasParam)
            m_sectionWords += QByteArray::number(param);
        return false;
    case Area::Document:
        if (m_pageWords.size() >= MaxSettings)
            return false;
        break;
    case Area::Body:
        if (!page && !isDocumentWord(name) && !(m_sections == 0 && isSectionWord(name)))
            return false;
        break;
    }
    const QByteArray key = name.toByteArray();
    if (m_pageWords.contains(key))
        return false;
    m_pageWords.insert(key);
    m_pageSetup += '\\';
    m_pageSetup += name;
    if (hasParam) {
        const QByteArray number = QByteArray::number(param);
        if (namesFont)
            m_fontWords.append({m_pageSetup.size(), number.size(), param});
        m_pageSetup += number;
    }
    return page;
}

void KeptGroups::sectionBreak()
{
    if (m_sections >= 1000000)
        return;
    ++m_sections;
    m_sectionHeaders.clear();
    m_sectionWords.clear();
    m_sectionNames.clear();
    m_sectionStarts = true;
    m_area = Area::Section;
}

std::optional<std::pair<int, QByteArray>> KeptGroups::sectionStart()
{
    if (!m_sectionStarts)
        return std::nullopt;
    m_sectionStarts = false;
    return std::make_pair(m_sections, QByteArray("\\sectd") + m_sectionWords + m_sectionHeaders);
}

int KeptGroups::fontParam(const QString &name)
{
    if (!m_fontSet.contains(name)) {
        m_fontSet.insert(name);
        m_fonts.append(name);
    }
    return keptFontParam(name);
}

void KeptGroups::store(DocumentBuilder &builder, const std::function<int(int font)> &fontParam)
{
    builder.keep(DocumentGroupsProperty, m_document);
    // The fonts the settings name, by the parameters kept groups name them
    // by; a setting naming a font the table lacks goes.
    QByteArray settings;
    qsizetype from = 0;
    for (const FontWord &w : m_fontWords) {
        const int param = fontParam(w.font);
        const qsizetype wordStart = m_pageSetup.lastIndexOf('\\', w.at);
        if (param >= 0) {
            settings += QByteArrayView(m_pageSetup).sliced(from, w.at - from);
            settings += QByteArray::number(param);
        } else {
            settings += QByteArrayView(m_pageSetup).sliced(from, wordStart - from);
        }
        from = w.at + w.size;
    }
    settings += QByteArrayView(m_pageSetup).sliced(from);
    builder.keep(PageSetupProperty, settings);
    builder.keep(HeaderFooterProperty, m_headers);
    if (!m_fonts.isEmpty())
        builder.keep(KeptFontsProperty, QVariant(m_fonts));
}

} // namespace rtf
