// A canonical text dump of a QTextDocument: the groups kept as the file had
// them, frames, tables and their cells with their look, blocks with their
// paragraph format, list and mark, and runs with the character format
// properties the RTF engine reads and writes. Two documents that hold
// the same text and formats give the same dump, however their fragments
// happen to be split, so tests compare dumps rather than HTML.
#pragma once

#include "rtf/keptstyles.h"
#include "rtf/listlabels.h"
#include "rtf/paraborders.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QUrl>
#include <QString>
#include <QTextBlock>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include "rtf/fields.h"
#include "rtf/rtf.h"

namespace docdump {

// Properties the reader sets that the dump leaves out for now, each with the
// reason; set one to false to have every test that compares dumps check it.
struct Unchecked {
    // The table's border, the space between its cells and whether cells that
    // touch share their borders are checked (with padding, left edge,
    // alignment and header rows).
    static constexpr bool tableLook = false;
    // The border each side of a cell shows (its own, else the table's), with
    // its colour or none. Kept through a save: checked.
    static constexpr bool cellBorders = false;
    // Column widths, where the document gives them: a column of no width
    // constraint, or one the file left automatic, shows as "auto" (its
    // width is where it happens to be laid out, which a save writes down).
    // Kept through a save: checked.
    static constexpr bool tableWidths = false;
    // The format of a paragraph's mark (an empty paragraph's font and size set
    // its height; a cell's first paragraph shows the cell's format there too).
    // Kept through a save: checked.
    static constexpr bool paragraphMarks = false;
};

namespace detail {

inline QString num(qreal v)
{
    // Two decimals absorb the rounding of a unit conversion done exactly once.
    return QString::number(qRound64(v * 100) / 100.0, 'g', 12);
}

inline QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7f || u == 0x2028 || u == 0x2029 || u == 0xfffc || u == '\\')
            out += u == '\\' ? QStringLiteral("\\\\") : QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

inline QString color(const QBrush &brush)
{
    if (brush.style() == Qt::NoBrush)
        return QStringLiteral("auto");
    return brush.color().name(QColor::HexRgb);
}

inline QString family(const QTextCharFormat &f, const QTextDocument &doc)
{
    const QVariant families = f.property(QTextFormat::FontFamilies);
    if (families.isValid()) {
        const QStringList list = families.toStringList();
        if (!list.isEmpty() && !list.first().isEmpty())
            return list.join(QLatin1Char('+'));   // a second family: the double-byte text's
    }
    if (!f.stringProperty(QTextFormat::FontFamily).isEmpty())
        return f.stringProperty(QTextFormat::FontFamily);
    return doc.defaultFont().family();
}

inline QString charFormat(const QTextCharFormat &f, const QTextDocument &doc)
{
    QStringList p;
    if (f.hasProperty(rtf::CharStyleProperty))
        p << QStringLiteral("cs=%1").arg(f.intProperty(rtf::CharStyleProperty));
    p << QStringLiteral("font=") + family(f, doc);
    const qreal size = f.fontPointSize() > 0 ? f.fontPointSize() : doc.defaultFont().pointSizeF();
    p << QStringLiteral("size=") + num(size);
    if (f.fontWeight() >= QFont::DemiBold)
        p << QStringLiteral("bold");
    if (f.fontItalic())
        p << QStringLiteral("italic");
    int underline = f.underlineStyle();
    if (underline == QTextCharFormat::NoUnderline && f.boolProperty(QTextFormat::FontUnderline))
        underline = QTextCharFormat::SingleUnderline;
    if (underline != QTextCharFormat::NoUnderline)
        p << QStringLiteral("underline=%1").arg(underline);
    if (underline != QTextCharFormat::NoUnderline && f.intProperty(rtf::UnderlineKindProperty))
        p << QStringLiteral("underline-kind=%1").arg(f.intProperty(rtf::UnderlineKindProperty));
    if (f.underlineColor().isValid())
        p << QStringLiteral("underline-color=%1").arg(f.underlineColor().name());
    if (f.fontStrikeOut())
        p << (f.boolProperty(rtf::DoubleStrikeProperty) ? QStringLiteral("strike=double") : QStringLiteral("strike"));
    p << QStringLiteral("fg=") + color(f.foreground());
    p << QStringLiteral("bg=") + color(f.background());
    if (f.verticalAlignment() != QTextCharFormat::AlignNormal)
        p << QStringLiteral("valign=%1").arg(int(f.verticalAlignment()));
    if (f.hasProperty(QTextFormat::FontCapitalization) && f.fontCapitalization() != QFont::MixedCase)
        p << QStringLiteral("caps=%1").arg(int(f.fontCapitalization()));
    if (f.baselineOffset() != 0)
        p << QStringLiteral("up=") + num(f.baselineOffset());
    if (f.fontLetterSpacingType() == QFont::AbsoluteSpacing && f.fontLetterSpacing() != 0)
        p << QStringLiteral("spacing=") + num(f.fontLetterSpacing());
    if (f.hasProperty(QTextFormat::FontStretch) && f.fontStretch() != 100)
        p << QStringLiteral("stretch=%1").arg(f.fontStretch());
    if (f.hasProperty(rtf::CharKeptWordsProperty))
        p << QStringLiteral("kept-words=") + f.stringProperty(rtf::CharKeptWordsProperty);
    if (f.isAnchor() || !f.anchorHref().isEmpty())
        p << QStringLiteral("href=") + f.anchorHref();
    if (f.objectType() == rtf::NoteObject)
        p << QStringLiteral("note=") + QString::fromLatin1(f.property(rtf::NoteRtfProperty).toByteArray())
                 + QStringLiteral(" text=") + f.stringProperty(rtf::NoteTextProperty);
    if (f.objectType() == rtf::HiddenObject)
        p << QStringLiteral("hidden=") + f.stringProperty(rtf::HiddenTextProperty);
    if (f.objectType() == rtf::PageNumberObject)
        p << QStringLiteral("page-number");
    if (f.hasProperty(rtf::SymbolFieldProperty))
        p << QStringLiteral("symbol-field=") + f.stringProperty(rtf::SymbolFieldProperty)
                 + (f.hasProperty(rtf::SymbolFieldTextSizeProperty)
                        ? QStringLiteral(" text-size=") + num(f.doubleProperty(rtf::SymbolFieldTextSizeProperty))
                        : QString());
    // A link field whose instruction is the one our writer gives a link (its
    // backslashes and quotes escaped for the field, then as RTF) is that
    // link (href= above): a link made in the editor reads back so.
    const QByteArrayList fields = f.property(rtf::FieldProperty).value<QByteArrayList>();
    if (!fields.isEmpty()
        && !(fields.size() == 1 && f.isAnchor()
             && rtf::fieldOpening(fields.first())
                    == "{\\field{\\*\\fldinst{HYPERLINK \""
                        + f.anchorHref().toUtf8().replace('\\', "\\\\").replace('"', "\\\"")
                              .replace('\\', "\\\\").replace('{', "\\{").replace('}', "\\}") + "\"}}"))
    {
        // The instructions, not the ids: a read numbers every field it meets,
        // shown or not (testutil::fieldRuns shows the ids).
        QStringList openings;
        for (const QByteArray &entry : fields)
            openings << QString::fromLatin1(rtf::fieldOpening(entry).toByteArray());
        p << QStringLiteral("fields=") + openings.join(QStringLiteral(" > "));
    }
    if (f.objectType() == rtf::MarkObject)
        p << QStringLiteral("mark=") + QString::fromLatin1(f.property(rtf::MarkRtfProperty).toByteArray());
    if (f.objectType() == rtf::FieldMarkObject)
        p << QStringLiteral("empty-result");
    if (f.hasProperty(rtf::FieldShownProperty))
        p << QStringLiteral("form-shows=") + f.stringProperty(rtf::FieldShownProperty);
    if (f.isImageFormat()) {
        // The resource name is the reader's own choice; the picture is what counts.
        const QTextImageFormat img = f.toImageFormat();
        const QImage pixels = doc.resource(QTextDocument::ImageResource, QUrl(img.name())).value<QImage>();
        // Sizes scaled by the file come to any fraction of a point; RTF keeps them in twips.
        p << QStringLiteral("image=%1x%2tw pixels=%3x%4")
                 .arg(qRound64(img.width() * rtf::TwipsPerUnit)).arg(qRound64(img.height() * rtf::TwipsPerUnit))
                 .arg(pixels.width()).arg(pixels.height());
        const QSize scale = img.property(rtf::PictureScaleProperty).toSize();
        if (!scale.isEmpty())
            p << QStringLiteral("scale=%1x%2").arg(scale.width()).arg(scale.height());
        const QByteArray shape = img.property(rtf::PictureShapeProperty).toByteArray();
        if (!shape.isEmpty())
            p << QStringLiteral("shape=%1bytes:%2").arg(shape.size()).arg(qHash(shape));
        const QByteArray object = img.property(rtf::PictureObjectProperty).toByteArray();
        if (!object.isEmpty())
            p << QStringLiteral("object=%1bytes:%2").arg(object.size()).arg(qHash(object));
        // A picture read keeps its bytes and its kind as the file had them,
        // to be written back, and the destination it came in. (Its words are
        // the file's way of saying its size: the save of a save shows them.)
        if (img.hasProperty(rtf::PictureDataProperty)) {
            const QByteArray kept = img.property(rtf::PictureDataProperty).toByteArray();
            const QSize extent = img.property(rtf::PictureExtentProperty).toSize();
            p << QStringLiteral("kept=%1:%2bytes:%3 extent=%4x%5")
                     .arg(QString::fromLatin1(img.property(rtf::PictureTypeProperty).toByteArray()))
                     .arg(kept.size()).arg(qHash(kept)).arg(extent.width()).arg(extent.height());
        }
        const QByteArray wrap = img.property(rtf::PictureWrapProperty).toByteArray();
        if (!wrap.isEmpty())
            p << QStringLiteral("in=") + QString::fromLatin1(wrap);
        const QByteArray twin = img.property(rtf::PictureTwinProperty).toByteArray();
        if (!twin.isEmpty())
            p << QStringLiteral("twin=%1bytes:%2").arg(twin.size()).arg(qHash(twin));
    }
    return p.join(QLatin1Char(' '));
}

inline QString alignment(Qt::Alignment a)
{
    a &= Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignJustify)
        return QStringLiteral("J");
    if (a & Qt::AlignHCenter)
        return QStringLiteral("C");
    if (a & (Qt::AlignRight | Qt::AlignTrailing))
        return QStringLiteral("R");
    return QStringLiteral("L");
}

