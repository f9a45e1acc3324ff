// The RTF reader: one pass of the tokenizer over the bytes, an explicit stack
// of group states, and a dispatch of each control word by its kind and by
// what it sets (controlwords.h). The header tables have types of their own;
// everything that goes into the document goes through the builder. Text is
// gathered into the builder's run and inserted once per change of format.
#include "rtf/rtf.h"
#include "rtf/bookmarks.h"
#include "rtf/builder.h"
#include "rtf/charproperties.h"
#include "rtf/codepage.h"
#include "rtf/colortable.h"
#include "rtf/controlwords.h"
#include "rtf/fieldreader.h"
#include "rtf/fields.h"
#include "rtf/fonttable.h"
#include "rtf/groupoverflow.h"
#include "rtf/hiddenrun.h"
#include "rtf/kept.h"
#include "rtf/keptgroups.h"
#include "rtf/keptstyles.h"
#include "rtf/listitems.h"
#include "rtf/listtable.h"
#include "rtf/lookahead.h"
#include "rtf/memoryguard.h"
#include "rtf/picture.h"
#include "rtf/picturetwins.h"
#include "rtf/paraborders.h"
#include "rtf/paraframe.h"
#include "rtf/paraflow.h"
#include "rtf/paraproperties.h"
#include "rtf/props.h"
#include "rtf/qtformats.h"
#include "rtf/keptstyles.h"
#include "rtf/stylecache.h"
#include "rtf/stylesheet.h"
#include "rtf/rows.h"
#include "rtf/shapes.h"
#include "rtf/textinput.h"
#include "rtf/tokenizer.h"

#include <QHash>
#include <QSet>
#include <QTextDocument>

#include <algorithm>
#include <cctype>
#include <new>
#include <optional>
#include <vector>

namespace rtf {
namespace {

// Deeper groups still balance their braces but change nothing.
constexpr int MaxGroupDepth = 300;

// The stops a paragraph has under `base` (those \pard gives) with its own
// added after them, as it reads where its own come after a \pard.
QList<QTextOption::Tab> tabsOver(const QList<QTextOption::Tab> &base, const QList<QTextOption::Tab> &own)
{
    QList<QTextOption::Tab> tabs = base;
    for (const QTextOption::Tab &t : own)
        addTabStop(tabs, t);
    return tabs;
}

struct State {
    Dest dest = Dest::Text;
    Dest outer = Dest::Text;     // for \upr: where its \ud's text goes
    int uc = 1;                  // fallback units after each \u
    const CodePage *page = nullptr;
    unsigned char script = 0;    // the kind of text \af sets the font of: 1 \loch or \hich,
                                 // 2 \dbch, 3 \rtlch, 0 none named
    CharProps chars;
    ParaProps para;
    qsizetype start = 0;         // offset of the group's {
    Kept kept = Kept::None;      // what the group's bytes are kept as
    W keptWord = W::Unknown;     // the destination word that made it kept
    bool nestProps = false;      // inside a \nesttableprops read as text
    bool htmlRtf = false;        // \htmlrtf: RTF of encapsulated HTML that is no part of the HTML
};

class Reader : private TextSink {
public:
    Reader(QByteArrayView bytes, QTextDocument &doc, const ReadOptions &options)
        : m_tok(bytes), m_builder(doc), m_options(options), m_text(*this), m_rows(m_builder, m_colors, bytes),
          m_listItems(m_lists, m_fonts, m_colors), m_twins(bytes), m_input(bytes),
          m_formats(m_fonts, m_colors, m_styles, m_fields, m_defaultFont)
    {
        m_ansiPage = CodePage::forNumber(1252);
        m_stack.reserve(64);
        State root;
        root.dest = Dest::Skip;   // nothing counts before the first {
        root.page = m_ansiPage;
        m_stack.push_back(root);
        m_builder.setRowsAhead([this](int most) { return tableRowsAhead(most); });
    }

    Result run();

private:
    State &top() { return m_stack.back(); }

    // ---- tokens
    void token(const Token &t);
    void finish();
    void open(qsizetype offset);
    void close(qsizetype end = -1);
    void groupEnds(const State &closed, QByteArrayView group, qsizetype end);
    void listPictureEnd(QByteArrayView pict, int uc);
    void destinationEnds(const State &closed, State &outer, QByteArrayView group);
    void keep(const State &closed, QByteArrayView bytes);
    void insertNote(const State &closed, const QByteArray &rtf, QByteArrayView group);
    bool insertShape(const State &closed, const QByteArray &rtf);
    void insertMark(const State &closed, const QByteArray &rtf);
    void mathShown(const State &zone, const QString &text);
    void symbolText(QTextCharFormat &f);
    void keptHere(const State &s, QByteArray rtf);
    void placeKeptHere(const ParaProps &at);
    void htmlRtf(State &s, bool on);
    static QByteArray htmlRtfMark(bool on) { return on ? "\\htmlrtf " : "\\htmlrtf0 "; }
    void keepBodyWord(const Token &t, bool namesFont);
    void word(const Token &t);
    bool opensKeptGroup(State &s, const ControlWord &w, bool star, qsizetype offset);
    void groupWord(State &s, const ControlWord &w, int value);
    void overflowWord(const Token &t);
    void symbol(const Token &t);
    void bytes(const char *p, qsizetype n);
    void hexByte(uchar b, bool bad);
    void unicode(int value);

    // ---- control words, by what they set
    bool contextWord(State &s, const ControlWord &w, int value, bool star);
    bool styleEntryWord(State &s, const ControlWord &w, int value, bool star);
    void styleWord(State &s, const ControlWord &w, int value);
    void applyStyle(State &s, StyleSheet::Kind kind, int number, Group group, bool basesOnly = false);
    void applyParagraphStyle(State &s, int number);
    CharProps styleChars(int paragraphStyle, int characterStyle);
    void restyle(State &s, int paragraphStyle, int characterStyle);
    ParaProps plainPara();
    QList<QTextOption::Tab> styleTabs(int style);
    void stylesCome();
    void styleTabsOnBlocks();
    void destinationWord(State &s, const ControlWord &w);
    void listPictureWord(State &s, const ControlWord &w);
    bool headerWord(State &s, const ControlWord &w, int value);
    void listWord(State &s, const ControlWord &w, int value);
    void pnWord(State &s, const ControlWord &w, int value);
    void pnText(State &s, QChar c);
    const CodePage *pnPage(const State &s);
    void documentWord(State &s, const ControlWord &w, int value);
    void characterWord(State &s, const ControlWord &w, int value);
    void fontWord(State &s, const ControlWord &w, int value);
    void paragraphWord(State &s, const ControlWord &w, int value);
    void breakWord(State &s, const ControlWord &w);

    // ---- text
    bool bodyTextFollows();
    void prepareText(State &s);
    // The one sink of every destination's text (TextInput).
    void text(QStringView text) override;
    void appendChar(QChar c) { m_text.character(c); }
    void singleByte(uchar b);
    void flush();
    void formatChanges();
    void updatePage() { updatePage(top()); }
    void updatePage(State &s);
    void ansiPageChanged();
    const QTextCharFormat &charFormat(const CharProps &p) { return m_formats.chars(p); }

    // ---- structure
    void place(int depth);
    int tableRowsAhead(int most) const;
    Paragraph paragraph(const ParaProps &p, bool last);
    QTextBlockFormat blockFormat(const ParaProps &p, const ListItem *item)
    {
        return m_formats.block(p, item, m_styles.isEmpty() ? 0 : stylesFlow());
    }
    QVariant keptStyleSheet();
    void keptStyleWords(const StyleSheet::Style &style, KeptStyle &k) const;
    QByteArray portable(QByteArrayView group, int font, int uc);
    void finishBlock(bool last = false);
    void startBlock();
    void paragraphEnd();
    void pageBreak();
    void cellEnd(bool nested);
    void rowEnd(bool nested);
    void pictureEnd(const State &s);
    void symbolFieldEnd(const State &field);
    bool fieldInstruction(const State &instruction, const State &field, QByteArrayView group) const;
    void keepField(const State &instruction, State &field, QByteArrayView group);
    void emptyFieldResult(const State &field, const FieldReader::EmptyResult &empty);
    void pageNumber(const State &s);
    QByteArray objectRtf(QByteArrayView head);
    void emptyPictureFrame(const State &shape, QByteArrayView group);
    bool opensItsGroup(const State &s) const;
    void textBoxStarts();
    void textBoxEnds(const State &textBox);
    bool textBoxShape(const State &shape, qsizetype end);
    void pictureShape(const State &shape, QByteArrayView group);
    void endDocument();

    Tokenizer m_tok;
    DocumentBuilder m_builder;
    const ReadOptions &m_options;

    std::vector<State> m_stack;
    GroupOverflow m_overflow;        // groups opened beyond MaxGroupDepth
    bool m_star = false;             // a \* waits for its destination word
    bool m_sawRtf = false;
    bool m_ended = false;            // the document group has closed
    TextInput m_text;                // the decoding of every group's text
    RowReader m_rows;                // the rows' definitions, and the look ahead for them

    // the header
    const CodePage *m_ansiPage;
    int m_defaultFont = -1;          // \deff, -1 where not given: text names no font
    FontTable m_fonts;
    ColorTable m_colors;
    ListTable m_lists;
    ListItems m_listItems;           // the paragraphs' list levels
    StyleSheet m_styles;
    StyleCache m_styleCache;         // what the styles give (\plain, \pard, the flow)

    // destinations being read
    PictureReader m_picture;
    FieldReader m_fields;            // field instructions, links and SYMBOL fields
    ShapeReader m_shapes;            // the shape or object being read
    PictureTwins m_twins;            // a {\*\shppict} picture and its {\nonshppict}
    int m_lastParam = 0;             // the parameter of the word being read
    qsizetype m_wordOffset = 0;      // and where it starts
    bool m_sectionHasParagraph = false;   // a paragraph outside tables has ended since the last \sect
    int m_pageBreaks = 0;            // \page words since the paragraph began
    // kept as RTF
    QByteArrayView m_input;
    int m_ansiNumber = 1252;
    KeptGroups m_kept;               // groups kept as RTF, sections, page set-up
    TextBoxes m_textBoxes;           // the text box being read, and those kept
    qsizetype m_footnoteNumber = -1; // the document's content mark at the body's last \chftn, -1 none
    // Groups kept where they stand (Kept::Here) and \htmlrtf marks that came
    // where the paragraph had nothing yet: they go in before what comes next
    // (text, an object, the paragraph's end), so that none makes a
    // paragraph of its own (between a \cell and the next one's \pard, say).
    std::vector<std::pair<State, QByteArray>> m_keptHere;

