// The RTF writer: one walk over the document's frames, tables and blocks that
// appends the body to a byte buffer while it collects the font, colour and list
// tables, which are then written in front of it. Formats are turned into
// control words once per format index and reused.
#include "rtf/rtf.h"
#include "rtf/fields.h"
#include "rtf/writer_picture.h"
#include "rtf/writer_table.h"
#include "rtf/writer_text.h"
#include "rtf/listlabels.h"
#include "rtf/kept.h"
#include "rtf/keptstyles.h"
#include "rtf/tokenizer.h"
#include "rtf/listtable.h"
#include "rtf/paraborders.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QVector>

#include <algorithm>

namespace rtf {
namespace {

// The properties the engine keeps on formats: a number used twice would let
// one property overwrite another on the same format unseen.
constexpr int KeptProperties[] = {
    PictureDataProperty, PictureTypeProperty, PictureExtentProperty,
    PictureCropProperty, PictureObjectProperty, PictureScaleProperty,
    PictureShapeProperty, PictureHeaderProperty, PictureHeaderSizeProperty,
    PictureWrapProperty, PictureTwinProperty, DocumentGroupsProperty, PageSetupProperty,
    HeaderFooterProperty, SectionProperty, SectionRtfProperty,
    FontCharsetsProperty, NoteRtfProperty, NoteTextProperty,
    UnderlineKindProperty, DoubleStrikeProperty, HiddenTextProperty,
    TableLeadBlockProperty, ListIdProperty, ListLevelProperty,
    ListLevelTextProperty, ListNumberFormatsProperty, ListStartsProperty,
    ListFollowProperty, ListLabelFormatProperty, ListSourceTextProperty,
    ListSourceFontProperty, ListSourceCharsetProperty, ListUnlistedProperty,
    ListPictureProperty, ListPictureImageProperty, ListAlignProperty,
    ListLevelLeftProperty, ListLevelFirstProperty, ListLabelIndentProperty,
    ListRestartProperty, ListLevelIndentsProperty, StyleSheetProperty, KeptFontsProperty, FormatKeyProperty,
    ParagraphStyleProperty, CharStyleProperty, SymbolFieldProperty, SymbolFieldTextSizeProperty,
    ListLegalProperty, ListNoRestartProperty, ParagraphBordersProperty, ParagraphShadingProperty,
};
constexpr bool eachOnce()
{
    for (int a : KeptProperties) {
        int seen = 0;
        for (int b : KeptProperties)
            seen += a == b;
        if (seen != 1)
            return false;
    }
    return true;
}
static_assert(eachOnce(), "two kept properties share a number");

int twips(qreal units)
{
    return int(qRound64(units * TwipsPerUnit));
}

QString fontFamily(const QTextCharFormat &f)
{
    const QVariant families = f.property(QTextFormat::FontFamilies);
    if (families.isValid()) {
        const QStringList list = families.toStringList();
        if (!list.isEmpty() && !list.first().isEmpty())
            return list.first();
    }
    return f.stringProperty(QTextFormat::FontFamily);
}

// The font of a run's double-byte text where it has one of its own: the
// second of its families.
QString doubleByteFamily(const QTextCharFormat &f)
{
    const QStringList list = f.property(QTextFormat::FontFamilies).toStringList();
    if (list.size() < 2 || list.first().isEmpty() || list.at(1).isEmpty() || list.at(1) == list.first())
        return QString();
    return list.at(1);
}

// The family keyword of the font table, guessed from the name.
const char *familyKeyword(const QString &name)
{
    const QString n = name.toLower();
    auto has = [&](const char *s) { return n.contains(QLatin1String(s)); };
    if (has("courier") || has("mono") || has("consol") || has("fixed") || has("typewriter"))
        return "\\fmodern";
    if (has("symbol") || has("wingding") || has("webding"))
        return "\\ftech";
    if (has("sans") || has("arial") || has("helvet") || has("verdana") || has("tahoma") || has("calibri")
        || has("segoe") || has("liberation sans"))
        return "\\fswiss";
    if (has("times") || has("serif") || has("georgia") || has("roman") || has("cambria") || has("garamond"))
        return "\\froman";
    return "\\fnil";
}

bool isSymbolFont(const QString &name)
{
    const QString n = name.toLower();
    return n.contains(QLatin1String("symbol")) || n.contains(QLatin1String("wingding"))
        || n.contains(QLatin1String("webding"));
}

// A font's name in the code page of its character set, as readers of every
// age expect it: Cyrillic in Windows-1251, Western accents in 1252, CJK names
// in their double-byte page. Null bytes where no page takes the name whole (then it goes as \uN).
struct FontName {
    int charset = 204;
    QByteArray bytes;
};

FontName encodeFontName(const QString &name)
{
    bool kana = false, hangul = false, fullwidthLatin = false;
    for (QChar c : name) {
        const ushort u = c.unicode();
        kana |= u >= 0x3040 && u <= 0x30ff;
        hangul |= (u >= 0xac00 && u <= 0xd7a3) || (u >= 0x1100 && u <= 0x11ff) || (u >= 0x3130 && u <= 0x318f);
        fullwidthLatin |= u >= 0xff01 && u <= 0xff5e;
    }
    struct Page {
        int charset;
        const char *codec;
    };
    QVector<Page> order = {{204, "windows-1251"}, {0, "windows-1252"}};
    if (kana || fullwidthLatin)
        order += {{128, "Shift_JIS"}, {134, "GBK"}, {136, "Big5"}};
    else if (hangul)
        order += {{129, "windows-949"}};
    else
        order += {{134, "GBK"}, {136, "Big5"}, {128, "Shift_JIS"}, {129, "windows-949"}};
    for (const Page &page : std::as_const(order)) {
        QStringEncoder encode(page.codec);
        QStringDecoder decode(page.codec);
        if (!encode.isValid() || !decode.isValid())
            continue;
        const QByteArray bytes = encode(name);
        if (encode.hasError())
            continue;
        const QString back = decode(bytes);
        if (!decode.hasError() && back == name)
            return {page.charset, bytes};
    }
    return {204, QByteArray()};
}

// The character set of the font of a run's double-byte text, where its name
// says no Far-East one: guessed from the name, Japanese where it tells none.
int farEastCharset(const QString &name)
{
    const QString n = name.toLower();
    auto has = [&](const char *s) { return n.contains(QLatin1String(s)); };
    if (has("gulim") || has("batang") || has("dotum") || has("gungsuh") || has("malgun"))
        return 129;
    if (has("mingliu") || has("biau") || has("jhenghei"))
        return 136;
    if (has("sim") || has("song") || has("hei") || has("kai") || has("fang") || has("dengxian"))
        return 134;
    return 128;
}

// Letters and digits as they are, every other byte as \'hh, so no byte of a
// double-byte name can be taken for RTF's own characters.
void appendFontBytes(QByteArray &out, const QByteArray &bytes)
{
    static const char hex[] = "0123456789abcdef";
    for (const char ch : bytes) {
        const uchar b = uchar(ch);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == ' ' || b == '-') {
            out += char(b);
        } else {
            out += "\\'";
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
}

class Writer {
public:
    explicit Writer(const QTextDocument &doc) : m_doc(doc), m_text(m_body)
    {
        m_defaultFamily = doc.defaultFont().family();
        m_defaultHalfPoints = doc.defaultFont().pointSizeF() > 0 ? qRound(doc.defaultFont().pointSizeF() * 2) : 24;
        fontIndex(m_defaultFamily);
    }

    QByteArray run()
    {
        collectTables();
        // Most of the body is text, and most text is a few bytes a character.
        m_body.reserve(qsizetype(m_doc.characterCount()) * 3 + 4096);
        m_body += "{\\rtf1\\ansi\\ansicpg1251\\deff0";
        header(m_body);
        const QTextFrameFormat root = m_doc.rootFrame()->frameFormat();
        const QByteArray pageSetup = root.property(PageSetupProperty).toByteArray();
        m_body += pageSetup;
        m_body += "\\uc1";
        m_text.needDelimiter();
        m_text.newline();
        m_body += kept(root.property(HeaderFooterProperty).toByteArray());
        m_text.noDelimiter();
        frameItems(m_doc.rootFrame()->begin(), 0, textWidthTwips(pageSetup), false);
        m_body += "}\r\n";
        return m_body;
    }

private:
    // ---- tables written in front of the body

    // Finds the fonts, colours and lists the body will use, in the order it
    // uses them, so that the tables can go in front of it in the same buffer.
    // Blocks come in document order, which is the order the body walks them.
    void collectTables()
    {
        styleSheet();
        for (QTextBlock b = m_doc.begin(); b.isValid(); b = b.next()) {
            if (QTextList *list = b.textList()) {
                m_previousLs = listIndex(list);
                ListGroup &group = m_lists[m_previousLs - 1];
                const int level = listLevel(list);
                if (!group.indentsSeen[level]) {
                    // The level's indents: those it was read with, else its first item's.
                    const ListLevelDef def = groupLevel(group, level);
                    group.indentsSeen[level] = true;
                    group.li[level] = twips(def.indents ? def.left : itemLeft(b));
                    group.fi[level] = twips(def.indents ? def.first : itemFirst(b));
                    // Its label's fonts and colours go into the tables now.
                    group.labelWords[level] = labelWords(def.labelFormat, keepsSource(def) ? def.sourceFont : QString());
                    kept(def.picture);
                    if (keepsSource(def) && def.sourceCharset >= 0 && !m_fontCharsets.contains(def.sourceFont))
                        m_fontCharsets.insert(def.sourceFont, def.sourceCharset);
                }
            } else {
                m_previousLs = 0;
            }
            if (!m_blockColorsSeen.contains(b.blockFormatIndex())) {
                m_blockColorsSeen.insert(b.blockFormatIndex());
                blockColors(b.blockFormat());
            }
            charFormatWords(b.charFormatIndex(), b.charFormat());
            kept(b.blockFormat().property(SectionRtfProperty).toByteArray());
            for (QTextBlock::iterator fi = b.begin(); !fi.atEnd(); ++fi) {
                const QTextFragment frag = fi.fragment();
                if (!frag.isValid())
                    continue;
                const QTextCharFormat f = frag.charFormat();
                charFormatWords(frag.charFormatIndex(), f);
                // The fonts and colours of what is kept as RTF go into the tables too.
                for (const int property : {NoteRtfProperty, PictureObjectProperty, PictureShapeProperty})
                    if (f.hasProperty(property))
                        kept(f.property(property).toByteArray());
            }
        }
        m_previousLs = 0;
        tableColorsIn(m_doc.rootFrame());
        const QTextFrameFormat root = m_doc.rootFrame()->frameFormat();
        kept(root.property(HeaderFooterProperty).toByteArray());
        kept(root.property(DocumentGroupsProperty).toByteArray());
    }

    void tableColorsIn(const QTextFrame *frame)
    {
        const ColorIndex color = [this](const QColor &c) { return colorIndex(c); };
        for (const QTextFrame *child : frame->childFrames()) {
            if (const QTextTable *t = qobject_cast<const QTextTable *>(child))
                tableColors(t, color);
            tableColorsIn(child);
        }
    }

    // Whether a font's text is in the symbol character set: as the font was
    // read (a "Symbol MT" may have been Thai), else as its name suggests.
    bool symbolCharset(const QString &font)
    {
        if (!m_readCharsetsKnown) {
            m_readCharsetsKnown = true;
            const QByteArray lines = m_doc.rootFrame()->frameFormat().property(FontCharsetsProperty).toByteArray();
            for (const QByteArray &line : lines.split('\n')) {
                const int tab = line.indexOf('\t');
                if (tab <= 0)
                    continue;
                const QString name = QString::fromUtf8(line.mid(tab + 1));
                const bool symbol = line.left(tab).toInt() == 2;
                m_readSymbol[name] = m_readSymbol.value(name, false) || symbol;
            }
        }
        const auto it = m_readSymbol.constFind(font);
        return it != m_readSymbol.constEnd() ? *it : isSymbolFont(font);
    }

    void header(QByteArray &out)
    {
        out += "{\\fonttbl";
        for (int i = 0; i < m_fonts.size(); ++i) {
            QString name = m_fonts[i];
            name.remove(QLatin1Char(';'));
            const FontName encoded = encodeFontName(name);
            out += "\r\n{\\f" + QByteArray::number(i) + familyKeyword(name);
            const int charset = m_fontCharsets.value(m_fonts[i], symbolCharset(m_fonts[i]) ? 2 : encoded.charset);
            out += "\\fcharset" + QByteArray::number(charset) + ' ';
            if (encoded.bytes.isNull())
                TextEncoder::appendPlain(out, name);
            else
                appendFontBytes(out, encoded.bytes);
            out += ";}";
        }
        out += "}\r\n{\\colortbl;";
        for (int i = 0; i < m_colors.size(); ++i) {
            const QRgb c = m_colors[i];
            if (i % 8 == 7)
                out += "\r\n";
            out += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) + "\\blue"
                + QByteArray::number(qBlue(c)) + ';';
        }
        out += "}\r\n";
        out += m_styleSheet;
        if (std::any_of(m_lists.begin(), m_lists.end(), [](const ListGroup &g) { return !g.unlisted; }))
            listTables(out);
        out += "{\\*\\generator Pelinor;}";
        out += kept(m_doc.rootFrame()->frameFormat().property(DocumentGroupsProperty).toByteArray());
    }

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

    // A level of Qt's own list as a numbering level: its number (or bullet)
    // between the list's prefix and suffix.
    static ListLevelDef qtLevel(const QTextListFormat &f, int level)
    {
        ListLevelDef def;
        def.level = level;
        def.numberFormats = QList<int>(MaxListLevels, Decimal);
        switch (f.style()) {
        case QTextListFormat::ListDecimal: break;
        case QTextListFormat::ListUpperRoman: def.numberFormats[level] = UpperRoman; break;
        case QTextListFormat::ListLowerRoman: def.numberFormats[level] = LowerRoman; break;
        case QTextListFormat::ListUpperAlpha: def.numberFormats[level] = UpperLetter; break;
        case QTextListFormat::ListLowerAlpha: def.numberFormats[level] = LowerLetter; break;
        default: def.numberFormats[level] = Bullet; break;
        }
        if (def.numberFormats[level] == Bullet) {
            const ushort bullet = f.style() == QTextListFormat::ListCircle ? 0x25E6
                : f.style() == QTextListFormat::ListSquare                 ? 0x25AA
                                                                           : 0x2022;
            def.levelText = QString(QChar(bullet));
        } else {
            auto escaped = [](QString t) { return t.replace(QLatin1Char('%'), QStringLiteral("%%")); };
            // Qt's numbers end in a full stop unless the list says otherwise.
            const QString suffix = f.hasProperty(QTextFormat::ListNumberSuffix) ? f.numberSuffix()
                                                                                : QStringLiteral(".");
            def.levelText = escaped(f.numberPrefix()) + QLatin1Char('%') + QString::number(level + 1)
                + escaped(suffix);
        }
        return def;
    }

    // The definition of `level` of a group: its list's own, else what the
    // group's other levels say of it.
    static ListLevelDef groupLevel(const ListGroup &group, int level)
    {
        if (const QTextList *list = group.levels[level]) {
            ListLevelDef def = ListLevelDef::from(list->format());
            return def.id ? def : qtLevel(list->format(), level);
        }
        ListLevelDef def;
        def.level = level;
        def.levelText = QLatin1Char('%') + QString::number(level + 1) + QLatin1Char('.');
        for (const QTextList *other : group.levels) {
            if (other && group.id) {
                const ListLevelDef known = ListLevelDef::from(other->format());
                def.numberFormats = known.numberFormats;
                def.starts = known.starts;
                def.noRestart = known.noRestart;
                break;
            }
        }
        return def;
    }

    // \leveltext and \levelnumbers of a template: "%1.%2." becomes
    // {\leveltext\'04\'00.\'01.;}{\levelnumbers\'01\'03;}.
    static void levelText(QByteArray &out, const QString &levelText)
    {
        QByteArray text, numbers;
        int length = 0;
        for (int i = 0; i < levelText.size(); ++i) {
            const QChar c = levelText.at(i);
            const QChar next = i + 1 < levelText.size() ? levelText.at(i + 1) : QChar();
            if (c == QLatin1Char('%') && next >= QLatin1Char('1') && next <= QLatin1Char('9')) {
                ++length;
                text += "\\'0" + QByteArray::number(next.unicode() - '1');
                numbers += "\\'" + QByteArray::number(length, 16).rightJustified(2, '0');
                ++i;
                continue;
            }
            if (c == QLatin1Char('%') && next == QLatin1Char('%'))
                ++i;
            ++length;
            if (c == QLatin1Char(';'))
                text += "\\'3b";
            else
                TextEncoder::appendPlain(text, QString(c));
        }
        out += "{\\leveltext\\'" + QByteArray::number(qMin(length, 255), 16).rightJustified(2, '0') + text
            + ";}{\\levelnumbers" + numbers + ";}";
    }

    // A level read from a symbol font whose template still shows what the
    // file wrote: written back in that font, as the file had it.
    static bool keepsSource(const ListLevelDef &def)
    {
        if (def.sourceText.isEmpty() || def.sourceFont.isEmpty())
            return false;
        bool mapped = false;
        return fromSymbolFont(def.sourceText, def.sourceFont, &mapped) == def.levelText && mapped;
    }

    // The level's own label format as character words; `sourceFont` in place
    // of its font where given.
    QByteArray labelWords(const QTextCharFormat &f, const QString &sourceFont)
    {
        QByteArray w;
        const QString family = sourceFont.isEmpty() ? fontFamily(f) : sourceFont;
        if (!family.isEmpty())
            w += "\\f" + QByteArray::number(fontIndex(family));
        if (f.fontPointSize() > 0)
            w += "\\fs" + QByteArray::number(qBound(1, qRound(f.fontPointSize() * 2), 3276));
        if (f.hasProperty(QTextFormat::FontWeight))
            w += f.fontWeight() >= QFont::DemiBold ? "\\b" : "\\b0";
        if (f.hasProperty(QTextFormat::FontItalic))
            w += f.fontItalic() ? "\\i" : "\\i0";
        if (f.foreground().style() != Qt::NoBrush)
            w += "\\cf" + QByteArray::number(colorIndex(f.foreground().color()));
        return w;
    }

    void listTables(QByteArray &out)
    {
        out += "{\\*\\listtable";
        // The pictures of picture bullets, each once, before the lists.
        QList<QByteArray> pictures;
        for (const ListGroup &group : std::as_const(m_lists)) {
            for (int level = 0; level < group.used && !group.unlisted; ++level) {
                const QByteArray pict = groupLevel(group, level).picture;
                if (!pict.isEmpty() && !pictures.contains(pict))
                    pictures.append(pict);
            }
        }
        if (!pictures.isEmpty()) {
            out += "\r\n{\\*\\listpicture";
            for (const QByteArray &pict : std::as_const(pictures))
                out += "\r\n{\\*\\shppict" + kept(pict) + '}';
            out += '}';
        }
        for (int i = 0; i < m_lists.size(); ++i) {
            const ListGroup &group = m_lists[i];
            if (group.unlisted)
                continue;
            const QByteArray id = QByteArray::number(i + 1);
            out += "\r\n{\\list\\listtemplateid" + id + "\\listsimple0";
            for (int level = 0; level < group.used; ++level) {
                const ListLevelDef def = groupLevel(group, level);
                const int nfc = def.numberFormats.value(level, Decimal);
                const QByteArray n = QByteArray::number(nfc);
                const QByteArray jc = QByteArray::number(def.align);
                out += "\r\n{\\listlevel\\levelnfc" + n + "\\levelnfcn" + n + "\\leveljc" + jc + "\\leveljcn" + jc
                    + "\\levelfollow" + QByteArray::number(def.follow) + "\\levelstartat"
                    + QByteArray::number(def.starts.value(level, 1));
                levelText(out, keepsSource(def) ? def.sourceText : def.levelText);
                if (!def.picture.isEmpty())
                    out += "\\levelpicture" + QByteArray::number(pictures.indexOf(def.picture));
                if (def.legal)
                    out += "\\levellegal1";
                if (def.noRestart & (1 << level))
                    out += "\\levelnorestart1";
                out += group.labelWords[level];
                const int li = group.indentsSeen[level] ? group.li[level] : 720 + 360 * level;
                const int fi = group.indentsSeen[level] ? group.fi[level] : -360;
                out += "\\fi" + QByteArray::number(fi) + "\\li" + QByteArray::number(li) + '}';
            }
            out += "\\listid" + id + '}';
        }
        out += "}\r\n{\\*\\listoverridetable";
        for (int i = 0; i < m_lists.size(); ++i) {
            if (m_lists[i].unlisted)
                continue;
            const QByteArray id = QByteArray::number(i + 1);
            out += "\r\n{\\listoverride\\listid" + id + "\\listoverridecount0\\ls" + id + '}';
        }
        out += "}\r\n";
    }

    int fontIndex(const QString &family)
    {
        auto it = m_fontIndex.constFind(family);
        if (it != m_fontIndex.constEnd())
            return *it;
        const int i = m_fonts.size();
        m_fonts.append(family);
        m_fontIndex.insert(family, i);
        return i;
    }

    int colorIndex(const QColor &color)
    {
        const QRgb rgb = color.rgb() | 0xff000000u;
        auto it = m_colorIndex.constFind(rgb);
        if (it != m_colorIndex.constEnd())
            return *it;
        m_colors.append(rgb);
        const int i = m_colors.size();   // 0 is the automatic colour
        m_colorIndex.insert(rgb, i);
        return i;
    }

    // ---- character formats

    const QByteArray &charFormatWords(int index, const QTextCharFormat &f)
    {
        auto it = m_charCache.constFind(index);
        if (it != m_charCache.constEnd())
            return *it;
        return *m_charCache.insert(index, charWords(f));
    }

    QByteArray charWords(const QTextCharFormat &f)
    {
        QByteArray w = "\\plain";
        if (f.hasProperty(CharStyleProperty) && m_charStyles.contains(f.intProperty(CharStyleProperty)))
            w += "\\cs" + QByteArray::number(f.intProperty(CharStyleProperty));
        const QString family = fontFamily(f);
        const QByteArray font = QByteArray::number(fontIndex(family.isEmpty() ? m_defaultFamily : family));
        const QString fe = doubleByteFamily(f);
        if (fe.isEmpty()) {
            w += "\\f" + font;
        } else {
            // The single-byte kinds of text in the first family, double-byte
            // text in the second; \\f last, for the readers that know only it.
            w += "\\hich\\af" + font + "\\dbch\\af" + QByteArray::number(fontIndex(fe)) + "\\loch\\f" + font;
            // Its entry says it is a Far-East font, as the reader requires.
            bool ascii = true;
            for (QChar c : fe)
                ascii &= c.unicode() < 0x80;
            if (ascii && !m_fontCharsets.contains(fe))
                m_fontCharsets.insert(fe, farEastCharset(fe));
        }
        const int half = f.fontPointSize() > 0 ? qRound(f.fontPointSize() * 2) : m_defaultHalfPoints;
        w += "\\fs" + QByteArray::number(qBound(1, half, 3276));
        if (f.fontWeight() >= QFont::DemiBold)
            w += "\\b";
        if (f.fontItalic())
            w += "\\i";
        int underline = f.underlineStyle();
        if (underline == QTextCharFormat::NoUnderline && f.boolProperty(QTextFormat::FontUnderline))
            underline = QTextCharFormat::SingleUnderline;
        // The kind stands only while the line is still shown as the one it was read as.
        int kind = f.intProperty(UnderlineKindProperty);
        if (underline != (kind == UnderlineDoubleWave ? QTextCharFormat::WaveUnderline
                          : kind == UnderlineLongDash ? QTextCharFormat::DashUnderline
                                                      : QTextCharFormat::SingleUnderline))
            kind = 0;
        switch (kind) {
        case UnderlineDouble: w += "\\uldb"; break;
        case UnderlineDoubleWave: w += "\\ululdbwave"; break;
        case UnderlineLongDash: w += "\\ulldash"; break;
        default:
            switch (underline) {
            case QTextCharFormat::NoUnderline: break;
            case QTextCharFormat::DashUnderline: w += "\\uldash"; break;
            case QTextCharFormat::DotLine: w += "\\uld"; break;
            case QTextCharFormat::DashDotLine: w += "\\uldashd"; break;
            case QTextCharFormat::DashDotDotLine: w += "\\uldashdd"; break;
            case QTextCharFormat::WaveUnderline:
            case QTextCharFormat::SpellCheckUnderline: w += "\\ulwave"; break;
            default: w += "\\ul"; break;
            }
        }
        if (f.fontStrikeOut())
            w += f.boolProperty(DoubleStrikeProperty) ? "\\striked1" : "\\strike";
        if (f.foreground().style() != Qt::NoBrush)
            w += "\\cf" + QByteArray::number(colorIndex(f.foreground().color()));
        // A cell's first block has the cell's format as its mark's: its
        // shading is the cell's, written with the row.
        if (f.background().style() != Qt::NoBrush && !f.isTableCellFormat()) {
            const QByteArray c = QByteArray::number(colorIndex(f.background().color()));
            w += "\\chcbpat" + c + "\\highlight" + c;
        }
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            w += "\\super";
        else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
            w += "\\sub";
        // All caps and small caps are two switches: under a style that gives
        // the other one, that one is turned off first.
        const QFont::Capitalization caps = f.hasProperty(QTextFormat::FontCapitalization)
            ? f.fontCapitalization() : QFont::MixedCase;
        if (caps == QFont::AllUppercase)
            w += m_styleGives.smallCaps ? "\\scaps0\\caps" : "\\caps";
        else if (caps == QFont::SmallCaps)
            w += m_styleGives.caps ? "\\caps0\\scaps" : "\\scaps";
        // Raised or lowered text: the offset is kept in per cent of the size.
        const int up = qRound(f.baselineOffset() * half / 100.0);
        if (up > 0)
            w += "\\up" + QByteArray::number(qMin(up, 1000));
        else if (up < 0)
            w += "\\dn" + QByteArray::number(qMin(-up, 1000));
        if (f.fontLetterSpacingType() == QFont::AbsoluteSpacing && f.fontLetterSpacing() != 0) {
            // \\expnd for the readers that know no \\expndtw.
            const int tw = qBound(-30000, qRound(f.fontLetterSpacing() * TwipsPerUnit), 30000);
            w += "\\expnd" + QByteArray::number(tw / 5) + "\\expndtw" + QByteArray::number(tw);
        }
        if (f.hasProperty(QTextFormat::FontStretch) && f.fontStretch() > 0 && f.fontStretch() != 100)
            w += "\\charscalex" + QByteArray::number(qMin(f.fontStretch(), 1000));
        if (m_styleGives.any)
            charNegations(w, f, underline, up);
        return w;
    }

    // What a style gives its text that this text has not: said, since a
    // reader gives the text its styles' formats under the ones written.
    void charNegations(QByteArray &w, const QTextCharFormat &f, int underline, int up) const
    {
        const StyleGives &g = m_styleGives;
        if (g.bold && f.fontWeight() < QFont::DemiBold)
            w += "\\b0";
        if (g.italic && !f.fontItalic())
            w += "\\i0";
        if (g.underline && underline == QTextCharFormat::NoUnderline)
            w += "\\ulnone";
        if (g.strike && !f.fontStrikeOut())
            w += "\\strike0\\striked0";
        if (g.foreground && f.foreground().style() == Qt::NoBrush)
            w += "\\cf0";
        if (g.background && (f.background().style() == Qt::NoBrush || f.isTableCellFormat()))
            w += "\\chcbpat0\\highlight0";
        if (g.valign && f.verticalAlignment() != QTextCharFormat::AlignSuperScript
            && f.verticalAlignment() != QTextCharFormat::AlignSubScript)
            w += "\\nosupersub";
        const bool caps = f.hasProperty(QTextFormat::FontCapitalization)
            && (f.fontCapitalization() == QFont::AllUppercase || f.fontCapitalization() == QFont::SmallCaps);
        if (g.caps && !caps)
            w += "\\caps0";
        if (g.smallCaps && !caps)
            w += "\\scaps0";
        if (g.up && up == 0)
            w += "\\up0";
        if (g.spacing && !(f.fontLetterSpacingType() == QFont::AbsoluteSpacing && f.fontLetterSpacing() != 0))
            w += "\\expndtw0";
        if (g.scale && !(f.hasProperty(QTextFormat::FontStretch) && f.fontStretch() > 0 && f.fontStretch() != 100))
            w += "\\charscalex100";
        // Text shown is not hidden (hidden text goes as a group of its own, \\v in it).
        if (g.hidden)
            w += "\\v0";
    }

    // ---- kept groups

    // A kept group with the fonts and colours it names (kept.h) given this
    // file's numbers; a font of another document's (a group pasted from it)
    // goes. Called once for every group while the tables are collected, so
    // that the fonts and colours are in them, and again where it is written.
    QByteArray kept(QByteArrayView group)
    {
        if (group.isEmpty())
            return QByteArray();
        if (!m_keptFontsKnown) {
            m_keptFontsKnown = true;
            for (const QString &name : m_doc.rootFrame()->frameFormat().property(KeptFontsProperty).toStringList())
                m_keptFonts.insert(keptFontParam(name), name);
        }
        QByteArray out;
        out.reserve(group.size());
        Tokenizer tok(group);
        bool afterWord = false;   // what was last written is a control word with no delimiter
        Token t = tok.next();
        while (t.kind != Token::End) {
            const Token next = tok.next();
            const qsizetype end = next.kind == Token::End ? group.size() : next.offset;
            QByteArrayView bytes = group.sliced(t.offset, end - t.offset);
            const QByteArrayView name(t.data, t.size);
            if (t.kind == Token::Word && t.hasParam && t.param >= KeptColourBase
                && (isFontReference(name) || isColourReference(name))) {
                int param = -1;
                if (isFontReference(name)) {
                    const auto it = m_keptFonts.constFind(t.param);
                    if (it != m_keptFonts.constEnd())
                        param = fontIndex(*it);
                } else if (t.param < KeptFontBase) {
                    param = colorIndex(QColor::fromRgb(QRgb(t.param - KeptColourBase)));
                }
                qsizetype digits = 1 + name.size();
                while (digits < bytes.size() && std::isdigit(uchar(bytes[digits])))
                    ++digits;
                const QByteArrayView rest = bytes.sliced(digits);
                if (param >= 0) {
                    out += '\\';
                    out += name;
                    out += QByteArray::number(param);
                    out += rest;
                    afterWord = rest.isEmpty();
                } else if (afterWord && !rest.isEmpty()) {
                    out += ' ';   // the word left out was the delimiter of the one before
                    afterWord = false;
                    out += rest.sliced(1);
                } else {
                    out += rest.isEmpty() ? rest : rest.sliced(1);
                }
            } else {
                out += bytes;
                afterWord = t.kind == Token::Word && !bytes.isEmpty() && std::isalnum(uchar(bytes.back()));
            }
            t = next;
        }
        return out;
    }

    // ---- the style sheet

    // What the styles of the sheet give, any of them: where a text or a
    // paragraph has not that, it says so.
    struct StyleGives {
        bool any = false;
        bool bold = false, italic = false, underline = false, strike = false, foreground = false,
             background = false, valign = false, caps = false, smallCaps = false, up = false, spacing = false, scale = false,
             hidden = false;
        bool left = false, right = false, first = false, before = false, after = false, line = false;
    };

    // The sheet the document was read with, its fonts and colours put in
    // the tables; and what its styles give.
    void styleSheet()
    {
        const QVector<KeptStyle> styles = keptStyles(m_doc.rootFrame()->frameFormat().property(StyleSheetProperty));
        if (styles.isEmpty())
            return;
        StyleGives &g = m_styleGives;
        g.any = true;
        m_styleSheet = "{\\stylesheet";
        for (const KeptStyle &k : styles) {
            (k.character ? m_charStyles : m_paraStyles).insert(k.number);
            const QTextCharFormat &c = k.chars;
            g.bold |= c.fontWeight() >= QFont::DemiBold;
            g.italic |= c.fontItalic();
            g.underline |= c.underlineStyle() != QTextCharFormat::NoUnderline;
            g.strike |= c.fontStrikeOut();
            g.foreground |= c.foreground().style() != Qt::NoBrush;
            g.background |= c.background().style() != Qt::NoBrush;
            g.valign |= c.verticalAlignment() == QTextCharFormat::AlignSuperScript
                || c.verticalAlignment() == QTextCharFormat::AlignSubScript;
            g.caps |= c.hasProperty(QTextFormat::FontCapitalization) && c.fontCapitalization() == QFont::AllUppercase;
            g.smallCaps |= c.hasProperty(QTextFormat::FontCapitalization) && c.fontCapitalization() == QFont::SmallCaps;
            g.up |= c.baselineOffset() != 0;
            g.spacing |= c.fontLetterSpacingType() == QFont::AbsoluteSpacing && c.fontLetterSpacing() != 0;
            g.scale |= c.hasProperty(QTextFormat::FontStretch) && c.fontStretch() > 0 && c.fontStretch() != 100;
            g.hidden |= k.hidden;
            const QTextBlockFormat &b = k.block;
            g.left |= twips(b.leftMargin()) != 0;
            g.right |= twips(b.rightMargin()) != 0;
            g.first |= twips(b.textIndent()) != 0;
            g.before |= twips(b.topMargin()) != 0;
            g.after |= twips(b.bottomMargin()) != 0;
            g.line |= b.lineHeightType() != QTextBlockFormat::SingleHeight;

            m_styleSheet += "\r\n{";
            m_styleSheet += k.character ? "\\*\\cs" : "\\s";
            m_styleSheet += QByteArray::number(k.number);
            if (!k.font.isEmpty())
                m_styleSheet += "\\f" + QByteArray::number(fontIndex(k.font));
            // Kept as read: LibreOffice keeps a run's own font under a
            // character style only where the style names a font of some kind.
            if (!k.rtlFont.isEmpty())
                m_styleSheet += "\\rtlch\\af" + QByteArray::number(fontIndex(k.rtlFont)) + "\\ltrch";
            if (k.foreground)
                m_styleSheet += "\\cf" + QByteArray::number(k.foreground->isValid() ? colorIndex(*k.foreground) : 0);
            if (k.background) {
                const QByteArray c = QByteArray::number(k.background->isValid() ? colorIndex(*k.background) : 0);
                m_styleSheet += "\\chcbpat" + c + "\\highlight" + c;
            }
            m_styleSheet += k.words;
            if (k.additive)
                m_styleSheet += "\\additive";
            if (k.basedOn >= 0)
                m_styleSheet += "\\sbasedon" + QByteArray::number(k.basedOn);
            if (k.next >= 0)
                m_styleSheet += "\\snext" + QByteArray::number(k.next);
            m_styleSheet += ' ';
            QString name = k.name;
            name.remove(QLatin1Char(';'));
            TextEncoder::appendPlain(m_styleSheet, name);
            m_styleSheet += ";}";
        }
        m_styleSheet += "}\r\n";
    }

    // ---- paragraph formats

    // `block`'s format (its index names its list too, so it may be cached).
    const QByteArray &blockFormatWords(int index, const QTextBlockFormat &f, const QTextBlock &block)
    {
        auto it = m_blockCache.constFind(index);
        if (it != m_blockCache.constEnd())
            return *it;
        QByteArray w;
        if (f.hasProperty(ParagraphStyleProperty) && m_paraStyles.contains(f.intProperty(ParagraphStyleProperty)))
            w += "\\s" + QByteArray::number(f.intProperty(ParagraphStyleProperty));
        const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignJustify)
            w += "\\qj";
        else if (a & Qt::AlignHCenter)
            w += "\\qc";
        else if (a & (Qt::AlignRight | Qt::AlignTrailing))
            w += "\\qr";
        else
            w += "\\ql";
        auto length = [&w](const char *word, qreal v) {
            const int t = twips(v);
            if (t != 0)
                w += word + QByteArray::number(t);
        };
        // A list item's indents are where its text and its label start.
        const bool item = block.textList();
        const bool levelIndents = item && levelsIndents(block);
        if (!levelIndents)
            length("\\li", item ? itemLeft(block) : f.leftMargin());
        length("\\ri", f.rightMargin());
        // An item's own indents come with its right indent even where that
        // is 0: LibreOffice otherwise takes a left indent equal to the
        // level's for none given, and lays out the item from 0.
        if (item && !levelIndents && twips(f.rightMargin()) == 0)
            w += "\\ri0";
        // An item's own left indent of 0 is named, or it would be read as
        // giving none, and take its level's.
        if (item && !levelIndents && twips(itemLeft(block)) == 0)
            w += "\\li0";
        if (!levelIndents)
            length("\\fi", item ? itemFirst(block) : f.textIndent());
        length("\\sb", f.topMargin());
        length("\\sa", f.bottomMargin());
        switch (f.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            w += "\\sl" + QByteArray::number(qRound(f.lineHeight() * 2.4)) + "\\slmult1";
            break;
        case QTextBlockFormat::FixedHeight:
            w += "\\sl-" + QByteArray::number(qAbs(twips(f.lineHeight()))) + "\\slmult0";
            break;
        case QTextBlockFormat::MinimumHeight:
            w += "\\sl" + QByteArray::number(qAbs(twips(f.lineHeight()))) + "\\slmult0";
            break;
        default:
            break;
        }
        const QList<QTextOption::Tab> tabs = f.tabPositions();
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
            w += "\\tx" + QByteArray::number(twips(t.position));
        }
        if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            w += "\\pagebb";
        paragraphLookWords(f, w);
        if (m_styleGives.any) {
            // What a style gives that the paragraph has not (see charNegations).
            const StyleGives &g = m_styleGives;
            if (g.left && !item && twips(f.leftMargin()) == 0)
                w += "\\li0";
            if (g.right && twips(f.rightMargin()) == 0 && !(item && !levelIndents))
                w += "\\ri0";
            if (g.first && !levelIndents && twips(item ? itemFirst(block) : f.textIndent()) == 0)
                w += "\\fi0";
            if (g.before && twips(f.topMargin()) == 0)
                w += "\\sb0";
            if (g.after && twips(f.bottomMargin()) == 0)
                w += "\\sa0";
            if (g.line && f.lineHeightType() == QTextBlockFormat::SingleHeight)
                w += "\\sl0\\slmult0";
        }
        return *m_blockCache.insert(index, w);
    }