struct State {
    const QTextDocument &doc;
    rtf::ListNumbering numbering;
    QString out;
};

// A list item as it shows: its label, where its lines start and where its
// first line (the label) starts relative to that. An item of Qt's own list
// has its text at the list's indent and its label in the room before it, as
// the writer describes it.
inline QString listItem(State &s, const QTextBlock &b, const QTextList *list, qreal *left, qreal *first)
{
    const QTextListFormat lf = list->format();
    QString label;
    int level = 0, follow = rtf::FollowTab;
    if (rtf::isNumberedItem(b)) {
        label = s.numbering.label(b);
        level = lf.intProperty(rtf::ListLevelProperty);
        follow = lf.intProperty(rtf::ListFollowProperty);
        *left = b.blockFormat().leftMargin();
        *first = b.blockFormat().doubleProperty(rtf::ListLabelIndentProperty);
    } else {
        switch (lf.style()) {
        case QTextListFormat::ListDisc: label = QString(QChar(0x2022)); break;
        case QTextListFormat::ListCircle: label = QString(QChar(0x25E6)); break;
        case QTextListFormat::ListSquare: label = QString(QChar(0x25AA)); break;
        default: label = list->itemText(b); break;
        }
        level = qBound(1, lf.indent(), 9) - 1;
        *left = b.blockFormat().leftMargin() + lf.indent() * s.doc.indentWidth();
        *first = -qMin<qreal>(18, *left);
    }
    return QStringLiteral("list level=%1 label=\"%2\" follow=%3%4 label-format: %5")
        .arg(level)
        .arg(escaped(label))
        .arg(follow)
        .arg((lf.boolProperty(rtf::ListUnlistedProperty) ? QStringLiteral(" unlisted") : QString())
             + (lf.intProperty(rtf::ListAlignProperty) ? QStringLiteral(" align=%1").arg(lf.intProperty(rtf::ListAlignProperty)) : QString())
             + (lf.boolProperty(rtf::ListLegalProperty) ? QStringLiteral(" legal") : QString())
             + (lf.intProperty(rtf::ListNoRestartProperty)
                    ? QStringLiteral(" norestart=%1").arg(lf.intProperty(rtf::ListNoRestartProperty))
                    : QString())
             + (lf.hasProperty(rtf::ListPictureProperty)
                    ? QStringLiteral(" picture=%1").arg(qHash(lf.property(rtf::ListPictureProperty).toByteArray()))
                    : QString()))
        .arg(charFormat(rtf::labelCharFormat(b), s.doc));
}

