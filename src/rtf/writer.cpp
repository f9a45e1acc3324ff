// The RTF writer: one walk over the document's frames, tables and blocks that
// appends the body to a byte buffer while it collects the font, colour and list
// tables, which are then written in front of it. Formats are turned into
// control words once per format index and reused.
#include "rtf/rtf.h"
#include "rtf/paraproperties.h"
#include "rtf/fields.h"
#include "rtf/writer_picture.h"
#include "rtf/writer_table.h"
#include "rtf/writer_font.h"
#include "rtf/writer_list.h"
#include "rtf/charproperties.h"
#include "rtf/writer_text.h"
#include "rtf/listlabels.h"
#include "rtf/kept.h"
#include "rtf/keptstyles.h"
#include "rtf/tokenizer.h"
#include "rtf/listtable.h"
#include "rtf/paraborders.h"
#include "rtf/shapes.h"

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
#include <limits>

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
    FieldProperty, FieldShownProperty, FieldShownTextSizeProperty, MathShownProperty, SymbolTextProperty, SymbolFontProperty, PictureTextBoxProperty,
    ParagraphFrameProperty, ShapeTextProperty, ShapeRtfProperty, ShapeAnchorProperty,
    CharKeptWordsProperty, ParagraphFlowProperty, ParagraphKeptWordsProperty, ParagraphTabLeadersProperty,
    ExpandedColoursProperty,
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

class Writer : private WordsContext, private ParaWordsContext {
public:
    explicit Writer(const QTextDocument &doc)
        : m_doc(doc), m_text(m_body),
          m_fonts(doc.defaultFont().family(), doc.rootFrame()->frameFormat().property(FontCharsetsProperty).toByteArray())
    {
        m_defaultFamily = doc.defaultFont().family();
        m_defaultHalfPoints = doc.defaultFont().pointSizeF() > 0 ? qRound(doc.defaultFont().pointSizeF() * 2) : 24;
    }

    QByteArray run()
    {
        collectTables();
        // Most of the body is text, and most text is a few bytes a character.
        m_body.reserve(qsizetype(m_doc.characterCount()) * 3 + 4096);
        m_body += "{\\rtf1\\ansi\\ansicpg" + QByteArray::number(SavedAnsiCodePage) + "\\deff0";
        header(m_body);
        const QTextFrameFormat root = m_doc.rootFrame()->frameFormat();
        const QByteArray pageSetup = root.property(PageSetupProperty).toByteArray();
        m_body += kept(pageSetup);   // the document's settings: fonts some name
        m_body += "\\uc1";
        m_text.needDelimiter();
        m_text.newline();
        m_body += kept(root.property(HeaderFooterProperty).toByteArray());
        m_text.noDelimiter();
        frameItems(m_doc.rootFrame()->begin(), 0, textWidthTwips(pageSetup), false);
        fields({}, false);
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
            m_lists.collect(b, [&] { return std::make_pair(twips(itemLeft(b)), twips(itemFirst(b))); });
            if (!m_blockColorsSeen.contains(b.blockFormatIndex())) {
                m_blockColorsSeen.insert(b.blockFormatIndex());
                const QTextBlockFormat f = b.blockFormat();
                paraColours(f, *this);
                if (const QVariantList shape = f.property(ShapeTextProperty).toList(); shape.size() == 4) {
                    m_hasTextBoxes = true;
                    kept(shape[1].toByteArray());
                    kept(shape[2].toByteArray());
                }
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
                for (const int property : {NoteRtfProperty, PictureObjectProperty, PictureShapeProperty, ShapeRtfProperty, MarkRtfProperty})
                    if (f.hasProperty(property))
                        kept(f.property(property).toByteArray());
            }
        }
        m_lists.collect(QTextBlock(), {});
        tableColorsIn(m_doc.rootFrame());
        const QTextFrameFormat root = m_doc.rootFrame()->frameFormat();
        kept(root.property(HeaderFooterProperty).toByteArray());
        kept(root.property(DocumentGroupsProperty).toByteArray());
        kept(root.property(PageSetupProperty).toByteArray());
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