    // Whether the share of a pattern colour the paragraph was read with is
    // still what its background shows.
    static bool keepsShading(const QTextBlockFormat &f, const QVariantList &shading)
    {
        return shading.size() == 3
            && shadingColor(shading[0].toInt(), shading[1].value<QColor>(), shading[2].value<QColor>())
            == f.background().color();
    }

    // The colours of a paragraph's shading and border, for the colour table.
    void blockColors(const QTextBlockFormat &f)
    {
        if (f.background().style() != Qt::NoBrush && f.background().color().isValid()) {
            const QVariantList shading = f.property(ParagraphShadingProperty).toList();
            if (keepsShading(f, shading)) {
                for (int i : {2, 1})
                    if (shading[i].value<QColor>().isValid())
                        colorIndex(shading[i].value<QColor>());
            } else {
                colorIndex(f.background().color());
            }
        }
        if (!f.hasProperty(ParagraphBordersProperty))
            return;
        const ParagraphBorders borders = paragraphBorders(f);
        for (const BorderSide &b : borders.sides)
            if (b.present && b.color.isValid())
                colorIndex(b.color);
    }

    // The paragraph's shading and border.
    void paragraphLookWords(const QTextBlockFormat &f, QByteArray &w)
    {
        if (f.background().style() != Qt::NoBrush && f.background().color().isValid()) {
            // A share of a pattern colour as the file gave it, while the
            // background is still what it shows.
            const QVariantList shading = f.property(ParagraphShadingProperty).toList();
            if (keepsShading(f, shading)) {
                if (shading[2].value<QColor>().isValid())
                    w += "\\cbpat" + QByteArray::number(colorIndex(shading[2].value<QColor>()));
                if (shading[1].value<QColor>().isValid())
                    w += "\\cfpat" + QByteArray::number(colorIndex(shading[1].value<QColor>()));
                w += "\\shading" + QByteArray::number(qBound(0, shading[0].toInt(), 10000));
            } else {
                w += "\\cbpat" + QByteArray::number(colorIndex(f.background().color()));
            }
        }
        if (!f.hasProperty(ParagraphBordersProperty))
            return;
        const ParagraphBorders borders = paragraphBorders(f);
        static const char *const sides[] = {"\\brdrt", "\\brdrl", "\\brdrb", "\\brdrr"};
        for (int i = 0; i < 4; ++i) {
            const BorderSide &b = borders.sides[i];
            if (!b.present)
                continue;
            w += sides[i];
            w += b.style == BorderStyleSmallDash ? "\\brdrdashsm" : borderStyleWord(QTextFrameFormat::BorderStyle(b.style));
            if (const int width = qBound(0, twips(b.width), 255))
                w += "\\brdrw" + QByteArray::number(width);
            if (const int space = qBound(0, twips(b.space), 1440))
                w += "\\brsp" + QByteArray::number(space);
            if (b.color.isValid())
                w += "\\brdrcf" + QByteArray::number(colorIndex(b.color));
        }
    }