inline void indent(State &s, int depth)
{
    s.out += QString(depth * 2, QLatin1Char(' '));
}

inline void block(State &s, const QTextBlock &b, int depth)
{
    const QTextBlockFormat f = b.blockFormat();
    indent(s, depth);
    QStringList p;
    p << QStringLiteral("block ") + alignment(f.alignment());
    if (f.hasProperty(rtf::ParagraphStyleProperty))
        p << QStringLiteral("style=%1").arg(f.intProperty(rtf::ParagraphStyleProperty));
    qreal left = f.leftMargin(), first = f.textIndent();
    QString item;
    if (const QTextList *list = b.textList())
        item = listItem(s, b, list, &left, &first);
    if (left != 0)
        p << QStringLiteral("li=") + num(left);
    if (f.rightMargin() != 0)
        p << QStringLiteral("ri=") + num(f.rightMargin());
    if (first != 0)
        p << QStringLiteral("fi=") + num(first);
    if (f.topMargin() != 0)
        p << QStringLiteral("sb=") + num(f.topMargin());
    if (f.bottomMargin() != 0)
        p << QStringLiteral("sa=") + num(f.bottomMargin());
    if (f.lineHeightType() != QTextBlockFormat::SingleHeight)
        p << QStringLiteral("line=%1:%2").arg(f.lineHeightType()).arg(num(f.lineHeight()));
    const QList<QTextOption::Tab> tabs = f.tabPositions();
    for (const QTextOption::Tab &t : tabs)
        p << QStringLiteral("tab=%1:%2").arg(int(t.type)).arg(num(t.position));
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        p << QStringLiteral("pagebreak");
    if (f.hasProperty(rtf::ParagraphFlowProperty))
        p << QStringLiteral("flow=%1").arg(f.intProperty(rtf::ParagraphFlowProperty));
    if (f.background().style() != Qt::NoBrush)
        p << QStringLiteral("shade=") + color(f.background());
    if (f.hasProperty(rtf::ParagraphShadingProperty)) {
        const QVariantList v = f.property(rtf::ParagraphShadingProperty).toList();
        QStringList parts;
        for (const QVariant &x : v)
            parts << (x.typeId() == QMetaType::QColor ? (x.value<QColor>().isValid() ? x.value<QColor>().name() : QStringLiteral("auto"))
                                                       : x.toString());
        p << QStringLiteral("shading=") + parts.join(QLatin1Char(':'));
    }
    if (f.hasProperty(rtf::ParagraphBordersProperty)) {
        const rtf::ParagraphBorders borders = rtf::paragraphBorders(f);
        static const char *const names[] = {"top", "left", "bottom", "right"};
        for (int i = 0; i < 4; ++i) {
            const rtf::BorderSide &side = borders.sides[i];
            if (side.present)
                p << QStringLiteral("border-%1=%2:%3:%4:%5")
                         .arg(QLatin1String(names[i])).arg(side.style).arg(num(side.width))
                         .arg(side.color.isValid() ? side.color.name(QColor::HexRgb) : QStringLiteral("auto"))
                         .arg(num(side.space));
        }
    }
    if (f.intProperty(rtf::SectionProperty) > 0)
        p << QStringLiteral("section=") + QString::fromLatin1(f.property(rtf::SectionRtfProperty).toByteArray());
    if (f.hasProperty(rtf::ParagraphFrameProperty))
        p << QStringLiteral("frame=") + QString::fromLatin1(f.property(rtf::ParagraphFrameProperty).toByteArray());
    if (f.hasProperty(rtf::ParagraphKeptWordsProperty))
        p << QStringLiteral("kept-words=") + f.stringProperty(rtf::ParagraphKeptWordsProperty);
    if (const QVariantList shape = f.property(rtf::ShapeTextProperty).toList(); shape.size() == 4)
        p << QStringLiteral("text-box=%1:%2|%3").arg(shape[0].toInt())
                 .arg(QString::fromLatin1(shape[1].toByteArray()), QString::fromLatin1(shape[2].toByteArray()));
    if (!item.isEmpty())
        p << item;
    // The paragraph mark's format: an empty paragraph's font and size set its height.
    if (!Unchecked::paragraphMarks)
        p << QStringLiteral("mark={") + charFormat(b.charFormat(), s.doc) + QLatin1Char('}');
    s.out += p.join(QLatin1Char(' '));
    s.out += QLatin1Char('\n');

    // Runs: adjacent fragments with equal formats are one run.
    QString lastFormat, text;
    auto flush = [&] {
        if (text.isEmpty())
            return;
        indent(s, depth + 1);
        s.out += QStringLiteral("\"%1\" %2\n").arg(escaped(text), lastFormat);
        text.clear();
    };
    for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        if (!frag.isValid() || frag.text().isEmpty())
            continue;
        const QString fmt = charFormat(frag.charFormat(), s.doc);
        if (fmt != lastFormat)
            flush();
        lastFormat = fmt;
        text += frag.text();
    }
    flush();
}