    void header(QByteArray &out)
    {
        m_fonts.write(out);
        out += "\r\n{\\colortbl;";
        for (int i = 0; i < m_colors.size(); ++i) {
            const QRgb c = m_colors[i];
            if (i % 8 == 7)
                out += "\r\n";
            out += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) + "\\blue"
                + QByteArray::number(qBlue(c)) + ';';
        }
        out += "}\r\n";
        out += expandedColourTable(m_doc.rootFrame()->frameFormat().property(ExpandedColoursProperty).toByteArray(), m_colors);
        out += m_styleSheet;
        m_lists.write(out);
        out += "{\\*\\generator Pelinor;}";
        out += kept(m_doc.rootFrame()->frameFormat().property(DocumentGroupsProperty).toByteArray());
    }

    int fontIndex(const QString &family) { return m_fonts.index(family); }

    int colorIndex(const QColor &color) override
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
        if (f.hasProperty(FieldProperty)) {
            // The fonts and colours of its fields' instructions go into the tables.
            if (index >= 0) {
                if (size_t(index) >= m_inField.size())
                    m_inField.resize(size_t(index) + 1);
                m_inField[size_t(index)] = true;
            }
            keptFields(f);
        }
        if (f.hasProperty(SymbolFontProperty)) {
            // Text in a symbol font, shown in another: the run is in its own.
            QTextCharFormat text = f;
            text.setFontFamilies(QStringList{f.stringProperty(SymbolFontProperty)});
            return *m_charCache.insert(index, charWords(text));
        }
        if (f.hasProperty(FieldShownTextSizeProperty)) {
            // A check box shown in the size its field gives: the field is in the text's.
            QTextCharFormat text = f;
            text.setFontPointSize(f.doubleProperty(FieldShownTextSizeProperty));
            return *m_charCache.insert(index, charWords(text));
        }
        return *m_charCache.insert(index, charWords(f));
    }

    // The kept fields of the format at `index`, which went through
    // charFormatWords (all of them do, before the body is written).
    QByteArrayList fieldsOf(int index, const QTextCharFormat &f) const
    {
        return index >= 0 && size_t(index) < m_inField.size() && m_inField[size_t(index)] ? fieldChain(f) : QByteArrayList();
    }

    QByteArray charWords(const QTextCharFormat &f) { return rtf::charWords(f, *this, m_styleGives.any); }

    // What the character properties' rows ask of the writer (charproperties.h).
    bool hasCharStyle(int number) const override { return m_charStyles.contains(number); }
    int defaultHalfPoints() const override { return m_defaultHalfPoints; }
    unsigned styleGives(int row) const override { return m_styleGives.chars[row]; }
    void fontWords(const QTextCharFormat &f, QByteArray &w) override { m_fonts.runWords(f, w); }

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
        return groupForTables(
            group,
            [this](int param) {
                const auto it = m_keptFonts.constFind(param);
                return it != m_keptFonts.constEnd() ? fontIndex(*it) : -1;
            },
            [this](QRgb rgb) { return colorIndex(QColor::fromRgb(rgb)); });
    }

    // ---- the style sheet

    // What the styles of the sheet give, any of them: where a text or a
    // paragraph has not that, it says so.
    struct StyleGives {
        bool any = false;
        std::vector<unsigned> chars = std::vector<unsigned>(CharPropertyCount);   // per row of CharProperties
        std::vector<unsigned> para = std::vector<unsigned>(ParaPropertyCount);   // per row of ParaProperties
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
        // What \\plain gives a run of each style of its kept words (its
        // bases' format: keptWordsTakenBack).
        QHash<int, unsigned> paraKept, charKept;
        for (const KeptStyle &k : styles)
            (k.character ? charKept : paraKept).insert(k.number, keptWordsIn(k.chars));
        for (const KeptStyle &k : styles) {
            if (k.basedOn >= 0)
                (k.character ? m_charKeptBase : m_paraKeptBase).insert(k.number, (k.character ? charKept : paraKept).value(k.basedOn));
        }
        for (const KeptStyle &k : styles) {
            (k.character ? m_charStyles : m_paraStyles).insert(k.number);
            for (int i = 0; i < CharPropertyCount; ++i) {
                if (CharProperties[i].given)
                    g.chars[i] |= CharProperties[i].given(k);
            }
            for (int i = 0; i < ParaPropertyCount; ++i) {
                if (ParaProperties[i].given)
                    g.para[i] |= ParaProperties[i].given(k.block);
            }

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
            m_styleSheet += kept(k.words);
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
        return *m_blockCache.insert(index, paraWords(paraBlock(f, block), *this, m_styleGives.any));
    }

    ParaBlock paraBlock(const QTextBlockFormat &f, const QTextBlock &block) const
    {
        if (!block.textList())
            return {f, false, false, f.leftMargin(), f.textIndent()};
        return {f, true, levelsIndents(block), itemLeft(block), itemFirst(block)};
    }

    // What the paragraph properties' rows ask of the writer (paraproperties.h).
    bool hasParaStyle(int number) const override { return m_paraStyles.contains(number); }
    unsigned paraStyleGives(int row) const override { return m_styleGives.para[row]; }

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
        return isNumberedItem(b) && b.blockFormat().boolProperty(ListLevelIndentsProperty)
            && m_lists.hasLevelIndents(b.textList(), twips(itemLeft(b)), twips(itemFirst(b)));
    }

    // ---- structure

    // Writes the blocks and tables of one frame (the root, a cell, or a plain
    // frame whose content is written as ordinary paragraphs). `depth` is the
    // table nesting (0 outside tables). The last block of the frame ends with
    // \par only where `parAfterLast` says so; otherwise the caller ends it
    // (with \cell or \nestcell, or not at all at the end of the document).
    void frameItems(QTextFrame::iterator it, int depth, int widthTwips, bool parAfterLast)
    {
        itemsBefore(it, std::numeric_limits<int>::max(), depth, widthTwips, parAfterLast);
    }

    // Where an item of a frame starts: a block, or the first position of a
    // frame in it.
    static int itemStart(const QTextFrame::iterator &it)
    {
        const QTextFrame *frame = it.currentFrame();
        return frame ? frame->firstPosition() : it.currentBlock().position();
    }

    // frameItems() of the items of `it` that start before position `end`,
    // leaving `it` at the first that does not: one iterator over a table
    // walks its cells one after the other.
    void itemsBefore(QTextFrame::iterator &it, int end, int depth, int widthTwips, bool parAfterLast)
    {
        const bool bounded = end != std::numeric_limits<int>::max();
        auto over = [&](const QTextFrame::iterator &at) { return at.atEnd() || (bounded && itemStart(at) >= end); };
        ++m_frameLevel;
        bool first = true;
        while (!over(it)) {
            QTextFrame::iterator next = it;
            ++next;
            const bool isLast = over(next);
            if (QTextFrame *child = it.currentFrame()) {
                QTextTable *t = qobject_cast<QTextTable *>(child);
                if (!t || !inOpenTextBox(t))
                    closeTextBox();
                if (t)
                    table(t, depth + 1, widthTwips);
                else
                    frameItems(child->begin(), depth, widthTwips, parAfterLast || !isLast);
            } else if (first && isTableLead(it.currentBlock(), next)) {
                // Qt's block in front of the table, no paragraph of the file's.
            } else {
                const QTextBlock block = it.currentBlock();
                // A text box's paragraphs each end with \par inside its shape.
                const bool inTextBox = m_hasTextBoxes && textBox(block);
                const bool boxPar = inTextBox && m_frameLevel == m_textBoxLevel;   // (a cell's last ends with \cell)
                const bool par = (!isLast || parAfterLast || boxPar) && !(m_hasTextBoxes && anchorsTextBox(block, next));
                paragraph(block, depth, par);
                if (par) {
                    lineBreakIfLong();
                    word("\\par");
                    closeMarkLink();
                }
                if (inTextBox)
                    m_textBoxText += block.text() + QLatin1Char('\n');
            }
            it = next;
            first = false;
        }
        // A text box around a table goes on after the table's cells.
        if (m_hasTextBoxes && m_frameLevel <= m_textBoxLevel)
            closeTextBox();
        --m_frameLevel;
    }

    // Whether the table `t` is inside the text box open (its first cell's
    // first paragraph is the text box's): the shape holds it.
    bool inOpenTextBox(QTextTable *t) const
    {
        if (m_textBoxId == 0 || t->rows() <= 0 || t->columns() <= 0)
            return false;
        const QVariantList shape = t->cellAt(0, 0).firstCursorPosition().block().blockFormat().property(ShapeTextProperty).toList();
        return shape.size() == 4 && shape[0].toInt() == m_textBoxId;
    }

    // ---- text boxes

    // A shape goes in a group of its own, as Word writes it: LibreOffice
    // reads a positioned paragraph that anchors a bare {\shp} as no frame.
    static QByteArray inGroup(const QByteArray &shape) { return shape.isEmpty() ? shape : '{' + shape + '}'; }

    // Where `block` is a paragraph of a text box (ShapeTextProperty): the
    // shape opens before it, unless it is open (the paragraph before was
    // the text box's); the one open closes first where it is another's. A
    // text box whose shape was written already (its paragraphs parted by a
    // table or pasted apart) has its later paragraphs as the document's.
    bool textBox(const QTextBlock &block)
    {
        const QVariantList shape = block.blockFormat().property(ShapeTextProperty).toList();
        const int id = shape.size() == 4 ? shape[0].toInt() : 0;
        if (id != 0 && id == m_textBoxId)
            return true;
        closeTextBox();
        if (id == 0 || m_textBoxesWritten.contains(id))
            return false;
        m_textBoxesWritten.insert(id);
        m_textBoxId = id;
        m_textBoxLevel = m_frameLevel;
        m_textBox = shape;
        m_textBoxText.clear();
        lineBreakIfLong();
        m_text.newline();
        m_body += '{';   // see inGroup
        m_body += kept(shape[1].toByteArray());
        m_text.needDelimiter();
        return true;
    }

    // Whether `block` is the part of a paragraph before a text box anchored
    // in it, and the text box (not written yet) follows.
    bool anchorsTextBox(const QTextBlock &block, const QTextFrame::iterator &next) const
    {
        if (next.atEnd() || next.currentFrame() || !block.blockFormat().boolProperty(ShapeAnchorProperty))
            return false;
        const QVariantList shape = next.currentBlock().blockFormat().property(ShapeTextProperty).toList();
        return shape.size() == 4 && shape[0].toInt() != m_textBoxId && !m_textBoxesWritten.contains(shape[0].toInt());
    }

    // The text box open ends: the rest of its shape, without the shape's
    // result where the text is no longer the text read.
    void closeTextBox()
    {
        if (m_textBoxId == 0)
            return;
        m_textBoxText.chop(1);
        const QByteArray tail = m_textBox[2].toByteArray();
        m_body += kept(m_textBoxText == m_textBox[3].toString() ? tail : withoutResult(tail));
        m_body += '}';
        m_text.noDelimiter();
        m_text.newline();
        m_textBoxId = 0;
        m_textBox.clear();
        m_textBoxText.clear();
    }

    // An empty block the reader found in front of a table that starts the
    // document or a cell, still empty and still there.
    static bool isTableLead(const QTextBlock &block, const QTextFrame::iterator &next)
    {
        return block.length() == 1 && block.blockFormat().boolProperty(TableLeadBlockProperty) && !next.atEnd()
            && qobject_cast<QTextTable *>(next.currentFrame());
    }

    // Where a section begins (at `block`, the first of a paragraph or of a
    // table outside tables, or a paragraph in a cell): the break and the
    // section's own headers.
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
        // A field that does not go on into this paragraph ends in front of
        // it, so that its group's end takes back no paragraph words of it.
        if (!m_fields.isEmpty())
            fields(fieldsAtStart(block), false);
        // A table's first paragraph has its section's break in front of the
        // table (table()); a later paragraph of a cell, where it begins one.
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
        m_fieldsAtParagraph = m_fields.size();
        m_paragraphWords = tableWords;
        if (QTextList *list = block.textList()) {
            const QByteArray listWords =
                "\\ls" + QByteArray::number(m_lists.index(list)) + "\\ilvl" + QByteArray::number(ListTableWriter::level(list));
            m_paragraphWords += listWords;
            lineBreakIfLong();
            m_body += listWords;
            listText(block, list, tableWords);
        }
        m_keptBase = keptBase(block.blockFormat());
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
            const ListLevelDef def = ListTableWriter::qtLevel(list->format(), 0);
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
            // A field or a link begins in the run's format, so that its
            // group has it where its result is empty.
            const QByteArrayList chain = fieldsOf(frag.charFormatIndex(), f);
            const QString fragHref = chain.isEmpty() ? linkOf(f) : QString();
            // A mark (bookmarks.h) is in the format of the text before it
            // where that writes the same words: no format change for it, nor
            // for text typed after it (Qt gives that the mark's format,
            // MarkRtfProperty and all, but for the object type), nor for the
            // text after a mark that changed the format.
            const bool mark = f.hasProperty(MarkRtfProperty);
            enterFields(chain, fragHref, true, frag.charFormatIndex(), f,
                        mark || (m_lastCharFormat >= 0 && m_lastCharFormat == m_markFormat));
            if (mark && m_lastCharFormat == frag.charFormatIndex())
                m_markFormat = m_lastCharFormat;
            if (f.objectType() == NoteObject || f.objectType() == ShapeObject || f.objectType() == MarkObject)
                notes(f, frag.length());
            else if (f.objectType() == HiddenObject)
                hidden(f, frag.length());
            else if (f.objectType() == PageNumberObject)
                pageNumbers(frag.length());
            else if (f.hasProperty(SymbolFieldProperty))
                symbolFields(f, frag.text());
            else if (f.isImageFormat() && m_textBoxesWritten.contains(f.intProperty(PictureTextBoxProperty)))
                ;   // the picture of a text box's shape, written with the shape
            else if (f.isImageFormat())
                pictures(f.toImageFormat(), frag.length());
            else if (f.objectType() == FieldMarkObject)
                ;   // an empty field result
            else if (!chain.isEmpty() && f.hasProperty(FieldShownProperty) && frag.text() == f.stringProperty(FieldShownProperty))
                ;   // what a form field shows of its empty result
            else if (f.hasProperty(MathShownProperty) && frag.text() == f.stringProperty(MathShownProperty))
                ;   // what a math zone shows, which its kept group holds
            else if (f.hasProperty(SymbolTextProperty))
                symbolRun(f, frag.text());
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
        // The mark of a paragraph no \par ends is the format where its frame
        // ends: the fields it is not in end before it, none begins for it.
        const QByteArrayList chain = fieldsOf(block.charFormatIndex(), mark);
        const QString markHref = par && chain.isEmpty() ? linkOf(mark) : QString();
        enterFields(chain, markHref, par, block.charFormatIndex(), mark, true);
        // Fields its words were written in that end after its text took
        // them back with their groups: its own again, in effect where it ends.
        if (!par && m_fields.size() < m_fieldsAtParagraph) {
            m_body += "\\pard" + blockFormatWords(block.blockFormatIndex(), block.blockFormat(), block) + m_paragraphWords;
            m_text.needDelimiter();
        }
        m_markInLink = !m_href.isEmpty();
        m_href.clear();
    }

    // The text from here on is in the fields `chain` (kept ones, FieldProperty)
    // or the link `href`, and in format `index`: the fields and the link it
    // is not in end, its format follows, and where `open` says so the fields
    // and the link it is in begin. For a paragraph mark (`mark`), a format
    // whose words are the last one's leaves those to hold (a script they
    // share ends after the \par).
    void enterFields(const QByteArrayList &chain, const QString &href, bool open, int index, const QTextCharFormat &f,
                     bool mark)
    {
        if (!m_href.isEmpty() && (chain != m_fields || href != m_href)) {
            closeLink();
            m_href.clear();
        }
        fields(chain, false);
        if (index != m_lastCharFormat && !(mark && sameWords(index, f)))
            formatChange(index, f);
        if (!open)
            return;
        fields(chain, true);
        if (href != m_href) {
            m_href = href;
            if (!href.isEmpty())
                openLink(href);
        }
    }

    // What \\plain gives the runs of a paragraph of its kept words: its
    // style's bases' (a paragraph that names none, or one the sheet has
    // not, is in style 0, as \\pard puts it).
    unsigned keptBase(const QTextBlockFormat &f) const
    {
        const int style = f.intProperty(ParagraphStyleProperty);
        return m_paraKeptBase.value(f.hasProperty(ParagraphStyleProperty) && m_paraStyles.contains(style) ? style : 0);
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
        if (m_styleGives.any) {
            const int cs = f.intProperty(CharStyleProperty);
            m_body += keptWordsTakenBack(f, m_keptBase | (f.hasProperty(CharStyleProperty) ? m_charKeptBase.value(cs) : 0));
        }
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
        // In the quoted target a backslash and a quote are escaped, as Word
        // writes them (fields.h).
        QString target = href;
        target.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        target.replace(QLatin1Char('"'), QLatin1String("\\\""));
        TextEncoder::appendPlain(m_body, target);
        m_body += "\"}}{\\fldrslt{";
        m_text.noDelimiter();
    }

    // The kept fields the text from here on is a result of (FieldProperty):
    // the open ones it is not in end, and where `open` says so the others
    // begin, their instructions as read.
    void fields(const QByteArrayList &chain, bool open)
    {
        qsizetype same = 0;
        while (same < m_fields.size() && same < chain.size() && m_fields.at(same) == chain.at(same))
            ++same;
        // In a cell, the fields that hold the whole table stay open.
        const qsizetype keep = qMax(same, qMin(m_fieldFloor, m_fields.size()));
        if (keep == m_fields.size() && (!open || same == chain.size()))
            return;
        const bool closes = m_fields.size() > keep;
        if (closes)
            endScript();
        while (m_fields.size() > keep) {
            m_body += "}}}";
            m_fields.removeLast();
        }
        for (qsizetype i = same; open && i < chain.size(); ++i) {
            lineBreakIfLong();
            m_body += kept(fieldOpening(chain.at(i)));
            m_body += "{\\fldrslt{";   // the result in a group of its own, as for a link
            m_fields.append(chain.at(i));
            m_text.noDelimiter();   // a line break before the next field is no space in this one's result
        }
        m_text.noDelimiter();
        if (closes)
            m_lastCharFormat = -1;   // the groups' formats ended with them
    }

    // The kept fields the text of `block` starts in: its first run's, or its mark's.
    QByteArrayList fieldsAtStart(const QTextBlock &block) const
    {
        const QTextBlock::iterator first = block.begin();
        const QTextFragment frag = !first.atEnd() ? first.fragment() : QTextFragment();
        return frag.isValid() ? fieldsOf(frag.charFormatIndex(), frag.charFormat())
                              : fieldsOf(block.charFormatIndex(), block.charFormat());
    }

    void keptFields(const QTextCharFormat &f)
    {
        if (f.hasProperty(FieldProperty))
            for (const QByteArray &entry : fieldChain(f))
                kept(fieldOpening(entry));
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
        // A field around the table holds it whole; those of a cell end in it.
        if (!m_fields.isEmpty()) {
            // Those the table starts and ends in.
            QByteArrayList around = fieldsAtStart(t->cellAt(0, 0).firstCursorPosition().block());
            const QTextBlock last = t->cellAt(rows - 1, columns - 1).lastCursorPosition().block();
            const QByteArrayList atEnd = fieldsOf(last.charFormatIndex(), last.charFormat());
            qsizetype same = 0;
            while (same < around.size() && same < atEnd.size() && around.at(same) == atEnd.at(same))
                ++same;
            around.resize(same);
            fields(around, false);
        }
        const qsizetype outerFloor = m_fieldFloor;
        m_fieldFloor = m_fields.size();
        const QVector<int> edges = tableColumnEdges(t, widthTwips);
        const ColorIndex color = [this](const QColor &c) { return colorIndex(c); };
        if (depth == 1)
            sectionBreak(t->cellAt(0, 0).firstCursorPosition().block());
        // The cells' items, walked by one iterator over the table: Qt keeps a
        // table's cells in the document row by row, each where it starts
        // (QTextTableCell::begin() would search the table's cells for every
        // cell). `starts` holds where each cell begins, in that order.
        QVector<int> starts;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                if (const QTextTableCell cell = t->cellAt(r, c);
                    (c == 0 || t->cellAt(r, c - 1) != cell) && (r == 0 || t->cellAt(r - 1, c) != cell))
                    starts.append(cell.firstPosition());
        QTextFrame::iterator items = t->begin();
        qsizetype nextCell = 0;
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
                if (written.column == c && written.firstRow) {
                    const int spanWidth = edges[qMin(columns, c + written.columnSpan)] - edges[c];
                    ++nextCell;
                    const int end = nextCell < starts.size() ? starts[nextCell] : std::numeric_limits<int>::max();
                    itemsBefore(items, end, depth, qMax(cellWidth, spanWidth), false);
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
                // A field the cell's last mark is in holds the cell's end, as read.
                word(depth == 1 ? "\\cell" : "\\nestcell");
                fields({}, false);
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
        m_fieldFloor = outerFloor;
    }

    // A note goes back as it came, where its reference was; a shape the
    // document showed nothing of, where it was anchored.
    void notes(const QTextCharFormat &f, int count)
    {
        const QByteArray rtf = f.objectType() == NoteObject ? kept(f.property(NoteRtfProperty).toByteArray())
            : f.objectType() == MarkObject                  ? kept(f.property(MarkRtfProperty).toByteArray())
                                                            : inGroup(kept(f.property(ShapeRtfProperty).toByteArray()));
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
    // A symbol font's run: what the font draws goes back as its codes; a
    // character it does not draw but that would read back as a code of the
    // font (typed or pasted into the run: a letter, a digit) goes in the
    // document's font, in a group of its own, to read back as itself; the
    // rest (a tab, characters past the codes) as it is.
    void symbolRun(const QTextCharFormat &f, const QString &text)
    {
        const QString font = f.stringProperty(SymbolFontProperty);
        const bool privateUse = f.intProperty(SymbolTextProperty) == 2;
        QString drawn, other;
        auto flush = [&] {
            if (!drawn.isEmpty())
                m_text.appendCodes(toSymbolFont(drawn, font, privateUse));
            drawn.clear();
            if (other.isEmpty())
                return;
            m_body += "{\\f" + QByteArray::number(fontIndex(m_defaultFamily));
            m_text.needDelimiter();
            m_text.append(other);
            m_body += '}';
            m_text.noDelimiter();
            other.clear();
        };
        for (const char32_t c : text.toUcs4()) {
            const bool code = (c >= 0x20 && c <= 0xff) || (c >= 0xf020 && c <= 0xf0ff);
            const bool draws = !code || symbolFontDraws(font, c);
            if (draws ? !other.isEmpty() : !drawn.isEmpty())
                flush();
            (draws ? drawn : other) += QString::fromUcs4(&c, 1);
        }
        flush();
    }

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
            } else if (!shape.isEmpty()) {
                m_body += inGroup(shape);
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
    FontTableWriter m_fonts;
    QHash<int, QString> m_keptFonts;  // the fonts kept groups name, by their parameter there
    bool m_keptFontsKnown = false;
    QByteArray m_styleSheet;          // {\\stylesheet ...}, empty where the document had none
    QSet<int> m_paraStyles, m_charStyles;   // the styles it defines
    // The kept words the bases of each style give (bits of keptWordsIn), and
    // those of the paragraph being written.
    QHash<int, unsigned> m_paraKeptBase, m_charKeptBase;
    unsigned m_keptBase = 0;
    StyleGives m_styleGives;
    QVector<QRgb> m_colors;
    QHash<QRgb, int> m_colorIndex;
    QSet<int> m_blockColorsSeen;   // block formats whose colours are in the table
    ListTableWriter m_lists{m_fonts, [this](const QColor &c) { return colorIndex(c); },
                            [this](QByteArrayView group) { return kept(group); }};
    ListNumbering m_numbering{&m_doc};
    QHash<int, QByteArray> m_charCache;
    QHash<int, QByteArray> m_blockCache;
    QHash<QString, QByteArray> m_pictures;
    int m_lastCharFormat = -1;
    int m_markFormat = -1;       // the last format written that is a mark's (bookmarks.h)
    QByteArray m_paragraphWords;   // \intbl, \itap, \ls, \ilvl of the paragraph being written
    bool m_rowHasNested = false;   // the top-level row being written holds a nested table
    int m_section = 0;             // the section of the last paragraph written outside tables
    bool m_script = false;   // the run just written is super- or subscript
    QString m_href;   // the link the paragraph's last run is in
    bool m_markInLink = false;   // the link stays open over the \par just written
    QByteArrayList m_fields;     // the kept fields open, outermost first (FieldProperty)
    std::vector<bool> m_inField; // by character format index: a kept field's result
    qsizetype m_fieldFloor = 0;  // in a cell: the fields open around its table, which stay open
    // The text box being written: its shape's number, the shape as kept
    // (ShapeTextProperty) and the text of its paragraphs so far; the shapes
    // written.
    bool m_hasTextBoxes = false;   // some paragraph is a text box's
    int m_textBoxId = 0;
    QVariantList m_textBox;
    QString m_textBoxText;
    qsizetype m_fieldsAtParagraph = 0;   // the fields open where the paragraph's words were written
    QSet<int> m_textBoxesWritten;
    int m_frameLevel = 0;            // frameItems() calls in progress (the document's, a cell's ...)
    int m_textBoxLevel = 0;          // where the text box open was opened
};

} // namespace

QByteArray write(const QTextDocument &doc)
{
    return Writer(doc).run();
}

} // namespace rtf