    static int listLevel(const QTextList *list)
    {
        const QTextListFormat f = list->format();
        if (f.intProperty(ListIdProperty))
            return qBound(0, f.intProperty(ListLevelProperty), MaxListLevels - 1);
        return qBound(1, f.indent(), MaxListLevels) - 1;
    }

    // Where an item's lines start, and its first line (its label) relative
    // to that: a numbered item's own indents; an item of Qt's own list has
    // its text at the list's indent and its label in the room before it.
    qreal itemLeft(const QTextBlock &b) const
    {
        const QTextList *list = b.textList();
        const qreal left = b.blockFormat().leftMargin();
        if (isNumberedItem(b))
            return left;
        return left + (list ? list->format().indent() * m_doc.indentWidth() : 0);
    }
    qreal itemFirst(const QTextBlock &b) const
    {
        if (isNumberedItem(b))
            return b.blockFormat().doubleProperty(ListLabelIndentProperty);
        return -qMin<qreal>(18, itemLeft(b));
    }

    // True where an item's indents are its level's as the list table gives
    // them and were not the item's own: the item then names none, so that
    // readers take the level's, as they did in the file it was read from.
    bool levelsIndents(const QTextBlock &b) const
    {
        if (!isNumberedItem(b) || !b.blockFormat().boolProperty(ListLevelIndentsProperty))
            return false;
        const QTextList *list = b.textList();
        const int ls = m_listIndex.value(list);
        if (ls <= 0 || ls > m_lists.size())
            return false;
        const ListGroup &group = m_lists[ls - 1];
        const int level = listLevel(list);
        return group.indentsSeen[level] && twips(itemLeft(b)) == group.li[level]
            && twips(itemFirst(b)) == group.fi[level];
    }