inline void frame(State &s, QTextFrame::iterator it, int depth);

// A cell's look: its alignment, shading, padding and, where checked, the
// border each side shows (its own, else the table's; Qt's default outset
// grey is no look).
inline QString cellLook(const QTextTableFormat &tf, const QTextTableCellFormat &f)
{
    QString out;
    if (f.verticalAlignment() != QTextCharFormat::AlignNormal)
        out += QStringLiteral(" valign=%1").arg(int(f.verticalAlignment()));
    if (f.background().style() != Qt::NoBrush)
        out += QStringLiteral(" shading=") + color(f.background());
    // The row's and the cell's words kept as read, and how the file gave its sides.
    if (f.hasProperty(rtf::TableRowWordsProperty))
        out += QStringLiteral(" row-words=") + QString::fromLatin1(f.property(rtf::TableRowWordsProperty).toByteArray());
    if (f.hasProperty(rtf::TableCellWordsProperty))
        out += QStringLiteral(" cell-words=") + QString::fromLatin1(f.property(rtf::TableCellWordsProperty).toByteArray());
    if (f.hasProperty(rtf::TableCellSidesProperty))
        out += QStringLiteral(" sides=%1").arg(f.intProperty(rtf::TableCellSidesProperty), 0, 16);
    const struct {
        const char *name;
        int padding, width, style, brush;
    } sides[] = {
        {"top", QTextFormat::TableCellTopPadding, QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle,
         QTextFormat::TableCellTopBorderBrush},
        {"left", QTextFormat::TableCellLeftPadding, QTextFormat::TableCellLeftBorder,
         QTextFormat::TableCellLeftBorderStyle, QTextFormat::TableCellLeftBorderBrush},
        {"bottom", QTextFormat::TableCellBottomPadding, QTextFormat::TableCellBottomBorder,
         QTextFormat::TableCellBottomBorderStyle, QTextFormat::TableCellBottomBorderBrush},
        {"right", QTextFormat::TableCellRightPadding, QTextFormat::TableCellRightBorder,
         QTextFormat::TableCellRightBorderStyle, QTextFormat::TableCellRightBorderBrush},
    };
    for (const auto &side : sides) {
        // Above and below the text a cell shows its own padding, else the
        // table's (left and right the table's is \trgaph, written with the row).
        const bool vertical = side.padding == QTextFormat::TableCellTopPadding
            || side.padding == QTextFormat::TableCellBottomPadding;
        if (f.hasProperty(side.padding) || vertical)
            out += QStringLiteral(" pad-%1=").arg(QLatin1String(side.name))
                + num(f.hasProperty(side.padding) ? f.doubleProperty(side.padding) : tf.cellPadding());
        if (Unchecked::cellBorders)
            continue;
        const qreal width = f.hasProperty(side.width) ? f.doubleProperty(side.width) : tf.border();
        int style = f.hasProperty(side.style) ? f.intProperty(side.style) : int(tf.borderStyle());
        if (style == QTextFrameFormat::BorderStyle_Outset && !f.hasProperty(side.style))
            style = QTextFrameFormat::BorderStyle_Solid;
        QBrush brush = f.hasProperty(side.brush) ? f.brushProperty(side.brush) : tf.borderBrush();
        if (brush == QBrush(Qt::darkGray) && !f.hasProperty(side.brush))
            brush = QBrush();
        if (width > 0 && style != QTextFrameFormat::BorderStyle_None)
            out += QStringLiteral(" %1=%2:%3:%4").arg(QLatin1String(side.name), num(width)).arg(style).arg(color(brush));
    }
    return out;
}

