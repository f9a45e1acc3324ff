#include "rtf/paraproperties.h"
#include "rtf/colortable.h"
#include "rtf/listitems.h"
#include "rtf/listlabels.h"
#include "rtf/paraborders.h"
#include "rtf/paraflow.h"
#include "rtf/paraframe.h"
#include "rtf/propertyrows.h"
#include "rtf/rtf.h"
#include "rtf/stylesheet.h"
#include "rtf/tokenizer.h"
#include "rtf/writer_table.h"

#include <QTextListFormat>

#include <algorithm>

namespace rtf {
namespace {

// Tab stops every half inch where the document gives none.
constexpr qreal DefaultTabStop = 720 / TwipsPerUnit;

QByteArray number(int n) { return QByteArray::number(n); }

// A length's word, where it is not 0.
void length(QByteArray &w, const char *word, qreal v)
{
    if (const int t = twips(v))
        w += word + number(t);
}

// A property whose style gift is taken back by a fixed word.
template<bool (*Has)(const QTextBlockFormat &)>
unsigned givenIf(const QTextBlockFormat &style) { return Has(style) ? 1 : 0; }

bool hasBefore(const QTextBlockFormat &f) { return twips(f.topMargin()) != 0; }
bool hasAfter(const QTextBlockFormat &f) { return twips(f.bottomMargin()) != 0; }
bool hasLineHeight(const QTextBlockFormat &f) { return f.lineHeightType() != QTextBlockFormat::SingleHeight; }

#define TAKE_BACK(has, words) \
    [](const ParaBlock &b, const ParaWordsContext &, unsigned, QByteArray &w) { if (!(has)) w += words; }

// The indents' parts a style gives, and the words that take them back.
enum : unsigned { GivesLeft = 1, GivesRight = 2, GivesFirst = 4 };

void showIndents(const ParaProps &p, QTextBlockFormat &f, const BlockContext &c)
{
    if (!c.item) {
        if (p.li)
            f.setLeftMargin(p.li / TwipsPerUnit);
        if (p.fi)
            f.setTextIndent(p.fi / TwipsPerUnit);
    } else {
        // An item keeps its own indents (its level's where it gives none; a
        // left indent given as \lin alone leaves the first line the level's):
        // the label starts at the first-line indent, the text after it.
        const ListItem &item = *c.item;
        const unsigned char given = p.indentsGiven;
        const bool some = p.li != 0 || p.fi != 0 || !item.indents;
        const bool ownLi = some || given != 0;
        const bool ownFi = p.fi != 0 || !item.indents || (given & (ParaProps::LiGiven | ParaProps::FiGiven))
            || (some && !(given & ParaProps::LinGiven));
        const qreal li = (ownLi ? p.li : item.li) / TwipsPerUnit;
        const qreal fi = (ownFi ? p.fi : item.fi) / TwipsPerUnit;
        if (li)
            f.setLeftMargin(li);
        f.setProperty(ListLabelIndentProperty, fi);
        if (!ownLi && !ownFi)
            f.setProperty(ListLevelIndentsProperty, true);
        f.setTextIndent(placeText(li, fi, 0, item.def.follow, p.tabs, DefaultTabStop, 0));
        f.setProperty(QTextFormat::ListStyle, int(QTextListFormat::ListStyleUndefined));
    }
    if (p.ri)
        f.setRightMargin(p.ri / TwipsPerUnit);
}

void writeIndents(const ParaBlock &b, ParaWordsContext &, unsigned, QByteArray &w)
{
    // A list item's indents are where its text and its label start.
    const bool own = b.item && !b.levelIndents;
    if (!b.levelIndents)
        length(w, "\\li", b.left);
    length(w, "\\ri", b.f.rightMargin());
    // An item's own indents come with its right indent even where that
    // is 0: LibreOffice otherwise takes a left indent equal to the
    // level's for none given, and lays out the item from 0.
    if (own && twips(b.f.rightMargin()) == 0)
        w += "\\ri0";
    // An item's own left indent of 0 is named, or it would be read as
    // giving none, and take its level's.
    if (own && twips(b.left) == 0)
        w += "\\li0";
    if (!b.levelIndents)
        length(w, "\\fi", b.first);
}

unsigned indentsGiven(const QTextBlockFormat &style)
{
    return (twips(style.leftMargin()) != 0 ? GivesLeft : 0) | (twips(style.rightMargin()) != 0 ? GivesRight : 0)
        | (twips(style.textIndent()) != 0 ? GivesFirst : 0);
}

void takeBackIndents(const ParaBlock &b, const ParaWordsContext &, unsigned given, QByteArray &w)
{
    if ((given & GivesLeft) && !b.item && twips(b.f.leftMargin()) == 0)
        w += "\\li0";
    if ((given & GivesRight) && twips(b.f.rightMargin()) == 0 && !(b.item && !b.levelIndents))
        w += "\\ri0";
    if ((given & GivesFirst) && !b.levelIndents && twips(b.first) == 0)
        w += "\\fi0";
}

void showLineHeight(const ParaProps &p, QTextBlockFormat &f, const BlockContext &)
{
    if (p.sl == 0)
        return;
    if (p.lineMultiple && p.sl > 0)
        f.setLineHeight(p.sl * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
    else if (p.sl > 0)
        f.setLineHeight(p.sl / TwipsPerUnit, QTextBlockFormat::MinimumHeight);
    else
        f.setLineHeight(-p.sl / TwipsPerUnit, QTextBlockFormat::FixedHeight);
}

void writeLineHeight(const ParaBlock &b, ParaWordsContext &, unsigned, QByteArray &w)
{
    switch (b.f.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        w += "\\sl" + number(qRound(b.f.lineHeight() * 2.4)) + "\\slmult1";
        break;
    case QTextBlockFormat::FixedHeight:
        w += "\\sl-" + number(qAbs(twips(b.f.lineHeight()))) + "\\slmult0";
        break;
    case QTextBlockFormat::MinimumHeight:
        w += "\\sl" + number(qAbs(twips(b.f.lineHeight()))) + "\\slmult0";
        break;
    default:
        break;
    }
}

// The leaders of tab stops, by their words' datum (controlwords.cpp).
const char *const TabLeaders[] = {"", "\\tldot", "\\tlhyph", "\\tlul", "\\tlth", "\\tleq", "\\tlmdot"};

// One kept tab of ParaProps::leaders: a stop's leader, or a bar tab.
struct KeptTab {
    bool bar;
    int at;        // twips
    int leader;    // its place in TabLeaders
};

QList<KeptTab> keptTabs(QByteArrayView words)
{
    QList<KeptTab> tabs;
    int leader = 0;
    Tokenizer tok(words);
    for (Token t = tok.next(); t.kind == Token::Word; t = tok.next()) {
        const ControlWord &w = lookup(t);
        if (w.id == W::tldot) {
            leader = w.datum;
        } else {
            tabs.append({w.id == W::tb, t.param, leader});
            leader = 0;
        }
    }
    return tabs;
}

QByteArray keptTabWords(const KeptTab &t)
{
    return TabLeaders[t.leader] + QByteArray(t.bar ? "\\tb" : "\\tx") + number(t.at);
}

void writeTabs(const ParaBlock &b, ParaWordsContext &, unsigned, QByteArray &w)
{
    const QList<KeptTab> kept = keptTabs(b.f.stringProperty(ParagraphTabLeadersProperty).toLatin1());
    const QList<QTextOption::Tab> tabs = b.f.tabPositions();
    for (int i = 0; i < tabs.size(); ++i) {
        const QTextOption::Tab &t = tabs[i];
        if (i % 8 == 7)
            w += "\r\n";   // many tab stops make a long line otherwise
        switch (t.type) {
        case QTextOption::RightTab: w += "\\tqr"; break;
        case QTextOption::CenterTab: w += "\\tqc"; break;
        case QTextOption::DelimiterTab: w += "\\tqdec"; break;
        default: break;
        }
        const int at = twips(t.position);
        for (const KeptTab &k : kept)
            if (!k.bar && k.at == at)
                w += TabLeaders[k.leader];
        w += "\\tx" + number(at);
    }
    for (const KeptTab &k : kept)
        if (k.bar)
            w += keptTabWords(k);
}

void showLook(const ParaProps &p, QTextBlockFormat &f, const BlockContext &c)
{
    const QColor back = c.colors.at(p.cbpat);
    if (p.shading > 0) {
        const QColor pattern = c.colors.at(p.cfpat);
        f.setBackground(shadingColor(p.shading, pattern, back));
        f.setProperty(ParagraphShadingProperty, QVariantList{p.shading, pattern, back});
    } else if (back.isValid()) {
        f.setBackground(back);
    }
    ParagraphBorders borders;
    for (int i = 0; i < 4; ++i) {
        const ParaBorder &b = p.borders[i];
        if (b.style < 0 || b.style == QTextFrameFormat::BorderStyle_None)
            continue;
        BorderSide &side = borders.sides[i];
        side.present = true;
        side.width = b.width / TwipsPerUnit;
        side.style = b.style;
        side.color = c.colors.at(b.color);
        side.space = b.space / TwipsPerUnit;
        for (const char *word : b.styleWords)
            if (word)
                side.words += '\\' + QByteArray(word);
    }
    if (borders.any())
        f.setProperty(ParagraphBordersProperty, borderProperty(borders));
}

// Whether the share of a pattern colour the paragraph was read with is
// still what its background shows.
bool keepsShading(const QTextBlockFormat &f, const QVariantList &shading)
{
    return shading.size() == 3
        && shadingColor(shading[0].toInt(), shading[1].value<QColor>(), shading[2].value<QColor>())
        == f.background().color();
}

// The style a border's style words give (the last one's).
int styleOfWords(QByteArrayView words)
{
    const qsizetype last = words.lastIndexOf('\\');
    return lookup(words.sliced(last + 1)).datum;
}

// The paragraph's shading and border (the colours they name go into the
// table in the order they are written).
void writeLook(const ParaBlock &b, ParaWordsContext &c, unsigned, QByteArray &w)
{
    const QTextBlockFormat &f = b.f;
    if (f.background().style() != Qt::NoBrush && f.background().color().isValid()) {
        // A share of a pattern colour as the file gave it, while the
        // background is still what it shows.
        const QVariantList shading = f.property(ParagraphShadingProperty).toList();
        if (keepsShading(f, shading)) {
            if (shading[2].value<QColor>().isValid())
                w += "\\cbpat" + number(c.colorIndex(shading[2].value<QColor>()));
            if (shading[1].value<QColor>().isValid())
                w += "\\cfpat" + number(c.colorIndex(shading[1].value<QColor>()));
            w += "\\shading" + number(qBound(0, shading[0].toInt(), 10000));
        } else {
            w += "\\cbpat" + number(c.colorIndex(f.background().color()));
        }
    }
    if (!f.hasProperty(ParagraphBordersProperty))
        return;
    const ParagraphBorders borders = paragraphBorders(f);
    static const char *const sides[] = {"\\brdrt", "\\brdrl", "\\brdrb", "\\brdrr"};
    for (int i = 0; i < 4; ++i) {
        const BorderSide &s = borders.sides[i];
        if (!s.present)
            continue;
        w += sides[i];
        if (!s.words.isEmpty() && styleOfWords(s.words) == s.style)
            w += s.words;   // as read, while it is the style they give
        else
            w += s.style == BorderStyleSmallDash ? "\\brdrdashsm" : borderStyleWord(QTextFrameFormat::BorderStyle(s.style));
        if (const int width = qBound(0, twips(s.width), 255))
            w += "\\brdrw" + number(width);
        if (const int space = qBound(0, twips(s.space), 1440))
            w += "\\brsp" + number(space);
        if (s.color.isValid())
            w += "\\brdrcf" + number(c.colorIndex(s.color));
    }
}

} // namespace

const ParaProperty ParaProperties[] = {
    {"paragraph style",
     // A style the sheet does not define is its default one, as readers show it.
     [](const ParaProps &p, QTextBlockFormat &f, const BlockContext &c) {
         if (c.styles.has(StyleSheet::Kind::Paragraph, p.style))
             f.setProperty(ParagraphStyleProperty, p.style);
         else if (p.style >= 0 && c.styles.has(StyleSheet::Kind::Paragraph, 0))
             f.setProperty(ParagraphStyleProperty, 0);
     },
     [](const ParaBlock &b, ParaWordsContext &c, unsigned, QByteArray &w) {
         if (b.f.hasProperty(ParagraphStyleProperty) && c.hasParaStyle(b.f.intProperty(ParagraphStyleProperty)))
             w += "\\s" + number(b.f.intProperty(ParagraphStyleProperty));
     },
     nullptr, nullptr},
    {"alignment",
     [](const ParaProps &p, QTextBlockFormat &f, const BlockContext &) {
         switch (p.align) {
         case 1: f.setAlignment(Qt::AlignRight); break;
         case 2: f.setAlignment(Qt::AlignHCenter); break;
         case 3: f.setAlignment(Qt::AlignJustify); break;
         default: break;
         }
     },
     [](const ParaBlock &b, ParaWordsContext &, unsigned, QByteArray &w) {
         const Qt::Alignment a = b.f.alignment() & Qt::AlignHorizontal_Mask;
         if (a & Qt::AlignJustify)
             w += "\\qj";
         else if (a & Qt::AlignHCenter)
             w += "\\qc";
         else if (a & (Qt::AlignRight | Qt::AlignTrailing))
             w += "\\qr";
         else
             w += "\\ql";
     },
     nullptr, nullptr},
    {"indents", showIndents, writeIndents, indentsGiven, takeBackIndents},
    {"space before",
     [](const ParaProps &p, QTextBlockFormat &f, const BlockContext &) {
         if (p.sb)
             f.setTopMargin(p.sb / TwipsPerUnit);
     },
     [](const ParaBlock &b, ParaWordsContext &, unsigned, QByteArray &w) { length(w, "\\sb", b.f.topMargin()); },
     givenIf<hasBefore>, TAKE_BACK(hasBefore(b.f), "\\sb0")},
    {"space after",
     [](const ParaProps &p, QTextBlockFormat &f, const BlockContext &) {
         if (p.sa)
             f.setBottomMargin(p.sa / TwipsPerUnit);
     },
     [](const ParaBlock &b, ParaWordsContext &, unsigned, QByteArray &w) { length(w, "\\sa", b.f.bottomMargin()); },
     givenIf<hasAfter>, TAKE_BACK(hasAfter(b.f), "\\sa0")},
    {"line spacing", showLineHeight, writeLineHeight, givenIf<hasLineHeight>,
     TAKE_BACK(hasLineHeight(b.f), "\\sl0\\slmult0")},
    {"tab stops",
     [](const ParaProps &p, QTextBlockFormat &f, const BlockContext &) {
         if (!p.tabs.isEmpty())
             f.setTabPositions(p.tabs);
         if (!p.leaders.isEmpty())
             f.setProperty(ParagraphTabLeadersProperty, QString::fromLatin1(p.leaders));
     },
     writeTabs, nullptr, nullptr},
    {"page break before",
     [](const ParaProps &p, QTextBlockFormat &f, const BlockContext &) {
         if (p.pageBreakBefore)
             f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
     },
     [](const ParaBlock &b, ParaWordsContext &, unsigned, QByteArray &w) {
         if (b.f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
             w += "\\pagebb";
     },
     nullptr, nullptr},
    // The flow's words take back what the styles give themselves, in their
    // places (paraflow.h).
    {"flow",
     [](const ParaProps &p, QTextBlockFormat &f, const BlockContext &c) {
         if (const int flow = flowUnder(flowProperty(p), c.stylesFlow))
             f.setProperty(ParagraphFlowProperty, flow);
     },
     [](const ParaBlock &b, ParaWordsContext &, unsigned given, QByteArray &w) {
         flowWords(b.f.intProperty(ParagraphFlowProperty), given, w);
     },
     [](const QTextBlockFormat &style) { return flowGiven(style.intProperty(ParagraphFlowProperty)); }, nullptr},
    {"shading and border", showLook, writeLook, nullptr, nullptr},
    {"frame",
     [](const ParaProps &p, QTextBlockFormat &f, const BlockContext &) {
         if (!p.frame.isEmpty() && isFrame(p.frame))
             f.setProperty(ParagraphFrameProperty, p.frame);
     },
     [](const ParaBlock &b, ParaWordsContext &, unsigned, QByteArray &w) {
         w += b.f.property(ParagraphFrameProperty).toByteArray();   // its frame, as read
     },
     nullptr, nullptr},
    // As a string, which Qt's hash of a format sees. Nothing a style gives
    // of them is taken back: a paragraph under it is read with none of them.
    {"kept words",
     [](const ParaProps &p, QTextBlockFormat &f, const BlockContext &) {
         if (!p.kept.isEmpty())
             f.setProperty(ParagraphKeptWordsProperty, QString::fromLatin1(p.kept));
     },
     [](const ParaBlock &b, ParaWordsContext &, unsigned, QByteArray &w) {
         if (!b.f.hasProperty(ParagraphKeptWordsProperty))
             return;
         QByteArray kept = b.f.stringProperty(ParagraphKeptWordsProperty).toLatin1();
         // Cocoa's natural alignment (left, in text that runs left to
         // right) after the alignment word would undo one given since.
         if (b.f.alignment() & (Qt::AlignRight | Qt::AlignTrailing | Qt::AlignHCenter | Qt::AlignJustify))
             kept.replace("\\qnatural", "");
         w += kept;
     },
     nullptr, nullptr},
};

const int ParaPropertyCount = int(std::size(ParaProperties));

bool borderWord(W id)
{
    switch (id) {
    case W::brdrw: case W::brdrcf: case W::brdrs: case W::brdrth: case W::brdrdb: case W::brdrdot:
    case W::brdrdash: case W::brdrnone: case W::brsp: case W::brdrkept:
        return true;
    default:
        return false;
    }
}

void paraBorderWord(ParaProps &p, const ControlWord &w, int value)
{
    if (p.borderSide < 0 || p.borderSide > 4)
        return;
    for (int side = 0; side < 4; ++side) {
        if (p.borderSide != 4 && p.borderSide != side)
            continue;
        ParaBorder &b = p.borders[side];
        switch (w.id) {
        case W::brdrw: b.width = short(qBound(0, value, 255)); break;
        case W::brsp: b.space = short(qBound(0, value, 1440)); break;
        case W::brdrcf: b.color = qMax(0, value); break;
        default:
            b.style = static_cast<signed char>(w.datum);
            if (b.styleWords[1])
                b.styleWords[0] = b.styleWords[1];
            (b.styleWords[0] ? b.styleWords[1] : b.styleWords[0]) = w.name;
            break;
        }
    }
}

bool addTabStop(QList<QTextOption::Tab> &tabs, const QTextOption::Tab &tab)
{
    const auto at = std::lower_bound(tabs.begin(), tabs.end(), tab.position,
                                     [](const QTextOption::Tab &t, qreal position) { return t.position < position; });
    if (at != tabs.end() && at->position == tab.position)
        *at = tab;
    else if (tabs.size() < MaxTabStops)
        tabs.insert(at, tab);
    else
        return false;
    return true;
}

void addTab(ParaProps &p, W word, int value)
{
    const int leader = p.nextTabLeader;
    p.nextTabLeader = 0;
    if (word == W::tx) {
        const unsigned char type = p.nextTabType;
        p.nextTabType = 0;
        if (value < 0 || value > 31680)
            return;
        QTextOption::Tab tab(value / TwipsPerUnit, QTextOption::TabType(type));
        if (type == QTextOption::DelimiterTab)
            tab.delimiter = QLatin1Char('.');
        if (!addTabStop(p.tabs, tab))
            return;
    } else if (value < 0 || value > 31680) {
        return;
    }
    if (leader == 0 && word == W::tx && p.leaders.isEmpty())
        return;   // the common stop: no leader, none kept
    // One kept tab at a place: of a stop, its leader; a bar tab.
    const KeptTab added = {word == W::tb, value, leader};
    QByteArray words;
    int bars = 0;
    for (const KeptTab &k : keptTabs(p.leaders)) {
        if (k.bar == added.bar && k.at == added.at)
            continue;
        bars += k.bar;
        words += keptTabWords(k);
    }
    if ((added.bar && bars < MaxTabStops) || leader != 0)
        words += keptTabWords(added);
    p.leaders = words;
}

void alignWord(ParaProps &p, int align)
{
    p.align = static_cast<unsigned char>(align);
    if (align != 0 && !p.kept.isEmpty())
        p.kept.replace("\\qnatural", "");
}

void replaceWord(QByteArray &words, const ControlWord &w, int value, bool (*replaces)(W had, W given))
{
    QByteArray out;
    Tokenizer tok(words);
    for (Token t = tok.next(); t.kind == Token::Word; t = tok.next()) {
        if (replaces(lookup(t).id, w.id))
            continue;
        out += '\\';
        out.append(t.data, t.size);
        if (t.hasParam)
            out += number(t.param);
    }
    out += '\\';
    out += w.name;
    if (w.kind == Kind::Value)
        out += number(value);
    words = out;
}

QTextBlockFormat showPara(const ParaProps &p, const BlockContext &c)
{
    return showRows<QTextBlockFormat>(ParaProperties, ParaPropertyCount, p, c);
}

QByteArray paraWords(const ParaBlock &b, ParaWordsContext &c, bool styles)
{
    QByteArray w;
    rowWords(ParaProperties, ParaPropertyCount, b, c, styles, [&c](int row) { return c.paraStyleGives(row); }, w);
    return w;
}

void paraColours(const QTextBlockFormat &f, ParaWordsContext &c)
{
    // Of the rows, only the shading and border's words name colours.
    QByteArray words;
    writeLook({f, false, false, 0, 0}, c, 0, words);
}

} // namespace rtf