    // The \ls of a list: that of the list just before it where the two nest
    // (the previous paragraph was a list item and its outline has this level
    // free), else a new one.
    int listIndex(const QTextList *list)
    {
        auto it = m_listIndex.constFind(list);
        if (it != m_listIndex.constEnd())
            return *it;
        const int level = listLevel(list);
        const int id = list->format().intProperty(ListIdProperty);
        int ls = id ? m_numberingIndex.value(id) : m_previousLs;
        // A numbering that starts again here is an \ls of its own from here on.
        const bool restart = id && list->count() > 0 && list->item(0).blockFormat().boolProperty(ListRestartProperty);
        if (ls == 0 || restart || (!id && (m_lists[ls - 1].id || m_lists[ls - 1].levels[level]))) {
            m_lists.append(ListGroup());
            ls = m_lists.size();
            m_lists.last().id = id;
            m_lists.last().unlisted = id && list->format().boolProperty(ListUnlistedProperty);
            if (id)
                m_numberingIndex.insert(id, ls);
        }
        ListGroup &group = m_lists[ls - 1];
        if (!group.levels[level])
            group.levels[level] = list;
        group.used = qMax(group.used, level + 1);
        m_listIndex.insert(list, ls);
        return ls;
    }

    // ---- structure

    // Writes the blocks and tables of one frame (the root, a cell, or a plain
    // frame whose content is written as ordinary paragraphs). `depth` is the
    // table nesting (0 outside tables). The last block of the frame ends with
    // \par only where `parAfterLast` says so; otherwise the caller ends it
    // (with \cell or \nestcell, or not at all at the end of the document).
    void frameItems(QTextFrame::iterator it, int depth, int widthTwips, bool parAfterLast)
    {
        bool first = true;
        while (!it.atEnd()) {
            QTextFrame::iterator next = it;
            ++next;
            const bool isLast = next.atEnd();
            if (QTextFrame *child = it.currentFrame()) {
                if (QTextTable *t = qobject_cast<QTextTable *>(child))
                    table(t, depth + 1, widthTwips);
                else
                    frameItems(child->begin(), depth, widthTwips, parAfterLast || !isLast);
            } else if (first && isTableLead(it.currentBlock(), next)) {
                // Qt's block in front of the table, no paragraph of the file's.
            } else {
                const bool par = !isLast || parAfterLast;
                paragraph(it.currentBlock(), depth, par);
                if (par) {
                    lineBreakIfLong();
                    word("\\par");
                    closeMarkLink();
                }
            }
            it = next;
            first = false;
        }
    }