inline void table(State &s, QTextTable *t, int depth)
{
    indent(s, depth);
    const QTextTableFormat tf = t->format();
    QStringList p;
    p << QStringLiteral("table %1x%2").arg(t->rows()).arg(t->columns());
    p << QStringLiteral("padding=") + num(tf.cellPadding()) << QStringLiteral("left=") + num(tf.leftMargin())
      << QStringLiteral("align=") + alignment(tf.alignment()) << QStringLiteral("header=%1").arg(tf.headerRowCount());
    if (!Unchecked::tableLook) {
        p << QStringLiteral("border=") + num(tf.border()) << QStringLiteral("spacing=") + num(tf.cellSpacing());
        if (tf.borderCollapse())
            p << QStringLiteral("collapse");
    }
    const QList<QTextLength> constraints = tf.columnWidthConstraints();
    const QList<int> automatic = tf.property(rtf::TableAutoColumnsProperty).value<QList<int>>();
    QStringList widths;
    for (int c = 0; c < t->columns(); ++c) {
        const QTextLength w = c < constraints.size() ? constraints[c] : QTextLength();
        if (w.type() == QTextLength::VariableLength || automatic.contains(c))
            widths << QStringLiteral("auto");
        else
            widths << QStringLiteral("%1:%2").arg(int(w.type())).arg(num(w.rawValue()));
    }
    if (!Unchecked::tableWidths)
        p << QStringLiteral("widths=") + widths.join(QLatin1Char(','));
    if (tf.hasProperty(rtf::TableColumnsReadProperty))
        p << QStringLiteral("columns-read=%1").arg(tf.intProperty(rtf::TableColumnsReadProperty));
    s.out += p.join(QLatin1Char(' ')) + QLatin1Char('\n');
    for (int r = 0; r < t->rows(); ++r) {
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            if (cell.row() != r || cell.column() != c)
                continue;   // covered by a merged cell
            indent(s, depth + 1);
            s.out += QStringLiteral("cell %1,%2 span %3x%4").arg(r).arg(c).arg(cell.rowSpan()).arg(cell.columnSpan());
            s.out += cellLook(tf, cell.format().toTableCellFormat());
            s.out += QLatin1Char('\n');
            frame(s, cell.begin(), depth + 2);
        }
    }
}