    // formats
    HiddenRun m_hidden;              // the hidden run being gathered
    CharProps m_textProps;           // the format of the run being gathered
    QtFormats m_formats;             // the Qt formats of the properties read
    // The paragraph formats of a group that closed after some of the
    // paragraph's text: the paragraph keeps them (as Word and LibreOffice
    // read it), until a paragraph word of its own or its end.
    std::optional<ParaProps> m_heldPara;
    unsigned stylesFlow();
};

// ---------------------------------------------------------------- groups


void Reader::open(qsizetype offset)
{
    m_text.groupBoundary();
    m_star = false;
    if (m_overflow.active() || int(m_stack.size()) >= MaxGroupDepth) {
        m_overflow.open();
        return;
    }
    State s = top();
    if (m_stack.size() == 1 && !m_sawRtf)
        s.dest = Dest::Text;   // the outermost group is the document
    s.start = offset;
    s.kept = Kept::None;
    if (s.dest == Dest::StyleSheet) {
        // A style: its words start from nothing.
        s.dest = Dest::StyleEntry;
        s.chars = CharProps();
        s.para = ParaProps();
        m_styles.beginEntry();
    }
    m_stack.push_back(std::move(s));
}

void Reader::close(qsizetype end)
{
    m_text.groupBoundary();
    m_star = false;
    if (m_overflow.close())
        return;
    if (m_stack.size() <= 1)
        return;
    m_text.cut();
    if (m_stack.size() == 2)
        endDocument();   // the last paragraph takes the formats the document ends with
    const State closed = std::move(m_stack.back());
    m_stack.pop_back();
    // The group's bytes, where it is whole: one cut off by the end of the
    // input is not whole RTF (a kept group of it is dropped).
    const QByteArrayView group = end >= closed.start && end < m_input.size()
        ? m_input.sliced(closed.start, end + 1 - closed.start) : QByteArrayView();
    groupEnds(closed, group, end);
    State &outer = top();
    const bool listPicture = m_lists.isPicture(closed.start) && closed.dest == Dest::Picture;
    if (listPicture)
        listPictureEnd(group, outer.uc);
    if (closed.dest == Dest::Text && outer.dest == Dest::Text && closed.kept == Kept::None
        && !closed.para.samePara(outer.para) && (!m_builder.text().isEmpty() || m_builder.blockHasText()))
        m_heldPara = closed.para;
    if (closed.htmlRtf != outer.htmlRtf && closed.dest == Dest::Text && outer.dest == Dest::Text && m_stack.size() > 1)
        keptHere(outer, htmlRtfMark(outer.htmlRtf));   // the group's end ends its \htmlrtf (or \htmlrtf0)
    if (closed.dest != outer.dest && !listPicture)
        destinationEnds(closed, outer, group);
    else if (closed.dest == Dest::FontTable)
        m_fonts.end(m_ansiPage);   // an entry whose ';' is missing
    if (m_stack.size() == 1)
        top().dest = Dest::Skip;   // the document is over; what follows is noise
}

// What a group's end ends, whatever its destination: a \nesttableprops
// read as text, a picture's twin, a shape, a SYMBOL field, a kept group.
void Reader::groupEnds(const State &closed, QByteArrayView group, qsizetype end)
{
    const int depth = int(m_stack.size());
    if (closed.nestProps && !top().nestProps)
        m_rows.setInNestProps(false);
    if (const std::optional<QByteArray> twin = m_twins.groupClosed(closed.start, end)) {
        flush();   // hidden text after the picture is something after it
        m_builder.setLastImageProperty(PictureTwinProperty, *twin);
    }
    if (m_shapes.shapeEnds(depth))
        flush();   // what of the shape waits to go in (hidden text too) goes in
    const ShapeReader::End shape = m_shapes.groupClosed(depth, end, m_builder.added());
    if (shape == ShapeReader::End::TextEnds)
        textBoxEnds(closed);
    else if (shape == ShapeReader::End::TextBox && top().dest == Dest::Text)
        textBoxShape(closed, end);
    else if (shape == ShapeReader::End::TextBoxPicture && top().dest == Dest::Text) {
        // The picture after the text box is the shape's: written with it.
        if (textBoxShape(closed, end))
            m_builder.setLastImageProperty(PictureTextBoxProperty, m_textBoxes.kept);
    } else if (shape == ShapeReader::End::Unshown) {
        // A shape that showed nothing (its result, if read, none either).
        flush();
        if (top().dest == Dest::Text && m_builder.contentMark() == m_textBoxes.shapeMark && !group.isEmpty()) {
            const QByteArray rtf = portable(group, closed.chars.font < 0 ? m_defaultFont : closed.chars.font, closed.uc);
            if (!holdsBinary(rtf))
                insertShape(closed, rtf);
        }
    } else if (shape != ShapeReader::End::None && closed.dest == Dest::Text && !group.isEmpty()) {
        if (shape == ShapeReader::End::EmptyFrame)
            emptyPictureFrame(closed, group);
        else
            pictureShape(closed, group);
    }
    if (m_fields.symbolFieldEnds(depth) && closed.dest == Dest::Text)
        symbolFieldEnd(closed);
    // A hidden run ends with its group: hidden runs of different formats
    // that happen to read alike (a font the file does not have, say) are
    // written each as a group of its own, and read back as the same runs.
    if (closed.dest == Dest::Text && closed.chars.hidden && !m_hidden.isEmpty())
        flush();
    if (const FieldReader::EmptyResult empty = m_fields.keptFieldEnds(depth); empty.field >= 0 && closed.dest == Dest::Text)
        emptyFieldResult(closed, empty);
    const State &outer = top();
    if (closed.kept != Kept::None && !group.isEmpty())
        keep(closed, portable(group, outer.chars.font < 0 ? m_defaultFont : outer.chars.font, outer.uc));
}

// A picture bullet's picture: kept as the file wrote it, and as the picture it is.
void Reader::listPictureEnd(QByteArrayView pict, int uc)
{
    m_lists.endPicture();
    const PictureReader::Picture read = m_picture.take();
    const QImage image = read.shown ? read.image : QImage();   // none we cannot show
    if (!pict.isEmpty())
        m_lists.addPicture(pict.contains(QByteArrayView("\\bin")) ? QByteArray() : portable(pict, m_defaultFont, uc), image);
}

// A destination ends: what it read goes where it belongs.
void Reader::destinationEnds(const State &closed, State &outer, QByteArrayView group)
{
    switch (closed.dest) {
    case Dest::FontTable:
        updatePage();
        m_styleCache.forgetChars();   // a style's \f may now name a font of another code page
        m_formats.clear();  // and the fonts have their names
        return;
    case Dest::FieldInst: {
        // Only an instruction group of a \field group makes a field: a stray
        // one would make the rest of its group a field's result, and text
        // before the word in its group would be kept twice.
        const bool field = outer.dest == Dest::Text && fieldInstruction(closed, outer, group);
        if (field && m_fields.keeps(true))
            keepField(closed, outer, group);
        if (const int link = m_fields.endInstruction(int(m_stack.size()), field); link >= 0)
            outer.chars.link = link;
        return;
    }
    case Dest::Picture:
        pictureEnd(closed);
        return;
    case Dest::Pn:
        outer.para.pn = closed.para.pn;
        return;
    case Dest::PnTextBefore:
    case Dest::PnTextAfter:
        if (outer.dest == Dest::Pn)   // the text goes to the \pn group's properties
            (closed.dest == Dest::PnTextBefore ? outer.para.pn.before : outer.para.pn.after) =
                closed.dest == Dest::PnTextBefore ? closed.para.pn.before : closed.para.pn.after;
        else   // a \pn group whose text had no group of its own
            outer.para.pn = closed.para.pn;
        return;
    case Dest::NestTableProps:
        m_rows.setInNestProps(false);
        return;
    case Dest::StyleEntry:
        if (outer.dest == Dest::StyleSheet) {
            m_styles.endEntry();
            m_styleCache.forget();
            stylesCome();
        }
        return;
    default:
        return;
    }
}

// A style of the sheet has been read. No paragraph format read so far came
// through a \pard under the sheet as it is now: each gets the tab stops
// \pard now gives, before its own, as a save's \pard gives them back (RTF
// has no word that takes a style's tab stop back). Those a \pard gave
// already stay as they are.
// The tab stops \pard\sN gives under the sheet as it is now.
QList<QTextOption::Tab> Reader::styleTabs(int style)
{
    State s;
    s.para = plainPara();
    applyParagraphStyle(s, style);
    return s.para.tabs;
}

// A style of the sheet has been read. A paragraph format read so far may
// have come through no \pard\sN under the sheet as it is now: each gets the
// tab stops they now give, before its own, as a save's \pard\sN gives them
// back (RTF has no word that takes a style's tab stop back). Where they gave
// them already it stays as it is.
void Reader::stylesCome()
{
    for (State &s : m_stack)
        s.para.tabs = tabsOver(styleTabs(s.para.style), s.para.tabs);
    if (m_heldPara)
        m_heldPara->tabs = tabsOver(styleTabs(m_heldPara->style), m_heldPara->tabs);
}

// The same for every block, at the end: one that ended before the sheet, or
// before a later one, or whose \sN came before its style.
void Reader::styleTabsOnBlocks()
{
    QHash<int, QList<QTextOption::Tab>> given;   // by style
    bool any = false;
    for (const quint64 key : m_styles.order()) {
        const StyleSheet::Style &style = m_styles.style(key);
        if (style.kind != StyleSheet::Kind::Paragraph)
            continue;
        const QList<QTextOption::Tab> tabs = styleTabs(style.number);
        any = any || !tabs.isEmpty();
        given.insert(style.number, tabs);
    }
    if (!any)
        return;
    m_builder.changeBlockFormats([&given](QTextBlockFormat &f) {
        const QList<QTextOption::Tab> own = f.tabPositions();
        const QList<QTextOption::Tab> all = tabsOver(given.value(f.intProperty(ParagraphStyleProperty)), own);
        if (all == own)
            return false;
        f.setTabPositions(all);
        return true;
    });
}

// ---------------------------------------------------------------- run

Result Reader::run()
{
    const qsizetype total = m_tok.size();
    qsizetype nextReport = 1 << 16;
    m_builder.begin();
    for (;;) {
        // A stretch of plain body text goes into the run without tokens.
        if (bodyTextFollows()) {
            prepareText(top());
            m_tok.decodeText(top().page->singles(), m_builder.text(), nextReport);
        }
        const Token t = m_tok.next();
        if (t.kind == Token::End)
            break;
        if (t.offset >= nextReport) {
            nextReport = t.offset + (1 << 16);
            if (m_options.progress && !m_options.progress(t.offset, total, m_options.context)) {
                m_builder.end();
                return {Status::Cancelled, t.offset, QStringLiteral("Loading cancelled")};
            }
        }
        token(t);
    }
    finish();
    if (!m_sawRtf)
        return {Status::Malformed, 0, QStringLiteral("Not an RTF document")};
    return {};
}

// One token, by its kind; past the depth limit a group's words go to
// overflowWord.
void Reader::token(const Token &t)
{
    switch (t.kind) {
    case Token::Open:
        open(t.offset);
        break;
    case Token::Close:
        close(t.offset);
        break;
    case Token::Word:
        if (!m_overflow.active())
            word(t);
        else
            overflowWord(t);
        break;
    case Token::Symbol:
        if (!m_overflow.active()) {
            symbol(t);
        } else if (!m_overflow.skipping()) {
            if (m_overflow.firstInGroup() && t.hex == '*')
                m_overflow.skipGroup();
            else if (t.hex != '*')
                symbol(t);
        }
        break;
    case Token::Hex:
        if (!m_overflow.skipping())
            hexByte(t.hex, t.badHex);
        m_overflow.firstInGroup();
        break;
    case Token::Text:
        if (!m_overflow.skipping())
            bytes(t.data, t.size);
        m_overflow.firstInGroup();
        break;
    case Token::Bin:
        if (m_text.skipUnit())
            ;   // the payload counts as one fallback character
        else if (!m_overflow.skipping() && top().dest == Dest::Picture)
            m_picture.binary(t.data, t.size);
        break;
    case Token::End:
        break;
    }
}

// The input has ended: what is open closes (a truncated file's last picture
// or field counts), and what was kept goes on the document.
void Reader::finish()
{
    m_text.cut();
    // A truncated file: close what is open, so its last picture or field counts.
    m_overflow.reset();
    while (m_stack.size() > 1)
        close();
    endDocument();
    m_builder.keep(FontCharsetsProperty, m_fonts.charsets());
    m_builder.keep(StyleSheetProperty, keptStyleSheet());
    // Paragraphs that ended before the style sheet came, and the blocks Qt
    // makes around tables, are in the default style too, as a save's \pard
    // puts them.
    if (m_styles.has(StyleSheet::Kind::Paragraph, 0))
        m_builder.setBlockPropertyWhereMissing(ParagraphStyleProperty, 0);
    // Those blocks have the flow a save gives them under the styles (what
    // they give taken back, paraflow.h), as the paragraphs read have it.
    if (const int flow = m_styles.isEmpty() ? 0 : flowUnder(0, stylesFlow()))
        m_builder.setBlockPropertyWhereMissing(ParagraphFlowProperty, flow);
    m_kept.store(m_builder, [this](int font) {
        const QString name = m_fonts.name(font);
        return name.isEmpty() ? -1 : m_kept.fontParam(name);
    });
    m_builder.end();
    // After the edit block, which makes the rows still pending.
    if (!m_styles.isEmpty())
        styleTabsOnBlocks();
    // After the edit block: the tables' cells know where they end.
    if (!m_fields.links().isEmpty())
        m_builder.unlinkLastMarks();
}

// ---------------------------------------------------------------- words

// Past the depth limit a group has no state of its own: its text goes on in
// the enclosing one, the words that would change formats are dropped (they
// would outlive the group), and destinations are skipped whole.
void Reader::overflowWord(const Token &t)
{
    if (m_overflow.skipping())
        return;
    const bool fresh = m_overflow.firstInGroup();
    const ControlWord &w = lookup(t);
    if (w.kind == Kind::Symbol || w.group == Group::Break || w.id == W::u) {
        word(t);
        return;
    }
    if (fresh && w.kind == Kind::Destination && w.group == Group::Destination && w.dest() != Dest::Same
        && w.dest() != Dest::Text && w.dest() != Dest::ShapeInst)
        m_overflow.skipGroup();
}

void Reader::word(const Token &t)
{
    m_text.cut();
    State &s = top();
    const ControlWord &w = lookup(t);
    const bool star = m_star;
    m_star = false;
    m_lastParam = t.param;
    m_wordOffset = t.offset;

    if (s.dest != Dest::Skip && m_text.skipUnit())
        return;
    if (opensKeptGroup(s, w, star, t.offset))
        return;
    // A word of a paragraph's that is a setting too (\snaptogridincell,
    // \spltpgpar) is the document's or the section's before their first paragraph.
    const bool setting = w.group == Group::Setting || (isKeptParaWord(w.id) && m_kept.beforeParagraph());
    if ((w.id == W::Unknown || setting) && !star && s.dest == Dest::Text) {
        if (w.id == W::Unknown && QByteArrayView(t.data, t.size) == "htmlrtf")
            htmlRtf(s, !t.hasParam || t.param != 0);
        else
            keepBodyWord(t, w.group == Group::Setting);
        return;
    }
    const int value = w.value(t.hasParam, t.param);
    if (contextWord(s, w, value, star))
        return;
    // \* only says that a reader that does not know the destination skips
    // it: one we know is read (or skipped) as it would be without.
    if (star && w.kind != Kind::Destination) {
        s.dest = Dest::Skip;
        return;
    }
    // \uN and its fallback, in whatever destination: the text path knows
    // where the character goes.
    if (w.id == W::u) {
        unicode(value);
        return;
    }
    if (w.id == W::uc) {
        s.uc = qBound(0, value, 16);
        return;
    }
    if (w.kind == Kind::Destination && w.group == Group::Destination) {
        destinationWord(s, w);
        return;
    }
    if (headerWord(s, w, value))
        return;
    if (w.kind == Kind::Symbol) {
        appendChar(QChar(char16_t(w.datum)));
        return;
    }
    if (w.id == W::chpgn) {
        if (s.dest == Dest::Text)
            pageNumber(s);
        return;
    }
    if (w.id == W::chdate || w.id == W::chtime) {
        // The date and time a reader shows where it shows them: a mark here.
        if (s.dest == Dest::Text)
            insertMark(s, w.id == W::chdate ? "{\\chdate}" : "{\\chtime}");
        return;
    }
    if (w.id == W::chftn) {
        if (s.dest == Dest::Text)
            m_footnoteNumber = m_builder.contentMark();
        return;
    }
    if (w.id == W::objattph) {
        // An object's placeholder (HTML kept as RTF): kept where it stands.
        if (s.dest == Dest::Text)
            insertShape(s, "\\objattph");
        return;
    }
    groupWord(s, w, value);
}

// A word of the body or a destination that takes formats, by what it sets.
void Reader::groupWord(State &s, const ControlWord &w, int value)
{
    switch (w.group) {
    case Group::Document: documentWord(s, w, value); return;
    case Group::Character: characterWord(s, w, value); return;
    case Group::Paragraph:
        if (s.dest == Dest::Text) {
            m_heldPara.reset();
            if (w.id == W::pard)
                m_kept.paragraphBegins();
        }
        paragraphWord(s, w, value);
        return;
    case Group::Break: breakWord(s, w); return;
    case Group::Table:
        if (w.id == W::trowd && s.dest == Dest::Text)
            m_kept.paragraphBegins();
        if (w.id == W::nestrow)
            rowEnd(true);
        else if (!m_rows.word(w, value, s.para))
            paraBorderWord(s.para, w, value);
        return;
    case Group::Style:
        if (w.id == W::ts && s.dest == Dest::Text) {
            m_rows.word(w, value, s.para);   // the row's table style
            return;
        }
        if (s.dest == Dest::Text)
            m_heldPara.reset();
        styleWord(s, w, value);
        return;
    case Group::List:
        // A list's groups outside the list tables define nothing: skipped.
        if (w.kind == Kind::Destination)
            s.dest = Dest::Skip;
        return;
    default: return;
    }
}

// A destination the document keeps as its RTF (keptgroups.h) that opens a
// group of the body: the group is skipped, and kept where it closes. True
// where the word is done with.
bool Reader::opensKeptGroup(State &s, const ControlWord &w, bool star, qsizetype offset)
{
    const bool unknown = star && w.id == W::Unknown;   // a destination the reader does not know
    if (s.dest != Dest::Text || s.kept != Kept::None || (w.kind != Kind::Destination && !unknown))
        return false;
    const Kept kind = unknown ? Kept::Here : KeptGroups::kind(w.id);
    if (kind == Kept::None)
        return false;
    // Word's settings and what is kept where it stands: only a group the
    // word opens; elsewhere its group is skipped, as it was.
    if ((kind == Kept::Setting || kind == Kept::Here) && !opensItsGroup(s))
        return false;
    // A kept destination counts only where it opens its group (after a \*
    // that does): elsewhere the group's text before it is the body's, and
    // keeping the whole group would write that text twice.
    if (!star && !m_tok.opensGroup(offset))
        return kind != Kept::Mark;   // a mark's word: the rest of its group skipped, as a destination's
    if (s.start == 0)
        return false;
    s.kept = kind;
    s.keptWord = w.id;
    s.dest = Dest::Skip;
    return true;
}

// Destinations that read only a few words of their own: true where the
// word was theirs to take.
bool Reader::contextWord(State &s, const ControlWord &w, int value, bool star)
{
    const bool skipped = w.kind == Kind::Destination && w.dest() == Dest::Skip;
    switch (s.dest) {
    case Dest::StyleEntry:
        return styleEntryWord(s, w, value, star);
    case Dest::Skip:
    case Dest::ShapeName:
        return true;
    case Dest::Upr:
        if (w.id == W::ud)
            s.dest = s.outer;
        return true;
    case Dest::ShapeInst:
        s.dest = m_shapes.instanceWord(w, m_lastParam, star || skipped, int(m_stack.size()), s.start, s.dest);
        if (m_shapes.textBoxStarts())
            textBoxStarts();
        return true;
    case Dest::NonShpPict:
        if (w.id == W::pict)
            return false;   // read as any picture
        if (star || w.kind == Kind::Destination)
            s.dest = Dest::Skip;
        return true;
    case Dest::Object:
        s.dest = m_shapes.objectWord(w, star || skipped, int(m_stack.size()), s.start, s.dest);
        return true;
    default:
        return false;
    }
}

// A word of a style in the style sheet.
bool Reader::styleEntryWord(State &s, const ControlWord &w, int value, bool star)
{
    switch (w.id) {
    case W::s: m_styles.entryKind(StyleSheet::Kind::Paragraph, value); return true;
    case W::cs: m_styles.entryKind(StyleSheet::Kind::Character, value); return true;
    case W::ds: m_styles.entryKind(StyleSheet::Kind::Section, value); return true;
    case W::ts: m_styles.entryKind(StyleSheet::Kind::Table, value); return true;
    case W::sbasedon: m_styles.basedOn(value); return true;
    case W::snext: m_styles.next(value); return true;
    case W::u: unicode(value); return true;   // in its name
    case W::uc: s.uc = qBound(0, value, 16); return true;
    case W::additive: m_styles.additive(); return true;
    // Resets are no formats; tables and lists are the paragraph's own.
    case W::plain: case W::pard: case W::intbl: case W::itap: case W::ls: case W::ilvl:
        return true;
    default:
        break;
    }
    if (star || (w.kind == Kind::Destination && w.dest() == Dest::Skip))
        s.dest = Dest::Skip;   // a destination inside the style (\*\keycode...)
    else if (w.group == Group::Character || w.group == Group::Paragraph || borderWord(w.id))
        m_styles.word(w, value);
    return true;
}

// \sN and \csN in the body: the style's paragraph formats, and its bases'
// character formats (see styleChars), under the words that follow.
void Reader::styleWord(State &s, const ControlWord &w, int value)
{
    if (m_styles.isEmpty())
        return;
    switch (w.id) {
    case W::s:
        restyle(s, value, s.chars.charStyle);
        applyParagraphStyle(s, value);
        return;
    case W::cs:
        restyle(s, s.para.style, value);
        return;
    default:
        return;   // section and table styles: not shown
    }
}

// A paragraph style's paragraph formats, all but its indents: a paragraph
// states its own (Word writes every paragraph's \li and \ri, and \fi where
// it is not 0, whatever its style gives), so the indents are those it gives
// before and after the \s, and none where it gives none.
void Reader::applyParagraphStyle(State &s, int number)
{
    const int li = s.para.li, ri = s.para.ri, fi = s.para.fi;
    applyStyle(s, StyleSheet::Kind::Paragraph, number, Group::Paragraph);
    s.para.li = li;
    s.para.ri = ri;
    s.para.fi = fi;
}

void Reader::applyStyle(State &s, StyleSheet::Kind kind, int number, Group group, bool basesOnly)
{
    // A style's indents are no paragraph's own.
    const unsigned char given = s.para.indentsGiven;
    const auto apply = [&](const StyleSheet::Word &w) {
        if (isKeptParaWord(w.word->id))
            return;   // the style's own, kept in the sheet
        if (w.word->group != group) {
            if (group == Group::Paragraph && borderWord(w.word->id))
                paraBorderWord(s.para, *w.word, w.value);
            return;
        }
        if (group == Group::Character)
            characterWord(s, *w.word, w.value);
        else
            paragraphWord(s, *w.word, w.value);
    };
    if (basesOnly)
        m_styles.forEachBaseWord(kind, number, apply);
    else
        m_styles.forEachWord(kind, number, apply);
    s.para.indentsGiven = given;
}

// The character formats under a run's own, which \plain returns to: those
// the bases of its styles give (the paragraph style's, and the character
// style's over them), in the document's default font where they name none.
// A style's own character words are no base: writers restate them with
// every run, Word all of a style's formats (it writes each style in full)
// and LibreOffice the words of the style itself, leaving unsaid only what
// the style's base gives (Normal's size, say), as LibreOffice reads it too.
// So a run of a bold heading style that is written without \b is not bold.
CharProps Reader::styleChars(int paragraphStyle, int characterStyle)
{
    if (const CharProps *made = m_styleCache.chars(paragraphStyle, characterStyle))
        return *made;
    State s;
    s.chars.font = m_defaultFont;
    applyStyle(s, StyleSheet::Kind::Paragraph, paragraphStyle, Group::Character, true);
    if (characterStyle >= 0)
        applyStyle(s, StyleSheet::Kind::Character, characterStyle, Group::Character, true);
    m_styleCache.keepChars(paragraphStyle, characterStyle, s.chars);
    return s.chars;
}

// The group's text changes style: what it had from the old styles it now
// has from the new ones; what was given directly stays.
void Reader::restyle(State &s, int paragraphStyle, int characterStyle)
{
    if (paragraphStyle == s.para.style && characterStyle == s.chars.charStyle)
        return;
    const CharProps from = styleChars(s.para.style, s.chars.charStyle);
    s.para.style = paragraphStyle;
    s.chars.charStyle = characterStyle;
    const CharProps to = styleChars(paragraphStyle, characterStyle);
    s.chars.restyle(from, to);
    updatePage();
}

// \pard: the paragraph formats of the default paragraph style, \s0 (its
// indents are not the paragraph's, see applyParagraphStyle).
ParaProps Reader::plainPara()
{
    if (m_styles.isEmpty())
        return ParaProps();
    if (!m_styleCache.plainPara()) {
        State s;
        applyParagraphStyle(s, 0);
        s.para.style = 0;
        m_styleCache.keepPlainPara(s.para);
    }
    return *m_styleCache.plainPara();
}

// The style sheet as a save writes it back: the paragraph and character
// styles (section and table ones are not shown, and not kept).
QVariant Reader::keptStyleSheet()
{
    QVector<KeptStyle> out;
    for (const quint64 key : m_styles.order()) {
        const StyleSheet::Style &style = m_styles.style(key);
        if (style.kind != StyleSheet::Kind::Paragraph && style.kind != StyleSheet::Kind::Character)
            continue;
        KeptStyle k;
        k.character = style.kind == StyleSheet::Kind::Character;
        k.number = style.number;
        k.basedOn = style.basedOn;
        k.next = style.next;
        k.additive = style.additive;
        k.name = style.name;
        keptStyleWords(style, k);
        State s;
        s.chars.font = m_defaultFont;
        s.para.style = -1;
        applyStyle(s, style.kind, style.number, Group::Character);
        if (!k.character)
            applyStyle(s, style.kind, style.number, Group::Paragraph);
        s.para.style = -1;
        k.chars = charFormat(s.chars);
        k.hidden = s.chars.hidden;
        // Its font is the one it names; the rest is the document's default.
        k.chars.clearProperty(QTextFormat::FontFamilies);
        k.chars.clearProperty(QTextFormat::FontFamily);
        k.block = blockFormat(s.para, nullptr);
        out.append(k);
    }
    return out.isEmpty() ? QVariant() : toVariant(out);
}

// A kept style's own words, but its fonts and colours (kept as the font's
// name and the colour itself, since the saved file has tables of its own),
// and the shading and borders the paragraphs state themselves.
void Reader::keptStyleWords(const StyleSheet::Style &style, KeptStyle &k) const
{
    int font = -1, rtlFont = -1;
    bool rtl = false;   // the \\af words name the right-to-left text's font
    std::optional<int> fg, bg;
    for (const StyleSheet::Word &w : style.words) {
        switch (w.word->id) {
        case W::f: font = w.value; continue;
        case W::af:
            if (rtl)
                rtlFont = w.value;
            continue;
        case W::rtlch: rtl = true; continue;
        case W::loch: case W::hich: case W::dbch: case W::ltrch: rtl = false; continue;
        case W::cf: fg = w.value; continue;
        case W::cb: case W::highlight: case W::chcbpat: bg = w.value; continue;
        // The paragraphs state their shading and borders themselves.
        case W::cbpat: case W::cfpat: case W::shading: case W::brdrt: case W::brdrl: case W::brdrb:
        case W::brdrr: case W::box: case W::brdrbtw: case W::brdrbar:
            continue;
        default:
            if (borderWord(w.word->id))
                continue;
            break;
        }
        k.words += '\\';
        k.words += w.word->name;
        if (w.word->names == Names::Colour) {
            // The colour itself, as kept groups name it (kept.h).
            const QColor colour = m_colors.at(w.value);
            k.words += QByteArray::number(colour.isValid() ? keptColourParam(colour.rgb()) : 0);
        } else if (w.word->kind == Kind::Value)
            k.words += QByteArray::number(w.value);
        else if (w.word->kind == Kind::Toggle && w.value == 0)
            k.words += '0';
    }
    if (font >= 0)
        k.font = m_fonts.name(font);
    if (rtlFont >= 0)
        k.rtlFont = m_fonts.name(rtlFont);
    if (fg)
        k.foreground = m_colors.at(*fg);
    if (bg)
        k.background = m_colors.at(*bg);
}

// A destination of \listpicture: its pictures are read, and kept as they
// are, each as its group.
void Reader::listPictureWord(State &s, const ControlWord &w)
{
    if (w.id == W::pict) {
        m_lists.beginPicture(s.start);
        m_picture.begin(m_input, s.start);
        s.dest = Dest::Picture;
    } else if (w.id != W::shppict) {
        s.dest = Dest::Skip;
    }
}

void Reader::destinationWord(State &s, const ControlWord &w)
{
    if (s.dest == Dest::ListPicture) {
        listPictureWord(s, w);
        return;
    }
    switch (w.id) {
    case W::rtf:
        if (m_stack.size() == 2)
            m_sawRtf = true;
        return;
    default:
        break;
    }
    // A field's instruction is kept and read again with the save: a header
    // table in it would be read again, over the document's own.
    if (s.dest == Dest::FieldInst && (w.id == W::fonttbl || w.id == W::colortbl || w.id == W::stylesheet
                                      || w.id == W::listtable || w.id == W::listoverridetable)) {
        s.dest = Dest::Skip;
        return;
    }
    switch (w.id) {
    case W::fonttbl:
        // Text before the table names fonts it does not have yet.
        flush();
        m_formats.clear();
        m_fonts.begin();
        break;
    case W::colortbl:
        m_colors.begin();
        m_styleCache.forget();   // the colours a style names are checked against the table
        break;
    case W::pict: m_picture.begin(m_input, s.start); break;
    case W::shppict:
        if (s.dest == Dest::Text)
            m_twins.shppict(s.start);
        break;
    case W::nonshppict:
        if (s.dest != Dest::Text || m_twins.nonshppict(s.start))
            break;
        s.dest = Dest::NonShpPict;
        return;
    case W::object: m_shapes.beginObject(int(m_stack.size()), s.start); break;
    case W::fldinst: m_fields.beginInstruction(); break;
    case W::fldrslt:
        // A field in an instruction: its result is the instruction's text,
        // not the body's; so in any destination that is no body text (a
        // mangled instruction's table, say).
        if (s.dest != Dest::Text)
            return;
        break;
    case W::pn: s.para.pn = PnProps(); break;
    case W::nesttableprops:
        m_rows.setInNestProps(true);
        // Its words define the nested row; text in it (which some writers
        // put there, the row's cells and all) is the document's, as
        // LibreOffice reads it.
        if (s.dest == Dest::Text) {
            s.nestProps = true;
            return;
        }
        break;
    case W::upr: s.outer = s.dest; break;
    case W::shp: case W::do_: case W::shpgrp:
        // A shape of the body is a group its word opens (one elsewhere, in a
        // picture's data say, is noise); a drawing object in a shape's result
        // is the shape's.
        if (s.dest != Dest::Text || !opensItsGroup(s))
            return;
        if (w.id == W::shpgrp || (w.id == W::do_ && m_shapes.reading()))
            break;
        placeKeptHere(s.para);   // what waits is before the shape, not some of it
        flush();
        m_textBoxes.shapeMark = m_builder.contentMark();
        m_shapes.beginShape(int(m_stack.size()), s.start, m_builder.added());
        break;
    case W::shpinst: m_shapes.beginInstance(); break;
    case W::shprslt:
        if (!m_shapes.resultWanted(int(m_stack.size()), s.start, m_input))
            s.dest = Dest::Skip;
        else if (m_shapes.textBoxStarts() && s.dest == Dest::Text)
            textBoxStarts();
        return;
    default:
        break;
    }
    if (w.dest() != Dest::Same)
        s.dest = w.dest();
}

// The words of the header tables and of the destinations that hold only
// properties: true where the group was such a destination.
bool Reader::headerWord(State &s, const ControlWord &w, int value)
{
    switch (s.dest) {
    case Dest::FontTable:
        switch (w.id) {
        case W::f: m_fonts.entry(value, m_ansiPage); break;
        case W::fcharset: m_fonts.charset(value); break;
        case W::cpg: m_fonts.codePage(value); break;
        default: break;
        }
        return true;
    case Dest::ColorTable:
        switch (w.id) {
        case W::red: m_colors.red(value); break;
        case W::green: m_colors.green(value); break;
        case W::blue: m_colors.blue(value); break;
        default: break;
        }
        return true;
    case Dest::Picture:
        if (w.group == Group::Picture)
            m_picture.word(w.id, value);
        return true;
    case Dest::FieldInst:
        // The instruction's own font and size: its text is in the font's
        // code page, and a SYMBOL field's text around it is in that size.
        if (w.id == W::f || w.id == W::fs)
            characterWord(s, w, value);
        return true;
    case Dest::ListTable:
    case Dest::ListLevelText:
    case Dest::ListLevelNumbers:
        listWord(s, w, value);
        return true;
    case Dest::ListOverrideTable:
        switch (w.id) {
        case W::listoverride: m_lists.beginOverride(); break;
        case W::listid: m_lists.overrideListId(value); break;
        case W::lfolevel: m_lists.overrideLevel(); break;
        case W::listoverridestartat: m_lists.overrideStartAt(); break;
        case W::levelstartat: m_lists.overrideLevelStart(value); break;
        case W::listlevel:   // the \lfolevel's own definition of its level
            m_lists.overrideLevelDefinition();
            s.dest = Dest::ListTable;
            break;
        case W::ls: m_lists.overrideNumber(value); break;
        default: break;
        }
        return true;
    case Dest::PnTextBefore:
    case Dest::PnTextAfter:
        return true;
    case Dest::Pn:
        pnWord(s, w, value);
        return true;
    default:
        return false;   // the body, or row properties (\nesttableprops)
    }
}

void Reader::listWord(State &s, const ControlWord &w, int value)
{
    switch (w.id) {
    case W::list: m_lists.beginList(); return;
    case W::listlevel: m_lists.beginLevel(); return;
    case W::listid: m_lists.listId(value); return;
    case W::leveltext: s.dest = Dest::ListLevelText; return;
    case W::levelnumbers: s.dest = Dest::ListLevelNumbers; return;
    default: break;
    }
    RtfListLevel *level = m_lists.level();
    if (!level)
        return;
    switch (w.id) {
    case W::levelnfc: case W::levelnfcn: level->nfc = value; return;
    case W::levelstartat: level->startAt = qBound(0, value, 32767); return;
    case W::levelfollow: level->follow = qBound(0, value, 2); return;
    case W::levelpicture: level->picture = value; return;
    case W::leveljc: case W::leveljcn: level->align = qBound(0, value, 2); return;
    case W::levellegal: level->legal = value; return;
    case W::levelnorestart: level->noRestart = value; return;
    case W::li: case W::lin: level->li = qBound(-31680, value, 31680); level->indents = true; return;
    case W::fi: level->fi = qBound(-31680, value, 31680); level->indents = true; return;
    case W::f: level->chars.font = value; return;
    case W::af: level->chars.altFont = value; return;
    case W::fs: level->chars.halfPoints = value > 0 ? qBound(2, value, 3276) : -1; return;
    case W::b: level->chars.bold = value; return;
    case W::i: level->chars.italic = value; return;
    case W::cf: level->chars.color = qMax(0, value); return;
    default: return;
    }
}

void Reader::pnWord(State &s, const ControlWord &w, int value)
{
    PnProps &pn = s.para.pn;
    switch (w.id) {
    case W::pnlvlblt: pn.kind = 1; pn.nfc = Bullet; return;
    case W::pnlvlbody: pn.kind = 2; return;
    case W::pnlvlcont: pn.kind = 0; return;
    case W::pnlvl: pn.kind = 3; pn.level = qBound(1, value, MaxListLevel); return;
    case W::pnstart: pn.start = qBound(0, value, 32767); return;
    case W::pnf: pn.chars.font = value; return;
    case W::pnfs: pn.chars.halfPoints = value > 0 ? qBound(2, value, 3276) : -1; return;
    case W::pnb: pn.chars.bold = value; return;
    case W::pni: pn.chars.italic = value; return;
    case W::pncf: pn.chars.color = qMax(0, value); return;
    case W::pnprev: pn.prev = value; return;
    case W::pntxtb: s.dest = Dest::PnTextBefore; pn.before.clear(); return;
    case W::pntxta: s.dest = Dest::PnTextAfter; pn.after.clear(); return;
    case W::pndec: case W::pnucrm: case W::pnlcrm: case W::pnucltr: case W::pnlcltr: case W::pnord:
    case W::pnordt: case W::pncard:
        if (pn.kind != 1)
            pn.nfc = w.datum;
        return;
    default: return;
    }
}

// The code page of old-style numbering's text: its own font's (\pnf), else
// the text's.
const CodePage *Reader::pnPage(const State &s)
{
    return s.para.pn.chars.font >= 0 ? m_fonts.page(s.para.pn.chars.font, m_ansiPage) : s.page;
}

// A character of old-style numbering's text before or after the number.
void Reader::pnText(State &s, QChar c)
{
    QString &text = s.dest == Dest::PnTextBefore ? s.para.pn.before : s.para.pn.after;
    if (text.size() < 32 && c.unicode() >= 0x20)
        text.append(c);
}

void Reader::documentWord(State &s, const ControlWord &w, int value)
{
    switch (w.id) {
    case W::ansi: case W::mac: case W::pc: case W::pca:
        m_ansiPage = CodePage::forNumber(w.datum);
        ansiPageChanged();
        return;
    case W::ansicpg:
        if (value > 0) {
            m_ansiPage = CodePage::forNumber(value);
            m_ansiNumber = value;
        }
        ansiPageChanged();
        return;
    case W::deff:
        // Text before it is in no font; text after it in the default font.
        flush();
        m_formats.clear();
        m_defaultFont = value;
        m_styleCache.forgetChars();
        return;
    default: return;
    }
}

void Reader::characterWord(State &s, const ControlWord &w, int value)
{
    CharProps &c = s.chars;
    switch (w.id) {
    case W::plain: {
        const int link = c.link;
        const int field = c.field;
        if (m_styles.isEmpty()) {
            c = CharProps();
            c.font = m_defaultFont;
        } else {
            c = styleChars(s.para.style, -1);   // the character style goes too
        }
        c.link = link;   // a field result keeps its link and its field through \plain
        c.field = field;
        s.script = 0;
        updatePage();
        return;
    }
    case W::f: case W::af: case W::loch: case W::hich: case W::dbch: case W::rtlch: case W::ltrch:
        fontWord(s, w, value);
        return;
    case W::fs: c.halfPoints = value > 0 ? qBound(2, value, 3276) : 24; return;
    case W::b: c.bold = value; return;
    case W::i: c.italic = value; return;
    case W::ul: case W::ulw: case W::uldb: case W::ulth: case W::uld: case W::ulthd: case W::uldash:
    case W::ulthdash: case W::uldashd: case W::uldashdd: case W::ulwave: case W::ulhwave: case W::ululdbwave:
    case W::ulldash: case W::ulthldash: case W::ulthdashd: case W::ulthdashdd:
        c.underline = value ? w.datum : QTextCharFormat::NoUnderline;
        return;
    case W::ulnone: c.underline = QTextCharFormat::NoUnderline; return;
    case W::ulc: c.ulColor = value > 0 && value < m_colors.size() ? value : 0; return;
    case W::strike: c.strike = value ? 1 : 0; return;
    case W::striked: c.strike = value ? 2 : 0; return;
    case W::cf: c.fg = value > 0 && value < m_colors.size() ? value : 0; return;
    case W::cb: case W::highlight: case W::chcbpat:
        c.bg = value > 0 && value < m_colors.size() ? value : 0;
        return;
    case W::super: case W::sub: c.valign = value ? w.datum : 0; return;
    case W::nosupersub: c.valign = 0; return;
    case W::v: c.hidden = value; return;
    // \caps and \scaps are switches of their own: \caps0 leaves small caps on.
    case W::caps: case W::scaps:
        c.caps = (value ? c.caps | w.datum : c.caps & ~w.datum) & 3;
        return;
    case W::up: c.up = short(qBound(0, value, 1000)); return;
    case W::dn: c.up = short(-qBound(0, value, 1000)); return;
    case W::expnd: c.spacing = short(qBound(-6000, value, 6000) * 5); return;   // quarter points
    case W::expndtw: c.spacing = short(qBound(-30000, value, 30000)); return;
    case W::charscalex: c.scale = short(value > 0 ? qBound(1, value, 1000) : 100); return;
    // A language, size or shading of 0 is none (the writer's word for a
    // run that has none under a style that gives one).
    case W::lang: c.lang = value > 0 ? qMin(value, 0xffff) : -1; return;
    case W::langfe: c.langfe = value > 0 ? qMin(value, 0xffff) : -1; return;
    case W::langnp: c.langnp = value > 0 ? qMin(value, 0xffff) : -1; return;
    case W::langfenp: c.langfenp = value > 0 ? qMin(value, 0xffff) : -1; return;
    case W::alang: c.alang = value > 0 ? qMin(value, 0xffff) : -1; return;
    case W::afs: c.afs = value > 0 ? qMin(value, 3276) : -1; return;
    case W::kerning: c.kerning = qBound(0, value, 3276); return;
    case W::ab: case W::ai: c.assoc = (value ? c.assoc | w.datum : c.assoc & ~w.datum) & 3; return;
    case W::noproof: c.noproof = value; return;
    case W::cgrid: c.cgrid = value; return;
    case W::outl: case W::shad: case W::embo: case W::impr:
        c.effects = value ? c.effects | w.datum : c.effects & ~w.datum;
        return;
    case W::accnone: case W::accdot: case W::acccomma: case W::acccircle: case W::accunderdot:
        c.accent = (unsigned char)w.datum;
        return;
    case W::protect: c.protect = value; return;
    case W::chshdng: c.shading = short(value > 0 ? qMin(value, 10000) : -1); return;
    case W::chcfpat: c.patternColor = value > 0 && value < m_colors.size() ? value : 0; return;
    case W::insrsid: c.insrsid = qMax(0, value); return;
    case W::charrsid: c.charrsid = qMax(0, value); return;
    case W::delrsid: c.delrsid = qMax(0, value); return;
    case W::abinodiroverride: c.abinodiroverride = value; return;
    case W::sscharaux: c.sscharaux = qMax(0, value); return;
    case W::pu: c.pu = qMax(0, value); return;
    default: return;
    }
}

// The fonts of the kinds of text: \f, \af and the words that name the kind.
void Reader::fontWord(State &s, const ControlWord &w, int value)
{
    CharProps &c = s.chars;
    switch (w.id) {
    case W::f:
        // After \dbch, \f is the font of the double-byte text only.
        (s.script == 2 ? c.feFont : c.font) = value;
        updatePage();
        return;
    case W::af:
        // The font of the kind of text named last: one font for the
        // single-byte kinds, one for double-byte text; the right-to-left
        // scripts' is not shown.
        if (s.script == 1)
            c.font = value;
        else if (s.script == 2)
            c.feFont = value;
        updatePage();
        return;
    case W::loch: case W::hich: case W::dbch: case W::rtlch: case W::ltrch:
        s.script = w.datum;
        if (w.id == W::rtlch || w.id == W::ltrch)
            c.rtl = w.id == W::rtlch;   // the direction, kept (charproperties.h)
        updatePage();
        return;
    default:
        return;
    }
}

void Reader::paragraphWord(State &s, const ControlWord &w, int value)
{
    ParaProps &p = s.para;
    switch (w.id) {
    case W::pard:
        if (!m_styles.isEmpty() && p.style != 0)
            restyle(s, 0, s.chars.charStyle);
        p = plainPara();
        return;
    case W::ql: case W::qr: case W::qc: case W::qj: alignWord(p, w.datum); return;
    case W::li: case W::lin:
        p.li = qBound(-31680, value, 31680);
        p.indentsGiven |= w.id == W::lin ? ParaProps::LinGiven : ParaProps::LiGiven;
        return;
    case W::ri: case W::rin: p.ri = qBound(-31680, value, 31680); return;
    case W::fi:
        p.fi = qBound(-31680, value, 31680);
        p.indentsGiven |= ParaProps::FiGiven;
        return;
    case W::sb: p.sb = qBound(0, value, 31680); return;
    case W::sa: p.sa = qBound(0, value, 31680); return;
    case W::sl: p.sl = qBound(-31680, value, 31680); return;
    case W::slmult: p.lineMultiple = value; return;
    case W::tqr: case W::tqc: case W::tqdec: p.nextTabType = w.datum; return;
    case W::tldot: p.nextTabLeader = w.datum; return;
    case W::tx: case W::tb: addTab(p, w.id, value); return;
    case W::brdrkept: paraBorderWord(p, w, value); return;
    case W::pagebb: p.pageBreakBefore = value; return;
    case W::intbl: p.inTable = value; return;
    case W::itap: p.itap = qBound(0, value, 1000); return;
    case W::ls: p.ls = value > 0 ? value : value == 0 && m_lists.definesZero() ? ListTable::ZeroLs : 0; return;
    case W::ilvl: p.ilvl = qBound(0, value, MaxListLevel - 1); return;
    case W::cbpat: p.cbpat = qMax(0, value); return;
    case W::cfpat: p.cfpat = qMax(0, value); return;
    case W::shading: p.shading = qBound(0, value, 10000); return;
    case W::brdrt: case W::brdrl: case W::brdrb: case W::brdrr: case W::box: case W::brdrbtw: case W::brdrbar:
        // A side named afresh has the border its words after it give (none
        // where they give no style).
        p.borderSide = w.datum;
        for (int side = 0; side < 4; ++side)
            if (w.datum == 4 || w.datum == side)
                p.borders[side] = ParaBorder();
        if (w.id != W::brdrbtw && w.id != W::brdrbar)
            m_builder.rowDefinition(m_rows.inNestProps()).side = -1;   // the words after it are the paragraph's
        return;
    default:
        if (isFrameWord(w.id))
            addFrameWord(p.frame, w, value);
        else if (isKeptParaWord(w.id))
            replaceWord(p.kept, w, value, [](W had, W given) { return had == given; });
        flowWord(p, w.id, w.datum, value);
        return;
    }
}

void Reader::breakWord(State &s, const ControlWord &w)
{
    const bool body = s.dest == Dest::Text;
    if (body)
        m_kept.paragraphBegins();
    switch (w.id) {
    case W::par:
        if (body)
            paragraphEnd();
        return;
    case W::sect:
        // A section ends with its last paragraph: "\par\sect" is no empty
        // paragraph of its own (as LibreOffice reads it), nor is "\row\sect"
        // where the section has paragraphs besides its tables (a section of
        // tables alone ends in one). A page break makes a paragraph of its
        // own: "\par\page\sect" is one.
        if (body) {
            flush();
            // A section ends any table: "\row\sect" with no \pard between
            // (a row's paragraph words still in effect) leaves it too.
            if ((top().para.tableDepth() == 0 || m_builder.startsRow()) && m_builder.inTable() && m_sectionHasParagraph)
                place(0);
            if (m_builder.blockHasText() || m_builder.pageBreakPending())
                paragraphEnd();
            m_kept.sectionBreak();
            m_sectionHasParagraph = false;
        }
        return;
    case W::line: appendChar(QChar::LineSeparator); return;
    case W::tab: appendChar(QLatin1Char('\t')); return;
    case W::page:
        if (body)
            pageBreak();
        return;
    case W::cell: case W::nestcell:
        if (body)
            cellEnd(w.id == W::nestcell);
        return;
    case W::row:
        if (body)
            rowEnd(false);
        return;
    default:
        return;
    }
}

void Reader::symbol(const Token &t)
{
    State &s = top();
    const uchar c = t.hex;
    if (c == '*') {
        // \* marks a destination only where it opens its group; anywhere
        // else it is noise, and the words after it read as they are.
        m_star = m_tok.opensGroup(t.offset);
        return;
    }
    m_star = false;
    if (c != '\\' && c != '{' && c != '}')
        m_text.cut();
    if (s.dest == Dest::Skip || s.dest == Dest::Upr || s.dest == Dest::Object)
        return;
    if (m_text.skipUnit())
        return;
    switch (c) {
    case '\\': case '{': case '}': {
        const char ch = char(c);
        bytes(&ch, 1);
        return;
    }
    case '~': appendChar(QChar(0x00A0)); return;
    case '-': appendChar(QChar(0x00AD)); return;
    case '_': appendChar(QChar(0x2011)); return;
    case '\n':
        if (s.dest == Dest::Text)
            paragraphEnd();
        return;
    case '\t':
        appendChar(QLatin1Char('\t'));
        return;
    default:
        return;   // \:, \| and the rest mean nothing to a document
    }
}

// ---------------------------------------------------------------- text

// Whether what follows is plain body text the tokenizer may decode straight
// into the run (Tokenizer::decodeText).
bool Reader::bodyTextFollows()
{
    if (m_overflow.active() || !m_text.idle())
        return false;
    const State &s = top();
    return s.dest == Dest::Text && !s.chars.hidden && !s.page->isMultiByte() && m_tok.textFollows();
}

// A destination's bytes: those that keep them as bytes take them, the
// others' go through the text path in the group's code page.
void Reader::bytes(const char *p, qsizetype n)
{
    const qsizetype skipped = m_text.skipBytes(n);
    p += skipped;
    n -= skipped;
    if (n == 0)
        return;
    State &s = top();
    switch (s.dest) {
    case Dest::FontTable:
        m_text.resolveHigh();   // a high surrogate alone, before the bytes that follow it
        m_fonts.text(p, n, m_ansiPage);
        return;
    case Dest::ColorTable:
        m_colors.text(p, n);
        return;
    case Dest::Picture:
        m_picture.hexText(p, n);
        return;
    case Dest::ShapeName:
        m_shapes.nameText(p, n);
        return;
    case Dest::ListLevelText:
    case Dest::PnTextBefore:
    case Dest::PnTextAfter:
        for (qsizetype i = 0; i < n; ++i)
            singleByte(uchar(p[i]));
        return;
    case Dest::Text:
    case Dest::FieldInst:
    case Dest::ListText:
    case Dest::StyleEntry:
        for (qsizetype i = 0; i < n; ++i)
            m_text.byte(uchar(p[i]), s.page);
        return;
    default:
        return;
    }
}

void Reader::hexByte(uchar b, bool bad)
{
    if (m_text.skipUnit() || bad)
        return;
    State &s = top();
    switch (s.dest) {
    case Dest::FontTable: {
        const char c = char(b);
        m_text.resolveHigh();
        m_fonts.text(&c, 1, m_ansiPage);
        return;
    }
    case Dest::ListLevelNumbers:
        m_lists.levelNumber(b);
        return;
    case Dest::Picture:
        m_picture.byte(b);   // a picture's data given as \'hh: the byte itself
        return;
    case Dest::ListLevelText:
    case Dest::PnTextBefore:
    case Dest::PnTextAfter:
        singleByte(b);
        return;
    case Dest::Text:
    case Dest::FieldInst:
    case Dest::ListText:
    case Dest::StyleEntry:   // a style's name
        m_text.byte(b, s.page);
        return;
    default:
        return;
    }
}

// A byte of a list's template or of old-style numbering's text: one
// character each (a byte below 9 in a template marks a place of a number).
void Reader::singleByte(uchar b)
{
    const State &s = top();
    if (s.dest == Dest::ListLevelText)
        m_text.character(b < 0x20 ? QChar(b) : s.page->single(b));
    else
        m_text.character(pnPage(s)->single(b));
}

void Reader::unicode(int value)
{
    m_text.unicode(value, top().uc);
}

// Body text is about to come in the group's format and place.
void Reader::prepareText(State &s)
{
    m_kept.paragraphBegins();
    placeKeptHere(s.para);
    if (!m_hidden.isEmpty())
        flush();   // the hidden run before this text goes in first
    if (m_textProps != s.chars)
        formatChanges();
    place(s.para.tableDepth());
}

// Where text of the current group goes: the builder's run (made ready for
// the group's format and place), a hidden run, a field instruction, a
// label, a style's name or template; nowhere for the other destinations.
void Reader::text(QStringView text)
{
    State &s = top();
    switch (s.dest) {
    case Dest::Text:
        if (s.chars.hidden) {
            m_kept.paragraphBegins();
            placeKeptHere(s.para);   // a mark read before the hidden text stays before it
            if (!m_hidden.takes(s.chars))
                flush();
            m_hidden.append(text, s.chars, s.para.tableDepth());
            return;
        }
        prepareText(s);
        m_builder.text() += text;
        return;
    case Dest::ListText:
        m_listItems.listText(text);
        return;
    case Dest::StyleEntry:
        if (QString *name = m_styles.nameText())
            *name += text;
        return;
    case Dest::FontTable:
        m_fonts.characters(text, m_ansiPage);
        return;
    case Dest::FieldInst:
        m_fields.instructionText(text, s.chars.halfPoints);
        return;
    case Dest::ListLevelText:
        for (QChar c : text)
            m_lists.levelText(c);
        return;
    case Dest::PnTextBefore:
    case Dest::PnTextAfter:
        for (QChar c : text)
            pnText(s, c);
        return;
    default:
        return;
    }
}

void Reader::updatePage(State &s)
{
    // Double-byte text is in its own font's code page.
    const int font = s.script == 2 && s.chars.feFont >= 0 ? s.chars.feFont : s.chars.font;
    s.page = m_fonts.page(font >= 0 ? font : m_defaultFont, m_ansiPage);
}

// The document's code page changed: it is every open group's where its
// font names none of its own (the groups around the word too, whose text
// after it is in the new page, as kept groups read it).
void Reader::ansiPageChanged()
{
    for (State &s : m_stack)
        updatePage(s);
}

void Reader::flush()
{
    if (!m_builder.text().isEmpty()) {
        QTextCharFormat f = charFormat(m_textProps);
        symbolText(f);
        m_builder.endRun(f);
    }
    if (!m_hidden.isEmpty()) {
        // Hidden text: kept, not shown; a run of its own, and like the
        // others only where the paragraph has room for one.
        if (m_builder.runs() < MaxRunsPerParagraph) {
            place(m_hidden.depth());
            m_builder.insertObjectRun(m_hidden.take(charFormat(m_hidden.props())));
        }
        m_hidden.clear();
    }
    m_textProps = top().chars;
}

// The run about to go in, in a symbol font (Symbol, Wingdings: by its
// name), shows as the characters the font draws; its format keeps how its
// codes came (SymbolTextProperty), for a save to write them so.
void Reader::symbolText(QTextCharFormat &f)
{
    const int font = m_textProps.font < 0 ? m_defaultFont : m_textProps.font;
    if (!m_fonts.drawsSymbols(font))
        return;
    const QString name = m_fonts.name(font);
    bool privateUse = false;
    QString &text = m_builder.text();
    QString shown = fromSymbolFontText(text, name, &privateUse);
    if (shown == text)
        return;
    text = std::move(shown);
    f.setProperty(SymbolTextProperty, privateUse ? 2 : 1);
    f.setProperty(SymbolFontProperty, name);
    f.clearProperty(QTextFormat::FontFamilies);
    f.clearProperty(QTextFormat::FontFamily);
}

// The text's format is about to change: the run so far goes in, unless the
// paragraph has all the runs it may have.
void Reader::formatChanges()
{
    if (m_builder.runs() < MaxRunsPerParagraph)
        flush();
}

// ---------------------------------------------------------------- structure

void Reader::place(int depth)
{
    m_fields.bodyText();   // a field's result has something: text, a paragraph's end, an object
    if (m_builder.isPlaced(depth))
        return;
    // A row about to start whose definition has not come, in a table whose
    // last row defined itself after its cells (its own definition is likely
    // to come after its cells too), or starting a table (the definition in
    // effect is another table's).
    m_rows.lookAheadIfDue(depth, m_tok.position(), top().para);
    // A nested row's definition comes after its cells: the grid of a nested
    // table needs it before them. The levels below open first.
    const int level = qMin(depth, MaxTableDepth);
    if (level >= 2 && m_builder.startsNestedRow(level)) {
        if (m_builder.tables() < level)
            place(level - 1);
        m_builder.setNestedRowAhead(m_rows.lookAheadNested(level, m_tok.position(), top().para));
    }
    const QTextCharFormat run = charFormat(m_textProps);
    m_builder.place(depth, run, charFormat(top().chars));
}

// How a paragraph with these properties ends. The empty block after the
// last \par (`last`) is no list item of its own.
Paragraph Reader::paragraph(const ParaProps &p, bool last)
{
    Paragraph out;
    // Old-style numbering goes on across the items that follow each other
    // (an outline's across its levels) and starts again after them.
    const bool pnStarts = m_listItems.pnStarts(p.pn);
    // Most paragraphs are no list item: no list format is made for them.
    static const std::optional<ListItem> none;
    const std::optional<ListItem> &item = p.ls > 0 || p.pn.kind != 0 ? m_listItems.item(p) : none;
    if (item && !(last && m_builder.isTrailingEmptyBlock()))
        out.list = item->format;
    out.format = blockFormat(p, out.list ? &*item : nullptr);
    out.mark = charFormat(top().chars);
    if (!(last && m_builder.isTrailingEmptyBlock())) {
        if (const auto section = m_kept.sectionStart()) {
            out.format.setProperty(SectionProperty, section->first);
            out.format.setProperty(SectionRtfProperty, section->second);
        }
    }
    if (out.list) {
        if (pnStarts && item->def.id == PnId) {
            out.format.setProperty(ListRestartProperty, true);
            out.restart = true;
        }
        out.listId = item->def.id;
        out.level = item->def.level;
        if (item->def.unlisted && m_listItems.labelRestarts(*item)) {
            out.format.setProperty(ListRestartProperty, true);
            out.restart = true;
        }
    }
    return out;
}

// What the paragraph styles give of a paragraph's flow, any of them
// (flowGiven, or-ed), as the writer takes back what they give.
unsigned Reader::stylesFlow()
{
    const qsizetype count = m_styles.order().size();
    if (const std::optional<unsigned> made = m_styleCache.flow(count))
        return *made;
    unsigned flow = 0;
    for (const quint64 key : m_styles.order()) {
        const StyleSheet::Style &style = m_styles.style(key);
        if (style.kind != StyleSheet::Kind::Paragraph)
            continue;
        State s;
        applyStyle(s, style.kind, style.number, Group::Paragraph);
        flow |= flowGiven(flowProperty(s.para));
    }
    m_styleCache.keepFlow(count, flow);
    return flow;
}

// Gives the current block its paragraph format and list, from the state
// that holds when the paragraph ends.
void Reader::finishBlock(bool last)
{
    if (!m_builder.inTable())
        m_sectionHasParagraph = true;
    m_builder.endParagraph(paragraph(m_heldPara ? *m_heldPara : top().para, last));
    if (m_textBoxes.inside && !m_textBoxes.first.isValid())
        m_textBoxes.first = m_builder.lastEndedBlock();
    m_heldPara.reset();
    m_pageBreaks = 0;
    m_listItems.paragraphEnded();
}

void Reader::startBlock()
{
    m_builder.startParagraph(charFormat(top().chars));
}

void Reader::paragraphEnd()
{
    m_text.resolveHigh();
    flush();
    placeKeptHere(top().para);
    place(top().para.tableDepth());
    finishBlock();
    startBlock();
}

void Reader::pageBreak()
{
    flush();
    place(top().para.tableDepth());
    // In a paragraph with no text, the first break waits for the next
    // paragraph with text (and where one waits from a paragraph before, this
    // one starts that page); each further break ends the paragraph so far,
    // and the next starts a page, as LibreOffice reads them.
    const int breaks = m_pageBreaks;
    if (m_builder.blockHasText() || breaks > 0) {
        finishBlock();
        startBlock();
        m_builder.breakPageBeforeNext();
    } else {
        if (m_builder.pageBreakPending())
            m_builder.breakPageHere();
        m_builder.breakPageInEmpty();
    }
    m_pageBreaks = breaks + 1;
}

void Reader::cellEnd(bool nested)
{
    m_text.resolveHigh();
    // A cell mark in no table (no \intbl, no row defined, none open) ends
    // nothing: its text runs on, as LibreOffice reads it.
    if (!nested && top().para.tableDepth() == 0 && !m_builder.inTable() && !m_builder.rowPending())
        return;
    if (!nested && m_builder.text().isEmpty() && m_builder.cellIsEmptyAndShared()) {
        m_builder.endCell();
        return;
    }
    flush();
    place(nested ? qMax(2, top().para.tableDepth()) : 1);
    // A cell's last mark is written with no \par, so with no link round it.
    const int link = top().chars.link;
    top().chars.link = -1;
    finishBlock();
    top().chars.link = link;
    m_builder.endCell();
}

void Reader::rowEnd(bool nested)
{
    flush();
    m_builder.endRow(nested);
    if (!nested)
        m_rows.rowEnded();
}

// The rows of the table being read that are sure to follow (rtf::rowsAhead),
// the one the place is in included; none where groups beyond the depth
// limit have made the stack and the braces part.
int Reader::tableRowsAhead(int most) const
{
    if (m_overflow.active())
        return 0;
    std::vector<TableState> groups;
    groups.reserve(m_stack.size());
    for (const State &s : m_stack)
        groups.push_back({s.para.inTable, s.para.itap});
    return rowsAhead(m_input.sliced(m_tok.position()), std::move(groups), most);
}

// ---------------------------------------------------------------- kept as RTF

static bool opensGroup(QByteArrayView group, QByteArrayView word);

void Reader::keep(const State &closed, QByteArrayView bytes)
{
    // Cocoa's colour spaces of the colour table's entries, by number: kept
    // by their colours, the saved table having numbers of its own.
    if (closed.kept == Kept::Here && opensGroup(bytes, "expandedcolortbl")) {
        m_builder.keep(ExpandedColoursProperty, expandedColours(bytes, [this](int i) { return m_colors.at(i); }));
        return;
    }
    if (closed.kept == Kept::FieldPart) {
        m_fields.keepWithInstruction(top().chars.field, int(m_stack.size()), bytes);
        return;
    }
    std::optional<QByteArray> note = m_kept.keep(closed.kept, closed.keptWord, bytes);
    if (!note)
        return;
    switch (closed.kept) {
    case Kept::Shape:
        if (insertShape(closed, *note) && (closed.keptWord == W::mmath || closed.keptWord == W::moMathPara
                                           || closed.keptWord == W::moMath))
            mathShown(closed, mathText(bytes));
        return;
    case Kept::Mark:
        // Between paragraphs (after a \\par, before the \\intbl of a cell's
        // paragraph) a bookmark is the next paragraph's, as it is Word's.
        keptHere(closed, *note);
        return;
    case Kept::Here:
        keptHere(closed, *note);
        return;
    default:
        // An automatic number in the body with nothing after it but the
        // footnote is the footnote's reference, where the note has none.
        if (closed.kept == Kept::Footnote && m_footnoteNumber == m_builder.contentMark()
            && !note->startsWith("{\\super\\chftn}"))
            note->prepend("\\chftn ");
        insertNote(closed, *note, bytes);
        return;
    }
}

// What a math zone shows: the text of its runs, written back as nothing
// while it is unchanged (MathShownProperty).
void Reader::mathShown(const State &zone, const QString &text)
{
    if (text.isEmpty() || m_builder.runs() >= MaxRunsPerParagraph)
        return;
    QTextCharFormat f = charFormat(zone.chars);
    f.setProperty(MathShownProperty, text);
    m_builder.text() = text;
    m_builder.endRun(f);
}

// A note is one object character where its reference was, in the format of
// the text around it.
void Reader::insertNote(const State &closed, const QByteArray &rtf, QByteArrayView group)
{
    QTextCharFormat f = charFormat(closed.chars);
    f.setObjectType(NoteObject);
    f.setProperty(NoteRtfProperty, rtf);
    f.setProperty(FormatKeyProperty, int((f.intProperty(FormatKeyProperty) ^ qHash(rtf)) & 0x7fffffff));
    f.setProperty(NoteTextProperty, noteText(group));
    placeKeptHere(closed.para);
    flush();
    place(closed.para.tableDepth());
    m_builder.insertObject(f);
}

// A shape the document shows nothing of: one object character that keeps
// it (rtf.h, ShapeObject), in the format of the text around it.
bool Reader::insertShape(const State &closed, const QByteArray &rtf)
{
    if (closed.chars.hidden || m_builder.runs() >= MaxRunsPerParagraph)
        return false;
    placeKeptHere(closed.para);
    QTextCharFormat f = charFormat(closed.chars);
    f.setObjectType(ShapeObject);
    f.setProperty(ShapeRtfProperty, rtf);
    f.setProperty(FormatKeyProperty, int((f.intProperty(FormatKeyProperty) ^ qHash(rtf)) & 0x7fffffff));
    flush();
    place(closed.para.tableDepth());
    m_builder.insertObjectRun(f);
    return true;
}

// A mark that shows nothing (bookmarks.h), where it stands (the hidden text
// before it goes in first).
void Reader::insertMark(const State &closed, const QByteArray &rtf)
{
    if (m_builder.runs() >= MaxRunsPerParagraph)
        return;
    const QTextCharFormat f = markFormat(charFormat(closed.chars), rtf);
    placeKeptHere(closed.para);
    flush();
    place(closed.para.tableDepth());
    m_builder.insertObjectRun(f);
}

// A group kept where it stands, or an \\htmlrtf mark: a mark (bookmarks.h)
// that keeps its RTF, in the format of the text around it; where the
// paragraph has nothing yet, it waits for what comes next.
void Reader::keptHere(const State &s, QByteArray rtf)
{
    if (m_keptHere.empty() && (!m_builder.text().isEmpty() || m_builder.blockHasText())
        && m_builder.isPlaced(s.para.tableDepth()))
        insertMark(s, rtf);
    else if (m_keptHere.size() < 10000)   // in one place: past them a crafted file's go
        m_keptHere.emplace_back(s, std::move(rtf));
}

// What waits goes in, in the order read, where what comes goes (in the
// table cell of `at`): something of the paragraph comes.
void Reader::placeKeptHere(const ParaProps &at)
{
    if (m_keptHere.empty())
        return;
    std::vector<std::pair<State, QByteArray>> waiting;
    waiting.swap(m_keptHere);
    for (auto &[s, rtf] : waiting) {
        s.para.inTable = at.inTable;
        s.para.itap = at.itap;
        insertMark(s, rtf);
    }
}

// \\htmlrtf and \\htmlrtf0 in the body, and a group's end that ends one:
// the text of the RTF between them is no part of the HTML the document
// encapsulates. The text is the document's as any other; each change is a
// mark where it stands (docs/formats.md).
void Reader::htmlRtf(State &s, bool on)
{
    if (s.htmlRtf == on)
        return;
    s.htmlRtf = on;
    keptHere(s, htmlRtfMark(on));
}

// A SYMBOL field whose result gave no text: the character it stands for,
// in the field's font and size, as a run of its own that keeps the field.
void Reader::symbolFieldEnd(const State &field)
{
    const SymbolField symbol = symbolField(m_fields.symbolInstruction(), m_ansiNumber);
    if (!symbol.ok || field.chars.hidden || m_builder.runs() >= MaxRunsPerParagraph)
        return;
    flush();
    place(field.para.tableDepth());
    QTextCharFormat f = charFormat(field.chars);
    if (!symbol.font.isEmpty())
        f.setFontFamilies(QStringList{symbol.font});
    // The size of the text around it is the one its instruction is in.
    if (symbol.points > 0 && symbol.points * 2 != m_fields.symbolSize()) {
        f.setProperty(SymbolFieldTextSizeProperty, m_fields.symbolSize() / 2.0);
        f.setFontPointSize(symbol.points);
    }
    f.setProperty(SymbolFieldProperty, m_fields.symbolInstruction());
    m_builder.text() = symbol.text;
    m_builder.endRun(f);
}

// Whether `group` ("{...") opens with the destination `word` (after \*
// and white space).
static bool opensGroup(QByteArrayView group, QByteArrayView word)
{
    qsizetype i = 1;
    const auto blanks = [&] {
        while (i < group.size() && (group.at(i) == ' ' || group.at(i) == '\r' || group.at(i) == '\n'))
            ++i;
    };
    blanks();
    if (group.sliced(qMin(i, group.size())).startsWith("\\*")) {
        i += 2;
        blanks();
    }
    if (i >= group.size() || group.at(i) != '\\' || !group.sliced(i + 1).startsWith(word))
        return false;
    const qsizetype after = i + 1 + word.size();
    return after >= group.size() || !std::isalpha(uchar(group.at(after)));
}

// Whether the group `instruction` that closed is the \fldinst group that
// opens a \field group's instruction (`field`), whole.
bool Reader::fieldInstruction(const State &instruction, const State &field, QByteArrayView group) const
{
    return !group.isEmpty() && field.start >= 0 && field.start < instruction.start
        && opensGroup(m_input.sliced(field.start, instruction.start - field.start), "field")
        && opensGroup(group, "fldinst");
}

// A field of the body is kept for its result: the field group's own words
// (\fldlock, \flddirty...) and its instruction's RTF, as read.
void Reader::keepField(const State &instruction, State &field, QByteArrayView group)
{
    const QByteArrayView head = m_input.sliced(field.start, instruction.start - field.start);
    QByteArray opening = "{\\field";
    for (qsizetype at = head.indexOf("\\fld"); at >= 0; at = head.indexOf("\\fld", at + 1)) {
        qsizetype end = at + 1;
        while (end < head.size() && head.at(end) >= 'a' && head.at(end) <= 'z')
            ++end;
        const QByteArrayView word = head.sliced(at, end - at);
        if (word == "\\fldlock" || word == "\\flddirty" || word == "\\fldedit" || word == "\\fldpriv")
            opening += word;
    }
    const int font = field.chars.font < 0 ? m_defaultFont : field.chars.font;
    opening += instructionInGroup(portable(group, font, field.uc));
    const int kept = m_fields.keep(std::move(opening), group, field.chars.field, int(m_stack.size()));
    if (kept >= 0)
        field.chars.field = kept;
}

// A kept field whose result gave no text: an object character that shows
// nothing, or what a form field shows, so that the field stays where it is.
void Reader::emptyFieldResult(const State &field, const FieldReader::EmptyResult &empty)
{
    if (field.chars.hidden || m_builder.runs() >= MaxRunsPerParagraph)
        return;
    flush();
    place(field.para.tableDepth());
    QTextCharFormat f = charFormat(field.chars);
    if (empty.shown.isEmpty()) {
        f.setObjectType(FieldMarkObject);
        m_builder.insertObjectRun(f);
        return;
    }
    f.setProperty(FieldShownProperty, empty.shown);
    if (empty.halfPoints > 0 && empty.halfPoints != field.chars.halfPoints) {
        f.setProperty(FieldShownTextSizeProperty, f.fontPointSize());
        f.setFontPointSize(empty.halfPoints / 2.0);
    }
    m_builder.text() = empty.shown;
    m_builder.endRun(f);
}

// \chpgn: one object character in the format of the text around it.
void Reader::pageNumber(const State &s)
{
    if (s.chars.hidden || m_builder.runs() >= MaxRunsPerParagraph)
        return;
    flush();
    place(s.para.tableDepth());
    QTextCharFormat f = charFormat(s.chars);
    f.setObjectType(PageNumberObject);
    m_builder.insertObjectRun(f);
}

void Reader::keepBodyWord(const Token &t, bool namesFont)
{
    if (m_kept.bodyWord(QByteArrayView(t.data, t.size), t.hasParam, t.param, m_stack.size() == 2, namesFont))
        m_builder.setTextWidth(textWidthTwips(m_kept.pageSetup()));
}

void Reader::pictureEnd(const State &s)
{
    if (s.chars.hidden)
        return;
    // A shape's picture is shown at the shape's size.
    if (const std::optional<QSize> frame = m_shapes.pictureFrame(int(m_stack.size())); frame && s.dest == Dest::Picture)
        m_picture.setFrame(frame->width(), frame->height());
    PictureReader::Picture picture = m_picture.take();
    // The picture takes the character format of its group (size, link...).
    QTextImageFormat f;
    f.merge(charFormat(s.chars));
    f.merge(picture.format);
    if (const QByteArray wrap = m_twins.pictureShown(top().start, top().dest == Dest::NonShpPict); !wrap.isEmpty())
        f.setProperty(PictureWrapProperty, wrap);
    if (const auto head = m_shapes.pictureShown(int(m_stack.size()))) {
        const QByteArray object = objectRtf(m_input.sliced(head->first, head->second - head->first));
        if (!object.isEmpty())
            f.setProperty(PictureObjectProperty, object);
    }
    // Insert it as a run of its own, in the group's context.
    placeKeptHere(s.para);
    flush();
    place(s.para.tableDepth());
    m_builder.insertImage(picture.image, f);
}

// A kept group as it reads the same in any document (kept.h): its fonts by
// their names, its colours by their values, the styles the sheet defines as
// they are (the style sheet is written back with their numbers); section and
// table styles and lists go.
QByteArray Reader::portable(QByteArrayView group, int font, int uc)
{
    return portableGroup(
        group, font, uc, [this](int f) { return m_fonts.page(f, m_ansiPage); },
        [this](QByteArrayView word, int param) -> int {
            if (isFontReference(word)) {
                const QString name = m_fonts.name(param);
                if (name.isEmpty())
                    return -1;
                return m_kept.fontParam(name);
            }
            if (isColourReference(word)) {
                const QColor c = m_colors.at(param);
                return c.isValid() ? keptColourParam(c.rgb()) : 0;
            }
            if (word == QByteArrayView("s"))
                return m_styles.has(StyleSheet::Kind::Paragraph, param) ? param : -1;
            if (word == QByteArrayView("cs"))
                return m_styles.has(StyleSheet::Kind::Character, param) ? param : -1;
            return -1;
        });
}

// An object's RTF before its \result (whole groups, the object's own left
// open), as it reads the same in any document; none where it holds binary data.
QByteArray Reader::objectRtf(QByteArrayView head)
{
    if (head.contains(QByteArrayView("\\bin")))
        return QByteArray();
    const State &outer = m_stack.at(m_shapes.objectDepth() - 2);
    return portable(head, outer.chars.font < 0 ? m_defaultFont : outer.chars.font, outer.uc);
}

// A picture shape whose picture property is empty (a frame with no picture
// in it): a placeholder of the shape's size, keeping the shape.
void Reader::emptyPictureFrame(const State &shape, QByteArrayView group)
{
    const int w = m_shapes.extent().width(), h = m_shapes.extent().height();
    const QByteArray rtf = portable(group, shape.chars.font < 0 ? m_defaultFont : shape.chars.font, shape.uc);
    if (shape.chars.hidden || w <= 0 || h <= 0 || holdsBinary(rtf))
        return;
    PictureReader frame;
    frame.begin();
    frame.setFrame(w, h);
    PictureReader::Picture picture = frame.take();
    QTextImageFormat f;
    f.merge(charFormat(shape.chars));
    f.merge(picture.format);
    f.setProperty(PictureShapeProperty, rtf);
    flush();
    place(shape.para.tableDepth());
    m_builder.insertImage(picture.image, f);
}

// Whether the word being read is the first of its group (after a \\* maybe).
bool Reader::opensItsGroup(const State &s) const
{
    if (s.start >= m_wordOffset || m_input.at(s.start) != '{')
        return false;
    QByteArrayView between = m_input.sliced(s.start + 1, m_wordOffset - s.start - 1).trimmed();
    if (between.startsWith("\\*"))
        between = between.sliced(2).trimmed();
    return between.isEmpty();
}

// A shape's text box is read as the document's paragraphs: text of the
// paragraph it is anchored in before it is a paragraph of its own.
void Reader::textBoxStarts()
{
    m_text.resolveHigh();
    flush();
    if (m_builder.blockHasText()) {
        paragraphEnd();
        const QTextBlock before = m_builder.lastEndedBlock();
        DocumentBuilder::setBlocksProperty(before, before, ShapeAnchorProperty, true);
    }
    m_textBoxes.inside = true;
    m_textBoxes.first = QTextBlock();
}

// The text box's text ends: its last paragraph too, where no \par ended it.
void Reader::textBoxEnds(const State &textBox)
{
    m_text.resolveHigh();
    flush();
    if (m_builder.blockHasText()) {
        m_heldPara = textBox.para;
        paragraphEnd();
    }
    m_textBoxes.inside = false;
}

// The shape whose text box was read closed: its paragraphs keep it.
bool Reader::textBoxShape(const State &shape, qsizetype end)
{
    const QTextBlock first = m_textBoxes.first, last = m_builder.lastEndedBlock();
    m_textBoxes.first = QTextBlock();
    const auto [head, tail] = m_shapes.textBoxParts(m_input, end);
    // A shape in a field or link: the field's group would open inside the
    // text box and close outside it.
    if (!first.isValid() || !last.isValid() || last < first || head.isEmpty() || shape.chars.field >= 0
        || shape.chars.link >= 0)
        return false;
    const int font = shape.chars.font < 0 ? m_defaultFont : shape.chars.font;
    const QByteArray before = portable(head, font, shape.uc), after = portable(tail, font, shape.uc);
    if (holdsBinary(before) || holdsBinary(after))
        return false;
    const QVariantList kept{++m_textBoxes.kept, before + "{\\" + m_shapes.textBoxWord(), after, DocumentBuilder::blocksText(first, last)};
    DocumentBuilder::setBlocksProperty(first, last, ShapeTextProperty, kept);
    return true;
}

// A shape that showed its picture and nothing else: the picture keeps the
// shape, which a save writes back whole (its text box, its result and the
// pictures in them included), where nothing came after the picture.
void Reader::pictureShape(const State &shape, QByteArrayView group)
{
    const QByteArray rtf = portable(group, shape.chars.font < 0 ? m_defaultFont : shape.chars.font, shape.uc);
    if (!holdsBinary(rtf))
        m_builder.setLastImageProperty(PictureShapeProperty, rtf);
}

void Reader::endDocument()
{
    if (m_ended)
        return;
    m_ended = true;
    m_text.resolveHigh();
    flush();
    // The last paragraph's mark is written with no \par, so with no link
    // round it: a link left open at the end (a field cut off) is not its.
    top().chars.link = -1;
    // An empty paragraph after the last row is the block after the table,
    // not the last cell's (one with text is where its text went).
    const bool placed = m_builder.isPlaced(top().para.tableDepth());
    if (!placed)
        m_builder.closeTables();
    // What waits for more goes in the last paragraph.
    ParaProps last = top().para;
    if (!placed) {
        last.inTable = false;
        last.itap = 0;
    }
    placeKeptHere(last);
    finishBlock(true);
    m_builder.closeTables();
}

} // namespace

bool isRtf(QByteArrayView bytes)
{
    return bytes.startsWith("{\\rtf");
}

namespace {

// Passed to the reader in place of the caller's options: at each progress
// report the document must still have room to grow (memoryguard.h).
struct RoomWatch {
    const ReadOptions &caller;
    bool outOfRoom = false;
};

bool watchRoom(qsizetype done, qsizetype total, void *context)
{
    auto *watch = static_cast<RoomWatch *>(context);
    if (!roomFor(roomToGrow(done))) {
        watch->outOfRoom = true;
        return false;
    }
    return !watch->caller.progress || watch->caller.progress(done, total, watch->caller.context);
}

} // namespace

Result readRtf(QByteArrayView bytes, QTextDocument &into, const ReadOptions &options)
{
    const bool undo = into.isUndoRedoEnabled();
    Result result;
    try {
        into.setUndoRedoEnabled(false);
        into.clear();
        RoomWatch watch{options};
        const ReadOptions watched{watchRoom, &watch};
        if (roomFor(roomToGrow(0))) {
            Reader reader(bytes, into, watched);
            result = reader.run();
        } else {
            watch.outOfRoom = true;
        }
        if (watch.outOfRoom) {
            into.clear();
            result = {Status::OutOfMemory, result.offset, QStringLiteral("Not enough memory for the document")};
        }
    } catch (const std::bad_alloc &) {
        into.clear();
        result = {Status::OutOfMemory, 0, QStringLiteral("Out of memory while reading the document")};
    }
    into.setUndoRedoEnabled(undo);
    into.setModified(false);
    return result;
}

Result read(QByteArrayView bytes, QTextDocument &into, const ReadOptions &options)
{
    if (isRtf(bytes)) {
        const Result r = readRtf(bytes, into, options);
        if (r.status != Status::Malformed)
            return r;
        // Not RTF after all ("{\rtfoo..."): the bytes are text.
    }
    return readPlainText(bytes, into, options);
}

} // namespace rtf