    // An empty block the reader found in front of a table that starts the
    // document or a cell, still empty and still there.
    static bool isTableLead(const QTextBlock &block, const QTextFrame::iterator &next)
    {
        return block.length() == 1 && block.blockFormat().boolProperty(TableLeadBlockProperty) && !next.atEnd()
            && qobject_cast<QTextTable *>(next.currentFrame());
    }

    // Where a section begins (at `block`, the first of a paragraph or of a
    // table outside tables): the break and the section's own headers.
    void sectionBreak(const QTextBlock &block)
    {
        const int section = block.blockFormat().intProperty(SectionProperty);
        if (section > 0 && section != m_section) {
            m_text.newline();
            m_body += "\\sect";
            const QByteArray rtf = kept(block.blockFormat().property(SectionRtfProperty).toByteArray());
            m_body += rtf;
            if (rtf.endsWith('}'))
                m_text.noDelimiter();
            else
                m_text.needDelimiter();
        }
        m_section = section;
    }

    // `par`: \par ends the paragraph (else \cell, \nestcell or the end of
    // the document does).
    void paragraph(const QTextBlock &block, int depth, bool par)
    {
        if (depth == 0)
            sectionBreak(block);
        lineBreakIfLong();
        endScript();
        QByteArray tableWords;
        if (depth > 0) {
            tableWords = "\\intbl";
            if (depth > 1)
                tableWords += "\\itap" + QByteArray::number(depth);
        }
        m_body += "\\pard";
        m_body += tableWords;
        m_body += blockFormatWords(block.blockFormatIndex(), block.blockFormat(), block);
        m_text.needDelimiter();
        m_paragraphWords = tableWords;
        if (QTextList *list = block.textList()) {
            const QByteArray listWords =
                "\\ls" + QByteArray::number(listIndex(list)) + "\\ilvl" + QByteArray::number(listLevel(list));
            m_paragraphWords += listWords;
            lineBreakIfLong();
            m_body += listWords;
            listText(block, list, tableWords);
        }
        runs(block);
        paragraphMark(block, par);
    }