inline void frame(State &s, QTextFrame::iterator it, int depth)
{
    for (; !it.atEnd(); ++it) {
        if (QTextFrame *child = it.currentFrame()) {
            if (QTextTable *t = qobject_cast<QTextTable *>(child)) {
                table(s, t, depth);
            } else {
                indent(s, depth);
                s.out += QStringLiteral("frame\n");
                frame(s, child->begin(), depth + 1);
            }
        } else {
            block(s, it.currentBlock(), depth);
        }
    }
}

// What the reader keeps of the document as the file had it, to be written
// back: the page set-up words, the headers and footers, the info and the like.
inline void keptGroups(State &s)
{
    const QTextFrameFormat root = s.doc.rootFrame()->frameFormat();
    QStringList p;
    const QByteArray page = root.property(rtf::PageSetupProperty).toByteArray();
    if (!page.isEmpty())
        p << QStringLiteral("page=") + QString::fromLatin1(page);
    const std::pair<const char *, int> groups[] = {{"headers", rtf::HeaderFooterProperty},
                                                   {"groups", rtf::DocumentGroupsProperty}};
    for (const auto &[name, property] : groups) {
        const QByteArray bytes = root.property(property).toByteArray();
        if (!bytes.isEmpty())
            p << QStringLiteral("%1=%2bytes:%3").arg(QLatin1String(name)).arg(bytes.size()).arg(qHash(bytes));
    }
    if (!p.isEmpty())
        s.out += QStringLiteral("document ") + p.join(QLatin1Char(' ')) + QLatin1Char('\n');
    for (const rtf::KeptStyle &k : rtf::keptStyles(root.property(rtf::StyleSheetProperty))) {
        auto colour = [](const std::optional<QColor> &c) {
            return !c ? QStringLiteral("none") : c->isValid() ? c->name() : QStringLiteral("auto");
        };
        s.out += QStringLiteral("style %1%2 based=%3 next=%4%5 name=%6 words=%7 font=%8 fg=%9 bg=%10")
                     .arg(QLatin1String(k.character ? "cs" : "s")).arg(k.number).arg(k.basedOn).arg(k.next)
                     .arg(QLatin1String(k.additive ? " additive" : ""), k.name, QString::fromLatin1(k.words), k.font,
                          colour(k.foreground), colour(k.background))
            + (k.hidden ? QStringLiteral(" hidden") : QString())
            + QStringLiteral(" chars={") + charFormat(k.chars, s.doc) + QStringLiteral("}\n");
    }
}

} // namespace detail

