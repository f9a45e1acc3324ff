#include "rtf/charproperties.h"
#include "rtf/colortable.h"
#include "rtf/controlwords.h"
#include "rtf/fonttable.h"
#include "rtf/propertyrows.h"
#include "rtf/rtf.h"
#include "rtf/stylesheet.h"

#include <QFont>

namespace rtf {
namespace {

QByteArray number(int n) { return QByteArray::number(n); }

int halfPointsOf(const QTextCharFormat &f, const WordsContext &c)
{
    return f.fontPointSize() > 0 ? qRound(f.fontPointSize() * 2) : c.defaultHalfPoints();
}

// The line a format shows (a Qt underline without a style is a single one).
int underlineOf(const QTextCharFormat &f)
{
    const int underline = f.underlineStyle();
    return underline == QTextCharFormat::NoUnderline && f.boolProperty(QTextFormat::FontUnderline)
        ? QTextCharFormat::SingleUnderline : underline;
}

// The raised or lowered text's offset in half-points (kept in per cent of the size).
int upOf(const QTextCharFormat &f, const WordsContext &c)
{
    return qRound(f.baselineOffset() * halfPointsOf(f, c) / 100.0);
}

bool hasSpacing(const QTextCharFormat &f)
{
    return f.fontLetterSpacingType() == QFont::AbsoluteSpacing && f.fontLetterSpacing() != 0;
}

bool hasScale(const QTextCharFormat &f)
{
    return f.hasProperty(QTextFormat::FontStretch) && f.fontStretch() > 0 && f.fontStretch() != 100;
}

bool hasBackground(const QTextCharFormat &f)
{
    // A cell's first block has the cell's format as its mark's: its shading
    // is the cell's, written with the row.
    return f.background().style() != Qt::NoBrush && !f.isTableCellFormat();
}

// 1 all caps, 2 small caps, 0 neither.
unsigned capsOf(const QTextCharFormat &f)
{
    if (!f.hasProperty(QTextFormat::FontCapitalization))
        return 0;
    return f.fontCapitalization() == QFont::AllUppercase ? 1 : f.fontCapitalization() == QFont::SmallCaps ? 2 : 0;
}

bool isRaisedOrLowered(const QTextCharFormat &f)
{
    return f.verticalAlignment() == QTextCharFormat::AlignSuperScript
        || f.verticalAlignment() == QTextCharFormat::AlignSubScript;
}

// A property whose style gift is taken back by a fixed word.
template<bool (*Has)(const QTextCharFormat &)>
unsigned givenIf(const KeptStyle &style) { return Has(style.chars) ? 1 : 0; }

bool isBold(const QTextCharFormat &f) { return f.fontWeight() >= QFont::DemiBold; }
bool isItalic(const QTextCharFormat &f) { return f.fontItalic(); }
bool isUnderlined(const QTextCharFormat &f) { return f.underlineStyle() != QTextCharFormat::NoUnderline; }
bool isStruck(const QTextCharFormat &f) { return f.fontStrikeOut(); }
bool hasForeground(const QTextCharFormat &f) { return f.foreground().style() != Qt::NoBrush; }
bool hasStyleBackground(const QTextCharFormat &f) { return f.background().style() != Qt::NoBrush; }
bool hasUp(const QTextCharFormat &f) { return f.baselineOffset() != 0; }
bool hasUnderlineColor(const QTextCharFormat &f) { return f.underlineColor().isValid(); }

#define TAKE_BACK(has, words) \
    [](const QTextCharFormat &f, const WordsContext &, unsigned, QByteArray &w) { if (!(has)) w += words; }

// The lines Qt draws as others (UnderlineKind), each with the style it is
// shown as and its word.
struct UnderlineKindWord {
    int kind;
    int shown;
    const char *word;
};
const UnderlineKindWord UnderlineKinds[] = {
    {UnderlineDouble, QTextCharFormat::SingleUnderline, "\\uldb"},
    {UnderlineDoubleWave, QTextCharFormat::WaveUnderline, "\\ululdbwave"},
    {UnderlineLongDash, QTextCharFormat::DashUnderline, "\\ulldash"},
    {UnderlineThick, QTextCharFormat::SingleUnderline, "\\ulth"},
    {UnderlineThickDotted, QTextCharFormat::DotLine, "\\ulthd"},
    {UnderlineThickDash, QTextCharFormat::DashUnderline, "\\ulthdash"},
    {UnderlineThickDashDot, QTextCharFormat::DashDotLine, "\\ulthdashd"},
    {UnderlineThickDashDotDot, QTextCharFormat::DashDotDotLine, "\\ulthdashdd"},
    {UnderlineThickLongDash, QTextCharFormat::DashUnderline, "\\ulthldash"},
    {UnderlineHeavyWave, QTextCharFormat::WaveUnderline, "\\ulhwave"},
    {UnderlineWords, QTextCharFormat::SingleUnderline, "\\ulw"},
};

void writeUnderline(const QTextCharFormat &f, WordsContext &, unsigned, QByteArray &w)
{
    const int underline = underlineOf(f);
    // The kind stands only while the line is still shown as the one it was read as.
    const int kind = f.intProperty(UnderlineKindProperty);
    for (const UnderlineKindWord &k : UnderlineKinds) {
        if (k.kind == kind && k.shown == underline) {
            w += k.word;
            return;
        }
    }
    switch (underline) {
    case QTextCharFormat::NoUnderline: return;
    case QTextCharFormat::DashUnderline: w += "\\uldash"; return;
    case QTextCharFormat::DotLine: w += "\\uld"; return;
    case QTextCharFormat::DashDotLine: w += "\\uldashd"; return;
    case QTextCharFormat::DashDotDotLine: w += "\\uldashdd"; return;
    case QTextCharFormat::WaveUnderline:
    case QTextCharFormat::SpellCheckUnderline: w += "\\ulwave"; return;
    default: w += "\\ul"; return;
    }
}

void showFont(const CharProps &p, QTextCharFormat &f, const ShowContext &c)
{
    const QString family = c.fonts.name(p.font >= 0 ? p.font : c.defaultFont);
    // A font of its own for the double-byte text (a Far-East one: western
    // documents name one for every run): the second family, where the first
    // has no glyphs.
    const QString fe = p.feFont >= 0 && c.fonts.isDoubleByte(p.feFont) ? c.fonts.name(p.feFont) : QString();
    if (!fe.isEmpty() && fe != family)
        f.setFontFamilies(family.isEmpty() ? QStringList{fe} : QStringList{family, fe});
    else if (!family.isEmpty())
        f.setFontFamilies(QStringList{family});
    // Qt hashes a format's list of families by its type alone: formats that
    // differ only in their font would all fall in one bucket of the
    // document's format collection, and a file of many fonts would take
    // quadratic time to read.
    if (f.hasProperty(QTextFormat::FontFamilies))
        f.setProperty(FormatKeyProperty, int(qHash(f.fontFamilies().toStringList()) & 0x7fffffff));
}

// What Qt does not show but a save keeps, as its words on the format (a
// string, which Qt's hash of a format sees, so that runs of two languages
// stay two), in the order Word writes them. The associated text's (the first
// four) are written between \\rtlch and \\ltrch, as Word does: other
// readers take them for the complex-script text there only.
struct KeptWord {
    const char *name;
    bool value;         // it takes a number (else it is a switch)
    const char *none;   // the word that says the run has none, where the reader reads it so; null: no such word
};
const KeptWord KeptWords[] = {
    {"ab", false, "\\ab0"}, {"ai", false, "\\ai0"}, {"afs", true, "\\afs0"}, {"alang", true, "\\alang0"},
    {"lang", true, "\\lang0"}, {"langfe", true, "\\langfe0"}, {"langnp", true, "\\langnp0"},
    {"langfenp", true, "\\langfenp0"}, {"kerning", true, nullptr}, {"cgrid", false, "\\cgrid0"},
    {"noproof", false, "\\noproof0"}, {"outl", false, "\\outl0"}, {"shad", false, "\\shad0"},
    {"embo", false, "\\embo0"}, {"impr", false, "\\impr0"}, {"accdot", false, "\\accnone"},
    {"acccomma", false, "\\accnone"}, {"acccircle", false, "\\accnone"}, {"accunderdot", false, "\\accnone"},
    {"protect", false, "\\protect0"}, {"chshdng", true, "\\chshdng0"},
    // no style gives these
    {"insrsid", true, nullptr}, {"charrsid", true, nullptr}, {"delrsid", true, nullptr},
};
constexpr int KeptWordCount = int(std::size(KeptWords));

} // namespace

// The kept words (bits by their index in KeptWords) a format's words hold.
unsigned keptWordsIn(const QTextCharFormat &f)
{
    const QString words = f.stringProperty(CharKeptWordsProperty);
    unsigned bits = 0;
    for (qsizetype at = words.indexOf(QLatin1Char('\\')); at >= 0;) {
        qsizetype end = at + 1;
        while (end < words.size() && words.at(end).isLetter())
            ++end;
        const QStringView name = QStringView(words).sliced(at + 1, end - at - 1);
        for (int i = 0; i < KeptWordCount; ++i) {
            if (name == QLatin1String(KeptWords[i].name))
                bits |= 1u << i;
        }
        at = words.indexOf(QLatin1Char('\\'), end);
    }
    return bits;
}

QByteArray keptWordsTakenBack(const QTextCharFormat &f, unsigned given)
{
    QByteArray w;
    const unsigned missing = given ? given & ~keptWordsIn(f) : 0;
    const char *last = nullptr;
    for (int i = 0; i < KeptWordCount; ++i) {
        const char *none = KeptWords[i].none;
        if ((missing & (1u << i)) && none && !(last && qstrcmp(last, none) == 0)) {
            w += none;
            last = none;   // the emphasis marks' one word once
        }
    }
    return w;
}

namespace {

void showKeptWords(const CharProps &p, QTextCharFormat &f, const ShowContext &)
{
    const int values[KeptWordCount] = {
        p.assoc & 1 ? 1 : -1, p.assoc & 2 ? 1 : -1, p.afs, p.alang, p.lang, p.langfe, p.langnp, p.langfenp,
        p.kerning, p.cgrid ? 1 : -1, p.noproof ? 1 : -1,
        p.effects & EffectOutline ? 1 : -1, p.effects & EffectShadow ? 1 : -1,
        p.effects & EffectEmboss ? 1 : -1, p.effects & EffectImprint ? 1 : -1,
        p.accent == 1 ? 1 : -1, p.accent == 2 ? 1 : -1, p.accent == 3 ? 1 : -1, p.accent == 4 ? 1 : -1,
        p.protect ? 1 : -1, p.shading, p.insrsid, p.charrsid, p.delrsid,
    };
    constexpr int Associated = 4;
    QString words;
    bool rtl = false;   // in \\rtlch
    for (int i = 0; i < KeptWordCount; ++i) {
        if (values[i] < 0)
            continue;
        if (i < Associated && !rtl) {
            words += QLatin1String("\\rtlch");
            rtl = true;
        }
        if (i >= Associated && rtl) {
            words += QLatin1String("\\ltrch");
            rtl = false;
        }
        words += QLatin1Char('\\') + QLatin1String(KeptWords[i].name);
        if (KeptWords[i].value)
            words += QString::number(values[i]);
    }
    // A run of right-to-left text ends in \\rtlch, the others in \\ltrch
    // (the default, not written).
    if (rtl != p.rtl)
        words += p.rtl ? QLatin1String("\\rtlch") : QLatin1String("\\ltrch");
    if (!words.isEmpty())
        f.setProperty(CharKeptWordsProperty, words);
}

} // namespace

const CharProperty CharProperties[] = {
    {"character style",
     [](const CharProps &p, QTextCharFormat &f, const ShowContext &c) {
         if (p.charStyle >= 0 && c.styles.has(StyleSheet::Kind::Character, p.charStyle))
             f.setProperty(CharStyleProperty, p.charStyle);
     },
     [](const QTextCharFormat &f, WordsContext &c, unsigned given, QByteArray &w) {
         if (f.hasProperty(CharStyleProperty) && c.hasCharStyle(f.intProperty(CharStyleProperty)))
             w += "\\cs" + number(f.intProperty(CharStyleProperty));
     },
     nullptr, nullptr},
    {"font", showFont, [](const QTextCharFormat &f, WordsContext &c, unsigned given, QByteArray &w) { c.fontWords(f, w); },
     nullptr, nullptr},
    {"size", [](const CharProps &p, QTextCharFormat &f, const ShowContext &) { f.setFontPointSize(p.halfPoints / 2.0); },
     [](const QTextCharFormat &f, WordsContext &c, unsigned given, QByteArray &w) {
         w += "\\fs" + number(qBound(1, halfPointsOf(f, c), 3276));
     },
     nullptr, nullptr},
    {"bold",
     [](const CharProps &p, QTextCharFormat &f, const ShowContext &) {
         if (p.bold)
             f.setFontWeight(QFont::Bold);
     },
     [](const QTextCharFormat &f, WordsContext &, unsigned, QByteArray &w) {
         if (isBold(f))
             w += "\\b";
     },
     givenIf<isBold>, TAKE_BACK(isBold(f), "\\b0")},
    {"italic",
     [](const CharProps &p, QTextCharFormat &f, const ShowContext &) {
         if (p.italic)
             f.setFontItalic(true);
     },
     [](const QTextCharFormat &f, WordsContext &, unsigned, QByteArray &w) {
         if (f.fontItalic())
             w += "\\i";
     },
     givenIf<isItalic>, TAKE_BACK(f.fontItalic(), "\\i0")},
    {"underline",
     [](const CharProps &p, QTextCharFormat &f, const ShowContext &) {
         if (p.underline != QTextCharFormat::NoUnderline) {
             f.setUnderlineStyle(QTextCharFormat::UnderlineStyle(p.underline & 0xff));
             if (p.underline >> 8)
                 f.setProperty(UnderlineKindProperty, p.underline >> 8);
         }
     },
     writeUnderline, givenIf<isUnderlined>, TAKE_BACK(underlineOf(f) != QTextCharFormat::NoUnderline, "\\ulnone")},
    {"underline colour",
     [](const CharProps &p, QTextCharFormat &f, const ShowContext &c) {
         if (const QColor color = c.colors.at(p.ulColor); color.isValid())
             f.setUnderlineColor(color);
     },
     [](const QTextCharFormat &f, WordsContext &c, unsigned, QByteArray &w) {
         if (hasUnderlineColor(f))
             w += "\\ulc" + number(c.colorIndex(f.underlineColor()));
     },
     givenIf<hasUnderlineColor>, TAKE_BACK(hasUnderlineColor(f), "\\ulc0")},
    {"strike",
     [](const CharProps &p, QTextCharFormat &f, const ShowContext &) {
         if (p.strike == 2)
             f.setProperty(DoubleStrikeProperty, true);
         if (p.strike)
             f.setFontStrikeOut(true);
     },
     [](const QTextCharFormat &f, WordsContext &, unsigned, QByteArray &w) {
         if (f.fontStrikeOut())
             w += f.boolProperty(DoubleStrikeProperty) ? "\\striked1" : "\\strike";
     },
     givenIf<isStruck>, TAKE_BACK(f.fontStrikeOut(), "\\strike0\\striked0")},
    {"colour",
     [](const CharProps &p, QTextCharFormat &f, const ShowContext &c) {
         if (const QColor color = c.colors.at(p.fg); color.isValid())
             f.setForeground(color);
     },
     [](const QTextCharFormat &f, WordsContext &c, unsigned given, QByteArray &w) {
         if (hasForeground(f))
             w += "\\cf" + number(c.colorIndex(f.foreground().color()));
     },
     givenIf<hasForeground>, TAKE_BACK(hasForeground(f), "\\cf0")},
    {"background",
     [](const CharProps &p, QTextCharFormat &f, const ShowContext &c) {
         if (const QColor color = c.colors.at(p.bg); color.isValid())
             f.setBackground(color);
     },
     [](const QTextCharFormat &f, WordsContext &c, unsigned given, QByteArray &w) {
         if (hasBackground(f)) {
             const QByteArray n = number(c.colorIndex(f.background().color()));
             w += "\\chcbpat" + n + "\\highlight" + n;
         }
     },
     givenIf<hasStyleBackground>, TAKE_BACK(hasBackground(f), "\\chcbpat0\\highlight0")},
    {"shading colour",
     [](const CharProps &p, QTextCharFormat &f, const ShowContext &c) {
         if (const QColor color = c.colors.at(p.patternColor); color.isValid())
             f.setProperty(CharPatternColorProperty, color);
     },
     [](const QTextCharFormat &f, WordsContext &c, unsigned, QByteArray &w) {
         if (const QColor color = f.colorProperty(CharPatternColorProperty); color.isValid())
             w += "\\chcfpat" + number(c.colorIndex(color));
     },
     nullptr, nullptr},
    {"superscript and subscript",
     [](const CharProps &p, QTextCharFormat &f, const ShowContext &) {
         if (p.valign == 1)
             f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
         else if (p.valign == 2)
             f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
     },
     [](const QTextCharFormat &f, WordsContext &, unsigned, QByteArray &w) {
         if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
             w += "\\super";
         else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
             w += "\\sub";
     },
     givenIf<isRaisedOrLowered>, TAKE_BACK(isRaisedOrLowered(f), "\\nosupersub")},
    {"capitals",
     [](const CharProps &p, QTextCharFormat &f, const ShowContext &) {
         if (p.caps & 1)
             f.setFontCapitalization(QFont::AllUppercase);
         else if (p.caps & 2)
             f.setFontCapitalization(QFont::SmallCaps);
     },
     // All caps and small caps are two switches: under a style that gives
     // the other one, that one is turned off first.
     [](const QTextCharFormat &f, WordsContext &c, unsigned given, QByteArray &w) {
         const unsigned caps = capsOf(f);
         if (caps == 1)
             w += given & 2 ? "\\scaps0\\caps" : "\\caps";
         else if (caps == 2)
             w += given & 1 ? "\\caps0\\scaps" : "\\scaps";
     },
     [](const KeptStyle &style) { return capsOf(style.chars); },
     [](const QTextCharFormat &f, const WordsContext &, unsigned given, QByteArray &w) {
         if (capsOf(f) == 0) {
             if (given & 1)
                 w += "\\caps0";
             if (given & 2)
                 w += "\\scaps0";
         }
     }},
    {"raised or lowered",
     [](const CharProps &p, QTextCharFormat &f, const ShowContext &) {
         if (p.up != 0)
             f.setBaselineOffset(p.up * 100.0 / p.halfPoints);   // per cent of the font's size
     },
     [](const QTextCharFormat &f, WordsContext &c, unsigned given, QByteArray &w) {
         const int up = upOf(f, c);
         if (up > 0)
             w += "\\up" + number(qMin(up, 1000));
         else if (up < 0)
             w += "\\dn" + number(qMin(-up, 1000));
     },
     givenIf<hasUp>,
     [](const QTextCharFormat &f, const WordsContext &c, unsigned, QByteArray &w) {
         if (upOf(f, c) == 0)
             w += "\\up0";
     }},
    {"letter spacing",
     [](const CharProps &p, QTextCharFormat &f, const ShowContext &) {
         if (p.spacing != 0) {
             f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
             f.setFontLetterSpacing(p.spacing / TwipsPerUnit);
         }
     },
     [](const QTextCharFormat &f, WordsContext &, unsigned, QByteArray &w) {
         if (hasSpacing(f)) {
             // \expnd for the readers that know no \expndtw.
             const int tw = qBound(-30000, qRound(f.fontLetterSpacing() * TwipsPerUnit), 30000);
             w += "\\expnd" + number(tw / 5) + "\\expndtw" + number(tw);
         }
     },
     givenIf<hasSpacing>, TAKE_BACK(hasSpacing(f), "\\expndtw0")},
    {"width",
     [](const CharProps &p, QTextCharFormat &f, const ShowContext &) {
         if (p.scale != 100)
             f.setFontStretch(p.scale);
     },
     [](const QTextCharFormat &f, WordsContext &, unsigned, QByteArray &w) {
         if (hasScale(f))
             w += "\\charscalex" + number(qMin(f.fontStretch(), 1000));
     },
     givenIf<hasScale>, TAKE_BACK(hasScale(f), "\\charscalex100")},
    // A style's own languages are no base under its runs (the reader gives
    // a run its bases' only, after \\plain), and other readers give a run
    // the language of its style, as they read the file: where a style's
    // bases give one the run has not, the writer takes it back for the
    // paragraph's style (keptWordsTakenBack).
    {"kept words", showKeptWords,
     [](const QTextCharFormat &f, WordsContext &, unsigned, QByteArray &w) {
         if (f.hasProperty(CharKeptWordsProperty))
             w += f.stringProperty(CharKeptWordsProperty).toLatin1();
     },
     nullptr, nullptr},
    {"link",
     [](const CharProps &p, QTextCharFormat &f, const ShowContext &c) {
         if (p.link >= 0 && p.link < c.links.size()) {
             f.setAnchor(true);
             f.setAnchorHref(c.links.at(p.link));
         }
     },
     nullptr, nullptr, nullptr},
    {"field",
     [](const CharProps &p, QTextCharFormat &f, const ShowContext &c) {
         if (p.field >= 0 && p.field < c.fields.size()) {
             const QByteArrayList &chain = c.fields.at(p.field);
             f.setProperty(FieldProperty, QVariant::fromValue(chain));
             f.setProperty(FormatKeyProperty, int((f.intProperty(FormatKeyProperty) ^ qHash(chain.last())) & 0x7fffffff));
         }
     },
     nullptr, nullptr, nullptr},
    // Hidden text is a run of its own (HiddenTextProperty), written as a
    // group with \v in it: text shown is not hidden, under a hidden style too.
    {"hidden", [](const CharProps &, QTextCharFormat &, const ShowContext &) {}, nullptr,
     [](const KeptStyle &style) { return unsigned(style.hidden); }, TAKE_BACK(false, "\\v0")},
};

const int CharPropertyCount = int(std::size(CharProperties));

QTextCharFormat showChars(const CharProps &p, const ShowContext &c)
{
    return showRows<QTextCharFormat>(CharProperties, CharPropertyCount, p, c);
}

QByteArray charWords(const QTextCharFormat &f, WordsContext &c, bool styles)
{
    QByteArray w = "\\plain";
    rowWords(CharProperties, CharPropertyCount, f, c, styles, [&c](int row) { return c.styleGives(row); }, w);
    return w;
}

} // namespace rtf