    // The label as text, for readers that know no list table.
    void listText(const QTextBlock &block, QTextList *list, const QByteArray &tableWords)
    {
        const QTextCharFormat format = labelCharFormat(block);
        m_body += "{\\listtext\\pard" + tableWords + charWords(format) + ' ';
        QString label;
        int follow = FollowTab;
        if (isNumberedItem(block)) {
            label = m_numbering.label(block);
            follow = list->format().intProperty(ListFollowProperty);
        } else {
            const ListLevelDef def = qtLevel(list->format(), 0);
            label = def.numberFormats.first() == Bullet ? def.levelText : list->itemText(block);
        }
        TextEncoder::appendPlain(m_body, label);
        m_body += follow == FollowTab ? "\\tab}" : follow == FollowSpace ? " }" : "}";
        m_text.noDelimiter();
    }

    // The block's text, one format change at a time, links as fields. The
    // link of the last run is left open (in m_href) for the paragraph mark.
    void runs(const QTextBlock &block)
    {
        m_lastCharFormat = -1;
        QString &href = m_href;
        href.clear();
        for (QTextBlock::iterator fi = block.begin(); !fi.atEnd(); ++fi) {
            const QTextFragment frag = fi.fragment();
            if (!frag.isValid())
                continue;
            const QTextCharFormat f = frag.charFormat();
            const QString fragHref = linkOf(f);
            if (fragHref != href) {
                if (!href.isEmpty())
                    closeLink();
                href = fragHref;
                if (!href.isEmpty())
                    openLink(href);
            }
            if (frag.charFormatIndex() != m_lastCharFormat)
                formatChange(frag.charFormatIndex(), f);
            if (f.objectType() == NoteObject)
                notes(f, frag.length());
            else if (f.objectType() == HiddenObject)
                hidden(f, frag.length());
            else if (f.objectType() == PageNumberObject)
                pageNumbers(frag.length());
            else if (f.hasProperty(SymbolFieldProperty))
                symbolFields(f, frag.text());
            else if (f.isImageFormat())
                pictures(f.toImageFormat(), frag.length());
            else
                m_text.append(frag.text());
        }
    }