// The dump, one line per block, run, table, cell or frame, nested by
// indentation, after a line of the document's kept groups where it has any.
inline QString dump(const QTextDocument &doc)
{
    detail::State s{doc, rtf::ListNumbering(&doc), {}};
    detail::keptGroups(s);
    detail::frame(s, doc.rootFrame()->begin(), 0);
    return s.out;
}

// A dump without what only a picture read from RTF has (its bytes and
// kind): for comparing a document built with image resources with the same
// document read back.
inline QString withoutPictureBytes(QString dump)
{
    static const QRegularExpression read(QStringLiteral(" kept=\\S+ extent=\\S+"));
    return dump.remove(read);
}

// Where two dumps part: the first differing line of each with its number, for
// failure messages that show the fault rather than the start of the document.
inline QString firstDifference(const QString &actual, const QString &expected)
{
    const QStringList a = actual.split(QLatin1Char('\n'));
    const QStringList e = expected.split(QLatin1Char('\n'));
    for (int i = 0; i < qMax(a.size(), e.size()); ++i) {
        const QString x = a.value(i, QStringLiteral("<end>")), y = e.value(i, QStringLiteral("<end>"));
        if (x != y)
            return QStringLiteral("line %1:\n  actual:   %2\n  expected: %3").arg(i + 1).arg(x, y);
    }
    return QString();
}

} // namespace docdump