    // ---- the paragraph mark

    // Readers give the paragraph mark the format in effect where the paragraph
    // ends; an empty paragraph's mark sets its height. The mark's format goes
    // after the last run only where it writes differently (an empty
    // paragraph's always). A mark inside a link stays inside it up to the
    // \par; the link closes after it (closeMarkLink).
    void paragraphMark(const QTextBlock &block, bool par)
    {
        const QTextCharFormat mark = block.charFormat();
        const QString markHref = par ? linkOf(mark) : QString();
        if (markHref != m_href) {
            if (!m_href.isEmpty())
                closeLink();
            if (!markHref.isEmpty())
                openLink(markHref);
        }
        m_markInLink = !markHref.isEmpty();
        m_href.clear();
        const int index = block.charFormatIndex();
        if (index == m_lastCharFormat || sameWords(index, mark))
            return;   // the last run's words hold (a script they share ends after the \par)
        formatChange(index, mark);
    }

    // The text from here on is in format `index`.
    void formatChange(int index, const QTextCharFormat &f)
    {
        lineBreakIfLong();
        // LibreOffice keeps \super and \sub across \plain and then loses
        // the text after them; an explicit end of the script helps it.
        if (m_script)
            m_body += "\\nosupersub";
        m_body += charFormatWords(index, f);
        // pandoc takes \plain for a reset of table and list membership too.
        m_body += m_paragraphWords;
        m_text.needDelimiter();
        m_lastCharFormat = index;
        m_script = isScript(f);
    }

    void closeMarkLink()
    {
        if (m_markInLink)
            closeLink();
        m_markInLink = false;
    }

    // LibreOffice keeps \super and \sub across \plain and \pard and then
    // loses the text after them; an explicit end of the script helps it.
    void endScript()
    {
        if (m_script)
            word("\\nosupersub");
        m_script = false;
    }

    static bool isScript(const QTextCharFormat &f)
    {
        return f.verticalAlignment() == QTextCharFormat::AlignSuperScript
            || f.verticalAlignment() == QTextCharFormat::AlignSubScript;
    }

    static QString linkOf(const QTextCharFormat &f)
    {
        return f.isAnchor() || f.hasProperty(QTextFormat::AnchorHref) ? f.anchorHref() : QString();
    }

    // True where the format at `index` writes as the last run's did.
    bool sameWords(int index, const QTextCharFormat &f)
    {
        auto last = m_charCache.constFind(m_lastCharFormat);
        return last != m_charCache.constEnd() && *last == charFormatWords(index, f);
    }

    void openLink(const QString &href)
    {
        lineBreakIfLong();
        // The instruction and the result each in a group of their own, as Word
        // writes them; pandoc finds the link only so.
        m_body += "{\\field{\\*\\fldinst{HYPERLINK \"";
        QString target = href;
        target.replace(QLatin1Char('"'), QLatin1String("%22"));
        TextEncoder::appendPlain(m_body, target);
        m_body += "\"}}{\\fldrslt{";
        m_text.noDelimiter();
        m_lastCharFormat = -1;
    }

    void closeLink()
    {
        m_body += "}}}";
        m_text.noDelimiter();
        m_lastCharFormat = -1;   // the group's formats ended with it
    }

    struct Span {
        int row, column, rowSpan, columnSpan;
    };

    void table(QTextTable *t, int depth, int widthTwips)
    {
        const int rows = t->rows();
        const int columns = t->columns();
        if (rows <= 0 || columns <= 0)
            return;
        const QVector<int> edges = tableColumnEdges(t, widthTwips);
        const ColorIndex color = [this](const QColor &c) { return colorIndex(c); };
        if (depth == 1)
            sectionBreak(t->cellAt(0, 0).firstCursorPosition().block());
        QVector<bool> cellEdges;
        for (int r = 0; r < rows; ++r) {
            const QVector<WrittenCell> cells = tableRowCells(t, r, cellEdges);
            const QByteArray rowWords = tableRowDefinition(t, r, edges, cells, color);
            if (depth == 1) {
                m_text.newline();
                m_body += rowWords;
                m_text.noDelimiter();
                m_rowHasNested = false;
            } else {
                m_rowHasNested = true;
            }
            for (const WrittenCell &written : cells) {
                const int c = written.first;
                const QTextTableCell &cell = written.cell;
                const int cellWidth = edges[written.end] - edges[c];
                if (written.column == c && cell.row() == r) {
                    const int spanWidth = edges[qMin(columns, c + written.columnSpan)] - edges[c];
                    frameItems(cell.begin(), depth, qMax(cellWidth, spanWidth), false);
                } else {
                    // A position covered by a merged cell: an empty cell of its
                    // own, in the paragraph format of the merged cell's last
                    // paragraph, which a reader merging the cells may keep.
                    m_body += "\\pard\\intbl";
                    if (depth > 1)
                        m_body += "\\itap" + QByteArray::number(depth);
                    const QTextBlock last = cell.lastCursorPosition().block();
                    m_body += blockFormatWords(last.blockFormatIndex(), last.blockFormat(), last);
                    m_text.needDelimiter();
                }
                lineBreakIfLong();
                word(depth == 1 ? "\\cell" : "\\nestcell");
            }
            if (depth == 1) {
                // After nested rows, the outer row's own definition again, as
                // Word writes it, for readers that keep only the latest \trowd.
                if (m_rowHasNested) {
                    m_text.newline();
                    m_body += rowWords;
                    m_text.noDelimiter();
                }
                word("\\row");
            } else {
                m_text.newline();
                m_body += "{\\*\\nesttableprops" + rowWords + "\\nestrow}{\\nonesttables\\par}";
                m_text.noDelimiter();
            }
            m_text.newline();
        }
    }

    // A note goes back as it came, where its reference was.
    void notes(const QTextCharFormat &f, int count)
    {
        const QByteArray rtf = kept(f.property(NoteRtfProperty).toByteArray());
        for (int i = 0; i < count && !rtf.isEmpty(); ++i) {
            lineBreakIfLong();
            m_body += rtf;
            m_text.noDelimiter();
        }
    }

    // Hidden text, in the format of its run.
    void hidden(const QTextCharFormat &f, int count)
    {
        const QString text = f.stringProperty(HiddenTextProperty);
        for (int i = 0; i < count && !text.isEmpty(); ++i) {
            lineBreakIfLong();
            m_body += "{\\v";
            m_text.needDelimiter();
            m_text.append(text);
            m_body += '}';
            m_text.noDelimiter();
        }
    }

    void pageNumbers(int count)
    {
        for (int i = 0; i < count; ++i) {
            lineBreakIfLong();
            word("\\chpgn");
        }
    }

    // The characters SYMBOL fields stood for go back as the fields, their
    // results empty as read (a reader evaluates the field; one that also
    // shows a result would show the character twice). Other text of the run
    // (typed in its format) is text, and so is the character where this
    // document's code page would make the field stand for another.
    void symbolFields(const QTextCharFormat &f, const QString &text)
    {
        const QString instruction = f.stringProperty(SymbolFieldProperty);
        const SymbolField symbol = symbolField(instruction, 1251);
        // The instruction in the font and size of the text around the field:
        // readers read it in the code page of the font in effect (where the
        // field names a font, the character's is that font, often a symbol
        // font: a text font is used), and some take the character's font
        // and size from it, not from the field's switches.
        const QString family = symbol.font.isEmpty() ? fontFamily(f) : QString();
        QByteArray instructionWords = "\\f" + QByteArray::number(fontIndex(family.isEmpty() ? m_defaultFamily : family));
        const qreal size = f.hasProperty(SymbolFieldTextSizeProperty) ? f.doubleProperty(SymbolFieldTextSizeProperty)
                                                                      : f.fontPointSize();
        if (size > 0)
            instructionWords += "\\fs" + QByteArray::number(qBound(1, qRound(size * 2), 3276));
        qsizetype from = 0;
        for (qsizetype at = 0; symbol.ok && at < text.size();) {
            if (!QStringView(text).sliced(at).startsWith(symbol.text)) {
                ++at;
                continue;
            }
            m_text.append(text.mid(from, at - from));
            lineBreakIfLong();
            m_body += "{\\field{\\*\\fldinst{" + instructionWords + ' ';
            TextEncoder::appendPlain(m_body, instruction);
            m_body += "}}{\\fldrslt }}";
            m_text.noDelimiter();
            at += symbol.text.size();
            from = at;
        }
        m_text.append(text.mid(from));
    }

    // ---- pictures

    void pictures(const QTextImageFormat &f, int count)
    {
        const QByteArray &group = picture(f);
        const QByteArray pict = group.isEmpty() ? group : pictureInDestination(f, group);
        // A picture kept with its shape (an empty picture frame, a shape that
        // shows its picture) goes back as the shape; the picture of an
        // embedded object as the object's \result.
        const QByteArray object = kept(f.property(PictureObjectProperty).toByteArray());
        const QByteArray shape = kept(f.property(PictureShapeProperty).toByteArray());
        const QByteArray &shown = shape.isEmpty() ? pict : shape;
        for (int i = 0; i < count; ++i) {
            if (shown.isEmpty()) {
                m_text.append(QString(QLatin1Char('?')));
                continue;
            }
            m_text.newline();
            if (!object.isEmpty()) {
                m_body += object;
                m_body += "{\\result";
                m_body += shown;
                m_body += "}}";
            } else {
                m_body += shown;
            }
            m_text.noDelimiter();
            m_text.newline();
        }
    }

    const QByteArray &picture(const QTextImageFormat &f)
    {
        const QString key = pictureKey(f);
        auto it = m_pictures.constFind(key);
        if (it == m_pictures.constEnd())
            it = m_pictures.insert(key, pictureGroup(m_doc, f));
        return *it;
    }

    // ---- output helpers

    void word(const char *w)
    {
        m_body += w;
        m_text.needDelimiter();
    }

    void lineBreakIfLong() { m_text.lineBreakIfLong(); }

    const QTextDocument &m_doc;
    QByteArray m_body;
    TextEncoder m_text;   // appends text to m_body
    QString m_defaultFamily;
    int m_defaultHalfPoints = 24;
    QStringList m_fonts;
    QHash<QString, int> m_fontIndex;
    QHash<QString, bool> m_readSymbol;     // the fonts read, and whether they were in the symbol set
    bool m_readCharsetsKnown = false;
    QHash<int, QString> m_keptFonts;  // the fonts kept groups name, by their parameter there
    bool m_keptFontsKnown = false;
    QByteArray m_styleSheet;          // {\\stylesheet ...}, empty where the document had none
    QSet<int> m_paraStyles, m_charStyles;   // the styles it defines
    StyleGives m_styleGives;
    QHash<QString, int> m_fontCharsets;   // where a list label's font keeps the \fcharset it was read with
    QVector<QRgb> m_colors;
    QHash<QRgb, int> m_colorIndex;
    QSet<int> m_blockColorsSeen;   // block formats whose colours are in the table
    QVector<ListGroup> m_lists;
    int m_previousLs = 0;   // while collecting: \ls of the block before, 0 after a block that is no list item
    QHash<const QTextList *, int> m_listIndex;
    QHash<int, int> m_numberingIndex;   // ListIdProperty -> \ls
    ListNumbering m_numbering{&m_doc};
    QHash<int, QByteArray> m_charCache;
    QHash<int, QByteArray> m_blockCache;
    QHash<QString, QByteArray> m_pictures;
    int m_lastCharFormat = -1;
    QByteArray m_paragraphWords;   // \intbl, \itap, \ls, \ilvl of the paragraph being written
    bool m_rowHasNested = false;   // the top-level row being written holds a nested table
    int m_section = 0;             // the section of the last paragraph written outside tables
    bool m_script = false;   // the run just written is super- or subscript
    QString m_href;   // the link the paragraph's last run is in
    bool m_markInLink = false;   // the link stays open over the \par just written
};

} // namespace

QByteArray write(const QTextDocument &doc)
{
    return Writer(doc).run();
}

} // namespace rtf
